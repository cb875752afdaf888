/*
 * Checks the generator behind seedRandom and nextRandom: its range and spread, that a seed fixes
 * the sequence, and that each thread keeps a generator of its own. A new thread's generator starts
 * as if seeded with 1, and no other thread's seeding or drawing moves it.
 */
#include "krellix/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

std::vector<int> draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(krellix::nextRandom());
    return values;
}

// Runs draw on a fresh thread and joins it before returning, so values is filled when read and the
// calling thread's generator is left where it was.
std::vector<int> drawOnNewThread(int count)
{
    std::vector<int> values;
    std::thread([&values, count] { values = draw(count); }).join();
    return values;
}

TEST(Random, ValuesCoverZeroTo32767)
{
    krellix::seedRandom(99);
    int lowest = krellix::RANDOM_MAX;
    int highest = 0;
    std::vector<int> buckets(8, 0);
    for (int i = 0; i < 400000; ++i) {
        const int value = krellix::nextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        // Each of the 8 buckets spans 4096 values, and 32767 / 4096 = 7 lands in the last one;
        // 400000 draws give about 50000 per bucket, and the tolerance of 2500 is 5 percent.
        ++buckets[static_cast<std::size_t>(value / 4096)];
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
    for (int count : buckets)
        EXPECT_NEAR(count, 50000, 2500);
}

TEST(Random, SameSeedSameSequence)
{
    krellix::seedRandom(1234);
    const std::vector<int> first = draw(100);
    krellix::seedRandom(1234);
    EXPECT_EQ(draw(100), first);
    krellix::seedRandom(1235);
    EXPECT_NE(draw(100), first);
}

TEST(Random, UnseededThreadStartsAsIfSeededWithOne)
{
    const std::vector<int> fresh = drawOnNewThread(50);
    EXPECT_EQ(drawOnNewThread(50), fresh);
    krellix::seedRandom(1);
    EXPECT_EQ(draw(50), fresh);
}

TEST(Random, ThreadsHaveTheirOwnState)
{
    const std::vector<int> fresh = drawOnNewThread(20);

    // Seeding and drawing here does not move another thread's generator...
    krellix::seedRandom(777);
    const std::vector<int> mineBefore = draw(10);
    EXPECT_EQ(drawOnNewThread(20), fresh);

    // ...and another thread's seeding does not move this one's.
    std::thread([] {
        krellix::seedRandom(5);
        draw(30);
    }).join();
    const std::vector<int> mineAfter = draw(10);
    krellix::seedRandom(777);
    // Seeding 777 again and drawing 20 gives what this thread would have drawn uninterrupted: the
    // first 10 must equal mineBefore and the next 10 mineAfter, so the other thread's seeding
    // moved nothing here.
    std::vector<int> expected = draw(20);
    EXPECT_EQ(mineBefore, std::vector<int>(expected.begin(), expected.begin() + 10));
    EXPECT_EQ(mineAfter, std::vector<int>(expected.begin() + 10, expected.end()));

    // Two threads drawing at the same time each see the default sequence.
    std::vector<int> a;
    std::vector<int> b;
    std::thread ta([&a] { a = draw(1000); });
    std::thread tb([&b] { b = draw(1000); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 20), fresh);
}

} // namespace
