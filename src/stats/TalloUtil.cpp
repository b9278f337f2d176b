/*
 * Keeps two identifiers in memory with user defaults as the store behind them. A getter answers
 * from memory first, then from the stored text, and only then makes a new value and saves it: from
 * the cookie store for one, from a fresh random UUID for the other. The mutex is recursive because
 * both getters call saveWithKey while holding it.
 */
#include "stats/TalloUtil.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "foundation/TQMD5HexString.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"

namespace {

std::recursive_mutex gMutex;
std::optional<std::string> gNNB;
std::optional<std::string> gUUID;

platform::foundation::UserDefaults& defaults() { return platform::foundation::UserDefaults::standardUserDefaults(); }

}  // namespace

std::optional<platform::foundation::Value> TalloUtil::loadWithKey(const std::string& key) {
    return defaults().objectForKey(key);
}

void TalloUtil::saveWithKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> guard(gMutex);
    // Writes what is cached, so a getter must fill the cache before it calls this.
    const auto& value = key == kNNBKey ? gNNB : gUUID;
    if (value) defaults().setObject(platform::foundation::Value(*value), key);
    else defaults().removeObjectForKey(key);
    (void)defaults().synchronize();
}

void TalloUtil::resetWithKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> guard(gMutex);
    defaults().removeObjectForKey(key);
    (void)defaults().synchronize();
    if (key == kNNBKey) gNNB.reset();
    else gUUID.reset();
}

std::string TalloUtil::NNBforLcs() {
    std::lock_guard<std::recursive_mutex> guard(gMutex);
    if (!gNNB) {
        if (auto stored = defaults().stringForKey(kNNBKey); stored && !stored->empty()) gNNB = stored;
    }
    if (!gNNB) {
        // Each match overwrites the one before and is saved at once, so cookies "x" then "y" leave
        // "y".
        for (const auto& cookie : platform::net::HTTPCookieStorage::sharedHTTPCookieStorage().cookies()) {
            if (cookie.name() != "NNB" || cookie.value().empty()) continue;
            gNNB = cookie.value();
            saveWithKey(kNNBKey);
        }
    }
    // A miss is not cached: the next call searches both stores again.
    return gNNB.value_or(std::string());
}

std::string TalloUtil::md5UUID() {
    std::lock_guard<std::recursive_mutex> guard(gMutex);
    if (gUUID) return *gUUID;
    // An empty stored text counts as none and is replaced below.
    if (auto stored = defaults().stringForKey(kUUIDKey); stored && !stored->empty()) {
        gUUID = stored;
        return *gUUID;
    }
    std::string digest = TQMD5HexString(platform::foundation::UUID::create().UUIDString());
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    gUUID = digest;
    saveWithKey(kUUIDKey);
    return digest;
}

void TalloUtil::resetForTesting() {
    std::lock_guard<std::recursive_mutex> guard(gMutex);
    gNNB.reset();
    gUUID.reset();
}
