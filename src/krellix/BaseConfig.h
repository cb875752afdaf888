#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace krellix {

// The strength of a base, read from a configuration file.
class BaseConfig {
public:
    BaseConfig() = default;
    explicit BaseConfig(const std::string& path);

    void load(const std::string& path);

    std::int32_t getConstructionCooldown() const { return constructionCooldown; }
    std::int32_t getHitpoints() const { return hitpoints; }

    void setConstructionCooldown(std::int32_t value) { constructionCooldown = value; }
    void setHitpoints(std::int32_t value) { hitpoints = value; }

private:
    std::int32_t constructionCooldown = 5;
    std::int32_t hitpoints = 10;
};

// The process-wide default record that new worlds use for neutral bases.
std::shared_ptr<BaseConfig> defaultBaseConfig();

} // namespace krellix
