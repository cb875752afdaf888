#pragma once

#include "krellix/Coord.h"

#include <cstdint>

namespace krellix {

class Team;

// Anything that stands on a map cell: a robot or a base.
class GameObject {
public:
    static constexpr int TYPE_ROBOT = 0;
    static constexpr int TYPE_BASE = 1;

    explicit GameObject(std::int32_t id) : id(id) {}
    virtual ~GameObject() = default;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    virtual int getType() const = 0;

    std::int32_t getId() const { return id; }
    const Coord& getCoord() const { return coord; }
    // Only the map's cells move objects.
    void setCoord(const Coord& value) { coord = value; }
    Team* getTeam() const { return team; }
    void setTeam(Team* value) { team = value; }
    bool hasTeam() const { return team != nullptr; }
    // Objects without a team are nobody's enemy and have no enemies.
    bool isEnemy(const GameObject& other) const;

private:
    std::int32_t id;
    Coord coord;
    Team* team = nullptr;
};

} // namespace krellix
