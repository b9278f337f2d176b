/*
 * Keeps a process-wide list of weak references to purge functions, so a registration ends when its
 * token's last owner lets go and no unregister call is needed.
 */
#include "platform/foundation/Cache.h"

#include <vector>

namespace platform::foundation {

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<std::weak_ptr<std::function<void()>>>& registry() {
    static std::vector<std::weak_ptr<std::function<void()>>> entries;
    return entries;
}

}  // namespace

CacheRegistry::Token CacheRegistry::add(std::function<void()> purge) {
    auto token = std::make_shared<std::function<void()>>(std::move(purge));
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& entries = registry();
    // Expired entries are swept only here, so the list cannot grow with registrations long gone.
    std::erase_if(entries, [](const auto& weak) { return weak.expired(); });
    entries.push_back(token);
    return token;
}

void CacheRegistry::purgeAllForMemoryPressure() {
    std::vector<std::shared_ptr<std::function<void()>>> live;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (const auto& weak : registry()) {
            if (auto purge = weak.lock()) live.push_back(purge);
        }
    }
    // Runs after the lock is released, so a purge that registers something cannot deadlock.
    for (const auto& purge : live) (*purge)();
}

}  // namespace platform::foundation
