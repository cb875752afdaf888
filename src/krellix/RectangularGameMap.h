#pragma once

#include "krellix/GameMap.h"

#include <cstdint>

namespace krellix {

// width cells in each of height rows; every odd row shows half a cell further east.
class RectangularGameMap : public GameMap {
public:
    RectangularGameMap(std::int32_t width, std::int32_t height);

    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }

private:
    std::int32_t width;
    std::int32_t height;
};

} // namespace krellix
