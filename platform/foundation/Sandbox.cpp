#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/Log.h"

namespace platform::foundation {
namespace {

std::string homeFromEnvironment() {
    if (const char* home = std::getenv("SNAPORA_HOME"); home && *home) return home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/snapora";
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : "/tmp") + "/.local/share/snapora";
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct Registry {
    std::mutex mutex;
    // Every sandbox ever made stays alive, so references handed out before a reset never dangle.
    std::vector<std::unique_ptr<Sandbox>> all;
    Sandbox* current = nullptr;
};

// Never destroyed: exit hooks (the user defaults' save at exit among them) ask for the home
// through sandboxHomeIfMade, and a function-local static made after such a hook's owner would be
// gone before the hook runs.
Registry& registry() {
    static Registry* value = new Registry;
    return *value;
}

}  // namespace

Sandbox::Sandbox(std::string home)
    : home_(withoutTrailingSlashes(std::move(home))),
      documents_(home_ + "/Documents"),
      caches_(home_ + "/Library/Caches"),
      applicationSupport_(home_ + "/Library/Application Support"),
      preferences_(home_ + "/Library/Preferences"),
      tmp_(home_ + "/tmp") {}

void Sandbox::createFolders() const {
    // Documents is where the person keeps things (it may be a link to their own folder); the
    // rest is the app's own, made and checked under the folder rule.
    std::error_code error;
    std::filesystem::create_directories(documents_, error);
    if (error) log("Sandbox: cannot create " + documents_ + ": " + error.message());
    for (const std::string* folder : {&caches_, &applicationSupport_, &preferences_, &tmp_}) {
        Error failure;
        if (!ensureAppFolderBelow(home_, *folder, &failure)) {
            log("Sandbox: cannot create " + *folder + ": " + failure.localizedDescription());
        }
    }
}

const Sandbox& Sandbox::current() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.current) {
        r.all.push_back(std::make_unique<Sandbox>(homeFromEnvironment()));
        r.current = r.all.back().get();
        r.current->createFolders();
    }
    return *r.current;
}

std::optional<std::string> sandboxHomeIfMade() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.current) return std::nullopt;
    return r.current->home();
}

void Sandbox::resetForTesting() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.current = nullptr;
}

}  // namespace platform::foundation
