#pragma once

#include "krellix/GameState.h"
#include "krellix2d/TeamTally.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

namespace krellix2d {

// Robots and bases of every team over all recorded frames, in the team
// colours, with a cursor on the frame shown; a click or drag asks for the
// frame under the mouse.
//
// Counts are taken once per frame as it arrives. The curves are kept in an
// image to which each new frame adds one short line per curve: while frames
// stream in, the axes leave room ahead (the time axis doubles when full, a
// count axis grows by half when exceeded), so the image is redrawn whole
// only a few times in a battle, and once more, fitted to the recording,
// when the stream pauses. A redraw puts at most one line per pixel column
// and curve.
class StrengthPlot : public QWidget {
    Q_OBJECT

public:
    struct Team {
        std::int32_t id = 0;
        QString name;
        QColor color;
    };

    explicit StrengthPlot(QWidget* parent = nullptr);

    // Starts a new game: forgets every frame.
    void setTeams(std::vector<Team> value);
    const std::vector<Team>& getTeams() const { return teams; }
    void addFrame(const krellix::GameState& state);
    // Frames counted already: per frame, the robot counts of the teams in
    // the order of getTeams, then their base counts (a TeamTally's rows).
    void addCounts(const std::vector<std::int32_t>& rows);
    // The colour a team's curves are drawn in: its own, lightened where it
    // would hardly show on the plot's dark background.
    QColor getLineColor(std::size_t teamPosition) const;
    static QColor getBackground();
    void setCurrentFrame(int index);

    int getFrameCount() const { return frameCount; }
    int getCurrentFrame() const { return currentFrame; }
    // Counts of the team at a position of getTeams in a recorded frame.
    std::int32_t getRobotCount(int frame, std::size_t teamPosition) const;
    std::int32_t getBaseCount(int frame, std::size_t teamPosition) const;
    // The frame under a horizontal widget position, clamped to the recording; -1 without frames.
    int frameAt(int x) const;
    // The horizontal widget position of a frame's cursor.
    qreal cursorX(int frame) const;
    // Frames the time axis has room for: the recording, or more while frames arrive.
    int getTimeSpan() const { return timeSpan; }
    // Fits the axes to the recording; happens by itself once frames stop arriving for a moment.
    void settle();

    QSize sizeHint() const override { return QSize(400, 160); }
    QSize minimumSizeHint() const override { return QSize(160, 100); }

signals:
    void frameClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Panel {
        QRectF area;
        std::size_t offset;
        std::int32_t top;
    };

    QRectF robotPanel() const;
    QRectF basePanel() const;
    Panel panel(bool robots) const;
    // Whether the time axis has more frames than pixel columns.
    bool isFolded() const;
    std::int32_t count(int frame, std::size_t series) const;
    qreal valueY(const Panel& area, std::int32_t value) const;
    int column(int frame) const;
    void renderCurves();
    void drawFrame(QPainter& painter, const QRectF& area, const QString& title, std::int32_t top);
    void drawCurves(QPainter& painter, int from);
    void drawBars(QPainter& painter);
    void invalidate();

    std::vector<Team> teams;
    std::vector<QColor> lineColors;
    TeamTally tally{std::vector<std::int32_t>()};
    // Per frame, the robot count of every team, then the base count of every team.
    std::vector<std::int32_t> counts;
    int frameCount = 0;
    int currentFrame = 0;
    std::int32_t maxRobots = 0;
    std::int32_t maxBases = 0;

    // The axes: frames across, and the counts at the top of each panel.
    int timeSpan = 2;
    std::int32_t robotTop = 1;
    std::int32_t baseTop = 1;

    QImage curves;
    // Frames drawn into curves; -1 when it must be drawn anew.
    int drawnFrames = -1;
    // With more frames than pixel columns, each curve is a bar per column
    // from the lowest to the highest count of its frames and of the frame
    // before them (which joins the bars); these are the last column's bars.
    int barColumn = 0;
    std::vector<std::int32_t> barLow;
    std::vector<std::int32_t> barHigh;
    QTimer settleTimer;
};

} // namespace krellix2d
