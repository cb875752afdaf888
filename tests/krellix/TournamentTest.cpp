// Tournaments: many games of the same descriptions on worker threads, the
// table they add up to, and its text and JSON forms.

#include "Json.h"
#include "TournamentReport.h"

#include "krellix/Tournament.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using krellix::Tournament;
using krellix::TournamentGame;
using krellix::TournamentSettings;
using Outcome = krellix::TournamentGame::Outcome;

namespace {

std::string scriptAgainstBuiltin()
{
    return krellix::test::writeTemporaryFile("tournament-script-vs-bot.txt",
                                             "config examples/configs/standard.cfg\n"
                                             "team Scripted examples/robots/smartbot.as\n"
                                             "team Builtin bot\n"
                                             "rmap 16 12 2 0\n");
}

// Robots of two teams never appear: nobody can win.
std::string stalemate()
{
    return krellix::test::writeTemporaryFile("tournament-stalemate.txt", "team A bot team B bot rmap 10 10 0 1");
}

TournamentSettings settingsFor(std::vector<std::string> gameFiles, int games, int jobs, std::int32_t maxTurns)
{
    TournamentSettings settings;
    settings.gameFiles = std::move(gameFiles);
    settings.gamesPerFile = games;
    settings.firstSeed = 4294967294u;
    settings.jobs = jobs;
    settings.maxTurns = maxTurns;
    return settings;
}

TEST(Tournament, GamesInParallelGiveExactlyWhatTheyGiveOneAtATime)
{
    const auto settings =
        settingsFor({"examples/games/duel.txt", scriptAgainstBuiltin(), "examples/games/battle4.txt"}, 3, 1, 600);
    Tournament alone(settings);
    const std::vector<TournamentGame> serial = alone.run();

    auto parallelSettings = settings;
    parallelSettings.jobs = 3;
    Tournament together(parallelSettings);
    int lastDone = -1;
    const std::vector<TournamentGame> parallel = together.run([&](int done, int total) {
        EXPECT_EQ(total, 9);
        EXPECT_GE(done, lastDone);
        lastDone = done;
    });
    EXPECT_EQ(lastDone, 9);

    const std::uint32_t seeds[] = {4294967294u, 4294967295u, 0u};
    ASSERT_EQ(serial.size(), 9u);
    ASSERT_EQ(parallel.size(), 9u);
    for (std::size_t i = 0; i < serial.size(); ++i) {
        SCOPED_TRACE("game " + std::to_string(i));
        EXPECT_EQ(parallel[i], serial[i]);
        EXPECT_EQ(serial[i].gameFile, settings.gameFiles[i / 3]);
        // The seeds follow each other, past the largest back to 0.
        EXPECT_EQ(serial[i].seed, seeds[i % 3]);
        EXPECT_EQ(serial[i].result.seed, serial[i].seed);
        EXPECT_TRUE(serial[i].outcome == Outcome::Won || serial[i].outcome == Outcome::Draw) << serial[i].error;
    }
    // A tournament's game is the game played on its own with that seed.
    const krellix::test::PlayedGame single = krellix::test::playGame(settings.gameFiles[1], serial[4].seed, 600);
    EXPECT_EQ(single.result.turns, serial[4].result.turns);
    EXPECT_EQ(single.result.winnerName, serial[4].result.winnerName);
}

TEST(Tournament, DescriptionsGivenAsTextPlayLikeTheirFiles)
{
    std::ifstream file("examples/games/duel.txt");
    std::stringstream text;
    text << file.rdbuf();
    TournamentGame fromFile;
    fromFile.gameFile = "examples/games/duel.txt";
    fromFile.seed = 7;
    TournamentGame fromText = fromFile;
    fromText.gameFile = "duel in memory";
    // Held in memory, the description has no folder of its own to find its configuration in.
    fromText.description = std::regex_replace(text.str(), std::regex("\\.\\./configs/"), "examples/configs/");
    TournamentGame withoutMap;
    withoutMap.gameFile = "no map in memory";
    withoutMap.description = "team A bot team B bot";

    Tournament tournament(settingsFor({}, 1, 2, 600));
    const std::vector<TournamentGame> games = tournament.play({fromFile, fromText, withoutMap});
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].outcome, Outcome::Won) << games[0].error;
    TournamentGame sameAsText = games[0];
    sameAsText.gameFile = fromText.gameFile;
    sameAsText.description = fromText.description;
    EXPECT_EQ(games[1], sameAsText);
    EXPECT_EQ(games[2].outcome, Outcome::LoadFailed);
    // The name given stands for the text in messages.
    EXPECT_EQ(games[2].error, "Missing map statement (rmap, smap or map) in game file no map in memory");
}

TEST(Tournament, UnloadableDescriptionsFailAndTheTurnLimitMakesDraws)
{
    Tournament tournament(settingsFor({"tests/data/games/no-such-game.txt", stalemate()}, 2, 2, 5));
    const std::vector<TournamentGame> games = tournament.run();
    ASSERT_EQ(games.size(), 4u);
    for (int i : {0, 1}) {
        EXPECT_EQ(games[i].outcome, Outcome::LoadFailed);
        EXPECT_EQ(games[i].error, "Failed to open game file tests/data/games/no-such-game.txt");
    }
    for (int i : {2, 3}) {
        EXPECT_EQ(games[i].outcome, Outcome::Draw);
        EXPECT_EQ(games[i].result.turns, 5);
    }
    const auto standings = Tournament::summarize(games);
    ASSERT_EQ(standings.size(), 2u);
    EXPECT_EQ(standings[0].failed, 2);
    EXPECT_TRUE(standings[0].wins.empty());
    EXPECT_EQ(standings[1].draws, 2);
    EXPECT_DOUBLE_EQ(standings[1].averageTurns, 5.0);
    EXPECT_EQ(standings[1].wins, (std::vector<std::pair<std::string, int>>{{"A", 0}, {"B", 0}}));
}

TEST(Tournament, StopEndsTheGamesInProgressAndStartsNoOther)
{
    // Without a turn limit these games never end by themselves.
    Tournament tournament(settingsFor({stalemate()}, 5, 2, 0));
    std::vector<TournamentGame> games;
    std::thread runner([&] { games = tournament.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tournament.requestStop();
    runner.join();
    ASSERT_EQ(games.size(), 5u);
    int stopped = 0;
    for (const TournamentGame& game : games) {
        EXPECT_TRUE(game.outcome == Outcome::Stopped || game.outcome == Outcome::NotPlayed);
        stopped += game.outcome == Outcome::Stopped;
    }
    // At most one game per job was under way; the others never started.
    EXPECT_LE(stopped, 2);
    EXPECT_TRUE(tournament.isStopRequested());
}

// A hand-made set of games: every outcome, and two teams sharing a name.
std::vector<TournamentGame> fixtureGames()
{
    const auto game = [](const char* file, std::uint32_t seed, Outcome outcome, const char* winner, int turns,
                         const char* error) {
        TournamentGame g;
        g.gameFile = file;
        g.seed = seed;
        g.outcome = outcome;
        if (outcome != Outcome::LoadFailed && outcome != Outcome::NotPlayed) {
            g.result.teams = {{0, "Red", 0, 0}, {1, "Blue \"B\"", 0, 0}, {2, "Red", 0, 0}};
            g.result.winnerName = winner;
            g.result.winnerId = *winner ? 0 : -1;
            g.result.turns = turns;
        }
        g.error = error;
        return g;
    };
    return {
        game("a.txt", 9, Outcome::Won, "Red", 100, ""),
        game("a.txt", 10, Outcome::Won, "Blue \"B\"", 50, ""),
        game("a.txt", 11, Outcome::Draw, "", 5000, ""),
        game("a.txt", 12, Outcome::Won, "Red", 7, ""),
        game("a.txt", 13, Outcome::Failed, "", 3, "boom"),
        game("b.txt", 9, Outcome::LoadFailed, "", 0, "Failed to open game file b.txt"),
        game("b.txt", 10, Outcome::NotPlayed, "", 0, ""),
    };
}

TEST(TournamentReport, SummaryCountsWinsPerTeamNameDrawsAndFailures)
{
    const auto standings = Tournament::summarize(fixtureGames());
    ASSERT_EQ(standings.size(), 2u);
    const auto& a = standings[0];
    EXPECT_EQ(a.gameFile, "a.txt");
    EXPECT_EQ(a.wins, (std::vector<std::pair<std::string, int>>{{"Red", 2}, {"Blue \"B\"", 1}}));
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(a.failed, 1);
    EXPECT_EQ(a.finished, 4);
    EXPECT_DOUBLE_EQ(a.averageTurns, (100 + 50 + 5000 + 7) / 4.0);
    EXPECT_EQ(a.games.size(), 5u);
    EXPECT_EQ(standings[1].failed, 1);
    EXPECT_EQ(standings[1].finished, 0);
}

runner::TournamentReport fixtureReport()
{
    runner::TournamentReport report;
    report.settings.gamesPerFile = 5;
    report.settings.firstSeed = 9;
    report.settings.maxTurns = 5000;
    report.games = fixtureGames();
    return report;
}

TEST(TournamentReport, TextHasATablePerDescriptionAndEveryGamesSeed)
{
    std::ostringstream out;
    runner::printTournament(out, fixtureReport());
    EXPECT_EQ(out.str(), "Tournament: 5 games of each description, seeds 9 to 13, at most 5000 turns a game\n"
                         "\n"
                         "a.txt\n"
                         "  Team      Wins\n"
                         "  Red          2\n"
                         "  Blue \"B\"     1\n"
                         "  Draws        1\n"
                         "  Failed       1\n"
                         "  Average turns: 1289.2\n"
                         "  Seed  Turns  Outcome\n"
                         "     9    100  Red won\n"
                         "    10     50  Blue \"B\" won\n"
                         "    11   5000  draw\n"
                         "    12      7  Red won\n"
                         "    13      3  failed: boom\n"
                         "\n"
                         "b.txt\n"
                         "  Team    Wins\n"
                         "  Draws      0\n"
                         "  Failed     1\n"
                         "  Average turns: -\n"
                         "  Seed  Turns  Outcome\n"
                         "     9      -  not loaded: Failed to open game file b.txt\n"
                         "    10      -  not played\n"
                         "\n"
                         "Replay a game with: krellix-run --seed SEED GAME_FILE\n");
}

TEST(TournamentReport, JsonHoldsTheSameAsOneDocument)
{
    auto report = fixtureReport();
    report.interrupted = true;
    std::ostringstream out;
    runner::printTournamentJson(out, report);
    EXPECT_EQ(out.str(), R"({
  "gamesPerDescription": 5,
  "firstSeed": 9,
  "lastSeed": 13,
  "maxTurns": 5000,
  "interrupted": true,
  "descriptions": [
    {
      "gameFile": "a.txt",
      "wins": [{"team": "Red", "wins": 2}, {"team": "Blue \"B\"", "wins": 1}],
      "draws": 1,
      "failed": 1,
      "averageTurns": 1289.25,
      "games": [
        {"seed": 9, "outcome": "won", "winner": "Red", "turns": 100},
        {"seed": 10, "outcome": "won", "winner": "Blue \"B\"", "turns": 50},
        {"seed": 11, "outcome": "draw", "turns": 5000},
        {"seed": 12, "outcome": "won", "winner": "Red", "turns": 7},
        {"seed": 13, "outcome": "failed", "turns": 3, "error": "boom"}
      ]
    },
    {
      "gameFile": "b.txt",
      "wins": [],
      "draws": 0,
      "failed": 1,
      "averageTurns": null,
      "games": [
        {"seed": 9, "outcome": "not loaded", "error": "Failed to open game file b.txt"},
        {"seed": 10, "outcome": "not played"}
      ]
    }
  ]
}
)");
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsValidUtf8)
{
    const struct {
        const char* name;
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "Red team", "\"Red team\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other control characters", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0'),
         "\"\\u0001\\u001f\\u007f\\u0000\""},
        {"two, three and four byte UTF-8", "Gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\xa4\x96",
         "\"Gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\xa4\x96\""},
        {"stray continuation byte", "a\x80z", "\"a\\ufffdz\""},
        {"lone lead byte at the end", "a\xc3", "\"a\\ufffd\""},
        {"overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"Latin-1 byte", "Gr\xfcn", "\"Gr\\ufffdn\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::jsonString(c.text), c.json) << c.name;
}

} // namespace
