// platform::foundation::Cache: stands in for the phone's memory-sensitive cache (NSCache).
// Reproduced: objects by key (setObject_forKey, objectForKey, removeObjectForKey,
//   removeAllObjects), safe from any thread; an optional count limit (oldest entries go first);
//   entries may disappear when memory runs short: every live cache is emptied by
//   CacheRegistry::purgeAllForMemoryPressure (the platform's memory pressure, and tests).
// Not reproduced: cost limits, eviction delegates, discardable content.
// Tests: tests/platform/foundation/CacheTest.cpp
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform::foundation {

// The caches alive in the process, for memory pressure.
class CacheRegistry {
public:
    using Token = std::shared_ptr<std::function<void()>>;
    // Registers a purge step; it stays registered while the token lives.
    static Token add(std::function<void()> purge);
    // Empties every live cache.
    static void purgeAllForMemoryPressure();
};

template <class Key, class Value>
class Cache {
public:
    Cache() {
        token_ = CacheRegistry::add([state = state_] {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->entries.clear();
            state->order.clear();
        });
    }

    std::shared_ptr<Value> objectForKey(const Key& key) const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto it = state_->entries.find(key);
        return it == state_->entries.end() ? nullptr : it->second;
    }
    // A null object removes the key.
    void setObject_forKey(std::shared_ptr<Value> object, const Key& key) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!object) {
            eraseLocked(key);
            return;
        }
        if (state_->entries.find(key) == state_->entries.end()) state_->order.push_back(key);
        state_->entries[key] = std::move(object);
        while (state_->countLimit > 0 && state_->entries.size() > state_->countLimit) {
            state_->entries.erase(state_->order.front());
            state_->order.pop_front();
        }
    }
    void removeObjectForKey(const Key& key) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        eraseLocked(key);
    }
    void removeAllObjects() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->entries.clear();
        state_->order.clear();
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->entries.size();
    }
    // 0: no limit.
    void setCountLimit(std::size_t limit) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->countLimit = limit;
    }

private:
    struct State {
        std::mutex mutex;
        std::map<Key, std::shared_ptr<Value>> entries;
        std::deque<Key> order;
        std::size_t countLimit = 0;
    };
    void eraseLocked(const Key& key) {
        if (state_->entries.erase(key) == 0) return;
        for (auto it = state_->order.begin(); it != state_->order.end(); ++it) {
            if (*it == key) {
                state_->order.erase(it);
                break;
            }
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    CacheRegistry::Token token_;
};

}  // namespace platform::foundation
