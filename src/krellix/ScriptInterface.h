#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace krellix {

// Registers what robot scripts may use: rand and print, the Coord value type,
// and the views of robots, bases, cells, messages and the robot's controller.
void registerScriptInterface(::AngelScript::asIScriptEngine* engine);

} // namespace krellix
