/*
 * Checks the reading of drawn map files. A header of title, author, comments and blank lines comes
 * first. The drawing follows in rows where cells take every other column and odd rows start one
 * column further right: dots are cells, tildes or blanks are holes, and a star or digit is a base.
 * readText and errorOf feed strings through MapReader::read under the name test.map, and place
 * turns a drawing position into a coordinate. EndlessText supplies unbounded input to show the
 * reader stops early, and MapWriter is checked by reading its drawings back.
 */
#include "maps/MapReader.h"
#include "maps/MapWriter.h"

#include "krellix/RectangularGameMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

using krellix::Coord;
using maps::DrawnMap;
using maps::MapLimits;
using maps::MapReader;
using maps::MapWriter;
using maps::PlacedBase;

namespace {

// Every error message names the stream test.map, and the default limits apply unless a test passes
// its own.
DrawnMap readText(const std::string& text, const MapLimits& limits = MapLimits())
{
    std::istringstream in(text);
    return MapReader::read(in, "test.map", limits);
}

// The message of the error reading throws, or "" when the map reads.
std::string errorOf(const std::string& text, const MapLimits& limits = MapLimits())
{
    // Only runtime_error is turned into its message; any other exception leaves the test.
    try {
        readText(text, limits);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// The k-th place of drawing row r, as the map file format defines it.
Coord place(int row, int k)
{
    // row / 2 rounds down, so every two rows shift the first place one step west. Row 0 place 2 is
    // (2, 0), row 3 place 1 is (0, 3) and row 4 place 0 is (-2, 4).
    return Coord(k - row / 2, row);
}

// Each drawing is a single row with places at columns 1, 3, 5 and so on. A base is also a cell,
// with team 0 for the star and teams 1 to 9 for the digits.
TEST(MapReader, EveryCharacterOfTheDrawing)
{
    struct Case {
        const char* name;
        const char* drawing;
        std::vector<Coord> cells;
        std::vector<PlacedBase> bases;
    };
    const std::vector<Case> cases = {
        {"a cell", ". .", {place(0, 0), place(0, 1)}, {}},
        {"a hole drawn as ~", ". ~ .", {place(0, 0), place(0, 2)}, {}},
        {"a hole left blank", ".   .", {place(0, 0), place(0, 2)}, {}},
        {"a neutral base", ". *", {place(0, 0), place(0, 1)}, {{place(0, 1), 0}}},
        {"bases of the teams 1 to 9",
         "1 2 3 4 5 6 7 8 9",
         {place(0, 0), place(0, 1), place(0, 2), place(0, 3), place(0, 4), place(0, 5), place(0, 6), place(0, 7),
          place(0, 8)},
         {{place(0, 0), 1},
          {place(0, 1), 2},
          {place(0, 2), 3},
          {place(0, 3), 4},
          {place(0, 4), 5},
          {place(0, 5), 6},
          {place(0, 6), 7},
          {place(0, 7), 8},
          {place(0, 8), 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawnMap map = readText(c.drawing);
        EXPECT_EQ(map.cells, c.cells);
        EXPECT_EQ(map.bases, c.bases);
    }
}

// A drawing with every place filled is the rectangular map of the same size.
TEST(MapReader, FullDrawingIsTheRectangularMapOfItsSize)
{
    // Sizes in both orientations, with odd and even heights, so the last row is indented for some
    // sizes and not for others.
    for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {3, 4}, {4, 3}, {7, 6}, {6, 7}}) {
        const int width = size.first;
        const int height = size.second;
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::string drawing;
        for (int row = 0; row < height; ++row) {
            // Odd rows open with a blank so that their first dot lands one column to the right.
            drawing += row % 2 ? " ." : ".";
            for (int k = 1; k < width; ++k)
                drawing += " .";
            drawing += "\n";
        }
        const DrawnMap map = readText(drawing);
        // Cells come out in drawing order, row by row, and must match getAllCoords element for
        // element.
        EXPECT_EQ(map.cells, krellix::RectangularGameMap(width, height).getAllCoords());
        EXPECT_EQ(map.width, width);
        EXPECT_EQ(map.height, height);
    }
}

TEST(MapReader, OddRowsStandHalfACellFurtherEast)
{
    const DrawnMap map = readText(". . .\n"
                                  " . .\n"
                                  ". . .\n"
                                  "   .\n");
    // The cell between two cells of the row above is the south-east neighbour of the first.
    EXPECT_EQ(map.cells[3], map.cells[0].atDirection(krellix::DIR_SE));
    // Row 0 holds three cells, so cells[3] opens row 1 and sits between cells[0] and cells[1].
    EXPECT_EQ(map.cells[3], map.cells[1].atDirection(krellix::DIR_SW));
    // Row 2 holds cells 5 to 7, and row 3 holds only cells[8], drawn at column 4 below and between
    // cells[6] and cells[7].
    EXPECT_EQ(map.cells[8], map.cells[6].atDirection(krellix::DIR_SE)) << "the second place of the fourth row";
    EXPECT_EQ(map.cells.back(), place(3, 1));
    EXPECT_EQ(map.height, 4);
    // Width counts the places of the longest row, and height counts rows, including rows with no
    // cells.
    EXPECT_EQ(map.width, 3);
}

TEST(MapReader, HolesMayBeBlankAndRowsMayDifferInLength)
{
    const DrawnMap map = readText(". . . .\n"
                                  " .\n"
                                  "\n"
                                  " ~ ~ .   \n"
                                  "  .\n");
    // Row 1 keeps only its first place, and the empty line is a row without cells. In row 3 only
    // the third place is a cell, and its trailing blanks are ignored. Row 4's dot at column 3 is
    // place 1.
    EXPECT_EQ(map.cells, (std::vector<Coord>{place(0, 0), place(0, 1), place(0, 2), place(0, 3), place(1, 0),
                                             place(3, 2), place(4, 1)}));
    EXPECT_EQ(map.height, 5) << "a blank line inside the drawing is a row of holes";
    EXPECT_EQ(map.width, 4);
}

// A byte-order mark, CRLF endings, # comments and blank or blank-only lines may all come before
// the drawing. The title keeps its inner double blanks but loses those around it.
TEST(MapReader, HeaderHoldsTitleAuthorCommentsAndBlankLines)
{
    const DrawnMap map = readText("\xef\xbb\xbf# A map drawn in an editor that writes a byte-order mark\r\n"
                                  "title:   Two  Rooms  \r\n"
                                  "\r\n"
                                  "author: J. Doe\r\n"
                                  "#   . . . this is a comment, not a row\r\n"
                                  "   \r\n"
                                  ". 1\r\n"
                                  " * .\r\n");
    EXPECT_EQ(map.title, "Two  Rooms");
    EXPECT_EQ(map.author, "J. Doe");
    EXPECT_EQ(map.cells, (std::vector<Coord>{place(0, 0), place(0, 1), place(1, 0), place(1, 1)}))
        << "the drawing starts at the first line that is not part of the header; carriage returns end lines";
    // Bases are listed in drawing order: team 1 in row 0, then the neutral star in row 1.
    EXPECT_EQ(map.bases, (std::vector<PlacedBase>{{place(0, 1), 1}, {place(1, 0), 0}}));

    // A header key with no text gives an empty value, not an error.
    const DrawnMap bare = readText("title:\n. .\n");
    EXPECT_EQ(bare.title, "");
    EXPECT_EQ(bare.cells.size(), 2u);
}

TEST(MapReader, ErrorsNameTheFileTheLineAndTheColumn)
{
    MapLimits twoTeams;
    twoTeams.teams = 2;
    // With at most 4 places a row, a line may run to 2 × 4 + 1 = 9 characters. The seventh cell,
    // row 1's third place at column 6, is the first one over the 6-cell limit.
    MapLimits small;
    small.maxSide = 4;
    small.maxCells = 6;
    small.maxBases = 2;
    // One byte longer than the longest text a header may hold.
    const std::string longTitle(MapReader::MAX_TEXT_LENGTH + 1, 'a');
    struct Case {
        const char* name;
        std::string text;
        MapLimits limits;
        std::string message;
    };
    // Columns count from 1: in the first case, x is the third place of the fourth row, at column
    // 5.
    const std::vector<Case> cases = {
        {"unknown character", "title: Arena\n. . .\n . . .\n. . x .\n", MapLimits(),
         "Unknown map character 'x' at line 4, column 5 of test.map"},
        {"unprintable character", ". \x01", MapLimits(),
         "Unknown map character '\\x01' at line 1, column 3 of test.map"},
        {"UTF-8 letter", ". \xc3\xa9", MapLimits(), "Unknown map character '\\xc3' at line 1, column 3 of test.map"},
        {"lone carriage return", ". .\r. .\n", MapLimits(),
         "Unknown map character '\\x0d' at line 1, column 4 of test.map"},
        {"comment inside the drawing", ". .\n# no\n", MapLimits(),
         "Unknown map character '#' at line 2, column 1 of test.map"},
        {"header after the drawing", ". .\ntitle: late\n", MapLimits(),
         "Unknown map character 't' at line 2, column 1 of test.map"},
        {"cells without blanks", "...\n", MapLimits(),
         "Misplaced map character '.' at line 1, column 2 of test.map: cells stand in every other column, odd rows "
         "one column further right"},
        {"odd row not indented", ". .\n. .\n", MapLimits(),
         "Misplaced map character '.' at line 2, column 1 of test.map: cells stand in every other column, odd rows "
         "one column further right"},
        {"tab", ".\t.", MapLimits(), "Tab at line 1, column 2 of test.map: draw with blanks"},
        {"NUL byte in a comment", std::string("# a\0b\n. .", 9), MapLimits(),
         "NUL byte at line 1, column 4 of test.map"},
        {"base of a team not declared", ". . .\n . 3\n", twoTeams,
         "Base of team 3 at line 2, column 4 of test.map: only teams 1 to 2 are declared before the map"},
        {"base without any team", "1 .", MapLimits{10000, 1000000, 10000, 0},
         "Base of team 1 at line 1, column 1 of test.map: no team is declared before the map"},
        {"base of team 2 with one team", ". 2", MapLimits{10000, 1000000, 10000, 1},
         "Base of team 2 at line 1, column 3 of test.map: only team 1 is declared before the map"},
        {"no cell", "title: Empty\n~ ~\n ~\n", MapLimits(), "No cell in map file test.map"},
        {"nothing at all", "", MapLimits(), "No cell in map file test.map"},
        {"only a header", "# just\nauthor: me\n", MapLimits(), "No cell in map file test.map"},
        {"too many cells", ". . . .\n . . .\n", small,
         "Map too large at line 2, column 6 of test.map: at most 6 cells"},
        {"too many rows", ".\n\n\n\n~ .\n", small, "Map too large at line 5, column 3 of test.map: at most 4 rows"},
        {"too wide", "~ ~ ~ ~ .", small, "Map too wide at line 1, column 9 of test.map: at most 4 cells in a row"},
        {"line too long", "# " + std::string(10, '-'), small,
         "Line 1 of test.map is longer than 9 characters: a row holds at most 4 cells"},
        {"too many bases", "* 1 *", small, "Too many bases at line 1, column 5 of test.map: at most 2"},
        {"second title", "title: A\ntitle: B\n.", MapLimits(), "Second title at line 2 of test.map"},
        {"second empty author", "author:\nauthor:\n.", MapLimits(), "Second author at line 2 of test.map"},
        {"control character in the title", "title: A\x1b[31m\n.", MapLimits(),
         "Control character \\x1b at line 1, column 9 of test.map"},
        {"title too long", "title: " + longTitle + "\n.", MapLimits(),
         "Title longer than 256 bytes at line 1 of test.map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.text, c.limits), c.message);
    }
}

TEST(MapReader, FileThatCannotBeReadIsNamed)
{
    const std::string missing = "tests/data/maps/no-such.map";
    // A missing file, a directory and a device must all give the same message.
    for (const std::string& path : {missing, std::string("tests/data"), std::string("/dev/zero")}) {
        try {
            MapReader::readFile(path, MapLimits());
            ADD_FAILURE() << path << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "Failed to open map file " + path);
        }
    }
}

// Serves an endless text, counting what the reader took.
class EndlessText : public std::streambuf {
public:
    // The first chunk is loaded in the constructor, so the get area holds data before the first
    // read.
    explicit EndlessText(std::string pattern) : pattern(std::move(pattern)) { refill(); }
    // Bytes in all chunks handed out, minus those still unread in the current one. With one
    // 4096-byte chunk and 100 bytes left, served is 3996.
    std::uint64_t served() const { return handedOut - static_cast<std::uint64_t>(egptr() - gptr()); }

protected:
    // Runs once the get area is used up. It loads a fresh chunk and returns its first character
    // without consuming it, and never reports end of file, so the stream has no end.
    int_type underflow() override
    {
        refill();
        return traits_type::to_int_type(*gptr());
    }

private:
    void refill()
    {
        chunk.clear();
        // Whole copies of the pattern until there are at least 4096 bytes, so a pattern never
        // splits across chunks.
        while (chunk.size() < 4096)
            chunk += pattern;
        // The previous chunk's contents are dropped here; served() relies on handedOut counting
        // every chunk ever set.
        setg(chunk.data(), chunk.data(), chunk.data() + chunk.size());
        handedOut += chunk.size();
    }

    std::string pattern;
    std::string chunk;
    std::uint64_t handedOut = 0;
};

// A huge input is refused as soon as it is seen to be beyond the limits,
// without being read whole.
TEST(MapReader, HugeInputIsRefusedWithoutReadingItWhole)
{
    const MapLimits limits;
    // Matches the messages below: 10000 cells a row allow lines of up to 20001 characters.
    const std::uint64_t longestLine = 2 * limits.maxSide + 1;
    struct Case {
        const char* name;
        std::string pattern;
        std::string message;
        std::uint64_t mostRead;
    };
    const std::vector<Case> cases = {
        {"one endless row", ". ", "Line 1 of endless is longer than 20001 characters: a row holds at most 10000 cells",
         longestLine + 2},
        {"an endless comment", "#",
         "Line 1 of endless is longer than 20001 characters: a row holds at most 10000 cells", longestLine + 2},
        {"endless rows", ".\n .\n", "Map too large at line 10001, column 1 of endless: at most 10000 rows",
         5001 * 2 + 5000 * 3},
        {"endless blank lines", "\n", "Map file endless is larger than 16 MiB", MapReader::MAX_FILE_SIZE + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessText text(c.pattern);
        std::istream in(&text);
        try {
            MapReader::read(in, "endless", limits);
            ADD_FAILURE() << "an endless map was read";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        // served() leaves out the unread part of the buffer, so this bounds what the reader
        // actually consumed.
        EXPECT_LE(text.served(), c.mostRead);
    }
}

// The one-second bound on a file one byte past the limit shows that the size is checked before the
// contents are read.
TEST(MapReader, FileLargerThanTheLimitIsRefusedBeforeReading)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "krellix-huge.map";
    {
        std::ofstream out(path, std::ios::binary);
        out << ". .\n";
    }
    // Sparse: the file claims its size without the disk holding it.
    std::filesystem::resize_file(path, MapReader::MAX_FILE_SIZE + 1);
    const auto start = std::chrono::steady_clock::now();
    try {
        MapReader::readFile(path.string(), MapLimits());
        ADD_FAILURE() << "the huge file was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Map file " + path.string() + " is larger than 16 MiB");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    std::filesystem::remove(path);
}

// The writer's drawing, read back, must equal the original map, and drawing that map again must
// give the same text. So the writer's output reads and draws back unchanged.
TEST(MapWriter, DrawingReadsBackAsTheSameMap)
{
    const std::vector<std::string> drawings = {
        "title: Ring\nauthor: A. Maker\n. . . .\n . ~ ~ .\n. 1 ~ 2 .\n . ~ ~ .\n. . . *\n",
        "~ ~ .\n\n\n   .\n",
        ".\n",
        "  * . 9\n . . . . . . . . 1\n",
    };
    for (const std::string& drawing : drawings) {
        SCOPED_TRACE(drawing);
        const DrawnMap map = readText(drawing);
        const std::string drawn = MapWriter::draw(map);
        EXPECT_EQ(readText(drawn), map) << drawn;
        EXPECT_EQ(MapWriter::draw(readText(drawn)), drawn) << "a drawing of the writer is drawn the same again";
    }
    // The writer normalizes its output: the empty row 1 comes out as an indented ~, and blanks
    // after the last place of a row are dropped.
    EXPECT_EQ(MapWriter::draw(readText("title: Ring\n. . .\n\n~ 1  \n")), "title: Ring\n. . .\n ~\n~ 1\n");
}

} // namespace
