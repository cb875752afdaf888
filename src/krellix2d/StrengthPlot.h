#pragma once

#include "krellix/GameState.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace krellix2d {

// Robots and bases of every team over all recorded frames, in the team
// colours, with a cursor on the frame shown; a click or drag asks for the
// frame under the mouse. Counts are taken once per frame as it arrives; the
// curves are drawn at most one point pair per pixel column and kept in an
// image, so moving the cursor repaints only the image and one line.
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

    QSize sizeHint() const override { return QSize(400, 160); }
    QSize minimumSizeHint() const override { return QSize(160, 100); }

signals:
    void frameClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF robotPanel() const;
    QRectF basePanel() const;
    void renderCurves();
    void drawPanel(QPainter& painter, const QRectF& panel, const QString& title, std::size_t offset,
                   std::int32_t maximum);

    std::vector<Team> teams;
    // Position in teams by team id, -1 for ids of no team.
    std::vector<int> positionOfTeam;
    // Per frame, the robot count of every team, then the base count of every team.
    std::vector<std::int32_t> counts;
    int frameCount = 0;
    int currentFrame = 0;
    std::int32_t maxRobots = 0;
    std::int32_t maxBases = 0;

    QImage curves;
    int curvesFrameCount = -1;
};

} // namespace krellix2d
