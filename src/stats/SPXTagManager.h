#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/system/TagManager.h"

// SPXTagManager: the app's one door to the tag-manager service. Made once on first use: it sets
// the service's logging level to 4 and asks it to open the app's container (identifier from
// SNAPORA_TAG_CONTAINER, else kDefaultContainerId), which it keeps, on the main queue, once the
// service has opened it. Screen views go into the service's data layer at once, as
// {"event": name, "screenName": name}. sendHitsInBackground sends the pending hits inside a
// background task, dispatching again while the service answers that more are waiting, and
// ending the task when it does not (or when the platform expires it); a second call while one
// runs does nothing.
// Tests: tests/stats/SPXTagManagerTest.cpp
class SPXTagManager final : public platform::foundation::Object, public platform::system::TagContainerNotifier {
public:
    static constexpr const char* kDefaultContainerId = "snapora-app-container";
    static constexpr int kLogLevel = 4;

    static std::shared_ptr<SPXTagManager> sharedManager();
    // Allocating anew answers the shared manager, and a copy is the manager itself.
    static std::shared_ptr<SPXTagManager> allocWithZone(void* zone = nullptr);
    std::shared_ptr<SPXTagManager> copyWithZone(void* zone = nullptr);

    void pushScreenViewWithName(const std::string& screenName);
    void sendHitsInBackground();

    platform::system::TagManager& tagManager() const { return *tagManager_; }
    std::shared_ptr<platform::system::TagContainer> container() const;
    // The background task of a running send; kBackgroundTaskInvalid (0) when none runs.
    std::uint64_t bgTask() const { return bgTask_.load(); }

    // Forgets the shared manager (the service's own state stays).
    static void resetForTesting();

    void containerAvailable(std::shared_ptr<platform::system::TagContainer> container) override;

private:
    SPXTagManager();
    void init();
    void endBackgroundTask();

    platform::system::TagManager* tagManager_;
    mutable std::mutex mutex_;
    std::shared_ptr<platform::system::TagContainer> container_;
    std::function<void(int)> dispatchHandler_;
    std::atomic<std::uint64_t> bgTask_{0};
};
