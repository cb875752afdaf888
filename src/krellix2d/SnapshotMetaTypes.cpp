/*
 * Registers each snapshot type under the same qualified name that the signal signatures spell out,
 * so that queued connections can find it by that name.
 */
#include "krellix2d/SnapshotMetaTypes.h"

namespace krellix2d {

void registerSnapshotMetaTypes()
{
    qRegisterMetaType<krellix::GameInitState>("krellix::GameInitState");
    qRegisterMetaType<krellix::GameState>("krellix::GameState");
    qRegisterMetaType<krellix::GameResult>("krellix::GameResult");
}

} // namespace krellix2d
