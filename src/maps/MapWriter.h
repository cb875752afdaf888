#pragma once

#include "maps/DrawnMap.h"

#include <string>

namespace maps {

// Draws a map as a map file holds it: the header, then every row up to its
// last cell, holes drawn as '~'. MapReader reads the text back as the same map.
class MapWriter {
public:
    static std::string draw(const DrawnMap& map);
};

} // namespace maps
