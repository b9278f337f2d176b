/*
 * Sets up one logging target and turns each log call on it into a queued event. A start checks its
 * arguments and installs a fresh QuorHandle holding the collector address, project and custom
 * fields, which the setters later edit in place. A log call passes the level filter, copies the
 * handle's settings, gathers device, network and custom fields, attaches a ThriftQuorEvent to the
 * copy and puts it on the queue shared through QuorLog. Before a start there is no handle: log
 * calls are refused with a warning and the setters change nothing. Handle and flags are guarded by
 * local_resource_lock().
 */
#include "stats/QuorLogInstance.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/net/Reachability.h"
#include "stats/QuorBlockQueue.h"
#include "stats/QuorDeviceInfo.h"
#include "stats/QuorLog.h"
#include "stats/QuorPhoneInfo.h"

using platform::foundation::log;

namespace {

constexpr const char* kWarn = "[WARN][QUOR2-instance-init] ";

// A warning line: kWarn, then the parts, appended to one string. (Written as
// std::string(kWarn) + "...", GCC 12 wrongly warns that moving the temporary reads past its
// inline buffer.)
template <typename... Parts>
std::string warning(const Parts&... parts) {
    // The parts are appended from left to right, and each must be something std::string::append
    // accepts, so an optional text has to be unwrapped by the caller first.
    std::string line(kWarn);
    (line.append(parts), ...);
    return line;
}

// substr clamps to the length of the text, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isWiFiInterface(std::string_view name) {
    return name == "en0" || name == "en1" || startsWith(name, "eth") || startsWith(name, "en") || startsWith(name, "wl");
}

bool isCellularInterface(std::string_view name) {
    for (const char* prefix : {"pdp_ip", "wwan", "wwp", "rmnet", "ppp", "ccmni"}) {
        if (startsWith(name, prefix)) return true;
    }
    return false;
}

// Trims ASCII white space (U+0009-U+000D, U+0020) and U+0085, U+00A0 at both ends.
std::string trimmed(std::string text) {
    // Answers how many bytes to cut from the front, 0 when the text starts with something to keep;
    // the loop below repeats until it does.
    const auto leading = [](std::string_view s) -> std::size_t {
        if (!s.empty() && (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r'))) return 1;
        // U+0085 and U+00A0 take two bytes in UTF-8, so both go together; cutting one would leave
        // an ill-formed sequence.
        if (s.size() >= 2 && s[0] == '\xC2' && (s[1] == '\x85' || s[1] == '\xA0')) return 2;
        return 0;
    };
    const auto trailing = [](std::string_view s) -> std::size_t {
        if (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r'))) return 1;
        // The lead byte must be checked too: 0xA0 also ends other characters, such as U+00E0 (C3
        // A0), which must stay whole.
        if (s.size() >= 2 && s[s.size() - 2] == '\xC2' && (s.back() == '\x85' || s.back() == '\xA0')) return 2;
        return 0;
    };
    while (std::size_t n = leading(text)) text.erase(0, n);
    while (std::size_t n = trailing(text)) text.erase(text.size() - n);
    return text;
}

std::string upper(std::string text) {
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which bytes above 0x7F become where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// One lock serves all instances, not one per target. It must be recursive: startQuorSession holds
// it while its log call takes it again, and copyCommonFields may be entered with it held.
std::recursive_mutex& QuorLogInstance::local_resource_lock() {
    static auto* lock = new std::recursive_mutex;  // lives as long as the sending threads
    return *lock;
}

// Start ----------------------------------------------------------------------------------------

bool QuorLogInstance::init_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port,
                                                                   const Text& projectName,
                                                                   const Text& projectVersion) {
    return init_onPort_ofProjectName_withProjectVersion_forUserId(host, port, projectName, projectVersion, std::nullopt);
}

// Picks protocol 0, the plain socket; the overload it calls then fills in the default nickname.
bool QuorLogInstance::init_onPort_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                                             const Text& projectName,
                                                                             const Text& projectVersion,
                                                                             const Text& userId) {
    return init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(host, port, 0, projectName, projectVersion,
                                                                             userId);
}

bool QuorLogInstance::init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName, const Text& projectVersion,
    const Text& userId) {
    return init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        kDefaultNickName, host, port, protocol, projectName, projectVersion, userId);
}

// All the other start forms end here. The checks run before the lock is taken and before anything
// is changed, so a refused start leaves an earlier handle and its settings working. The nickname
// is only checked for presence; it is not stored in the handle.
bool QuorLogInstance::init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
    const Text& projectVersion, const Text& userId) {
    if (!nickName || !host || !projectName || !projectVersion) {
        log(warning("the parameters are invalid"));
        return false;
    }
    if (protocol != 0 && protocol != 1) {
        log(warning("unsupported protocol"));
        return false;
    }
    // isValidField writes its own warning with the offending text, so a bad project name gives two
    // lines in the log; the version check below does the same.
    if (!isValidField(projectName)) {
        log(warning("the project name is invalid."));
        return false;
    }
    if (!isValidVersion(projectVersion)) {
        log(warning("the project version is invalid."));
        return false;
    }
    std::lock_guard lock(local_resource_lock());
    // The handle is filled in completely before it replaces ls_handle_, and a repeated start
    // builds a new one. Custom fields, user ID and filter set on the previous handle are therefore
    // not carried over.
    auto handle = std::make_shared<QuorHandle>();
    handle->setCollectorUrl(host);
    handle->setCollectorPort(port);
    handle->setProjectName(projectName);
    handle->setProjectVersion(projectVersion);
    handle->setUserId(userId);
    handle->setSendProtocol(protocol);
    QuorFieldMap customFields;
    customFields.reserve(10);
    // These two go straight into the map, without the key checks of setCustomField_forKey.
    // SessionID is generated anew on each successful start, so events queued after a restart carry
    // a different one.
    customFields.set("QuorSDK", kLibraryVersion);
    customFields.set("SessionID", generateUUID());
    handle->setCustomFields(std::move(customFields));
    ls_handle_ = std::move(handle);
    ls_isInit_ = true;
    return true;
}

bool QuorLogInstance::initAndStartSession_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port,
                                                                                  const Text& projectName,
                                                                                  const Text& projectVersion) {
    const bool started = init_onPort_ofProjectName_withProjectVersion(host, port, projectName, projectVersion);
    // The session event needs the handle that the start has just installed, so it is sent only
    // after success.
    if (started) startQuorSession();
    return started;
}

bool QuorLogInstance::initAndStartSession_onPort_ofProjectName_withProjectVersion_forUserId(
    const Text& host, std::int32_t port, const Text& projectName, const Text& projectVersion, const Text& userId) {
    const bool started =
        init_onPort_ofProjectName_withProjectVersion_forUserId(host, port, projectName, projectVersion, userId);
    if (started) startQuorSession();
    return started;
}

bool QuorLogInstance::initAndStartSession_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName, const Text& projectVersion,
    const Text& userId) {
    const bool started = init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(host, port, protocol,
                                                                                           projectName, projectVersion,
                                                                                           userId);
    if (started) startQuorSession();
    return started;
}

bool QuorLogInstance::initAndStartSession_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
    const Text& projectVersion, const Text& userId) {
    const bool started = init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        nickName, host, port, protocol, projectName, projectVersion, userId);
    if (started) {
        // The session is started on whichever target the registry holds under this nickname, which
        // need not be this object. With none registered no session event is sent, yet the start
        // still answers true.
        if (auto registered = QuorLog::getInstance(nickName)) registered->startQuorSession();
    }
    return started;
}

// Logging --------------------------------------------------------------------------------------

void QuorLogInstance::logAtLevel(const char* level, const Text& errorCode, const Text& message, const Text& location) {
    sendLog_errorCode_withMessage_atLocation(std::string(level), errorCode, message, location);
}

void QuorLogInstance::debug_withMessage(const Text& errorCode, const Text& message) {
    // An absent location means that the event gets no "Location" field at all, rather than an
    // empty one.
    logAtLevel("DEBUG", errorCode, message, std::nullopt);
}
void QuorLogInstance::info_withMessage(const Text& errorCode, const Text& message) {
    logAtLevel("INFO", errorCode, message, std::nullopt);
}
void QuorLogInstance::warn_withMessage(const Text& errorCode, const Text& message) {
    logAtLevel("WARN", errorCode, message, std::nullopt);
}
void QuorLogInstance::error_withMessage(const Text& errorCode, const Text& message) {
    logAtLevel("ERROR", errorCode, message, std::nullopt);
}
void QuorLogInstance::fatal_withMessage(const Text& errorCode, const Text& message) {
    logAtLevel("FATAL", errorCode, message, std::nullopt);
}
void QuorLogInstance::debug_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location) {
    logAtLevel("DEBUG", errorCode, message, location);
}
void QuorLogInstance::info_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location) {
    logAtLevel("INFO", errorCode, message, location);
}
void QuorLogInstance::warn_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location) {
    logAtLevel("WARN", errorCode, message, location);
}
void QuorLogInstance::error_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location) {
    logAtLevel("ERROR", errorCode, message, location);
}
void QuorLogInstance::fatal_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location) {
    logAtLevel("FATAL", errorCode, message, location);
}

// Gate for the log calls: it refuses when no start has succeeded or when the filter rejects the
// level, and writes the reason to the system log. The caller is not told, since nothing is
// returned.
void QuorLogInstance::sendLog_errorCode_withMessage_atLocation(const Text& level, const Text& errorCode,
                                                               const Text& message, const Text& location) {
    {
        // The lock covers just the checks; it is released before the event is built, and
        // queueLogEvent takes it again for the parts that need it.
        std::lock_guard lock(local_resource_lock());
        if (!ls_isInit_ || !ls_handle_) {
            log(warning("Please call the init function first."));
            return;
        }
        if (const auto refusal = levelFilterRefusal(*ls_handle_, level)) {
            log("[INFO][QUOR2-instance-init] " + *refusal);
            return;
        }
    }
    queueLogEvent(level, errorCode, message, location);
}

// Answers the text to log when the level is too low, or nothing when the event may pass. The
// comparison is strict, so a level equal to the filter passes: with the filter at the value of
// WARN, WARN, and any level of higher value, goes through.
std::optional<std::string> QuorLogInstance::levelFilterRefusal(const QuorHandle& handle, const Text& level) {
    // Session events bypass the filter. startQuorSession depends on this, because it logs at DEBUG
    // and a higher filter would otherwise swallow the event.
    if (handle.logType() == kSessionLogType) return std::nullopt;
    const std::int32_t value = levelValue(level);
    const std::int32_t filter = handle.logLevelFilter();
    if (value >= filter) return std::nullopt;
    return "LogLevelFilter checked Send : " + levelName(value) + ", LogLevelFilter : " + levelName(filter);
}

// Builds the event without consulting the filter; that is the caller's job. The queued handle is a
// separate copy, so later setter calls or a restart do not alter the protocol, address and project
// it is delivered with.
void QuorLogInstance::queueLogEvent(const Text& level, const Text& errorCode, const Text& message, const Text& location) {
    std::shared_ptr<QuorHandle> queued;
    {
        std::lock_guard lock(local_resource_lock());
        // Checked again because the lock was released after the caller's own check.
        if (!ls_handle_) return;
        queued = ls_handle_->copySettings();
    }
    // The filter has done its work by now, so the queued copy carries the default value instead of
    // the target's own.
    queued->setLogLevelFilter(QuorHandle::kDefaultLogLevelFilter);
    const std::string body = message.value_or("");

    QuorFieldMap fields;
    fields.reserve(10);
    // The common fields go in first and those of this one call follow. User ID and custom fields
    // are read from the live handle here, not from the copy made above.
    copyCommonFields(fields);
    if (errorCode) fields.set("errorCode", *errorCode);
    // An absent level is still recorded, as the placeholder, whereas an absent error code or
    // location is left out.
    fields.set("logLevel", level.value_or(kPlaceholder));
    if (location) fields.set("Location", *location);

    std::shared_ptr<ThriftQuorEvent> event;
    {
        std::lock_guard lock(local_resource_lock());
        // The project, log type and source come from the copy, so they match the settings at the
        // time it was made. The send time is taken here, when the event is built, not when a
        // sending thread delivers it.
        event = std::make_shared<ThriftQuorEvent>(queued->projectName(), queued->projectVersion(), queued->logType(),
                                                  queued->logSource(), body, currentSendTime(), getHost(),
                                                  std::move(fields));
    }
    queued->setQuorEvent(std::move(event));
    // Ownership of the handle passes to the queue; nothing here touches it afterwards, so the
    // sending threads can have it to themselves.
    QuorLog::getBlockQueue()->enqueue(std::move(queued));
}

// Settings -------------------------------------------------------------------------------------

void QuorLogInstance::startQuorSession() {
    // Held for the whole method, so no other thread can log with the temporary session type or
    // start a second session event between the test of the flag and its setting.
    std::lock_guard lock(local_resource_lock());
    if (isSendSessionLog_) return;
    if (ls_handle_) {
        const Text logType = ls_handle_->logType();
        // The log type is borrowed for one event: queueLogEvent copies the settings while the
        // session type is in place, and the old type, even an absent one, is put back afterwards.
        // Restoring it before the log call would send an ordinary DEBUG event.
        ls_handle_->setLogType(std::string(kSessionLogType));
        debug_withMessage(std::nullopt, std::string(kSessionMessage));
        ls_handle_->setLogType(logType);
    } else {
        debug_withMessage(std::nullopt, std::string(kSessionMessage));
    }
    isSendSessionLog_ = true;
}

void QuorLogInstance::setLogLevelFilter(const Text& levelName) {
    std::lock_guard lock(local_resource_lock());
    if (!ls_handle_) return;
    const auto& table = getQuorLogLevel();
    // The name is matched without regard to case, so "warn" finds WARN. An absent or unknown name
    // sets the filter to 0.
    const auto found = levelName ? table.find(upper(*levelName)) : table.end();
    ls_handle_->setLogLevelFilter(found == table.end() ? 0 : found->second);
}

// The handle's texts are shared with the threads that log, so they are written under the lock.
void QuorLogInstance::setUserId(const Text& userId) {
    std::lock_guard lock(local_resource_lock());
    if (ls_handle_) ls_handle_->setUserId(userId);
}

void QuorLogInstance::setLogType(const Text& logType) {
    std::lock_guard lock(local_resource_lock());
    if (ls_handle_) ls_handle_->setLogType(logType);
}

void QuorLogInstance::setLogSource(const Text& logSource) {
    std::lock_guard lock(local_resource_lock());
    if (ls_handle_) ls_handle_->setLogSource(logSource);
}

// The key must be non-empty, match the field pattern and not be reserved; otherwise a warning is
// logged and nothing changes. These checks need no lock, as they do not look at the handle.
void QuorLogInstance::setCustomField_forKey(const Text& value, const Text& key) {
    if (isStringEmpty(key)) {
        log(warning("Requested key is null or emptyString : ", key.value_or("(null)"), " "));
        return;
    }
    if (!isValidField(key)) {
        log(warning("Requested key is not valid key allows these character [a-zA-Z0-9-_]: ", *key, " "));
        return;
    }
    const auto& reserved = QuorLog::getReservedFields();
    if (std::find(reserved.begin(), reserved.end(), *key) != reserved.end()) {
        log(warning("Requested key is reserved for QUOR2"));
        return;
    }
    std::lock_guard lock(local_resource_lock());
    if (!ls_handle_) return;
    auto& fields = ls_handle_->customFields();
    // The map itself is optional, so it is created on first use.
    if (!fields) fields.emplace();
    fields->erase(*key);
    // An absent value does not remove the field; it is stored as the placeholder. To drop a field,
    // use removeCustomFieldForKey.
    fields->set(*key, value.value_or(kPlaceholder));
}

void QuorLogInstance::removeCustomFieldForKey(const Text& key) {
    std::lock_guard lock(local_resource_lock());
    const auto& reserved = QuorLog::getReservedFields();
    if (key && std::find(reserved.begin(), reserved.end(), *key) != reserved.end()) {
        log(warning("Requested key [", *key, "] is reserved for QUOR2"));
        return;
    }
    // An absent key, a target that has not been started and a handle without a map are passed over
    // silently.
    if (key && ls_handle_ && ls_handle_->customFields()) ls_handle_->customFields()->erase(*key);
}

void QuorLogInstance::removeAllCustomFields() {
    std::lock_guard lock(local_resource_lock());
    if (!ls_handle_ || !ls_handle_->customFields()) return;
    const auto& reserved = QuorLog::getReservedFields();
    // The loop relies on keys() giving a list separate from the map, because its body erases
    // entries. Reserved keys are kept.
    for (const std::string& key : ls_handle_->customFields()->keys()) {
        if (std::find(reserved.begin(), reserved.end(), key) == reserved.end()) ls_handle_->customFields()->erase(key);
    }
}

const std::map<std::string, std::int32_t>& QuorLogInstance::getQuorLogLevel() const { return QuorLog::getQuorLogLevel(); }

bool QuorLogInstance::isValidField(const Text& text) const {
    if (text && matchesFieldPattern(*text)) return true;
    log(warning(text.value_or("(null)"), " is invalid, only allow to include a-z,A-Z,0-9, and start with alphabet"));
    return false;
}

bool QuorLogInstance::isValidVersion(const Text& text) const {
    if (text && matchesVersionPattern(*text)) return true;
    log(warning(text.value_or("(null)"), " is invalid, only allow to include a-z,A-Z,0-9 . and start with alphabet"));
    return false;
}

std::string QuorLogInstance::generateUUID() const { return newUUIDText(); }

// Event facts ----------------------------------------------------------------------------------

void QuorLogInstance::copyDeviceFields(QuorFieldMap& fields) {
    fields.set("Platform", "Unknown");
    fields.set("Platform", platformText());
    fields.set("DeviceModel", "Unknown");
    const std::string model = QuorDeviceInfo::getInstance()->platformString();
    if (!model.empty()) fields.set("DeviceModel", model);
    // One query of the subscribed cellular provider: the device profile knows its country only.
    const auto carrierCountry = platform::foundation::DeviceProfile::current().carrierCountry;
    fields.set("Carrier", "Unknown");
    fields.set("CountryCode", "Unknown");
    if (carrierCountry && !carrierCountry->empty()) fields.set("CountryCode", *carrierCountry);
    fields.set("Locale", "Unknown");
    const std::string locale = QuorPhoneInfo::sharedInstance()->locale();
    if (!locale.empty()) fields.set("Locale", locale);
}

void QuorLogInstance::copyCommonFields(QuorFieldMap& fields) const {
    copyDeviceFields(fields);
    std::lock_guard lock(local_resource_lock());
    // "NONE" covers no monitor, no network and a failed query alike; in each case the field keeps
    // "No Connection".
    fields.set("NetworkType", "No Connection");
    const std::string network = getNetworkString(QuorLog::getReachability());
    if (network != "NONE") fields.set("NetworkType", network);
    if (!ls_handle_) return;
    if (ls_handle_->userId()) fields.set("UserID", *ls_handle_->userId());
    if (ls_handle_->customFields()) {
        for (const auto& [key, value] : *ls_handle_->customFields()) fields.set(key, value);
    }
}

std::string QuorLogInstance::getHost() const {
    const std::string address = getIPAddress();
    return address.empty() || address == "0.0.0.0" ? "localhost" : address;
}

std::string QuorLogInstance::getIPAddress() const {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "0.0.0.0";
    std::vector<std::pair<std::string, std::string>> interfaces;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // ifa_addr may be null for an interface without an address, so it is tested before the
        // family is read. Only IPv4 entries are kept, which makes the sockaddr_in cast below
        // valid.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) interfaces.emplace_back(entry->ifa_name, text);
    }
    ::freeifaddrs(list);
    // The names and addresses were copied into strings, so the system's list can be freed before
    // the choice is made.
    return ipAddressFromInterfaces(interfaces);
}

std::string QuorLogInstance::getNetworkString(const std::shared_ptr<platform::net::Reachability>& reachability) const {
    if (!reachability) return "NONE";
    // The monitor is read inside the callback so that an exception from it is caught and logged by
    // networkStringOfStatus.
    return networkStringOfStatus([&] { return reachability->currentReachabilityStatus(); },
                                 "[WARN][QUOR2-instance-init] get network type is failed:");
}

// Turns the status that `read` answers into the text used in events. An exception is logged after
// the given prefix and does not leave the method; it yields "NONE", as does a status outside the
// three cases.
std::string QuorLogInstance::networkStringOfStatus(const std::function<platform::net::NetworkStatus()>& read,
                                                   std::string_view failurePrefix) {
    try {
        switch (read()) {
            case platform::net::NetworkStatus::NotReachable: return "NONE";
            case platform::net::NetworkStatus::ReachableViaWiFi: return "Wi-Fi";
            case platform::net::NetworkStatus::ReachableViaWWAN: return "Cellular";
        }
    } catch (...) {
        platform::foundation::log(std::string(failurePrefix) + currentExceptionText());
    }
    return "NONE";
}

// Call this only from within a catch block: it rethrows the exception being handled to find its
// type, and with none in flight `throw;` ends the process.
std::string QuorLogInstance::currentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

bool QuorLogInstance::ls_isInit() const {
    std::lock_guard lock(local_resource_lock());
    return ls_isInit_;
}

bool QuorLogInstance::isSendSessionLog() const {
    std::lock_guard lock(local_resource_lock());
    return isSendSessionLog_;
}

std::shared_ptr<QuorHandle> QuorLogInstance::ls_handle() const {
    std::lock_guard lock(local_resource_lock());
    // The lock protects the copying of the pointer, not later use of the handle. Callers that read
    // or change its texts while other threads log should hold local_resource_lock() themselves.
    return ls_handle_;
}

// Helpers --------------------------------------------------------------------------------------

bool QuorLogInstance::matchesFieldPattern(std::string_view text) {
    // Requires a letter first, then letters, digits, '-' or '_': "app-1" matches, "1app" and an
    // empty text do not. The test for emptiness also keeps begin() + 1 below valid.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

bool QuorLogInstance::matchesVersionPattern(std::string_view text) {
    // Differs from the field pattern in allowing a leading digit and dots after it, so "1.0.2"
    // matches while ".1" does not.
    if (text.empty() || !std::isalnum(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

std::string QuorLogInstance::newUUIDText() {
    const std::string text = platform::foundation::UUID::create().UUIDString();
    return text.empty() ? kPlaceholder : text;
}

std::int64_t QuorLogInstance::sendTimeFromSeconds(double secondsSince1970) {
    // Converts seconds to milliseconds, dropping the fraction toward zero: 1.2345 s gives 1234.
    // The input must be finite and small enough to fit, since the cast is undefined otherwise.
    return static_cast<std::int64_t>(std::trunc(secondsSince1970 * 1000.0));
}

std::int64_t QuorLogInstance::currentSendTime() {
    return sendTimeFromSeconds(platform::foundation::Date::now().timeIntervalSince1970());
}

// Wi-Fi or wired addresses win over cellular ones whatever the order of the list. Within a kind
// the last entry wins: with pdp_ip0, en0 and en1 listed, the address of en1 is returned. Names of
// neither kind, such as lo0, are ignored.
std::string QuorLogInstance::ipAddressFromInterfaces(const std::vector<std::pair<std::string, std::string>>& interfaces) {
    std::optional<std::string> wifi;
    std::optional<std::string> cellular;
    for (const auto& [name, address] : interfaces) {
        if (isWiFiInterface(name) && address != "0.0.0.0") {
            wifi = address;
        } else if (isCellularInterface(name)) {
            cellular = address;
        }
    }
    if (wifi) return *wifi;
    if (cellular) return *cellular;
    return "0.0.0.0";
}

std::string QuorLogInstance::platformText() {
    // Trimming matters when the version is empty: "iOS " then becomes "iOS", without the trailing
    // space.
    const std::string text = trimmed("iOS " + platform::foundation::DeviceProfile::current().systemVersion);
    return text.empty() ? "iOS(unknown)" : text;
}

// Reverse lookup for log texts. The table is keyed by name, so it is scanned; a value without a
// name is written as digits.
std::string QuorLogInstance::levelName(std::int32_t value) {
    for (const auto& [name, level] : QuorLog::getQuorLogLevel()) {
        if (level == value) return name;
    }
    return std::to_string(value);
}

std::int32_t QuorLogInstance::levelValue(const Text& name) {
    if (!name) return kUnknownLevelValue;
    const auto& table = QuorLog::getQuorLogLevel();
    // The match is exact, unlike in setLogLevelFilter: "warn" is not found if the table holds only
    // "WARN", and gets the same value as an absent level.
    const auto found = table.find(*name);
    return found == table.end() ? kUnknownLevelValue : found->second;
}
