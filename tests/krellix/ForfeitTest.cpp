// A team that forfeits stands idle from then on, is named in every snapshot
// and result, and never wins.

#include "krellix/GameResult.h"
#include "krellix/GameState.h"
#include "krellix/TurnResolver.h"

#include "support/Board.h"

#include <gtest/gtest.h>

using krellix::test::Board;

namespace {

TEST(Forfeit, TheTeamStandsIdleIsNamedOnceAndNeverWins)
{
    Board board(R"(
        . A . . . . b .
    )");
    // Counting calls shows whether the forfeited team's program is run at all.
    int upperCalls = 0;
    board.setProgram(0, [&upperCalls](krellix::RobotController* c) {
        ++upperCalls;
        c->moveAt(krellix::DIR_E);
    });
    board.setProgram(1, [](krellix::RobotController* c) {
        c->moveAt(krellix::DIR_W);
        c->transmit();
    });
    krellix::Team* upper = board.team(0);
    upper->setProgramName("./libupper.so");
    krellix::GameWorld& world = board.getWorld();
    world.recordForfeit(upper, 3, "its library crashed (segmentation fault)");
    // A second forfeit for the same team is dropped: only the first turn and cause are kept, as
    // the size of 1 and the text naming turn 3 show.
    world.recordForfeit(upper, 4, "a second cause nobody sees");
    ASSERT_EQ(world.getForfeits().size(), 1u);
    EXPECT_TRUE(upper->hasForfeited());
    // The text joins the team's name, the program name set above, the turn and the cause.
    EXPECT_EQ(world.getForfeits()[0].describe(),
              "Team upper (./libupper.so) forfeited in turn 3: its library crashed (segmentation fault)");

    krellix::TurnResolver resolver(&world);
    resolver.playTurn();
    EXPECT_EQ(upperCalls, 0) << "the program of a team that forfeited is not called";
    EXPECT_FALSE(board.robot('A')->isMoving() || board.robot('A')->isShooting() || board.robot('A')->isTransmitting());
    EXPECT_TRUE(board.robot('b')->isMoving());
    EXPECT_TRUE(board.robot('b')->isTransmitting());
    const krellix::GameState state(world, 0);
    EXPECT_EQ(state.getForfeits(), world.getForfeits());
    // Clearing only the forfeits makes the copy unequal, so forfeits take part in snapshot
    // equality.
    krellix::GameState without = state;
    without.forfeits.clear();
    EXPECT_NE(without, state) << "snapshots differ by their forfeits";
    resolver.endTurn();

    // Only the idle team has robots left: the game is over and nobody won.
    world.removeRobot(board.robot('b'));
    ASSERT_EQ(world.winner(), upper);
    const krellix::GameResult result(world, 1);
    EXPECT_FALSE(result.hasWinner());
    EXPECT_TRUE(result.survivorForfeited);
    EXPECT_EQ(result.forfeits, world.getForfeits());
}

} // namespace
