#pragma once

#include <cstdint>
#include <string>

namespace krellix {

// A team that gave up the game because its program failed where only that
// team pays for it (a sandboxed native library that crashed, exited, broke
// the sandbox's rules or missed a deadline). Its robots stand idle from the
// turn of the forfeit on; the game goes on for the others.
struct TeamForfeit {
    std::int32_t teamId = -1;
    std::string teamName;
    // The program string of the team's line in the game description.
    std::string program;
    // The iteration number of the turn's snapshot.
    std::int32_t turn = 0;
    // In words, such as "its library crashed (segmentation fault)".
    std::string cause;

    // "Team Evil (./libevil.so) forfeited in turn 41: its library crashed (segmentation fault)"
    std::string describe() const;

    bool operator==(const TeamForfeit& other) const
    {
        return teamId == other.teamId && teamName == other.teamName && program == other.program && turn == other.turn &&
               cause == other.cause;
    }
    bool operator!=(const TeamForfeit& other) const { return !(*this == other); }
};

} // namespace krellix
