// Who plays whom, where, with which seed and from which side; how the games
// split into shards; maps and team names as game descriptions need them.

#include "league/LeagueSchedule.h"
#include "league/LeagueDefinition.h"
#include "league/LeagueMap.h"
#include "league/Shard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

using league::LeagueMap;
using league::LeagueSchedule;
using league::ScheduledGame;
using league::Shard;

namespace {

// Three programs give the pairs 0-1, 0-2 and 1-2. The rows show the order within a pair: sides
// alternate fastest, then the seed, then the map. So pair 0-1 fills games 0 to 7, pair 0-2 games 8
// to 15 and pair 1-2 games 16 to 23.
TEST(LeagueSchedule, PairsMeetOnEveryMapWithEverySeedFromBothSides)
{
    // Three programs, two maps, two seeds from the largest, wrapping to 0.
    const LeagueSchedule schedule(3, 2, 2, 4294967295u);
    // 24 = 3 unordered pairs × 2 sides × 2 maps × 2 seeds.
    ASSERT_EQ(schedule.getGameCount(), 24u);
    // A sample of the expected games: all of the first pair, the start of the second, the start of
    // the third and the last game.
    const struct {
        std::uint64_t index;
        std::size_t first, second, map;
        std::uint32_t seed;
    } rows[] = {
        // index  first second map seed
        {0, 0, 1, 0, 4294967295u},
        {1, 1, 0, 0, 4294967295u},
        {2, 0, 1, 0, 0},
        {3, 1, 0, 0, 0},
        {4, 0, 1, 1, 4294967295u},
        {5, 1, 0, 1, 4294967295u},
        {6, 0, 1, 1, 0},
        {7, 1, 0, 1, 0},
        {8, 0, 2, 0, 4294967295u},
        {9, 2, 0, 0, 4294967295u},
        {16, 1, 2, 0, 4294967295u},
        {23, 2, 1, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("game " + std::to_string(row.index));
        const ScheduledGame game = schedule.game(row.index);
        EXPECT_EQ(game.index, row.index);
        EXPECT_EQ(game.first, row.first);
        EXPECT_EQ(game.second, row.second);
        EXPECT_EQ(game.map, row.map);
        EXPECT_EQ(game.seed, row.seed);
    }
    // An index equal to the game count is one past the end and must throw out_of_range.
    EXPECT_THROW(schedule.game(24), std::out_of_range);
}

TEST(LeagueSchedule, EveryPairingIsPlayedOnceFromEachSidePerMapAndSeed)
{
    // Two programs give the smallest league that has a game. 41 programs give 41 × 40 × 3 × 4 =
    // 19680 games.
    for (std::size_t programs : {2u, 3u, 5u, 41u}) {
        const LeagueSchedule schedule(programs, 3, 4, 10);
        // Counts each exact (first, second, map, seed) combination, so a duplicated game shows as
        // a count of 2 and a missing one as an absent key.
        std::map<std::tuple<std::size_t, std::size_t, std::size_t, std::uint32_t>, int> played;
        // Starts at the smallest possible pair, so the first game always passes the ordering
        // check.
        std::pair<std::size_t, std::size_t> lastPair{0, 0};
        for (std::uint64_t i = 0; i < schedule.getGameCount(); ++i) {
            const ScheduledGame game = schedule.game(i);
            ASSERT_NE(game.first, game.second);
            ++played[{game.first, game.second, game.map, game.seed}];
            // Pair by pair: 0-1, 0-2, ..., 1-2, ...
            const std::pair<std::size_t, std::size_t> pair{std::min(game.first, game.second),
                                                           std::max(game.first, game.second)};
            // Pair order never decreases, so all games of one pairing stay together. Once the
            // schedule reaches 0-2 it never returns to 0-1.
            ASSERT_GE(pair, lastPair) << "game " << i;
            lastPair = pair;
        }
        // Ordered pairs: (a, b) and (b, a) are the two sides.
        EXPECT_EQ(played.size(), programs * (programs - 1) * 3 * 4) << programs << " programs";
        for (const auto& entry : played)
            EXPECT_EQ(entry.second, 1);
        // The exhaustive sweep proves that no program plays itself and that the seeds are exactly
        // 10 to 13, four in a row from firstSeed.
        for (std::size_t a = 0; a < programs; ++a)
            for (std::size_t b = 0; b < programs; ++b)
                for (std::size_t map = 0; map < 3; ++map)
                    for (std::uint32_t seed = 10; seed < 14; ++seed)
                        EXPECT_EQ(played.count(std::make_tuple(a, b, map, seed)), a == b ? 0u : 1u);
    }
}

// countGames is static, so counts are checked without building a schedule. Fewer than two programs
// give no pair and no game. 1000 programs give 1000 × 999 = 999000 ordered pairs of distinct
// programs.
TEST(LeagueSchedule, GameCounts)
{
    const struct {
        std::size_t programs, maps;
        std::uint32_t seeds;
        std::uint64_t games;
    } rows[] = {
        {0, 2, 3, 0}, {1, 2, 3, 0}, {2, 1, 1, 2}, {3, 2, 2, 24}, {20, 3, 5, 20 * 19 * 3 * 5}, {1000, 1, 1, 999000},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LeagueSchedule::countGames(row.programs, row.maps, row.seeds), row.games)
            << row.programs << " programs, " << row.maps << " maps, " << row.seeds << " seeds";
}

// Every shard count is tried against every game count, including counts above the number of games,
// such as 100 shards of 24 games, where some shards must hold nothing.
TEST(Shard, SlicesCoverEveryGameExactlyOnce)
{
    for (std::uint64_t games : {1u, 24u, 25u, 1000u}) {
        for (std::uint32_t count : {1u, 2u, 3u, 7u, 24u, 25u, 100u}) {
            // For each game, the number of shards that claim it; each must end at exactly 1.
            std::vector<int> seen(games, 0);
            std::uint64_t sum = 0;
            for (std::uint32_t index = 0; index < count; ++index) {
                const Shard shard{index, count};
                std::uint64_t held = 0;
                for (std::uint64_t game = 0; game < games; ++game)
                    if (shard.holds(game)) {
                        ++seen[game];
                        ++held;
                    }
                // The count from gameCount must equal the count found by asking holds about each
                // game in turn.
                EXPECT_EQ(shard.gameCount(games), held) << shard.text() << " of " << games;
                sum += held;
            }
            // The sum alone could hide a game held twice balanced by one held by none; the
            // per-game check below rules that out.
            EXPECT_EQ(sum, games);
            for (std::uint64_t game = 0; game < games; ++game)
                ASSERT_EQ(seen[game], 1) << "game " << game << " of " << games << " in " << count << " shards";
        }
    }
}

// A shard is written index/count with the index counting from 0, so 3/4 is the last of four and
// 4/4 is refused.
TEST(Shard, ParsesIOfNCountingFromZero)
{
    EXPECT_EQ(Shard::parse("0/1"), (Shard{0, 1}));
    EXPECT_EQ(Shard::parse("3/4"), (Shard{3, 4}));
    // The largest count that fits in 32 bits is accepted. One more, 4294967296, is refused below
    // with the format message.
    EXPECT_EQ(Shard::parse("0/4294967295"), (Shard{0, 4294967295u}));
    EXPECT_EQ((Shard{2, 5}.text()), "2/5");
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"4/4", "Shard 4/4 does not exist: shards count from 0 to 3"},
        {"1/0", "A league cannot be split into 0 shards"},
        {"1", "A shard is written I/N, such as 0/4 for the first of four, not '1'"},
        {"-1/4", "A shard is written I/N, such as 0/4 for the first of four, not '-1/4'"},
        {"1/4294967296", "A shard is written I/N, such as 0/4 for the first of four, not '1/4294967296'"},
        {"a/b", "A shard is written I/N, such as 0/4 for the first of four, not 'a/b'"},
        {"/4", "A shard is written I/N, such as 0/4 for the first of four, not '/4'"},
    };
    // Each bad text must throw invalid_argument with exactly the listed message. A normal return
    // counts as a failure, and any other exception type escapes the test.
    for (const auto& row : bad) {
        try {
            Shard::parse(row.text);
            ADD_FAILURE() << row.text << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
}

// A bare size gets its two optional numbers filled in as 2 and 0 and loses leading zeros. A text
// with a slash is a map file, while 3rooms.map has no slash, is read as a size and is refused.
TEST(LeagueMap, SizesAndFiles)
{
    const struct {
        const char* text;
        const char* name;
        const char* statement;
    } good[] = {
        {"24x16", "24x16:2:0", "rmap 24 16 2 0"},
        {"24x16:4", "24x16:4:0", "rmap 24 16 4 0"},
        {"32x20:4:4", "32x20:4:4", "rmap 32 20 4 4"},
        {"007x08:02:00", "7x8:2:0", "rmap 7 8 2 0"},
        {"maps/arena.map", "maps/arena.map", "map maps/arena.map"},
        {"./3rooms.map", "./3rooms.map", "map ./3rooms.map"},
    };
    for (const auto& row : good) {
        const LeagueMap map = LeagueMap::parse(row.text);
        EXPECT_EQ(map.getName(), row.name) << row.text;
        EXPECT_EQ(map.statement(), row.statement) << row.text;
        // rfind at position 0 is a prefix test: a map is a file exactly when its statement starts
        // with "map" and a blank.
        EXPECT_EQ(map.isFile(), std::string(row.statement).rfind("map ", 0) == 0) << row.text;
    }
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"", "Empty map name"},
        {"24x", "Malformed map size '24x'"},
        {"24x16:", "Malformed map size '24x16:'"},
        {"24x16:2:0:1", "Malformed map size '24x16:2:0:1'"},
        {"24X16", "Malformed map size '24X16'"},
        {"3rooms.map", "Malformed map size '3rooms.map'"},
        {"4294967296x1", "Malformed map size '4294967296x1'"},
        {"0x16", "Map size '0x16' has no cell"},
        {"24x16:0:4", "Map size '24x16:0:4' has no team base, so no robot would ever be built"},
    };
    for (const auto& row : bad) {
        try {
            LeagueMap::parse(row.text);
            ADD_FAILURE() << row.text << " was accepted";
        } catch (const std::invalid_argument& error) {
            // Messages are compared as prefixes, so an error may carry more detail after the
            // listed text.
            EXPECT_EQ(std::string(error.what()).rfind(row.message, 0), 0u) << error.what();
        }
    }
    // Comma-separated entries keep their order. A trailing comma leaves an empty entry, which must
    // throw.
    const std::vector<LeagueMap> list = LeagueMap::parseList("12x10,maps/a.map,30x20:4:2");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].getName(), "maps/a.map");
    EXPECT_EQ(list[2].getName(), "30x20:4:2");
    EXPECT_THROW(LeagueMap::parseList("12x10,"), std::invalid_argument);
    // The defaults are two sizes, already in their normalized form.
    const std::vector<LeagueMap> defaults = LeagueMap::defaults();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].getName(), "24x16:2:0");
    EXPECT_EQ(defaults[1].getName(), "32x20:4:4");
}

// Names keep the part of the file name before its first dot and turn characters such as # and %
// into underscores. Repeats are numbered from -2 in order of appearance, whether given as a path
// or a plain name. A name with nothing before its first dot becomes team.
TEST(LeagueDefinition, TeamNamesAreOneWordAndUnique)
{
    league::LeagueDefinition definition;
    definition.programs = {
        "bot",       "examples/robots/smartbot.as", "smartbot", "lib/bot.so", "x/#1%weird.v2.as", "lib/bot.dll",
        ".hidden.as"};
    EXPECT_EQ(definition.teamNames(),
              (std::vector<std::string>{"bot", "smartbot", "smartbot-2", "bot-2", "_1_weird", "bot-3", "team"}));
}

TEST(LeagueDefinition, AGameIsDescribedByConfigTeamsInSideOrderAndMap)
{
    league::LeagueDefinition definition;
    definition.programs = {"bot", "examples/robots/patrol.as", "smartbot"};
    definition.maps = {LeagueMap::parse("12x10"), LeagueMap::parse("maps/arena.map")};
    definition.seedsPerPairing = 2;
    definition.firstSeed = 5;
    const auto names = definition.teamNames();
    // The schedule follows the definition: three programs, two maps and two seeds starting at 5.
    const LeagueSchedule schedule = definition.schedule();
    // Game 0 is program 0 against program 1 on the first map. The text has one team line per side,
    // in side order as name then path, followed by the map statement, and no config line before
    // configFile is set.
    EXPECT_EQ(definition.describe(schedule.game(0), names), "team bot bot\n"
                                                            "team patrol examples/robots/patrol.as\n"
                                                            "rmap 12 10 2 0\n");
    // Once configFile is set, later descriptions start with a config line ahead of the teams.
    definition.configFile = "examples/configs/standard.cfg";
    // Game 21: programs 1 and 2, second map, first seed, sides exchanged.
    const ScheduledGame game = schedule.game(21);
    // Each pair spans 2 sides × 2 maps × 2 seeds = 8 games, so the third pair, 1-2, holds 16 to
    // 23. Offset 5 gives map 5 / 4 = 1, seed (5 % 4) / 2 = 0 and side 5 % 2 = 1.
    EXPECT_EQ(game.seed, 5u);
    // The seed is not part of the description text; only config, teams and map are.
    EXPECT_EQ(definition.describe(game, names), "config examples/configs/standard.cfg\n"
                                                "team smartbot smartbot\n"
                                                "team patrol examples/robots/patrol.as\n"
                                                "map maps/arena.map\n");
}

} // namespace
