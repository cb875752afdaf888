#pragma once

#include "krellix/BaseConfig.h"
#include "krellix/RobotConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace krellix {

class Script;

class Team {
public:
    Team(std::int32_t id, std::string name, Script* script);

    std::int32_t getId() const { return id; }
    const std::string& getName() const { return name; }
    // Owned by the session's program registry.
    Script* getScript() const { return script; }
    // The program string that named the script in the game description.
    const std::string& getProgramName() const { return programName; }
    void setProgramName(std::string value) { programName = std::move(value); }
    // The two teams trade their programs and program strings; everything
    // else (name, bases, strengths) stays with the team.
    void exchangeProgramWith(Team& other);
    // How messages name the team: "Team NAME (PROGRAM)", or "Team NAME"
    // for a team built without a program string.
    std::string describe() const { return describe(name, programName); }
    // The same for a team known only by its name and program string.
    static std::string describe(const std::string& name, const std::string& programName);

    const std::shared_ptr<RobotConfig>& getRobotConfig() const { return robotConfig; }
    void setRobotConfig(std::shared_ptr<RobotConfig> config) { robotConfig = std::move(config); }
    const std::shared_ptr<BaseConfig>& getBaseConfig() const { return baseConfig; }
    void setBaseConfig(std::shared_ptr<BaseConfig> config) { baseConfig = std::move(config); }

    // A team that forfeited has its robots stand idle; GameWorld::recordForfeit says why.
    bool hasForfeited() const { return forfeited; }
    void markForfeited() { forfeited = true; }

private:
    std::int32_t id;
    std::string name;
    Script* script;
    std::string programName;
    std::shared_ptr<RobotConfig> robotConfig;
    std::shared_ptr<BaseConfig> baseConfig;
    bool forfeited = false;
};

} // namespace krellix
