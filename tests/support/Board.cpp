/*
 * Builds a small test GameWorld from a text drawing and reads it back as text. parseRows turns the
 * drawing into a grid of single-character cells, and the constructor uses that grid to make the
 * map, two teams, the bases and the lettered robots. robotIds maps each letter to the robot's id,
 * so robot, robotIfAlive and letterOf can find lettered robots after they move and draw can show
 * them. format writes any grid in one canonical layout, so draw() and normalise() give strings
 * that compare directly. setOrders puts per-robot functions behind one dispatching program that
 * both teams run.
 */
#include "support/Board.h"

#include "krellix/RectangularGameMap.h"
#include "krellix/RobotController.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace krellix::test {

namespace {
// Splits on line breaks and then on blanks, so indentation and spacing do not matter and blank
// lines are dropped. It throws on a cell longer than one character, on a drawing with no cells, or
// on rows of unequal width. For example, "  . A\n\n   b ." gives two rows of width 2.
std::vector<std::vector<char>> parseRows(const std::string& drawing)
{
    std::vector<std::vector<char>> rows;
    std::istringstream lines(drawing);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<char> cells;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word.size() != 1)
                throw std::invalid_argument("board cells are single characters: " + word);
            cells.push_back(word[0]);
        }
        if (!cells.empty())
            rows.push_back(cells);
    }
    if (rows.empty())
        throw std::invalid_argument("empty board");
    for (const auto& row : rows)
        if (row.size() != rows.front().size())
            throw std::invalid_argument("board rows differ in width");
    return rows;
}

std::string format(const std::vector<std::vector<char>>& rows)
{
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The one-blank indent of odd rows shows the half-cell eastward offset. For example, rows
        // {., A} and {b, .} give ". A\n b .\n".
        if (r % 2 == 1)
            text += ' ';
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            if (k > 0)
                text += ' ';
            text += rows[r][k];
        }
        text += '\n';
    }
    return text;
}
} // namespace

Board::Board(const std::string& drawing, const RobotConfig& upperRobots, const RobotConfig& lowerRobots)
    : world(std::make_shared<GameWorld>())
{
    const std::vector<std::vector<char>> rows = parseRows(drawing);
    width = static_cast<int>(rows.front().size());
    height = static_cast<int>(rows.size());
    // Holes leave cells out of the rectangle.
    auto map = std::make_shared<RectangularGameMap>(width, height);
    bool holes = false;
    for (const auto& row : rows)
        holes = holes || std::find(row.begin(), row.end(), '~') != row.end();
    if (holes) {
        auto drawn = std::make_shared<GameMap>();
        for (const Coord& coord : map->getAllCoords())
            if (rows[static_cast<std::size_t>(coord.getRow())]
                    [static_cast<std::size_t>(coord.getCol() + coord.getRow() / 2)] != '~')
                drawn->addCell(coord);
        world->setMap(drawn);
    } else {
        world->setMap(map);
    }
    // The teams keep pointers into the programs array, which is why Board cannot be copied.
    // "upper" is added first and "lower" second.
    world->addTeam("upper", &programs[0]);
    world->addTeam("lower", &programs[1]);
    // Each team gets its own copy of the given config, so later changes through robotConfig()
    // leave the caller's object as it was.
    team(0)->setRobotConfig(std::make_shared<RobotConfig>(upperRobots));
    team(1)->setRobotConfig(std::make_shared<RobotConfig>(lowerRobots));

    // Letters are only collected during the scan, and robots are created afterwards in letter
    // order. Bases, in contrast, are added in reading order as they are met.
    std::map<char, Coord> letters;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const char c = rows[r][k];
            const Coord coord = at(static_cast<int>(r), static_cast<int>(k));
            if (std::isalpha(static_cast<unsigned char>(c))) {
                if (!letters.emplace(c, coord).second)
                    throw std::invalid_argument(std::string("robot drawn twice: ") + c);
            } else if (c == '0' || c == '1') {
                // c - '0' turns '0' or '1' into the team index.
                world->addBase(team(c - '0'), coord);
            } else if (c == '*') {
                world->addBase(nullptr, coord);
            } else if (c != '.' && c != '~') {
                throw std::invalid_argument(std::string("unknown board cell: ") + c);
            }
        }
    }
    // std::map orders 'A'..'Z' before 'a'..'z'.
    for (const auto& entry : letters) {
        // Uppercase letters go to team 0 and lowercase letters to team 1.
        GameRobot* created = world->addRobot(team(std::isupper(static_cast<unsigned char>(entry.first)) ? 0 : 1),
                                             entry.second);
        // The id is kept rather than a pointer, so the lookup still works after the robot moves,
        // and robotIfAlive can tell when it has been removed.
        robotIds[entry.first] = created->getId();
    }
}


std::string Board::normalise(const std::string& drawing)
{
    return format(parseRows(drawing));
}

std::string Board::draw() const
{
    std::vector<std::vector<char>> rows(static_cast<std::size_t>(height), std::vector<char>(static_cast<std::size_t>(width)));
    for (int r = 0; r < height; ++r) {
        for (int k = 0; k < width; ++k) {
            // A coordinate with no cell (a hole) is drawn as '~'. A robot takes precedence over a
            // base on the same cell.
            const GameCell* cell = world->getMap()->getCell(at(r, k));
            char& c = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
            if (!cell) {
                c = '~';
            } else if (const GameRobot* robot = cell->getRobot()) {
                c = letterOf(robot);
            } else if (const GameBase* base = cell->getBase()) {
                // An owned base shows as '0' plus its team's id.
                c = base->hasTeam() ? static_cast<char>('0' + base->getTeam()->getId()) : '*';
            } else {
                c = '.';
            }
        }
    }
    return format(rows);
}

Team* Board::team(int index) const
{
    // at() throws std::out_of_range for an index with no team.
    return world->getTeams().at(static_cast<std::size_t>(index));
}

RobotConfig& Board::robotConfig(int teamIndex) const
{
    return *team(teamIndex)->getRobotConfig();
}

BaseConfig& Board::baseConfig(int teamIndex) const
{
    return *team(teamIndex)->getBaseConfig();
}

GameRobot* Board::robot(char letter) const
{
    // Throws both for a letter that was never drawn and for a robot no longer in the world.
    GameRobot* found = robotIfAlive(letter);
    if (!found)
        throw std::out_of_range(std::string("no robot ") + letter + " on the board");
    return found;
}

GameRobot* Board::robotIfAlive(char letter) const
{
    auto id = robotIds.find(letter);
    if (id == robotIds.end())
        return nullptr;
    const auto& alive = world->getRobots();
    // Searches the live robots linearly for the stored id.
    auto found = std::find_if(alive.begin(), alive.end(),
                              [&id](const GameRobot* robot) { return robot->getId() == id->second; });
    return found == alive.end() ? nullptr : *found;
}

char Board::letterOf(const GameRobot* robot) const
{
    // Reverse lookup through the letter map, linear in the number of lettered robots.
    for (const auto& entry : robotIds)
        if (entry.second == robot->getId())
            return entry.first;
    return '?';
}

GameBase* Board::baseAt(const Coord& coord) const
{
    const GameCell* cell = world->getMap()->getCell(coord);
    return cell ? cell->getBase() : nullptr;
}

void Board::setProgram(int teamIndex, LocalScript::Function program)
{
    programs[teamIndex].setFunction(std::move(program));
}

void Board::setOrders(std::map<char, std::function<void(RobotController*)>> orders)
{
    // The orders are re-keyed by robot id into one shared map, so every copy of the lambda sees
    // the same orders. robot() throws here if a letter is unknown or its robot is gone.
    auto shared = std::make_shared<std::map<std::int32_t, std::function<void(RobotController*)>>>();
    for (auto& order : orders)
        (*shared)[robot(order.first)->getId()] = std::move(order.second);
    GameMap* map = world->getMap().get();
    auto dispatch = [shared, map](RobotController* controller) {
        // Finds the acting robot through the cell at the controller's coordinate, so that robot
        // must occupy that cell when its program runs.
        const GameRobot* self = map->getCell(controller->getCoord())->getRobot();
        auto order = shared->find(self->getId());
        if (order != shared->end())
            order->second(controller);
    };
    // Both teams run the same dispatcher, and a robot with no entry simply does nothing.
    setProgram(0, dispatch);
    setProgram(1, dispatch);
}

} // namespace krellix::test
