/*
 * Two drawn maps are equal only when header, cells, bases, height and width all match, cell and
 * base order included.
 */
#include "maps/DrawnMap.h"

namespace maps {

bool DrawnMap::operator==(const DrawnMap& other) const
{
    return title == other.title && author == other.author && cells == other.cells && bases == other.bases &&
           height == other.height && width == other.width;
}

} // namespace maps
