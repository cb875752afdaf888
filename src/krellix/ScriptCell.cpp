/*
 * Gives scripts a view of one map cell for an observing robot. The plain queries read the GameCell
 * directly. The occupant view is built on first request as a ScriptRobot or ScriptBase, placed in
 * the arena when one was given or else on the heap under a shared_ptr the cell keeps. getRobot and
 * getBase both downcast that one cached view.
 */
#include "krellix/ScriptCell.h"

#include "krellix/GameBase.h"
#include "krellix/GameCell.h"
#include "krellix/GameRobot.h"
#include "krellix/ScriptBase.h"
#include "krellix/ScriptRobot.h"
#include "krellix/ScriptViewArena.h"

namespace krellix {

namespace {
template <typename View, typename Occupant>
Object* makeView(ScriptViewArena* arena, std::shared_ptr<Object>& owned, Occupant* occupant, GameRobot* observer)
{
    // With an arena the view's memory belongs to the arena; otherwise owned keeps it alive exactly
    // as long as this ScriptCell.
    if (arena)
        return arena->create<View>(occupant, observer);
    owned = std::make_shared<View>(occupant, observer);
    return owned.get();
}
} // namespace

ScriptCell::ScriptCell(GameCell* cell, GameRobot* observer, ScriptViewArena* arena)
    : cell(cell), observer(observer), arena(arena)
{
}

Coord ScriptCell::getCoord() const
{
    return cell->getCoord();
}

bool ScriptCell::isEmpty() const
{
    return cell->isFree();
}

bool ScriptCell::isRobotHere() const
{
    return cell->isRobotHere();
}

bool ScriptCell::isBaseHere() const
{
    return cell->isBaseHere();
}

Object* ScriptCell::getOccupantView() const
{
    if (!occupantView) {
        // A robot is checked before a base. A cell with neither leaves occupantView null, so the
        // lookup is tried again on the next request.
        if (GameRobot* robot = cell->getRobot())
            occupantView = makeView<ScriptRobot>(arena, ownedOccupantView, robot, observer);
        else if (GameBase* base = cell->getBase())
            occupantView = makeView<ScriptBase>(arena, ownedOccupantView, base, observer);
    }
    return occupantView;
}

Robot* ScriptCell::getRobot() const
{
    return isRobotHere() ? dynamic_cast<Robot*>(getOccupantView()) : nullptr;
}

Base* ScriptCell::getBase() const
{
    return isBaseHere() ? dynamic_cast<Base*>(getOccupantView()) : nullptr;
}

} // namespace krellix
