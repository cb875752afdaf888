#pragma once

#include "krellix/Coord.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <cstdint>

namespace krellix2d {

// What the items need to know about the game they are drawn in.
class Environment {
public:
    virtual ~Environment() = default;

    virtual QColor getTeamColor(std::int32_t teamId) const = 0;
    virtual QString getTeamName(std::int32_t teamId) const = 0;
    virtual QPointF getCellPosition(const krellix::Coord& coord) const = 0;
};

} // namespace krellix2d
