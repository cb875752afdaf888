#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <vector>

namespace krellix::test {

// A battle-like sequence of frames: robots appear, move, shoot and die; bases change hands.
std::vector<GameState> makeFrames(int count);
// A small map of four rows and three teams.
GameInitState makeInitState();
ReplayMetadata makeMetadata();

} // namespace krellix::test
