#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"

#include <QMetaType>

Q_DECLARE_METATYPE(krellix::GameInitState)
Q_DECLARE_METATYPE(krellix::GameState)

namespace krellix2d {

// Lets the snapshots travel in queued signals. Safe to call more than once.
void registerSnapshotMetaTypes();

} // namespace krellix2d
