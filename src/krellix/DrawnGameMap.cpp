/*
 * Builds a GameMap that also carries its file, title, author, drawing text and drawn size, all
 * moved in once at construction.
 */
#include "krellix/DrawnGameMap.h"

namespace krellix {

DrawnGameMap::DrawnGameMap(std::string file, std::string title, std::string author, std::string drawing,
                           std::int32_t width, std::int32_t height)
    : file(std::move(file)), title(std::move(title)), author(std::move(author)), drawing(std::move(drawing)),
      width(width), height(height)
{
}

} // namespace krellix
