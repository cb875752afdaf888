// The viewer runs native libraries sandboxed unless Game > Native libraries
// says otherwise, and shows a team's forfeit in its window.

#include "MainWindow.h"
#include "NativeLibraryMenu.h"
#include "krellix/DLLScript.h"
#include "krellix/GameSession.h"
#include "krellix/ScriptRegistry.h"
#include "krellix2d/Player.h"
#include "krellix2d/SessionWrapper.h"
#include "robothost/SandboxedLibrary.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

using krellix2d::test::loaded;
using krellix2d::test::openWindow;
using krellix2d::test::titleIteration;
using krellix2d::test::waitFor;

namespace {

// Both paths are built from the build directory that KRELLIX_BINARY_DIR names.
const QString SNIPER = QString(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";
const QString CRASHING = QString(KRELLIX_BINARY_DIR) + "/tests/data/robots/libhostile_null_dereference.so";

// Writes a game file into the temporary directory that puts the given library in team Evil against
// team Good running bot. The file is truncated, so an earlier run's file of the same name is
// replaced. Returns the file's path.
QString gameWith(const QString& library, const QString& name)
{
    const QString path = QDir::temp().filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(
        ("config examples/configs/standard.cfg\nteam Evil " + library + "\nteam Good bot\nrmap 24 16 2 0\n").toUtf8());
    return path;
}

class NativeLibrariesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp, and with it the test, if openWindow fails a fatal
        // assertion.
        ASSERT_NO_FATAL_FAILURE(openWindow(window));
    }

    // Finds the program that the current session registered under the library's path. The tests
    // cast it to tell which loader was used.
    krellix::Script* programOfTheGame(const QString& library)
    {
        return window->getSessionWrapper()->getSession()->getScripts().find(library.toStdString());
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(NativeLibrariesTest, SandboxedUnlessTheMenuSaysInProcessAndTheChoiceIsKept)
{
    auto* menu = window->findChild<QMenu*>("menuNative");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Native libraries");
    QAction* inProcess = window->getNativeLibraryMenu()->getInProcessAction();
    EXPECT_EQ(inProcess->text(), "Run in process (unsafe)");
    EXPECT_FALSE(inProcess->isChecked());

    const QString game = gameWith(SNIPER, "native-sniper.txt");
    window->openFile(game);
    ASSERT_TRUE(loaded(*window));
    // With the in-process action unchecked, the program must be a SandboxedLibrary. dynamic_cast
    // gives null for any other type.
    EXPECT_NE(dynamic_cast<robothost::SandboxedLibrary*>(programOfTheGame(SNIPER)), nullptr);

    // Triggering the checkable action turns it on and stores true under native/in_process.
    // Reopening the same game must then load the library as a DLLScript.
    inProcess->trigger();
    EXPECT_TRUE(QSettings().value("native/in_process").toBool());
    window->openFile(game);
    ASSERT_TRUE(loaded(*window));
    EXPECT_NE(dynamic_cast<krellix::DLLScript*>(programOfTheGame(SNIPER)), nullptr);

    // A new window finds the choice and the limits where they were left.
    QSettings().setValue("native/turn_deadline_ms", 250);
    QSettings().setValue("native/memory_mib", 10); // below what a host needs: the default stays
    // The old window is destroyed first. The new MainWindow must read the menu's choice and limits
    // back from QSettings.
    window.reset();
    window = std::make_unique<MainWindow>();
    const krellix::NativeLibrarySettings settings = window->getNativeLibraryMenu()->getSettings();
    EXPECT_TRUE(settings.inProcess);
    // The deadline of 250 is accepted as stored.
    EXPECT_EQ(settings.turnDeadlineMs, 250);
    EXPECT_EQ(settings.memoryMiB, krellix::NativeLibrarySettings::DEFAULT_MEMORY_MIB);
}

TEST_F(NativeLibrariesTest, AForfeitShowsInTheWindowFromItsTurnOn)
{
    window->openFile(gameWith(CRASHING, "native-crash.txt"));
    ASSERT_TRUE(loaded(*window));
    QLabel* notice = window->getForfeitLabel();
    ASSERT_NE(notice, nullptr);
    // Waits for more than five recorded frames and an iteration in the title, so frame 4 exists
    // before the slider is moved.
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() > 5 && titleIteration(*window) >= 0; }));
    if (window->getPlayer()->isPlaying())
        window->getPlayer()->pause(); // a toggle: it would start a player that has stopped
    // The slider's range follows the recording a moment later.
    ASSERT_TRUE(waitFor([&] { return window->getFrameSlider()->maximum() >= 4; }));
    // At frame 1 the notice must be hidden. At frame 4 it must show the team, the library's path,
    // the turn and the cause.
    window->getFrameSlider()->setValue(1);
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getCurrentIndex() == 1; }));
    EXPECT_TRUE(notice->isHidden()) << notice->text().toStdString();
    window->getFrameSlider()->setValue(4);
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getCurrentIndex() == 4; }));
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(),
              "Team Evil (" + CRASHING + ") forfeited in turn 2: its library crashed (segmentation fault)");
}

} // namespace
