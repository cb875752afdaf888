#pragma once

#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"

#include <memory>
#include <sstream>
#include <string>

namespace krellix::test {

// A session that loads descriptions given as text, logs into a string and
// places bases the same way every time.
struct DescriptionLoader {
    // Relative paths in the text are looked for in folder after the working directory.
    explicit DescriptionLoader(unsigned int seed = 7, std::string folder = std::string());

    std::shared_ptr<GameWorld> loadText(const std::string& text);
    // The message of the error loading throws, or "" when it loads.
    std::string errorOf(const std::string& text);

    std::string folder;
    std::ostringstream log;
    GameSession session{0};
};

} // namespace krellix::test
