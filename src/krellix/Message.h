#pragma once

namespace krellix {

// A fixed-length buffer of integers: a robot's memory, its outgoing message
// and every message it receives. Native robot libraries call it through the
// virtual table, so the order of the operations below must not change.
class Message {
public:
    virtual ~Message() = default;
    virtual int getSize() const = 0;
    // Writes outside 0..getSize()-1 are ignored.
    virtual void write(int index, int value) = 0;
    // Reads outside 0..getSize()-1 give 0.
    virtual int read(int index) const = 0;
    virtual void clear() = 0;
    // Clears this buffer, then copies as many leading values as both sizes allow.
    virtual void copy(const Message& other) = 0;
};

} // namespace krellix
