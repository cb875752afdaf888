#pragma once

#include "krellix/Script.h"

#include <functional>
#include <utility>

namespace krellix {

// A program backed by a callable: the built-in robots, and native libraries once their entry is found.
class LocalScript : public Script {
public:
    using Function = std::function<void(RobotController*)>;

    LocalScript() = default;
    explicit LocalScript(Function function) : function(std::move(function)) {}

    bool isValid() const override { return static_cast<bool>(function); }

    void execute(RobotController* controller) override
    {
        if (function)
            function(controller);
    }

    void setFunction(Function replacement) { function = std::move(replacement); }

private:
    Function function;
};

} // namespace krellix
