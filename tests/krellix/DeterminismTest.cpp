// A seed, a game description and the robot programs decide a whole game:
// two runs with the same three give the same snapshots, turn for turn.

#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

using krellix::GameSession;
using krellix::test::PlayedGame;
using krellix::test::playGame;

namespace {

// A script team against a built-in one, with a neutral base to fight over.
std::string scriptAgainstBuiltin()
{
    // Writes the description to a temporary file and returns its path. The rmap operands read as
    // in the loader tests (width, height, team bases, neutral bases), so this is a 24 by 16 map
    // with two team bases, one for each team, and one neutral base.
    return krellix::test::writeTemporaryFile("determinism-script-vs-bot.txt",
                                             "config examples/configs/standard.cfg\n"
                                             "team Scripted examples/robots/smartbot.as\n"
                                             "team Builtin bot\n"
                                             "rmap 24 16 2 1\n");
}

// Keeps the world's own base order, so two placements compare equal with == only if every base
// sits in the same place in the same order.
std::vector<krellix::Coord> baseCoords(const krellix::GameWorld& world)
{
    std::vector<krellix::Coord> coords;
    for (const krellix::GameBase* base : world.getBases())
        coords.push_back(base->getCoord());
    return coords;
}

// Plays the first game alone. It then plays the same seed again while a thread plays a game of
// another seed. If state shared across the process leaked from one game into another, some
// snapshot of the second run would differ from the first.
TEST(Determinism, SameSeedPlaysTheSameGameTurnForTurnEvenBesideAnotherGame)
{
    const std::string description = scriptAgainstBuiltin();
    const PlayedGame first = playGame(description, 20240611, 400);

    // The second run shares the process with a game of another seed.
    PlayedGame other;
    // other is captured by reference and written by the thread; it is read only after the join
    // below.
    std::thread neighbour([&] { other = playGame(description, 7, 400); });
    const PlayedGame second = playGame(description, 20240611, 400);
    neighbour.join();

    EXPECT_EQ(second.init, first.init);
    // ASSERT on the frame count stops the test before the loop could index past the end of the
    // shorter run.
    ASSERT_EQ(second.frames.size(), first.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i)
        ASSERT_EQ(second.frames[i], first.frames[i]) << "turn snapshot " << i;

    // The game was a real one: both teams built and fought.
    ASSERT_GE(first.frames.size(), 20u);
    std::set<std::int32_t> teamsWithRobots;
    bool shots = false;
    for (const krellix::GameState& frame : first.frames)
        for (const krellix::RobotState& robot : frame.getRobots()) {
            teamsWithRobots.insert(robot.teamId);
            shots = shots || robot.shooting;
        }
    EXPECT_EQ(teamsWithRobots, (std::set<std::int32_t>{0, 1}));
    EXPECT_TRUE(shots);
    // Only the opening snapshots are compared: seed 7 places the bases elsewhere, so even the
    // first frame must differ, showing that the seed actually reached the game.
    EXPECT_NE(other.frames.front(), first.frames.front());
}

TEST(Determinism, DifferentSeedsPlaceTheBasesDifferently)
{
    std::vector<std::vector<krellix::Coord>> placements;
    // The last seed is the largest 32-bit unsigned value, to show the top of the range is used as
    // given.
    for (unsigned int seed : {1u, 2u, 3u, 4294967295u}) {
        GameSession session(0);
        session.setLog(nullptr);
        session.setPlacementSeed(seed);
        session.load("examples/games/battle4.txt");
        // An explicit seed is reported back unchanged as the used seed.
        EXPECT_EQ(session.getUsedSeed(), seed);
        placements.push_back(baseCoords(*session.getWorld()));
        // ASSERT stops the test before the pairwise comparison if a seed ever yields other than 8
        // bases.
        ASSERT_EQ(placements.back().size(), 8u);
    }
    // Compares every pair, 6 pairs for 4 seeds, so no two seeds may share a placement.
    for (std::size_t a = 0; a < placements.size(); ++a)
        for (std::size_t b = a + 1; b < placements.size(); ++b)
            EXPECT_NE(placements[a], placements[b]) << "placements " << a << " and " << b;
}

TEST(Determinism, TheClocksSeedIsKnownAndPlacesTheSameBasesAgain)
{
    GameSession byClock(0);
    byClock.setLog(nullptr);
    // Before any load and without an explicit seed, no seed has been used yet.
    EXPECT_FALSE(byClock.getUsedSeed().has_value());
    // Reading the clock before and after the load brackets the seed. If the load runs within one
    // second, before equals after and the seed must equal that second.
    const auto before = static_cast<unsigned int>(std::time(nullptr));
    byClock.load("examples/games/battle4.txt");
    const auto after = static_cast<unsigned int>(std::time(nullptr));
    ASSERT_TRUE(byClock.getUsedSeed().has_value());
    const unsigned int used = *byClock.getUsedSeed();
    EXPECT_GE(used, before);
    EXPECT_LE(used, after);

    // A second session given the clock's seed must place the bases exactly as the clock-seeded one
    // did.
    GameSession again(1);
    again.setLog(nullptr);
    again.setPlacementSeed(used);
    again.load("examples/games/battle4.txt");
    EXPECT_EQ(baseCoords(*again.getWorld()), baseCoords(*byClock.getWorld()));
}

} // namespace
