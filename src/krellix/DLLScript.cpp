/*
 * Loads a native robot library and looks up its entry symbol. If either step fails, it prints the
 * loader's error text on standard error. Only when both succeed is the symbol installed as the
 * program's function through setFunction.
 */
#include "krellix/DLLScript.h"

#include <iostream>

namespace krellix {

void DLLScript::printLibraryFailure(const std::string& path, const std::string& error)
{
    std::cerr << "ERROR: cannot load library " << path << ": error code: " << error << std::endl;
}

void DLLScript::printEntryFailure(const std::string& path, const std::string& entryName, const std::string& error)
{
    std::cerr << "ERROR: cannot load function " << entryName << " from " << path << ": error code " << error
              << std::endl;
    std::cerr << "Robot main function must be 'void " << entryName << "(RobotController*)'" << std::endl;
}

DLLScript::DLLScript(const std::string& path, const std::string& entryName) : path(path)
{
    if (!library.open(path)) {
        printLibraryFailure(path, library.getError());
        // Returning early skips setFunction, leaving the program invalid as the header describes,
        // rather than throwing.
        return;
    }
    void* symbol = library.findSymbol(entryName);
    if (!symbol) {
        printEntryFailure(path, entryName, library.getError());
        return;
    }
    setFunction(reinterpret_cast<void (*)(RobotController*)>(symbol));
}

} // namespace krellix
