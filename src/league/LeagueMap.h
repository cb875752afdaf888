#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace league {

// A field every pairing of a league plays on: a size with base counts, as an
// rmap statement gives it, or a drawn map file.
class LeagueMap {
public:
    // Used when a league names no map.
    static constexpr const char* DEFAULT_MAPS = "24x16:2:0,32x20:4:4";

    // "WIDTHxHEIGHT[:TEAM_BASES[:NEUTRAL_BASES]]" is a size, with 2 team bases
    // and no neutral base unless given; anything not starting with a digit is
    // the path of a drawn map file. Throws std::invalid_argument for a size
    // that is malformed or has no cell or no team base.
    static LeagueMap parse(const std::string& text);
    // Maps separated by commas.
    static std::vector<LeagueMap> parseList(const std::string& text);
    static std::vector<LeagueMap> defaults();

    bool isFile() const { return !path.empty(); }
    // The size in canonical form ("24x16:2:0") or the path.
    const std::string& getName() const { return name; }
    // The game description statement that sets this map.
    std::string statement() const;

    bool operator==(const LeagueMap& other) const { return name == other.name; }

private:
    LeagueMap() = default;

    std::string name;
    std::string path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t teamBases = 0;
    std::uint32_t neutralBases = 0;
};

} // namespace league
