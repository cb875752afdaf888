#pragma once

#include <cstdint>
#include <string>

namespace league {

// One of count deterministic slices of a league's games: the games whose
// index leaves the remainder index when divided by count. Slices count from 0.
struct Shard {
    std::uint32_t index = 0;
    std::uint32_t count = 1;

    // "I/N" with 0 <= I < N. Throws std::invalid_argument.
    static Shard parse(const std::string& text);
    std::string text() const { return std::to_string(index) + "/" + std::to_string(count); }
    bool holds(std::uint64_t gameIndex) const { return gameIndex % count == index; }
    // Games of this slice in a league of total games.
    std::uint64_t gameCount(std::uint64_t total) const { return total / count + (index < total % count ? 1 : 0); }

    bool operator==(const Shard& other) const { return index == other.index && count == other.count; }
};

} // namespace league
