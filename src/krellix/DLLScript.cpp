#include "krellix/DLLScript.h"

#include <iostream>

namespace krellix {

DLLScript::DLLScript(const std::string& path, const std::string& entryName) : path(path)
{
    if (!library.open(path)) {
        std::cerr << "ERROR: cannot load library " << path << ": error code: " << library.getError() << std::endl;
        return;
    }
    void* symbol = library.findSymbol(entryName);
    if (!symbol) {
        std::cerr << "ERROR: cannot load function " << entryName << " from " << path << ": error code "
                  << library.getError() << std::endl;
        std::cerr << "Robot main function must be 'void " << entryName << "(RobotController*)'" << std::endl;
        return;
    }
    setFunction(reinterpret_cast<void (*)(RobotController*)>(symbol));
}

} // namespace krellix
