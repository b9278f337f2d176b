#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"
#include "stats/QuorFieldMap.h"
#include "stats/QuorHandle.h"

namespace platform::net {
class Reachability;
enum class NetworkStatus;
}

// QuorLogInstance: one logging target of the log client: the settings under which events of one
// project go to one collector. QuorLog registers instances by nickname ("Default" for the app).
// An instance checks its start arguments, keeps its settings in a QuorHandle, manages custom
// fields, sends a one-time session-start event and turns log calls into queued events:
//
// A log call (sendLog…) filters by level (a name outside the level table counts as 50; events of
// the session log type "QuorInit" pass every filter), gathers the common device fields
// (copyCommonFields), the call's "errorCode", "logLevel" ("-" when none) and "Location", makes a
// ThriftQuorEvent with the send time (milliseconds since 1970, fraction dropped) and the host
// text, and puts a copy of the settings carrying it into QuorLog's send queue. The caller's
// thread never touches the network.
//
// Refusals write "[WARN][QUOR2-instance-init] …" lines to the system log; nothing is thrown.
// Thread-safe: every instance shares one process-wide recursive lock, local_resource_lock(),
// taken after QuorLog's global_resource_lock() where both are held.
// Tests: tests/stats/QuorLogInstanceTest.cpp
class QuorLogInstance final : public platform::foundation::Object {
public:
    using Text = std::optional<std::string>;

    static constexpr const char* kLibraryVersion = "0.21.2";
    static constexpr const char* kSessionLogType = "QuorInit";
    static constexpr const char* kSessionMessage = "Start Session";
    static constexpr const char* kPlaceholder = "-";
    static constexpr const char* kDefaultNickName = "Default";
    static constexpr std::int32_t kUnknownLevelValue = 50;

    static std::recursive_mutex& local_resource_lock();

    // Uninitialised, no handle.
    QuorLogInstance() = default;

    // Start: checks the arguments (nickname, host, name and version present; protocol 0 or 1;
    // the name a field name and the version a version text) and stores a new handle with the
    // custom fields "QuorSDK" = "0.21.2" and "SessionID" = a new UUID. A refused start answers
    // NO and leaves the instance as it was.
    bool init_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port, const Text& projectName,
                                                     const Text& projectVersion);
    bool init_onPort_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                               const Text& projectName, const Text& projectVersion,
                                                               const Text& userId);
    bool init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                                          std::int32_t protocol,
                                                                          const Text& projectName,
                                                                          const Text& projectVersion,
                                                                          const Text& userId);
    bool init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
        const Text& projectVersion, const Text& userId);

    // The starts above, then, on success, the session start.
    bool initAndStartSession_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port,
                                                                    const Text& projectName,
                                                                    const Text& projectVersion);
    bool initAndStartSession_onPort_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                                              const Text& projectName,
                                                                              const Text& projectVersion,
                                                                              const Text& userId);
    bool initAndStartSession_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
        const Text& projectVersion, const Text& userId);
    // Starts the session of the instance QuorLog registered under the nickname, if any.
    bool initAndStartSession_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
        const Text& projectVersion, const Text& userId);

    // Logging: level "DEBUG", "INFO", "WARN", "ERROR" or "FATAL".
    void debug_withMessage(const Text& errorCode, const Text& message);
    void info_withMessage(const Text& errorCode, const Text& message);
    void warn_withMessage(const Text& errorCode, const Text& message);
    void error_withMessage(const Text& errorCode, const Text& message);
    void fatal_withMessage(const Text& errorCode, const Text& message);
    void debug_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    void info_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    void warn_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    void error_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    void fatal_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    void sendLog_errorCode_withMessage_atLocation(const Text& level, const Text& errorCode, const Text& message,
                                                  const Text& location);
    // The part of a log call after its checks: builds the event and queues a copy of the settings
    // carrying it (QuorLog's log calls come here after their own checks).
    void queueLogEvent(const Text& level, const Text& errorCode, const Text& message, const Text& location);
    // The "LogLevelFilter checked …" text when the level is below the handle's filter (the
    // session log type passes every filter); nullopt when the call passes.
    static std::optional<std::string> levelFilterRefusal(const QuorHandle& handle, const Text& level);

    // Queues the "Start Session" event (log type "QuorInit") once per instance.
    void startQuorSession();
    // The level table's value of the upper-cased name; 0 (everything passes) for another name.
    void setLogLevelFilter(const Text& levelName);
    void setUserId(const Text& userId);
    void setLogType(const Text& logType);
    void setLogSource(const Text& logSource);
    // Keys must be field names and not reserved (QuorLog::getReservedFields); an absent value
    // stores "-".
    void setCustomField_forKey(const Text& value, const Text& key);
    void removeCustomFieldForKey(const Text& key);
    // Removes every custom field except the reserved ones ("QuorSDK", "SessionID").
    void removeAllCustomFields();

    const std::map<std::string, std::int32_t>& getQuorLogLevel() const;
    bool isValidField(const Text& text) const;
    bool isValidVersion(const Text& text) const;
    std::string generateUUID() const;

    // The common device fields, in this order: "Platform", "DeviceModel", "Carrier",
    // "CountryCode", "Locale", "NetworkType", "UserID" (when set), the custom fields.
    void copyCommonFields(QuorFieldMap& fields) const;
    // getIPAddress, or "localhost" when that is empty or "0.0.0.0".
    std::string getHost() const;
    std::string getIPAddress() const;
    // "NONE" (no monitor, or not reachable), "Wi-Fi" or "Cellular". An exception raised while the
    // monitor is asked is caught: "[WARN][QUOR2-instance-init] get network type is failed:" and
    // its text are written, and the answer is "NONE".
    std::string getNetworkString(const std::shared_ptr<platform::net::Reachability>& reachability) const;
    // The same text for the status `read` answers; a failure is written after `failurePrefix`.
    static std::string networkStringOfStatus(const std::function<platform::net::NetworkStatus()>& read,
                                             std::string_view failurePrefix);
    // The text of the exception being handled: its what(), or "unknown exception".
    static std::string currentExceptionText();
    bool isStringEmpty(const Text& text) const { return !text || text->empty(); }

    bool ls_isInit() const;
    bool ls_httpsEnabled() const { return ls_httpsEnabled_; }
    bool isSendSessionLog() const;
    // The settings handle (nullptr before a start).
    std::shared_ptr<QuorHandle> ls_handle() const;

    // Shared helpers of the instance's and QuorLog's forms.
    // The whole-text checks of field names ([a-zA-Z][a-zA-Z0-9-_]*) and versions
    // ([a-zA-Z0-9][a-zA-Z0-9-_.]*).
    static bool matchesFieldPattern(std::string_view text);
    static bool matchesVersionPattern(std::string_view text);
    // A new UUID in upper-case 8-4-4-4-12 form, or "-".
    static std::string newUUIDText();
    // Milliseconds since 1970 for seconds since 1970, the fraction dropped (towards zero).
    static std::int64_t sendTimeFromSeconds(double secondsSince1970);
    static std::int64_t currentSendTime();
    // The address rules over (interface name, IPv4 text) pairs in list order: a Wi-Fi or wired
    // interface ("en0", "en1", and Linux's "eth*", "en*", "wl*") other than "0.0.0.0" gives the
    // Wi-Fi address, a cellular one ("pdp_ip0", "wwan*", "wwp*", "rmnet*", "ppp*", "ccmni*") the
    // cellular address, a later entry replacing an earlier one; Wi-Fi first, then cellular,
    // else "0.0.0.0".
    static std::string ipAddressFromInterfaces(const std::vector<std::pair<std::string, std::string>>& interfaces);
    // "iOS <version>" trimmed, or "iOS(unknown)".
    static std::string platformText();
    // The name of a level value in the table, or its number.
    static std::string levelName(std::int32_t value);
    // The level table's value of a name (exact match), or 50.
    static std::int32_t levelValue(const Text& name);
    // Writes every field but "NetworkType", "UserID" and the custom fields ("Platform",
    // "DeviceModel", "Carrier", "CountryCode", "Locale").
    static void copyDeviceFields(QuorFieldMap& fields);

private:
    void logAtLevel(const char* level, const Text& errorCode, const Text& message, const Text& location);

    bool ls_isInit_ = false;
    bool ls_httpsEnabled_ = false;
    bool isSendSessionLog_ = false;
    std::shared_ptr<QuorHandle> ls_handle_;
};
