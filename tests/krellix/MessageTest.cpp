/*
 * Tests ScriptMessage as a fixed-size buffer of ints. It starts zero-filled, and a negative size
 * gives an empty message. A read outside the buffer gives 0 and a write there changes nothing.
 * copy fills the target only up to its own size. messageWith and valuesOf from the support helpers
 * build a message from values and read all of them back, so each case compares plain vectors.
 */
#include "krellix/ScriptMessage.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <vector>

using krellix::Message;
using krellix::ScriptMessage;
using krellix::test::messageWith;
using krellix::test::valuesOf;

namespace {

TEST(ScriptMessage, StartsZeroFilledWithItsSize)
{
    // A negative size is taken as 0, not refused, so the message is simply empty.
    EXPECT_EQ(valuesOf(ScriptMessage(4)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ScriptMessage().getSize(), 0);
    EXPECT_EQ(ScriptMessage(-3).getSize(), 0);
}

TEST(ScriptMessage, IndicesOutsideTheBufferAreIgnored)
{
    ScriptMessage message = messageWith({1, 2, 3});
    // -1 and 3 lie just outside a three-value buffer, and ±1000 lie far outside it; both kinds
    // must be ignored the same way.
    for (int index : {-1, 3, 1000, -1000}) {
        SCOPED_TRACE(index);
        message.write(index, 5);
        EXPECT_EQ(message.read(index), 0);
    }
    EXPECT_EQ(valuesOf(message), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(message.getSize(), 3);

    // Even index 0 is outside an empty message.
    ScriptMessage empty;
    empty.write(0, 9);
    EXPECT_EQ(empty.read(0), 0);
    EXPECT_EQ(empty.getSize(), 0);
}

TEST(ScriptMessage, WriteReadAndClear)
{
    ScriptMessage message(3);
    message.write(0, -7);
    // The largest int goes in and comes out unchanged, so values are not clamped or narrowed.
    message.write(2, 2147483647);
    EXPECT_EQ(valuesOf(message), (std::vector<int>{-7, 0, 2147483647}));
    message.clear();
    EXPECT_EQ(valuesOf(message), (std::vector<int>{0, 0, 0}));
}

TEST(ScriptMessage, CopyKeepsItsOwnSize)
{
    struct Case {
        const char* name;
        std::vector<int> target;
        std::vector<int> source;
        std::vector<int> expected;
    };
    // A longer source is cut at the target's size, a shorter one leaves the target's tail at 0,
    // and an empty target takes nothing. The source is never altered.
    const Case cases[] = {
        {"from a longer message", {9, 9, 9}, {1, 2, 3, 4, 5}, {1, 2, 3}},
        {"from a shorter message the tail is cleared", {9, 9, 9, 9}, {1, 2}, {1, 2, 0, 0}},
        {"from an empty message", {9, 9}, {}, {0, 0}},
        {"into an empty message", {}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptMessage target(static_cast<int>(c.target.size()));
        for (std::size_t i = 0; i < c.target.size(); ++i)
            target.write(static_cast<int>(i), c.target[i]);
        ScriptMessage source(static_cast<int>(c.source.size()));
        for (std::size_t i = 0; i < c.source.size(); ++i)
            source.write(static_cast<int>(i), c.source[i]);

        target.copy(source);
        EXPECT_EQ(valuesOf(target), c.expected);
        EXPECT_EQ(valuesOf(source), c.source);
    }
}

TEST(ScriptMessage, CopyOntoItselfClearsIt)
{
    ScriptMessage message = messageWith({4, 5, 6});
    // When the source is the target itself, the result pinned here is all zeros, not the old
    // values.
    message.copy(message);
    EXPECT_EQ(valuesOf(message), (std::vector<int>{0, 0, 0}));
}

} // namespace
