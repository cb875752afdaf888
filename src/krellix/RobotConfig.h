#pragma once

#include <cstdint>
#include <string>

namespace krellix {

// The strength of every robot of a team, read from a configuration file.
class RobotConfig {
public:
    // Every robot allocates its memory and message buffers when it is built:
    // a configuration file may not ask for more.
    static constexpr std::int32_t MAX_BUFFER_SIZE = 65536;

    RobotConfig() = default;
    explicit RobotConfig(const std::string& path);

    // Reads a configuration file (see readConfigFile); the keys of base
    // records are skipped. On error the record keeps its values.
    void load(const std::string& path);

    std::int32_t getViewDistance() const { return viewDistance; }
    std::int32_t getShootDistance() const { return shootDistance; }
    std::int32_t getTransmitDistance() const { return transmitDistance; }
    std::int32_t getWeaponCooldown() const { return weaponCooldown; }
    std::int32_t getHitpoints() const { return hitpoints; }
    std::int32_t getMemorySize() const { return memorySize; }
    std::int32_t getMessageSize() const { return messageSize; }

    void setViewDistance(std::int32_t value) { viewDistance = value; }
    void setShootDistance(std::int32_t value) { shootDistance = value; }
    void setTransmitDistance(std::int32_t value) { transmitDistance = value; }
    void setWeaponCooldown(std::int32_t value) { weaponCooldown = value; }
    void setHitpoints(std::int32_t value) { hitpoints = value; }
    void setMemorySize(std::int32_t value) { memorySize = value; }
    void setMessageSize(std::int32_t value) { messageSize = value; }

private:
    std::int32_t viewDistance = 5;
    std::int32_t shootDistance = 5;
    std::int32_t transmitDistance = 10;
    std::int32_t weaponCooldown = 5;
    std::int32_t hitpoints = 5;
    std::int32_t memorySize = 256;
    std::int32_t messageSize = 64;
};

} // namespace krellix
