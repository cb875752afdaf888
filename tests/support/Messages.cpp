/*
 * Converts between plain int lists and messages, writing or reading every slot in index order.
 */
#include "support/Messages.h"

namespace krellix::test {

ScriptMessage messageWith(std::initializer_list<int> values)
{
    // The message is sized to the list, so indices 0..size-1 are all written.
    ScriptMessage message(static_cast<int>(values.size()));
    int index = 0;
    for (int value : values)
        message.write(index++, value);
    return message;
}

std::vector<int> valuesOf(const Message& message)
{
    std::vector<int> result;
    for (int i = 0; i < message.getSize(); ++i)
        result.push_back(message.read(i));
    return result;
}

} // namespace krellix::test
