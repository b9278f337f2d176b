/*
 * Owns the app's single link to the tag-manager service and runs its background sends.
 * sharedManager builds the object and then calls init, which opens the container with the manager
 * as notifier; the container arrives later through the main queue. sendHitsInBackground claims
 * bgTask_, dispatches, and lets the answer either dispatch again or end the task. mutex_ guards
 * the container and the stored handler, while bgTask_ is atomic because expiry and service answers
 * can compete for it.
 */
#include "stats/SPXTagManager.h"

#include <cstdlib>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Application.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::ui::Application;
using platform::ui::kBackgroundTaskInvalid;

namespace {
std::mutex gSharedMutex;
std::shared_ptr<SPXTagManager> gShared;
}  // namespace

std::shared_ptr<SPXTagManager> SPXTagManager::sharedManager() {
    std::lock_guard<std::mutex> guard(gSharedMutex);
    if (!gShared) {
        gShared.reset(new SPXTagManager());
        // init runs after gShared owns the object because it calls shared_from_this, which throws
        // when no shared_ptr exists yet, as inside the constructor.
        gShared->init();
    }
    return gShared;
}

std::shared_ptr<SPXTagManager> SPXTagManager::allocWithZone(void*) { return sharedManager(); }

std::shared_ptr<SPXTagManager> SPXTagManager::copyWithZone(void*) {
    return std::static_pointer_cast<SPXTagManager>(shared_from_this());
}

void SPXTagManager::resetForTesting() {
    std::lock_guard<std::mutex> guard(gSharedMutex);
    gShared.reset();
}

SPXTagManager::SPXTagManager() : tagManager_(&platform::system::TagManager::instance()) {}

void SPXTagManager::init() {
    tagManager_->setLogLevel(kLogLevel);
    const char* configured = std::getenv("SNAPORA_TAG_CONTAINER");
    // An empty variable counts as unset and gives the default identifier.
    const std::string containerId = configured && *configured ? configured : kDefaultContainerId;
    tagManager_->openContainerById_openType_timeout_notifier(
        containerId, 0, std::nullopt, std::static_pointer_cast<SPXTagManager>(shared_from_this()));
    bgTask_.store(kBackgroundTaskInvalid);
}

void SPXTagManager::containerAvailable(std::shared_ptr<platform::system::TagContainer> container) {
    // A weak reference lets the manager go while the block waits on the queue; the container is
    // then dropped.
    std::weak_ptr<SPXTagManager> weak = std::static_pointer_cast<SPXTagManager>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, container = std::move(container)] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard<std::mutex> guard(self->mutex_);
        self->container_ = container;
    });
}

std::shared_ptr<platform::system::TagContainer> SPXTagManager::container() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return container_;
}

void SPXTagManager::pushScreenViewWithName(const std::string& screenName) {
    tagManager_->dataLayerPush(Dictionary{{"event", Value(screenName)}, {"screenName", Value(screenName)}});
}

void SPXTagManager::endBackgroundTask() {
    // The exchange hands the identifier to one caller. If expiry and a service answer both arrive,
    // the second sees kBackgroundTaskInvalid and returns, so the task is not ended twice.
    const auto task = bgTask_.exchange(kBackgroundTaskInvalid);
    if (task == kBackgroundTaskInvalid) return;
    // The application object lives on the main thread; dispatch answers come from elsewhere.
    auto main = platform::dispatch::DispatchQueue::main();
    if (main->isCurrent()) Application::sharedApplication().endBackgroundTask(task);
    else main->async([task] { Application::sharedApplication().endBackgroundTask(task); });
}

void SPXTagManager::sendHitsInBackground() {
    if (bgTask_.load() != kBackgroundTaskInvalid) return;
    std::weak_ptr<SPXTagManager> weak = std::static_pointer_cast<SPXTagManager>(shared_from_this());
    const auto task = Application::sharedApplication().beginBackgroundTaskWithExpirationHandler([weak] {
        if (auto self = weak.lock()) self->endBackgroundTask();
    });
    if (task == kBackgroundTaskInvalid) return;
    // Claimed atomically: of two calls racing here only one goes on.
    std::uint64_t expected = kBackgroundTaskInvalid;
    if (!bgTask_.compare_exchange_strong(expected, task)) {
        // The losing call began a task of its own and has to end it here, since bgTask_ holds the
        // winner's.
        Application::sharedApplication().endBackgroundTask(task);
        return;
    }
    std::function<void(int)> handler;
    handler = [weak](int result) {
        auto self = weak.lock();
        if (!self) return;
        // The bgTask_ check stops the chain after expiry: even with more data waiting, no new
        // dispatch starts once the task has been ended.
        if (result == platform::system::TagManager::kDispatchNewData && self->bgTask_.load() != kBackgroundTaskInvalid) {
            std::function<void(int)> again;
            {
                std::lock_guard<std::mutex> guard(self->mutex_);
                // The handler fetches its stored copy instead of capturing itself, which avoids a
                // reference cycle. Copying under the lock and calling outside it matters because
                // an answer that came back synchronously would lock mutex_ again.
                again = self->dispatchHandler_;
            }
            self->tagManager_->dispatchWithCompletionHandler(again);
            return;
        }
        self->endBackgroundTask();
    };
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Stored before the first dispatch, because the answer may read dispatchHandler_ at once.
        dispatchHandler_ = handler;
    }
    tagManager_->dispatchWithCompletionHandler(handler);
}
