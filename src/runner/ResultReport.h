#pragma once

#include "krellix/GameResult.h"

#include <iosfwd>

namespace runner {

// The result as a few lines of text: how the game ended, then every team.
void printResult(std::ostream& out, const krellix::GameResult& result);

} // namespace runner
