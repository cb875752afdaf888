// The results document: it reads back what it wrote, refuses what does not
// fit, and shards merged from their documents give exactly the whole
// league's document, table and report.

#include "league/LeagueDocument.h"
#include "league/LeagueHtml.h"
#include "league/LeagueMerge.h"
#include "league/LeagueTable.h"

#include "support/ConstructedLeague.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <stdexcept>

using league::GameRecord;
using league::LeagueDocument;
using league::LeagueResults;
using league::NamedResults;
using league::Shard;
using Outcome = league::GameRecord::Outcome;
using league::test::constructedLeague;
using league::test::shardOf;

namespace {

std::string json(const LeagueResults& results)
{
    std::ostringstream out;
    LeagueDocument::write(out, results);
    return out.str();
}

// Parses text with LeagueDocument::read under a file name that the reader puts at the start of its
// error messages, as the refusal rows' "s.json: " prefix shows; it defaults to "results.json"
// where no error is expected.
LeagueResults read(const std::string& text, const std::string& name = "results.json")
{
    std::istringstream in(text);
    return LeagueDocument::read(in, name);
}

// Captures printLeagueTable's output so that a merged league's table can be compared with the
// whole league's, character for character.
std::string table(const LeagueResults& results)
{
    std::ostringstream out;
    league::printLeagueTable(out, results);
    return out.str();
}

// Captures the HTML report the same way, for the same byte-for-byte comparison after a merge.
std::string html(const LeagueResults& results)
{
    std::ostringstream out;
    league::writeLeagueHtml(out, results);
    return out.str();
}

// Compares field by field so that a failure shows which part differs. The definition goes through
// == inside EXPECT_TRUE, so it needs no printer. The shard's contents are compared only when both
// sides have one, so an empty optional is never dereferenced and a mismatch shows as a presence
// difference.
void expectSameResults(const LeagueResults& a, const LeagueResults& b)
{
    EXPECT_TRUE(a.definition == b.definition);
    EXPECT_EQ(a.shard.has_value(), b.shard.has_value());
    if (a.shard && b.shard) {
        EXPECT_EQ(*a.shard, *b.shard);
    }
    EXPECT_EQ(a.interrupted, b.interrupted);
    EXPECT_EQ(a.games, b.games);
}

// Three shapes must survive a write and a read: the whole league, a clean shard, and an
// interrupted shard holding a stopped game and an unplayed one. Each must read back equal and also
// rewrite to the identical text.
TEST(LeagueDocument, ReadsBackWhatItWrote)
{
    LeagueResults interruptedShard = shardOf(constructedLeague(), Shard{1, 4});
    interruptedShard.interrupted = true;
    // A game stopped part way has no winner, so its side is -1 like a draw's.
    interruptedShard.games[3].outcome = Outcome::Stopped;
    interruptedShard.games[3].winnerSide = -1;
    // The unplayed game keeps its own index, because the reader checks each index against the
    // shard, but has no winner, zero turns and an empty error.
    interruptedShard.games[4] = GameRecord{interruptedShard.games[4].index, Outcome::NotPlayed, -1, 0, ""};
    for (const LeagueResults& results :
         {constructedLeague(), shardOf(constructedLeague(), Shard{2, 3}), interruptedShard}) {
        const std::string written = json(results);
        const LeagueResults back = read(written);
        expectSameResults(back, results);
        // Equal fields are not enough: rewriting what was read must give the same bytes, so key
        // order and number formatting have to be stable.
        EXPECT_EQ(json(back), written);
    }
}

TEST(LeagueDocument, HoldsTheLeagueEveryGameAndTheRatings)
{
    // Shard 1/4 holds the games whose index leaves remainder 1 when divided by 4, in ascending
    // order. Its first entry is game 1, and entry 15 is game 1 + 4×15 = 61.
    const auto document = nlohmann::json::parse(json(shardOf(constructedLeague(), Shard{1, 4})));
    EXPECT_EQ(document["format"], "krellix-league");
    EXPECT_EQ(document["version"], 1);
    const auto& definition = document["league"];
    EXPECT_EQ(definition["fingerprint"], "0123456789abcdef");
    EXPECT_EQ(definition["programs"].size(), 4u);
    EXPECT_EQ(definition["excluded"][0]["program"], "robots/broken.as");
    EXPECT_EQ(definition["maps"], nlohmann::json::array({"12x10:2:0", "30x20:4:2"}));
    EXPECT_EQ(definition["config"], "examples/configs/standard.cfg");
    EXPECT_EQ(definition["seedsPerPairing"], 3);
    // Three seeds per pairing starting at 4294967294 run 4294967294, 4294967295, 0, wrapping past
    // the top of the unsigned 32-bit range. That is why lastSeed is 0, below firstSeed.
    EXPECT_EQ(definition["firstSeed"], 4294967294u);
    EXPECT_EQ(definition["lastSeed"], 0);
    EXPECT_EQ(definition["maxTurns"], 400);
    // 12 games per pairing come from 2 maps × 3 seeds × 2 sides. Four programs make 6 pairings,
    // and 6 × 12 = 72 games.
    EXPECT_EQ(definition["gamesPerPairing"], 12);
    EXPECT_EQ(definition["games"], 72);
    // The shard entry records its index, the count and its own game total: 72 / 4 = 18.
    EXPECT_EQ(document["shard"], (nlohmann::json{{"index", 1}, {"count", 4}, {"games", 18}}));
    EXPECT_EQ(document["interrupted"], false);
    // Game 61 (in shard 1/4): the strong library's failure, with its cause.
    const auto& game = document["games"][15];
    EXPECT_EQ(game["index"], 61);
    EXPECT_EQ(game["seed"], 4294967294u);
    EXPECT_EQ(game["map"], "12x10:2:0");
    // The second name holds a non-ASCII letter, a quote, an angle bracket and an ampersand. JSON
    // must carry it unchanged; escaping for HTML is the report's job.
    EXPECT_EQ(game["sides"], nlohmann::json::array({"robots/strong.so", "robots/Gr\xc3\xbcn\"<b>&.as"}));
    EXPECT_EQ(game["outcome"], "failed");
    EXPECT_EQ(game["turns"], 177);
    EXPECT_EQ(game["error"], "Team strong (robots/strong.so) stopped the game in turn 3: direction out of range: 99");
    // A game without a winner leaves out the "winner" key entirely instead of writing null.
    EXPECT_FALSE(game.contains("winner"));
    const auto& won = document["games"][0];
    EXPECT_EQ(won["index"], 1);
    // Built-in programs appear by bare name. The winner is written as a program name, not as a
    // side number.
    EXPECT_EQ(won["sides"], nlohmann::json::array({"smartbot", "bot"}));
    EXPECT_EQ(won["outcome"], "won");
    EXPECT_EQ(won["winner"], "smartbot");
    const auto& ratings = document["ratings"];
    ASSERT_EQ(ratings.size(), 4u);
    EXPECT_EQ(ratings[0]["program"], "robots/strong.so");
    EXPECT_EQ(ratings[0]["rank"], 1);
    for (const auto& rating : ratings) {
        // For every program the interval lies strictly around the rating, and the games count
        // excludes failed games: it equals wins plus draws plus losses.
        EXPECT_LT(rating["low"].get<double>(), rating["rating"].get<double>());
        EXPECT_GT(rating["high"].get<double>(), rating["rating"].get<double>());
        EXPECT_EQ(rating["games"].get<int>(),
                  rating["wins"].get<int>() + rating["draws"].get<int>() + rating["losses"].get<int>());
    }
}

// A byte that is not valid UTF-8 in an error text is written as the replacement character U+FFFD,
// so the document still parses. The replacement, not the original byte, is what reads back.
TEST(LeagueDocument, TextThatIsNotUtf8StillGivesValidJson)
{
    LeagueResults results = constructedLeague();
    results.games[61].error = "bad byte \xff here";
    const LeagueResults back = read(json(results));
    EXPECT_EQ(back.games[61].error, "bad byte \xef\xbf\xbd here");
}

// For each shard count, every shard is written and read back before merging, so the merge works
// only from what the documents hold. The result must give exactly the whole league's JSON, table
// and HTML. With 72 shards each shard holds one game, and with 100 shards shards 72 to 99 hold
// none.
TEST(LeagueMerge, ShardsGiveExactlyTheWholeLeague)
{
    const LeagueResults whole = constructedLeague();
    const std::string wholeJson = json(whole);
    const std::string wholeTable = table(whole);
    const std::string wholeHtml = html(whole);
    for (std::uint32_t count : {1u, 2u, 3u, 7u, 72u, 100u}) {
        SCOPED_TRACE(std::to_string(count) + " shards");
        std::vector<NamedResults> parts;
        // Given in reverse order: the order of the files does not matter.
        for (std::uint32_t index = count; index-- > 0;) {
            const Shard shard{index, count};
            parts.push_back(NamedResults{"shard-" + std::to_string(index) + ".json",
                                         read(json(shardOf(whole, shard)), "shard.json")});
        }
        // The name given with each part is the one the merge quotes in its refusals, as the next
        // test shows.
        const LeagueResults merged = league::mergeShards(parts);
        EXPECT_EQ(json(merged), wholeJson);
        EXPECT_EQ(table(merged), wholeTable);
        EXPECT_EQ(html(merged), wholeHtml);
    }
    // The whole league's own document merges to itself.
    EXPECT_EQ(json(league::mergeShards({NamedResults{"whole.json", read(wholeJson)}})), wholeJson);
}

TEST(LeagueMerge, RefusesShardsThatAreMissingTwiceInterruptedOrForeign)
{
    const LeagueResults whole = constructedLeague();
    // Builds a shard straight from the whole league, skipping the document. Its file name carries
    // only the index, so two copies of shard 0 are both called s0.json.
    const auto part = [&](std::uint32_t index, std::uint32_t count) {
        return NamedResults{"s" + std::to_string(index) + ".json", shardOf(whole, Shard{index, count})};
    };
    // Builds a shard whose definition is edited, to pose as a shard from some other league.
    const auto changed = [&](std::uint32_t index, std::uint32_t count,
                             const std::function<void(league::LeagueDefinition&)>& change) {
        NamedResults named = part(index, count);
        change(named.results.definition);
        return named;
    };
    NamedResults interrupted = part(2, 3);
    // Only the flag is set; the games stay complete, so the refusal can come from the flag alone.
    interrupted.results.interrupted = true;
    NamedResults incomplete = part(1, 3);
    // Drops the shard's last game while leaving the interrupted flag false.
    incomplete.results.games.pop_back();
    // Each row gives parts that mergeShards must refuse, with the exact message expected. In "many
    // missing", 98 of 100 shards are absent: the first ten are named and the remaining 88 are
    // counted.
    const struct {
        const char* name;
        std::vector<NamedResults> parts;
        const char* message;
    } rows[] = {
        {"nothing", {}, "No league results to merge"},
        {"one missing", {part(0, 3), part(2, 3)}, "Shard 1/3 is missing"},
        {"several missing", {part(3, 4)}, "Shards 0/4, 1/4, 2/4 are missing"},
        {"many missing",
         {part(0, 100), part(5, 100)},
         "Shards 1/100, 2/100, 3/100, 4/100, 6/100, 7/100, 8/100, 9/100, 10/100, 11/100 and 88 more are missing"},
        {"given twice", {part(0, 2), part(1, 2), part(0, 2)}, "Shard 0/2 is given twice: s0.json and s0.json"},
        {"split differently",
         {part(0, 2), part(1, 3)},
         "shard 1/3 (s1.json) splits the league into 3 parts, shard 0/2 (s0.json) into 2"},
        {"whole and a shard",
         {NamedResults{"whole.json", whole}, part(1, 2)},
         "shard 1/2 (s1.json) splits the league into 2 parts, the whole league (whole.json) into 1"},
        {"interrupted",
         {part(0, 3), part(1, 3), interrupted},
         "shard 2/3 (s2.json) was interrupted before all its games were played"},
        {"incomplete",
         {part(0, 3), incomplete, part(2, 3)},
         "shard 1/3 (s1.json) does not hold exactly the games of its shard"},
        {"other programs",
         {part(0, 2), changed(1, 2, [](auto& d) { d.programs[1] = "other.as"; })},
         "shard 1/2 (s1.json) is not from the league of shard 0/2 (s0.json): its programs differ"},
        {"other seeds",
         {part(0, 2), changed(1, 2, [](auto& d) { d.firstSeed = 7; })},
         "shard 1/2 (s1.json) is not from the league of shard 0/2 (s0.json): its seeds differ"},
        {"other maps",
         {part(0, 2), changed(1, 2, [](auto& d) { d.maps[1] = league::LeagueMap::parse("30x20"); })},
         "shard 1/2 (s1.json) is not from the league of shard 0/2 (s0.json): its maps differ"},
        {"other turn limit",
         {part(0, 2), changed(1, 2, [](auto& d) { d.maxTurns = 401; })},
         "shard 1/2 (s1.json) is not from the league of shard 0/2 (s0.json): its turn limit differs"},
        {"changed files",
         {changed(0, 2, [](auto& d) { d.fingerprint = "fedcba9876543210"; }), part(1, 2)},
         "shard 1/2 (s1.json) is not from the league of shard 0/2 (s0.json): its fingerprint differs (the "
         "programs, configuration or map files were changed)"},
    };
    // If the merge returns, the row fails. An exception of any type other than runtime_error
    // escapes and fails the whole test.
    for (const auto& row : rows) {
        try {
            league::mergeShards(row.parts);
            ADD_FAILURE() << row.name << ": merged";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), row.message) << row.name;
        }
    }
}

TEST(LeagueDocument, RefusesDocumentsThatDoNotFit)
{
    const std::string shard = json(shardOf(constructedLeague(), Shard{1, 4}));
    // Parses the clean shard as ordered_json so the keys keep their written order, applies one
    // edit, and dumps it back to text. Each row therefore differs from a valid document in just
    // that one way.
    const auto edited = [&](const std::function<void(nlohmann::ordered_json&)>& edit) {
        auto document = nlohmann::ordered_json::parse(shard);
        edit(document);
        return document.dump();
    };
    // The games of shard 1/4 are 1, 5, 9, …, 69. Setting entry 2 to 10 gives a game whose
    // remainder is 2. Erasing entry 5 leaves game 1 + 4×5 = 21 absent, and erasing the last entry
    // drops game 69. Copying entry 2 over entry 3 puts game 9 twice in a row. Adding 997 programs
    // to the 4 makes 1001.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } rows[] = {
        {"cut short", shard.substr(0, shard.size() / 2), "s.json: not valid JSON: "},
        {"another document", "{\"gamesPerDescription\": 5}",
         "s.json: not a league results document (\"format\" is not \"krellix-league\")"},
        {"a later version", edited([](auto& d) { d["version"] = 2; }),
         "s.json: version 2 is not supported (this Krellix reads version 1)"},
        {"no games", edited([](auto& d) { d.erase("games"); }), "s.json: the document has no \"games\""},
        {"a game of another shard", edited([](auto& d) { d["games"][2]["index"] = 10; }),
         "s.json: game 10 belongs to shard 2/4, not to 1/4"},
        {"a game missing", edited([](auto& d) { d["games"].erase(d["games"].begin() + 5); }),
         "s.json: game 21 is missing"},
        {"the last game missing", edited([](auto& d) { d["games"].erase(d["games"].end() - 1); }),
         "s.json: game 69 is missing"},
        {"a game twice", edited([](auto& d) { d["games"][3] = d["games"][2]; }),
         "s.json: game 9 is out of order or twice"},
        {"a wrong seed", edited([](auto& d) { d["games"][0]["seed"] = 3; }),
         "s.json: game 1: its seed, map or sides are not the league's"},
        {"exchanged sides", edited([](auto& d) { std::swap(d["games"][0]["sides"][0], d["games"][0]["sides"][1]); }),
         "s.json: game 1: its seed, map or sides are not the league's"},
        {"an unknown outcome", edited([](auto& d) { d["games"][0]["outcome"] = "lost"; }),
         "s.json: game 1: unknown outcome \"lost\""},
        {"a winner who did not play", edited([](auto& d) { d["games"][0]["winner"] = "robots/strong.so"; }),
         "s.json: game 1: the winner robots/strong.so did not play it"},
        {"negative turns", edited([](auto& d) { d["games"][0]["turns"] = -4; }),
         "s.json: game 1: \"turns\" must be a whole number from 0 to 2147483647"},
        {"a shard past the count", edited([](auto& d) { d["shard"]["index"] = 4; }),
         "s.json: \"shard\" 4/4 does not exist"},
        {"a game count that does not add up", edited([](auto& d) { d["league"]["games"] = 71; }),
         "s.json: \"games\" does not match the league's programs, maps and seeds"},
        {"a malformed map", edited([](auto& d) { d["league"]["maps"][0] = "12x"; }),
         "s.json: Malformed map size '12x'"},
        {"a program twice", edited([](auto& d) { d["league"]["programs"][1] = "bot"; }),
         "s.json: program bot is listed twice"},
        {"too many programs", edited([](auto& d) {
             // Names p0 to p996 are all distinct, so the only fault left is the program count.
             for (int p = 0; p < 997; ++p)
                 d["league"]["programs"].push_back("p" + std::to_string(p));
         }),
         "s.json: A league has at most 1000 programs, not 1001"},
    };
    for (const auto& row : rows) {
        try {
            read(row.text, "s.json");
            ADD_FAILURE() << row.name << ": accepted";
        } catch (const std::runtime_error& error) {
            // rfind with position 0 is a prefix test. This lets the "cut short" row fix only the
            // "not valid JSON: " part, while the parser's own detail may follow.
            EXPECT_EQ(std::string(error.what()).rfind(row.message, 0), 0u) << row.name << ": " << error.what();
        }
    }
}

} // namespace
