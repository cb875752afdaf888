// Colours a spectator can read: team names on their team's colour, the
// strength plot's curves on its dark ground, and sample games whose team
// names are the colours their teams are drawn in.
#include "krellix2d/ColorContrast.h"
#include "krellix2d/Scene.h"
#include "krellix2d/StrengthPlot.h"
#include "support/Snapshots.h"

#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>

using krellix2d::ColorContrast;

namespace {

// The colours of twelve teams, in the order the scene gives them.
std::vector<QColor> teamColours()
{
    // Twelve team names, T0 to T11, so the scene assigns twelve colours.
    std::vector<std::string> names;
    for (int team = 0; team < 12; ++team)
        names.push_back("T" + std::to_string(team));
    // The scene needs a view to attach to. It takes the team colours from the state built for
    // these names on a 2 by 2 board.
    QGraphicsView view;
    krellix2d::Scene scene(&view);
    scene.init(krellix2d::test::initState(2, 2, names));
    std::vector<QColor> colours;
    // Asks for the colours by team id, 0 to 11, which is also the order the scene gives them.
    for (std::int32_t id = 0; id < 12; ++id)
        colours.push_back(scene.getTeamColor(id));
    return colours;
}

TEST(ColorContrast, RatiosFollowTheGuidelines)
{
    // Known ratios: 21 for black on white and 1 for a colour on itself.
    const struct {
        QColor first;
        QColor second;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21},  {Qt::white, Qt::white, 1},  {Qt::black, Qt::blue, 2.44},
        {Qt::white, Qt::blue, 8.59}, {Qt::black, Qt::red, 5.25}, {QColor(118, 118, 118), Qt::white, 4.54},
    };
    // Each pair is checked both ways, so the ratio must not depend on which colour is the text and
    // which is the ground.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.name().toStdString() + " on " + c.second.name().toStdString());
        EXPECT_NEAR(ColorContrast::ratio(c.first, c.second), c.ratio, 0.01);
        EXPECT_NEAR(ColorContrast::ratio(c.second, c.first), c.ratio, 0.01);
    }
}

TEST(ColorContrast, TeamNamesAreReadableOnEveryTeamColour)
{
    for (const QColor& colour : teamColours()) {
        SCOPED_TRACE(colour.name().toStdString());
        // textOn may only choose between black and white, and its choice must reach the TEXT
        // threshold on every team colour.
        const QColor text = ColorContrast::textOn(colour);
        EXPECT_TRUE(text == QColor(Qt::black) || text == QColor(Qt::white));
        EXPECT_GE(ColorContrast::ratio(text, colour), ColorContrast::TEXT);
    }
    // Black on blue was the unreadable case.
    EXPECT_EQ(ColorContrast::textOn(Qt::blue), QColor(Qt::white));
}

TEST(ColorContrast, StrengthCurvesStandOutOnThePlotInEveryTeamColour)
{
    krellix2d::StrengthPlot plot;
    std::vector<krellix2d::StrengthPlot::Team> teams;
    const std::vector<QColor> colours = teamColours();
    for (std::size_t i = 0; i < colours.size(); ++i)
        teams.push_back({static_cast<std::int32_t>(i), QString::number(i), colours[i]});
    plot.setTeams(teams);
    // The contrast of every line is measured against the plot's own background.
    const QColor ground = krellix2d::StrengthPlot::getBackground();
    int kept = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(colours[i].name().toStdString());
        const QColor line = plot.getLineColor(i);
        EXPECT_GE(ColorContrast::ratio(line, ground), ColorContrast::LINES);
        // A colour that shows well already is kept as it is; one that does
        // not keeps its hue.
        if (ColorContrast::ratio(colours[i], ground) >= ColorContrast::LINES) {
            EXPECT_EQ(line, colours[i]);
            ++kept;
        } else {
            EXPECT_NEAR(line.hueF(), colours[i].hueF(), 0.02);
        }
    }
    // At least six of the twelve colours are already clear enough on the ground, but not all of
    // them, so the adjustment is exercised.
    EXPECT_GE(kept, 6);
    EXPECT_LT(kept, 12);
}

// Sample games name their teams after the colours they are drawn in.
TEST(ColorContrast, SampleTeamsWithColourNamesAreDrawnInThatColour)
{
    // Only these six colour words are checked; other team names are skipped.
    const std::map<QString, QColor> colourNames = {{"red", Qt::red},   {"green", Qt::green},     {"yellow", Qt::yellow},
                                                   {"blue", Qt::blue}, {"magenta", Qt::magenta}, {"cyan", Qt::cyan}};
    const std::vector<QColor> colours = teamColours();
    // The path is relative, so the test must run from a directory that contains examples/games.
    const QDir games("examples/games");
    int named = 0;
    for (const QString& file : games.entryList({"*.txt"}, QDir::Files)) {
        SCOPED_TRACE(file.toStdString());
        QFile text(games.filePath(file));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList teams;
        // Captures the first word after "team" at the start of a line as the team name.
        const QRegularExpression teamLine("^\\s*team\\s+(\\S+)");
        QTextStream lines(&text);
        while (!lines.atEnd()) {
            const QRegularExpressionMatch match = teamLine.match(lines.readLine());
            if (match.hasMatch())
                teams << match.captured(1);
        }
        for (int position = 0; position < teams.size(); ++position) {
            const auto colour = colourNames.find(teams[position].toLower());
            if (colour == colourNames.end())
                continue;
            // The team at a given position in the file is drawn in the colour of that position,
            // wrapping around after twelve.
            EXPECT_EQ(colours[static_cast<std::size_t>(position) % colours.size()], colour->second)
                << teams[position].toStdString();
            ++named;
        }
    }
    // At least six colour-named teams across the sample games keep the check from passing
    // trivially on empty files.
    EXPECT_GE(named, 6);
}

} // namespace
