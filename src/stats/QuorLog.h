#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "stats/QuorFieldMap.h"

namespace platform::foundation {
struct Notification;
}
namespace platform::net {
class Reachability;
enum class NetworkStatus;
class URLConnection;
class URLConnectionDelegate;
}  // namespace platform::net

class QuorBlockQueue;
class QuorHandle;
class QuorHttpsDelegate;
class QuorLogInstance;
class ThriftQuorEvent;

// QuorLog: the class-level face of the log and crash client. It sends log events and crash
// reports to the log collector, as `ackedAppend` calls of its Thrift service over a plain socket
// (protocol 0) or as JSON posted to "https://<host>:<port>/_store" (protocol 1).
//
// It keeps a registry of logging targets (QuorLogInstance) by nickname; the settings and logging
// operations act on "Default". It owns what every target shares: the send queue
// (QuorBlockQueue), five sending threads that deliver queued events while the collector host is
// reachable (each waits on one condition whose predicate is the reachable flag), the
// reachability monitor of the collector host, the crash hook, and the saving of the queue when
// the application enters the background (restored at start and on returning to the foreground).
//
// Crashes: the first start that gets past its reachability steps enables the platform's crash
// capture. A crash writes a report and the send queue (CrashCapture's crash-time file) from the
// signal handler and nothing else; the next start hands each pending report over as one FATAL
// event ("DmpData" holds QuorFormatter's text) through the send queue, so the main thread never
// waits for the collector, and removes the report once its event is queued.
//
// Diagnostics go to the system log as "[WARN][QUOR2-init] …" / "[INFO][QUOR2-init] …"; failures
// reach callers only as the start operations' results. Locks: global_resource_lock() (recursive)
// guards the registry, the reachable flag and the network text; it is taken before
// QuorLogInstance::local_resource_lock() where both are held.
// The start and the notification handlers run on the main thread; logging on any thread.
// Tests: tests/stats/QuorLogTest.cpp, QuorCrashTest.cpp
class QuorLog {
public:
    using Text = std::optional<std::string>;
    using CrashBlock = std::function<void()>;

    static constexpr const char* kDefaultNickName = "Default";
    static constexpr int kSendingThreadCount = 5;
    // Notifications of the application that save and restore the send queue.
    static constexpr const char* kApplicationWillEnterForegroundNotification =
        "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kApplicationDidEnterBackgroundNotification =
        "UIApplicationDidEnterBackgroundNotification";

    QuorLog() = delete;

    static std::recursive_mutex& global_resource_lock();

    // Start. Each answers YES when the target is started or already was.
    static bool init_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port,
                                                            const Text& projectName, const Text& projectVersion);
    static bool init_onPort_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                                      const Text& projectName,
                                                                      const Text& projectVersion, const Text& userId);
    static bool init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                                                 std::int32_t protocol,
                                                                                 const Text& projectName,
                                                                                 const Text& projectVersion,
                                                                                 const Text& userId);
    static bool init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
        const Text& projectVersion, const Text& userId);
    static bool initAndStartSession_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port,
                                                                           const Text& projectName,
                                                                           const Text& projectVersion);
    static bool initAndStartSession_onPort_ofProjectName_withProjectVersion_forUserId(
        const Text& host, std::int32_t port, const Text& projectName, const Text& projectVersion, const Text& userId);
    static bool initAndStartSession_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
        const Text& projectVersion, const Text& userId);
    static bool initAndStartSession_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
        const Text& projectVersion, const Text& userId);

    // Registry and shared services.
    static std::map<std::string, std::shared_ptr<QuorLogInstance>> getInstanceList();
    static std::shared_ptr<QuorLogInstance> getInstance();
    static std::shared_ptr<QuorLogInstance> getInstance(const Text& nickName);
    static std::shared_ptr<QuorBlockQueue> getBlockQueue();
    // The monitor; nullptr (with a warning) before a start made one.
    static std::shared_ptr<platform::net::Reachability> getReachability();
    static bool isReachable();
    static const std::vector<std::string>& getReservedFields();
    static const std::map<std::string, std::int32_t>& getQuorLogLevel();
    // The number of sending threads started so far (0 or 5).
    static int sendingThreadCount();

    // Settings of the default instance.
    static void startQuorSession();
    static void setUserId(const Text& userId);
    static void setLogType(const Text& logType);
    static void setLogSource(const Text& logSource);
    static void setCustomField_forKey(const Text& value, const Text& key);
    static void removeCustomFieldForKey(const Text& key);
    static void removeAllCustomFields();
    static void setLogLevelFilter(const Text& levelName);

    // Logging through the default instance.
    static void debug_withMessage(const Text& errorCode, const Text& message);
    static void info_withMessage(const Text& errorCode, const Text& message);
    static void warn_withMessage(const Text& errorCode, const Text& message);
    static void error_withMessage(const Text& errorCode, const Text& message);
    static void fatal_withMessage(const Text& errorCode, const Text& message);
    static void debug_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    static void info_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    static void warn_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    static void error_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    static void fatal_withMessage_atLocation(const Text& errorCode, const Text& message, const Text& location);
    static void sendLog_errorCode_withMessage_atLocation(const Text& level, const Text& errorCode, const Text& message,
                                                         const Text& location);

    // Crash reports.
    static void setCrashNickName(const Text& nickName);
    // Run on the main thread before pending reports are handed over (nullptr clears it).
    static void setCrashBlock(CrashBlock block);
    // Registers the crash callback and enables capture; acts once per process.
    static void enableSendCrashReport();
    // The crash block, then sendCrashReport.
    static void quorSendCrash(void* context);
    // Hands every pending report over as a FATAL event (see the class comment); a report that
    // cannot be decoded or formatted is removed; one whose event cannot be made (no initialised
    // crash instance) stays for a later start.
    static void sendCrashReport();
    // Makes the crash event from the report text and queues it; answers whether it was queued.
    static bool transportFile_fileData_fileSize_errorCode_logBody(const Text& fileName, const std::uint8_t* fileData,
                                                                 std::uint32_t fileSize, const Text& errorCode,
                                                                 const Text& logBody);

    // Sending.
    // The body of each sending thread; never returns.
    static void logSendThread(void* argument);
    // Delivers one handle by its own protocol, address and port; raises what the transport or
    // the service raises (the sending thread catches it).
    static void deliverHandle(const std::shared_ptr<QuorHandle>& handle);
    // Posts the handle's event with the shared delegate and runs the thread's run loop until the
    // exchange ends (or twice the request's time-out passed); answers whether it ended.
    static bool sendThriftQuorEventByHttps(const std::shared_ptr<QuorHandle>& handle);
    // Starts the POST on the calling thread's run loop with the delegate; the outcome reaches
    // only the delegate. nullptr when no URL can be made of the handle's address.
    static std::shared_ptr<platform::net::URLConnection> sendThriftQuorEventByHttps_withDelegate(
        const std::shared_ptr<QuorHandle>& handle, std::weak_ptr<platform::net::URLConnectionDelegate> delegate);
    // The event's set fields as one JSON object, "sendTime" as a string of digits, then one
    // string member per field-map entry (which may replace a named member). Bytes are read as
    // UTF-8, ill-formed sequences as U+FFFD. An absent event gives "{}".
    static std::optional<platform::foundation::Data> getJsonFromThriftQuorEvent(
        const std::shared_ptr<ThriftQuorEvent>& event);

    // Notification handlers (registered by the start).
    static void reachabilityChanged(const platform::foundation::Notification& notification);
    // What a change does once it has its monitor, with the status `read` answers: under the
    // global lock the network text and the reachable flag, then waiting senders woken when
    // reachable. An exception raised meanwhile is caught and written as "[WARN][QUOR2-init] get
    // the network notification is failed:" with its text; the flag stays as far as it was set.
    static void reachabilityChangedWithStatus(const std::function<platform::net::NetworkStatus()>& read);
    static void applicationWillEnterForeground(const platform::foundation::Notification& notification);
    static void applicationDidEnterBackground(const platform::foundation::Notification& notification);

    // Utilities (class-level forms; the client's own paths use the instance's).
    static void copyCommonFields(QuorFieldMap& fields);
    static std::string getHost();
    static std::string getIPAddress();
    // As the instance's, with "[WARN][QUOR2-init] get network type is failed:" for a failure.
    static std::string getNetworkString(const std::shared_ptr<platform::net::Reachability>& reachability);
    static bool isStringEmpty(const Text& text);
    static bool isValidField(const Text& text);
    static bool isValidVersion(const Text& text);
    static std::string generateUUID();

    // Forgets targets, monitor, observers, crash settings and queued handles; the sending
    // threads and the queue object stay (they live as long as the process).
    static void resetForTesting();
};
