#pragma once

#include "krellix/GameMap.h"

#include <cstdint>

namespace krellix {

// The rectangular map of width by height cells made point-symmetric about its
// centre. With an even height it is the rectangular map itself; with an odd
// one the odd rows hold one cell fewer, for the rows of a shifted-row
// rectangle of odd height pair up with rows of the same kind, which lie half
// a cell apart.
class SymmetricGameMap : public GameMap {
public:
    SymmetricGameMap(std::int32_t width, std::int32_t height);

    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }

private:
    std::int32_t width;
    std::int32_t height;
};

} // namespace krellix
