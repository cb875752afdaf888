/*
 * Checks the Qt wrapper that owns a game session from a krellix::GameSessionManager and turns the
 * session's listener calls into signals delivered on the GUI thread. Tests load a game
 * description, either directly or through loadInBackground, then start and stop the run, and watch
 * gameStarted, gameUpdated, gameFinished and gameLoaded. They wait with QTest so that queued
 * signals are processed. They also check that a wrapper's session leaves the manager when the
 * wrapper is destroyed, whether it failed to load, was running or was still loading.
 */
#include "krellix2d/SessionWrapper.h"
#include "krellix/GameSession.h"
#include "krellix/GameSessionManager.h"

#include <QMetaMethod>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using krellix2d::SessionWrapper;

namespace {

// Test data: Blue wins the duel after 26 turns with seed 5; the endless game has no winner.
const std::string DUEL = "tests/krellix2d/data/duel.txt";
const std::string ENDLESS = "tests/krellix2d/data/endless.txt";

// What reached the GUI thread, in order: -1 for gameStarted, else the iteration.
class Receiver : public QObject {
public:
    // Each handler checks that it runs on the receiver's own thread, so the signals must reach the
    // GUI thread even though the run happens elsewhere.
    explicit Receiver(SessionWrapper& wrapper)
    {
        connect(&wrapper, &SessionWrapper::gameStarted, this, [this](const krellix::GameInitState& state) {
            EXPECT_EQ(QThread::currentThread(), thread());
            cells = state.cells.size();
            events.push_back(-1);
        });
        connect(&wrapper, &SessionWrapper::gameUpdated, this, [this](const krellix::GameState& state) {
            EXPECT_EQ(QThread::currentThread(), thread());
            events.push_back(state.iteration);
        });
    }
    std::vector<int> events;
    std::size_t cells = 0;
};

TEST(SessionWrapper, AnswersToItsOwnNameAndAsTheListener)
{
    krellix::GameSessionManager manager;
    SessionWrapper wrapper(&manager);
    // qt_metacast resolves both the wrapper's own class name and the listener interface, which is
    // what lets qobject_cast to krellix::GameListener succeed.
    EXPECT_EQ(wrapper.qt_metacast("krellix2d::SessionWrapper"), &wrapper);
    EXPECT_EQ(wrapper.qt_metacast("krellix::GameListener"), static_cast<krellix::GameListener*>(&wrapper));
    EXPECT_EQ(qobject_cast<krellix::GameListener*>(&wrapper), static_cast<krellix::GameListener*>(&wrapper));

    const QMetaObject* meta = wrapper.metaObject();
    std::vector<QByteArray> own;
    // Methods from methodOffset on are the wrapper's own: exactly its four signals in declaration
    // order, with gameStarted's parameter named state.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        own.push_back(meta->method(i).methodSignature());
    EXPECT_EQ(own, (std::vector<QByteArray>{"gameStarted(krellix::GameInitState)", "gameUpdated(krellix::GameState)",
                                            "gameFinished(krellix::GameResult)", "gameLoaded(QString)"}));
    EXPECT_EQ(meta->method(meta->methodOffset()).parameterNames(), QList<QByteArray>{"state"});
}

TEST(SessionWrapper, SnapshotsArriveQueuedInTheOrderTheyWereMade)
{
    krellix::GameSessionManager manager;
    SessionWrapper wrapper(&manager);
    Receiver receiver(wrapper);
    wrapper.load(ENDLESS);
    wrapper.start();
    QThread::msleep(20);
    // Nothing is delivered until the GUI thread runs its event loop.
    EXPECT_TRUE(receiver.events.empty());
    // Waits up to 20 s for more than ten events and then stops; the short wait and processEvents
    // let snapshots already queued before the stop arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.events.size() > 10; }, 20000));
    wrapper.stop();
    QTest::qWait(20);
    QCoreApplication::processEvents();

    ASSERT_GE(receiver.events.size(), 3u);
    // The endless game's field has 20 × 20 = 400 cells.
    EXPECT_EQ(receiver.cells, 20u * 20u);
    EXPECT_EQ(receiver.events.front(), -1);
    // After the turns, one more snapshot whose iteration is the number of turns played.
    for (std::size_t i = 1; i < receiver.events.size(); ++i)
        ASSERT_EQ(receiver.events[i], static_cast<int>(i) - 1) << "at event " << i;
    // Nothing more is queued after the stop, so the count holds over a further wait.
    const std::size_t delivered = receiver.events.size();
    QTest::qWait(20);
    EXPECT_EQ(receiver.events.size(), delivered);
}

TEST(SessionWrapper, FailedLoadLeavesAWrapperThatStartsNothingAndGoesCleanly)
{
    krellix::GameSessionManager manager;
    auto wrapper = std::make_unique<SessionWrapper>(&manager);
    Receiver receiver(*wrapper);
    try {
        // The broken description fails with the parser's message; afterwards start leaves the
        // session idle and no signal fires.
        wrapper->load("tests/krellix2d/data/broken.txt");
        ADD_FAILURE() << "a broken description loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid or unknown tag: Team");
    }
    wrapper->start();
    EXPECT_FALSE(wrapper->getSession()->isRunning());
    QTest::qWait(20);
    EXPECT_TRUE(receiver.events.empty());
    // Destroying the wrapper still removes its session from the manager, though nothing was ever
    // loaded.
    wrapper.reset();
    EXPECT_EQ(manager.getSessionCount(), 0u);
}

TEST(SessionWrapper, DestroyingARunningWrapperStopsAndRemovesItsSession)
{
    krellix::GameSessionManager manager;
    auto wrapper = std::make_unique<SessionWrapper>(&manager);
    auto other = std::make_unique<SessionWrapper>(&manager);
    // Sessions from one manager get consecutive ids.
    EXPECT_EQ(other->getSession()->getId(), wrapper->getSession()->getId() + 1);
    Receiver receiver(*wrapper);
    wrapper->load(ENDLESS);
    wrapper->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.events.size() > 2; }, 20000));
    // Destroying a running wrapper stops and removes its own session, while the other wrapper's
    // session stays registered.
    wrapper.reset();
    EXPECT_EQ(manager.getSessionCount(), 1u);
    EXPECT_NE(manager.findSession(other->getSession()->getId()), nullptr);
}

} // namespace

namespace {

// Makes a run end on an error, as a failing recording would.
class FailingListener : public krellix::GameListener {
public:
    void gameStarted(const krellix::GameInitState&) override {}
    void gameUpdated(const krellix::GameState& state) override
    {
        // Throwing on iteration 5 ends the run with this message as its error; iterations 0 to 5
        // give the six turns the error case expects.
        if (state.iteration == 5)
            throw std::runtime_error("Failed to write replay file /full/disk.krx");
    }
    void gameFinished() override {}
};

TEST(SessionWrapper, TheEndOfARunSaysHowItEnded)
{
    // A turn limit of 0 does not end the endless game, so in those cases only the failing listener
    // or a stop ends the run.
    const struct {
        const char* name;
        std::string game;
        unsigned int seed;
        std::int32_t turnLimit;
        bool failing;
        bool stop;
        krellix::GameResult expected;
    } cases[] = {
        {"a winner", DUEL, 5, 0, false, false,
         [] {
             krellix::GameResult result;
             result.winnerId = 1;
             result.winnerName = "Blue";
             result.turns = 26;
             return result;
         }()},
        {"the turn limit", ENDLESS, 1, 12, false, false,
         [] {
             krellix::GameResult result;
             result.turns = 12;
             result.turnLimitReached = true;
             return result;
         }()},
        {"an error", ENDLESS, 1, 0, true, false,
         [] {
             krellix::GameResult result;
             // The turn whose snapshot the listener failed on is finished and counts.
             result.turns = 6;
             result.error = "Failed to write replay file /full/disk.krx";
             return result;
         }()},
        {"a stop", ENDLESS, 1, 0, false, true,
         [] {
             krellix::GameResult result;
             result.stopped = true;
             return result;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        krellix::GameSessionManager manager;
        SessionWrapper wrapper(&manager);
        std::vector<krellix::GameResult> results;
        QObject::connect(&wrapper, &SessionWrapper::gameFinished,
                         [&](const krellix::GameResult& result) { results.push_back(result); });
        FailingListener failing;
        krellix::GameSession* session = wrapper.getSession();
        session->setLog(nullptr);
        session->setPlacementSeed(c.seed);
        session->setTurnLimit(c.turnLimit);
        // The failing listener is added to the session alongside the wrapper, so its exception
        // ends the run that the wrapper then reports.
        if (c.failing)
            session->addListener(&failing);
        wrapper.load(c.game);
        wrapper.start();
        if (c.stop) {
            QThread::msleep(20);
            wrapper.stop();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }, 20000));
        const krellix::GameResult& result = results.front();
        EXPECT_EQ(result.winnerId, c.expected.winnerId);
        EXPECT_EQ(result.winnerName, c.expected.winnerName);
        EXPECT_EQ(result.error, c.expected.error);
        EXPECT_EQ(result.turnLimitReached, c.expected.turnLimitReached);
        EXPECT_EQ(result.stopped, c.expected.stopped);
        // How many turns a stopped run played depends on how far it got in 20 ms, so that count is
        // not compared.
        if (!c.stop) {
            EXPECT_EQ(result.turns, c.expected.turns);
        }
        QTest::qWait(20);
        // gameFinished must fire exactly once per run, even after a further wait.
        EXPECT_EQ(results.size(), 1u);
    }
}

} // namespace

namespace {

TEST(SessionWrapper, LoadsInTheBackgroundAndSaysHowItWent)
{
    const struct {
        const char* name;
        std::string game;
        QString error;
    } cases[] = {
        {"a game", DUEL, ""},
        {"a broken description", "tests/krellix2d/data/broken.txt", "Invalid or unknown tag: Team"},
        {"a missing file", "tests/krellix2d/data/missing.txt",
         "Failed to open game file tests/krellix2d/data/missing.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        krellix::GameSessionManager manager;
        SessionWrapper wrapper(&manager);
        wrapper.getSession()->setLog(nullptr);
        std::vector<QString> answers;
        QObject::connect(&wrapper, &SessionWrapper::gameLoaded,
                         [&](const QString& error) { answers.push_back(error); });
        // isLoading is true as soon as the load is handed off and false once gameLoaded answers:
        // empty on success, else the error message. The session has a world only after a
        // successful load.
        wrapper.loadInBackground(c.game);
        EXPECT_TRUE(wrapper.isLoading());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 20000));
        EXPECT_FALSE(wrapper.isLoading());
        EXPECT_EQ(answers, std::vector<QString>{c.error});
        EXPECT_EQ(wrapper.getSession()->getWorld() != nullptr, c.error.isEmpty());
    }
}

TEST(SessionWrapper, AWrapperGoneWhileLoadingWaitsForTheLoadAndSaysNothing)
{
    krellix::GameSessionManager manager;
    auto wrapper = std::make_unique<SessionWrapper>(&manager);
    wrapper->getSession()->setLog(nullptr);
    int answers = 0;
    QObject::connect(wrapper.get(), &SessionWrapper::gameLoaded, [&](const QString&) { ++answers; });
    // Destroying the wrapper right after handing off the load waits for the load to finish, emits
    // no gameLoaded, and still removes the session from the manager.
    wrapper->loadInBackground(DUEL);
    wrapper.reset();
    QTest::qWait(20);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(manager.getSessionCount(), 0u);
}

} // namespace
