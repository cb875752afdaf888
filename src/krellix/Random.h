#pragma once

namespace krellix {

// The game's pseudo-random generator. Each thread has its own state; a thread
// that never seeds starts as if seeded with 1, so robot programs on a session's
// worker thread draw the same numbers in every run.
constexpr int RANDOM_MAX = 32767;

// A value from 0 to RANDOM_MAX.
int nextRandom();
void seedRandom(unsigned int seed);

} // namespace krellix
