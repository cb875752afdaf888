#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krellix {

struct ReplayTeam {
    std::int32_t id = 0;
    std::string name;
    // The program string of the team's line in the game description.
    std::string program;

    bool operator==(const ReplayTeam& other) const
    {
        return id == other.id && name == other.name && program == other.program;
    }
};

// What a replay file says about the game it recorded.
struct ReplayMetadata {
    std::string gameFile;
    std::vector<ReplayTeam> teams;
    // The seed of base placement.
    std::uint32_t seed = 0;
    // When the game was played, ISO 8601 in UTC.
    std::string date;
    std::string krellixVersion;

    bool operator==(const ReplayMetadata& other) const
    {
        return gameFile == other.gameFile && teams == other.teams && seed == other.seed && date == other.date &&
               krellixVersion == other.krellixVersion;
    }
};

} // namespace krellix
