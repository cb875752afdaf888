// Tournaments: many games of the same descriptions on worker threads, the
// table they add up to, and its text and JSON forms.

#include "Json.h"
#include "TournamentReport.h"

#include "krellix/Tournament.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using krellix::Tournament;
using krellix::TournamentGame;
using krellix::TournamentSettings;
using Outcome = krellix::TournamentGame::Outcome;

namespace {

// Writes the description to a temporary file and returns its path, so each game file named in the
// settings can be a path.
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
    // Every statement is on one line, and the tests expect the loader to accept it and play the
    // game to a draw.
    return krellix::test::writeTemporaryFile("tournament-stalemate.txt", "team A bot team B bot rmap 10 10 0 1");
}

// The first seed is two below 2^32, so a third game of a description wraps around to seed 0. A
// maxTurns of 0 means the games have no turn limit.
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
    // With one job the games run one at a time. Results come back ordered by description, then
    // seed, so game i belongs to file i / 3 and uses seed i % 3.
    Tournament alone(settings);
    const std::vector<TournamentGame> serial = alone.run();

    auto parallelSettings = settings;
    parallelSettings.jobs = 3;
    Tournament together(parallelSettings);
    int lastDone = -1;
    // The progress callback gets the number of games done and the total, which here is 3
    // descriptions times 3 games = 9. The count must never go down and must end at 9.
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

    // No files are named here; play runs the given games and returns them in the same order.
    Tournament tournament(settingsFor({}, 1, 2, 600));
    const std::vector<TournamentGame> games = tournament.play({fromFile, fromText, withoutMap});
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].outcome, Outcome::Won) << games[0].error;
    // The games from file and from text must match in every field except the two that name and
    // hold the description.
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
    // The missing file fails both of its games at load time. The stalemate hits the 5-turn limit,
    // which makes both of its games draws of 5 turns.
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
    // There is one standing per description. A description that never loaded has no team names, so
    // its wins list is empty. The draws still list each team with 0 wins.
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
    // run blocks until all games end, so it runs on its own thread while this thread asks for a
    // stop after 300 ms.
    std::thread runner([&] { games = tournament.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tournament.requestStop();
    runner.join();
    ASSERT_EQ(games.size(), 5u);
    int stopped = 0;
    for (const TournamentGame& game : games) {
        // Five games on 2 jobs: a game under way when the stop comes ends as Stopped, and each
        // game not yet started is NotPlayed.
        EXPECT_TRUE(game.outcome == Outcome::Stopped || game.outcome == Outcome::NotPlayed);
        stopped += game.outcome == Outcome::Stopped;
    }
    // At most one game per job was under way; the others never started.
    EXPECT_LE(stopped, 2);
    // The stop request is still set after run has returned.
    EXPECT_TRUE(tournament.isStopRequested());
}

// A swapped game is the description with the programs of its two team lines exchanged.
TEST(Tournament, SwappedGamePlaysLikeTheDescriptionWithItsProgramsExchanged)
{
    auto settings = settingsFor({"examples/games/duel.txt"}, 2, 2, 800);
    settings.swapSides = true;
    Tournament tournament(settings);
    // With sides swapped, each seed is played twice: 2 seeds times 2 sides = 4 games.
    EXPECT_EQ(tournament.getGameCount(), 4);
    const std::vector<TournamentGame> games = tournament.run();
    ASSERT_EQ(games.size(), 4u);

    // Written by hand with the programs in the opposite order from the one the checks below expect
    // for duel.txt without a swap.
    const std::string exchanged =
        krellix::test::writeTemporaryFile("tournament-duel-exchanged.txt", "config examples/configs/standard.cfg\n"
                                                                           "team Red smartbot\n"
                                                                           "team Blue bot\n"
                                                                           "rmap 24 16 2 0\n");
    const std::vector<TournamentGame> byHand = Tournament(settingsFor({exchanged}, 2, 2, 800)).run();
    ASSERT_EQ(byHand.size(), 2u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("game " + std::to_string(i));
        const TournamentGame& game = games[i];
        // Games 0 and 1 use the first seed, games 2 and 3 the next. The odd game of each pair is
        // the swapped one.
        EXPECT_EQ(game.seed, settings.firstSeed + static_cast<std::uint32_t>(i / 2)) << "every seed twice";
        EXPECT_EQ(game.sidesSwapped, i % 2 == 1);
        ASSERT_EQ(game.result.teams.size(), 2u) << game.error;
        // Team names keep their places and only the programs move between them.
        EXPECT_EQ(game.result.teams[0].name, "Red");
        EXPECT_EQ(game.result.teams[0].program, game.sidesSwapped ? "smartbot" : "bot");
        EXPECT_EQ(game.result.teams[1].program, game.sidesSwapped ? "bot" : "smartbot");
        if (!game.sidesSwapped)
            continue;
        // byHand holds one game per seed, so index i / 2 is the game with the same seed as this
        // swapped game.
        const TournamentGame& same = byHand[i / 2];
        EXPECT_EQ(game.seed, same.seed);
        EXPECT_EQ(game.outcome, same.outcome);
        EXPECT_EQ(game.result.winnerName, same.result.winnerName);
        EXPECT_EQ(game.result.turns, same.result.turns);
        for (std::size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(game.result.teams[t].program, same.result.teams[t].program);
            EXPECT_EQ(game.result.teams[t].robots, same.result.teams[t].robots);
            EXPECT_EQ(game.result.teams[t].bases, same.result.teams[t].bases);
        }
    }
}

// Two copies of one program on a mirrored map, every seed from both sides:
// each game is played again with the copies exchanged, so each copy wins as
// often as the other.
TEST(Tournament, IdenticalProgramsOnAMirroredMapComeOutEvenWithSidesSwapped)
{
    // Two copies of one program under different file names, so the standings can tell the copies
    // apart by program path.
    const std::string folder = testing::TempDir() + "krellix-mirror/";
    std::filesystem::create_directories(folder);
    for (const char* copy : {"left.as", "right.as"})
        std::filesystem::copy_file("examples/robots/smartbot.as", folder + copy,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string mirrored =
        krellix::test::writeTemporaryFile("tournament-mirror.txt", "config examples/configs/standard.cfg\n"
                                                                   "team Left " +
                                                                       folder +
                                                                       "left.as\n"
                                                                       "team Right " +
                                                                       folder +
                                                                       "right.as\n"
                                                                       "smap 20 14 2 2\n");
    // 3 seeds times 2 sides = 6 games.
    auto settings = settingsFor({mirrored}, 3, 2, 1500);
    settings.swapSides = true;
    const std::vector<TournamentGame> games = Tournament(settings).run();
    ASSERT_EQ(games.size(), 6u);
    // Steps in pairs: game i is as given and game i + 1 is the same seed swapped. When the same
    // side wins both games, the winning copy changes between them, which keeps the program wins
    // even.
    for (std::size_t i = 0; i < games.size(); i += 2) {
        SCOPED_TRACE("seed " + std::to_string(games[i].seed));
        ASSERT_TRUE(games[i].outcome == Outcome::Won || games[i].outcome == Outcome::Draw) << games[i].error;
        EXPECT_EQ(games[i + 1].outcome, games[i].outcome);
        EXPECT_EQ(games[i + 1].result.winnerName, games[i].result.winnerName) << "the same side wins both ways";
        EXPECT_EQ(games[i + 1].result.turns, games[i].result.turns);
    }
    const auto standings = Tournament::summarize(games);
    ASSERT_EQ(standings.size(), 1u);
    const auto& programWins = standings[0].programWins;
    ASSERT_EQ(programWins.size(), 2u);
    EXPECT_EQ(programWins[0].first, folder + "left.as");
    EXPECT_EQ(programWins[1].first, folder + "right.as");
    EXPECT_EQ(programWins[0].second, programWins[1].second);
    EXPECT_GT(programWins[0].second, 0) << "some games are won";
    // No game fails here, so the wins of both copies plus the draws account for all 6 games.
    EXPECT_EQ(programWins[0].second + programWins[1].second + standings[0].draws, 6);
    std::filesystem::remove_all(folder);
}

// A hand-made set of games: every outcome, and two teams sharing a name.
std::vector<TournamentGame> fixtureGames()
{
    // The result fields are filled only for games that got past loading. winnerId is 0 when a
    // winner name is given and -1 otherwise. Two teams share the name Red, and one name holds
    // quotes to test escaping.
    const auto game = [](const char* file, std::uint32_t seed, Outcome outcome, const char* winner, int turns,
                         const char* error) {
        TournamentGame g;
        g.gameFile = file;
        g.seed = seed;
        g.outcome = outcome;
        if (outcome != Outcome::LoadFailed && outcome != Outcome::NotPlayed) {
            g.result.teams = {{0, "Red", 0, 0, "bot"}, {1, "Blue \"B\"", 0, 0, "smartbot"}, {2, "Red", 0, 0, "bot"}};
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
    // For a.txt, Red wins seeds 9 and 12, and both teams named Red count under one row. finished
    // covers the 3 wins and the draw but not the failure. The average is taken over those 4: 5157
    // / 4 = 1289.25. For b.txt the load failure counts as failed, while the unplayed game counts
    // as neither failed nor finished.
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
    // 5 games starting at seed 9 make the header say seeds 9 to 13.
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
    // The text prints the average with one decimal (1289.2) and "-" when no game finished. The
    // Team column widens to fit the longest name. Games that were not loaded show "-" for turns.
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

// The games of one seed both ways: the teams' programs exchanged in the second.
runner::TournamentReport swappedReport()
{
    runner::TournamentReport report;
    report.settings.gamesPerFile = 2;
    report.settings.firstSeed = 4;
    report.settings.maxTurns = 900;
    report.settings.swapSides = true;
    // winner indexes the teams list, and -1 makes the game a draw. The swapped game gives Red the
    // smartbot program and Blue the bot program.
    const auto game = [](std::uint32_t seed, bool swapped, std::int32_t winner, int turns) {
        TournamentGame g;
        g.gameFile = "duel.txt";
        g.seed = seed;
        g.sidesSwapped = swapped;
        g.outcome = winner < 0 ? Outcome::Draw : Outcome::Won;
        g.result.teams = {{0, "Red", 0, 0, swapped ? "smartbot" : "bot"},
                          {1, "Blue", 0, 0, swapped ? "bot" : "smartbot"}};
        g.result.winnerId = winner;
        g.result.winnerName = winner < 0 ? "" : g.result.teams[static_cast<std::size_t>(winner)].name;
        g.result.turns = turns;
        return g;
    };
    // Seed 4: smartbot wins both ways, once as Blue and once as Red. Seed 5: bot wins as Red, then
    // a draw. That gives program wins bot 1 and smartbot 2, side wins Red 2 and Blue 1, and an
    // average of 1570 / 4 = 392.5.
    report.games = {game(4, false, 1, 300), game(4, true, 0, 250), game(5, false, 0, 120), game(5, true, -1, 900)};
    return report;
}

TEST(TournamentReport, WithSidesSwappedWinsAreCountedPerProgramAndPerSide)
{
    const auto standings = Tournament::summarize(swappedReport().games);
    ASSERT_EQ(standings.size(), 1u);
    EXPECT_EQ(standings[0].programWins, (std::vector<std::pair<std::string, int>>{{"bot", 1}, {"smartbot", 2}}));
    EXPECT_EQ(standings[0].wins, (std::vector<std::pair<std::string, int>>{{"Red", 2}, {"Blue", 1}}));

    std::ostringstream text;
    runner::printTournament(text, swappedReport());
    // With sides swapped, the text adds a Program table, calls the team table Side, adds a Sides
    // column and puts --swap-sides in the replay hint.
    EXPECT_EQ(text.str(), "Tournament: 2 games of each description, seeds 4 to 5, every seed from both sides, at most "
                          "900 turns a game\n"
                          "\n"
                          "duel.txt\n"
                          "  Program   Wins\n"
                          "  bot          1\n"
                          "  smartbot     2\n"
                          "  Side      Wins\n"
                          "  Red          2\n"
                          "  Blue         1\n"
                          "  Draws        1\n"
                          "  Average turns: 392.5\n"
                          "  Seed  Sides     Turns  Outcome\n"
                          "     4  as given    300  Blue (smartbot) won\n"
                          "     4  swapped     250  Red (smartbot) won\n"
                          "     5  as given    120  Red (bot) won\n"
                          "     5  swapped     900  draw\n"
                          "\n"
                          "Replay a game with: krellix-run --seed SEED [--swap-sides] GAME_FILE\n");

    std::ostringstream json;
    runner::printTournamentJson(json, swappedReport());
    // The JSON adds swapSides, programWins, and sidesSwapped and winnerProgram for each game. The
    // JSON for fixtureReport below has none of these keys. Averages here have two decimals.
    EXPECT_EQ(json.str(), R"({
  "gamesPerDescription": 2,
  "firstSeed": 4,
  "lastSeed": 5,
  "maxTurns": 900,
  "swapSides": true,
  "interrupted": false,
  "descriptions": [
    {
      "gameFile": "duel.txt",
      "wins": [{"team": "Red", "wins": 2}, {"team": "Blue", "wins": 1}],
      "programWins": [{"program": "bot", "wins": 1}, {"program": "smartbot", "wins": 2}],
      "draws": 1,
      "failed": 0,
      "averageTurns": 392.50,
      "games": [
        {"seed": 4, "sidesSwapped": false, "outcome": "won", "winner": "Blue", "winnerProgram": "smartbot", "turns": 300},
        {"seed": 4, "sidesSwapped": true, "outcome": "won", "winner": "Red", "winnerProgram": "smartbot", "turns": 250},
        {"seed": 5, "sidesSwapped": false, "outcome": "won", "winner": "Red", "winnerProgram": "bot", "turns": 120},
        {"seed": 5, "sidesSwapped": true, "outcome": "draw", "turns": 900}
      ]
    }
  ]
}
)");
}

TEST(TournamentReport, JsonHoldsTheSameAsOneDocument)
{
    auto report = fixtureReport();
    // The interrupted flag is copied straight into the JSON.
    report.interrupted = true;
    std::ostringstream out;
    runner::printTournamentJson(out, report);
    // averageTurns is null when no game finished. Unloaded and unplayed games have no turns key,
    // and an error key appears only when there is an error text.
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

namespace {

// A forfeit counts against its team in the table, in the text and in JSON,
// and the game it happened in keeps its own outcome.
TEST(TournamentReport, ForfeitsCountAgainstTheirTeam)
{
    // In both games the team Evil forfeits in turn 2. winnerId 1 points at Good when a winner name
    // is given.
    const auto game = [](std::uint32_t seed, Outcome outcome, const char* winner) {
        TournamentGame g;
        g.gameFile = "evil.txt";
        g.seed = seed;
        g.outcome = outcome;
        g.result.teams = {{0, "Evil", 0, 0, "./libevil.so"}, {1, "Good", 0, 0, "bot"}};
        g.result.winnerName = winner;
        g.result.winnerId = *winner ? 1 : -1;
        g.result.turns = 60;
        g.result.forfeits = {{0, "Evil", "./libevil.so", 2, "its library crashed (segmentation fault)"}};
        return g;
    };
    runner::TournamentReport report;
    report.settings.gamesPerFile = 2;
    report.settings.firstSeed = 1;
    report.settings.maxTurns = 60;
    report.games = {game(1, Outcome::Won, "Good"), game(2, Outcome::Draw, "")};

    const auto standings = Tournament::summarize(report.games);
    ASSERT_EQ(standings.size(), 1u);
    // Forfeits are counted per team name, with zero rows for teams that never forfeit, next to the
    // wins.
    EXPECT_EQ(standings[0].forfeits, (std::vector<std::pair<std::string, int>>{{"Evil", 2}, {"Good", 0}}));
    EXPECT_EQ(standings[0].wins, (std::vector<std::pair<std::string, int>>{{"Evil", 0}, {"Good", 1}}));

    std::ostringstream text;
    runner::printTournament(text, report);
    const std::string forfeit =
        "Team Evil (./libevil.so) forfeited in turn 2: its library crashed (segmentation fault)";
    // The Forfeits column appears when there are forfeits. Each game line appends "; " and the
    // forfeit message after its outcome.
    EXPECT_EQ(text.str(), "Tournament: 2 games of each description, seeds 1 to 2, at most 60 turns a game\n"
                          "\n"
                          "evil.txt\n"
                          "  Team    Wins  Forfeits\n"
                          "  Evil       0         2\n"
                          "  Good       1         0\n"
                          "  Draws      1\n"
                          "  Average turns: 60.0\n"
                          "  Seed  Turns  Outcome\n"
                          "     1     60  Good won; " +
                              forfeit +
                              "\n"
                              "     2     60  draw; " +
                              forfeit +
                              "\n"
                              "\n"
                              "Replay a game with: krellix-run --seed SEED GAME_FILE\n");
    // The one-line summary of a single ended game names the file, seed and turns before the
    // outcome and forfeits.
    EXPECT_EQ(runner::describeEndedGame(report.games[0]), "Ended: evil.txt, seed 1, 60 turns: Good won; " + forfeit);

    std::ostringstream json;
    runner::printTournamentJson(json, report);
    // Only substrings are searched for, so the rest of the JSON layout is not pinned down by this
    // test.
    EXPECT_NE(json.str().find("      \"forfeits\": [{\"team\": \"Evil\", \"forfeits\": 2}, {\"team\": \"Good\", "
                              "\"forfeits\": 0}],\n"),
              std::string::npos)
        << json.str();
    const std::string entry = "\"forfeits\": [{\"team\": \"Evil\", \"program\": \"./libevil.so\", \"turn\": 2, "
                              "\"cause\": \"its library crashed (segmentation fault)\"}]}";
    EXPECT_NE(json.str().find("{\"seed\": 1, \"outcome\": \"won\", \"winner\": \"Good\", \"turns\": 60, " + entry),
              std::string::npos)
        << json.str();
    // The JSON for a single ended game adds gameFile in front of the same fields a game has in the
    // report.
    EXPECT_EQ(runner::endedGameJson(report.games[1]),
              "{\"gameFile\": \"evil.txt\", \"seed\": 2, \"outcome\": \"draw\", \"turns\": 60, " + entry);
}

} // namespace
