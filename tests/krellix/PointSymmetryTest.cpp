#include "krellix/PointSymmetry.h"

#include "krellix/GameMap.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/SymmetricGameMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krellix;

namespace {

int opposite(int direction)
{
    return (direction + 2) % 6 + 1;
}

// The properties of a point reflection, checked over every cell of a map:
// it is its own inverse, keeps distances, turns every direction into its
// opposite and takes cells to cells.
void expectPointReflection(const GameMap& map, const PointSymmetry& symmetry)
{
    const std::vector<Coord> cells = map.getAllCoords();
    for (const Coord& cell : cells) {
        const Coord mirror = symmetry.mirror(cell);
        ASSERT_TRUE(map.hasCell(mirror)) << coordToString(cell);
        ASSERT_EQ(symmetry.mirror(mirror), cell);
        for (int direction : NEIGHBOUR_ORDER)
            ASSERT_EQ(symmetry.mirror(cell.atDirection(direction)), mirror.atDirection(opposite(direction)));
        for (const Coord& other : {cells.front(), cells.back(), cells[cells.size() / 3]})
            ASSERT_EQ(symmetry.mirror(other).distanceTo(mirror), other.distanceTo(cell));
    }
}

TEST(PointSymmetry, SymmetricMapsOfEveryParityMirrorOntoThemselves)
{
    for (int width = 1; width <= 7; ++width) {
        for (int height = 1; height <= 7; ++height) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const SymmetricGameMap map(width, height);
            const auto symmetry = PointSymmetry::of(map);
            ASSERT_TRUE(symmetry.has_value());
            expectPointReflection(map, *symmetry);
            const int shortRows = height % 2 == 1 ? height / 2 : 0;
            EXPECT_EQ(map.getCellCount(), width * height - shortRows);
            // The centre lies on a cell's place only with an odd height, and then when the
            // middle row has an odd number of cells.
            const int middleRowCells = height % 2 == 0 ? 0 : (height / 2) % 2 == 1 ? width - 1 : width;
            const bool centreCell = symmetry->centre() && map.hasCell(*symmetry->centre());
            EXPECT_EQ(centreCell, middleRowCells % 2 == 1);
        }
    }
}

// The rectangle of shifted rows is point-symmetric only with an even height:
// with an odd one, rows pair up with rows of the same kind, but the ends of
// odd rows stand half a cell further east than those of even rows.
TEST(PointSymmetry, RectangularMapsAreSymmetricOnlyWithAnEvenHeight)
{
    for (int width = 1; width <= 6; ++width) {
        for (int height = 1; height <= 6; ++height) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const RectangularGameMap map(width, height);
            const auto symmetry = PointSymmetry::of(map);
            EXPECT_EQ(symmetry.has_value(), height % 2 == 0 || height == 1);
            if (symmetry) {
                expectPointReflection(map, *symmetry);
                EXPECT_EQ(symmetry->mirror(Coord(0, 0)), Coord(width - 1 - (height - 1) / 2, height - 1))
                    << "the first cell mirrors the last";
            }
            if (height % 2 == 0) {
                EXPECT_EQ(SymmetricGameMap(width, height).getAllCoords(), map.getAllCoords());
            }
        }
    }
}

TEST(PointSymmetry, HoleOffTheCentreBreaksTheSymmetry)
{
    RectangularGameMap full(6, 4);
    GameMap holed;
    for (const Coord& coord : full.getAllCoords())
        if (coord != Coord(2, 1))
            holed.addCell(coord);
    EXPECT_FALSE(PointSymmetry::of(holed).has_value());
    holed.addCell(Coord(2, 1));
    EXPECT_TRUE(PointSymmetry::of(holed).has_value());
    EXPECT_FALSE(PointSymmetry::of(GameMap()).has_value()) << "no cell, no centre";
}

} // namespace
