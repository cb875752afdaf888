#pragma once

// A small game world drawn as text, for tests of the turn rules and of robot programs.
//
//     Board board(R"(
//         . A . *
//          . b 0 .
//         . . . 1
//     )");
//
// Every line is one map row, top row first; the cells of a row are single
// characters separated by blanks (indentation is only for the eye: odd rows
// of a rectangular map lie half a cell further east). The map is a
// RectangularGameMap as wide as the rows, so the k-th cell of row r has the
// coordinate Coord(k - r / 2, r); use at(row, k) to get it.
//
//   .        empty cell
//   ~        hole: no cell there (the map is then a GameMap of the other cells)
//   A .. Z   robot of team 0 (team "upper")
//   a .. z   robot of team 1 (team "lower")
//   0 .. 1   base of team 0 or team 1
//   *        neutral base
//
// Robots are created in the order of their letters (A..Z, then a..z), which is
// the robot order of the turn; bases in reading order. Each team runs the
// program given with setProgram (none by default: its robots do nothing) and
// shares the team's RobotConfig, which tests may change before the turn.
// Robots added later (for example by construction) have no letter.

#include "krellix/Coord.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace krellix::test {

class Board {
public:
    // The robots of each team are built with the given strength.
    explicit Board(const std::string& drawing, const RobotConfig& upperRobots = RobotConfig(),
                   const RobotConfig& lowerRobots = RobotConfig());
    // The teams point at the programs held here.
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    GameWorld& getWorld() { return *world; }
    GameMap& getMap() { return *world->getMap(); }
    Team* team(int index) const;
    RobotConfig& robotConfig(int teamIndex) const;
    BaseConfig& baseConfig(int teamIndex) const;

    // The robot drawn with this letter; throws when there is none.
    GameRobot* robot(char letter) const;
    // Null once the robot has been removed from the world.
    GameRobot* robotIfAlive(char letter) const;
    GameBase* baseAt(const Coord& coord) const;
    // The robot's letter, or '?' for a robot that was not drawn.
    char letterOf(const GameRobot* robot) const;
    // The k-th cell of the given row, counted as drawn.
    static Coord at(int row, int k) { return Coord(k - row / 2, row); }

    // The board as it stands, in the drawing's notation (robots without a
    // letter show as '?'), one line per row, odd rows indented by one blank.
    std::string draw() const;
    // A drawing in that same canonical form, for comparing with draw().
    static std::string normalise(const std::string& drawing);

    // Every robot of the team runs this program.
    void setProgram(int teamIndex, LocalScript::Function program);
    // Gives each lettered robot its own program; robots without one do nothing.
    void setOrders(std::map<char, std::function<void(RobotController*)>> orders);

private:
    std::shared_ptr<GameWorld> world;
    int width = 0;
    int height = 0;
    LocalScript programs[2];
    std::map<char, std::int32_t> robotIds;
};

} // namespace krellix::test
