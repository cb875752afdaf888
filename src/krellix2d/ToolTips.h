#pragma once

#include "krellix/BaseState.h"
#include "krellix/RobotState.h"

#include <QString>

namespace krellix2d {

class Environment;

// The texts shown when the pointer rests on a robot or a base.
class ToolTips {
public:
    static QString describe(const krellix::RobotState& robot, const Environment& env);
    static QString describe(const krellix::BaseState& base, const Environment& env);
    // The work a robot's program took this turn, as the tooltip and the inspector show it.
    static QString describeWorkUsed(const krellix::RobotState& robot);
};

} // namespace krellix2d
