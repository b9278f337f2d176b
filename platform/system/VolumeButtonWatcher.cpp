/*
 * Fans one press out to the registered watchers through a shared list of weak references. create()
 * adds an entry, the destructor prunes it, and press() copies the list and queues one main-queue
 * task per entry. The mutex covers the list, not the running of blocks.
 */
#include "platform/system/VolumeButtonWatcher.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"

namespace platform::system {

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// The live watchers, in creation order (a press calls them in that order).
std::vector<std::weak_ptr<VolumeButtonWatcher>>& registry() {
    static std::vector<std::weak_ptr<VolumeButtonWatcher>> watchers;
    return watchers;
}

}  // namespace

std::shared_ptr<VolumeButtonWatcher> VolumeButtonWatcher::create(PressBlock block) {
    auto watcher = std::make_shared<VolumeButtonWatcher>(Token{}, std::move(block));
    std::lock_guard lock(registryMutex());
    registry().push_back(watcher);
    return watcher;
}

VolumeButtonWatcher::VolumeButtonWatcher(Token, PressBlock block) : block_(std::move(block)) {}

VolumeButtonWatcher::~VolumeButtonWatcher() {
    // The reference count is already zero here, so this watcher's own entry counts as expired and
    // is erased.
    std::lock_guard lock(registryMutex());
    auto& watchers = registry();
    watchers.erase(std::remove_if(watchers.begin(), watchers.end(), [](const auto& w) { return w.expired(); }),
                   watchers.end());
}

void VolumeButtonWatcher::press(VolumeButton) {
    std::vector<std::weak_ptr<VolumeButtonWatcher>> watchers;
    {
        std::lock_guard lock(registryMutex());
        watchers = registry();
    }
    for (auto& weak : watchers) {
        dispatch::DispatchQueue::main()->async([weak] {
            // The locked pointer keeps the watcher alive until its block returns, even if the
            // block drops the last other reference.
            if (auto watcher = weak.lock(); watcher && watcher->block_) watcher->block_();
        });
    }
}

std::size_t VolumeButtonWatcher::watcherCount() {
    std::lock_guard lock(registryMutex());
    // An entry may be expired while its destructor still waits for the mutex, so size() could
    // count too many.
    return static_cast<std::size_t>(std::count_if(registry().begin(), registry().end(),
                                                  [](const auto& w) { return !w.expired(); }));
}

}  // namespace platform::system
