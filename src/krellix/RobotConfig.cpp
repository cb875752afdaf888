/*
 * Reads the seven robot settings from a configuration file into a RobotConfig; settings the file
 * does not name keep their values.
 */
#include "krellix/RobotConfig.h"

#include "krellix/ConfigFileReader.h"

namespace krellix {

RobotConfig::RobotConfig(const std::string& path)
{
    load(path);
}

void RobotConfig::load(const std::string& path)
{
    // The keys are read into a copy that is assigned back only once readConfigFile returns, so a
    // failed read leaves the record as it was; other keys are ignored.
    RobotConfig read = *this;
    readConfigFile(path, [&read](const std::string& key, std::int32_t value) {
        if (key == "robot_view_distance")
            read.viewDistance = value;
        else if (key == "robot_shoot_distance")
            read.shootDistance = value;
        else if (key == "robot_transmit_distance")
            read.transmitDistance = value;
        else if (key == "robot_weapon_cooldown")
            read.weaponCooldown = value;
        else if (key == "robot_hitpoints")
            read.hitpoints = value;
        else if (key == "robot_memory_size")
            read.memorySize = value;
        else if (key == "robot_message_size")
            read.messageSize = value;
    });
    *this = read;
}

} // namespace krellix
