/*
 * Checks where the app's sandbox folders lie and when the environment variables behind them are
 * read. A test sets the variables, calls resetForTesting, and then asks for Sandbox::current(),
 * since the sandbox keeps the home it was built with until the next reset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"

using platform::foundation::Sandbox;
namespace fs = std::filesystem;

TEST(SandboxTest, FoldersAreMadeUnderTheHomeOnFirstUse) {
    const fs::path home = snapora::testing::makeTempDir("home") / "app";
    // The variable ends in a slash while home() is expected without one, so the trailing slash has
    // to be dropped.
    setenv("SNAPORA_HOME", (home.string() + "/").c_str(), 1);
    Sandbox::resetForTesting();

    const Sandbox& sandbox = Sandbox::current();
    EXPECT_EQ(sandbox.home(), home.string());
    EXPECT_EQ(sandbox.documents(), (home / "Documents").string());
    EXPECT_EQ(sandbox.caches(), (home / "Library/Caches").string());
    EXPECT_EQ(sandbox.applicationSupport(), (home / "Library/Application Support").string());
    EXPECT_EQ(sandbox.preferences(), (home / "Library/Preferences").string());
    EXPECT_EQ(sandbox.tmp(), (home / "tmp").string());
    for (const std::string& folder : {sandbox.documents(), sandbox.caches(), sandbox.applicationSupport(),
                                      sandbox.preferences(), sandbox.tmp()}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

TEST(SandboxTest, HomeDefaultsToTheDataFolderAndFollowsResets) {
    const fs::path data = snapora::testing::makeTempDir("xdg");
    // SNAPORA_HOME wins over XDG_DATA_HOME, so a value left from elsewhere would hide the fallback
    // to the snapora folder under the data folder.
    unsetenv("SNAPORA_HOME");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    Sandbox::resetForTesting();
    const Sandbox& first = Sandbox::current();
    EXPECT_EQ(first.home(), (data / "snapora").string());

    const fs::path other = snapora::testing::makeTempDir("other");
    setenv("SNAPORA_HOME", other.c_str(), 1);
    EXPECT_EQ(Sandbox::current().home(), (data / "snapora").string()) << "read once until a reset";
    Sandbox::resetForTesting();
    EXPECT_EQ(Sandbox::current().home(), other.string());
    // This reference was taken before the reset, so a reset must keep the old sandbox alive and
    // unchanged.
    EXPECT_EQ(first.home(), (data / "snapora").string()) << "earlier references stay valid";
}
