/*
 * Tests LocalScript, a program wrapping a callable that receives the robot's controller. It is
 * valid only while that callable is non-empty; execute forwards the controller pointer, does
 * nothing without a callable, and lets the callable's exceptions through unchanged.
 */
#include "krellix/LocalScript.h"

#include <gtest/gtest.h>

#include <stdexcept>

using krellix::LocalScript;
using krellix::RobotController;

namespace {

RobotController* fakeController(int& storage)
{
    // Only passed through, never dereferenced by the program under test.
    return reinterpret_cast<RobotController*>(&storage);
}

TEST(LocalScript, WithoutCallableIsInvalidAndDoesNothing)
{
    LocalScript script;
    EXPECT_FALSE(script.isValid());
    int storage = 0;
    EXPECT_NO_THROW(script.execute(fakeController(storage)));
    // Without a callable, execute does nothing, even with a null controller.
    EXPECT_NO_THROW(script.execute(nullptr));

    // An explicitly empty Function is as invalid as none at all.
    LocalScript fromEmpty{LocalScript::Function()};
    EXPECT_FALSE(fromEmpty.isValid());
}

TEST(LocalScript, PassesTheControllerToItsCallable)
{
    int storage = 0;
    RobotController* controller = fakeController(storage);
    RobotController* seen = nullptr;
    int calls = 0;
    LocalScript script([&](RobotController* c) {
        seen = c;
        ++calls;
    });
    EXPECT_TRUE(script.isValid());
    script.execute(controller);
    script.execute(controller);
    EXPECT_EQ(seen, controller);
    EXPECT_EQ(calls, 2);
}

TEST(LocalScript, CallableCanBeReplacedOrEmptied)
{
    int first = 0;
    int second = 0;
    LocalScript script;
    script.setFunction([&first](RobotController*) { ++first; });
    EXPECT_TRUE(script.isValid());
    script.execute(nullptr);
    script.setFunction([&second](RobotController*) { ++second; });
    script.execute(nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Setting an empty Function makes the script invalid again, and later executes call neither
    // old callable.
    script.setFunction(LocalScript::Function());
    EXPECT_FALSE(script.isValid());
    script.execute(nullptr);
    EXPECT_EQ(first + second, 2);
}

TEST(LocalScript, ErrorsOfTheProgramPassThroughUnchanged)
{
    // A type of the test's own, to show that the exact exception type reaches the caller and is
    // not wrapped.
    struct ProgramError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    LocalScript script([](RobotController*) { throw ProgramError("robot gave up"); });
    try {
        script.execute(nullptr);
        FAIL() << "expected the program's error";
    } catch (const ProgramError& error) {
        EXPECT_STREQ(error.what(), "robot gave up");
    }
}

} // namespace
