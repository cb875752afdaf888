/*
 * Tests the hexagonal game map: which coordinates a rectangular map holds and in what order, cell
 * lookup on rectangular and hand-built sparse maps, radius queries, edge checks, free-cell
 * searches, and the placing and moving of robots and bases. Each test builds its own map, so no
 * state passes between tests. The random-cell tests reseed the shared generator with a fixed seed,
 * so the expected draw can be replayed with nextRandom before the map is asked. Coordinates are
 * written as row, column through rc, and inRectangle restates the rectangular shape independently,
 * so the map's answers can be checked against it over wide margins.
 */
#include "krellix/GameBase.h"
#include "krellix/GameMap.h"
#include "krellix/GameRobot.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using krellix::Coord;
using krellix::GameBase;
using krellix::GameCell;
using krellix::GameMap;
using krellix::GameRobot;
using krellix::RectangularGameMap;

namespace {

// Coord's constructor takes the column first, so the arguments are swapped here and every test can
// read as row, column.
Coord rc(int row, int column)
{
    return Coord(column, row);
}

// Keeps the order of the cells, so comparing the result with a list of coordinates also checks the
// order in which the map returned them.
std::vector<Coord> coordsOf(const std::vector<GameCell*>& cells)
{
    std::vector<Coord> result;
    for (const GameCell* cell : cells)
        result.push_back(cell->getCoord());
    return result;
}

// Whether a width by height rectangular map has a cell at c, from the shape's definition.
bool inRectangle(int width, int height, const Coord& c)
{
    // Every two rows shift the row's column range one step left. With width 3, row 3 has shift 1
    // and holds columns -1 to 1. The row test comes first in the &&, so shift only decides the
    // answer for rows 0 to height-1, where the division is exact flooring.
    const int shift = c.getRow() / 2;
    return c.getRow() >= 0 && c.getRow() < height && c.getCol() >= -shift && c.getCol() <= width - 1 - shift;
}

std::unique_ptr<GameRobot> makeRobot(int id)
{
    return std::make_unique<GameRobot>(id, std::make_shared<krellix::RobotConfig>());
}

std::unique_ptr<GameBase> makeBase(int id)
{
    return std::make_unique<GameBase>(id, std::make_shared<krellix::BaseConfig>());
}

TEST(RectangularGameMap, ThreeByFourInMapOrder)
{
    const RectangularGameMap map(3, 4);
    EXPECT_EQ(map.getWidth(), 3);
    EXPECT_EQ(map.getHeight(), 4);
    EXPECT_EQ(map.getCellCount(), 12);
    // Map order is row by row, with columns rising within each row. Rows 2 and 3 start at column
    // -1 because of the shift.
    const std::vector<Coord> expected = {rc(0, 0), rc(0, 1),  rc(0, 2), rc(1, 0),  rc(1, 1), rc(1, 2),
                                         rc(2, -1), rc(2, 0), rc(2, 1), rc(3, -1), rc(3, 0), rc(3, 1)};
    EXPECT_EQ(map.getAllCoords(), expected);
}

TEST(RectangularGameMap, ShapeForVariousSizes)
{
    struct Case {
        int width;
        int height;
        int cellCount;
    };
    // A zero or negative width or height gives an empty map rather than an error.
    const Case cases[] = {{1, 1, 1}, {5, 7, 35}, {2, 9, 18}, {0, 5, 0}, {5, 0, 0}, {-2, 3, 0}, {4, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const RectangularGameMap map(c.width, c.height);
        EXPECT_EQ(map.getCellCount(), c.cellCount);
        std::vector<Coord> expected;
        // The scan runs one row beyond each edge, and its columns start at -height, left of the
        // smallest column any row can have, so every cell of the shape is found. Visiting rows,
        // then columns, yields the expected map order.
        for (int row = -1; row <= c.height; ++row)
            for (int column = -c.height; column <= c.width + 1; ++column)
                if (inRectangle(c.width, c.height, rc(row, column)))
                    expected.push_back(rc(row, column));
        EXPECT_EQ(map.getAllCoords(), expected);
    }
}

TEST(GameMap, LookupsAgreeWithTheShapeAroundAndBeyondTheEdges)
{
    const RectangularGameMap map(9, 7);
    // Probes a margin of several rows and columns around the 9 by 7 map, so the shifted left edge
    // and the cells past each edge are both tested.
    for (int row = -3; row <= 10; ++row) {
        for (int column = -8; column <= 12; ++column) {
            const Coord c = rc(row, column);
            const GameCell* cell = map.getCell(c);
            // ASSERT stops at the first disagreement instead of repeating it for every later
            // coordinate, and the streamed text names the failing coordinate.
            ASSERT_EQ(cell != nullptr, inRectangle(9, 7, c)) << krellix::coordToString(c);
            EXPECT_EQ(map.hasCell(c), cell != nullptr);
            if (cell) {
                EXPECT_EQ(cell->getCoord(), c);
            }
        }
    }
}

// Maps built cell by cell: rows with gaps, missing rows, negative rows, and
// rows so far apart that a dense index would be wasteful.
TEST(GameMap, IrregularMapsFindExactlyTheirCells)
{
    const std::vector<std::vector<Coord>> shapes = {
        {rc(0, 0), rc(0, 2), rc(0, 5), rc(2, -3), rc(-4, 1)},
        {rc(-100000, 3), rc(100000, -3), rc(0, 0)},
        {rc(5, -100000), rc(5, 100000)},
        {rc(7, 7)},
    };
    for (const std::vector<Coord>& shape : shapes) {
        GameMap map;
        for (const Coord& c : shape)
            map.addCell(c);
        // The map order must match std::set's ordering of Coord, whatever order the cells were
        // added in.
        const std::set<Coord> present(shape.begin(), shape.end());
        EXPECT_EQ(map.getAllCoords(), std::vector<Coord>(present.begin(), present.end()));
        for (const Coord& c : shape)
            for (const Coord& probe : krellix::coordsWithin(c, 3)) {
                const GameCell* cell = map.getCell(probe);
                EXPECT_EQ(cell != nullptr, present.count(probe) == 1) << krellix::coordToString(probe);
                if (cell) {
                    EXPECT_EQ(cell->getCoord(), probe);
                }
            }
    }
}

TEST(GameMap, CellAddedAfterLookupsIsFound)
{
    RectangularGameMap map(3, 3);
    ASSERT_EQ(map.getCell(rc(1, 1))->getCoord(), rc(1, 1));
    EXPECT_FALSE(map.hasCell(rc(-2, 4)));

    // The new cell lies in row -2, above every existing row, so it becomes first in map order and
    // the count rises from 9 to 10.
    GameCell* added = map.addCell(rc(-2, 4));
    EXPECT_EQ(map.getCell(rc(-2, 4)), added);
    EXPECT_EQ(map.getCellCount(), 10);
    EXPECT_EQ(map.getAllCoords().front(), rc(-2, 4));
    EXPECT_EQ(map.getCell(rc(1, 1))->getCoord(), rc(1, 1));
}

TEST(GameMap, AddCellAtExistingCoordinateKeepsTheCellAndItsOccupant)
{
    RectangularGameMap map(3, 4);
    auto robot = makeRobot(0);
    GameCell* cell = map.getCell(rc(1, 1));
    map.placeObject(robot.get(), rc(1, 1));

    // Adding at an occupied coordinate returns the cell already there. Its occupant survives and
    // the count stays 12.
    EXPECT_EQ(map.addCell(rc(1, 1)), cell);
    EXPECT_EQ(cell->getObject(), robot.get());
    EXPECT_EQ(map.getCellCount(), 12);
}

TEST(GameMap, CellsWithinOfACornerOnTheThreeByFourMap)
{
    const RectangularGameMap map(3, 4);
    // Of the corner's neighbours, only (1,0) and (0,1) are on the map. Results follow
    // coordsWithin's enumeration order, not map order, which is why row 1 comes before row 0.
    EXPECT_EQ(coordsOf(map.getCellsWithin(rc(0, 0), 1)), (std::vector<Coord>{rc(1, 0), rc(0, 0), rc(0, 1)}));
}

TEST(GameMap, CellsWithinAreTheEnumerationFilteredByTheMap)
{
    const RectangularGameMap map(9, 7);
    for (int row = -4; row <= 10; row += 2) {
        for (int column = -6; column <= 12; column += 3) {
            // Radius -1 and centres off the map are included. The expected list is whatever
            // coordsWithin yields for them, filtered by inRectangle.
            for (int radius : {-1, 0, 1, 3, 12}) {
                const Coord centre = rc(row, column);
                std::vector<Coord> expected;
                for (const Coord& c : krellix::coordsWithin(centre, radius))
                    if (inRectangle(9, 7, c))
                        expected.push_back(c);
                EXPECT_EQ(coordsOf(map.getCellsWithin(centre, radius)), expected)
                    << krellix::coordToString(centre) << " radius " << radius;
            }
        }
    }
}

// A range from a configuration file may dwarf the map; the answer is then the
// whole map, in enumeration order, as quickly as for a radius just covering it.
TEST(GameMap, CellsWithinAHugeRadius)
{
    const RectangularGameMap map(9, 7);
    for (const Coord& centre : {rc(3, 2), rc(-50, 80), rc(0, 0)}) {
        SCOPED_TRACE(krellix::coordToString(centre));
        // Radius 200 already reaches every cell of a 9 by 7 map from each of these centres,
        // including (-50,80), so it serves as the reference result.
        const std::vector<GameCell*> covering = map.getCellsWithin(centre, 200);
        EXPECT_EQ(static_cast<int>(covering.size()), map.getCellCount());
        for (int radius : {100000, 2147483647}) {
            EXPECT_EQ(map.getCellsWithin(centre, radius), covering) << "radius " << radius;
        }
    }
    GameMap sparse;
    sparse.addCell(rc(-1000, 5));
    sparse.addCell(rc(1000, -5));
    // Even with the two cells 2000 rows apart, the order is the enumeration order around the
    // centre, so (1000,-5) comes before (-1000,5).
    EXPECT_EQ(coordsOf(sparse.getCellsWithin(rc(0, 0), 2147483647)),
              (std::vector<Coord>{rc(1000, -5), rc(-1000, 5)}));
}

TEST(GameMap, CellsWithinIntoABufferAppends)
{
    const RectangularGameMap map(3, 4);
    GameCell* first = map.getCell(rc(3, 1));
    std::vector<GameCell*> buffer = {first};
    // This overload appends to the buffer and keeps what it held: (3,1) stays first, followed by
    // the three cells found around (0,0).
    map.getCellsWithin(rc(0, 0), 1, buffer);
    EXPECT_EQ(coordsOf(buffer), (std::vector<Coord>{rc(3, 1), rc(1, 0), rc(0, 0), rc(0, 1)}));
}

TEST(GameMap, AreaOnMap)
{
    const RectangularGameMap small(3, 4);
    for (const Coord& c : small.getAllCoords()) {
        SCOPED_TRACE(krellix::coordToString(c));
        EXPECT_TRUE(small.isAreaOnMap(c, 0));
        // On the 3 by 4 map, only (1,1) and (2,0) have all six neighbours on the map. Radius 2
        // never fits, since the map is only 3 cells wide.
        EXPECT_EQ(small.isAreaOnMap(c, 1), c == rc(1, 1) || c == rc(2, 0));
        EXPECT_FALSE(small.isAreaOnMap(c, 2));
    }
    // A centre without a cell fails even at radius 0.
    EXPECT_FALSE(small.isAreaOnMap(rc(-1, 0), 0));

    const RectangularGameMap ten(10, 10);
    int passing = 0;
    for (const Coord& c : ten.getAllCoords())
        passing += ten.isAreaOnMap(c, 2) ? 1 : 0;
    // 36 of the 100 centres keep their whole radius-2 area on the 10 by 10 map.
    EXPECT_EQ(passing, 36);
}

TEST(GameMap, FreeNeighbourFollowsNeighbourOrderAndSkipsTheEdge)
{
    RectangularGameMap map(3, 4);
    auto blocker = makeRobot(0);
    map.placeObject(blocker.get(), rc(0, 1));
    // ne (-1,1) is off the map, e (0,1) is taken: se (1,0) is next.
    EXPECT_EQ(map.findFreeNeighbour(rc(0, 0)), map.getCell(rc(1, 0)));

    // Around (1,1) every neighbour exists; fill them one by one in neighbour order.
    std::vector<std::unique_ptr<GameRobot>> fillers;
    map.removeObject(blocker.get());
    // Each step expects the neighbour in the current direction, because every earlier direction is
    // now taken. fillers owns the robots, so the pointers placed on the map stay valid.
    for (int direction : krellix::NEIGHBOUR_ORDER) {
        const Coord next = rc(1, 1).atDirection(direction);
        EXPECT_EQ(map.findFreeNeighbour(rc(1, 1)), map.getCell(next)) << "direction " << direction;
        fillers.push_back(makeRobot(direction));
        map.placeObject(fillers.back().get(), next);
    }
    EXPECT_EQ(map.findFreeNeighbour(rc(1, 1)), nullptr);
    // A centre far outside the map has no neighbouring cells, so the search finds nothing.
    EXPECT_EQ(map.findFreeNeighbour(rc(40, 40)), nullptr);
}

TEST(GameCell, OccupantKinds)
{
    RectangularGameMap map(3, 4);
    auto robot = makeRobot(3);
    auto base = makeBase(4);
    map.placeObject(robot.get(), rc(0, 0));
    map.placeObject(base.get(), rc(1, 1));
    const GameCell* robotCell = map.getCell(rc(0, 0));
    const GameCell* baseCell = map.getCell(rc(1, 1));
    const GameCell* emptyCell = map.getCell(rc(2, 0));

    EXPECT_TRUE(robotCell->isRobotHere());
    EXPECT_FALSE(robotCell->isBaseHere());
    EXPECT_EQ(robotCell->getRobot(), robot.get());
    EXPECT_EQ(robotCell->getBase(), nullptr);

    EXPECT_TRUE(baseCell->isBaseHere());
    EXPECT_FALSE(baseCell->isRobotHere());
    EXPECT_EQ(baseCell->getBase(), base.get());
    EXPECT_EQ(baseCell->getRobot(), nullptr);

    EXPECT_TRUE(emptyCell->isFree());
    EXPECT_FALSE(emptyCell->isRobotHere());
    EXPECT_FALSE(emptyCell->isBaseHere());
    EXPECT_EQ(emptyCell->getRobot(), nullptr);
    EXPECT_EQ(emptyCell->getBase(), nullptr);
}

TEST(GameMap, PlacingMovingAndRemovingObjects)
{
    RectangularGameMap map(3, 4);
    auto robot = makeRobot(0);
    auto other = makeRobot(1);

    map.placeObject(robot.get(), rc(1, 1));
    EXPECT_EQ(robot->getCoord(), rc(1, 1));
    EXPECT_EQ(map.getCell(rc(1, 1))->getObject(), robot.get());

    map.moveObject(robot.get(), rc(1, 2));
    EXPECT_EQ(robot->getCoord(), rc(1, 2));
    EXPECT_TRUE(map.getCell(rc(1, 1))->isFree());
    EXPECT_EQ(map.getCell(rc(1, 2))->getObject(), robot.get());

    // A target without a cell: the object leaves its cell but keeps its coordinate.
    map.moveObject(robot.get(), rc(9, 9));
    EXPECT_EQ(robot->getCoord(), rc(1, 2));
    EXPECT_TRUE(map.getCell(rc(1, 2))->isFree());

    map.placeObject(other.get(), rc(-5, 0));
    // Placing on a coordinate without a cell changes nothing: the robot keeps its default
    // coordinate and (0,0) stays free.
    EXPECT_EQ(other->getCoord(), Coord());
    EXPECT_TRUE(map.getCell(rc(0, 0))->isFree());

    // removeObject empties the cell at the object's coordinate, whatever it holds.
    map.placeObject(other.get(), rc(2, 0));
    // robot's coordinate now names other's cell, so removing robot clears other from (2,0).
    robot->setCoord(rc(2, 0));
    map.removeObject(robot.get());
    EXPECT_TRUE(map.getCell(rc(2, 0))->isFree());
}

TEST(GameMap, MoveLeavesACellHeldByAnotherObjectAlone)
{
    RectangularGameMap map(3, 4);
    auto mover = makeRobot(0);
    auto sitter = makeRobot(1);
    map.placeObject(sitter.get(), rc(1, 1));
    // mover claims (1,1) only through its coordinate, while the cell there holds sitter.
    mover->setCoord(rc(1, 1));

    map.moveObject(mover.get(), rc(1, 0));
    EXPECT_EQ(map.getCell(rc(1, 1))->getObject(), sitter.get());
    EXPECT_EQ(map.getCell(rc(1, 0))->getObject(), mover.get());
    EXPECT_EQ(mover->getCoord(), rc(1, 0));
}

TEST(GameMap, RandomFreeCellDrawsInMapOrder)
{
    RectangularGameMap map(3, 4);
    const std::vector<Coord> order = map.getAllCoords();

    krellix::seedRandom(2024);
    // Replays the first draw. The test expects getRandomFreeCell to take a draw modulo the 12
    // cells as an index into map order, so reseeding with the same seed must give the same cell.
    const Coord firstDraw = order[static_cast<std::size_t>(krellix::nextRandom() % 12)];
    krellix::seedRandom(2024);
    EXPECT_EQ(map.getRandomFreeCell()->getCoord(), firstDraw);

    // With the first drawn cell taken, the next draw is used.
    auto robot = makeRobot(0);
    map.placeObject(robot.get(), firstDraw);
    krellix::seedRandom(2024);
    // The first draw now lands on the taken cell, so the expected cell is the first later draw
    // that differs from it.
    krellix::nextRandom();
    Coord nextFree;
    for (;;) {
        nextFree = order[static_cast<std::size_t>(krellix::nextRandom() % 12)];
        if (nextFree != firstDraw)
            break;
    }
    krellix::seedRandom(2024);
    EXPECT_EQ(map.getRandomFreeCell()->getCoord(), nextFree);
}

TEST(GameMap, RandomFreeCellReachesEveryPartOfAMapLargerThanOneDraw)
{
    // 400 x 400 = 160,000 cells, far more than the 32,768 values of one draw.
    RectangularGameMap map(400, 400);
    krellix::seedRandom(7);
    int lowestRow = 0;
    // lowestRow holds the largest row seen. Indexing row-major rows of 400 cells, index 32,767
    // falls in row 81, so a row above 300 shows that indices beyond one draw's range are reached.
    for (int i = 0; i < 200; ++i)
        lowestRow = std::max(lowestRow, map.getRandomFreeCell()->getCoord().getRow());
    EXPECT_GT(lowestRow, 300);
}

TEST(GameMap, RandomFreeCellFailsOnFullAndEmptyMaps)
{
    RectangularGameMap full(2, 2);
    std::vector<std::unique_ptr<GameRobot>> robots;
    for (const Coord& c : full.getAllCoords()) {
        // The vector keeps each robot alive while the map points at it, and its growing size gives
        // each robot a distinct id.
        robots.push_back(makeRobot(static_cast<int>(robots.size())));
        full.placeObject(robots.back().get(), c);
    }
    const RectangularGameMap empty(0, 0);
    // Both maps must throw the same runtime_error: the full one because every cell is taken, the 0
    // by 0 one because it has no cells.
    for (const GameMap* map : {static_cast<const GameMap*>(&full), static_cast<const GameMap*>(&empty)}) {
        try {
            map->getRandomFreeCell();
            ADD_FAILURE() << "expected a failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Can't find free cell");
        }
    }
}

} // namespace
