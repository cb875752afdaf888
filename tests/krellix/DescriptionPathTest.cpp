// Relative paths in a game description: the working directory first, then the
// description's own folder, and nowhere else.

#include "krellix/DescriptionPath.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/Team.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Parent folders are created first. The file is written in text mode.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string configWithHitpoints(int hitpoints)
{
    return "robot_hitpoints " + std::to_string(hitpoints) + "\n";
}

// A tree of files, and the working directory moved into its "work" folder
// for the test's lifetime:
//   work/cfg/both.cfg             hitpoints 3
//   games/cfg/both.cfg            hitpoints 7
//   games/cfg/beside.cfg          hitpoints 8
//   games/robots/walker.as
//   cfg/above.cfg                 next to the games folder, never searched
class DescriptionPaths : public testing::Test {
protected:
    // The root sits under the test temporary folder and carries the process id, so separate test
    // processes do not collide. Files are written by absolute path before the working directory
    // moves into work/.
    void SetUp() override
    {
        root = fs::path(testing::TempDir()) / ("krellix-description-paths-" + std::to_string(getpid()));
        fs::remove_all(root);
        write(root / "work/cfg/both.cfg", configWithHitpoints(3));
        write(root / "games/cfg/both.cfg", configWithHitpoints(7));
        write(root / "games/cfg/beside.cfg", configWithHitpoints(8));
        write(root / "cfg/above.cfg", configWithHitpoints(9));
        write(root / "games/robots/walker.as", "void execute(RobotController &inout c) { c.moveAt(2); }\n");
        previous = fs::current_path();
        fs::current_path(root / "work");
    }

    void TearDown() override
    {
        // The working directory is restored before root is removed, because it lies inside root.
        fs::current_path(previous);
        fs::remove_all(root);
    }

    // Loads a description written into games/ and returns its first team's robot hitpoints.
    int hitpointsOf(const std::string& description)
    {
        // Each call rewrites games/game.txt, appending one team and a map line to the given
        // description.
        const fs::path file = root / "games/game.txt";
        write(file, description + "team A bot\nrmap 6 6 1 0\n");
        session.setLog(nullptr);
        const auto world = session.loadWorld(file.string());
        return world->getTeams().front()->getRobotConfig()->getHitpoints();
    }

    std::string errorOf(const std::string& description)
    {
        try {
            hitpointsOf(description);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        // An empty string means the description loaded without error.
        return "";
    }

    fs::path root;
    fs::path previous;
    krellix::GameSession session{0};
};

TEST_F(DescriptionPaths, TheWorkingDirectoryComesFirstThenTheDescriptionsFolder)
{
    // both.cfg exists in work/ and in games/, and the working directory wins with 3. beside.cfg
    // exists only in games/, giving 8. An absolute path is read as is, giving 7.
    EXPECT_EQ(hitpointsOf("config cfg/both.cfg\n"), 3);
    EXPECT_EQ(hitpointsOf("config cfg/beside.cfg\n"), 8);
    EXPECT_EQ(hitpointsOf("config " + (root / "games/cfg/both.cfg").string() + "\n"), 7);
}

TEST_F(DescriptionPaths, NothingElseIsSearched)
{
    // above.cfg is reachable from neither work/ nor games/. The error shows the path as written,
    // and resolveDescriptionPath returns it unchanged.
    EXPECT_EQ(errorOf("config cfg/above.cfg\n"), "Failed to open file cfg/above.cfg");
    EXPECT_EQ(errorOf("config cfg/missing.cfg\n"), "Failed to open file cfg/missing.cfg");
    EXPECT_EQ(krellix::resolveDescriptionPath("cfg/above.cfg", (root / "games").string()), "cfg/above.cfg");
}

TEST_F(DescriptionPaths, ProgramsAreFoundBesideTheDescriptionAndKeepTheirWrittenName)
{
    const fs::path file = root / "games/game.txt";
    write(file, "team Walkers robots/walker.as\nteam B bot\nrmap 6 6 2 0\n");
    session.setLog(nullptr);
    // walker.as is found under games/robots, yet the team keeps the name as written. The session's
    // script table has no entry under that name.
    const auto world = session.loadWorld(file.string());
    const krellix::Team* walkers = world->getTeams().front();
    EXPECT_EQ(walkers->getProgramName(), "robots/walker.as");
    EXPECT_NE(walkers->getScript(), nullptr);
    EXPECT_FALSE(session.getScripts().contains("robots/walker.as"));
}

TEST_F(DescriptionPaths, ADescriptionHeldInMemoryHasNoFolderToLookIn)
{
    std::istringstream in("config cfg/beside.cfg team A bot rmap 6 6 1 0");
    session.setLog(nullptr);
    // Without a folder, cfg/beside.cfg is looked for only in work/, where it does not exist.
    // Passing games/ as the folder finds it, giving 8.
    EXPECT_THROW(session.loadWorld(in, "in memory"), std::runtime_error);
    std::istringstream again("config cfg/beside.cfg team A bot rmap 6 6 1 0");
    const auto world = session.loadWorld(again, "in memory", (root / "games").string());
    EXPECT_EQ(world->getTeams().front()->getRobotConfig()->getHitpoints(), 8);
}

} // namespace
