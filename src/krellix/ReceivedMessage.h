#pragma once

#include "krellix/Message.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace krellix {

// A message in a robot's inbox: the sender's values at the moment of
// delivery. All receivers of one sender read them from one shared store and a
// receiver takes a copy of its own only when its program changes the message,
// so a delivery copies no values. The store must outlive the message and stay
// unchanged.
class ReceivedMessage : public Message {
public:
    ReceivedMessage(const std::int32_t* values, int size) : shared(values), size(size) {}

    int getSize() const override { return size; }

    void write(int index, int value) override
    {
        if (index < 0 || index >= size)
            return;
        takeOwnCopy();
        own[static_cast<std::size_t>(index)] = value;
    }

    int read(int index) const override
    {
        if (index < 0 || index >= size)
            return 0;
        return hasOwnCopy ? own[static_cast<std::size_t>(index)] : shared[index];
    }

    // The first count values (at most getSize()) into out.
    void readInto(std::int32_t* out, int count) const
    {
        const std::int32_t* values = hasOwnCopy ? own.data() : shared;
        std::copy(values, values + std::min(count, size), out);
    }

    void clear() override
    {
        own.assign(static_cast<std::size_t>(size), 0);
        hasOwnCopy = true;
    }

    void copy(const Message& other) override
    {
        // The count is taken before clearing, so copying a message onto itself leaves zeros.
        const int count = std::min(size, other.getSize());
        clear();
        for (int i = 0; i < count; ++i)
            write(i, other.read(i));
    }

private:
    void takeOwnCopy()
    {
        if (!hasOwnCopy) {
            own.assign(shared, shared + size);
            hasOwnCopy = true;
        }
    }

    const std::int32_t* shared;
    int size;
    bool hasOwnCopy = false;
    std::vector<std::int32_t> own;
};

} // namespace krellix
