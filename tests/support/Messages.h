#pragma once

#include "krellix/Message.h"
#include "krellix/ScriptMessage.h"

#include <initializer_list>
#include <vector>

namespace krellix::test {

// A robot's own kind of message holding exactly these values.
ScriptMessage messageWith(std::initializer_list<int> values);
// Every value of a message, in order.
std::vector<int> valuesOf(const Message& message);

} // namespace krellix::test
