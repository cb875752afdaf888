#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krellix {

class GameRobot;

// One team's program for one run of a game, when the program runs somewhere
// the turn cannot call it robot by robot (a sandboxed native library): the
// calls of all the team's robots in a turn travel together. The turn sends
// them before it runs the programs that live in the engine and collects the
// outcome after, so both may compute at the same time.
class TeamBatch {
public:
    virtual ~TeamBatch() = default;

    // Hands over this turn's calls: the team's living robots in robot order,
    // as perception left them (intents cleared). Returns without waiting for
    // the program when it can.
    virtual void send(const std::vector<GameRobot*>& robots, std::int32_t turn) = 0;
    // Waits for the calls sent last and applies what the program decided to
    // those robots (intents, outgoing message, memory, debug text), exactly
    // as the calls in the engine would have left them. Returns nothing then;
    // otherwise why the team must forfeit, in words ("its library crashed
    // (segmentation fault)"), with the robots left as they were sent.
    virtual std::optional<std::string> receive() = 0;
};

} // namespace krellix
