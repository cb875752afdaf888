/*
 * These tests drive GameSession through its public life cycle: a world is set from a Board or
 * loaded from text, listeners are added, and start/wait/stop or playToEnd run the game on a worker
 * thread. The notifications each run sends are compared with sequences built by run(). Recorder
 * keeps those notifications under a mutex and lets the test thread block until enough have
 * arrived. HoldingListener parks the worker inside gameFinished, so a test can probe the session
 * while the worker still holds the world and the listeners. The GameSessionManager tests check id
 * allocation, lookup by id and pointer, and that removal and clear stop running sessions.
 */
#include "krellix/GameSession.h"
#include "krellix/Directions.h"
#include "krellix/GameListener.h"
#include "krellix/GameSessionManager.h"
#include "krellix/GameWorld.h"
#include "krellix/RobotController.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptRegistry.h"

#include "support/Board.h"
#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using krellix::GameSession;
using krellix::GameSessionManager;
using krellix::test::Board;

namespace {

using Events = std::vector<std::string>;
// Bounds every wait and spin in the tests, so a worker that never delivers fails the test instead
// of hanging it.
constexpr std::chrono::seconds PATIENCE(20);

// Writes down every notification as "started", "updated N" or "finished".
class Recorder : public krellix::GameListener {
public:
    // The team count is stored in record under the same lock as the event, so a test that has seen
    // "started" also sees the count.
    void gameStarted(const krellix::GameInitState& state) override { record("started", state.getTeams().size()); }
    void gameUpdated(const krellix::GameState& state) override
    {
        // The hook runs before the event is recorded, so a hook that throws leaves that update out
        // of this recorder's events.
        if (onUpdate)
            onUpdate(state.getIteration());
        record("updated " + std::to_string(state.getIteration()), 0);
    }
    void gameFinished() override { record("finished", 0); }

    Events events() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Returns a copy, so the caller can compare it while the worker keeps appending.
        return recorded;
    }

    // Waits until at least count events have arrived.
    bool waitForEvents(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The predicate form also covers events recorded before the wait began and spurious
        // wakeups; it returns false only if PATIENCE runs out first.
        return changed.wait_for(guard, PATIENCE, [&] { return recorded.size() >= count; });
    }

    // Written only on "started"; tests read it after wait() has returned.
    std::size_t teamsAtStart = 0;
    // Optional; when empty, gameUpdated skips it.
    std::function<void(std::int32_t)> onUpdate;

private:
    void record(const std::string& event, std::size_t teams)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (event == "started")
            teamsAtStart = teams;
        recorded.push_back(event);
        // Wakes every waitForEvents caller so each can recheck its count.
        changed.notify_all();
    }

    // Mutable so that the const events() can lock it.
    mutable std::mutex mutex;
    std::condition_variable changed;
    Events recorded;
};

// The session plays the board's world; the board must outlive the session.
std::shared_ptr<krellix::GameWorld> worldOf(Board& board)
{
    // Aliasing constructor with an empty owner: the pointer refers to the board's world but owns
    // nothing, so dropping the last copy deletes nothing.
    return std::shared_ptr<krellix::GameWorld>(std::shared_ptr<krellix::GameWorld>(), &board.getWorld());
}

// Builds the full expected sequence of one run, e.g. run({0, 1}) gives started, updated 0, updated
// 1, finished.
Events run(std::initializer_list<std::int32_t> iterations)
{
    Events events{"started"};
    for (std::int32_t iteration : iterations)
        events.push_back("updated " + std::to_string(iteration));
    events.push_back("finished");
    return events;
}

// Two robots of different teams, too far apart to see each other: nobody ever wins.
const char* const STANDOFF = R"(
    A . . . . . . . . . . . . . . .
     . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . a
)";

// A world loaded from text, with neutral bases only: no team ever gets a robot.
std::shared_ptr<krellix::GameWorld> neutralOnlyWorld(GameSession& session)
{
    std::ostringstream quiet;
    // Set before loading so that loadWorld's messages go to the local stream and not to the test
    // output.
    session.setLog(&quiet);
    std::istringstream description("team A bot team B smartbot rmap 12 10 0 2");
    return session.loadWorld(description, "neutral only");
}

// Loading, replacing the world and adding a listener are each refused while
// the session is busy with a run.
void expectChangesRefused(GameSession& session, Recorder& late)
{
    // Each entry pairs one refused change with the exact message its runtime_error must carry.
    const struct {
        const char* name;
        std::function<void()> change;
        const char* message;
    } changes[] = {
        {"load", [&] { session.load("tests/data/games/worked-example.txt"); },
         "Can't load a game while the game is running"},
        {"setWorld", [&] { session.setWorld(nullptr); }, "Can't replace the world while the game is running"},
        {"addListener", [&] { session.addListener(&late); }, "Can't add a listener while the game is running"},
    };
    for (const auto& change : changes) {
        try {
            // If the change returns normally, ADD_FAILURE records a non-fatal failure and the loop
            // goes on to the next change.
            change.change();
            ADD_FAILURE() << change.name << " was allowed";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), change.message) << change.name;
        }
    }
}

TEST(GameSession, WinnerAtTheStartPlaysNoTurnAndAnEndedRunIsRestartedOnlyAfterStop)
{
    Board board(R"(
        . . .
         . A .
        . . .
    )");
    int programCalls = 0;
    board.setProgram(0, [&](krellix::RobotController*) { ++programCalls; });
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    session.setWorld(worldOf(board));

    // A winner exists before any turn, so the run sends only iteration 0 and the robot program is
    // never called.
    session.start();
    session.wait();
    EXPECT_EQ(recorder.events(), run({0}));
    EXPECT_EQ(recorder.teamsAtStart, 2u);
    EXPECT_EQ(programCalls, 0);
    EXPECT_TRUE(session.isFinished());
    // Ended: the flag stays set until stop, and start does nothing.
    EXPECT_TRUE(session.isRunning());
    // Start on a run that has ended but was not stopped sends nothing: the events stay exactly
    // run({0}).
    session.start();
    session.wait();
    EXPECT_EQ(recorder.events(), run({0}));

    // Stop clears the flag, so the next start replays the game and the events become run({0})
    // twice over.
    session.stop();
    EXPECT_FALSE(session.isRunning());
    session.start();
    session.wait();
    Events twice = run({0});
    const Events again = run({0});
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(recorder.events(), twice);
}

TEST(GameSession, SingleTeamEndsRightAfterTheTurnThatBuildsItsFirstRobot)
{
    Board board(R"(
        . . . .
         . 0 . .
        . . . .
    )");
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    session.setWorld(worldOf(board));
    // The base builds a robot in turn 0, which leaves team 0 alone on the board, so the run ends
    // after iteration 1.
    session.start();
    session.wait();
    EXPECT_EQ(recorder.events(), run({0, 1}));
    EXPECT_EQ(board.getWorld().getRobots().size(), 1u);
    EXPECT_EQ(board.getWorld().winner(), board.team(0));
    EXPECT_EQ(session.getTurnsPlayed(), 1);
}

TEST(GameSession, WorldWithoutTeamRobotsRunsUntilStoppedWithConsecutiveIterations)
{
    GameSession session(0);
    session.setWorld(neutralOnlyWorld(session));
    Recorder recorder;
    session.addListener(&recorder);
    session.start();
    // Six events are started plus updates 0 to 4, so at least five turns have been played.
    ASSERT_TRUE(recorder.waitForEvents(6));
    session.stop();
    EXPECT_FALSE(session.isRunning());

    const Events events = recorder.events();
    const std::int32_t turns = session.getTurnsPlayed();
    ASSERT_GE(turns, 5);
    // Started, updates 0 through turns, and finished: e.g. 5 turns give 1 + 6 + 1 = 8 events.
    ASSERT_EQ(events.size(), static_cast<std::size_t>(turns) + 3);
    Events expected{"started"};
    for (std::int32_t i = 0; i <= turns; ++i)
        expected.push_back("updated " + std::to_string(i));
    expected.push_back("finished");
    EXPECT_EQ(events, expected);
}

TEST(GameSession, StopDuringATurnLetsTheTurnFinishAndReachesRunningPrograms)
{
    Board board(STANDOFF);
    std::mutex mutex;
    std::condition_variable entered;
    bool inProgram = false;
    std::atomic<bool> sawStopRequest{false};
    board.setProgram(0, [&](krellix::RobotController*) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            inProgram = true;
        }
        entered.notify_all();
        // Caps the spin, so if the stop request never reaches the program it returns after
        // PATIENCE with sawStopRequest left false.
        const auto giveUp = std::chrono::steady_clock::now() + PATIENCE;
        while (!krellix::isThreadStopRequested() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        // Set only as the program returns; the check after stop passes only if stop waited for the
        // program to return.
        sawStopRequest = krellix::isThreadStopRequested();
    });
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    session.setWorld(worldOf(board));
    session.start();
    {
        std::unique_lock<std::mutex> guard(mutex);
        // Waits until the program is inside the turn, so the stop lands during turn 0.
        ASSERT_TRUE(entered.wait_for(guard, PATIENCE, [&] { return inProgram; }));
    }
    session.stop();
    EXPECT_TRUE(sawStopRequest);
    // The interrupted turn still completes and sends iteration 1 before the finish.
    EXPECT_EQ(recorder.events(), run({0, 1}));
}

// Each turn's snapshot is taken between the turn and its end: it shows the
// intents and the damage of the turn, and the next one what they did.
TEST(GameSession, TheTurnsSnapshotShowsItsIntentsBeforeTheyAreCarriedOut)
{
    Board board("A . . b . . . . 1");
    const krellix::Coord start = board.robot('A')->getCoord();
    const krellix::Coord target = board.robot('b')->getCoord();
    // Robot A both moves east and shoots at b in the one turn played.
    board.setOrders({{'A', [target](krellix::RobotController* controller) {
                          controller->moveAt(krellix::DIR_E);
                          controller->shootAt(target);
                      }}});
    GameSession session(0);
    krellix::test::SnapshotLog log;
    session.addListener(&log);
    session.setWorld(worldOf(board));
    // A limit of one turn yields two snapshots: iteration 0 with the turn's intents and iteration
    // 1 with their results.
    session.playToEnd(1);
    ASSERT_EQ(log.frames.size(), 2u);

    const krellix::GameState& turn = log.frames[0];
    ASSERT_EQ(turn.getRobots().size(), 3u) << "the robot built in the turn is in its snapshot";
    const krellix::RobotState& shooter = turn.getRobots()[0];
    EXPECT_EQ(shooter.getCoord(), start);
    EXPECT_TRUE(shooter.isMoving());
    EXPECT_EQ(shooter.getMoveCoord(), start.atDirection(krellix::DIR_E));
    EXPECT_TRUE(shooter.isShooting());
    // The shot has not yet charged the cooldown; the next frame shows it at its maximum.
    EXPECT_EQ(shooter.getCooldown(), 0);
    const krellix::RobotState& hit = turn.getRobots()[1];
    // The hit shows as pending damage while the hitpoints stay full until the turn ends.
    EXPECT_EQ(hit.getDamage(), 1);
    EXPECT_EQ(hit.getHitpoints(), hit.getMaxHitpoints());

    const krellix::GameState& after = log.frames[1];
    const krellix::RobotState& moved = after.getRobots()[0];
    EXPECT_EQ(moved.getCoord(), start.atDirection(krellix::DIR_E));
    EXPECT_FALSE(moved.isMoving());
    EXPECT_FALSE(moved.isShooting());
    EXPECT_EQ(moved.getCooldown(), moved.getMaxCooldown());
    EXPECT_EQ(after.getRobots()[1].getDamage(), 0);
    // After the turn the pending damage is cleared and one hitpoint is gone.
    EXPECT_EQ(after.getRobots()[1].getHitpoints(), hit.getMaxHitpoints() - 1);
}

TEST(GameSession, StartAndStopAreHarmlessWhenThereIsNothingToDo)
{
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    // With no world, stop and start do nothing and no listener hears anything.
    session.stop();
    session.start();
    EXPECT_FALSE(session.isRunning());
    session.stop();
    EXPECT_TRUE(recorder.events().empty());

    session.setWorld(neutralOnlyWorld(session));
    session.start();
    // A second start while running adds no second run; the counts below check for exactly one
    // start and one finish.
    session.start();
    ASSERT_TRUE(recorder.waitForEvents(3));
    session.stop();
    // A second stop after the run has ended sends no second finish.
    session.stop();
    const Events events = recorder.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
    EXPECT_EQ(events.back(), "finished");
}

TEST(GameSession, ListenerAddedTwiceHearsEveryEventTwice)
{
    Board board(R"(
        A .
    )");
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    // The same listener is kept twice, and each notification reaches both entries before the next
    // notification is sent.
    session.addListener(&recorder);
    session.setWorld(worldOf(board));
    session.start();
    session.wait();
    EXPECT_EQ(recorder.events(), (Events{"started", "started", "updated 0", "updated 0", "finished", "finished"}));
}

TEST(GameSession, TurnLimitEndsTheRunAndPlayToEndReportsHowTheGameEnded)
{
    GameSession limited(0);
    limited.setWorld(neutralOnlyWorld(limited));
    Recorder recorder;
    limited.addListener(&recorder);
    // The neutral-only world never produces a winner, so only the limit of three turns ends it.
    const krellix::GameResult unfinished = limited.playToEnd(3);
    EXPECT_EQ(recorder.events(), run({0, 1, 2, 3}));
    EXPECT_EQ(unfinished.turns, 3);
    EXPECT_TRUE(unfinished.turnLimitReached);
    EXPECT_FALSE(unfinished.hasWinner());
    EXPECT_FALSE(unfinished.stopped);
    // The two neutral bases and the second team's name come from the text given to loadWorld.
    EXPECT_EQ(unfinished.neutralBases, 2);
    ASSERT_EQ(unfinished.teams.size(), 2u);
    EXPECT_EQ(unfinished.teams[1].name, "B");
    EXPECT_FALSE(limited.isRunning());

    Board board(R"(
        . . . .
         . 0 . 1
        . . . .
    )");
    // Session id 1, to show a fresh session with a different id plays the same way.
    GameSession both(1);
    both.setWorld(worldOf(board));
    // Both bases build in the first turn, so nobody has won when the limit ends it.
    const krellix::GameResult capped = both.playToEnd(1);
    EXPECT_EQ(capped.turns, 1);
    EXPECT_TRUE(capped.turnLimitReached);
    EXPECT_EQ(capped.neutralBases, 0);
    ASSERT_EQ(capped.teams.size(), 2u);
    EXPECT_EQ(capped.teams[0].robots, 1);
    EXPECT_EQ(capped.teams[0].bases, 1);
    EXPECT_EQ(capped.teams[1].robots, 1);
    EXPECT_EQ(capped.teams[1].bases, 1);
}

TEST(GameSession, PlayToEndNamesTheWinner)
{
    Board board(R"(
        . 0 .
    )");
    GameSession session(0);
    session.setWorld(worldOf(board));
    // Without a limit the run goes on until a winner exists, here after the base's first build.
    const krellix::GameResult result = session.playToEnd();
    EXPECT_TRUE(result.hasWinner());
    EXPECT_EQ(result.winnerId, 0);
    EXPECT_EQ(result.winnerName, board.team(0)->getName());
    EXPECT_EQ(result.turns, 1);
    EXPECT_FALSE(result.turnLimitReached);
    EXPECT_FALSE(result.stopped);
}

struct RunFailure {
    const char* name;
    bool programThrows;
    // Iteration at which the first listener throws, or -1.
    std::int32_t listenerThrowsAt;
    // The events the bystander must hear in full.
    Events expected;
};

TEST(GameSession, ErrorsInsideARunEndItAsIfStoppedAndNeverLeaveTheWorker)
{
    const RunFailure cases[] = {
        // The broken turn still ends whole, so its snapshot and the one after it are sent.
        {"robot program throws", true, -1, run({0, 1})},
        {"listener throws", false, 2, run({0, 1, 2, 3})},
    };
    for (const RunFailure& c : cases) {
        SCOPED_TRACE(c.name);
        Board board(STANDOFF);
        if (c.programThrows)
            board.setProgram(0, [](krellix::RobotController*) { throw std::runtime_error("boom in a program"); });
        // Id 3 so that the session prefix in the stderr message can be checked.
        GameSession session(3);
        Recorder failing;
        Recorder bystander;
        failing.onUpdate = [&](std::int32_t iteration) {
            if (iteration == c.listenerThrowsAt)
                throw std::runtime_error("boom in a listener");
        };
        session.addListener(&failing);
        session.addListener(&bystander);
        session.setWorld(worldOf(board));

        testing::internal::CaptureStderr();
        session.start();
        session.wait();
        const std::string stderrText = testing::internal::GetCapturedStderr();

        const std::string message =
            c.programThrows ? "Team upper stopped the game in turn 0: boom in a program" : "boom in a listener";
        // The stored error carries the program's message with the team and turn, or just the
        // listener's message.
        EXPECT_EQ(session.getRunError(), message);
        EXPECT_NE(stderrText.find(message), std::string::npos) << stderrText;
        // The same error is printed to stderr with the session's id.
        EXPECT_NE(stderrText.find("Game session 3"), std::string::npos) << stderrText;
        EXPECT_FALSE(session.isRunning());
        EXPECT_EQ(bystander.events(), c.expected);
        // Every listener hears every event of the run, the throwing one too.
        EXPECT_EQ(failing.events().size(), c.expected.size() - (c.programThrows ? 0 : 1));
        EXPECT_EQ(failing.events().back(), "finished");

        // The ended run's thread is collected and a new run can start.
        testing::internal::CaptureStderr();
        session.start();
        // The old run's events plus the new run's "started" and "updated 0", which proves a new
        // run began.
        ASSERT_TRUE(bystander.waitForEvents(c.expected.size() + 2));
        session.stop();
        testing::internal::GetCapturedStderr();
        // The first event after the old run's finish belongs to the new run.
        EXPECT_EQ(bystander.events()[c.expected.size()], "started");
        EXPECT_EQ(bystander.events().back(), "finished");
    }
}

// Holds the worker thread in its last event until the test lets it go.
class HoldingListener : public krellix::GameListener {
public:
    void gameStarted(const krellix::GameInitState&) override {}
    void gameUpdated(const krellix::GameState&) override {}
    void gameFinished() override
    {
        // Tells the test the worker has reached its last event.
        entered.set_value();
        // Blocks the worker until the test sets release.
        released.wait();
    }

    std::promise<void> entered;
    std::promise<void> release;
    // Declared after release, so release already exists when its future is taken here.
    std::shared_future<void> released = release.get_future().share();
};

// A run that ends on an error or a stop request clears the running flag
// before the worker sends its last events: the world and the listeners are
// still the worker's until it has sent them.
TEST(GameSession, TheSessionStaysBusyUntilTheWorkerHasSentItsLastEvent)
{
    for (const bool programFails : {true, false}) {
        SCOPED_TRACE(programFails ? "a program fails" : "a stop is requested");
        Board board(STANDOFF);
        if (programFails)
            board.setProgram(0, [](krellix::RobotController*) { throw std::runtime_error("boom"); });
        GameSession session(0);
        HoldingListener holding;
        session.addListener(&holding);
        session.setWorld(worldOf(board));
        testing::internal::CaptureStderr();
        session.start();
        if (!programFails)
            session.requestStop();
        ASSERT_EQ(holding.entered.get_future().wait_for(PATIENCE), std::future_status::ready);
        // The flag is already clear although the worker is still inside gameFinished.
        EXPECT_FALSE(session.isRunning());

        Recorder late;
        // Even so, every change is refused while the worker holds the world and listeners.
        expectChangesRefused(session, late);
        holding.release.set_value();
        // Once released, the worker finishes and wait collects its thread.
        session.wait();
        testing::internal::GetCapturedStderr();

        EXPECT_NO_THROW(session.addListener(&late));
        // After the worker is gone, both changes are accepted.
        EXPECT_NO_THROW(session.setWorld(neutralOnlyWorld(session)));
    }
}

// A caller that tries again and again while a run ends on an error gets in
// only once the worker has let go (under ThreadSanitizer, an earlier entry is
// a data race on the listener list).
TEST(GameSession, ACallerPollingWhileARunEndsGetsInOnlyAfterTheLastEvent)
{
    Board board(STANDOFF);
    board.setProgram(0, [](krellix::RobotController*) { throw std::runtime_error("boom"); });
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    session.setWorld(worldOf(board));
    testing::internal::CaptureStderr();
    session.start();
    Recorder late;
    const auto giveUp = std::chrono::steady_clock::now() + PATIENCE;
    // Retries until addListener stops throwing while the run ends on the program's error.
    for (bool added = false; !added;) {
        try {
            session.addListener(&late);
            added = true;
        } catch (const std::runtime_error&) {
            // Each refusal checks the deadline, so a refusal that lasts past PATIENCE fails the
            // test instead of looping forever.
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        }
    }
    // Taken at once: the worker had sent everything before the listener got in.
    const Events seen = recorder.events();
    session.wait();
    testing::internal::GetCapturedStderr();
    // Nothing more reached the first recorder after the late listener got in.
    EXPECT_EQ(seen, recorder.events());
    EXPECT_EQ(seen.back(), "finished");
    // The late listener joined after the run was over and heard nothing.
    EXPECT_TRUE(late.events().empty());
}

// Ended is not running: once a run has ended by itself, a new game may be
// loaded and listened to, and start plays it.
TEST(GameSession, AGameThatEndedByItselfMakesRoomForTheNext)
{
    Board board(R"(
        . 0 .
    )");
    GameSession session(0);
    Recorder recorder;
    session.addListener(&recorder);
    session.setWorld(worldOf(board));
    session.start();
    session.wait();
    ASSERT_EQ(recorder.events(), run({0, 1}));
    // The run ended with a winner and was never stopped.
    ASSERT_TRUE(session.isFinished());

    Recorder late;
    // Unlike a run that is still playing, an ended one accepts a new listener without stop.
    EXPECT_NO_THROW(session.addListener(&late));
    std::ostringstream log;
    session.setLog(&log);
    ASSERT_NO_THROW(session.load("tests/data/games/worked-example.txt"));
    // Loading a new game leaves the session not running, so the following start plays it.
    EXPECT_FALSE(session.isRunning());
    session.start();
    ASSERT_TRUE(late.waitForEvents(3));
    session.stop();
    EXPECT_EQ(late.events().front(), "started");
    EXPECT_EQ(late.events().back(), "finished");
    // The first recorder also heard the first run's four events, and both recorders heard the
    // whole second run.
    EXPECT_EQ(recorder.events().size(), late.events().size() + 4);
}

// A program's error ends the run on a whole turn: the robots it built stand
// whole, moves are carried out and flags cleared, and the bases count their
// cooldown, so that the game continued later does not build again at once.
TEST(GameSession, ARunEndedByAProgramErrorEndsOnAWholeTurnAndGoesOnFromIt)
{
    Board board("0 . . . . . . . . . 1");
    // The program name shows up in parentheses in the error message.
    board.team(0)->setProgramName("./libevil.so");
    int calls = 0;
    board.setProgram(0, [&calls](krellix::RobotController* controller) {
        controller->moveAt(krellix::DIR_E);
        if (++calls == 1)
            controller->moveAt(99);
    });
    GameSession session(0);
    krellix::test::SnapshotLog log;
    session.addListener(&log);
    session.setWorld(worldOf(board));
    testing::internal::CaptureStderr();
    session.start();
    session.wait();
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(session.getRunError(),
              "Team upper (./libevil.so) stopped the game in turn 0: direction out of range: 99");
    // The broken turn counts as played.
    EXPECT_EQ(session.getTurnsPlayed(), 1);
    ASSERT_EQ(log.frames.size(), 2u);
    EXPECT_EQ(log.frames[0].getIteration(), 0);
    ASSERT_EQ(log.frames[1].getIteration(), 1);
    // Built next to its base, then moved east in the broken turn.
    ASSERT_EQ(log.frames[1].getRobots().size(), 2u);
    const krellix::RobotState& built = log.frames[1].getRobots()[0];
    EXPECT_EQ(built.getCoord(), Board::at(0, 2));
    EXPECT_FALSE(built.isMoving());
    for (const krellix::BaseState& base : log.frames[1].getBases())
        EXPECT_EQ(base.getCooldown(), base.getMaxCooldown()) << "base " << base.getId();

    // Continued: the bases wait out their cooldown before they build again.
    const krellix::GameResult result = session.playToEnd(3);
    // The earlier run's error does not carry into this result.
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.turns, 3);
    // No base builds again within these three turns, so the count stays at the two robots built in
    // turn 0.
    EXPECT_EQ(board.getWorld().getRobots().size(), 2u);
    EXPECT_EQ(board.getWorld().getRobots()[0]->getCoord(), Board::at(0, 5));
}

TEST(GameSession, StopFromAListenerOnlyAsksAndTheRunEndsAtTheTurnBoundary)
{
    Board board(STANDOFF);
    GameSession session(0);
    Recorder recorder;
    // Stop is called on the worker thread from inside the listener; it only asks for the run to
    // end.
    recorder.onUpdate = [&](std::int32_t iteration) {
        if (iteration == 2)
            session.stop();
    };
    session.addListener(&recorder);
    session.setWorld(worldOf(board));
    session.start();
    session.wait();
    // Iteration 3 is still sent, so the run ends at the turn boundary after the request.
    EXPECT_EQ(recorder.events(), run({0, 1, 2, 3}));
    EXPECT_FALSE(session.isRunning());
    // A stop is not an error, so no run error is stored.
    EXPECT_EQ(session.getRunError(), "");
}

TEST(GameSession, WorldAndListenersCannotChangeUnderARunningGame)
{
    GameSession session(0);
    // Without a world, playToEnd throws.
    EXPECT_THROW(session.playToEnd(), std::runtime_error);
    const auto world = neutralOnlyWorld(session);
    session.setWorld(world);
    Recorder recorder;
    Recorder late;
    session.addListener(&recorder);
    session.start();
    ASSERT_TRUE(recorder.waitForEvents(2));
    expectChangesRefused(session, late);
    session.stop();
    // The refused setWorld(nullptr) left the world in place.
    EXPECT_EQ(session.getWorld(), world);
    EXPECT_TRUE(late.events().empty());
    std::ostringstream log;
    session.setLog(&log);
    session.load("tests/data/games/worked-example.txt");
    // After stop, load replaces the world.
    EXPECT_NE(session.getWorld(), world);
}

TEST(GameSession, EverySessionHasItsOwnBuiltInPrograms)
{
    GameSession first(0);
    GameSession second(1);
    for (const char* name : {"bot", "smartbot"}) {
        ASSERT_NE(first.getScripts().find(name), nullptr) << name;
        EXPECT_TRUE(first.getScripts().find(name)->isValid());
        // Each session has its own script objects, so the same name gives different pointers in
        // two sessions.
        EXPECT_NE(first.getScripts().find(name), second.getScripts().find(name)) << name;
    }
}

TEST(GameSessionManager, IdsAreNeverReusedAndRemovalStopsTheSession)
{
    GameSessionManager manager;
    GameSession* first = manager.createSession();
    GameSession* second = manager.createSession();
    // Ids start at 0 and rise by one per created session.
    EXPECT_EQ(first->getId(), 0);
    EXPECT_EQ(second->getId(), 1);

    first->setWorld(neutralOnlyWorld(*first));
    Recorder recorder;
    first->addListener(&recorder);
    first->start();
    ASSERT_TRUE(recorder.waitForEvents(2));
    manager.removeSession(first);
    // Removing a running session stopped it, so its run sent its finish.
    EXPECT_EQ(recorder.events().back(), "finished");
    EXPECT_EQ(manager.findSession(0), nullptr);
    EXPECT_EQ(manager.findSession(1), second);

    // A null pointer is ignored.
    manager.removeSession(nullptr);
    // Id 0 is not reused after removal; the next id is 2.
    EXPECT_EQ(manager.createSession()->getId(), 2);
    EXPECT_EQ(manager.getSessionCount(), 2u);
}

TEST(GameSessionManager, RemovingAForeignSessionLeavesOursWithTheSameId)
{
    GameSessionManager ours;
    GameSessionManager theirs;
    GameSession* mine = ours.createSession();
    GameSession* foreign = theirs.createSession();
    ASSERT_EQ(mine->getId(), foreign->getId());
    // Removal matches the session itself, not its id, so ours keeps its session with the same id.
    ours.removeSession(foreign);
    EXPECT_EQ(ours.findSession(0), mine);
    EXPECT_EQ(theirs.findSession(0), foreign);
}

TEST(GameSessionManager, ClearStopsEveryRunningSession)
{
    // Declared outside the manager's scope so the recorders outlive the sessions that notify them.
    Recorder first;
    Recorder second;
    {
        GameSessionManager manager;
        for (Recorder* recorder : {&first, &second}) {
            GameSession* session = manager.createSession();
            session->setWorld(neutralOnlyWorld(*session));
            session->addListener(recorder);
            session->start();
            ASSERT_TRUE(recorder->waitForEvents(2));
        }
        // clear stops both runs and removes every session.
        manager.clear();
        EXPECT_EQ(manager.getSessionCount(), 0u);
        EXPECT_EQ(first.events().back(), "finished");
        EXPECT_EQ(second.events().back(), "finished");
        // Ids keep counting after clear rather than starting again at 0.
        EXPECT_EQ(manager.createSession()->getId(), 2);
    }
}

} // namespace
