// Test entry point: every test process runs in a fresh temporary home, so files and
// user defaults written by one test never reach another. CTest runs each test in its own
// process, which also starts every singleton afresh; when one process runs many tests (a
// developer running a whole executable, shuffled or repeated), the listener below gives every
// test the environment the process started with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/system/Pasteboard.h"
#include "stats/TalloUtil.h"

extern char** environ;

#if defined(SNAPORA_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::map<std::string, std::string> environmentNow() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        variables.emplace(std::string(*entry, static_cast<std::size_t>(equals - *entry)), std::string(equals + 1));
    }
    return variables;
}

// After each test: variables a test set, changed or removed get their starting values back, and
// the caches read from them (the resources folder, the configuration file) are read again by
// the next test. The home and the keychain file are emptied, with what is kept in memory from
// them (user defaults, settings, the tracker's stored ids, cookies, named pasteboards), so every
// test starts as on a fresh install, as it does in a process of its own. A device profile a test
// put in force is dropped as well, with what the utility remembered of it.
class ProcessStateRestorer : public ::testing::EmptyTestEventListener {
public:
    // `root` is the process's temporary folder, `home` the home inside it.
    ProcessStateRestorer(std::filesystem::path root, std::filesystem::path home)
        : start_(environmentNow()), root_(std::move(root)), home_(std::move(home)) {}

    void OnTestEnd(const ::testing::TestInfo&) override {
        const auto now = environmentNow();
        if (now != start_) {
            for (const auto& [name, value] : now) {
                if (!start_.count(name)) unsetenv(name.c_str());
            }
            for (const auto& [name, value] : start_) {
                const auto found = now.find(name);
                if (found == now.end() || found->second != value) setenv(name.c_str(), value.c_str(), 1);
            }
            platform::foundation::Bundle::resetForTesting();
            SPXLocalizedStringResetForTesting();
            platform::graphics::Image::clearNamedImageCache();
            platform::net::ServerConfiguration::resetForTesting();
        }
        // Everything in the process's folder goes first: the home's contents, the keychain file
        // and the copies of it set aside, a configuration file a test wrote. Only then are the
        // stores kept in memory dropped: a thread of the last test still reading a setting in
        // between would otherwise load the old preferences file again, and the next test would
        // start with them (the camera intro found itself already shown).
        std::vector<std::filesystem::path> leftovers = entriesOf(root_);
        std::erase(leftovers, home_);
        for (auto& inHome : entriesOf(home_)) leftovers.push_back(std::move(inHome));
        std::error_code ignored;
        for (const auto& path : leftovers) std::filesystem::remove_all(path, ignored);
        platform::foundation::UserDefaults::resetForTesting();
        SPXSettings::resetForTesting();
        TalloUtil::resetForTesting();
        platform::net::HTTPCookieStorage::resetForTesting();
        // Pasteboards a test named (their stored copies were in the home just emptied).
        platform::system::Pasteboard::resetForTesting();
        // The disk cache's scopes are folders of the home just emptied: a scope a test registered
        // is registered again, its folders made, by the next test that uses it.
        TQDiskCache::resetForTesting();
        // The same folders again at once: objects made earlier keep their (unchanged) paths.
        platform::foundation::Sandbox::resetForTesting();
        platform::foundation::Sandbox::current();
        // The profile and what the utility remembered of it (screen, system version).
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }

private:
    static std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> entries;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            entries.push_back(entry->path());
        }
        return entries;
    }

    const std::map<std::string, std::string> start_;
    const std::filesystem::path root_;
    const std::filesystem::path home_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "snapora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    const std::filesystem::path home = pattern;
    setenv("SNAPORA_HOME", (home / "home").c_str(), 1);
    setenv("SNAPORA_KEYCHAIN", (home / "keychain.plist").c_str(), 1);
    setenv("SNAPORA_RESOURCES", SNAPORA_TEST_RESOURCES, 0);
    setenv("SNAPORA_CONFIG", (home / "no-config.json").c_str(), 0);
    // Movies play their sound into SDL's silent driver, which consumes it in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::create_directories(home / "home");

    ::testing::UnitTest::GetInstance()->listeners().Append(
        new ProcessStateRestorer(home, home / "home"));
    int result = RUN_ALL_TESTS();

    if (!std::getenv("SNAPORA_KEEP_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    // Queue and GL threads are detached and may still be finishing a block while the process
    // ends; leaving without static destruction keeps a test that passed from crashing in the
    // teardown of libraries those threads still use.
    std::fflush(nullptr);
#if defined(SNAPORA_SANITIZED)
    // _Exit skips the address sanitizer's exit hook, which is where it looks for leaks: run the
    // check here, and fail the process when it reports one.
    if (__lsan_do_recoverable_leak_check() != 0 && result == 0) result = 1;
    std::fflush(nullptr);
#endif
    std::_Exit(result);
}
