// The viewer's own options, answered without a window system: the program is
// started with no display at all, as a package's man page generator or a
// script on a server would start it.

#include "krellix/Version.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string VIEWER = std::string(KRELLIX_BINARY_DIR) + "/bin/krellix";

struct Outcome {
    int exitCode = -1;
    std::string out;
};

Outcome runWithoutDisplay(const std::string& arguments)
{
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + VIEWER + "' " + arguments + " 2>&1 </dev/null";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.out.append(buffer, read);
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(ViewerCommandLine, VersionAndHelpNeedNoDisplay)
{
    const Outcome version = runWithoutDisplay("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("krellix ") + krellix::KRELLIX_VERSION + "\n");

    for (const char* option : {"--help", "-h"}) {
        const Outcome help = runWithoutDisplay(option);
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_EQ(help.out.rfind("Usage: krellix [GAME_FILE or REPLAY_FILE]\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    }
}

TEST(ViewerCommandLine, TwoFilesAreABadCommandLine)
{
    const Outcome outcome = runWithoutDisplay("-platform offscreen a.txt b.txt");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.out.find("Usage: krellix"), std::string::npos) << outcome.out;
}

} // namespace
