// The window with replay files and seeds: opening a replay by its content,
// saving the recorded battle, damaged and cut files, and games opened with a seed.
#include "MainWindow.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"
#include "krellix/Version.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/ReplayFeeder.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "support/ModalBoxWatcher.h"
#include "support/Replays.h"
#include "support/Snapshots.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using krellix2d::test::action;
using krellix2d::test::FileDialogAnswer;
using krellix2d::test::InputDialogAnswer;
using krellix2d::test::loaded;
using krellix2d::test::ModalBoxWatcher;
using krellix2d::test::oneTeamLeft;
using krellix2d::test::openWindow;
using krellix2d::test::replayMetadata;
using krellix2d::test::titleIteration;
using krellix2d::test::waitFor;
using krellix2d::test::walk;
using krellix2d::test::writeReplay;

namespace {

const QString DUEL = "tests/krellix2d/data/duel.txt";

// Appends one chunk after those already in the file: a header of four 32-bit fields, each written
// least significant byte first, then the compressed payload. The checksum is taken over the
// compressed bytes, so it matches whatever the raw content is.
void appendChunk(const std::string& path, std::uint32_t type, const std::vector<std::uint8_t>& raw)
{
    const std::vector<std::uint8_t> compressed = krellix::ReplayCodec::compress(raw);
    std::uint8_t header[krellix::ReplayCodec::CHUNK_HEADER_SIZE];
    // Field order is chunk type, compressed size, raw size, checksum; both sizes are narrowed to
    // 32 bits.
    const std::uint32_t fields[] = {type, static_cast<std::uint32_t>(compressed.size()),
                                    static_cast<std::uint32_t>(raw.size()), krellix::ReplayCodec::checksum(compressed)};
    for (int field = 0; field < 4; ++field)
        for (int byte = 0; byte < 4; ++byte)
            header[field * 4 + byte] = static_cast<std::uint8_t>(fields[field] >> (8 * byte));
    // Append mode puts the chunk after everything writeReplay already wrote.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(compressed.size()));
}

// Copies each frame the player holds, in order, so a recording can be compared by value with the
// frames it came from.
std::vector<krellix::GameState> recorded(const krellix2d::Player& player)
{
    std::vector<krellix::GameState> frames;
    for (int i = 0; i < player.getFrameCount(); ++i)
        frames.push_back(*player.getFrame(i));
    return frames;
}

class MainWindowReplayTest : public ::testing::Test {
protected:
    // The directory is checked first because every test writes its files there.
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ASSERT_NO_FATAL_FAILURE(openWindow(window));
    }

    // std::string paths feed writeReplay and the std file streams; QString callers use
    // directory.filePath directly.
    std::string file(const char* name) const { return directory.filePath(name).toStdString(); }

    // Every frame has been read and the window has heard of it.
    bool replayFullyRead() const
    {
        // Both a replay feeder and a recording must exist; the && chain keeps isFinished from
        // being called on a null recording.
        return window->getReplayFeeder() && window->getRecording() && window->getRecording()->isFinished();
    }

    bool waitForSave() const
    {
        // Saving runs off the GUI thread, so its results can be checked only once isSavingReplay
        // turns false.
        return waitFor([&] { return !window->isSavingReplay(); });
    }

    QTemporaryDir directory;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowReplayTest, OpensAReplayByItsContentAndPlaysItWithoutASession)
{
    const std::vector<krellix::GameState> frames = walk(40);
    // Not named like a replay: the content decides.
    const std::string path = file("battle.dat");
    writeReplay(path, frames);
    window->openFile(QString::fromStdString(path));

    // No session wrapper even right after openFile: the file is taken for a replay, not a game
    // description, before any frame has been read.
    EXPECT_EQ(window->getSessionWrapper(), nullptr);
    ASSERT_TRUE(waitFor([&] { return replayFullyRead(); }));
    // 4242 is the seed writeReplay uses when none is passed, as the explicit 4242 in later calls
    // shows.
    EXPECT_EQ(window->getSeedLabel()->text(), "Seed: 4242");
    EXPECT_EQ(window->getReplayMetadata(), replayMetadata(4242));
    // 40 frames make 39 turns, frame 0 being the start.
    EXPECT_EQ(window->getRunStateLabel()->text(), "Replay of 39 turns");
    EXPECT_EQ(recorded(*window->getPlayer()), frames);
    EXPECT_EQ(window->getScene()->getTeamName(1), "Blue");
    EXPECT_EQ(window->getScene()->getGameField()->getCells().size(), 49u);

    // Played back with the usual controls.
    window->getFpsSlider()->setValue(100);
    // With the fps slider at 100, playback runs on to the last frame, index 39.
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) == 39; }));
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1: iteration 39 of 40").arg(krellix::KRELLIX_VERSION));
    action(*window, "actionPause")->trigger();
    window->getFrameSlider()->setValue(7);
    EXPECT_EQ(titleIteration(*window), 7);
    action(*window, "actionPrev")->trigger();
    EXPECT_EQ(titleIteration(*window), 6);
    // Blue's robot stands at row 4, column 4 in frame 6.
    EXPECT_TRUE(window->getScene()->findObjectAt(window->getScene()->getCellPosition(krellix2d::test::rc(4, 4))) ==
                krellix2d::ObjectRef::robot(1));

    // Restart reads the replay again.
    action(*window, "actionRestart")->trigger();
    // Still no session after Restart, and all 40 frames come back.
    EXPECT_EQ(window->getSessionWrapper(), nullptr);
    ASSERT_TRUE(waitFor([&] { return replayFullyRead(); }));
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 40);
}

TEST_F(MainWindowReplayTest, SavedBattleReopensWithTheSameFrames)
{
    window->openFile(DUEL);
    // Or fewer, when the game ends sooner.
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() >= 40 || oneTeamLeft(*window); }));
    action(*window, "actionStop")->trigger();
    QTest::qWait(50); // the last queued frames arrive
    const std::vector<krellix::GameState> played = recorded(*window->getPlayer());
    // The seed is read from the live session so the saved metadata can be checked against it.
    const unsigned int seed = window->getSessionWrapper()->getSession()->getWorld()->getPlacementSeed();

    const QString path = directory.filePath("duel.krx");
    {
        // Scoped so the answer serves only this save dialog; it records the caption, filters and
        // selection the dialog was given.
        FileDialogAnswer answer(path);
        action(*window, "actionSaveReplay")->trigger();
        EXPECT_EQ(answer.caption, "Save replay");
        EXPECT_EQ(answer.filters.value(0), "Replays (*.krx)");
        EXPECT_TRUE(answer.selected.value(0).endsWith("/duel.krx")) << answer.selected.value(0).toStdString();
    }
    // Saved off the GUI thread, then confirmed in the status bar.
    ASSERT_TRUE(waitForSave());
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".part"));
    // The path is shown with the platform's separators.
    EXPECT_EQ(window->getSaveLabel()->text(), "Replay saved: " + QDir::toNativeSeparators(path));

    krellix::ReplayReader reader(path.toStdString());
    // A replay saved this way reads back as a complete recording, not an interrupted one.
    EXPECT_FALSE(reader.isInterrupted());
    const krellix::ReplayMetadata& saved = reader.getMetadata();
    EXPECT_EQ(saved.gameFile, DUEL.toStdString());
    ASSERT_EQ(saved.teams.size(), 2u);
    EXPECT_EQ(saved.teams[0], (krellix::ReplayTeam{0, "Red", "bot"}));
    EXPECT_EQ(saved.teams[1], (krellix::ReplayTeam{1, "Blue", "smartbot"}));
    EXPECT_EQ(saved.seed, seed);
    // The date must be UTC in the form year-month-day, T, hour:minute:second, then Z with nothing
    // after it.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(saved.date))
                    .hasMatch())
        << saved.date;
    EXPECT_EQ(saved.krellixVersion, krellix::KRELLIX_VERSION);

    window->openFile(path);
    ASSERT_TRUE(waitFor([&] { return replayFullyRead(); }));
    // Reopened, the saved file gives exactly the frames played, and the seed label comes from its
    // metadata.
    EXPECT_EQ(recorded(*window->getPlayer()), played);
    EXPECT_EQ(window->getSeedLabel()->text(), QString("Seed: %1").arg(seed));

    // A replay saved again from the replay is the same battle.
    const QString again = directory.filePath("again.krx");
    // saveReplay returns once the save has started, so waitForSave is needed before the file can
    // be read.
    ASSERT_TRUE(window->saveReplay(again));
    ASSERT_TRUE(waitForSave());
    krellix::ReplayReader copy(again.toStdString());
    // Equal metadata, date included: saving from a replay keeps the original date, game file and
    // teams instead of making new ones.
    EXPECT_EQ(copy.getMetadata(), saved);
    EXPECT_EQ(copy.getFrameCount(), static_cast<int>(played.size()));
    // Besides the count, only the last frame is decoded and compared.
    EXPECT_EQ(copy.readFrame(copy.getFrameCount() - 1), played.back());
}

TEST_F(MainWindowReplayTest, SavingWithoutABattleOrToAnUnwritablePlaceShowsTheError)
{
    ModalBoxWatcher boxes;
    // With nothing open the save fails at once: false, one error box and no file.
    EXPECT_FALSE(window->saveReplay(directory.filePath("nothing.krx")));
    ASSERT_EQ(boxes.getBoxes().size(), 1u);
    EXPECT_EQ(boxes.getBoxes().back().title, "Error");
    EXPECT_FALSE(QFile::exists(directory.filePath("nothing.krx")));

    writeReplay(file("short.krx"), walk(3));
    window->openFile(directory.filePath("short.krx"));
    ASSERT_TRUE(waitFor([&] { return replayFullyRead(); }));
    const QString unwritable = directory.filePath("missing-directory/out.krx");
    // The missing directory is found only while saving off the GUI thread, so saveReplay still
    // returns true and the error box appears later.
    EXPECT_TRUE(window->saveReplay(unwritable));
    ASSERT_TRUE(waitForSave());
    ASSERT_TRUE(waitFor([&] { return boxes.getBoxes().size() == 2u; }));
    // The save label stays empty when the save failed.
    EXPECT_EQ(window->getSaveLabel()->text(), "");
    EXPECT_TRUE(boxes.getBoxes().back().text.startsWith("Failed to create replay file"))
        << boxes.getBoxes().back().text.toStdString();
}

TEST_F(MainWindowReplayTest, DamagedReplaysShowTheErrorAndLeaveTheWindowUsable)
{
    ModalBoxWatcher boxes;
    // A flipped byte inside a frame: refused when opened.
    const std::string flipped = file("flipped.krx");
    writeReplay(flipped, walk(10));
    {
        std::fstream bytes(flipped, std::ios::binary | std::ios::in | std::ios::out);
        // Overwrites a single byte six bytes before the end, inside a frame's data, so the file no
        // longer passes its check when opened.
        bytes.seekp(-6, std::ios::end);
        const char garbage = 0x5a;
        bytes.write(&garbage, 1);
    }
    window->openFile(QString::fromStdString(flipped));
    ASSERT_TRUE(waitFor([&] { return boxes.getBoxes().size() == 1u; }));
    EXPECT_EQ(boxes.getBoxes()[0].title, "Error");
    EXPECT_TRUE(boxes.getBoxes()[0].text.startsWith("Damaged replay file " + QString::fromStdString(flipped)))
        << boxes.getBoxes()[0].text.toStdString();
    // The refused replay leaves no frames and no session.
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 0);
    EXPECT_EQ(window->getSessionWrapper(), nullptr);

    // A frame that passes its checksum but does not decode: the frames
    // before it play, then the error is shown once.
    const std::string garbled = file("garbled.krx");
    // Five whole frames are written; appendChunk then adds a delta frame of 64 bytes of 0xff that
    // compresses and checksums correctly but does not decode.
    writeReplay(garbled, walk(5), 4242, false);
    appendChunk(garbled, krellix::ReplayCodec::CHUNK_DELTA_FRAME, std::vector<std::uint8_t>(64, 0xff));
    window->openFile(QString::fromStdString(garbled));
    ASSERT_TRUE(waitFor([&] { return boxes.getBoxes().size() == 2u; }));
    EXPECT_EQ(boxes.getBoxes()[1].title, "Error");
    EXPECT_TRUE(boxes.getBoxes()[1].text.startsWith("Damaged replay file")) << boxes.getBoxes()[1].text.toStdString();
    // The five frames before the bad chunk are kept and playable.
    EXPECT_EQ(recorded(*window->getPlayer()), walk(5));
    // After a further 30 ms there are still only two boxes: the decoding error is not reported
    // again.
    QTest::qWait(30);
    EXPECT_EQ(boxes.getBoxes().size(), 2u);

    // A file that is no replay and no game description: its bytes are named, not shown.
    std::ofstream(file("foreign.krx")) << "PK\x03\x04 not a game";
    // The file is read as a game description, so loading finishes with a parse error whose message
    // names the control character by its escape rather than showing the raw byte.
    window->openFile(directory.filePath("foreign.krx"));
    ASSERT_TRUE(loaded(*window));
    ASSERT_EQ(boxes.getBoxes().size(), 3u);
    EXPECT_EQ(boxes.getBoxes()[2].text,
              "Control character \\x03 in line 1 of game file " + directory.filePath("foreign.krx"));

    // After three failed opens the duel still loads and plays past iteration 2 with no new box.
    window->openFile(DUEL);
    window->getFpsSlider()->setValue(100);
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 2; }));
    EXPECT_EQ(boxes.getBoxes().size(), 3u);
}

TEST_F(MainWindowReplayTest, AnInterruptedReplayShowsItsCompleteFramesAndSaysWhereItEnds)
{
    const std::string path = file("cut.krx");
    // Twelve frames are written; cutting three bytes off the end, inside the last frame's chunk,
    // leaves 11 complete frames.
    writeReplay(path, walk(12), 4242, false);
    // Cut inside the last frame's chunk, as a killed game leaves it.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
    ModalBoxWatcher boxes;
    window->openFile(QString::fromStdString(path));
    // The wait covers the notice as well as the frames, with the label checked relative to the
    // window through isVisibleTo.
    ASSERT_TRUE(waitFor([&] { return replayFullyRead() && window->getNoticeLabel()->isVisibleTo(window.get()); }));
    const std::vector<krellix::GameState> all = walk(12);
    EXPECT_EQ(recorded(*window->getPlayer()), std::vector<krellix::GameState>(all.begin(), all.end() - 1));
    // The last complete frame has index 10, which the notice gives as the turn the replay ends at;
    // no error box is shown.
    EXPECT_EQ(window->getNoticeLabel()->text(), "Replay ends at turn 10: the recording was interrupted");
    EXPECT_TRUE(boxes.getBoxes().empty());

    // A finished recording opens without a word.
    writeReplay(file("whole.krx"), walk(12));
    window->openFile(directory.filePath("whole.krx"));
    ASSERT_TRUE(waitFor([&] { return replayFullyRead(); }));
    // The short wait gives a late notice time to appear before checking that it stays hidden.
    QTest::qWait(30);
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 12);
    EXPECT_FALSE(window->getNoticeLabel()->isVisibleTo(window.get()));
    EXPECT_TRUE(boxes.getBoxes().empty());
}

TEST_F(MainWindowReplayTest, OpenWithSeedTwiceGivesTheSameFirstFrames)
{
    // Absolute, so the file dialog is answered with a full path.
    const QString duel = QDir::current().absoluteFilePath(DUEL);
    std::vector<std::vector<krellix::GameState>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        FileDialogAnswer file(duel);
        // The seed text has spaces around it; the label afterwards shows 977, so they are trimmed.
        InputDialogAnswer seed("  977 ");
        action(*window, "actionOpenWithSeed")->trigger();
        EXPECT_TRUE(seed.asked);
        // On the second run the dialog offers the seed currently shown; before any seed was used
        // it offers empty text.
        EXPECT_EQ(seed.offered, run == 0 ? "" : "977") << "offers the seed shown";
        ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() >= 5; }));
        action(*window, "actionStop")->trigger();
        QTest::qWait(20);
        EXPECT_EQ(window->getSeedLabel()->text(), "Seed: 977");
        EXPECT_EQ(window->getReplayMetadata().seed, 977u);
        std::vector<krellix::GameState> frames = recorded(*window->getPlayer());
        // After Stop the two runs can hold different numbers of frames, so each is cut to its
        // first five before they are compared.
        frames.resize(5);
        runs.push_back(frames);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // The duel's first frame holds 3 bases.
    EXPECT_EQ(runs[0][0].bases.size(), 3u);

    // Restart keeps the seed.
    action(*window, "actionRestart")->trigger();
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() >= 1; }));
    // Frame 0 after Restart equals the seeded runs' first frame, and the label still names 977.
    EXPECT_EQ(*window->getPlayer()->getFrame(0), runs[0][0]);
    EXPECT_EQ(window->getSeedLabel()->text(), "Seed: 977");
}

TEST_F(MainWindowReplayTest, AnInvalidOrCancelledSeedOpensNothing)
{
    const QString duel = QDir::current().absoluteFilePath(DUEL);
    ModalBoxWatcher boxes;
    // Each text is refused with an error box naming it: not a number, negative, 4294967296 one
    // above the 32-bit unsigned maximum, and empty text, which differs from a cancel.
    for (const char* text : {"abc", "-1", "4294967296", ""}) {
        SCOPED_TRACE(text);
        FileDialogAnswer file(duel);
        InputDialogAnswer seed(text);
        action(*window, "actionOpenWithSeed")->trigger();
        ASSERT_FALSE(boxes.getBoxes().empty());
        EXPECT_EQ(boxes.getBoxes().back().text, QString("Invalid seed ") + text);
    }
    {
        FileDialogAnswer file(duel);
        // A null QString cancels the dialog without a box, so there are four boxes in all.
        InputDialogAnswer cancel(QString{});
        action(*window, "actionOpenWithSeed")->trigger();
        EXPECT_TRUE(cancel.asked);
    }
    EXPECT_EQ(boxes.getBoxes().size(), 4u);
    // Nothing was opened, so there is no player, and no last_open_dir setting is stored.
    EXPECT_EQ(window->getPlayer(), nullptr);
    EXPECT_FALSE(QSettings().contains("last_open_dir"));

    // The largest seed is a seed.
    FileDialogAnswer file(duel);
    // 4294967295 is the largest 32-bit unsigned value and is accepted whole, as the world's
    // placement seed shows.
    InputDialogAnswer seed("4294967295");
    action(*window, "actionOpenWithSeed")->trigger();
    ASSERT_TRUE(loaded(*window));
    EXPECT_EQ(window->getSeedLabel()->text(), "Seed: 4294967295");
    EXPECT_EQ(window->getSessionWrapper()->getSession()->getWorld()->getPlacementSeed(), 4294967295u);
}

} // namespace
