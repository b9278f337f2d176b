// Test entry point: every test process runs in a fresh temporary home, so files and
// user defaults written by one test never reach another. CTest runs each test in its own
// process, which also starts every singleton afresh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "snapora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    const std::filesystem::path home = pattern;
    setenv("SNAPORA_HOME", (home / "home").c_str(), 1);
    setenv("SNAPORA_KEYCHAIN", (home / "keychain.plist").c_str(), 1);
    setenv("SNAPORA_RESOURCES", SNAPORA_TEST_RESOURCES, 0);
    setenv("SNAPORA_CONFIG", (home / "no-config.json").c_str(), 0);
    std::filesystem::create_directories(home / "home");

    int result = RUN_ALL_TESTS();

    if (!std::getenv("SNAPORA_KEEP_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    // Queue and GL threads are detached and may still be finishing a block while the process
    // ends; leaving without static destruction keeps a test that passed from crashing in the
    // teardown of libraries those threads still use.
    std::fflush(nullptr);
    std::_Exit(result);
}
