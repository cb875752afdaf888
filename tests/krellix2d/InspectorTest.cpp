/*
 * Checks the inspector against a ten-frame battle built in memory. The fixture feeds every frame
 * to a player and then hands the scene and player to the inspector. Each test selects a robot or
 * base at one frame and moves to other frames with showFrame. It then reads back the status line,
 * the presence flag, the field names and the field texts. The cases cover a robot followed through
 * its life and after it vanishes, a robot not yet built, a captured base, and a cleared selection.
 */
#include "krellix2d/Inspector.h"
#include "krellix2d/Player.h"
#include "krellix2d/Scene.h"
#include "support/Snapshots.h"
#include "support/TemporaryRecording.h"

#include <QGraphicsView>

#include <gtest/gtest.h>

using krellix2d::Inspector;
using krellix2d::ObjectRef;
using krellix2d::test::base;
using krellix2d::test::initState;
using krellix2d::test::rc;
using krellix2d::test::robot;

namespace {

// A short battle, one row per frame (iteration = row):
//   robot 4 (Blue) walks east in frames 0-5 and is gone from frame 6 on;
//   robot 9 (Red) is built in frame 3 and stays;
//   base 1 is Red's until frame 4, then Blue's.
std::vector<krellix::GameState> battle()
{
    // Frames are pushed in iteration order, so a frame's index in the vector equals its iteration
    // number.
    std::vector<krellix::GameState> frames;
    for (int i = 0; i < 10; ++i) {
        krellix::GameState frame;
        frame.iteration = i;
        if (i <= 5) {
            // Hitpoints fall by one per frame, from 10 in frame 0 to 5 in frame 5, and the move
            // target is always one column ahead of the position.
            krellix::RobotState walker = robot({4, 1, rc(2, 1 + i), 10 - i});
            walker.moving = true;
            walker.moveCoord = rc(2, 2 + i);
            walker.shooting = i == 5;
            walker.shootCoord = rc(3, 3);
            // Transmitting is set only on odd frames, so frame 0 reads "no" and frame 5 reads
            // "yes".
            walker.transmitting = i % 2 == 1;
            walker.workUsed = 100 + i;
            walker.budgetExceeded = i == 5;
            // Only the last frame carries a budget overrun and debug text, a non-ASCII UTF-8
            // string; earlier frames leave the text empty.
            walker.debugText = i == 5 ? "cornered \xE2\x80\x94 last stand" : "";
            frame.robots.push_back(walker);
        }
        if (i >= 3)
            frame.robots.push_back(robot({9, 0, rc(5, 5)}));
        // Team 0 is Red and team 1 is Blue, following the order of names given to initState, so
        // the base changes hands between frames 3 and 4; only frame 3 has an attacker.
        krellix::BaseState captured = base(1, i < 4 ? 0 : 1, rc(0, 0));
        captured.attackTeamId = i == 3 ? 1 : -1;
        frame.bases.push_back(captured);
        frames.push_back(frame);
    }
    return frames;
}

// Members are built in declaration order, and the fixture relies on it: the scene takes the view's
// address and the player takes the recording's frames, so the view and the recording must come
// first.
class InspectorTest : public ::testing::Test {
protected:
    InspectorTest()
    {
        // The scene is initialised before any frame is fed, and setGame runs last so the inspector
        // sees a player that already holds all ten frames.
        scene.init(initState(10, 10, {"Red", "Blue"}));
        for (const krellix::GameState& frame : battle())
            player.newFrame(frame);
        inspector.setGame(&scene, &player);
    }

    QGraphicsView view;
    krellix2d::Scene scene{&view};
    krellix2d::test::TemporaryRecording recording;
    krellix2d::Player player{recording.frames};
    Inspector inspector;
};

TEST_F(InspectorTest, ShowsEveryFieldOfTheSelectedRobot)
{
    inspector.select(ObjectRef::robot(4), 5);
    EXPECT_EQ(inspector.getStatus(), "Robot 4 (Blue)");
    EXPECT_TRUE(inspector.isPresent());
    EXPECT_EQ(inspector.getFieldNames(),
              (QStringList{"Id", "Team", "Coord", "Hitpoints", "Max hitpoints", "Damage", "Cooldown", "Max cooldown",
                           "Move coord", "Shoot coord", "Is transmitting", "View distance", "Shoot distance",
                           "Transmit distance", "Work used", "Debug text"}));
    // These are the values at frame 5, where rc(2, 6) reads "(6, 2)" because the column is shown
    // first. Damage, cooldowns and distances are not set by battle() and come from what robot()
    // fills in.
    const struct {
        const char* field;
        const char* value;
    } expected[] = {
        {"Id", "4"},
        {"Team", "Blue"},
        {"Coord", "(6, 2)"},
        {"Hitpoints", "5"},
        {"Max hitpoints", "10"},
        {"Damage", "0"},
        {"Cooldown", "0"},
        {"Max cooldown", "3"},
        {"Move coord", "(7, 2)"},
        {"Shoot coord", "(3, 3)"},
        {"Is transmitting", "yes"},
        {"View distance", "5"},
        {"Shoot distance", "3"},
        {"Transmit distance", "4"},
    };
    // The streamed field name labels any mismatch.
    for (const auto& e : expected)
        EXPECT_EQ(inspector.getField(e.field), e.value) << e.field;
}

TEST_F(InspectorTest, FollowsTheRobotAndReportsItsDestruction)
{
    inspector.select(ObjectRef::robot(4), 0);
    EXPECT_EQ(inspector.getField("Coord"), "(1, 2)");
    // Frame 0 has no shot, so the inspector keeps the field and shows "none", and 100 work units
    // read "100 steps".
    EXPECT_EQ(inspector.getField("Shoot coord"), "none");
    EXPECT_EQ(inspector.getField("Is transmitting"), "no");
    EXPECT_EQ(inspector.getField("Work used"), "100 steps");
    EXPECT_EQ(inspector.getField("Debug text"), "");
    inspector.showFrame(2);
    EXPECT_EQ(inspector.getField("Coord"), "(3, 2)");
    EXPECT_EQ(inspector.getField("Hitpoints"), "8");

    // Straight to a late frame: the last appearance is found, not guessed.
    inspector.showFrame(9);
    // Robot 4's last frame is 5, so the status names iteration 5 and the fields keep their frame-5
    // values.
    EXPECT_FALSE(inspector.isPresent());
    EXPECT_EQ(inspector.getStatus(), "Robot 4 (Blue): destroyed in iteration 5");
    EXPECT_EQ(inspector.getField("Coord"), "(6, 2)");
    // Frame 6, the first frame without the robot, gives the same status as frame 9.
    inspector.showFrame(6);
    EXPECT_EQ(inspector.getStatus(), "Robot 4 (Blue): destroyed in iteration 5");

    // Back into its life, it is followed again.
    inspector.showFrame(4);
    EXPECT_TRUE(inspector.isPresent());
    EXPECT_EQ(inspector.getStatus(), "Robot 4 (Blue)");
    EXPECT_EQ(inspector.getField("Coord"), "(5, 2)");
}

TEST_F(InspectorTest, ARobotSelectedLaterIsNotBuiltInEarlierFrames)
{
    inspector.select(ObjectRef::robot(9), 7);
    EXPECT_EQ(inspector.getStatus(), "Robot 9 (Red)");
    inspector.showFrame(1);
    EXPECT_FALSE(inspector.isPresent());
    // Before its first frame, the status drops the team name and no fields are listed.
    EXPECT_EQ(inspector.getStatus(), "Robot 9: not built yet");
    EXPECT_TRUE(inspector.getFieldNames().isEmpty());
    inspector.showFrame(3);
    // Frame 3 is the first frame with robot 9, placed at rc(5, 5).
    EXPECT_EQ(inspector.getField("Coord"), "(5, 5)");
}

TEST_F(InspectorTest, BaseFieldsFollowItsCapture)
{
    inspector.select(ObjectRef::base(1), 3);
    EXPECT_EQ(inspector.getStatus(), "Base 1 (Red)");
    EXPECT_EQ(inspector.getFieldNames().back(), "Attack team");
    // In frame 3 the attacker id is 1, shown by its team name; from frame 4 the id is -1 and reads
    // "none".
    EXPECT_EQ(inspector.getField("Attack team"), "Blue");
    // A field that robots have but bases lack gives a null string rather than an empty one.
    EXPECT_TRUE(inspector.getField("Move coord").isNull());
    inspector.showFrame(4);
    EXPECT_EQ(inspector.getStatus(), "Base 1 (Blue)");
    EXPECT_EQ(inspector.getField("Team"), "Blue");
    EXPECT_EQ(inspector.getField("Attack team"), "none");
}

TEST_F(InspectorTest, ClearingOrANewGameForgetsTheSelection)
{
    inspector.select(ObjectRef::robot(4), 1);
    inspector.clearSelection();
    EXPECT_TRUE(inspector.getSelection().isNone());
    EXPECT_EQ(inspector.getStatus(), "Click a robot or base to inspect it.");
    EXPECT_TRUE(inspector.getFieldNames().isEmpty());
    // Moving to another frame after clearing brings no selection back.
    inspector.showFrame(2);
    EXPECT_TRUE(inspector.getFieldNames().isEmpty());

    inspector.select(ObjectRef::robot(4), 1);
    // Dropping the game clears the selection too, and showFrame with no game shows nothing.
    inspector.setGame(nullptr, nullptr);
    EXPECT_TRUE(inspector.getSelection().isNone());
    inspector.showFrame(2);
    EXPECT_TRUE(inspector.getFieldNames().isEmpty());
}

} // namespace
