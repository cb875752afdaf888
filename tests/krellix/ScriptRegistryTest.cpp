/*
 * Checks how the script registry turns a program name into a program. A name containing ".as"
 * loads as a script; otherwise a name with ".dll" or ".so" loads as a native library, sandboxed or
 * in process depending on the settings; any other name must already be registered. Loading is
 * checked both ways, including that failures are thrown as runtime_error, are never stored, and
 * only a failed library writes the loader's line to stderr. Further tests check that a name loaded
 * twice gives the same program, and that add refuses null or invalid programs and replaces an
 * entry of the same name.
 */
#include "krellix/ScriptRegistry.h"

#include "krellix/AngelScript.h"
#include "krellix/DLLScript.h"
#include "krellix/LocalScript.h"
#include "robothost/SandboxedLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using krellix::LocalScript;
using krellix::Script;
using krellix::ScriptRegistry;

namespace {

// Relative to the project root, where the tests run.
const std::string SCRIPTS = "tests/data/scripts/";
const std::string ROBOTS = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/";

// A valid program whose callable does nothing, used wherever a registered program is needed.
std::shared_ptr<Script> builtin()
{
    return std::make_shared<LocalScript>([](krellix::RobotController*) {});
}

enum class Kind { Registered, Script, Library };

// For the registry, ".as" anywhere wins over library suffixes, and a name that is neither a script
// nor a library must already be registered.
TEST(ScriptRegistry, ProgramKindFollowsTheFirstSubstringFound)
{
    struct Case {
        std::string program;
        Kind kind;
        std::string error; // empty when the program loads
    };
    const Case cases[] = {
        {"bot", Kind::Registered, ""},
        {SCRIPTS + "walk_east.as", Kind::Script, ""},
        {ROBOTS + "libprobe_east.so", Kind::Library, ""},
        // ".as" anywhere wins, even inside a library's name.
        {"robots/x.as.bak", Kind::Script, "Failed to load script robots/x.as.bak"},
        {"tactics.assault.dll", Kind::Script, "Failed to load script tactics.assault.dll"},
        {"robot.dll", Kind::Library, "Not valid script robot.dll"},
        {"robot.so", Kind::Library, "Not valid script robot.so"},
        {"robot.so.2", Kind::Library, "Not valid script robot.so.2"},
        {"robot.txt", Kind::Registered, "Failed to add script robot.txt"},
        {"smartbot.exe", Kind::Registered, "Failed to add script smartbot.exe"},
    };
    // Libraries run sandboxed unless the settings say in process; either
    // way they are loaded, refused and explained alike.
    for (const bool inProcess : {false, true})
        for (const Case& entry : cases) {
            SCOPED_TRACE(entry.program + (inProcess ? " in process" : " sandboxed"));
            // Each case gets a fresh registry with "bot" registered, so earlier loads cannot
            // affect later cases.
            ScriptRegistry registry;
            krellix::NativeLibrarySettings settings;
            settings.inProcess = inProcess;
            registry.setNativeLibrarySettings(settings);
            Script* bot = registry.add("bot", builtin());
            // Captures stderr so the loader's diagnostics can be checked after each case.
            testing::internal::CaptureStderr();
            try {
                Script* program = registry.getOrLoad(entry.program);
                // Reaching this line means loading succeeded, so the case must expect no error.
                EXPECT_EQ(entry.error, "") << "loaded";
                // A program that loaded is stored under the exact name it was asked for.
                EXPECT_EQ(registry.find(entry.program), program);
                switch (entry.kind) {
                case Kind::Registered:
                    EXPECT_EQ(program, bot);
                    break;
                case Kind::Script:
                    EXPECT_NE(dynamic_cast<krellix::AngelScript*>(program), nullptr);
                    break;
                case Kind::Library:
                    if (inProcess)
                        EXPECT_NE(dynamic_cast<krellix::DLLScript*>(program), nullptr);
                    else
                        EXPECT_NE(dynamic_cast<robothost::SandboxedLibrary*>(program), nullptr);
                    break;
                }
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), entry.error);
                // A failed load leaves nothing behind under that name.
                EXPECT_FALSE(registry.contains(entry.program));
            }
            const std::string diagnostics = testing::internal::GetCapturedStderr();
            // Only a library that failed to load explains itself, with the loader's line.
            const bool failedLibrary = entry.kind == Kind::Library && !entry.error.empty();
            // rfind at position 0 checks that stderr starts with the loader's line. That must hold
            // for failed libraries and for no other case.
            EXPECT_EQ(diagnostics.rfind("ERROR: cannot load library " + entry.program + ": error code: ", 0) == 0,
                      failedLibrary)
                << diagnostics;
        }
}

TEST(ScriptRegistry, ProgramNamedTwiceIsLoadedOnce)
{
    for (const std::string& path : {SCRIPTS + "walk_east.as", ROBOTS + "libprobe_east.so"}) {
        SCOPED_TRACE(path);
        ScriptRegistry registry;
        // The second call must return the same program, from both a script and a library, rather
        // than loading it again.
        Script* first = registry.getOrLoad(path);
        Script* second = registry.getOrLoad(path);
        EXPECT_EQ(first, second);
        EXPECT_TRUE(first->isValid());
    }
}

TEST(ScriptRegistry, AddRefusesMissingOrInvalidProgramsAndReplacesByName)
{
    ScriptRegistry registry;
    try {
        // A null program is refused with a runtime_error that names it.
        registry.add("ghost", nullptr);
        ADD_FAILURE() << "null program stored";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Null script ghost");
    }
    try {
        // A LocalScript without a callable is invalid, and add refuses it.
        registry.add("empty", std::make_shared<LocalScript>());
        ADD_FAILURE() << "invalid program stored";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Not valid script empty");
    }
    EXPECT_FALSE(registry.contains("ghost"));
    EXPECT_FALSE(registry.contains("empty"));
    EXPECT_EQ(registry.find("empty"), nullptr);

    Script* first = registry.add("smartbot", builtin());
    std::shared_ptr<Script> replacement = builtin();
    // Adding under a name that is already taken replaces the entry and returns the new program.
    Script* second = registry.add("smartbot", replacement);
    EXPECT_EQ(second, replacement.get());
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.find("smartbot"), second);
    // The registry shares the program it holds.
    EXPECT_EQ(replacement.use_count(), 2);
}

} // namespace
