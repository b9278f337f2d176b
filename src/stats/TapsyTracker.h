// TapsyTracker: the click and page-view statistics client: records taps by area and action,
// keeps them on disk between launches and sends them to the collector in batches.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform::dispatch {
class DispatchQueue;
class OperationQueue;
}  // namespace platform::dispatch
namespace platform::net {
class URLRequest;
}  // namespace platform::net

// TapsyTracker: the click statistics of the whole app. Every screen reports what the user did
// as an area id and an action (and sometimes a document id) through the class-level calls; each
// report becomes one query line, kept in a queue of the newest 1000 that is mirrored to
// Caches/"TQTallo"/"Tallo.data" after every change, and sent oldest first to the click collector
// ("<clickHost>/cc?<query>") while the network is reachable. A launch report also asks the
// page-view collector for the browser identifier, the "NNB" cookie, kept under "kNNBKey".
//
// Threads: callers never block. Recording and launch reports run in call order on one serial
// record queue; the queue is drained on `sendOperationQueue`, one drain at a time.
// Where this differs from a plain reading of the tracker's contract, on purpose:
// - a click request is sent without holding the queue lock, so recording never waits for the
//   network (the head entry is removed once it was accepted);
// - the queue file is replaced atomically (never removed first), and is kept after restoring,
//   so a crash never loses what was queued;
// - a drain that is just ending never swallows the wake-up of a click recorded meanwhile;
// - an entry that can never form a URL (read from a damaged file) is dropped instead of
//   blocking the queue forever; words of a damaged file that are not UTF-8 are skipped;
// - the area id and action are escaped as a URL needs (identity for the app's vocabulary);
// - an area id shorter than three characters keeps its text under an edit mode;
// - the saved queue is restored on the record queue instead of the first caller's thread.
// Collector hosts: SNAPORA_CLICK_SERVER and SNAPORA_PAGE_VIEW_SERVER (alpha phase:
// SNAPORA_CLICK_SERVER_ALPHA, SNAPORA_PAGE_VIEW_SERVER_ALPHA), else the configured log server.
// Tests: tests/stats/TapsyTrackerTest.cpp
class TapsyTracker final : public platform::foundation::Object {
public:
    static constexpr std::size_t kMaxClickCount = 1000;
    static constexpr double kClickRequestTimeout = 15.0;
    static constexpr const char* kServiceCode = "iphoneapp.snapora";
    static constexpr const char* kNNBKey = "kNNBKey";
    // Posted by dismissHUD(); the application's activity HUD, which the statistics do not own,
    // hides when it hears it.
    static constexpr const char* kDismissHUDNotification = "TapsyTrackerDismissHUDNotification";
    static constexpr const char* kNNBCookieName = "NNB";
    static constexpr const char* kFolderName = "TQTallo";
    static constexpr const char* kFileName = "Tallo.data";

    using OptionalText = std::optional<std::string>;

    // ---- Class-level operations (any thread; they never block) ----
    // The one tracker; the first call makes it and queues the restore of the saved queue ahead
    // of every click.
    static std::shared_ptr<TapsyTracker> sharedInstance();
    static void didClickWithAreaId_action(const OptionalText& areaId, const OptionalText& action);
    static void didClickWithAreaId_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                                     const OptionalText& documentId);
    static void didClickWithAreaIdNoPrefix_action(const OptionalText& areaId, const OptionalText& action);
    static void didClickWithAreaIdNoPrefix_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                                             const OptionalText& documentId);
    static void didLaunchWithAreaId_action(const OptionalText& areaId, const OptionalText& action);
    static void didLaunchWithAreaId_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                                      const OptionalText& documentId);
    // 1 beauty, 2 collage, 0 none.
    static void updateEditMode(int mode);
    static int editMode();
    // "bty" for 1, "clg" for 2, nullopt otherwise.
    static OptionalText getPrefix(int mode);
    // The last 1000 elements when there are more, else all of them.
    static std::vector<std::string> subarrayWithMaxCount(const std::vector<std::string>& array);
    // The area id as a prefixed click reports it under the current edit mode.
    static OptionalText prefixedAreaId(const OptionalText& areaId);

    // Caches/"TQTallo" and that folder plus "Tallo.data".
    static std::string talloFolderPath();
    static std::string talloFilePath();
    // The kernel's system information by name ("hw.machine": the hardware model).
    static OptionalText sysInfoByName(std::string_view name);

    // ---- Instance operations ----
    // The tracker's own `didClickWithAreaId:action:documentId:` (C++ cannot give a member the
    // name and arguments of a class-level one): queues the record worker unless area id or
    // action is missing; the area id is taken as given.
    void instanceDidClickWithAreaId_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                               const OptionalText& documentId);
    // Queues the launch report (page view, then one click sent at once, not queued).
    void sendLCSRequest_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                          const OptionalText& documentId);
    // The browser identifier, "" when none is known. Never nullopt.
    std::string NNBforLcs();
    // The pairs "key=value" joined by "&", "t" last; strings as held, numbers in decimal.
    static std::string toQueryString(const platform::foundation::Dictionary& parameters);
    // The parameters of one click, "t" being now.
    static platform::foundation::Dictionary clickParameters(const std::string& areaId, const std::string& action,
                                                            const OptionalText& documentId);
    // Sends one query synchronously; YES when answered 200-299 with a body.
    bool sendTapsyRequest(const std::string& query);
    void setUpTapsyRequestHeader(platform::net::URLRequest& request);
    void setUpMireloCookie(platform::net::URLRequest& request);
    // {"Cookie": "<name>=<browser id>"}; nullopt while no identifier is known.
    std::optional<platform::net::HTTPHeaderFields> cookieHeaders_domain(const std::string& name,
                                                                        const std::string& domain);
    std::string tapsyDomain() const;
    std::string lcsDomain() const;
    // "mApps (<system name> <version>; <model>; <bundle name>; <short version>)"
    static std::string pageViewUserAgent();

    void restoreClickArray();
    void saveClickArray();
    void deleteTempFile();
    void makeCacheDirectoryIfNotExist();
    void dismissHUD();

    // ---- Properties ----
    std::vector<std::string> clickArray() const;
    const std::shared_ptr<platform::dispatch::OperationQueue>& sendOperationQueue() const { return sendQueue_; }
    bool isAlphaPhase() const;
    void setIsAlphaPhase(bool flag);
    bool isEnableLog() const;
    void setIsEnableLog(bool flag);
    bool isNotReachable() const;
    void setIsNotReachable(bool flag);

    // Waits (real seconds) until the record queue and the drain have nothing left to do.
    bool waitUntilIdleForTesting(double seconds);
    // Waits for pending work, then forgets the shared tracker, the edit mode and the cached
    // browser identifier.
    static void resetForTesting();

    TapsyTracker();
    ~TapsyTracker() override;
    struct State;

private:
    void recordClick(const std::string& areaId, const std::string& action, const OptionalText& documentId);
    void launchReport(const std::string& areaId, const std::string& action, const OptionalText& documentId);
    void drain();
    void saveClickArrayLocked();
    void debugLog(int line, const std::string& text) const;

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::dispatch::DispatchQueue> recordQueue_;
    std::shared_ptr<platform::dispatch::OperationQueue> sendQueue_;
};
