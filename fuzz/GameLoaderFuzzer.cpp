// Feeds arbitrary game descriptions to the loader. The loader must answer
// every input with a world or a runtime error: no crash, no hang, no
// unbounded allocation.
//
// The harness runs no robot program and opens no file outside its sandbox:
// the session only resolves the built-in programs (no script is compiled and
// no library is loaded), and inputs naming a path other than a file directly
// under examples/configs/, examples/maps/, tests/data/games/ or
// tests/data/maps/ of the working directory are skipped, so a configuration
// or map line cannot read arbitrary files. scripts/fuzz.sh runs it in a
// directory holding copies of those configuration and map files.

#include "krellix/GameMap.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const char* const SANDBOX_DIRECTORIES[] = {"examples/configs/", "examples/maps/", "tests/data/games/",
                                           "tests/data/maps/"};

bool isSandboxPath(const std::string& word)
{
    for (const std::string prefix : SANDBOX_DIRECTORIES) {
        if (word.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = word.substr(prefix.size());
        return rest.find('/') == std::string::npos && rest != "." && rest != "..";
    }
    return false;
}

bool namesOnlySandboxFiles(const std::string& text)
{
    std::istringstream words(text);
    std::string word;
    while (words >> word)
        if (word.find('/') != std::string::npos && !isSandboxPath(word))
            return false;
    return true;
}

krellix::GameSession& session()
{
    static krellix::GameSession* instance = [] {
        auto* made = new krellix::GameSession(0);
        made->setProgramFilesAllowed(false);
        made->setPlacementSeed(1);
        made->setLog(nullptr);
        return made;
    }();
    return *instance;
}

// A world the loader accepted must be within the limits it promises.
void checkWorld(const krellix::GameWorld& world)
{
    const krellix::GameMap* map = world.getMap().get();
    if (!map || static_cast<std::uint64_t>(map->getCellCount()) > krellix::GameSession::MAX_MAP_CELLS ||
        world.getBases().size() > krellix::GameSession::MAX_BASES)
        __builtin_trap();
    for (const krellix::GameBase* base : world.getBases())
        if (map->getCell(base->getCoord()) == nullptr || map->getCell(base->getCoord())->getObject() != base)
            __builtin_trap();
    for (const krellix::Team* team : world.getTeams())
        if (team->getScript() == nullptr || team->getName().empty())
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!namesOnlySandboxFiles(text))
        return 0;
    std::istringstream in(text);
    try {
        checkWorld(*session().loadWorld(in, "fuzz input"));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
