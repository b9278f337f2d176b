#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class OperationQueue;
class Timer;
}  // namespace platform::dispatch
namespace platform::net {
class URLRequest;
}  // namespace platform::net
namespace platform::ui {
class Touch;
class View;
}  // namespace platform::ui
class TalloDocument;

// The tracker's delegate: stored only, never called.
class TalloTrackerDelegate {
public:
    virtual ~TalloTrackerDelegate() = default;
};

// TalloTracker: the statistics library's own event tracker (the app sends its clicks through
// TapsyTracker and never starts this one). Events become query lines ("nsc", "a", "m", "u" and
// "i" for a document, unescaped) appended to an event file; a send reads and removes the file
// and loads each line as GET "http://<click host>/cc?<line>" on the tracker's operation queue.
// A load that fails puts its line back into the file; any answer counts as delivered. Sends
// happen on the timer of the dispatch period, on flush, or after each event when started
// without a period. A launch event also asks the page-view collector for the "NNB" cookie.
// Hosts: the click and page-view collectors of TapsyTracker (SNAPORA_CLICK_SERVER,
// SNAPORA_PAGE_VIEW_SERVER; "alpha" phase: their _ALPHA variants; "beta" as the real ones).
// The event file is Caches/"TQTallo"/"TalloEvents.data": the click tracker owns "Tallo.data" in
// the same folder, and the two must not overwrite each other's queue. Reads and writes of the
// file are serialised by the tracker.
// Tests: tests/stats/TalloTrackerTest.cpp
class TalloTracker final : public platform::foundation::Object {
public:
    static constexpr const char* kFileName = "TalloEvents.data";
    static constexpr const char* kDefaultVersionKey = "appVersion";

    // The one tracker of the process; it is never freed. Allocating anew answers it too, and a
    // copy is the tracker itself: no second tracker can exist.
    static std::shared_ptr<TalloTracker> sharedTracker();
    static std::shared_ptr<TalloTracker> allocWithZone(void* zone = nullptr);
    std::shared_ptr<TalloTracker> copyWithZone(void* zone = nullptr);

    void startTrackerWithAppID_dispatchPeriod_delegate(const std::string& appId, int dispatchPeriod,
                                                       std::weak_ptr<TalloTrackerDelegate> delegate);
    void stopTracker();
    void flush();
    bool isStarted() const;

    void trackEvent_area_action(const std::string& event, const std::string& area, const std::string& action);
    void trackEvent_area_action_documentID(const std::string& event, const std::string& area, const std::string& action,
                                           const std::string& documentID);
    void trackEvent_area_action_document(const std::string& event, const std::string& area, const std::string& action,
                                         const std::shared_ptr<TalloDocument>& document);
    // The touch and the view are not used: the event is tracked as trackEvent_area_action's.
    void trackEvent_area_action_touch_view(const std::string& event, const std::string& area, const std::string& action,
                                           const std::shared_ptr<platform::ui::Touch>& touch,
                                           const std::shared_ptr<platform::ui::View>& view);
    void commonLaunchEvent_area_action(const std::string& event, const std::string& area, const std::string& action);
    void commonInitializedEvent_area_initAction_updateAction(const std::string& event, const std::string& area,
                                                             const std::string& initAction,
                                                             const std::optional<std::string>& updateAction);
    void commonInitializedEvent_area_initAction_updateAction_versionKey(const std::string& event,
                                                                        const std::string& area,
                                                                        const std::string& initAction,
                                                                        const std::optional<std::string>& updateAction,
                                                                        const std::string& versionKey);

    std::optional<std::string> appVersion(const std::string& key) const;
    void setAppVersion_versionKey(const std::optional<std::string>& version, const std::string& key);
    // YES when nothing is stored under the key; it then stores the running "CFBundleVersion".
    bool isInitLaunchOfAppVersion(const std::string& key);
    // YES when a version is stored and differs from the running one; stores nothing.
    bool isUpdateLaunchOfAppVersion(const std::string& key) const;

    // "host[:port]" of the click collector, and the page-view collector's base URL.
    std::string serverTapsysDomain() const;
    std::string serverLCSDomain() const;
    std::string requestTapsysURLWithParam(const std::string& line) const;
    std::string requestLCSURLWithPageType(const std::string& pageType) const;
    std::optional<platform::net::URLRequest> tapsysRequestWithEventParam(const std::string& line) const;
    std::optional<platform::net::URLRequest> lcsRequest(const std::string& pageType) const;

    void sendTapsysRequest();
    void requestLCSCookie(const std::string& pageType);
    // Completion of every load: a failed one puts its line back; the browser id is read again.
    void operation_data_error(const std::string& eventData, const std::optional<platform::foundation::Data>& data,
                              const std::optional<platform::foundation::Error>& error);

    static std::string talloFolderPath();
    static std::string talloFilePath();
    bool makeCacheDirectoryIfNotExist();
    void deleteTempFile();
    std::optional<std::vector<std::string>> readEventFromTempFile() const;
    void addEventToTempFile(const std::string& line);
    void saveEventToTempFile(const std::optional<std::vector<std::string>>& lines);

    std::optional<std::string> userAgent() const;
    void setUserAgent(std::optional<std::string> userAgent);
    std::optional<std::string> phase() const;
    void setPhase(std::optional<std::string> phase);
    bool isTalloDisable() const;
    void setTalloDisable(bool flag);

    // Waits (real seconds) for the loads started so far.
    bool waitUntilIdleForTesting(double seconds);
    static void resetForTesting();

    ~TalloTracker() override;

private:
    TalloTracker();
    void trackEvent(const std::string& event, const std::string& area, const std::string& action,
                    const std::optional<std::string>& documentID);
    bool isAlpha() const;

    mutable std::recursive_mutex mutex_;
    mutable std::recursive_mutex fileMutex_;
    bool started_ = false;
    bool disabled_ = false;
    std::string appId_;
    std::string referer_;
    std::string trackerUserAgent_;
    std::optional<std::string> userAgent_;
    std::optional<std::string> phase_;
    std::weak_ptr<TalloTrackerDelegate> delegate_;
    std::shared_ptr<platform::dispatch::OperationQueue> queue_;
    std::shared_ptr<platform::dispatch::Timer> timer_;
    std::atomic<int> inFlight_{0};  // loads started whose completion has not run yet
};
