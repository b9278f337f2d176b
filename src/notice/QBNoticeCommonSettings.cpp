/*
 * Keeps the settings in one process-wide State behind a mutex, created by whichever accessor runs
 * first. Getters and setters go through read and write, which lock, fetch the State and copy one
 * field. The language setters also pass the new pair on to QBNoticeResource. The user hash is kept
 * outside the State, in QBNoticeUtil, so it follows a different lifetime.
 */
#include "notice/QBNoticeCommonSettings.h"

#include <mutex>

#include "notice/QBHTTPRequestCenter.h"
#include "notice/QBNoticeResource.h"
#include "notice/QBNoticeUtil.h"
#include "platform/foundation/Bundle.h"

namespace {

// Holds the defaults that need no lookup: partner family (0), real phase (2), 20 seconds and no
// retries. The device and bundle fields stay empty until state() fills them.
struct State {
    std::int32_t domainType = 0;
    std::int32_t phase = 2;
    std::string platform = "ios";
    QBNoticeCommonSettings::Text platformVersion;
    QBNoticeCommonSettings::Text deviceName;
    QBNoticeCommonSettings::Text appId;
    QBNoticeCommonSettings::Text defaultLanguage = std::string("en");
    QBNoticeCommonSettings::Text language;
    QBNoticeCommonSettings::Text country;
    QBNoticeCommonSettings::Text appVersion;
    QBNoticeCommonSettings::Text userId;
    std::optional<std::map<std::string, std::string>> extras;
    bool isNewly = false;
    std::uint32_t orientations = 0;
    std::optional<std::vector<std::string>> validUserHosts;
    double timeOut = 20.0;
    std::uint32_t retryCount = 0;
};

// Recursive, so a thread that is already inside one of these functions can call another without
// deadlock.
std::recursive_mutex gMutex;
std::optional<State> gState;

// An empty short version counts as missing: "" with a bundle version "42" gives "42". The fallback
// is returned as found, so the result can still be empty or nullopt.
QBNoticeCommonSettings::Text bundleVersion() {
    const auto bundle = platform::foundation::Bundle::mainBundle();
    auto shortVersion = platform::foundation::optionalString(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"));
    if (shortVersion && !shortVersion->empty()) return shortVersion;
    return platform::foundation::optionalString(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
}

// The state, made with its defaults on first use. Callers hold gMutex.
State& state() {
    if (!gState) {
        // Set before the lookups below, so a nested call on this thread finds a State and does not
        // start the fill again.
        gState.emplace();
        // These are snapshots: a later change on the device is not picked up until a setter stores
        // it or the State is rebuilt.
        gState->platformVersion = QBNoticeUtil::deviceVersion();
        gState->deviceName = QBNoticeUtil::deviceName();
        gState->language = QBNoticeUtil::currentLanguage();
        gState->country = QBNoticeUtil::currentCountry();
        gState->appVersion = bundleVersion();
        gState->orientations = QBNoticeUtil::currentInterfaceOrientations();
        // Reading any stored setting for the first time therefore also sets the language of the
        // string resources.
        QBNoticeResource::setLanguage_defaultLanguage(gState->language, gState->defaultLanguage);
    }
    // The reference is valid only while gMutex is held, since a reset destroys the State.
    return *gState;
}

// Returns a copy made before the lock is released, so callers never hold a reference into the
// State.
template <class T>
T read(T State::*field) {
    std::lock_guard lock(gMutex);
    return state().*field;
}

// T is deduced from both arguments, so the value must have exactly the field's type.
template <class T>
void write(T State::*field, T value) {
    std::lock_guard lock(gMutex);
    state().*field = std::move(value);
}

// Takes both languages from the State under one lock instead of from the setter, so if two setters
// overlap, each reload passes on a pair that was stored together.
void reloadStrings() {
    std::lock_guard lock(gMutex);
    QBNoticeResource::setLanguage_defaultLanguage(state().language, state().defaultLanguage);
}

}  // namespace

std::int32_t QBNoticeCommonSettings::domainType() { return read(&State::domainType); }
void QBNoticeCommonSettings::setDomainType(std::int32_t type) { write(&State::domainType, type); }
std::int32_t QBNoticeCommonSettings::phase() { return read(&State::phase); }
void QBNoticeCommonSettings::setPhase(std::int32_t phase) { write(&State::phase, phase); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::platform() { return read(&State::platform); }
void QBNoticeCommonSettings::setPlatformType(std::int32_t type) {
    // The std::string wrapper is needed because write would otherwise deduce two different types
    // for T.
    write(&State::platform, std::string(type == 1 ? "ipad" : "ios"));
}
QBNoticeCommonSettings::Text QBNoticeCommonSettings::platformVersion() { return read(&State::platformVersion); }
void QBNoticeCommonSettings::setPlatformVersion(Text version) { write(&State::platformVersion, std::move(version)); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::deviceName() { return read(&State::deviceName); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::marketCode() { return std::string("appstore"); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::appId() { return read(&State::appId); }
void QBNoticeCommonSettings::setAppId(Text appId) { write(&State::appId, std::move(appId)); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::defaultLanguage() { return read(&State::defaultLanguage); }
void QBNoticeCommonSettings::setDefaultLanguage(Text language) {
    // Must come before the reload, which reads the stored value.
    write(&State::defaultLanguage, std::move(language));
    reloadStrings();
}
QBNoticeCommonSettings::Text QBNoticeCommonSettings::language() { return read(&State::language); }
void QBNoticeCommonSettings::setLanguage(Text language) {
    write(&State::language, std::move(language));
    reloadStrings();
}
QBNoticeCommonSettings::Text QBNoticeCommonSettings::country() { return read(&State::country); }
void QBNoticeCommonSettings::setCountry(Text country) { write(&State::country, std::move(country)); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::appVersion() { return read(&State::appVersion); }
void QBNoticeCommonSettings::setAppVersion(Text version) { write(&State::appVersion, std::move(version)); }
QBNoticeCommonSettings::Text QBNoticeCommonSettings::userId() { return read(&State::userId); }

void QBNoticeCommonSettings::setUserId(Text userId) {
    if (!userId || userId->empty()) return;
    // Held to the end, so the stored id and the saved hash come from the same call.
    std::lock_guard lock(gMutex);
    state().userId = userId;
    // Uses the application id held right now; setAppId does not recompute the hash, so set that id
    // first. User "u1" with application "42" hashes "u142", and without one "u1(null)".
    const std::string source = *userId + state().appId.value_or("(null)");
    QBNoticeUtil::setSavedUserHash(QBNoticeUtil::convertSha1(source));
}

std::string QBNoticeCommonSettings::userHash() {
    // Does not touch the State, so a hash saved by an earlier run is returned even before
    // setUserId is called.
    const auto saved = QBNoticeUtil::savedUserHash();
    return saved && !saved->empty() ? *saved : "unknown";
}

std::optional<std::map<std::string, std::string>> QBNoticeCommonSettings::extras() { return read(&State::extras); }
void QBNoticeCommonSettings::setExtras(std::optional<std::map<std::string, std::string>> extras) {
    write(&State::extras, std::move(extras));
}
bool QBNoticeCommonSettings::isNewly() { return read(&State::isNewly); }
void QBNoticeCommonSettings::setIsNewly(bool newly) { write(&State::isNewly, newly); }
std::uint32_t QBNoticeCommonSettings::supportedInterfaceOrientations() { return read(&State::orientations); }
void QBNoticeCommonSettings::setSupportedInterfaceOrientations(std::uint32_t mask) { write(&State::orientations, mask); }

// Lists family 0 first, each family in the order alpha, beta, real; the sandbox (3) is left out.
// Unset slots are skipped, so there are at most six entries and a position does not tell which
// family or phase it came from.
std::vector<std::string> QBNoticeCommonSettings::validDefaultHosts() {
    std::vector<std::string> hosts;
    for (const std::int32_t family : {0, 1}) {
        for (const std::int32_t phase : {0, 1, 2}) {
            if (auto slot = QBHTTPRequestCenter::apiSlot(family, phase)) hosts.push_back(*slot);
        }
    }
    return hosts;
}

std::optional<std::vector<std::string>> QBNoticeCommonSettings::validUserHosts() { return read(&State::validUserHosts); }
void QBNoticeCommonSettings::setValidUserHosts(std::optional<std::vector<std::string>> hosts) {
    write(&State::validUserHosts, std::move(hosts));
}
double QBNoticeCommonSettings::noticeTimeOutInterval() { return read(&State::timeOut); }
void QBNoticeCommonSettings::setNoticeTimeOutInterval(double seconds) { write(&State::timeOut, seconds); }
std::uint32_t QBNoticeCommonSettings::noticeAPIAutoRetryCount() { return read(&State::retryCount); }
void QBNoticeCommonSettings::setNoticeAPIAutoRetryCount(std::uint32_t count) { write(&State::retryCount, count); }

// The next access builds a new State from the defaults and fresh lookups. The saved user hash is
// not cleared.
void QBNoticeCommonSettings::resetForTesting() {
    std::lock_guard lock(gMutex);
    gState.reset();
}
