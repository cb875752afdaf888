/*
 * Tests Coord, a hexagonal-grid position built column-first but stored and ordered row-first,
 * together with its distance, direction and neighbourhood helpers. rc takes row then column, so
 * cases read row-first. grid supplies a square block over which properties are checked for every
 * pair. The tests cover memory layout, text form, ordering, a distance table and metric laws, the
 * six directions and their names, directionTo picking the lowest-numbered direction that steps
 * closer, and the order coordsWithin returns.
 */
#include "krellix/Coord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using krellix::Coord;

namespace {

Coord rc(int row, int column)
{
    // The arguments are swapped because Coord's constructor takes the column first.
    return Coord(column, row);
}

// A block of coordinates around the origin, negative rows and columns included.
std::vector<Coord> grid(int half)
{
    // Holds (2 * half + 1) squared entries, so grid(4) has 81, ordered by row and then column.
    std::vector<Coord> result;
    for (int row = -half; row <= half; ++row)
        for (int column = -half; column <= half; ++column)
            result.push_back(rc(row, column));
    return result;
}

TEST(Coord, ConstructorTakesColumnFirstAndStoresRowFirst)
{
    const Coord c(3, 4);
    EXPECT_EQ(c.getX(), 3);
    EXPECT_EQ(c.getCol(), 3);
    EXPECT_EQ(c.getY(), 4);
    EXPECT_EQ(c.getRow(), 4);
    EXPECT_EQ(Coord(), rc(0, 0));

    // Native robot libraries read the two integers directly: row, then column.
    std::int32_t raw[2];
    // Copies the first eight bytes of the object. Row 4 sits at offset 0 and column 3 follows.
    std::memcpy(raw, &c, sizeof raw);
    EXPECT_EQ(raw[0], 4);
    EXPECT_EQ(raw[1], 3);
}

TEST(Coord, TextFormIsColumnThenRow)
{
    EXPECT_EQ(krellix::coordToString(Coord(3, 5)), "(3, 5)");
    EXPECT_EQ(krellix::coordToString(Coord(-2, 7)), "(-2, 7)");
    EXPECT_EQ(krellix::coordToString(Coord()), "(0, 0)");
}

TEST(Coord, OrdersByRowThenColumn)
{
    // Rows decide first: row 0 sorts before row 1 even with column 5 against -5.
    EXPECT_LT(rc(0, 5), rc(1, -5));
    EXPECT_LT(rc(2, -1), rc(2, 0));
    EXPECT_FALSE(rc(1, -5) < rc(0, 5));
    EXPECT_FALSE(rc(2, 2) < rc(2, 2));
    EXPECT_NE(rc(1, 2), rc(2, 1));
    // rc(1, 2) and Coord(2, 1) are the same point written in the two argument orders.
    EXPECT_EQ(rc(1, 2), Coord(2, 1));
}

TEST(Coord, DistanceTable)
{
    struct Case {
        const char* name;
        Coord from;
        Coord to;
        int distance;
    };
    // Each distance equals the largest of |dr|, |dc| and |dr + dc|. For example, (2, 2) gives 4
    // but (-2, 2) gives 2, and from (-7, 2) to (-4, -3) dr = 3 and dc = -5 give 5.
    const Case cases[] = {
        {"itself", rc(0, 0), rc(0, 0), 0},
        {"two rows down, one column west", rc(0, 0), rc(2, -1), 2},
        {"down and east add up", rc(0, 0), rc(2, 2), 4},
        {"up and east cancel", rc(0, 0), rc(-2, 2), 2},
        {"along a row", rc(3, -4), rc(3, 6), 10},
        {"away from the origin", rc(-7, 2), rc(-4, -3), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.from.distanceTo(c.to), c.distance);
    }
}

// Checks zero distance, symmetry, the triangle inequality through one probe point, and translation
// by plus, over all 81 × 81 pairs.
TEST(Coord, DistanceInvariantsOverGrid)
{
    const std::vector<Coord> coords = grid(4);
    const Coord probe = rc(1, -2);
    for (const Coord& a : coords) {
        EXPECT_EQ(a.distanceTo(a), 0);
        for (const Coord& b : coords) {
            const int ab = a.distanceTo(b);
            EXPECT_EQ(ab, b.distanceTo(a)) << "symmetry";
            EXPECT_EQ(ab == 0, a == b) << "zero only to itself";
            EXPECT_LE(ab, a.distanceTo(probe) + probe.distanceTo(b)) << "triangle inequality";
            EXPECT_EQ(ab, a.plus(probe).distanceTo(b.plus(probe))) << "translation";
        }
    }
}

TEST(Coord, DirectionOffsetsMatchTheirNames)
{
    struct Case {
        int direction;
        const char* name;
        int rowOffset;
        int columnOffset;
    };
    // Offsets are (row, column). Each direction's name must map back to its number, and each
    // direction must step from rc(5, -3) to the listed neighbour.
    const Case cases[] = {
        {krellix::DIR_NONE, "none", 0, 0}, {krellix::DIR_NE, "ne", -1, 1}, {krellix::DIR_E, "e", 0, 1},
        {krellix::DIR_SE, "se", 1, 0},     {krellix::DIR_SW, "sw", 1, -1}, {krellix::DIR_W, "w", 0, -1},
        {krellix::DIR_NW, "nw", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.direction, krellix::directionByName(c.name));
        EXPECT_EQ(rc(5, -3).atDirection(c.direction), rc(5 + c.rowOffset, -3 + c.columnOffset));
    }
    // Neighbours are visited in direction numbers 1 through 6.
    EXPECT_EQ(krellix::NEIGHBOUR_ORDER, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(Coord, AtDirectionRejectsUnknownDirections)
{
    // -1 and 7 lie just outside the valid numbers 0 to 6.
    for (int direction : {-1, 7, 100}) {
        SCOPED_TRACE(direction);
        EXPECT_THROW(rc(0, 0).atDirection(direction), std::out_of_range);
    }
}

TEST(Coord, DirectionByNameIgnoresCaseAndFallsBackToNone)
{
    struct Case {
        const char* name;
        int direction;
    };
    // Matching ignores case but nothing else. Unknown, empty or padded names such as "e " fall
    // back to 0, as does "NONE".
    const Case cases[] = {{"NE", 1}, {"Sw", 4}, {"nW", 6}, {"north", 0}, {"", 0}, {"e ", 0}, {"NONE", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(krellix::directionByName(c.name), c.direction);
    }
}

TEST(Coord, NeighbourInvariantsOverGrid)
{
    // Each point in grid(3) must have six distinct neighbours at distance 1. directionTo must name
    // the step taken, and stepping back must return to the start.
    for (const Coord& c : grid(3)) {
        std::set<Coord> neighbours;
        for (int direction : krellix::NEIGHBOUR_ORDER) {
            const Coord next = c.atDirection(direction);
            neighbours.insert(next);
            EXPECT_EQ(c.distanceTo(next), 1);
            EXPECT_EQ(c.directionTo(next), direction) << "the step towards a neighbour is its direction";
            const int back = next.directionTo(c);
            EXPECT_EQ(next.atDirection(back), c) << "opposite directions cancel";
        }
        EXPECT_EQ(neighbours.size(), 6u);
        EXPECT_EQ(c.atDirection(krellix::DIR_NONE), c);
    }
}

TEST(Coord, DirectionTowardsTargetPrefersEarlierNeighbour)
{
    EXPECT_EQ(rc(0, 0).directionTo(rc(-1, 2)), krellix::DIR_NE);
    EXPECT_EQ(rc(0, 0).directionTo(rc(0, 3)), krellix::DIR_E);
    EXPECT_EQ(rc(0, 0).directionTo(rc(3, 0)), krellix::DIR_SE);
    EXPECT_EQ(rc(0, 0).directionTo(rc(-3, 0)), krellix::DIR_NW);
    // rc(1, 1) is at distance 2, and both e and se reach distance 1 from it. e wins because it
    // comes earlier; likewise w beats nw for rc(-1, -1).
    EXPECT_EQ(rc(0, 0).directionTo(rc(1, 1)), krellix::DIR_E);
    EXPECT_EQ(rc(0, 0).directionTo(rc(-1, -1)), krellix::DIR_W);
    EXPECT_EQ(rc(0, 0).directionTo(rc(0, 0)), krellix::DIR_NONE);
}

TEST(Coord, DirectionToStepsCloserAndNoEarlierNeighbourWould)
{
    const std::vector<Coord> coords = grid(4);
    for (const Coord& from : coords) {
        for (const Coord& to : coords) {
            const int direction = from.directionTo(to);
            if (from == to) {
                EXPECT_EQ(direction, krellix::DIR_NONE);
                continue;
            }
            ASSERT_GE(direction, 1);
            const int distance = from.distanceTo(to);
            EXPECT_EQ(from.atDirection(direction).distanceTo(to), distance - 1);
            // Every lower-numbered direction must fail to get closer, which fixes the tie-breaking
            // for all 81 × 81 pairs.
            for (int earlier = 1; earlier < direction; ++earlier)
                EXPECT_GE(from.atDirection(earlier).distanceTo(to), distance)
                    << "from " << krellix::coordToString(from) << " to " << krellix::coordToString(to);
        }
    }
}

TEST(Coord, CoordsWithinRadiusOneAroundOrigin)
{
    // sw, w, se, centre, nw, e, ne
    const std::vector<Coord> expected = {rc(1, -1), rc(0, -1), rc(1, 0), rc(0, 0), rc(-1, 0), rc(0, 1), rc(-1, 1)};
    // The column offsets run -1, -1, 0, 0, 0, 1, 1, and within each column rows descend.
    EXPECT_EQ(krellix::coordsWithin(rc(0, 0), 1), expected);
}

TEST(Coord, CoordsWithinSmallAndNegativeRadii)
{
    EXPECT_TRUE(krellix::coordsWithin(rc(2, 3), -1).empty());
    // A negative radius yields nothing, and radius 0 yields only the centre.
    EXPECT_EQ(krellix::coordsWithin(rc(2, 3), 0), std::vector<Coord>{rc(2, 3)});

    const std::vector<Coord> two = krellix::coordsWithin(rc(2, 3), 2);
    // 19 = 3 · 2 · 3 + 1. The first entry is offset (+2 rows, -2 columns) and the last is (-2
    // rows, +2 columns).
    ASSERT_EQ(two.size(), 19u);
    EXPECT_EQ(two.front(), rc(4, 1));
    EXPECT_EQ(two.back(), rc(0, 5));
}

// Every coordinate within the radius, each once, ordered by column offset
// ascending and, within one column offset, by row offset descending.
TEST(Coord, CoordsWithinMatchesBruteForce)
{
    const Coord centres[] = {rc(0, 0), rc(-3, 7), rc(11, -5)};
    for (const Coord& centre : centres) {
        for (int radius = 0; radius <= 6; ++radius) {
            SCOPED_TRACE(krellix::coordToString(centre) + " radius " + std::to_string(radius));
            std::vector<Coord> expected;
            // Walks the enclosing square in the required order and keeps points within the radius.
            // The count must be 3r(r + 1) + 1, for example 127 at radius 6.
            for (int dc = -radius; dc <= radius; ++dc)
                for (int dr = radius; dr >= -radius; --dr) {
                    const Coord c = rc(centre.getRow() + dr, centre.getCol() + dc);
                    if (centre.distanceTo(c) <= radius)
                        expected.push_back(c);
                }
            const std::vector<Coord> actual = krellix::coordsWithin(centre, radius);
            EXPECT_EQ(actual.size(), static_cast<std::size_t>(3 * radius * (radius + 1) + 1));
            EXPECT_EQ(actual, expected);
        }
    }
}

} // namespace
