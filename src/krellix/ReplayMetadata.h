#pragma once

#include <cstdint>
#include <optional>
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

// A drawn map a game was played on: which file, and its drawing whole, so
// that a replay tells which map it was when the file is gone or changed.
struct ReplayMap {
    // As the game description names it.
    std::string file;
    std::string title;
    std::string author;
    // The map as a map file holds it, header and placed bases included.
    std::string drawing;

    bool operator==(const ReplayMap& other) const
    {
        return file == other.file && title == other.title && author == other.author && drawing == other.drawing;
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
    // Only for a game on a drawn map.
    std::optional<ReplayMap> map;

    bool operator==(const ReplayMetadata& other) const
    {
        return gameFile == other.gameFile && teams == other.teams && seed == other.seed && date == other.date &&
               krellixVersion == other.krellixVersion && map == other.map;
    }
};

} // namespace krellix
