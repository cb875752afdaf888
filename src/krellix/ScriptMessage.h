#pragma once

#include "krellix/Message.h"
#include "krellix/ReceivedMessage.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace krellix {

class ScriptMessage : public Message {
public:
    ScriptMessage() = default;
    explicit ScriptMessage(int size) : values(size > 0 ? static_cast<std::size_t>(size) : 0, 0) {}

    int getSize() const override { return static_cast<int>(values.size()); }

    void write(int index, int value) override
    {
        if (index >= 0 && index < getSize())
            values[static_cast<std::size_t>(index)] = value;
    }

    int read(int index) const override
    {
        return index >= 0 && index < getSize() ? values[static_cast<std::size_t>(index)] : 0;
    }

    void clear() override { std::fill(values.begin(), values.end(), 0); }

    // The values, for the turn's message delivery.
    const std::int32_t* data() const { return values.data(); }
    // Replaces every value by the first getSize() values of source.
    void assign(const std::int32_t* source) { std::copy(source, source + values.size(), values.begin()); }

    void copy(const Message& other) override
    {
        // The count is taken before clearing, so copying a message onto itself leaves zeros.
        const int count = std::min(getSize(), other.getSize());
        clear();
        if (&other == this)
            return;
        // Relaying a received message is the busy case: take its values in one go.
        if (typeid(other) == typeid(ReceivedMessage)) {
            static_cast<const ReceivedMessage&>(other).readInto(values.data(), count);
            return;
        }
        for (int i = 0; i < count; ++i)
            values[static_cast<std::size_t>(i)] = other.read(i);
    }

private:
    std::vector<std::int32_t> values;
};

} // namespace krellix
