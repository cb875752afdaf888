#pragma once

namespace krellix {

class RobotController;

// A robot program: run once per living robot of a team, every turn.
class Script {
public:
    virtual ~Script() = default;
    virtual bool isValid() const = 0;
    // Errors thrown by the program pass through unchanged.
    virtual void execute(RobotController* controller) = 0;
};

} // namespace krellix
