/*
 * Tests how robot and base configuration records read key/value text files. The fixture gives each
 * test a fresh temporary folder and writes numbered files into it. Table-driven cases then build
 * or load a RobotConfig and a BaseConfig from the same file and compare every getter at once
 * through valuesOf against an expected array. The cases cover defaults, layout, comments and
 * byte-order marks, value ranges, and error messages naming the key, line and path. They also
 * check that a failed read leaves earlier values in place and that the shipped sample files read
 * back as the pairs they hold.
 */
#include "krellix/BaseConfig.h"
#include "krellix/RobotConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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
    // The folder name joins suite and test name, so each test gets its own folder. remove_all runs
    // before create_directories so files left by an earlier interrupted run never leak into this
    // one.
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        directory =
            fs::temp_directory_path() / (std::string("krellix-config-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }

    void TearDown() override { fs::remove_all(directory); }

    // Each call writes a new file (config1.txt, config2.txt, ...), so cases within one test never
    // share a path. Binary mode keeps "\r\n" and NUL bytes exactly as given.
    std::string write(const std::string& content)
    {
        const fs::path path = directory / ("config" + std::to_string(++fileCount) + ".txt");
        // The temporary stream is flushed and closed at the end of this full expression, so the
        // file is complete before its path is returned and read.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path directory;
    // Starts at zero and is incremented before use, so the first file is config1.txt.
    int fileCount = 0;
};

using RobotValues = std::array<int, 7>;
using BaseValues = std::array<int, 2>;

// The array order is view, shoot, transmit, weapon cooldown, hitpoints, memory size, message size.
// Expected arrays in the tests follow this order, and a mismatch prints both arrays whole.
RobotValues valuesOf(const RobotConfig& c)
{
    return {c.getViewDistance(), c.getShootDistance(), c.getTransmitDistance(), c.getWeaponCooldown(),
            c.getHitpoints(),    c.getMemorySize(),    c.getMessageSize()};
}

// The order is construction cooldown, then hitpoints.
BaseValues valuesOf(const BaseConfig& c)
{
    return {c.getConstructionCooldown(), c.getHitpoints()};
}

// These are in valuesOf order. For example, robot hitpoints default to 5, memory size to 256, and
// message size to 64.
const RobotValues ROBOT_DEFAULTS = {5, 5, 10, 5, 5, 256, 64};
const BaseValues BASE_DEFAULTS = {5, 10};

TEST(Config, DefaultValues)
{
    EXPECT_EQ(valuesOf(RobotConfig()), ROBOT_DEFAULTS);
    EXPECT_EQ(valuesOf(BaseConfig()), BASE_DEFAULTS);
}

// Every file is read by both record types. The "only base keys" case leaves the robot at its
// defaults without an error, so each record accepts the other's keys and ignores them. Words are
// split on any white space, so pairs may share a line or spread one word per line.
TEST_F(ConfigFiles, ReadingTable)
{
    struct Case {
        const char* name;
        const char* content;
        RobotValues robot;
        BaseValues base;
    };
    // Traces: in "two pairs on one line", view distance 6 lands in slot 0 and hitpoints 8 in slot
    // 4. The zero case leaves out hitpoints because hitpoints of 0 are refused in the malformed
    // table. In the comment case, everything after # or % to the end of the line is skipped, so
    // view distance stays 5 and only base_hitpoints 4 applies.
    const Case cases[] = {
        {"empty file", "", ROBOT_DEFAULTS, BASE_DEFAULTS},
        {"only white space", " \n\t\n", ROBOT_DEFAULTS, BASE_DEFAULTS},
        {"two pairs on one line", "robot_hitpoints 8 robot_view_distance 6", {6, 5, 10, 5, 8, 256, 64}, BASE_DEFAULTS},
        {"one word per line", "robot_hitpoints\n8\nrobot_view_distance\n6\n", {6, 5, 10, 5, 8, 256, 64}, BASE_DEFAULTS},
        {"Windows line ends", "robot_hitpoints 8\r\nbase_hitpoints 3\r\n", {5, 5, 10, 5, 8, 256, 64}, {5, 3}},
        {"every key",
         "robot_view_distance 1 robot_shoot_distance 2 robot_transmit_distance 3 robot_weapon_cooldown 4\n"
         "robot_hitpoints 6 robot_memory_size 7 robot_message_size 8\n"
         "base_construction_cooldown 9 base_hitpoints 11\n",
         {1, 2, 3, 4, 6, 7, 8},
         {9, 11}},
        {"zero where zero makes sense",
         "robot_view_distance 0 robot_shoot_distance 0 robot_transmit_distance 0 robot_weapon_cooldown 0 "
         "robot_memory_size 0 robot_message_size 0 base_construction_cooldown 0",
         {0, 0, 0, 0, 5, 0, 0},
         {0, 10}},
        {"the largest values",
         "robot_hitpoints 2147483647 robot_memory_size 65536 robot_message_size 65536",
         {5, 5, 10, 5, 2147483647, 65536, 65536},
         BASE_DEFAULTS},
        {"an explicit plus sign", "robot_memory_size +12", {5, 5, 10, 5, 5, 12, 64}, BASE_DEFAULTS},
        {"the last of repeated keys wins",
         "robot_hitpoints 8 robot_hitpoints 9",
         {5, 5, 10, 5, 9, 256, 64},
         BASE_DEFAULTS},
        {"only base keys", "base_hitpoints 20", ROBOT_DEFAULTS, {5, 20}},
        {"comments as in game descriptions",
         "# strength of robots\nrobot_hitpoints 8 % the rest of this line: robot_view_distance 1\n"
         "%base_hitpoints 3\n  #indented\nbase_hitpoints 4 #\n",
         {5, 5, 10, 5, 8, 256, 64},
         {5, 4}},
        {"a byte-order mark at the start", "\xEF\xBB\xBFrobot_hitpoints 8", {5, 5, 10, 5, 8, 256, 64}, BASE_DEFAULTS},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure reported within this iteration.
        SCOPED_TRACE(c.name);
        const std::string path = write(c.content);
        EXPECT_EQ(valuesOf(RobotConfig(path)), c.robot);
        EXPECT_EQ(valuesOf(BaseConfig(path)), c.base);
    }
}

// Loading into an existing record changes only the keys in the file. Here shoot distance 2
// survives, and hitpoints 40 becomes 8.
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

// All four ways to read a file give the same message. Hitpoints are set to 9 first to show that a
// failed open leaves both records untouched.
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
            case 0:
                // Braces build a temporary; with parentheses the statement would declare a
                // variable named path instead.
                RobotConfig{path};
                break;
            case 1:
                BaseConfig{path};
                break;
            case 2:
                robot.load(path);
                break;
            case 3:
                base.load(path);
                break;
            }
            // Reached only if no exception was thrown.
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
    // Only the exception type is checked here, not its message.
    EXPECT_THROW(RobotConfig(directory.string()), std::runtime_error);
    EXPECT_THROW(BaseConfig(directory.string()), std::runtime_error);
}

// A malformed file ends the read with an error naming what is wrong, where,
// and the file, and the record keeps the values it had rather than half a file.
TEST_F(ConfigFiles, MalformedContentFailsAndKeepsTheRecord)
{
    struct Case {
        const char* name;
        std::string content;
        // Before " in line N of configuration file PATH" and after it.
        const char* what;
        int line;
        const char* after;
    };
    const Case cases[] = {
        {"a misspelled key", "robot_hitpoints 8\nrobot_hitpoint 9", "Unknown key robot_hitpoint", 2, ""},
        {"keys are case-sensitive", "ROBOT_HITPOINTS 8", "Unknown key ROBOT_HITPOINTS", 1, ""},
        {"a word as value", "robot_hitpoints 8 robot_view_distance six",
         "Invalid value six for key robot_view_distance", 1, ""},
        {"a key without value at the end", "robot_hitpoints 8\nbase_hitpoints", "Missing value for key base_hitpoints",
         2, ""},
        {"a fraction shown whole", "robot_hitpoints 5.7 base_hitpoints 3", "Invalid value 5.7 for key robot_hitpoints",
         1, ""},
        {"a hexadecimal number shown whole", "robot_hitpoints 0x10", "Invalid value 0x10 for key robot_hitpoints", 1,
         ""},
        {"a comment where a value should be", "robot_hitpoints # eight\n8", "Invalid value # for key robot_hitpoints",
         1, ""},
        {"a value beyond 32 bits", "base_hitpoints 4294967296", "Value 4294967296 for key base_hitpoints", 1,
         " is out of range (1 to 2147483647)"},
        {"a value beyond 64 bits", "base_hitpoints 99999999999999999999999",
         "Invalid value 99999999999999999999999 for key base_hitpoints", 1, ""},
        {"robots without hitpoints", "robot_hitpoints 0", "Value 0 for key robot_hitpoints", 1,
         " is out of range (1 to 2147483647)"},
        {"negative hitpoints", "robot_hitpoints -3", "Value -3 for key robot_hitpoints", 1,
         " is out of range (1 to 2147483647)"},
        {"bases without hitpoints", "\n\nbase_hitpoints 0", "Value 0 for key base_hitpoints", 3,
         " is out of range (1 to 2147483647)"},
        {"a negative distance", "robot_transmit_distance -1", "Value -1 for key robot_transmit_distance", 1,
         " is out of range (0 to 2147483647)"},
        {"a negative weapon cooldown", "robot_weapon_cooldown -5", "Value -5 for key robot_weapon_cooldown", 1,
         " is out of range (0 to 2147483647)"},
        {"a negative construction cooldown", "base_construction_cooldown -1",
         "Value -1 for key base_construction_cooldown", 1, " is out of range (0 to 2147483647)"},
        {"memory too large to build robots with", "robot_memory_size 65537", "Value 65537 for key robot_memory_size", 1,
         " is out of range (0 to 65536)"},
        {"a negative message size", "robot_message_size -1", "Value -1 for key robot_message_size", 1,
         " is out of range (0 to 65536)"},
        {"a NUL byte", "robot_hitpoints 8\nbase_hitpoints 1" + std::string(1, '\0'), "NUL byte", 2, ""},
        {"a NUL byte in a comment", "# a" + std::string(1, '\0') + "b\nrobot_hitpoints 8", "NUL byte", 1, ""},
        {"a control character", "robot_hitpoints\x1b 8", "Control character \\x1b", 1, ""},
        {"a word without end", std::string(5000, 'x'), "Word longer than 4096 bytes", 1, ""},
    };
    // Both records must fail with the same message, even for a key belonging to the other record.
    // For example, "base_hitpoints 0" also stops the robot read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.content);
        const std::string expected =
            std::string(c.what) + " in line " + std::to_string(c.line) + " of configuration file " + path + c.after;
        RobotConfig robot;
        robot.setHitpoints(30);
        BaseConfig base;
        base.setHitpoints(30);
        try {
            robot.load(path);
            ADD_FAILURE() << "robot record read a malformed file";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
        try {
            base.load(path);
            ADD_FAILURE() << "base record read a malformed file";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
        // These are the defaults, with hitpoints 30 as set above.
        EXPECT_EQ(valuesOf(robot), (RobotValues{5, 5, 10, 5, 30, 256, 64}));
        EXPECT_EQ(valuesOf(base), (BaseValues{5, 30}));
    }
}

// Read as it goes: a gigabyte of NUL bytes fails at its first byte.
TEST_F(ConfigFiles, AGigabyteOfNulBytesIsRefusedAtOnce)
{
    const std::string path = write("");
    // resize_file pads the empty file to 1 GiB (1 << 30 bytes) of zero bytes without the test
    // writing them.
    fs::resize_file(path, 1u << 30);
    const auto start = std::chrono::steady_clock::now();
    try {
        RobotConfig{path};
        ADD_FAILURE() << "a file of NUL bytes was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "NUL byte in line 1 of configuration file " + path);
    }
    // The two-second bound shows the reader stops at the first byte instead of taking in the whole
    // file.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Every configuration file shipped with the project reads as the plain
// key/value pairs it holds.
TEST(Config, EverySampleConfigurationReadsItsPairs)
{
    int files = 0;
    // These relative folders are looked up from the working directory the tests run in.
    for (const char* directory : {"examples/configs", "tests/data/games", "tests/krellix2d/data"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            const std::string path = entry.path().string();
            // Only .cfg files are read, and any path containing "huge-" is skipped.
            if (entry.path().extension() != ".cfg" || path.find("huge-") != std::string::npos)
                continue;
            SCOPED_TRACE(path);
            ++files;
            const RobotConfig robot(path);
            const BaseConfig base(path);
            std::ifstream in(path);
            std::string key;
            int value = 0;
            int pairs = 0;
            // An independent reader built on stream extraction. It stops at end of file or at the
            // first word that is not an int. The eof check below therefore demands files made only
            // of plain pairs.
            while (in >> key >> value) {
                ++pairs;
                const std::map<std::string, int> read = {
                    {"robot_view_distance", robot.getViewDistance()},
                    {"robot_shoot_distance", robot.getShootDistance()},
                    {"robot_transmit_distance", robot.getTransmitDistance()},
                    {"robot_weapon_cooldown", robot.getWeaponCooldown()},
                    {"robot_hitpoints", robot.getHitpoints()},
                    {"robot_memory_size", robot.getMemorySize()},
                    {"robot_message_size", robot.getMessageSize()},
                    {"base_construction_cooldown", base.getConstructionCooldown()},
                    {"base_hitpoints", base.getHitpoints()},
                };
                // ASSERT ends the test on an unknown key, because read.at would otherwise throw.
                ASSERT_EQ(read.count(key), 1u) << key;
                EXPECT_EQ(read.at(key), value) << key;
            }
            EXPECT_TRUE(in.eof());
            EXPECT_GT(pairs, 0);
        }
    }
    // At least five sample files must have been read across the three folders.
    EXPECT_GE(files, 5);
}

// Two calls must return the same non-null pointer, and its record holds the base defaults.
TEST(Config, DefaultBaseConfigIsOneSharedRecord)
{
    const std::shared_ptr<BaseConfig> first = krellix::defaultBaseConfig();
    const std::shared_ptr<BaseConfig> second = krellix::defaultBaseConfig();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(valuesOf(*first), BASE_DEFAULTS);
}

} // namespace
