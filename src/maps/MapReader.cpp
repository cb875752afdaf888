/*
 * Parses a map file into a DrawnMap one line at a time, reading straight from the stream buffer
 * and keeping only the current line. readAll drives the loop: header lines (blank, comment, title,
 * author) are taken until the first other line, and from then on every line is a drawing row.
 * readRow checks where each character stands and hands each place to addPlace, which applies the
 * limits and appends cells and bases in reading order. The line, row and byte counters are shared
 * by these calls, and the line number feeds the position named in most error messages.
 */
#include "maps/MapReader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace maps {

namespace {

// End-of-stream value of the buffer calls; real bytes come back as non-negative ints, so no byte
// equals it.
constexpr int END = std::char_traits<char>::eof();

// Shows a byte in an error message: printable ASCII other than the blank as itself, anything else
// as a hex escape, so a tab shows as \x09.
std::string shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f)
        return std::string(1, c);
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
    return text;
}

// Bytes 0 to 31 and 127 only; bytes from 128 up pass, so a title may hold non-ASCII text.
bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// '.' is a plain cell, '*' a neutral base, '1' to '9' team bases, and '~' a hole that takes a
// place but adds no cell.
bool isMapCharacter(char c)
{
    return c == '.' || c == '~' || c == '*' || (c >= '1' && c <= '9');
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Tail of the message for a base of an undeclared team; for example, teams 3 gives "only teams 1
// to 3 are declared before the map".
std::string declaredTeams(int teams)
{
    if (teams <= 0)
        return "no team is declared before the map";
    if (teams == 1)
        return "only team 1 is declared before the map";
    return "only teams 1 to " + std::to_string(teams) + " are declared before the map";
}

} // namespace

// Opened in binary so that carriage returns reach readLine unchanged, which strips them itself.
DrawnMap MapReader::readFile(const std::string& path, const MapLimits& limits)
{
    std::error_code error;
    // Devices, pipes and directories would block the reader or feed it without end.
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("Failed to open map file " + path);
    // If file_size fails, error is set and the size check is skipped; readLine's byte count still
    // stops reading at MAX_FILE_SIZE.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > MAX_FILE_SIZE)
        throw std::runtime_error("Map file " + path + " is larger than 16 MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw std::runtime_error("Failed to open map file " + path);
    return read(in, path, limits);
}

// Each reader parses exactly one stream, since its counters and map are never reset.
DrawnMap MapReader::read(std::istream& in, const std::string& name, const MapLimits& limits)
{
    return MapReader(in, name, limits).readAll();
}

// Reads through the stream's buffer, not the stream itself. Lines may hold 2 * maxSide + 1
// characters: maxSide 10000 allows 20001, while an odd row of 10000 places reaches column 20000.
MapReader::MapReader(std::istream& in, std::string name, const MapLimits& limits)
    : buffer(in.rdbuf()), name(std::move(name)), limits(limits),
      maxLineLength(2 * static_cast<std::size_t>(limits.maxSide) + 1)
{
}

// Once the first drawing line is seen, inDrawing stays true: a later blank line counts as an empty
// row, and a later "title:" line fails as unknown map characters.
DrawnMap MapReader::readAll()
{
    bool inDrawing = false;
    while (readLine()) {
        if (!inDrawing && readHeaderLine())
            continue;
        inDrawing = true;
        readRow();
        ++row;
    }
    // A file with no drawing, or whose drawing holds only holes and blanks, is rejected here.
    if (map.cells.empty())
        throw std::runtime_error("No cell in map file " + name);
    return std::move(map);
}

// Every byte, the newline included, counts toward MAX_FILE_SIZE, so a stream whose size was never
// checked is still capped.
bool MapReader::readLine()
{
    line.clear();
    // An exhausted buffer ends reading before lineNumber is raised, so a final newline adds no
    // empty line.
    if (!buffer || buffer->sgetc() == END)
        return false;
    ++lineNumber;
    for (int c = buffer->sbumpc(); c != END; c = buffer->sbumpc()) {
        if (++bytesRead > MAX_FILE_SIZE)
            throw std::runtime_error("Map file " + name + " is larger than 16 MiB");
        if (c == '\n')
            break;
        // One byte more than a line may hold leaves room for a carriage return.
        if (line.size() > maxLineLength)
            failLongLine();
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Only the first line is checked for this three-byte prefix; it is dropped before the length,
    // NUL and header checks.
    if (lineNumber == 1 && startsWith(line, "\xef\xbb\xbf"))
        line.erase(0, 3);
    // Catches a line one byte too long that the loop let through for a carriage return: with
    // maxLineLength 21, a 22-character line without '\r' fails here.
    if (line.size() > maxLineLength)
        failLongLine();
    // A NUL is rejected on any line, header or drawing, at its column in the stripped line.
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos)
        fail("NUL byte" + where(nul));
    return true;
}

// Lines of only blanks and '#' comments are skipped; keys must start in the first column, so "
// title:" opens the drawing instead.
bool MapReader::readHeaderLine()
{
    if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#')
        return true;
    if (startsWith(line, "title:")) {
        readText(map.title, titleSeen, "title", "Title", 6);
        return true;
    }
    if (startsWith(line, "author:")) {
        readText(map.author, authorSeen, "author", "Author", 7);
        return true;
    }
    return false;
}

// valueStart is the length of the key and its colon. Surrounding blanks are trimmed before the
// length check, so "title:  Ring " stores "Ring".
void MapReader::readText(std::string& value, bool& seen, const char* key, const char* label, std::size_t valueStart)
{
    if (seen)
        fail("Second " + std::string(key) + " at line " + std::to_string(lineNumber) + " of " + name);
    // Set even for an empty value, so a repeated key fails even after an empty first one.
    seen = true;
    const std::size_t first = line.find_first_not_of(' ', valueStart);
    if (first == std::string::npos)
        return;
    const std::size_t last = line.find_last_not_of(' ');
    // Only the trimmed span is checked; tabs count as control characters here.
    for (std::size_t column = first; column <= last; ++column)
        if (isControl(line[column]))
            fail("Control character " + shown(line[column]) + where(column));
    if (last + 1 - first > MAX_TEXT_LENGTH)
        fail(std::string(label) + " longer than " + std::to_string(MAX_TEXT_LENGTH) + " bytes at line " +
             std::to_string(lineNumber) + " of " + name);
    value = line.substr(first, last + 1 - first);
}

// Odd rows are drawn one column further right; between two places stands a blank.
void MapReader::readRow()
{
    // Place k of row r stands at column firstPlace + 2k; on row 1, column 5 is place 2 and column
    // 4 is misplaced.
    const std::size_t firstPlace = row % 2 == 1 ? 1 : 0;
    for (std::size_t column = 0; column < line.size(); ++column) {
        const char c = line[column];
        if (c == ' ')
            continue;
        if (c == '\t')
            fail("Tab" + where(column) + ": draw with blanks");
        if (!isMapCharacter(c))
            fail("Unknown map character '" + shown(c) + "'" + where(column));
        // On odd rows, column 0 is misplaced as well.
        if (column < firstPlace || (column - firstPlace) % 2 != 0)
            fail("Misplaced map character '" + shown(c) + "'" + where(column) +
                 ": cells stand in every other column, odd rows one column further right");
        addPlace(c, column, static_cast<std::uint32_t>((column - firstPlace) / 2));
    }
}

// Holes return before any limit is checked, so they count toward no limit. Coordinates follow
// DrawnMap's rule: place 3 on row 5 gives Coord(3 - 5 / 2, 5) = Coord(1, 5).
void MapReader::addPlace(char c, std::size_t column, std::uint32_t place)
{
    if (c == '~')
        return;
    if (place >= limits.maxSide)
        fail("Map too wide" + where(column) + ": at most " + std::to_string(limits.maxSide) + " cells in a row");
    // The row limit is checked only when a row holds a cell, so rows of holes or blanks beyond it
    // pass.
    if (static_cast<std::uint32_t>(row) >= limits.maxSide)
        fail("Map too large" + where(column) + ": at most " + std::to_string(limits.maxSide) + " rows");
    if (map.cells.size() >= limits.maxCells)
        fail("Map too large" + where(column) + ": at most " + std::to_string(limits.maxCells) + " cells");
    const krellix::Coord coord(static_cast<std::int32_t>(place) - row / 2, row);
    if (c != '.') {
        // '*' gives team 0 and a digit its own value, so '4' is team 4.
        const int team = c == '*' ? 0 : c - '0';
        if (team > limits.teams)
            fail("Base of team " + std::to_string(team) + where(column) + ": " + declaredTeams(limits.teams));
        if (map.bases.size() >= limits.maxBases)
            fail("Too many bases" + where(column) + ": at most " + std::to_string(limits.maxBases));
        // The base is added before its cell, and only after both base checks pass.
        map.bases.push_back(PlacedBase{coord, team});
    }
    map.cells.push_back(coord);
    // Raised only by a cell, so rows of holes after the last cell don't count; width is the
    // highest place plus one.
    map.height = row + 1;
    map.width = std::max(map.width, static_cast<int>(place) + 1);
}

// Columns are shown counting from 1.
std::string MapReader::where(std::size_t column) const
{
    return " at line " + std::to_string(lineNumber) + ", column " + std::to_string(column + 1) + " of " + name;
}

// Every parse error throws here; [[noreturn]] lets callers go on without a return after it.
void MapReader::fail(const std::string& what) const
{
    throw std::runtime_error(what);
}

void MapReader::failLongLine() const
{
    fail("Line " + std::to_string(lineNumber) + " of " + name + " is longer than " + std::to_string(maxLineLength) +
         " characters: a row holds at most " + std::to_string(limits.maxSide) + " cells");
}

} // namespace maps
