// Ratings fitted to constructed results: who rates highest, how sure the fit
// is, and how draws count.

#include "league/Ratings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using league::PairRecord;
using league::RatingEstimate;
using league::Ratings;
using league::Tally;

namespace {

const double ELO_SLOPE = std::log(10.0) / 400;

double sum(const std::vector<RatingEstimate>& ratings)
{
    return std::accumulate(ratings.begin(), ratings.end(), 0.0,
                           [](double total, const RatingEstimate& r) { return total + r.rating; });
}

TEST(Ratings, TwoProgramsMatchTheClosedForm)
{
    // 30 wins, 10 losses: the likelihood peaks at a difference of
    // 400 log10(30 / 10), with a standard error of 1 / (slope sqrt(n p (1 - p))).
    const auto ratings = Ratings::fit(2, {PairRecord{0, 1, Tally{30, 0, 10}}});
    ASSERT_EQ(ratings.size(), 2u);
    const double difference = ratings[0].rating - ratings[1].rating;
    EXPECT_NEAR(difference, 400 * std::log10(3.0), 1.0);
    EXPECT_NEAR(sum(ratings), 0.0, 1e-6);
    // Each rating is half the difference from the average.
    const double differenceError = 1 / (ELO_SLOPE * std::sqrt(40 * 0.75 * 0.25));
    EXPECT_NEAR(ratings[0].standardError, differenceError / 2, differenceError * 0.01);
    EXPECT_NEAR(ratings[1].standardError, ratings[0].standardError, 1e-6);
    EXPECT_NEAR(ratings[0].high() - ratings[0].low(), 2 * 1.959964 * ratings[0].standardError, 1e-6);
}

TEST(Ratings, AProgramThatAlwaysWinsRatesHighestAndStaysFinite)
{
    // 0 beats everyone every time; 1, 2 and 3 share their games evenly; 4 loses every game.
    std::vector<PairRecord> records;
    for (std::size_t other = 1; other < 5; ++other)
        records.push_back(PairRecord{0, other, Tally{20, 0, 0}});
    for (std::size_t a = 1; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b)
            records.push_back(PairRecord{a, b, Tally{10, 0, 10}});
        records.push_back(PairRecord{a, 4, Tally{20, 0, 0}});
    }
    const auto ratings = Ratings::fit(5, records);
    for (const RatingEstimate& r : ratings) {
        EXPECT_TRUE(std::isfinite(r.rating) && std::isfinite(r.standardError));
        EXPECT_GT(r.standardError, 0);
    }
    for (std::size_t p = 1; p < 5; ++p) {
        EXPECT_GT(ratings[0].rating, ratings[p].rating);
        EXPECT_LT(ratings[4].rating, ratings[p - 1].rating);
    }
    // The evidence is one-sided, so the winner is far ahead but not infinitely.
    EXPECT_GT(ratings[0].low(), ratings[1].high());
    EXPECT_LT(ratings[0].rating, 3000);
    EXPECT_GT(ratings[4].rating, -3000);
    EXPECT_NEAR(ratings[1].rating, ratings[2].rating, 1e-6);
    EXPECT_NEAR(ratings[2].rating, ratings[3].rating, 1e-6);
    EXPECT_NEAR(sum(ratings), 0.0, 1e-6);
    // More games against the same field make the winner's rating rise, slowly.
    for (PairRecord& record : records)
        if (record.a == 0)
            record.record.wins *= 10;
    const auto moreGames = Ratings::fit(5, records);
    EXPECT_GT(moreGames[0].rating, ratings[0].rating);
    EXPECT_LT(moreGames[0].rating, ratings[0].rating + 1000);
}

TEST(Ratings, ProgramsWithTheSameResultsRateEqualWithinTheirIntervals)
{
    // 0 and 1 are the same program twice: even against each other and
    // alike against 2.
    const auto ratings = Ratings::fit(
        3, {PairRecord{0, 1, Tally{6, 3, 6}}, PairRecord{0, 2, Tally{12, 2, 6}}, PairRecord{1, 2, Tally{12, 2, 6}}});
    EXPECT_NEAR(ratings[0].rating, ratings[1].rating, 1e-6);
    EXPECT_NEAR(ratings[0].standardError, ratings[1].standardError, 1e-6);
    EXPECT_GT(ratings[0].rating, ratings[2].rating);
    EXPECT_LT(ratings[0].low(), ratings[1].rating);
    EXPECT_GT(ratings[0].high(), ratings[1].rating);
}

TEST(Ratings, ADrawCountsAsHalfAWinForEachSide)
{
    // Ten draws weigh exactly as five wins and five losses.
    const auto drawn = Ratings::fit(3, {PairRecord{0, 1, Tally{0, 10, 0}}, PairRecord{0, 2, Tally{8, 0, 2}}});
    const auto split = Ratings::fit(3, {PairRecord{0, 1, Tally{5, 0, 5}}, PairRecord{0, 2, Tally{8, 0, 2}}});
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_NEAR(drawn[p].rating, split[p].rating, 1e-6);
        EXPECT_NEAR(drawn[p].standardError, split[p].standardError, 1e-6);
    }
    // Only draws: everybody is average.
    const auto allDrawn = Ratings::fit(3, {PairRecord{0, 1, Tally{0, 4, 0}}, PairRecord{1, 2, Tally{0, 4, 0}}});
    for (const RatingEstimate& r : allDrawn)
        EXPECT_NEAR(r.rating, 0.0, 1e-6);
    // A draw against a program that 0 beats puts 1 between them.
    const auto between = Ratings::fit(
        3, {PairRecord{0, 2, Tally{9, 0, 1}}, PairRecord{1, 2, Tally{0, 10, 0}}, PairRecord{0, 1, Tally{9, 0, 1}}});
    EXPECT_GT(between[0].rating, between[1].rating);
    EXPECT_NEAR(between[1].rating, between[2].rating, 1e-6);
}

TEST(Ratings, IntervalsCoverTheStrengthsResultsWereDrawnFrom)
{
    // Results drawn with a fixed generator from known Elo strengths.
    const double truth[] = {-300, -100, 0, 100, 300};
    std::mt19937 generator(20240611);
    std::vector<PairRecord> records;
    for (std::size_t a = 0; a < 5; ++a)
        for (std::size_t b = a + 1; b < 5; ++b) {
            const double p = 1 / (1 + std::pow(10.0, (truth[b] - truth[a]) / 400));
            PairRecord record{a, b, Tally{}};
            for (int game = 0; game < 200; ++game) {
                if (generator() < p * 4294967296.0)
                    ++record.record.wins;
                else
                    ++record.record.losses;
            }
            records.push_back(record);
        }
    const auto ratings = Ratings::fit(5, records);
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_NEAR(ratings[p].rating, truth[p], 3 * ratings[p].standardError) << "program " << p;
        // 800 games each: about 20 Elo points.
        EXPECT_GT(ratings[p].standardError, 10);
        EXPECT_LT(ratings[p].standardError, 40);
    }
}

TEST(Ratings, ProgramsWithoutGamesGetTheAverageAndAWideInterval)
{
    const auto ratings = Ratings::fit(3, {PairRecord{0, 1, Tally{3, 0, 1}}});
    EXPECT_NEAR(ratings[2].rating, 0.0, 1e-6);
    EXPECT_GT(ratings[2].standardError, 500);
    EXPECT_LT(ratings[0].standardError, ratings[2].standardError);
    EXPECT_TRUE(Ratings::fit(0, {}).empty());
    EXPECT_THROW(Ratings::fit(2, {PairRecord{0, 2, Tally{1, 0, 0}}}), std::invalid_argument);
    EXPECT_THROW(Ratings::fit(2, {PairRecord{1, 1, Tally{1, 0, 0}}}), std::invalid_argument);
}

} // namespace
