#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::system {

// An opened container of the tag-manager service, known by its identifier.
class TagContainer {
public:
    explicit TagContainer(std::string containerId) : containerId_(std::move(containerId)) {}
    const std::string& containerId() const { return containerId_; }

private:
    std::string containerId_;
};

// Told when a container the service was asked to open is ready (on a background thread).
class TagContainerNotifier {
public:
    virtual ~TagContainerNotifier() = default;
    virtual void containerAvailable(std::shared_ptr<TagContainer> container) = 0;
};

// platform::system::TagManager: stands in for the phone's tag-manager and analytics service.
// Reproduced: one shared manager with a logging level; opening a container by identifier with
// a notifier (answered on a background thread; the open type and time-out are accepted as
// given); a data layer that takes dictionary pushes, each one a pending hit; a dispatch of the
// pending hits with a completion that answers kDispatchNewData (1) when it sent a batch and more
// are waiting, which asks the caller for another dispatch, and kDispatchNoData (0) once nothing
// is left. Hits are sent to no server (nothing leaves this machine): a dispatched hit is kept
// in memory for tests to read.
// Thread-safe. Tests: tests/stats/SPXTagManagerTest.cpp
class TagManager {
public:
    static constexpr int kDispatchNoData = 0;
    static constexpr int kDispatchNewData = 1;
    static constexpr std::size_t kDispatchBatchSize = 20;

    static TagManager& instance();
    // Forgets the level, the pushes and the dispatched hits.
    static void resetForTesting();

    void setLogLevel(int level);
    int logLevel() const;

    void openContainerById_openType_timeout_notifier(const std::string& containerId, int openType,
                                                     std::optional<double> timeout,
                                                     std::weak_ptr<TagContainerNotifier> notifier);
    // The data layer: every push is recorded and becomes a pending hit.
    void dataLayerPush(const platform::foundation::Dictionary& event);
    std::vector<platform::foundation::Dictionary> dataLayerEvents() const;

    // Sends one batch of pending hits, then answers in a later turn of the main run loop.
    void dispatchWithCompletionHandler(std::function<void(int result)> completion);
    std::size_t pendingHitCount() const;
    std::vector<platform::foundation::Dictionary> dispatchedHits() const;

private:
    TagManager() = default;
    mutable std::mutex mutex_;
    int logLevel_ = 0;
    std::vector<platform::foundation::Dictionary> pushed_;
    std::vector<platform::foundation::Dictionary> pending_;
    std::vector<platform::foundation::Dictionary> dispatched_;
};

}  // namespace platform::system
