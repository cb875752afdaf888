/*
 * Turns map specifications given as text into LeagueMap values. parse tells a size from a file
 * path by the first character, reads each size field with readNumber, checks the fields and builds
 * a canonical name. parseList splits on commas and parses each part, and statement turns a map
 * back into a game description line. Equality compares only the canonical name, so "24x16" and
 * "24x16:2:0" are the same map.
 */
#include "league/LeagueMap.h"

#include <limits>
#include <stdexcept>

namespace league {

namespace {

const char* const SIZE_FORM = "WIDTHxHEIGHT[:TEAM_BASES[:NEUTRAL_BASES]]";

std::invalid_argument malformed(const std::string& text)
{
    // The message suggests the ./ prefix because any text starting with a digit is read as a size,
    // never as a path.
    return std::invalid_argument("Malformed map size '" + text + "' (expected " + SIZE_FORM +
                                 ", such as 24x16:2:0; a map file whose name starts with a digit is written ./" + text +
                                 ")");
}

// Reads digits at text[at] up to the next separator (or the end) and moves at past them.
std::uint32_t readNumber(const std::string& text, std::size_t& at, char separator)
{
    std::uint64_t value = 0;
    const std::size_t start = at;
    for (; at < text.size() && text[at] != separator; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            throw malformed(text);
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The check runs after every digit, so the value can exceed the 32-bit maximum by at most
        // one digit and stays well inside 64 bits.
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw malformed(text);
    }
    // An empty field, as in "x16", "24x" or "24x16:", throws here.
    if (at == start)
        throw malformed(text);
    return static_cast<std::uint32_t>(value);
}

} // namespace

LeagueMap LeagueMap::parse(const std::string& text)
{
    if (text.empty())
        throw std::invalid_argument("Empty map name");
    LeagueMap map;
    if (text[0] < '0' || text[0] > '9') {
        map.name = text;
        map.path = text;
        return map;
    }
    std::size_t at = 0;
    map.width = readNumber(text, at, 'x');
    // Without an 'x', as in "24", there is no height.
    if (at == text.size())
        throw malformed(text);
    ++at;
    map.height = readNumber(text, at, ':');
    map.teamBases = 2;
    if (at < text.size()) {
        ++at;
        map.teamBases = readNumber(text, at, ':');
        if (at < text.size()) {
            ++at;
            // No separator is expected after the last field, so reading runs to the end; an extra
            // colon, as in "24x16:2:0:1", is a non-digit and throws.
            map.neutralBases = readNumber(text, at, '\0');
        }
    }
    if (map.width == 0 || map.height == 0)
        throw std::invalid_argument("Map size '" + text + "' has no cell");
    if (map.teamBases == 0)
        throw std::invalid_argument("Map size '" + text + "' has no team base, so no robot would ever be built");
    // For example, "24x16" gets the defaults and is named "24x16:2:0".
    map.name = std::to_string(map.width) + "x" + std::to_string(map.height) + ":" + std::to_string(map.teamBases) +
               ":" + std::to_string(map.neutralBases);
    return map;
}

std::vector<LeagueMap> LeagueMap::parseList(const std::string& text)
{
    std::vector<LeagueMap> maps;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Each part is parsed separately, so an empty part from a leading, doubled or trailing
        // comma throws "Empty map name".
        maps.push_back(parse(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            return maps;
        start = comma + 1;
    }
}

std::vector<LeagueMap> LeagueMap::defaults()
{
    return parseList(DEFAULT_MAPS);
}

std::string LeagueMap::statement() const
{
    // Only a file map has a path; a size map's path stays empty, so it is written as an rmap
    // statement.
    if (isFile())
        return "map " + path;
    return "rmap " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(teamBases) + " " +
           std::to_string(neutralBases);
}

} // namespace league
