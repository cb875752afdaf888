/*
 * Runs each operation in a list on a ReceivedMessage that reads a shared store and on a
 * ScriptMessage holding the same three values. It then requires the same resulting values from
 * both, a size still of 3, and zero for reads out of range. Copying the received message into a
 * fresh message must pass on those same values. The store must stay untouched, seen both directly
 * and through a second ReceivedMessage over it.
 */
#include "krellix/ReceivedMessage.h"
#include "krellix/ScriptMessage.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using krellix::Message;
using krellix::ReceivedMessage;
using krellix::ScriptMessage;
using krellix::test::messageWith;
using krellix::test::valuesOf;

namespace {

// A message in an inbox shares its values with the other receivers of its
// sender until its program changes it. Every operation must then act as on a
// robot's own message, and leave the shared values alone.
TEST(ReceivedMessage, ActsLikeAnOwnMessageAndLeavesTheSharedValuesAlone)
{
    const struct {
        const char* name;
        std::function<void(Message&)> apply;
    } steps[] = {
        {"nothing", [](Message&) {}},
        {"a write", [](Message& m) { m.write(1, 42); }},
        {"writes out of range",
         [](Message& m) {
             // Every index lies outside 0..2; whatever the own message does with them, the
             // received one must end with the same values.
             for (int index : {-1, 3, 1000, -1000})
                 m.write(index, 9);
         }},
        {"clear", [](Message& m) { m.clear(); }},
        {"clear, then a write",
         [](Message& m) {
             m.clear();
             m.write(2, 7);
         }},
        {"a write, then clear",
         [](Message& m) {
             m.write(0, 7);
             m.clear();
         }},
        {"copy onto itself", [](Message& m) { m.copy(m); }},
        {"a write, then copy onto itself",
         [](Message& m) {
             m.write(0, 7);
             m.copy(m);
         }},
        {"copy from a longer message",
         [](Message& m) {
             m.copy(messageWith({8, 9, 10, 11}));
         }},
        {"copy from a shorter message", [](Message& m) { m.copy(messageWith({8})); }},
        {"copy from another received message",
         [](Message& m) {
             const std::int32_t values[] = {-4, -5};
             m.copy(ReceivedMessage(values, 2));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const std::vector<std::int32_t> store = {1, 2, 3};
        ReceivedMessage received(store.data(), 3);
        // A second receiver of the same store, whose values must still read 1, 2, 3 whatever was
        // done to received.
        ReceivedMessage neighbours(store.data(), 3);
        ScriptMessage own = messageWith({1, 2, 3});
        step.apply(received);
        step.apply(own);
        EXPECT_EQ(valuesOf(received), valuesOf(own));
        EXPECT_EQ(received.getSize(), 3);
        // The size stays 3 even after copying from the four-value or one-value message, so reads
        // at -1, 3 and 1000 fall outside it and must give 0.
        for (int index : {-1, 3, 1000})
            EXPECT_EQ(received.read(index), 0) << index;
        // What a robot relaying it would pass on.
        ScriptMessage relayed(3);
        relayed.copy(received);
        EXPECT_EQ(valuesOf(relayed), valuesOf(own));
        EXPECT_EQ(store, (std::vector<std::int32_t>{1, 2, 3}));
        EXPECT_EQ(valuesOf(neighbours), (std::vector<int>{1, 2, 3}));
    }
}

} // namespace
