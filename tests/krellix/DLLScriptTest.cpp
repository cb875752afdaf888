/*
 * Tests DLLScript, which loads a shared library's named entry function and runs it as a robot
 * program. playTurn installs scripts as programs 0 and 1 on a board drawn as text, then resolves
 * one turn. The tests then read each robot's intended shot or move. They cover a sample sniper
 * library, load failures printed to standard error, two libraries exporting the same symbol, and
 * the library being unloaded once no script holds it.
 */
#include "krellix/DLLScript.h"
#include "krellix/TurnResolver.h"

#include "support/Board.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

using krellix::DLLScript;
using krellix::test::Board;

namespace {

// The example libraries are looked for in the examples/robots folder under KRELLIX_BINARY_DIR.
const std::string ROBOTS = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/";

// In these boards, the upper-case robots follow program 0 and the lower-case ones program 1. upper
// is captured by reference, so it must outlive the turn played here.
void playTurn(Board& board, DLLScript& upper, DLLScript* lower = nullptr)
{
    board.setProgram(0, [&upper](krellix::RobotController* c) { upper.execute(c); });
    if (lower)
        board.setProgram(1, [lower](krellix::RobotController* c) { lower->execute(c); });
    krellix::TurnResolver(&board.getWorld()).playTurn();
}

TEST(DLLScript, SniperLibrarySteersItsRobot)
{
    Board board(R"(
        . a . A . b .
    )");
    // Shoot distance 2 puts both a and b, each two columns from A, in range. The damage to b makes
    // it the weaker target.
    board.robotConfig(0).setShootDistance(2);
    board.robot('b')->applyDamage(3);
    DLLScript sniper(ROBOTS + "libsniper.so", "execute");
    ASSERT_TRUE(sniper.isValid());

    playTurn(board, sniper);
    // Both enemies are in range; the weaker one is the target.
    EXPECT_TRUE(board.robot('A')->isShooting());
    EXPECT_EQ(board.robot('A')->getShootCoord(), board.robot('b')->getCoord());
    EXPECT_FALSE(board.robot('A')->isMoving());
}

TEST(DLLScript, LoadFailuresArePrintedAndLeaveItInvalid)
{
    struct Case {
        const char* name;
        std::string path;
        std::string entry;
        std::string firstLine;
        std::string secondLine;
    };
    const std::string missing = ROBOTS + "libmissing.so";
    const std::string noEntry = ROBOTS + "libprobe_no_entry.so";
    // firstLine is only a prefix; the loader's own text follows it. The bare-name case reports
    // "./libc.so.6", so a bare name is opened from the working directory.
    const Case cases[] = {
        {"missing file", missing, "execute", "ERROR: cannot load library " + missing + ": error code: " + missing, ""},
        {"missing entry", noEntry, "execute", "ERROR: cannot load function execute from " + noEntry + ": error code ",
         "Robot main function must be 'void execute(RobotController*)'\n"},
        // A bare name is a file in the working directory, not a search of the library path.
        {"bare name", "libc.so.6", "execute", "ERROR: cannot load library libc.so.6: error code: ./libc.so.6", ""},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        testing::internal::CaptureStderr();
        DLLScript script(failure.path, failure.entry);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(script.isValid());
        // Compares only the leading part of the first line.
        EXPECT_EQ(diagnostics.compare(0, failure.firstLine.size(), failure.firstLine), 0) << diagnostics;
        const std::size_t firstEnd = diagnostics.find('\n');
        ASSERT_NE(firstEnd, std::string::npos);
        // Everything after the first line must match exactly; it is empty except when the entry
        // function is missing.
        EXPECT_EQ(diagnostics.substr(firstEnd + 1), failure.secondLine);
        // The loader's own text follows the fixed words.
        EXPECT_GT(firstEnd, failure.firstLine.size());
    }
}

TEST(DLLScript, LibrariesWithTheSameSymbolsKeepTheirOwn)
{
    Board board(R"(
        . . A . . .
        . . . . b .
    )");
    DLLScript east(ROBOTS + "libprobe_east.so", "execute");
    DLLScript west(ROBOTS + "libprobe_west.so", "execute");
    ASSERT_TRUE(east.isValid());
    ASSERT_TRUE(west.isValid());

    playTurn(board, east, &west);
    EXPECT_EQ(board.robot('A')->getMoveCoord(), board.robot('A')->getCoord().atDirection(krellix::DIR_E));
    EXPECT_EQ(board.robot('b')->getMoveCoord(), board.robot('b')->getCoord().atDirection(krellix::DIR_W));
}

TEST(DLLScript, LibraryIsUnloadedWithTheLastProgram)
{
    const std::string path = ROBOTS + "libprobe_east.so";
    {
        DLLScript first(path, "execute");
        DLLScript second(path, "execute");
        // The loader loads a file once and hands out the same handle.
        EXPECT_EQ(first.getLibraryHandle(), second.getLibraryHandle());
        // A dlopen with RTLD_NOLOAD succeeds only for a library already loaded, and it adds a
        // reference. The dlclose below gives that reference back, so the final check depends only
        // on the two scripts.
        EXPECT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        dlclose(first.getLibraryHandle());
    }
    // Once both scripts are destroyed at the closing brace, the library is no longer loaded.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
