#pragma once

#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krellix2d::test {

// Teams Red (0, "bot") and Blue (1, "robots/blue.as") on a 7x7 map.
krellix::ReplayMetadata replayMetadata(std::uint32_t seed);

// A small battle, frame i with iteration i: Red's robot 0 walks east along
// row 1; Blue's robot 1 stands at row 4, column 4 from frame 2 until it is
// destroyed after frame 29; bases 0 (Red) and 1 (Blue) at the corners.
std::vector<krellix::GameState> walk(int count);

// A replay of the frames, with replayMetadata(seed); an unfinished one
// lacks its end record, as the recording of an interrupted game does.
void writeReplay(const std::string& path, const std::vector<krellix::GameState>& frames, std::uint32_t seed = 4242,
                 bool finished = true);

} // namespace krellix2d::test
