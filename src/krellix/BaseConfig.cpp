/*
 * Reads a base's construction cooldown and hitpoints from a configuration file and keeps one
 * default record shared by the whole process.
 */
#include "krellix/BaseConfig.h"

#include "krellix/ConfigFileReader.h"

namespace krellix {

BaseConfig::BaseConfig(const std::string& path)
{
    load(path);
}

void BaseConfig::load(const std::string& path)
{
    // Loading into a copy means an exception part-way through the file leaves this record
    // unchanged; keys the file omits keep their current values, and robot keys are ignored.
    BaseConfig read = *this;
    readConfigFile(path, [&read](const std::string& key, std::int32_t value) {
        if (key == "base_construction_cooldown")
            read.constructionCooldown = value;
        else if (key == "base_hitpoints")
            read.hitpoints = value;
    });
    *this = read;
}

std::shared_ptr<BaseConfig> defaultBaseConfig()
{
    static const std::shared_ptr<BaseConfig> instance = std::make_shared<BaseConfig>();
    return instance;
}

} // namespace krellix
