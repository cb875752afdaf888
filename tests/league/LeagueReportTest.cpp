// The league's text table and its HTML page, which headless Chromium renders
// to a picture for a person to look at.

#include "league/LeagueHtml.h"
#include "league/LeagueTable.h"

#include "support/ConstructedLeague.h"

#include <gtest/gtest.h>

#ifdef KRELLIX_HAVE_QT_GUI
#include <QColor>
#include <QImage>
#endif

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using league::GameRecord;
using league::LeagueResults;
using Outcome = league::GameRecord::Outcome;

namespace {

// Three programs, one map, one seed: six games, one of which failed.
LeagueResults smallLeague()
{
    // Built by hand, not played, so every figure in the expected table follows from these records.
    // Each record gives index, outcome, winning side, turns and error.
    LeagueResults results;
    results.definition.programs = {"bot", "smartbot", "robots/patrol.as"};
    results.definition.excluded = {{"robots/broken.as", "Failed to load script robots/broken.as"}};
    results.definition.maps = {league::LeagueMap::parse("12x10")};
    results.definition.firstSeed = 7;
    results.definition.maxTurns = 300;
    results.definition.fingerprint = "00000000000000aa";
    // Games: 0 bot-smartbot, 1 smartbot-bot, 2 bot-patrol, 3 patrol-bot, 4 smartbot-patrol, 5 patrol-smartbot.
    results.games = {
        GameRecord{0, Outcome::Won, 1, 80, ""},
        GameRecord{1, Outcome::Draw, -1, 300, ""},
        GameRecord{2, Outcome::Won, 0, 60, ""},
        GameRecord{3, Outcome::Failed, -1, 3, "Team patrol (robots/patrol.as) stopped the game in turn 3: boom"},
        GameRecord{4, Outcome::Won, 0, 40, ""},
        GameRecord{5, Outcome::Won, 1, 50, ""},
    };
    return results;
}

// Smartbot won games 0, 4 and 5 and drew game 1, for 3-1-0. Bot lost 0, drew 1 and won 2, and its
// failed game 3 shows only under Failed. Patrol lost 2, 4 and 5.
TEST(LeagueTable, RanksByRatingWithIntervalsHeadToHeadAndMaps)
{
    std::ostringstream out;
    league::printLeagueTable(out, smallLeague());
    // Only decided games count toward the average: (80 + 300 + 60 + 40 + 50) / 5 = 106.0 turns.
    // The failed game is listed separately at the end.
    EXPECT_EQ(out.str(), "League: 3 programs, 1 map, 1 seed per pairing and map from both sides: 6 games\n"
                         "Seeds 7 to 7, at most 300 turns a game, default strengths, fingerprint 00000000000000aa\n"
                         "Maps: 12x10:2:0\n"
                         "Left out: robots/broken.as: Failed to load script robots/broken.as\n"
                         "\n"
                         "Rank  Program           Rating       95% interval  Games  Wins  Draws  Losses  Failed\n"
                         "   1  smartbot          +301.2   -163.8 to +766.1      4     3      1       0       0\n"
                         "   2  bot               +120.1   -333.4 to +573.7      3     1      1       1       1\n"
                         "   3  robots/patrol.as  -421.3  -1173.9 to +331.3      3     0      0       3       1\n"
                         "Ratings in Elo points above the league's average (Bradley-Terry, a draw is half a win)\n"
                         "\n"
                         "Head to head: wins-draws-losses of the row against the column\n"
                         "                          1      2      3\n"
                         "  1 smartbot              -  1-1-0  2-0-0\n"
                         "  2 bot               0-1-1      -  1-0-0\n"
                         "  3 robots/patrol.as  0-0-2  0-0-1      -\n"
                         "\n"
                         "Map 12x10:2:0: 5 games decided, 1 without a result, average 106.0 turns\n"
                         "  Program           Wins  Draws  Losses\n"
                         "  smartbot             3      1       0\n"
                         "  bot                  1      1       1\n"
                         "  robots/patrol.as     0      0       3\n"
                         "\n"
                         "Games without a result:\n"
                         "  game 3, seed 7, map 12x10:2:0, robots/patrol.as against bot: failed: Team patrol "
                         "(robots/patrol.as) stopped the game in turn 3: boom\n");
}

// The page must load nothing from outside itself: no script, link, external URL, import or url().
// It must start with the doctype, draw with inline SVG, and show the odd program name escaped.
TEST(LeagueHtml, IsOnePageThatNeedsNothingElseAndEscapesNames)
{
    std::ostringstream out;
    league::writeLeagueHtml(out, league::test::constructedLeague());
    const std::string page = out.str();
    for (const char* outside : {"<script", "http:", "https:", "src=", "href=", "url(", "@import", "<link"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<svg"), std::string::npos);
    // A program named robots/Grün"<b>&.as is shown, never interpreted.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("robots/Gr\xc3\xbcn&quot;&lt;b&gt;&amp;.as"), std::string::npos);
    // The program that wins is ranked first, in the chart and in the table.
    const std::size_t ranking = page.find("<h2>Ranking</h2>");
    ASSERT_NE(ranking, std::string::npos);
    // Within the ranking section, the strongest program's "1." entry comes before any "2." entry.
    EXPECT_LT(page.find("1. robots/strong.so", ranking), page.find("2. ", ranking));
    EXPECT_NE(page.find("<td class=\"program\">robots/strong.so</td>"), std::string::npos);
    EXPECT_NE(page.find("Left out: robots/broken.as"), std::string::npos);
    EXPECT_NE(page.find("direction out of range: 99"), std::string::npos);
}

// Asks the shell whether either name is on the PATH and returns the first one found. An empty
// result makes the rendering test skip.
std::string chromium()
{
    for (const char* name : {"chromium", "chromium-browser"})
        if (std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0)
            return name;
    return "";
}

#ifdef KRELLIX_HAVE_QT_GUI
// Pixels within a small distance of a colour.
int countNear(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                12)
                ++count;
        }
    return count;
}
#endif

TEST(LeagueHtml, RendersInHeadlessChromium)
{
    const std::string browser = chromium();
    if (browser.empty())
        GTEST_SKIP() << "chromium is not installed: the report was not rendered (CI installs it)";
    // The page and the screenshot go into an artifacts folder under the build tree, where they
    // stay after the test.
    const std::filesystem::path artifacts = std::filesystem::path(KRELLIX_BINARY_DIR) / "artifacts";
    std::filesystem::create_directories(artifacts);
    const std::filesystem::path page = artifacts / "league-report.html";
    const std::filesystem::path picture = artifacts / "league-report.png";
    {
        std::ofstream out(page);
        league::writeLeagueHtml(out, league::test::constructedLeague());
    }
    // The old screenshot is deleted so that the existence check below can only pass for a fresh
    // render.
    std::filesystem::remove(picture);
    const std::filesystem::path profile = std::filesystem::path(testing::TempDir()) / "league-report-chromium";
    // A new, empty profile on every run keeps state from earlier runs out, and it is removed again
    // once the browser ends.
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile);

    // timeout ends a browser that hangs after 120 seconds, which then shows as a non-zero exit.
    // All browser output goes to chromium.log next to the picture.
    const std::string command = "timeout 120 " + browser +
                                " --headless --no-sandbox --disable-gpu --no-first-run"
                                " --disable-background-networking --disable-component-update --disable-sync"
                                " --user-data-dir='" +
                                profile.string() + "' --window-size=1100,1500 --screenshot='" + picture.string() +
                                "' 'file://" + page.string() + "' >'" + (artifacts / "chromium.log").string() +
                                "' 2>&1";
    // system returns a wait status, so WIFEXITED and WEXITSTATUS are needed to read the command's
    // exit code.
    const int status = std::system(command.c_str());
    std::filesystem::remove_all(profile);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    ASSERT_TRUE(std::filesystem::exists(picture));
    std::cout << "The rendered report: " << picture.string() << std::endl;
#ifdef KRELLIX_HAVE_QT_GUI
    // With Qt, the screenshot must match the window size, and the grid and chart colours must
    // cover enough pixels to show the page really drew.
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1100);
    EXPECT_EQ(image.height(), 1500);
    // Whole wins and losses in the grids, and the ratings' dots in the chart.
    EXPECT_GT(countNear(image, QColor(26, 152, 80)), 2000);
    EXPECT_GT(countNear(image, QColor(215, 48, 39)), 2000);
    EXPECT_GT(countNear(image, QColor(0x1f, 0x4e, 0x8c)), 50);
#else
    // Without Qt the pixels cannot be read, so a file larger than 10000 bytes stands as evidence
    // of a rendered page.
    EXPECT_GT(std::filesystem::file_size(picture), 10000u);
#endif
}

} // namespace
