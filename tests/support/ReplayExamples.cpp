/*
 * Builds deterministic replay test data: a sequence of game states with six fixed bases and a
 * churning set of robots, a small map with three teams, and metadata. makeFrames carries one state
 * across iterations and mutates it, so each frame depends on the one before it.
 */
#include "support/ReplayExamples.h"

#include <algorithm>
#include <random>

namespace krellix::test {

std::vector<GameState> makeFrames(int count)
{
    // The fixed seed makes every call with the same count return identical frames.
    std::mt19937 random(7);
    std::vector<GameState> frames;
    GameState state;
    for (int b = 0; b < 6; ++b) {
        BaseState base;
        base.id = b;
        // Over b = 0..5 this gives teams 0, 1, -1, 0, 1, -1, where -1 is neutral.
        base.teamId = b % 3 == 2 ? -1 : b % 3;
        base.hitpoints = base.maxHitpoints = 10;
        base.maxCooldown = 5;
        base.coord = Coord(b * 7, b * 3);
        state.bases.push_back(base);
    }
    int nextRobotId = 0;
    for (int i = 0; i < count; ++i) {
        state.iteration = i;
        for (RobotState& robot : state.robots) {
            // A robot marked moving in the previous frame now arrives at its moveCoord.
            robot.coord = robot.moving ? robot.moveCoord : robot.coord;
            robot.moving = random() % 2;
            robot.moveCoord = robot.coord.atDirection(1 + static_cast<int>(random() % 6));
            robot.shooting = random() % 4 == 0;
            robot.shootCoord = robot.coord.plus(Coord(2, -1));
            robot.transmitting = random() % 3 == 0;
            robot.damage = static_cast<int>(random() % 3);
            robot.cooldown = robot.shooting ? 5 : std::max(0, robot.cooldown - 1);
        }
        // Each existing robot is removed with a chance of 1 in 20, before the three new robots are
        // added.
        state.robots.erase(std::remove_if(state.robots.begin(), state.robots.end(),
                                          [&random](const RobotState&) { return random() % 20 == 0; }),
                           state.robots.end());
        for (int n = 0; n < 3; ++n) {
            RobotState robot;
            robot.id = nextRobotId++;
            // Ids grow by one, so teams cycle 0, 1, 2.
            robot.teamId = robot.id % 3;
            robot.hitpoints = robot.maxHitpoints = 5;
            robot.maxCooldown = 5;
            robot.coord = Coord(static_cast<int>(random() % 50) - 10, static_cast<int>(random() % 40));
            robot.viewDistance = robot.shootDistance = 5;
            robot.transmitDistance = 10;
            state.robots.push_back(robot);
        }
        for (BaseState& base : state.bases) {
            base.damage = static_cast<int>(random() % 4);
            base.attackTeamId = base.damage ? static_cast<int>(random() % 3) : -1;
            base.cooldown = static_cast<int>(random() % 6);
        }
        // Base 1 changes hands every frame between teams 0 and 1.
        state.bases[1].teamId = i % 2;
        frames.push_back(state);
    }
    return frames;
}

GameInitState makeInitState()
{
    GameInitState init;
    for (int row = 0; row < 4; ++row)
        for (int column = -(row / 2); column < 5 - row / 2; ++column)
            init.cells.push_back(Coord(column, row));
    init.teams = {{0, "Red"}, {1, "Blue"}, {2, "Grün"}};
    return init;
}

ReplayMetadata makeMetadata()
{
    ReplayMetadata metadata;
    metadata.gameFile = "examples/games/duel.txt";
    metadata.teams = {{0, "Red", "bot"}, {1, "Blue", "smartbot"}, {2, "Grün", "robots/x.as"}};
    // The value exceeds the signed 32-bit range, so the full unsigned seed range is covered.
    metadata.seed = 4000000000u;
    metadata.date = "2026-12-16T12:00:00Z";
    metadata.krellixVersion = "2.0.3";
    return metadata;
}

} // namespace krellix::test
