#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace snapora::testing {

// The listener the test main installs: after each test the process is put back in the state it
// started with, so a whole executable run in one process (shuffled or repeated) passes as each
// test does in a process of its own. Variables a test set, changed or removed get their starting
// values back; what is read from the resources folder and the configuration file (the bundle,
// the strings, named images, the current skin) is read again by the next test, whether or not
// the test put its variables back itself. The home and the keychain file are emptied, with what
// is kept in memory from them (user defaults, settings, the skin chosen in them, the tracker's
// stored ids, cookies, named pasteboards), so every test starts as on a fresh install. A device
// profile a test put in force is dropped as well, with what the utility remembered of it. The web
// engine's variables stay as the engine set them.
class ProcessStateRestorer : public ::testing::EmptyTestEventListener {
public:
    // `root` is the process's temporary folder, `home` the home inside it; the environment the
    // process has now is the one every test gets back.
    ProcessStateRestorer(std::filesystem::path root, std::filesystem::path home);

    void OnTestEnd(const ::testing::TestInfo&) override;

private:
    const std::map<std::string, std::string> start_;
    const std::filesystem::path root_;
    const std::filesystem::path home_;
};

}  // namespace snapora::testing
