#pragma once

#include <cstdint>

namespace krellix2d {

// A robot or base of the game shown, by id: ids are never reused within a
// game, so the same reference names the same object in every frame.
struct ObjectRef {
    enum class Kind { None, Robot, Base };

    Kind kind = Kind::None;
    std::int32_t id = 0;

    static ObjectRef robot(std::int32_t id) { return {Kind::Robot, id}; }
    static ObjectRef base(std::int32_t id) { return {Kind::Base, id}; }

    bool isNone() const { return kind == Kind::None; }
    bool operator==(const ObjectRef& other) const
    {
        return kind == other.kind && (kind == Kind::None || id == other.id);
    }
    bool operator!=(const ObjectRef& other) const { return !(*this == other); }
};

} // namespace krellix2d
