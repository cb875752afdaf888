#include "krellix/Random.h"

#include <cstdint>

namespace krellix {

namespace {
// The classic portable linear congruential generator of the C standard's example.
thread_local std::uint32_t randomState = 1;
} // namespace

int nextRandom()
{
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState / 65536u) % 32768u);
}

void seedRandom(unsigned int seed)
{
    randomState = seed;
}

} // namespace krellix
