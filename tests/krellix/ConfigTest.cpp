#include "krellix/BaseConfig.h"
#include "krellix/RobotConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using krellix::BaseConfig;
using krellix::RobotConfig;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Configuration files written into a directory of their own, removed afterwards.
class ConfigFiles : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        directory = fs::temp_directory_path() /
                    (std::string("krellix-config-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }

    void TearDown() override { fs::remove_all(directory); }

    std::string write(const std::string& content)
    {
        const fs::path path = directory / ("config" + std::to_string(++fileCount) + ".txt");
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path directory;
    int fileCount = 0;
};

using RobotValues = std::array<int, 7>;
using BaseValues = std::array<int, 2>;

RobotValues valuesOf(const RobotConfig& c)
{
    return {c.getViewDistance(), c.getShootDistance(), c.getTransmitDistance(), c.getWeaponCooldown(),
            c.getHitpoints(),    c.getMemorySize(),    c.getMessageSize()};
}

BaseValues valuesOf(const BaseConfig& c)
{
    return {c.getConstructionCooldown(), c.getHitpoints()};
}

const RobotValues ROBOT_DEFAULTS = {5, 5, 10, 5, 5, 256, 64};
const BaseValues BASE_DEFAULTS = {5, 10};

TEST(Config, DefaultValues)
{
    EXPECT_EQ(valuesOf(RobotConfig()), ROBOT_DEFAULTS);
    EXPECT_EQ(valuesOf(BaseConfig()), BASE_DEFAULTS);
}

TEST_F(ConfigFiles, ReadingTable)
{
    struct Case {
        const char* name;
        const char* content;
        RobotValues robot;
        BaseValues base;
    };
    const Case cases[] = {
        {"empty file", "", ROBOT_DEFAULTS, BASE_DEFAULTS},
        {"only white space", " \n\t\n", ROBOT_DEFAULTS, BASE_DEFAULTS},
        {"two pairs on one line", "robot_hitpoints 8 robot_view_distance 6", {6, 5, 10, 5, 8, 256, 64},
         BASE_DEFAULTS},
        {"one word per line", "robot_hitpoints\n8\nrobot_view_distance\n6\n", {6, 5, 10, 5, 8, 256, 64},
         BASE_DEFAULTS},
        {"Windows line ends", "robot_hitpoints 8\r\nbase_hitpoints 3\r\n", {5, 5, 10, 5, 8, 256, 64}, {5, 3}},
        {"every key",
         "robot_view_distance 1 robot_shoot_distance 2 robot_transmit_distance 3 robot_weapon_cooldown 4\n"
         "robot_hitpoints 6 robot_memory_size 7 robot_message_size 8\n"
         "base_construction_cooldown 9 base_hitpoints 11\n",
         {1, 2, 3, 4, 6, 7, 8},
         {9, 11}},
        {"keys are case-sensitive", "ROBOT_HITPOINTS 8 Base_Hitpoints 3", ROBOT_DEFAULTS, BASE_DEFAULTS},
        {"negative and zero values are kept", "robot_hitpoints -3 base_hitpoints 0", {5, 5, 10, 5, -3, 256, 64},
         {5, 0}},
        {"an explicit plus sign", "robot_memory_size +12", {5, 5, 10, 5, 5, 12, 64}, BASE_DEFAULTS},
        {"the last of repeated keys wins", "robot_hitpoints 8 robot_hitpoints 9", {5, 5, 10, 5, 9, 256, 64},
         BASE_DEFAULTS},
        {"only base keys", "base_hitpoints 20", ROBOT_DEFAULTS, {5, 20}},
        {"unknown keys are skipped with their value", "robot_speed 3 robot_hitpoints 7 colour 1",
         {5, 5, 10, 5, 7, 256, 64},
         BASE_DEFAULTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.content);
        EXPECT_EQ(valuesOf(RobotConfig(path)), c.robot);
        EXPECT_EQ(valuesOf(BaseConfig(path)), c.base);
    }
}

TEST_F(ConfigFiles, LoadOverridesOnlyTheKeysInTheFile)
{
    RobotConfig robot;
    robot.setShootDistance(2);
    robot.setHitpoints(40);
    robot.load(write("robot_hitpoints 8"));
    EXPECT_EQ(valuesOf(robot), (RobotValues{5, 2, 10, 5, 8, 256, 64}));

    BaseConfig base;
    base.setConstructionCooldown(1);
    base.load(write("base_hitpoints 4"));
    EXPECT_EQ(valuesOf(base), (BaseValues{1, 4}));
}

TEST_F(ConfigFiles, MissingFileNamesThePath)
{
    const std::string path = (directory / "absent.txt").string();
    const std::string expected = "Failed to open file " + path;
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        RobotConfig robot;
        robot.setHitpoints(9);
        BaseConfig base;
        base.setHitpoints(9);
        try {
            switch (attempt) {
            case 0: RobotConfig{path}; break;
            case 1: BaseConfig{path}; break;
            case 2: robot.load(path); break;
            case 3: base.load(path); break;
            }
            ADD_FAILURE() << "expected a failure";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
        EXPECT_EQ(robot.getHitpoints(), 9);
        EXPECT_EQ(base.getHitpoints(), 9);
    }
}

TEST_F(ConfigFiles, DirectoryIsNotAConfigurationFile)
{
    EXPECT_THROW(RobotConfig(directory.string()), std::runtime_error);
    EXPECT_THROW(BaseConfig(directory.string()), std::runtime_error);
}

// A malformed file ends the read with an error naming the file, and the record
// keeps the values it had rather than half a file.
TEST_F(ConfigFiles, MalformedContentFailsAndKeepsTheRecord)
{
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"a word as value", "robot_hitpoints 8 robot_view_distance six"},
        {"a key without value at the end", "robot_hitpoints 8 base_hitpoints"},
        {"a fraction", "robot_hitpoints 1.5 base_hitpoints 3"},
        {"a comment", "# strength of robots\nrobot_hitpoints 8"},
        {"a value beyond 32 bits", "base_hitpoints 4294967296"},
        {"a value beyond 64 bits", "base_hitpoints 99999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.content);
        RobotConfig robot;
        robot.setHitpoints(30);
        BaseConfig base;
        base.setHitpoints(30);
        try {
            robot.load(path);
            ADD_FAILURE() << "robot record read a malformed file";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(path));
        }
        try {
            base.load(path);
            ADD_FAILURE() << "base record read a malformed file";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(path));
        }
        EXPECT_EQ(valuesOf(robot), (RobotValues{5, 5, 10, 5, 30, 256, 64}));
        EXPECT_EQ(valuesOf(base), (BaseValues{5, 30}));
    }
}

TEST(Config, DefaultBaseConfigIsOneSharedRecord)
{
    const std::shared_ptr<BaseConfig> first = krellix::defaultBaseConfig();
    const std::shared_ptr<BaseConfig> second = krellix::defaultBaseConfig();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(valuesOf(*first), BASE_DEFAULTS);
}

} // namespace
