/*
 * Runs the process-wide side of logging: a registry of named targets, one shared queue of handles
 * and a fixed number of detached threads that send them. Starting a target builds the shared
 * parts, loads the saved queue, watches the network and then queues crash reports left by earlier
 * runs. A log call checks the default target and its level filter, then lets the instance queue
 * the event; a sender takes the handle while the network is reachable and delivers it by HTTPS or
 * a framed Thrift socket. Locks nest in the order globalLock, local_resource_lock, leafLock.
 */
#include "stats/QuorLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <thread>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"
#include "platform/system/CrashCapture.h"
#include "platform/system/CrashReport.h"
#include "stats/QuorBlockQueue.h"
#include "stats/QuorFormatter.h"
#include "stats/QuorHandle.h"
#include "stats/QuorHttpsDelegate.h"
#include "stats/QuorLogInstance.h"
#include "stats/QuorPhoneInfo.h"
#include "stats/QuorTSocketClient2.h"
#include "stats/ThriftQuorEvent.h"
#include "stats/ThriftQuorEventServerClient.h"

using platform::foundation::log;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::foundation::ObserverToken;
using platform::net::Reachability;

namespace {

constexpr const char* kWarn = "[WARN][QUOR2-init] ";

// What every target shares. Made once and never destroyed: the sending threads use it for the
// life of the process.
struct SharedState {
    // Recursive because functions here nest it: withDefaultInstance holds it and calls lookUp,
    // which locks it again. A plain mutex would deadlock there.
    std::recursive_mutex globalLock;
    // Stays absent until the first start or the first getInstanceList call; lookUp treats an
    // absent registry like an empty one.
    std::optional<std::map<std::string, std::shared_ptr<QuorLogInstance>>> registry;
    // The queue and the monitor are reached from under local_resource_lock (a log call's common
    // fields, a session start), so they sit behind a lock of their own that is taken last and
    // never held while taking another: reading them never takes global_resource_lock.
    std::mutex leafLock;
    std::shared_ptr<QuorBlockQueue> queue;
    std::shared_ptr<Reachability> reachability;
    // Guarded by globalLock, unlike the queue and the monitor above it.
    std::optional<std::string> networkText;
    // A copy of reachableForSenders that can be read without a lock. setReachable changes both
    // under conditionMutex, so they agree whenever that mutex is free.
    std::atomic<bool> reachable{false};

    // The sending threads wait on this condition; its predicate is `reachableForSenders`, which
    // changes only under `conditionMutex`, so a change to reachable cannot slip between a
    // thread's test and its wait.
    std::mutex conditionMutex;
    std::condition_variable condition;
    bool reachableForSenders = false;

    std::shared_ptr<QuorHttpsDelegate> httpsDelegate;
    int threadCount = 0;

    // An absent name means the default target. A name that is not registered falls back to the
    // default target as well, see crashInstance.
    std::optional<std::string> crashNickName = std::string(QuorLog::kDefaultNickName);
    QuorLog::CrashBlock crashBlock;
    // Tried is set before the attempt and enabled after its success. A failed attempt therefore
    // leaves tried true and enabled false, and later starts do not repeat it.
    bool crashReportingTried = false;
    bool crashReportingEnabled = false;

    ObserverToken foregroundObserver;
    ObserverToken backgroundObserver;
    ObserverToken reachabilityObserver;
};

SharedState& shared() {
    // Only the pointer is static, so no destructor runs at exit while detached senders may still
    // be waiting on the condition inside. Concurrent first calls still build a single object.
    static auto* state = new SharedState;
    return *state;
}

// Publishes the network state and wakes the threads it concerns. Gaining the network wakes senders
// blocked in waitForNetwork; losing it wakes senders blocked on the queue. The flags change before
// either wake, since a thread woken earlier would read the old value and go back to sleep.
void setReachable(bool reachable) {
    SharedState& state = shared();
    {
        std::lock_guard lock(state.conditionMutex);
        state.reachableForSenders = reachable;
        state.reachable.store(reachable);
    }
    if (reachable) {
        state.condition.notify_all();
        return;
    }
    // Senders waiting for a handle look again now and go back to waiting for the network.
    std::shared_ptr<QuorBlockQueue> queue;
    {
        // The pointer is copied out so that wakeTakers runs with leafLock free, in keeping with
        // the rule that no other lock is taken under it.
        std::lock_guard lock(state.leafLock);
        queue = state.queue;
    }
    if (queue) queue->wakeTakers();
}

// How often a sender waiting for a handle looks whether the network is still there, besides
// being woken when it goes away and by every handle queued: five senders asking ten times a
// second kept an idle app busy.
constexpr double kSenderRecheckSeconds = 5;

// Returns at once when the network is already there. The predicate is tested again after a wake,
// so a spurious wake, or a network lost again in the meantime, keeps the thread waiting.
void waitForNetwork() {
    SharedState& state = shared();
    std::unique_lock lock(state.conditionMutex);
    state.condition.wait(lock, [&] { return state.reachableForSenders; });
}

// Returns a shared pointer, so the instance stays alive for the caller even if a later start
// replaces it in the registry. An absent nickname finds nothing; an empty one is looked up like
// other text.
std::shared_ptr<QuorLogInstance> lookUp(const std::optional<std::string>& nickName) {
    SharedState& state = shared();
    std::lock_guard lock(state.globalLock);
    if (!nickName || !state.registry) return nullptr;
    const auto found = state.registry->find(*nickName);
    return found == state.registry->end() ? nullptr : found->second;
}

// The default instance under the global lock, or nullptr with the settings warning.
template <class Action>
void withDefaultInstance(Action action) {
    // Held while the action runs, so a start on another thread cannot replace the default instance
    // halfway through a settings change.
    std::lock_guard lock(QuorLog::global_resource_lock());
    const auto instance = lookUp(std::string(QuorLog::kDefaultNickName));
    if (!instance) {
        log(std::string(kWarn) + "Please call the init function first or check nickName.");
        return;
    }
    action(*instance);
}

// The crash event's target: the instance under the crash nickname, else the default one.
std::shared_ptr<QuorLogInstance> crashInstance() {
    // One hold of the lock covers both lookups, so the nickname and the registry are read in the
    // same state. The instance returned may not have been started; the caller has to check
    // ls_isInit.
    SharedState& state = shared();
    std::lock_guard lock(state.globalLock);
    if (!state.crashNickName) return lookUp(std::string(QuorLog::kDefaultNickName));
    if (auto instance = lookUp(state.crashNickName)) return instance;
    return lookUp(std::string(QuorLog::kDefaultNickName));
}

// Accepts a null handle, because a sender can fail before it has taken one. The target then prints
// as "(null):0 / (null)".
void logForHandle(const std::string& prefix, const std::shared_ptr<QuorHandle>& handle, const std::string& suffix) {
    const auto text = [](const std::optional<std::string>& value) { return value.value_or("(null)"); };
    const std::string url = handle ? text(handle->collectorUrl()) : "(null)";
    const std::string port = handle ? std::to_string(handle->collectorPort()) : "0";
    const std::string project = handle ? text(handle->projectName()) : "(null)";
    log(prefix + "send normal log to collector(" + url + ":" + port + " / " + project + ") is failed" + suffix);
}

// Inside the crash handler, after the report and the send queue were written: only a line on
// standard error, since the crashed process may do nothing else safely. The next start sends.
void crashCallback(siginfo_t*, ucontext_t*, void*) {
    platform::system::CrashCapture::writeCrashLogLine(
        "[WARN][QUOR2-init] crash captured; the report is sent at the next start.");
}

// Watches one HTTPS exchange for its end and passes the delegate calls on.
class ExchangeWatcher final : public platform::net::URLConnectionDelegate {
public:
    // The delegate must not be null: the forwarding callbacks use it without a test. It is held
    // strongly, so it lives as long as the watcher.
    explicit ExchangeWatcher(std::shared_ptr<QuorHttpsDelegate> delegate) : delegate_(std::move(delegate)) {}

    // True after a failure as well as after a complete load; it tells that the exchange is over,
    // not how it went.
    bool ended() const { return ended_.load(); }

    void connection_didReceiveResponse(platform::net::URLConnection& connection,
                                       const platform::net::HTTPURLResponse& response) override {
        delegate_->connection_didReceiveResponse(connection, response);
    }
    void connection_didReceiveData(platform::net::URLConnection& connection,
                                   const platform::foundation::Data& data) override {
        delegate_->connection_didReceiveData(connection, data);
    }
    // The two ending callbacks stop here and are not passed to the delegate; the response and data
    // callbacks are.
    void connection_didFailWithError(platform::net::URLConnection&, const platform::foundation::Error&) override {
        ended_.store(true);
    }
    void connectionDidFinishLoading(platform::net::URLConnection&) override { ended_.store(true); }

private:
    std::shared_ptr<QuorHttpsDelegate> delegate_;
    std::atomic<bool> ended_{false};
};

}  // namespace

// The same mutex that this code also locks as state.globalLock, so the two spellings can nest
// freely on one thread.
std::recursive_mutex& QuorLog::global_resource_lock() { return shared().globalLock; }

// Start ----------------------------------------------------------------------------------------

bool QuorLog::init_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port, const Text& projectName,
                                                           const Text& projectVersion) {
    return init_onPort_ofProjectName_withProjectVersion_forUserId(host, port, projectName, projectVersion, std::nullopt);
}

bool QuorLog::init_onPort_ofProjectName_withProjectVersion_forUserId(const Text& host, std::int32_t port,
                                                                     const Text& projectName,
                                                                     const Text& projectVersion, const Text& userId) {
    // Protocol 0 leads deliverHandle to the Thrift socket; a caller who wants HTTPS has to pass 1
    // through the longer form.
    return init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(host, port, 0, projectName,
                                                                             projectVersion, userId);
}

bool QuorLog::init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName, const Text& projectVersion,
    const Text& userId) {
    return init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        std::string(kDefaultNickName), host, port, protocol, projectName, projectVersion, userId);
}

bool QuorLog::init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
    const Text& projectVersion, const Text& userId) {
    SharedState& state = shared();
    // Declared outside the locked block because the crash reports are sent after the lock is
    // released, and only when the instance started.
    bool started = false;
    {
        std::lock_guard lock(state.globalLock);
        // 1-2. A started target stays as it is; anything else is replaced by a new instance.
        if (auto existing = lookUp(nickName); existing && existing->ls_isInit()) {
            // The new arguments are dropped: a second start of the same nickname with another host
            // or project returns true and the target keeps its first settings.
            log(std::string(kWarn) + "Already QuorLog inited.");
            return true;
        }
        if (!state.registry) state.registry.emplace();
        auto instance = std::make_shared<QuorLogInstance>();
        // Stored before the steps that can fail, so after a false return the registry still holds
        // this instance. A later start replaces it unless ls_isInit reports it as started. An
        // absent nickname stores nothing, and lookUp cannot find the instance afterwards.
        if (nickName) (*state.registry)[*nickName] = instance;

        // 3. The shared machinery, made once.
        const auto queue = getBlockQueue();
        if (!state.httpsDelegate) state.httpsDelegate = std::make_shared<QuorHttpsDelegate>(false);
        // The count belongs to the process, not to the target: the first start creates
        // kSendingThreadCount threads and a second target adds none. It goes up after the thread
        // exists, so a constructor that throws leaves it correct and a later start creates the
        // rest.
        while (state.threadCount < kSendingThreadCount) {
            std::thread(&QuorLog::logSendThread, nullptr).detach();
            ++state.threadCount;
        }

        // 4. The saved queue.
        queue->cleanOldFile();
        // On the first start the network flag is still false, so the loaded handles stay in the
        // queue until step 8 lets the senders go.
        queue->loadFromFile();

        // 5. Observers, one of each whatever the number of starts.
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The callbacks capture nothing and reach their data through shared(), so they do not
        // depend on the instance being started here.
        state.foregroundObserver = center.addObserver(kApplicationWillEnterForegroundNotification, nullptr,
                                                      [](const Notification& n) { applicationWillEnterForeground(n); });
        state.backgroundObserver = center.addObserver(kApplicationDidEnterBackgroundNotification, nullptr,
                                                      [](const Notification& n) { applicationDidEnterBackground(n); });
        state.reachabilityObserver = center.addObserver(platform::net::kReachabilityChangedNotification, nullptr,
                                                        [](const Notification& n) { reachabilityChanged(n); });

        // 6-7. The collector host's monitor.
        auto monitor = host ? Reachability::reachabilityWithHostName(*host) : nullptr;
        if (!monitor) {
            log(std::string(kWarn) + "failed because can't get the network information.");
            return false;
        }
        {
            // The scope ends before startNotifier, so the notifier is not started with leafLock
            // held.
            std::lock_guard leaf(state.leafLock);
            state.reachability = monitor;
        }
        if (!monitor->startNotifier()) {
            log(std::string(kWarn) + "failed because can't start network monitor object.");
            return false;
        }

        // 8. The present state; senders already waiting wake when it is reachable.
        state.networkText = getNetworkString(monitor);
        setReachable(monitor->currentReachabilityStatus() != platform::net::NetworkStatus::NotReachable);

        // 9. Crash capture, once per process.
        enableSendCrashReport();

        // 10. The instance itself.
        if (nickName) (*state.registry)[*nickName] = instance;
        started = instance->init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
            nickName, host, port, protocol, projectName, projectVersion, userId);
    }
    // Reports of earlier runs go out once a target can carry them, outside the lock.
    if (started && state.crashReportingEnabled && platform::system::CrashCapture::sharedReporter().hasPendingCrashReport()) {
        quorSendCrash(nullptr);
    }
    return started;
}

namespace {

// Starts the session of the default instance, which suits the forms that start the default
// nickname. The form that takes a nickname cannot use it and asks the registry for its own
// instance.
template <class Start>
bool startThenSession(Start start) {
    const bool started = start();
    if (started) QuorLog::startQuorSession();
    return started;
}

}  // namespace

bool QuorLog::initAndStartSession_onPort_ofProjectName_withProjectVersion(const Text& host, std::int32_t port,
                                                                          const Text& projectName,
                                                                          const Text& projectVersion) {
    return startThenSession(
        [&] { return init_onPort_ofProjectName_withProjectVersion(host, port, projectName, projectVersion); });
}

bool QuorLog::initAndStartSession_onPort_ofProjectName_withProjectVersion_forUserId(const Text& host,
                                                                                    std::int32_t port,
                                                                                    const Text& projectName,
                                                                                    const Text& projectVersion,
                                                                                    const Text& userId) {
    return startThenSession([&] {
        return init_onPort_ofProjectName_withProjectVersion_forUserId(host, port, projectName, projectVersion, userId);
    });
}

bool QuorLog::initAndStartSession_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName, const Text& projectVersion,
    const Text& userId) {
    return startThenSession([&] {
        return init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(host, port, protocol, projectName,
                                                                                 projectVersion, userId);
    });
}

bool QuorLog::initAndStartSession_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
    const Text& nickName, const Text& host, std::int32_t port, std::int32_t protocol, const Text& projectName,
    const Text& projectVersion, const Text& userId) {
    const bool started = init_ofServer_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
        nickName, host, port, protocol, projectName, projectVersion, userId);
    if (started) {
        // Goes to the named instance directly, since QuorLog::startQuorSession would open the
        // session on the default one.
        if (auto instance = getInstance(nickName)) instance->startQuorSession();
    }
    return started;
}

// Registry and shared services ----------------------------------------------------------------

std::map<std::string, std::shared_ptr<QuorLogInstance>> QuorLog::getInstanceList() {
    SharedState& state = shared();
    std::lock_guard lock(state.globalLock);
    if (!state.registry) state.registry.emplace();
    // The caller gets a copy of the map: adding or removing entries in it does not change the
    // registry, but the instances are shared with it.
    return *state.registry;
}

std::shared_ptr<QuorLogInstance> QuorLog::getInstance() { return getInstance(std::string(kDefaultNickName)); }

std::shared_ptr<QuorLogInstance> QuorLog::getInstance(const Text& nickName) { return lookUp(nickName); }

// Builds the queue on first use and then hands out the same one for the life of the process. The
// senders fetch it once when they start, so replacing it later would leave them waiting on the old
// queue.
std::shared_ptr<QuorBlockQueue> QuorLog::getBlockQueue() {
    SharedState& state = shared();
    std::lock_guard lock(state.leafLock);
    if (!state.queue) state.queue = std::make_shared<QuorBlockQueue>();
    return state.queue;
}

std::shared_ptr<Reachability> QuorLog::getReachability() {
    SharedState& state = shared();
    std::shared_ptr<Reachability> monitor;
    {
        std::lock_guard lock(state.leafLock);
        monitor = state.reachability;
    }
    // Logged after the leaf lock is released, because logging may take locks of its own.
    if (!monitor) log(std::string(kWarn) + "failed because can't get the network information.");
    return monitor;
}

// Reads the atomic copy without a lock. The answer can be out of date as soon as it is returned,
// so it is a hint and not a guarantee that a send will succeed.
bool QuorLog::isReachable() { return shared().reachable.load(); }

const std::vector<std::string>& QuorLog::getReservedFields() {
    // Built once on the first call, so the returned reference stays valid. The list includes names
    // that this code writes itself, such as "DmpData", "errorCode", "NetworkType" and "UserID".
    static const std::vector<std::string> fields = {
        "projectName", "projectVersion", "host",      "logType",     "logSource",  "sendTime",
        "logTime",     "logLevel",       "UserID",    "Platform",    "DeviceModel", "NetworkType",
        "Carrier",     "CountryCode",    "DmpData",   "errorCode",   "Location",   "body",
        "QuorSDK",     "PreferdLanguage", "FreeDiskSpace", "FreeMemory", "SessionID", "Locale",
    };
    return fields;
}

const std::map<std::string, std::int32_t>& QuorLog::getQuorLogLevel() {
    // The keys are upper-case and the lookup is exact, which is why setLogLevelFilter converts its
    // argument first. The numbers rise with severity, so levels can be compared as integers.
    static const std::map<std::string, std::int32_t> levels = {
        {"DEBUG", 50}, {"INFO", 100}, {"WARN", 200}, {"ERROR", 500}, {"FATAL", 1000},
    };
    return levels;
}

int QuorLog::sendingThreadCount() {
    SharedState& state = shared();
    std::lock_guard lock(state.globalLock);
    return state.threadCount;
}

// Settings of the default instance -------------------------------------------------------------

void QuorLog::startQuorSession() {
    withDefaultInstance([](QuorLogInstance& instance) { instance.startQuorSession(); });
}
void QuorLog::setUserId(const Text& userId) {
    withDefaultInstance([&](QuorLogInstance& instance) { instance.setUserId(userId); });
}
void QuorLog::setLogType(const Text& logType) {
    withDefaultInstance([&](QuorLogInstance& instance) { instance.setLogType(logType); });
}
void QuorLog::setLogSource(const Text& logSource) {
    withDefaultInstance([&](QuorLogInstance& instance) { instance.setLogSource(logSource); });
}
void QuorLog::setCustomField_forKey(const Text& value, const Text& key) {
    withDefaultInstance([&](QuorLogInstance& instance) { instance.setCustomField_forKey(value, key); });
}
void QuorLog::removeCustomFieldForKey(const Text& key) {
    withDefaultInstance([&](QuorLogInstance& instance) { instance.removeCustomFieldForKey(key); });
}
void QuorLog::removeAllCustomFields() {
    withDefaultInstance([](QuorLogInstance& instance) { instance.removeAllCustomFields(); });
}

// Turns a level name into its number without regard to case: "warn" becomes "WARN" and stores 200.
// An absent or unknown name, "verbose" for example, stores 0.
void QuorLog::setLogLevelFilter(const Text& levelName) {
    withDefaultInstance([&](QuorLogInstance& instance) {
        const auto handle = instance.ls_handle();
        if (!handle) return;
        std::string name = levelName.value_or("");
        // The parameter is unsigned char because toupper is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        const auto& table = getQuorLogLevel();
        const auto found = levelName ? table.find(name) : table.end();
        handle->setLogLevelFilter(found == table.end() ? 0 : found->second);
    });
}

// Logging --------------------------------------------------------------------------------------

void QuorLog::debug_withMessage(const Text& e, const Text& m) { sendLog_errorCode_withMessage_atLocation("DEBUG", e, m, std::nullopt); }
// The forms without a location pass an absent one rather than an empty text, so the instance can
// tell the two apart.
void QuorLog::info_withMessage(const Text& e, const Text& m) { sendLog_errorCode_withMessage_atLocation("INFO", e, m, std::nullopt); }
void QuorLog::warn_withMessage(const Text& e, const Text& m) { sendLog_errorCode_withMessage_atLocation("WARN", e, m, std::nullopt); }
void QuorLog::error_withMessage(const Text& e, const Text& m) { sendLog_errorCode_withMessage_atLocation("ERROR", e, m, std::nullopt); }
void QuorLog::fatal_withMessage(const Text& e, const Text& m) { sendLog_errorCode_withMessage_atLocation("FATAL", e, m, std::nullopt); }
void QuorLog::debug_withMessage_atLocation(const Text& e, const Text& m, const Text& l) { sendLog_errorCode_withMessage_atLocation("DEBUG", e, m, l); }
void QuorLog::info_withMessage_atLocation(const Text& e, const Text& m, const Text& l) { sendLog_errorCode_withMessage_atLocation("INFO", e, m, l); }
void QuorLog::warn_withMessage_atLocation(const Text& e, const Text& m, const Text& l) { sendLog_errorCode_withMessage_atLocation("WARN", e, m, l); }
void QuorLog::error_withMessage_atLocation(const Text& e, const Text& m, const Text& l) { sendLog_errorCode_withMessage_atLocation("ERROR", e, m, l); }
void QuorLog::fatal_withMessage_atLocation(const Text& e, const Text& m, const Text& l) { sendLog_errorCode_withMessage_atLocation("FATAL", e, m, l); }

// The common path of the level functions. It checks under the global lock that the default
// instance is started and that its filter lets the level through, then queues the event with the
// lock released. A refused event ends in a line in the system log, and the caller gets no error.
void QuorLog::sendLog_errorCode_withMessage_atLocation(const Text& level, const Text& errorCode, const Text& message,
                                                       const Text& location) {
    std::shared_ptr<QuorLogInstance> instance;
    {
        std::lock_guard lock(global_resource_lock());
        instance = getInstance();
        const auto handle = instance ? instance->ls_handle() : nullptr;
        if (!instance || !instance->ls_isInit() || !handle) {
            log(std::string(kWarn) + "Please call the init function first.");
            return;
        }
        if (const auto refusal = QuorLogInstance::levelFilterRefusal(*handle, level)) {
            log("[INFO][QUOR2-init] " + *refusal);
            return;
        }
    }
    // Outside the lock, so building the event does not hold up starts and settings changes on
    // other threads. The shared pointer taken above keeps the instance alive meanwhile.
    instance->queueLogEvent(level, errorCode, message, location);
}

// Crash reports --------------------------------------------------------------------------------

void QuorLog::setCrashNickName(const Text& nickName) {
    // The name is resolved when a report is sent, not here. Since a successful start sends pending
    // reports itself, the name has to be set before that start to affect them.
    std::lock_guard lock(global_resource_lock());
    shared().crashNickName = nickName;
}

// Like the crash nickname, the block has to be set before the start that sends the reports. An
// empty function removes it.
void QuorLog::setCrashBlock(CrashBlock block) {
    std::lock_guard lock(global_resource_lock());
    shared().crashBlock = std::move(block);
}

// Switches on crash capture at most once per process unless resetForTesting clears the flag. The
// steps are ordered: callback, capture, queue observer, enabled flag. Errors and standard
// exceptions are logged and not passed on, so the start that called it continues.
void QuorLog::enableSendCrashReport() {
    SharedState& state = shared();
    {
        std::lock_guard lock(state.globalLock);
        if (state.crashReportingTried) return;
        // Set under the same lock as the test, so of two threads arriving together only one goes
        // on.
        state.crashReportingTried = true;
    }
    try {
        auto& reporter = platform::system::CrashCapture::sharedReporter();
        // Installed before capture is enabled, so a crash straight afterwards already finds the
        // callback.
        reporter.setCrashCallbacks({0, nullptr, &crashCallback});
        platform::foundation::Error error;
        if (!reporter.enableCrashReporterAndReturnError(&error)) {
            log(std::string(kWarn) + "Could not enable crash reporter: " + error.localizedDescription());
            return;
        }
        // Keep the queue's archive ready for the crash handler, which writes it as the data file.
        const auto queue = getBlockQueue();
        const std::string path = queue->dataFilePath();
        // Archiving allocates memory, which a crash handler must not do, so the bytes are prepared
        // here in normal running. The path is captured by value; capturing the queue would make it
        // own itself through its observer.
        queue->setContentsObserver([path](const std::vector<std::shared_ptr<QuorHandle>>& handles) {
            auto& capture = platform::system::CrashCapture::sharedReporter();
            // Without this, the archive of the last non-empty queue would stay in place, and a
            // crash would write handles to the file that the senders had already taken.
            if (handles.empty()) {
                capture.clearCrashTimeFile();
            } else {
                capture.setCrashTimeFile(path, QuorBlockQueue::archiveHandles(handles));
            }
        });
        std::lock_guard lock(state.globalLock);
        // Set last, so a start that sees it true knows that capture is on and the observer is in
        // place.
        state.crashReportingEnabled = true;
    } catch (const std::exception& exception) {
        log(std::string(kWarn) + "Failed to enable crash report:" + exception.what());
    }
}

// Runs the application's crash block, then queues the saved reports. The order matters: a log type
// or custom field that the block sets on the target is part of the settings copied for the crash
// event. The argument is unused.
void QuorLog::quorSendCrash(void*) {
    CrashBlock block;
    {
        std::lock_guard lock(global_resource_lock());
        // Copied so that it runs without the lock, and so that a concurrent setCrashBlock cannot
        // destroy it while it is running.
        block = shared().crashBlock;
    }
    if (block) block();
    sendCrashReport();
}

// Takes the saved reports one after another and turns them into queued events. A report leaves the
// store when it was queued, cannot be read or gives no text; when no target can carry it, the loop
// stops and leaves it and the ones behind it.
void QuorLog::sendCrashReport() {
    auto& reporter = platform::system::CrashCapture::sharedReporter();
    const std::size_t pending = reporter.pendingCrashReportCount();
    // The count taken at the start bounds the loop: with 3 reports pending it makes at most 3
    // rounds, even if a purge should fail and the same report stays in front.
    for (std::size_t i = 0; i < pending && reporter.hasPendingCrashReport(); ++i) {
        platform::foundation::Error error;
        const auto data = reporter.loadPendingCrashReportDataAndReturnError(&error);
        // A failed load skips the parsing and leaves the report absent as well, so both failures
        // reach the branch below with their text in error.
        const auto report = data ? platform::system::CrashReport::reportWithData(*data, &error) : std::nullopt;
        if (!report) {
            log(std::string(kWarn) + "a saved crash report cannot be read and was removed: " + error.localizedDescription());
            // Removed because the loop loads the pending report in front: an unreadable one left
            // there would block those behind it at each start.
            reporter.purgePendingCrashReport();
            continue;
        }
        const std::string text = QuorFormatter::stringValueForCrashReport_withTextFormat(*report, 0);
        if (text.empty()) {
            reporter.purgePendingCrashReport();
            continue;
        }
        std::string errorCode;
        std::string body;
        // With exception details the exception name is the error code. For signal SIGABRT,
        // exception NSRangeException and reason "index 5", the body is "signal: SIGABRT,
        // exception: NSRangeException raised by index 5". Without them the signal name serves as
        // code and the body is "signal: SIGABRT".
        if (report->hasExceptionInfo()) {
            errorCode = report->exceptionInfo->exceptionName;
            body = "signal: " + report->signalInfo.name + ", exception: " + report->exceptionInfo->exceptionName +
                   " raised by " + report->exceptionInfo->exceptionReason;
        } else {
            errorCode = report->signalInfo.name;
            body = "signal: " + report->signalInfo.name;
        }
        if (!transportFile_fileData_fileSize_errorCode_logBody(std::nullopt,
                                                               reinterpret_cast<const std::uint8_t*>(text.data()),
                                                               static_cast<std::uint32_t>(text.size()), errorCode, body)) {
            return;  // no target to carry it yet: the report waits for a later start
        }
        // Comes after the handle was queued; purging first would lose the report when there is no
        // target.
        reporter.purgePendingCrashReport();
    }
}

// Builds a FATAL event around the report text and queues it with a copy of the crash target's
// settings. True means queued, not delivered; false means that no started target exists and
// nothing was queued. The first argument is ignored.
bool QuorLog::transportFile_fileData_fileSize_errorCode_logBody(const Text&, const std::uint8_t* fileData,
                                                                std::uint32_t fileSize, const Text& errorCode,
                                                                const Text& logBody) {
    const auto instance = crashInstance();
    const auto settings = instance && instance->ls_isInit() ? instance->ls_handle() : nullptr;
    if (!settings) return false;

    QuorFieldMap fields;
    fields.reserve(10);
    fields.set("logLevel", "FATAL");
    instance->copyCommonFields(fields);
    const auto phone = QuorPhoneInfo::sharedInstance();
    // The placeholder goes in first and is replaced when a non-empty reading exists, so the field
    // is present either way. This relies on a second set of the same key replacing the first.
    fields.set("FreeMemory", "Unknown");
    if (const auto memory = phone->freeMemory(); memory && !memory->empty()) fields.set("FreeMemory", *memory);
    fields.set("FreeDiskSpace", "Unknown");
    if (const auto space = phone->freeSpace(); space && !space->empty()) fields.set("FreeDiskSpace", *space);
    // A null pointer counts as length 0 whatever fileSize says, which gives an empty field instead
    // of a read through null.
    fields.set("DmpData", std::string_view(reinterpret_cast<const char*>(fileData), fileData ? fileSize : 0));
    if (errorCode) fields.set("errorCode", *errorCode);

    std::shared_ptr<QuorHandle> handle;
    {
        std::lock_guard lock(global_resource_lock());
        // The global lock comes first and the local one second, as in copyCommonFields; the
        // reverse order on another thread could deadlock. The local lock keeps setters from
        // changing the texts while they are copied.
        std::lock_guard localLock(QuorLogInstance::local_resource_lock());
        handle = settings->copySettings();
        // The event takes its project, version, type and source from the copy, so it agrees with
        // the handle that carries it, even if the target's settings change before it is sent.
        handle->setQuorEvent(std::make_shared<ThriftQuorEvent>(
            handle->projectName(), handle->projectVersion(), handle->logType(), handle->logSource(),
            logBody.value_or(""), QuorLogInstance::currentSendTime(), instance->getHost(), std::move(fields)));
    }
    // Queued after both locks are released, so the queue's own work, its contents observer
    // included, does not run under them.
    getBlockQueue()->enqueue(std::move(handle));
    return true;
}

// Sending --------------------------------------------------------------------------------------

void QuorLog::logSendThread(void*) {
    const auto queue = getBlockQueue();
    for (;;) {
        waitForNetwork();
        // Declared outside the try block so that the catch blocks can name the target. It is still
        // null when the failure came from the queue.
        std::shared_ptr<QuorHandle> handle;
        // An exception that left the thread function would call std::terminate and end the
        // application, hence the final catch for types not derived from std::exception.
        try {
            // A sender waiting for a handle while the network goes away goes back to waiting for
            // the network: a handle queued after the loss stays queued until it returns.
            handle = queue->dequeueWhile([] { return shared().reachable.load(); }, kSenderRecheckSeconds);
            // No handle means that the wait ended without one. The loop returns to waitForNetwork,
            // which passes at once if the network is still up and blocks if it has gone.
            if (!handle) continue;
            deliverHandle(handle);
        } catch (const std::exception& exception) {
            logForHandle(std::string(kWarn) + "NSException END: ", handle, std::string(":") + exception.what() + ".");
        } catch (...) {
            logForHandle(std::string(kWarn) + "ExceptionEND: ", handle, ".");
        }
    }
}

// Sends one handle on the calling thread and returns when the exchange is over. Protocol 1 goes by
// HTTPS; other values, 0 included, use a Thrift connection made for this event alone. Exceptions
// of the Thrift calls pass to logSendThread, which logs them and goes on with the next handle.
void QuorLog::deliverHandle(const std::shared_ptr<QuorHandle>& handle) {
    if (!handle) return;
    if (handle->sendProtocol() == 1) {
        sendThriftQuorEventByHttps(handle);
        return;
    }
    auto socket = std::make_shared<QuorTSocketClient2>(handle->collectorUrl(), handle->collectorPort());
    auto framed = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
    // The two zeros set no limit on string and container sizes; the two flags ask for the strict
    // binary format, with a version in the message header, for reading and writing.
    auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(framed, 0, 0, true, true);
    ThriftQuorEventServerClient client(protocol);
    client.ackedAppend(handle->quorEvent());
    framed->close();
}

// Posts the event and drives the thread's run loop until the exchange ends. The delegate is shared
// by the senders, but the watcher belongs to this call, so parallel exchanges do not see each
// other's end. True is returned for a failed exchange too, since that also ends it.
bool QuorLog::sendThriftQuorEventByHttps(const std::shared_ptr<QuorHandle>& handle) {
    std::shared_ptr<QuorHttpsDelegate> delegate;
    {
        std::lock_guard lock(global_resource_lock());
        if (!shared().httpsDelegate) shared().httpsDelegate = std::make_shared<QuorHttpsDelegate>(false);
        delegate = shared().httpsDelegate;
    }
    // The connection receives this as a weak pointer, so the local variable has to keep the
    // watcher alive until the function returns; otherwise the end would go unnoticed.
    auto watcher = std::make_shared<ExchangeWatcher>(delegate);
    const auto connection = sendThriftQuorEventByHttps_withDelegate(handle, watcher);
    if (!connection) return false;
    // Twice the request's default timeout: a request that times out by itself reports its failure
    // first, and this limit catches an exchange that reports nothing.
    platform::dispatch::RunLoop::current().runUntil([&] { return watcher->ended(); },
                                                    2 * platform::net::URLRequest::kDefaultTimeoutInterval);
    // After the limit the connection is stopped, so it does not go on when no one is waiting for
    // it.
    if (!watcher->ended()) connection->cancel();
    return watcher->ended();
}

// Starts the POST and returns without waiting. The caller must keep the delegate alive and run the
// thread's run loop to receive callbacks. Null is returned for a missing handle or when the
// address text does not form a URL.
std::shared_ptr<platform::net::URLConnection> QuorLog::sendThriftQuorEventByHttps_withDelegate(
    const std::shared_ptr<QuorHandle>& handle, std::weak_ptr<platform::net::URLConnectionDelegate> delegate) {
    if (!handle) return nullptr;
    const std::string text =
        "https://" + handle->collectorUrl().value_or("") + ":" + std::to_string(handle->collectorPort()) + "/_store";
    const auto url = platform::foundation::URL::URLWithString(text);
    if (!url) return nullptr;
    platform::net::URLRequest request(*url);
    request.setHTTPMethod("POST");
    // When the event cannot be turned into JSON the request still goes out, without a body.
    if (const auto body = getJsonFromThriftQuorEvent(handle->quorEvent())) request.setHTTPBody(*body);
    return platform::net::URLConnection::initWithRequest_delegate_startImmediately(request, std::move(delegate), true);
}

// Flattens the event into one JSON object, its extra fields beside the fixed keys. Values that are
// not set are left out instead of written as null, and a null event gives an empty object.
std::optional<platform::foundation::Data> QuorLog::getJsonFromThriftQuorEvent(const std::shared_ptr<ThriftQuorEvent>& event) {
    platform::foundation::Dictionary object;
    if (event) {
        const auto text = [&](const char* key, bool isSet, const std::optional<std::string>& value) {
            // Both tests are needed: the flag tells whether the Thrift member counts as set, and
            // the optional may still hold no text.
            if (isSet && value) object[key] = *value;
        };
        text("projectName", event->projectNameIsSet(), event->projectName());
        text("projectVersion", event->projectVersionIsSet(), event->projectVersion());
        text("logType", event->logTypeIsSet(), event->logType());
        text("logSource", event->logSourceIsSet(), event->logSource());
        text("body", event->bodyIsSet(), event->body());
        // Written as decimal text, not as a number: a sendTime of 1500 becomes "1500".
        if (event->sendTimeIsSet()) object["sendTime"] = std::to_string(event->sendTime());
        text("host", event->hostIsSet(), event->host());
        if (event->fieldsIsSet() && event->fields()) {
            // Written last, so an extra field with the name of a fixed key, "host" for example,
            // replaces that value.
            for (const auto& [key, value] : *event->fields()) object[key] = value;
        }
    }
    const auto json = platform::foundation::JSONSerialization::stringWithValue(platform::foundation::Value(std::move(object)));
    if (!json) return std::nullopt;
    return platform::foundation::Data(json->begin(), json->end());
}

// Notifications --------------------------------------------------------------------------------

void QuorLog::reachabilityChanged(const Notification& notification) {
    // The cast gives null both for a notification without an object and for an object of another
    // type, so one test covers the two.
    const auto monitor = std::dynamic_pointer_cast<Reachability>(notification.object);
    if (!monitor) {
        log(std::string(kWarn) + "Can't get the network change notification.");
        return;
    }
    // The status is passed as a function, not a value, so that an exception while reading it lands
    // in the catch block of the callee.
    reachabilityChangedWithStatus([&] { return monitor->currentReachabilityStatus(); });
}

// Updates the network text and the senders' flag from one reading. The global lock spans both, so
// two notifications arriving together cannot leave the text of one beside the flag of the other.
void QuorLog::reachabilityChangedWithStatus(const std::function<platform::net::NetworkStatus()>& read) {
    try {
        std::lock_guard lock(global_resource_lock());
        const platform::net::NetworkStatus status = read();
        // The lambda returns the status already read; asking the monitor again could give a
        // different answer from the one used for the flag below.
        shared().networkText = QuorLogInstance::networkStringOfStatus([status] { return status; }, "");
        setReachable(status != platform::net::NetworkStatus::NotReachable);
    } catch (...) {
        log(std::string(kWarn) + "get the network notification is failed:" + QuorLogInstance::currentExceptionText());
    }
}

void QuorLog::applicationWillEnterForeground(const Notification&) {
    std::shared_ptr<QuorBlockQueue> queue;
    {
        std::lock_guard lock(shared().leafLock);
        // Read directly and not through getBlockQueue, so a notification does not create a queue.
        // The copy lets the file be read with leafLock free.
        queue = shared().queue;
    }
    if (queue) queue->loadFromFile();
}

void QuorLog::applicationDidEnterBackground(const Notification&) {
    std::shared_ptr<QuorBlockQueue> queue;
    {
        std::lock_guard lock(shared().leafLock);
        queue = shared().queue;
    }
    // Writes the waiting handles to the file on the notifying thread, before the observer returns.
    if (queue) queue->saveToFile();
}

// Utilities ------------------------------------------------------------------------------------

void QuorLog::copyCommonFields(QuorFieldMap& fields) {
    QuorLogInstance::copyDeviceFields(fields);
    std::lock_guard lock(global_resource_lock());
    fields.set("NetworkType", "No Connection");
    const auto& network = shared().networkText;
    // An absent text and "NONE" both leave "No Connection" in the field; other text replaces it.
    if (network && *network != "NONE") fields.set("NetworkType", *network);
    const auto instance = getInstance();
    const auto handle = instance ? instance->ls_handle() : nullptr;
    // Without a default instance the map still holds the device and network fields.
    if (!handle) return;
    // Taken after the global lock, the same order as for crash events, and held while the user and
    // the custom fields are read, since setters may change them.
    std::lock_guard localLock(QuorLogInstance::local_resource_lock());
    if (handle->userId()) fields.set("UserID", *handle->userId());
    if (handle->customFields()) {
        for (const auto& [key, value] : *handle->customFields()) fields.set(key, value);
    }
}

// A temporary instance answers this. It is not put in the registry, so the call works before a
// start.
std::string QuorLog::getHost() { return QuorLogInstance().getHost(); }

std::string QuorLog::getIPAddress() { return QuorLogInstance().getIPAddress(); }

std::string QuorLog::getNetworkString(const std::shared_ptr<Reachability>& reachability) {
    // "NONE" is the text that copyCommonFields turns into "No Connection".
    if (!reachability) return "NONE";
    return QuorLogInstance::networkStringOfStatus([&] { return reachability->currentReachabilityStatus(); },
                                                  std::string(kWarn) + "get network type is failed:");
}

// Absent and empty count alike; a text of spaces is not empty.
bool QuorLog::isStringEmpty(const Text& text) { return !text || text->empty(); }

// An absent text is invalid. Unlike isValidVersion, this check writes no log line.
bool QuorLog::isValidField(const Text& text) { return text && QuorLogInstance::matchesFieldPattern(*text); }

bool QuorLog::isValidVersion(const Text& text) {
    if (text && QuorLogInstance::matchesVersionPattern(*text)) return true;
    log(std::string(kWarn) + text.value_or("(null)") +
        " is invalid, only allow to include a-z,A-Z,0-9 . and start with alphabet");
    return false;
}

std::string QuorLog::generateUUID() { return QuorLogInstance::newUUIDText(); }

// Puts the shared state back to its first values, apart from the queue object, the delegate and
// the threads. Detached senders cannot be ended, so they and their count remain, and the next
// start uses them again.
void QuorLog::resetForTesting() {
    SharedState& state = shared();
    std::shared_ptr<QuorBlockQueue> queue;
    std::shared_ptr<Reachability> monitor;
    {
        std::lock_guard lock(state.globalLock);
        state.registry.reset();
        state.networkText.reset();
        state.foregroundObserver.reset();
        state.backgroundObserver.reset();
        state.reachabilityObserver.reset();
        state.crashNickName = std::string(kDefaultNickName);
        state.crashBlock = nullptr;
        state.crashReportingTried = false;
        state.crashReportingEnabled = false;
        std::lock_guard leaf(state.leafLock);
        // Moved out here and stopped below with the locks released, because a network callback
        // running at that moment may need the global lock to finish.
        monitor = std::move(state.reachability);
        queue = state.queue;
    }
    if (monitor) monitor->stopNotifier();
    // Comes before the queue is emptied, so senders go back to waiting for the network instead of
    // delivering what is left.
    setReachable(false);
    if (queue) {
        // Removed first, so that emptying the queue no longer changes the crash archive.
        queue->setContentsObserver(nullptr);
        // A wait of 0 returns null as soon as the queue is empty, which ends the loop.
        while (queue->dequeueWithin(0)) {
        }
    }
}
