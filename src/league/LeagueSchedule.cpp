/*
 * Turns a game index into the two programs, the map and the seed it plays. The index is read as a
 * mixed-radix number: the side is the lowest digit (base 2), then the seed, then the map, and what
 * remains is the pair number. A binary search over pairsBefore turns the pair number into programs
 * a < b.
 */
#include "league/LeagueSchedule.h"

#include <stdexcept>
#include <string>

namespace league {

namespace {

// Pairs (a, b) with a < b listed before those of program a.
std::uint64_t pairsBefore(std::uint64_t programs, std::uint64_t a)
{
    // Example: 4 programs, a = 1: 1*4 - 1*2/2 = 3 pairs (0-1, 0-2, 0-3) come before program 1's.
    return a * programs - a * (a + 1) / 2;
}

} // namespace

LeagueSchedule::LeagueSchedule(std::size_t programCount, std::size_t mapCount, std::uint32_t seeds, std::uint32_t seed)
    : programs(programCount), maps(mapCount), seedsPerPairing(seeds), firstSeed(seed),
      gameCount(countGames(programCount, mapCount, seeds))
{
}

std::uint64_t LeagueSchedule::countGames(std::size_t programs, std::size_t maps, std::uint32_t seedsPerPairing)
{
    // For fewer than 2 programs there are no pairs, and this guard keeps programs - 1 from
    // wrapping around at 0 programs.
    const std::uint64_t pairCount = programs < 2 ? 0 : static_cast<std::uint64_t>(programs) * (programs - 1) / 2;
    return pairCount * maps * seedsPerPairing * 2;
}

ScheduledGame LeagueSchedule::game(std::uint64_t index) const
{
    if (index >= gameCount)
        throw std::out_of_range("No game " + std::to_string(index) + " in a league of " + std::to_string(gameCount));
    ScheduledGame game;
    game.index = index;
    // Even indices put the earlier program on team 0, and odd indices exchange the sides.
    const bool exchanged = index % 2 == 1;
    std::uint64_t rest = index / 2;
    game.seed = firstSeed + static_cast<std::uint32_t>(rest % seedsPerPairing);
    rest /= seedsPerPairing;
    game.map = static_cast<std::size_t>(rest % maps);
    const std::uint64_t pair = rest / maps;
    // The last program whose pairs start at or before this one.
    std::uint64_t low = 0;
    std::uint64_t high = programs - 1;
    while (low < high) {
        // middle rounds up, so setting low = middle always moves the search forward.
        const std::uint64_t middle = (low + high + 1) / 2;
        if (pairsBefore(programs, middle) <= pair)
            low = middle;
        else
            high = middle - 1;
    }
    const std::size_t a = static_cast<std::size_t>(low);
    // Example: 4 programs, pair 4. pairsBefore(1) = 3 <= 4 and pairsBefore(2) = 5 > 4, so a = 1
    // and b = 1 + 1 + (4 - 3) = 3, giving pair 1-3.
    const std::size_t b = static_cast<std::size_t>(a + 1 + (pair - pairsBefore(programs, low)));
    game.first = exchanged ? b : a;
    game.second = exchanged ? a : b;
    return game;
}

} // namespace league
