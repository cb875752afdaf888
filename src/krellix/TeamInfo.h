/*
 * A team's id and name; two are equal when both match.
 */
#pragma once

#include <cstdint>
#include <string>

namespace krellix {

struct TeamInfo {
    std::int32_t id = 0;
    std::string name;

    bool operator==(const TeamInfo& other) const { return id == other.id && name == other.name; }
};

} // namespace krellix
