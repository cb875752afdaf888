// The engine reads a host's answer as it would a damaged file: anything that
// does not parse, or that claims what the controller would have refused,
// makes the team forfeit and leaves every robot as it was sent.

#include "robothost/SandboxedLibrary.h"
#include "robothost/SandboxedTeam.h"
#include "robothost/Wire.h"

#include "krellix/GameWorld.h"
#include "krellix/RectangularGameMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using krellix::Coord;
using krellix::GameRobot;

// Feeds hand-built TurnDone payloads straight to SandboxedTeam::applyTurnDone on a fresh
// ReplyBoard and checks whether it accepts them or names a problem. encode writes one record per
// robot in the order flags, move, shoot, memory, message, text, and cuts off the frame header.
// ReplyBoard starts a sniper team through SandboxedLibrary::startTeam and encodes a turn for its
// two robots before any reply is applied. The first test checks that a sound reply lands on both
// robots. The second runs a table of damaged or impossible payloads, each on a new board, and
// requires the named problem with both robots untouched. SNIPER is only the library the team is
// started with.
const std::string SNIPER = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";

// One robot's answer; the tests expect the flags to decide which of the other fields take effect.
struct Reply {
    std::uint32_t flags = 0;
    Coord move;
    Coord shoot;
    std::vector<std::int32_t> memory;
    std::vector<std::int32_t> message;
    std::string text;
};

std::vector<std::uint8_t> encode(const std::vector<Reply>& replies)
{
    robothost::WireWriter out;
    out.begin(robothost::Message::TurnDone);
    for (const Reply& reply : replies) {
        out.u32(reply.flags);
        out.i32(reply.move.getX());
        out.i32(reply.move.getY());
        out.i32(reply.shoot.getX());
        out.i32(reply.shoot.getY());
        out.ints(reply.memory.data(), reply.memory.size());
        out.ints(reply.message.data(), reply.message.size());
        out.text(reply.text);
    }
    out.finish();
    // Drops FRAME_HEADER_SIZE bytes from the front, because applyTurnDone takes only the message
    // body.
    return std::vector<std::uint8_t>(out.data() + robothost::FRAME_HEADER_SIZE, out.data() + out.size());
}

// Two robots of a team, one ready to shoot and one whose weapon cools down;
// a base east of the first, the map's edge west of it.
class ReplyBoard {
public:
    // x is 0, so the cell west of READY is off the map; the constructor puts the base east of it.
    static constexpr Coord READY{0, 1};
    static constexpr Coord COOLING{2, 3};

    ReplyBoard() : library(SNIPER, "execute", krellix::NativeLibrarySettings())
    {
        world.setMap(std::make_shared<krellix::RectangularGameMap>(10, 6));
        team = world.addTeam("Evil", &library);
        auto config = std::make_shared<krellix::RobotConfig>();
        config->setMemorySize(3);
        config->setMessageSize(2);
        config->setShootDistance(2);
        team->setRobotConfig(config);
        world.addBase(team, READY.atDirection(krellix::DIR_E));
        ready = world.addRobot(team, READY);
        cooling = world.addRobot(team, COOLING);
        // Keeps its hitpoints and sets the second counter to 2, which the cases treat as a weapon
        // still cooling down.
        cooling->setCounters(cooling->getHitpoints(), 2);
        batch = library.startTeam(*team, *world.getMap());
        // Null if startTeam returned another kind of batch; every test asserts on it before use.
        sandboxed = dynamic_cast<robothost::SandboxedTeam*>(batch.get());
        if (sandboxed)
            sandboxed->encodeTurn({ready, cooling}, 0);
    }

    robothost::SandboxedLibrary library;
    krellix::GameWorld world;
    krellix::Team* team = nullptr;
    GameRobot* ready = nullptr;
    GameRobot* cooling = nullptr;
    std::unique_ptr<krellix::TeamBatch> batch;
    robothost::SandboxedTeam* sandboxed = nullptr;
};

// The state before any reply, where only the first slot of memory and of the message is checked.
bool untouched(const GameRobot& robot)
{
    return !robot.isMoving() && !robot.isShooting() && !robot.isTransmitting() && robot.getMoveCoord() == Coord() &&
           robot.getShootCoord() == Coord() && robot.getMemory()->read(0) == 0 && robot.getOwnMessage()->read(0) == 0 &&
           robot.getDebugText().empty();
}

TEST(TurnReply, ASoundAnswerIsAppliedAsTheControllerWouldHaveLeftIt)
{
    ReplyBoard board;
    ASSERT_NE(board.sandboxed, nullptr);
    const Coord southEast = ReplyBoard::READY.atDirection(krellix::DIR_SE);
    // Two cells from READY (south-east, then east), within the shoot distance of 2.
    const Coord target = ReplyBoard::READY.atDirection(krellix::DIR_SE).atDirection(krellix::DIR_E);
    const Coord west = ReplyBoard::COOLING.atDirection(krellix::DIR_W);
    Reply first{robothost::RESULT_MOVING | robothost::RESULT_SHOOTING | robothost::RESULT_MEMORY,
                southEast,
                target,
                {7, 8, 9},
                {},
                "first"};
    // Moved, then cancelled: the target stays, the flag does not.
    Reply second{robothost::RESULT_TRANSMITTING | robothost::RESULT_MESSAGE, west, Coord(), {}, {5, 6}, ""};
    // nullopt means the whole payload was accepted.
    EXPECT_EQ(board.sandboxed->applyTurnDone(encode({first, second})), std::nullopt);

    EXPECT_TRUE(board.ready->isMoving());
    EXPECT_EQ(board.ready->getMoveCoord(), southEast);
    EXPECT_TRUE(board.ready->isShooting());
    EXPECT_EQ(board.ready->getShootCoord(), target);
    EXPECT_FALSE(board.ready->isTransmitting());
    EXPECT_EQ(board.ready->getMemory()->read(2), 9);
    EXPECT_EQ(board.ready->getDebugText(), "first");
    EXPECT_FALSE(board.cooling->isMoving());
    EXPECT_EQ(board.cooling->getMoveCoord(), west);
    EXPECT_FALSE(board.cooling->isShooting());
    EXPECT_TRUE(board.cooling->isTransmitting());
    EXPECT_EQ(board.cooling->getOwnMessage()->read(1), 6);
    // The second reply lacks RESULT_MEMORY, so its empty memory leaves slot 0 at 0.
    EXPECT_EQ(board.cooling->getMemory()->read(0), 0);
}

TEST(TurnReply, AnythingUnsoundIsRefusedAndTouchesNoRobot)
{
    const Coord ready = ReplyBoard::READY;
    const Coord cooling = ReplyBoard::COOLING;
    const Reply quiet;
    const auto answer = [](std::uint32_t flags, Coord move, Coord shoot) {
        return Reply{flags, move, shoot, {}, {}, ""};
    };
    const auto twoRobots = [&](const Reply& first, const Reply& second) { return encode({first, second}); };
    // Dropping the last byte of a sound two-robot payload must read as a message that ends early.
    std::vector<std::uint8_t> cut = twoRobots(quiet, quiet);
    cut.pop_back();
    std::vector<std::uint8_t> longer = twoRobots(quiet, quiet);
    longer.push_back(0);
    std::vector<std::uint8_t> hugeText = twoRobots(quiet, quiet);
    // Overwrites the last byte of a sound payload, which the case expects to be read as a text too
    // long for the message.
    hugeText.back() = 0xff;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        const char* problem;
    };
    // The expected problems name robot 0 for READY and robot 1 for COOLING. For example, Coord(3,
    // 1) is three cells from READY, one more than its shoot distance. A null problem marks the one
    // sound row.
    const Case cases[] = {
        {"cut short", cut, "message ends early"},
        {"a byte too many", longer, "unexpected data after the end"},
        {"an answer for one robot of two", encode({quiet}), "message ends early"},
        {"unknown flags", twoRobots(answer(64, {}, {}), quiet), "unknown flags for robot 0"},
        {"a move of two cells", twoRobots(answer(robothost::RESULT_MOVING, Coord(2, 1), {}), quiet),
         "a move the robot cannot make of robot 0"},
        {"a move onto a base",
         twoRobots(answer(robothost::RESULT_MOVING, ready.atDirection(krellix::DIR_E), {}), quiet),
         "a move the robot cannot make of robot 0"},
        {"a move off the map",
         twoRobots(answer(robothost::RESULT_MOVING, ready.atDirection(krellix::DIR_W), {}), quiet),
         "a move the robot cannot make of robot 0"},
        {"a move far off any map", twoRobots(quiet, answer(robothost::RESULT_MOVING, Coord(INT_MIN, INT_MAX), {})),
         "a move the robot cannot make of robot 1"},
        {"a target no move could have set", twoRobots(answer(0, Coord(7, 0), {}), quiet),
         "a move the robot cannot make of robot 0"},
        {"a shot beyond its range", twoRobots(answer(robothost::RESULT_SHOOTING, {}, Coord(3, 1)), quiet),
         "a shot the robot cannot fire of robot 0"},
        {"a shot at no cell",
         twoRobots(answer(robothost::RESULT_SHOOTING, {}, ready.atDirection(krellix::DIR_W)), quiet),
         "a shot the robot cannot fire of robot 0"},
        {"a shot while the weapon cools down",
         twoRobots(quiet, answer(robothost::RESULT_SHOOTING, {}, cooling.atDirection(krellix::DIR_E))),
         "a shot the robot cannot fire of robot 1"},
        {"a target no shot could have set", twoRobots(quiet, answer(0, {}, cooling.atDirection(krellix::DIR_E))),
         "a shot the robot cannot fire of robot 1"},
        {"a memory too short", twoRobots(Reply{robothost::RESULT_MEMORY, {}, {}, {1, 2}, {}, ""}, quiet),
         "message ends early"},
        {"a debug text past 256 bytes", twoRobots(Reply{0, {}, {}, {}, {}, std::string(257, 'x')}, quiet),
         "text too long"},
        {"a text longer than the message", hugeText, "text too long"},
        {"moves both robots may make",
         twoRobots(answer(robothost::RESULT_MOVING, ready.atDirection(krellix::DIR_SE), {}),
                   answer(robothost::RESULT_MOVING, cooling.atDirection(krellix::DIR_NW), {})),
         nullptr},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new board per case, so a refused payload cannot leave anything behind for the next
        // case.
        ReplyBoard board;
        ASSERT_NE(board.sandboxed, nullptr);
        const std::optional<std::string> problem = board.sandboxed->applyTurnDone(entry.payload);
        if (!entry.problem) {
            EXPECT_EQ(problem, std::nullopt);
            EXPECT_TRUE(board.ready->isMoving() && board.cooling->isMoving());
            continue;
        }
        // value_or makes an accepted payload show as "accepted" against the expected problem text.
        EXPECT_EQ(problem.value_or("accepted"), entry.problem);
        EXPECT_TRUE(untouched(*board.ready));
        // A refusal must leave both robots as sent, even when only robot 1's answer is at fault.
        EXPECT_TRUE(untouched(*board.cooling));
    }
}

} // namespace
