#pragma once

#include "krellix/GameMap.h"

#include <cstdint>
#include <string>

namespace krellix {

// A map drawn in a map file: its cells, and what tells which map it is.
class DrawnGameMap : public GameMap {
public:
    // file as the game description names it; drawing is the map's text as a
    // map file holds it, header and placed bases included.
    DrawnGameMap(std::string file, std::string title, std::string author, std::string drawing, std::int32_t width,
                 std::int32_t height);

    const std::string& getFile() const { return file; }
    // Empty when the file has none.
    const std::string& getTitle() const { return title; }
    const std::string& getAuthor() const { return author; }
    const std::string& getDrawing() const { return drawing; }
    // Places of the longest drawn row, and drawn rows.
    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }

private:
    std::string file;
    std::string title;
    std::string author;
    std::string drawing;
    std::int32_t width;
    std::int32_t height;
};

} // namespace krellix
