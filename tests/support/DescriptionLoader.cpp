/*
 * Wraps a GameSession whose log goes into a string and whose placement seed is fixed, and loads
 * world descriptions straight from text.
 */
#include "support/DescriptionLoader.h"

#include <stdexcept>
#include <utility>

namespace krellix::test {

DescriptionLoader::DescriptionLoader(unsigned int seed, std::string descriptionFolder)
    : folder(std::move(descriptionFolder))
{
    // The log and seed are set once, before any load, and apply to every load that follows.
    session.setLog(&log);
    session.setPlacementSeed(seed);
}

std::shared_ptr<GameWorld> DescriptionLoader::loadText(const std::string& text)
{
    std::istringstream in(text);
    return session.loadWorld(in, "inline", folder);
}

std::string DescriptionLoader::errorOf(const std::string& text)
{
    try {
        loadText(text);
    } catch (const std::runtime_error& error) {
        // Only std::runtime_error is turned into a message; any other exception propagates.
        return error.what();
    }
    return "";
}

} // namespace krellix::test
