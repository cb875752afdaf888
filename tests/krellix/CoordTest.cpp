#include "krellix/Coord.h"

#include <gtest/gtest.h>

using krellix::Coord;

namespace {

Coord rc(int row, int column)
{
    return Coord(column, row);
}

TEST(Coord, DirectionTowardsTargetPrefersEarlierNeighbour)
{
    EXPECT_EQ(rc(0, 0).directionTo(rc(-1, 2)), krellix::DIR_NE);
    EXPECT_EQ(rc(0, 0).directionTo(rc(0, 3)), krellix::DIR_E);
    EXPECT_EQ(rc(0, 0).directionTo(rc(3, 0)), krellix::DIR_SE);
    EXPECT_EQ(rc(0, 0).directionTo(rc(-3, 0)), krellix::DIR_NW);
    EXPECT_EQ(rc(0, 0).directionTo(rc(1, 1)), krellix::DIR_E);
    EXPECT_EQ(rc(0, 0).directionTo(rc(-1, -1)), krellix::DIR_W);
    EXPECT_EQ(rc(0, 0).directionTo(rc(0, 0)), krellix::DIR_NONE);
}

} // namespace
