#include "support/ProcessStateRestorer.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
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
#include "platform/ui/WebEngine.h"
#include "skin/SPXSkinManager.h"
#include "stats/TalloUtil.h"

extern char** environ;

namespace snapora::testing {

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

std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        entries.push_back(entry->path());
    }
    return entries;
}

}  // namespace

ProcessStateRestorer::ProcessStateRestorer(std::filesystem::path root, std::filesystem::path home)
    : start_(environmentNow()), root_(std::move(root)), home_(std::move(home)) {}

void ProcessStateRestorer::OnTestEnd(const ::testing::TestInfo&) {
    // The web engine's variables are the process's, not the test's: they stay as the engine
    // set them, for the web processes of the tests after this one.
    auto now = environmentNow();
    auto start = start_;
    for (const auto& name : platform::ui::WebEngine::environmentVariables()) {
        now.erase(name);
        start.erase(name);
    }
    if (now != start) {
        for (const auto& [name, value] : now) {
            if (!start.count(name)) unsetenv(name.c_str());
        }
        for (const auto& [name, value] : start) {
            const auto found = now.find(name);
            if (found == now.end() || found->second != value) setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // What was read from the resources folder and the configuration file is dropped after every
    // test, not only when the variables differ now: a test that pointed them elsewhere and put
    // them back itself leaves the same variables behind, with the bundle, the strings, the named
    // images and the skin's palette of the other folder still kept.
    platform::foundation::Bundle::resetForTesting();
    SPXLocalizedStringResetForTesting();
    platform::graphics::Image::clearNamedImageCache();
    platform::net::ServerConfiguration::resetForTesting();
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
    // The current skin: taken from the settings just emptied, its palette from the resources.
    SPXSkinManager::resetForTesting();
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

}  // namespace snapora::testing
