/*
 * Tests GameWorld: adding teams, robots and bases with separate id counters per kind, removing
 * robots, building a robot beside a base, choosing a winner, and placing bases at random.
 * worldFromBoard turns a text board, whose odd rows are shifted half a cell, into a world on a
 * RectangularGameMap, giving each character position a map coordinate through rc. The placement
 * tests compare two runs with the same seed, a run seeded from the clock with one given that
 * second as its seed, and a tiny map with a replay of the same random draws on a second
 * RectangularGameMap.
 */
#include "krellix/GameWorld.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using krellix::BaseConfig;
using krellix::Coord;
using krellix::GameBase;
using krellix::GameRobot;
using krellix::GameWorld;
using krellix::RectangularGameMap;
using krellix::Team;

namespace {

// Takes the row first, as the tests write positions, but Coord is built column first, so rc(1, 2)
// is Coord(2, 1).
Coord rc(int row, int column)
{
    return Coord(column, row);
}

// A world on a rectangular map drawn as text, one line per row, odd rows
// indented by half a cell: '.' empty, 'a'/'b' robots of teams 0/1, 'x' a
// robot without a team, 'A'/'B' bases of teams 0/1, 'N' a neutral base.
// Objects are created in map order.
std::unique_ptr<GameWorld> worldFromBoard(const std::vector<std::string>& board, int teamCount = 2)
{
    auto world = std::make_unique<GameWorld>();
    // Teams get ids 0 to teamCount - 1 in creation order, so 'a' and 'A' go to getTeams()[0].
    // Boards that use 'b' or 'B' need a teamCount of at least 2.
    for (int t = 0; t < teamCount; ++t)
        world->addTeam("team" + std::to_string(t), nullptr);

    std::vector<std::string> rows;
    // Spaces are dropped, so the indentation is only for the reader and each remaining character
    // is one cell.
    for (const std::string& line : board) {
        std::string cells;
        for (char c : line)
            if (c != ' ')
                cells += c;
        rows.push_back(cells);
    }
    // The width comes from the first row; a shorter later row makes the at() call below throw
    // std::out_of_range.
    const int width = static_cast<int>(rows.front().size());
    world->setMap(std::make_shared<RectangularGameMap>(width, static_cast<int>(rows.size())));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int i = 0; i < width; ++i) {
            // Each pair of rows shifts the column back by one, so a character at position i of row
            // r lands in column i - r / 2. For example, position 1 of row 2 becomes rc(2, 0), and
            // position 0 of row 3 becomes rc(3, -1).
            const Coord coord = rc(row, i - row / 2);
            switch (rows[static_cast<std::size_t>(row)].at(static_cast<std::size_t>(i))) {
            case 'a':
                world->addRobot(world->getTeams()[0], coord);
                break;
            case 'b':
                world->addRobot(world->getTeams()[1], coord);
                break;
            case 'x':
                // The robot is created for team 0 and its team is then cleared, so it still takes
                // the next robot id.
                world->addRobot(world->getTeams()[0], coord)->setTeam(nullptr);
                break;
            case 'A':
                world->addBase(world->getTeams()[0], coord);
                break;
            case 'B':
                world->addBase(world->getTeams()[1], coord);
                break;
            case 'N':
                // A null team makes a neutral base; the IdsCountPerKind test shows it takes the
                // world's neutral base config.
                world->addBase(nullptr, coord);
                break;
            default:
                break;
            }
        }
    }
    return world;
}

// Collects the ids of the given robots in list order, so order and removals can be checked in a
// single comparison.
std::vector<int> idsOf(const std::vector<GameRobot*>& robots)
{
    std::vector<int> ids;
    for (const GameRobot* robot : robots)
        ids.push_back(robot->getId());
    return ids;
}

// Collects base coordinates in creation order, so two placements can be compared directly.
std::vector<Coord> baseCoords(const GameWorld& world)
{
    std::vector<Coord> coords;
    for (const GameBase* base : world.getBases())
        coords.push_back(base->getCoord());
    return coords;
}

TEST(GameWorld, NewWorldIsEmpty)
{
    const GameWorld world;
    EXPECT_EQ(world.getMap(), nullptr);
    EXPECT_TRUE(world.getRobots().empty());
    EXPECT_TRUE(world.getBases().empty());
    EXPECT_TRUE(world.getTeams().empty());
    // Before any neutral config is set, the world reports the default one.
    EXPECT_EQ(world.getNeutralBaseConfig(), krellix::defaultBaseConfig());
    EXPECT_EQ(world.winner(), nullptr);
}

TEST(GameWorld, IdsCountPerKindInCreationOrder)
{
    GameWorld world;
    world.setMap(std::make_shared<RectangularGameMap>(6, 6));
    Team* red = world.addTeam("red", nullptr);
    Team* blue = world.addTeam("blue", nullptr);
    // Red's robot config is changed in place, while blue gets a fresh BaseConfig. Both must act on
    // objects created afterwards.
    red->getRobotConfig()->setHitpoints(3);
    blue->setBaseConfig(std::make_shared<BaseConfig>());
    blue->getBaseConfig()->setHitpoints(17);

    EXPECT_EQ(red->getId(), 0);
    EXPECT_EQ(blue->getId(), 1);
    EXPECT_EQ(blue->getName(), "blue");

    // Robots and bases are interleaved to show they have separate counters: r0 and b0 both get id
    // 0.
    GameRobot* r0 = world.addRobot(blue, rc(1, 1));
    GameBase* b0 = world.addBase(blue, rc(3, 0));
    GameRobot* r1 = world.addRobot(red, rc(2, 2));
    GameBase* b1 = world.addBase(nullptr, rc(4, 1));

    EXPECT_EQ(r0->getId(), 0);
    EXPECT_EQ(r1->getId(), 1);
    EXPECT_EQ(b0->getId(), 0);
    EXPECT_EQ(b1->getId(), 1);
    EXPECT_EQ(world.getRobots(), (std::vector<GameRobot*>{r0, r1}));
    EXPECT_EQ(world.getBases(), (std::vector<GameBase*>{b0, b1}));
    EXPECT_EQ(world.getTeams(), (std::vector<Team*>{red, blue}));

    EXPECT_EQ(r1->getTeam(), red);
    EXPECT_EQ(r1->getMaxHitpoints(), 3);
    EXPECT_EQ(b0->getMaxHitpoints(), 17);
    EXPECT_EQ(b1->getTeam(), nullptr);
    // No neutral config was set, so this neutral base uses the default one.
    EXPECT_EQ(b1->getConfig(), krellix::defaultBaseConfig());

    EXPECT_EQ(world.getMap()->getCell(rc(1, 1))->getRobot(), r0);
    EXPECT_EQ(world.getMap()->getCell(rc(3, 0))->getBase(), b0);
    EXPECT_EQ(world.getMap()->getCell(rc(4, 1))->getBase(), b1);

    // A coordinate off the map is still accepted: the robot keeps it and takes the next id, 2.
    GameRobot* offMap = world.addRobot(red, rc(-5, -5));
    EXPECT_EQ(offMap->getCoord(), rc(-5, -5));
    EXPECT_EQ(offMap->getId(), 2);
}

TEST(GameWorld, ReplacedNeutralParametersStayWithTheBasesPlacedBefore)
{
    GameWorld world;
    world.setMap(std::make_shared<RectangularGameMap>(4, 4));
    auto first = std::make_shared<BaseConfig>();
    first->setHitpoints(3);
    world.setNeutralBaseConfig(first);
    GameBase* early = world.addBase(nullptr, rc(0, 0));

    // The weak_ptr shows whether anything in the world still owns the first config once the test
    // drops its own reference.
    std::weak_ptr<BaseConfig> watch = first;
    first.reset();
    auto second = std::make_shared<BaseConfig>();
    second->setHitpoints(8);
    world.setNeutralBaseConfig(second);
    GameBase* late = world.addBase(nullptr, rc(2, 0));

    EXPECT_FALSE(watch.expired());
    // The early base keeps 3 hitpoints, so replacing the neutral config does not affect bases that
    // already exist.
    EXPECT_EQ(early->getMaxHitpoints(), 3);
    EXPECT_EQ(late->getMaxHitpoints(), 8);
}

TEST(GameWorld, RemovingARobotKeepsTheOrderOfTheOthers)
{
    auto world = worldFromBoard({
        "a b a .",
        " . . . .",
    });
    // Index 1 is the 'b' robot at rc(0, 1), with id 1.
    GameRobot* middle = world->getRobots()[1];
    const Coord middleCoord = middle->getCoord();
    world->removeRobot(middle);

    EXPECT_EQ(idsOf(world->getRobots()), (std::vector<int>{0, 2}));
    EXPECT_TRUE(world->getMap()->getCell(middleCoord)->isFree());
    // That robot was team 1's only robot, so the count falls to 0.
    EXPECT_EQ(world->countRobots(1), 0);

    GameRobot* next = world->addRobot(world->getTeams()[1], middleCoord);
    EXPECT_EQ(next->getId(), 3) << "ids are never reused";
}

// The turn hands over every dead robot at once; a robot listed twice, or one
// that is not in this world, must not take a live robot with it.
TEST(GameWorld, RemovingSeveralRobotsIsRobustAgainstRepeatsAndStrangers)
{
    // The robots here have ids 0 to 3 across the row, teams a, b, a, b.
    auto world = worldFromBoard({
        "a b a b",
        " . . . .",
    });
    // The stranger has the id and the coordinate of a live robot of the first world.
    auto other = worldFromBoard({
        "a a . .",
        " . . . .",
    });
    GameRobot* first = world->getRobots()[0];
    GameRobot* second = world->getRobots()[1];
    GameRobot* third = world->getRobots()[2];
    // The stranger has id 1 at rc(0, 1) in the other world, matching `second` exactly.
    GameRobot* stranger = other->getRobots()[1];
    ASSERT_EQ(stranger->getId(), second->getId());
    ASSERT_EQ(stranger->getCoord(), second->getCoord());

    // Ids 0 and 2 are removed; the repeated `first` and the stranger must leave robot 1 and the
    // other world untouched.
    world->removeRobots({first, third, first, stranger});
    EXPECT_EQ(idsOf(world->getRobots()), (std::vector<int>{1, 3}));
    EXPECT_TRUE(world->getMap()->getCell(rc(0, 0))->isFree());
    EXPECT_TRUE(world->getMap()->getCell(rc(0, 2))->isFree());
    EXPECT_EQ(world->getMap()->getCell(rc(0, 1))->getRobot(), second);
    EXPECT_EQ(second->getTeam()->getId(), 1);
    // The stranger still stands in its own world, so removal was matched by object and not by id
    // or cell.
    EXPECT_EQ(other->getMap()->getCell(rc(0, 1))->getRobot(), stranger);
}

TEST(GameWorld, ConstructedRobotTakesTheFirstFreeNeighbour)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
        Coord expected;
    };
    // The base stands at (1,1); its neighbours are ne (0,2), e (1,2), se (2,1),
    // sw (2,0), w (1,0), nw (0,1).
    const Case cases[] = {
        {"all free: ne", {". . . .", " . A . .", ". . . ."}, rc(0, 2)},
        {"ne taken: e", {". . b .", " . A . .", ". . . ."}, rc(1, 2)},
        {"only nw left", {". . b .", " b A b .", ". b b ."}, rc(0, 1)},
        {"a base blocks too", {". . N .", " . A N .", ". . . ."}, rc(2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = worldFromBoard(c.board);
        GameBase* base = world->getMap()->getCell(rc(1, 1))->getBase();
        ASSERT_NE(base, nullptr);
        const std::size_t before = world->getRobots().size();

        GameRobot* robot = world->constructRobot(base);
        ASSERT_NE(robot, nullptr);
        EXPECT_EQ(robot->getCoord(), c.expected);
        EXPECT_EQ(robot->getTeam(), base->getTeam());
        EXPECT_EQ(world->getMap()->getCell(c.expected)->getRobot(), robot);
        EXPECT_EQ(world->getRobots().size(), before + 1);
        // The new robot is appended at the end of the robot list.
        EXPECT_EQ(world->getRobots().back(), robot);
    }
}

TEST(GameWorld, ConstructionNeedsAFreeNeighbourAndATeam)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
    };
    // In the corner case the base is at rc(0, 0): its only neighbours on the map, rc(0, 1) and
    // rc(1, 0), hold robots. The neutral case has free neighbours but no team.
    const Case cases[] = {
        {"surrounded", {". b b .", " b A b .", ". b b ."}},
        {"in a corner, neighbours taken", {"A b . .", " b . . ."}},
        {"neutral", {". . . .", " . N . ."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = worldFromBoard(c.board);
        const std::size_t before = world->getRobots().size();
        // Each board has exactly one base, so index 0 is the base under test.
        EXPECT_EQ(world->constructRobot(world->getBases()[0]), nullptr);
        EXPECT_EQ(world->getRobots().size(), before);
    }
}

TEST(GameWorld, WinnerIsTheOnlyTeamWithRobots)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
        int teamCount;
        int winner; // -1 for none
    };
    // A team wins only if it is the single team with robots. Bases do not count, teamless robots
    // count for nobody, and a team with nothing does not stop another from winning.
    const Case cases[] = {
        {"team 0 has robots, team 1 only bases", {"a a B B", " . . . ."}, 2, 0},
        {"only team 1 has robots", {"A b . .", " . . . ."}, 2, 1},
        {"both have robots", {"a b . .", " . . . ."}, 2, -1},
        {"nobody has robots", {"A B N .", " . . . ."}, 2, -1},
        {"a third team without anything", {"b b . .", " . . . ."}, 3, 1},
        {"a robot without a team plays for nobody", {"x a x .", " . . . ."}, 2, 0},
        {"only robots without a team", {"x x B .", " . . . ."}, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = worldFromBoard(c.board, c.teamCount);
        const Team* winner = world->winner();
        if (c.winner < 0) {
            EXPECT_EQ(winner, nullptr);
        } else {
            ASSERT_NE(winner, nullptr);
            EXPECT_EQ(winner->getId(), c.winner);
        }
    }

    // Team 0 has the two 'a' robots in row 0 and one in row 1, which makes 3; the 'x' robot is not
    // counted for team 0. An unknown team id such as 7 counts 0.
    auto world = worldFromBoard({"a a b x", " a . . ."});
    EXPECT_EQ(world->countRobots(0), 3);
    EXPECT_EQ(world->countRobots(1), 1);
    EXPECT_EQ(world->countRobots(7), 0);
}

TEST(GameWorld, TeamBasesAreDealtInRotationAndSpreadOut)
{
    for (unsigned int seed : {1u, 7u, 12345u, 99u}) {
        SCOPED_TRACE(seed);
        GameWorld world;
        world.setMap(std::make_shared<RectangularGameMap>(20, 20));
        Team* red = world.addTeam("red", nullptr);
        Team* blue = world.addTeam("blue", nullptr);
        // Asks for 3 team bases and 1 neutral base. The team bases are dealt round-robin, red,
        // blue, red, and the neutral base comes last.
        world.placeBases(3, 1, seed);

        const std::vector<GameBase*>& bases = world.getBases();
        ASSERT_EQ(bases.size(), 4u);
        EXPECT_EQ(bases[0]->getTeam(), red);
        EXPECT_EQ(bases[1]->getTeam(), blue);
        EXPECT_EQ(bases[2]->getTeam(), red);
        EXPECT_EQ(bases[3]->getTeam(), nullptr);
        EXPECT_EQ(bases[3]->getConfig(), world.getNeutralBaseConfig());
        for (std::size_t i = 0; i < bases.size(); ++i) {
            EXPECT_EQ(world.getMap()->getCell(bases[i]->getCoord())->getBase(), bases[i]);
            // Every base must have its radius-2 area on the map and must be at least 5 away from
            // every earlier base.
            EXPECT_TRUE(world.getMap()->isAreaOnMap(bases[i]->getCoord(), 2));
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_GE(bases[i]->getCoord().distanceTo(bases[j]->getCoord()), 5);
        }
    }
}

TEST(GameWorld, SameSeedSameBasePlaces)
{
    auto placed = [](unsigned int seed) {
        GameWorld world;
        world.setMap(std::make_shared<RectangularGameMap>(30, 30));
        world.addTeam("red", nullptr);
        world.placeBases(4, 3, seed);
        return baseCoords(world);
    };
    EXPECT_EQ(placed(42), placed(42));
    // For this map, seeds 42 and 43 give different layouts, which shows the seed is actually used.
    EXPECT_NE(placed(42), placed(43));
}

TEST(GameWorld, UnseededPlacementIsSeededWithTheTimeInSeconds)
{
    auto placed = [](auto place) {
        GameWorld world;
        world.setMap(std::make_shared<RectangularGameMap>(30, 30));
        world.addTeam("red", nullptr);
        place(world);
        return baseCoords(world);
    };
    // Retried in the rare case that a second boundary falls between the two placements.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The unseeded placement is compared with one seeded by `before`. If the second changes
        // while it runs, the two would differ, so the attempt is skipped.
        const std::time_t before = std::time(nullptr);
        const std::vector<Coord> clock = placed([](GameWorld& w) { w.placeBases(3, 2); });
        if (std::time(nullptr) != before)
            continue;
        const std::vector<Coord> seeded =
            placed([before](GameWorld& w) { w.placeBases(3, 2, static_cast<unsigned int>(before)); });
        EXPECT_EQ(clock, seeded);
        return;
    }
    FAIL() << "the clock moved on during every attempt";
}

// No cell of a 3 by 4 map has its radius-2 neighbourhood on the map, so every
// base is the 51st draw, taken without a test.
TEST(GameWorld, OnATinyMapEveryBaseIsTheFiftyFirstDraw)
{
    // With 1 team base and 1 neutral base, placeBases places two bases.
    const unsigned int seed = 314;
    GameWorld world;
    world.setMap(std::make_shared<RectangularGameMap>(3, 4));
    world.addTeam("red", nullptr);
    world.placeBases(1, 1, seed);

    RectangularGameMap replica(3, 4);
    // Supplies GameBase objects for the replica. This world has no map, so adding bases to it
    // places nothing anywhere.
    GameWorld placeholders;
    placeholders.addTeam("red", nullptr);
    // Starts the generator from the same seed. The final equality requires that placeBases draws
    // from this same sequence.
    krellix::seedRandom(seed);
    std::vector<Coord> expected;
    for (int base = 0; base < 2; ++base) {
        // The 50 failed draws are made and discarded, so the replica's generator stays in step
        // with the real placement.
        for (int draw = 0; draw < 50; ++draw)
            replica.getRandomFreeCell();
        krellix::GameCell* cell = replica.getRandomFreeCell();
        expected.push_back(cell->getCoord());
        // Occupying the chosen cell keeps the replica's later draws from picking it again.
        replica.placeObject(placeholders.addBase(nullptr, cell->getCoord()), cell->getCoord());
    }
    EXPECT_EQ(baseCoords(world), expected);
}

TEST(GameWorld, PlacementFailures)
{
    {
        GameWorld world;
        world.setMap(std::make_shared<RectangularGameMap>(10, 10));
        // With no team, team bases cannot be placed; the seeded and the unseeded calls both throw
        // and leave no base behind.
        EXPECT_THROW(world.placeBases(1, 0, 5), std::runtime_error) << "team bases need a team";
        EXPECT_THROW(world.placeBases(2, 3), std::runtime_error);
        EXPECT_TRUE(world.getBases().empty());

        world.placeBases(0, 2, 5);
        EXPECT_EQ(world.getBases().size(), 2u) << "neutral bases need no team";
        // Zero or negative counts place nothing and do not throw.
        world.placeBases(0, -3, 5);
        world.placeBases(-1, 0, 5);
        EXPECT_EQ(world.getBases().size(), 2u);
    }
    {
        GameWorld world;
        world.setMap(std::make_shared<RectangularGameMap>(1, 1));
        try {
            // The first neutral base takes the only cell; the second draw fails with the message
            // below, and the first base stays.
            world.placeBases(0, 2, 5);
            FAIL() << "a second base cannot fit on one cell";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Can't find free cell");
        }
        EXPECT_EQ(world.getBases().size(), 1u);
    }
}

} // namespace
