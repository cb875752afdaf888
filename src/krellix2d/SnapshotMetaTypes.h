#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameResult.h"
#include "krellix/GameState.h"

#include <QMetaType>

Q_DECLARE_METATYPE(krellix::GameInitState)
Q_DECLARE_METATYPE(krellix::GameState)
Q_DECLARE_METATYPE(krellix::GameResult)

namespace krellix2d {

// Lets the snapshots and a run's result travel in queued signals. Safe to call more than once.
void registerSnapshotMetaTypes();

} // namespace krellix2d
