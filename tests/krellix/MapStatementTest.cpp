// The statements of a game description that set the map: map (a drawn map
// file) and smap (a rectangle with point-symmetric bases), next to rmap; and
// sides swapped at load.
#include "krellix/DrawnGameMap.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/PointSymmetry.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/SymmetricGameMap.h"

#include "support/DescriptionLoader.h"
#include "support/SnapshotLog.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using krellix::Coord;
using krellix::GameSession;
using krellix::GameWorld;

namespace {

using krellix::test::lines;

// The k-th place of drawing row r.
Coord place(int row, int k)
{
    // A place counts from the left of a drawn row, and the column drops by half the row number,
    // rounded down. So place(1, 7) is column 7, place(2, 4) is column 3, and place(4, 4) is column
    // 2. The lambda placeOf in the sample-map test inverts this.
    return Coord(k - row / 2, row);
}

// Descriptions given as text find their files in the test data folder.
struct Loader : krellix::test::DescriptionLoader {
    // The default seed 7 is the one the drawn-map test later expects as the recorded placement
    // seed.
    explicit Loader(unsigned int seed = 7) : DescriptionLoader(seed, "tests/data/games") {}
};

TEST(DrawnMapStatement, GivesTheWorldTheDrawnCellsAndBases)
{
    Loader loader;
    const auto world = loader.session.loadWorld("tests/data/games/drawn.txt");
    const auto* map = dynamic_cast<const krellix::DrawnGameMap*>(world->getMap().get());
    ASSERT_NE(map, nullptr);
    // 41 is the 45 places of the 9x5 drawing minus the four ~ walls at place 4 of rows 0, 1, 3 and
    // 4.
    EXPECT_EQ(map->getCellCount(), 41);
    EXPECT_EQ(map->getWidth(), 9);
    EXPECT_EQ(map->getHeight(), 5);
    // The path is kept as the game file wrote it. Taken from tests/data/games, it names the same
    // tests/data/maps/two-rooms.map that the error cases use.
    EXPECT_EQ(map->getFile(), "../maps/two-rooms.map");
    EXPECT_EQ(map->getTitle(), "Two Rooms");
    EXPECT_EQ(map->getAuthor(), "Krellix tests");
    for (int row : {0, 1, 3, 4})
        EXPECT_FALSE(map->hasCell(place(row, 4))) << "the wall in row " << row;
    EXPECT_TRUE(map->hasCell(place(2, 4))) << "the door";

    const krellix::Team* red = world->getTeams().at(0);
    const krellix::Team* blue = world->getTeams().at(1);
    // Bases come in team order: 1 for Red, 2 for Blue, then the neutral * at the door.
    ASSERT_EQ(world->getBases().size(), 3u);
    EXPECT_EQ(world->getBases()[0]->getTeam(), red);
    EXPECT_EQ(world->getBases()[0]->getCoord(), place(1, 1));
    EXPECT_EQ(world->getBases()[1]->getTeam(), blue);
    EXPECT_EQ(world->getBases()[1]->getCoord(), place(1, 7));
    EXPECT_EQ(world->getBases()[2]->getTeam(), nullptr) << "neutral bases after the teams'";
    EXPECT_EQ(world->getBases()[2]->getCoord(), place(2, 4));
    for (const krellix::GameBase* base : world->getBases()) {
        // Each base must also be the object on its map cell, so the base list and the map agree.
        EXPECT_EQ(map->getCell(base->getCoord())->getObject(), base);
        EXPECT_EQ(base->getMaxHitpoints(), 20) << "the strengths of the config line before the map";
    }
    EXPECT_EQ(world->getPlacementSeed(), 7u) << "the seed in use is recorded as for a random map";

    EXPECT_EQ(
        lines(loader.log.str()),
        (std::vector<std::string>{"Loading config rules.cfg", "Adding team Red (bot)", "Adding team Blue (smartbot)",
                                  "Setting map ../maps/two-rooms.map (Two Rooms): 9x5, 41 cells"}));
    // The drawing gives back the header lines and the rows. 1 and 2 mark the team bases, * the
    // neutral base and ~ the walls, and odd rows carry a leading space.
    EXPECT_EQ(map->getDrawing(), "title: Two Rooms\n"
                                 "author: Krellix tests\n"
                                 ". . . . ~ . . . .\n"
                                 " . 1 . . ~ . . 2 .\n"
                                 ". . . . * . . . .\n"
                                 " . . . . ~ . . . .\n"
                                 ". . . . ~ . . . .\n");
}

TEST(DrawnMapStatement, ErrorsNameTheMapFile)
{
    // Base columns count characters from 1, indent included. In the row " . 1 . . ~ . . 2 ." base
    // 1 is at column 4 and base 2 at column 16, which the messages below quote.
    const std::string rooms = "tests/data/maps/two-rooms.map";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a base of a team declared after the map", "team Red bot\nmap " + rooms + "\nteam Blue bot\n",
         "Base of team 2 at line 6, column 16 of " + rooms + ": only team 1 is declared before the map"},
        {"no team at all", "map " + rooms + "\n",
         "Base of team 1 at line 6, column 4 of " + rooms + ": no team is declared before the map"},
        {"a file that is not there", "map tests/data/maps/none.map\n",
         "Failed to open map file tests/data/maps/none.map"},
        {"a folder", "map tests/data/maps\n", "Failed to open map file tests/data/maps"},
        {"no path", "team Red bot\nmap", "Incomplete statement: map"},
        {"a map after rmap", "team A bot\nteam B bot\nrmap 10 10 2 0\nmap " + rooms + "\n", "Duplicate statement: map"},
        {"rmap after a map", "team A bot\nteam B bot\nmap " + rooms + "\nrmap 10 10 2 0\n",
         "Duplicate statement: rmap"},
        {"smap after a map", "team A bot\nteam B bot\nmap " + rooms + "\nsmap 10 10 2 0\n",
         "Duplicate statement: smap"},
        {"no map statement", "team A bot\n", "Missing map statement (rmap, smap or map) in game file inline"},
    };
    // Each case gets a fresh loader, so no statement from one case leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loader loader;
        EXPECT_EQ(loader.errorOf(c.text), c.message);
    }
}

// The loader holds drawn maps to its own limits.
TEST(DrawnMapStatement, MapBeyondTheLoadersLimitsIsRefused)
{
    // The loop writes MAX_MAP_SIDE + 1 places. With 10000 as the limit, the 10001st dot falls at
    // column 1 + 2 * 10000 = 20001, the column the message names.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "krellix-wide.map";
    {
        // The inner scope closes the stream, so the file is written out before the loader opens
        // it.
        std::ofstream out(path);
        for (std::uint32_t k = 0; k <= GameSession::MAX_MAP_SIDE; ++k)
            out << (k ? " ." : ".");
        out << "\n";
    }
    Loader loader;
    EXPECT_EQ(loader.errorOf("map " + path.string()),
              "Map too wide at line 1, column 20001 of " + path.string() + ": at most 10000 cells in a row");
    std::filesystem::remove(path);
}

// The sample maps are as fair as their comments say: the two-team maps are
// point-symmetric with the teams' bases swapped; the arena for four looks the
// same mirrored left to right, top to bottom and turned half round.
TEST(DrawnMapStatement, SampleMapsAreAsFairAsTheySay)
{
    // Drawing row and place of a coordinate, and back.
    const auto placeOf = [](const Coord& c) { return std::make_pair(c.getRow(), c.getCol() + c.getRow() / 2); };
    // If the map has no point symmetry, the expectation fails and the identity is used instead, so
    // later calls never dereference an empty optional.
    const auto halfTurn = [](const GameWorld& world) {
        const auto symmetry = krellix::PointSymmetry::of(*world.getMap());
        EXPECT_TRUE(symmetry.has_value());
        return [symmetry](const Coord& c) { return symmetry ? symmetry->mirror(c) : c; };
    };
    // On these two-team maps every cell's half-turn image must be a cell, and every base's image
    // must be a base. Team 0 and team 1 trade places (1 - team), and neutral bases (-1) map to
    // neutral ones.
    for (const char* game : {"examples/games/chokepoints.txt", "examples/games/islands.txt"}) {
        SCOPED_TRACE(game);
        const auto world = Loader().session.loadWorld(game);
        const auto mirror = halfTurn(*world);
        std::map<Coord, int> teamAt;
        for (const krellix::GameBase* base : world->getBases())
            teamAt[base->getCoord()] = base->hasTeam() ? base->getTeam()->getId() : -1;
        for (const Coord& cell : world->getMap()->getAllCoords())
            ASSERT_TRUE(world->getMap()->hasCell(mirror(cell)));
        for (const auto& [coord, team] : teamAt) {
            ASSERT_EQ(teamAt.count(mirror(coord)), 1u) << coordToString(coord);
            EXPECT_EQ(teamAt[mirror(coord)], team < 0 ? -1 : 1 - team) << coordToString(coord);
        }
        // At least four bases, so the check covers more than one pair.
        EXPECT_GE(teamAt.size(), 4u);
    }

    const auto world = Loader().session.loadWorld("examples/games/arena4.txt");
    const auto* map = dynamic_cast<const krellix::DrawnGameMap*>(world->getMap().get());
    ASSERT_NE(map, nullptr);
    const int height = map->getHeight();
    const int width = map->getWidth();
    // Odd rows are one place shorter.
    const auto leftRight = [&](const Coord& c) {
        const auto [row, k] = placeOf(c);
        // For example, with width 9 a row-1 place 0 maps to place 7, since that row has 8 places.
        const int places = row % 2 ? width - 1 : width;
        return place(row, places - 1 - k);
    };
    const auto topBottom = [&](const Coord& c) {
        const auto [row, k] = placeOf(c);
        return place(height - 1 - row, k);
    };
    // Each list maps a team id to the id of the base at the image. Left-right swaps 0↔1 and 2↔3,
    // top-bottom swaps 0↔2 and 1↔3, and the half turn swaps 0↔3 and 1↔2.
    const std::vector<std::pair<std::function<Coord(const Coord&)>, std::vector<int>>> symmetries = {
        {leftRight, {1, 0, 3, 2}}, {topBottom, {2, 3, 0, 1}}, {halfTurn(*world), {3, 2, 1, 0}}};
    std::map<Coord, int> teamAt;
    for (const krellix::GameBase* base : world->getBases())
        teamAt[base->getCoord()] = base->hasTeam() ? base->getTeam()->getId() : -1;
    for (const auto& [image, teams] : symmetries) {
        for (const Coord& cell : map->getAllCoords())
            ASSERT_TRUE(map->hasCell(image(cell))) << coordToString(cell);
        for (const auto& [coord, team] : teamAt) {
            ASSERT_EQ(teamAt.count(image(coord)), 1u) << coordToString(coord);
            EXPECT_EQ(teamAt[image(coord)], team < 0 ? -1 : teams[static_cast<std::size_t>(team)]);
        }
    }
    EXPECT_EQ(world->getTeams().size(), 4u);
}

// The drawn sample games played for a while with the built-in programs:
// every robot stands on a cell, and every move and shot aims at one.
TEST(DrawnMapStatement, SampleGamesPlayOnTheirCellsOnly)
{
    for (const char* game :
         {"examples/games/chokepoints.txt", "examples/games/islands.txt", "examples/games/arena4.txt"}) {
        SCOPED_TRACE(game);
        // The 251 frames expected below are one more than the 250 passed here.
        const krellix::test::PlayedGame played = krellix::test::playGame(game, 11, 250);
        // Cells are taken from the initial state and compared against every frame's robot, move
        // and shot coordinates.
        const std::set<Coord> cells(played.init.getCells().begin(), played.init.getCells().end());
        std::size_t mostRobots = 0;
        for (const krellix::GameState& frame : played.frames) {
            mostRobots = std::max(mostRobots, frame.getRobots().size());
            for (const krellix::RobotState& robot : frame.getRobots()) {
                ASSERT_EQ(cells.count(robot.getCoord()), 1u) << "turn " << frame.getIteration();
                if (robot.isMoving()) {
                    ASSERT_EQ(cells.count(robot.getMoveCoord()), 1u) << "turn " << frame.getIteration();
                }
                if (robot.isShooting()) {
                    ASSERT_EQ(cells.count(robot.getShootCoord()), 1u) << "turn " << frame.getIteration();
                }
            }
        }
        // Some frame must hold more than 20 robots, so the checks run over a crowded board and not
        // a near-empty one.
        EXPECT_GT(mostRobots, 20u);
        EXPECT_EQ(played.frames.size(), 251u);
    }
}

// The fields follow the smap operands in order, as smapGame writes them: width, height, team
// bases, neutral bases.
struct SymmetricCase {
    std::uint32_t width;
    std::uint32_t height;
    int teamBases;
    int neutralBases;
};

// Every base has a mirror base: the other team's for a team base, a neutral
// one for a neutral base, itself only on the centre cell.
void expectSymmetricBases(const GameWorld& world, const SymmetricCase& c)
{
    const auto symmetry = krellix::PointSymmetry::of(*world.getMap());
    ASSERT_TRUE(symmetry.has_value()) << "the map is point-symmetric";
    std::map<Coord, int> teamAt;
    for (const krellix::GameBase* base : world.getBases())
        ASSERT_TRUE(teamAt.emplace(base->getCoord(), base->hasTeam() ? base->getTeam()->getId() : -1).second)
            << "two bases on one cell";
    ASSERT_EQ(world.getBases().size(), static_cast<std::size_t>(c.teamBases + c.neutralBases));
    int onCentre = 0;
    std::map<int, int> perTeam;
    for (const auto& [coord, team] : teamAt) {
        ++perTeam[team];
        const Coord mirror = symmetry->mirror(coord);
        ASSERT_TRUE(world.getMap()->hasCell(coord));
        ASSERT_EQ(teamAt.count(mirror), 1u) << coordToString(coord) << " has no mirror base";
        // A base whose mirror is itself must be neutral, since 1 - team never equals team for
        // teams 0 and 1.
        EXPECT_EQ(teamAt[mirror], team < 0 ? -1 : 1 - team) << coordToString(coord);
        onCentre += mirror == coord ? 1 : 0;
    }
    // Only an odd neutral count puts a base on the centre. {11, 9, 6, 1} expects one there, and
    // {32, 20, 4, 4} expects none.
    EXPECT_EQ(onCentre, c.neutralBases % 2);
    // Team bases split evenly, for example 6 team bases give 3 to each team.
    EXPECT_EQ(perTeam[0], c.teamBases / 2);
    EXPECT_EQ(perTeam[1], c.teamBases / 2);
}

std::string smapGame(const SymmetricCase& c)
{
    // Team B plays smartbot and team A plays bot; the smap operands follow on the third line.
    return "team A bot\nteam B smartbot\nsmap " + std::to_string(c.width) + " " + std::to_string(c.height) + " " +
           std::to_string(c.teamBases) + " " + std::to_string(c.neutralBases) + "\n";
}

std::vector<Coord> baseCoords(const GameWorld& world)
{
    std::vector<Coord> coords;
    for (const krellix::GameBase* base : world.getBases())
        coords.push_back(base->getCoord());
    return coords;
}

// Even and odd widths and heights; an odd number of neutral bases where the centre is a cell.
const std::vector<SymmetricCase> SYMMETRIC_CASES = {
    {24, 16, 2, 0}, {25, 16, 4, 2}, {24, 15, 4, 3}, {25, 15, 2, 2}, {11, 9, 6, 1}, {32, 20, 4, 4}, {6, 4, 2, 2},
};

TEST(SymmetricMapStatement, PlacesBasesPointSymmetricallyForEverySeed)
{
    for (const SymmetricCase& c : SYMMETRIC_CASES) {
        // 4000000000 is above the int range but fits an unsigned int, so large seeds must
        // round-trip unchanged.
        for (unsigned int seed : {1u, 2u, 3u, 17u, 4000000000u}) {
            SCOPED_TRACE(smapGame(c) + "seed " + std::to_string(seed));
            Loader loader(seed);
            const auto world = loader.loadText(smapGame(c));
            const auto* map = dynamic_cast<const krellix::SymmetricGameMap*>(world->getMap().get());
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->getWidth(), static_cast<std::int32_t>(c.width));
            EXPECT_EQ(map->getHeight(), static_cast<std::int32_t>(c.height));
            expectSymmetricBases(*world, c);
            EXPECT_EQ(world->getPlacementSeed(), seed);
            // Symmetric maps log the size with "(symmetric)" in place of a file name and cell
            // count.
            EXPECT_EQ(lines(loader.log.str()).back(),
                      "Setting map " + std::to_string(c.width) + "x" + std::to_string(c.height) + " (symmetric)");
        }
    }
}

TEST(SymmetricMapStatement, SameSeedSameMapOtherSeedsOtherMaps)
{
    const SymmetricCase c{32, 20, 4, 4};
    std::set<std::vector<Coord>> placements;
    for (unsigned int seed = 1; seed <= 5; ++seed) {
        // Separate loaders share no state, so matching placements come from the seed alone.
        const auto first = Loader(seed).loadText(smapGame(c));
        const auto again = Loader(seed).loadText(smapGame(c));
        EXPECT_EQ(baseCoords(*first), baseCoords(*again)) << "seed " << seed;
        placements.insert(baseCoords(*first));
    }
    // Five distinct placements from seeds 1 to 5 show the seed actually steers placement.
    EXPECT_EQ(placements.size(), 5u) << "five seeds, five placements";
}

TEST(SymmetricMapStatement, RefusesWhatCannotBeSymmetric)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Odd rows have one cell fewer. For 25x15 the middle row 7 is odd and holds 24 cells, so there
    // is no centre. 24x15 gives 23 cells there, and 11x9 has an even middle row 4 with 11 cells,
    // which is why both appear among the accepted cases.
    const std::vector<Case> cases = {
        {"odd team bases", "team A bot\nteam B bot\nsmap 24 16 3 0\n",
         "Symmetric team bases come in pairs: 3 is an odd number"},
        {"three teams", "team A bot\nteam B bot\nteam C bot\nsmap 24 16 2 0\n",
         "Symmetric team bases need two teams, not 3"},
        {"one team", "team A bot\nsmap 24 16 2 0\n", "Symmetric team bases need two teams, not 1"},
        {"a centre base on an even height", "team A bot\nteam B bot\nsmap 24 16 2 1\n",
         "An odd number of symmetric neutral bases needs a centre cell, and this map has none"},
        {"a centre base between cells", "team A bot\nteam B bot\nsmap 25 15 2 1\n",
         "An odd number of symmetric neutral bases needs a centre cell, and this map has none"},
        {"a word for a number", "team A bot\nteam B bot\nsmap 24 x 2 0\n", "Invalid operand of smap: x"},
        {"too large", "team A bot\nteam B bot\nsmap 10001 2 2 0\n",
         "Map too large: 10001x2 (at most 1000000 cells and 10000 on a side)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Loader().errorOf(c.text), c.message);
    }
    // An empty error means the game loaded. Three teams are refused only when there are team bases
    // to pair.
    EXPECT_EQ(Loader().errorOf("team A bot\nteam B bot\nteam C bot\nsmap 24 15 0 3\n"), "")
        << "neutral bases alone suit any number of teams";
}

// More bases than cells fail as random placement does, at once.
TEST(SymmetricMapStatement, MoreBasesThanCellsAreRefused)
{
    // With an odd height the odd rows are one cell shorter: 5 cells, not 6.
    EXPECT_EQ(Loader().errorOf("team A bot\nteam B bot\nsmap 2 3 2 4\n"), "Can't find free cell");
    // Three bases fit the 5 cells, and the lone neutral base can sit on the centre of the middle
    // row, which holds 1 cell.
    EXPECT_EQ(Loader().errorOf("team A bot\nteam B bot\nsmap 2 3 2 1\n"), "");
}

TEST(SidesSwapped, TeamsTradeProgramsAndKeepEverythingElse)
{
    // Both loaders use the same default seed, so their worlds can be compared base for base.
    Loader plain;
    Loader swapped;
    swapped.session.setSidesSwapped(true);
    const std::string duel = "team Red bot\nteam Blue smartbot\nrmap 24 16 2 2\n";
    const auto before = plain.loadText(duel);
    const auto after = swapped.loadText(duel);
    ASSERT_EQ(after->getTeams().size(), 2u);
    // Names and order stay; only program names and scripts change hands.
    EXPECT_EQ(after->getTeams()[0]->getName(), "Red");
    EXPECT_EQ(after->getTeams()[0]->getProgramName(), "smartbot");
    EXPECT_EQ(after->getTeams()[0]->getScript(), swapped.session.getScripts().find("smartbot"));
    EXPECT_EQ(after->getTeams()[1]->getName(), "Blue");
    EXPECT_EQ(after->getTeams()[1]->getProgramName(), "bot");
    EXPECT_EQ(after->getTeams()[1]->getScript(), swapped.session.getScripts().find("bot"));
    EXPECT_EQ(lines(swapped.log.str()).back(), "Sides swapped: Red plays smartbot, Blue plays bot");
    EXPECT_EQ(baseCoords(*after), baseCoords(*before)) << "the bases stay where the seed puts them";
    // Each base keeps its owner by team name, not by program, so Red's bases stay Red's even
    // though Red now plays smartbot.
    for (std::size_t i = 0; i < after->getBases().size(); ++i)
        EXPECT_EQ(after->getBases()[i]->hasTeam() ? after->getBases()[i]->getTeam()->getName() : "",
                  before->getBases()[i]->hasTeam() ? before->getBases()[i]->getTeam()->getName() : "");

    // Swapping is defined only for exactly two teams.
    EXPECT_EQ(swapped.errorOf("team Red bot\nteam Blue bot\nteam Green bot\nrmap 24 16 2 2\n"),
              "Can't swap sides in game file inline: it has 3 teams, not two");
}

} // namespace
