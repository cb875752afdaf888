#pragma once

#include "maps/DrawnMap.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace maps {

// The most a map may hold; the reader stops at the first line that goes beyond.
struct MapLimits {
    // Drawing rows, and cells in one row.
    std::uint32_t maxSide = 10000;
    std::uint32_t maxCells = 1000000;
    std::uint32_t maxBases = 10000;
    // Bases of the teams 1 to this are accepted.
    int teams = 9;
};

// Reads a map file (docs/map-format.md) line by line, never holding more
// than one line of it: a line is at most 2 * maxSide + 1 characters and the
// file at most MAX_FILE_SIZE bytes. Every error throws std::runtime_error
// naming the file, and the line and column where it is.
class MapReader {
public:
    static constexpr std::uint64_t MAX_FILE_SIZE = 16u * 1024u * 1024u;
    // The longest title or author, in bytes.
    static constexpr std::size_t MAX_TEXT_LENGTH = 256;

    static DrawnMap readFile(const std::string& path, const MapLimits& limits);
    // From text already open; name stands for the file in messages.
    static DrawnMap read(std::istream& in, const std::string& name, const MapLimits& limits);

private:
    MapReader(std::istream& in, std::string name, const MapLimits& limits);
    DrawnMap readAll();
    // The next line into line, without its line break; false at the end.
    bool readLine();
    // Takes a header line (blank, comment, title or author); false for the first line of the drawing.
    bool readHeaderLine();
    void readText(std::string& value, bool& seen, const char* key, const char* label, std::size_t valueStart);
    void readRow();
    void addPlace(char c, std::size_t column, std::uint32_t place);
    std::string where(std::size_t column) const;
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failLongLine() const;

    std::streambuf* buffer;
    std::string name;
    MapLimits limits;
    std::size_t maxLineLength;
    std::string line;
    int lineNumber = 0;
    std::uint64_t bytesRead = 0;
    int row = 0;
    bool titleSeen = false;
    bool authorSeen = false;
    DrawnMap map;
};

} // namespace maps
