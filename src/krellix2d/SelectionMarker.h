#pragma once

#include "krellix/ActiveGameObjectState.h"

#include <QColor>
#include <QPolygonF>

#include <cstdint>

class QGraphicsPolygonItem;
class QGraphicsScene;

namespace krellix2d {

class GameField;

// Marks the selected object on the field: a ring around its cell and, for a
// robot, the outlines of its view, shoot and transmit ranges. Each outline is
// the hexagon that encloses every cell within the range, so moving it costs
// one position per frame; its shape changes only when the distance does.
class SelectionMarker {
public:
    SelectionMarker(QGraphicsScene* graphicsScene, const GameField* field);
    ~SelectionMarker();
    SelectionMarker(const SelectionMarker&) = delete;
    SelectionMarker& operator=(const SelectionMarker&) = delete;

    // Null hides every mark.
    void show(const krellix::ActiveGameObjectState* state);

    // The hexagon, around (0, 0), that encloses every cell within distance.
    QPolygonF rangeOutline(std::int32_t distance) const;

    QGraphicsPolygonItem* getRing() const { return ring; }
    QGraphicsPolygonItem* getViewOutline() const { return viewOutline; }
    QGraphicsPolygonItem* getShootOutline() const { return shootOutline; }
    QGraphicsPolygonItem* getTransmitOutline() const { return transmitOutline; }

private:
    struct Range {
        QGraphicsPolygonItem* item;
        std::int32_t distance;
    };

    QGraphicsPolygonItem* addOutline(const QColor& color, Qt::PenStyle style, qreal width);
    void showRange(Range& range, std::int32_t distance, const QPointF& centre);

    QGraphicsScene* graphicsScene;
    const GameField* field;
    QGraphicsPolygonItem* ring;
    QGraphicsPolygonItem* viewOutline;
    QGraphicsPolygonItem* shootOutline;
    QGraphicsPolygonItem* transmitOutline;
    Range ranges[3];
};

} // namespace krellix2d
