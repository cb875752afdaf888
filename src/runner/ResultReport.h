#pragma once

#include "krellix/GameResult.h"

#include <iosfwd>

namespace runner {

// The result as a few lines of text: how the game ended, every team, then the seed.
void printResult(std::ostream& out, const krellix::GameResult& result);

} // namespace runner
