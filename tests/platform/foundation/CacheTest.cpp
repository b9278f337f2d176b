/*
 * Exercises Cache as a keyed store of shared pointers, and CacheRegistry as the way to empty the
 * live caches at once. The tests go from plain storing and a count limit, through purges across
 * caches of different types, to several threads that store, remove and purge together.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Cache.h"

using platform::foundation::Cache;
using platform::foundation::CacheRegistry;

TEST(CacheTest, StoresReplacesRemovesAndLimits) {
    Cache<int, std::string> cache;
    cache.setObject_forKey(std::make_shared<std::string>("one"), 1);
    cache.setObject_forKey(std::make_shared<std::string>("two"), 2);
    // Storing under a key already in use replaces the value, so the count stays at 2.
    cache.setObject_forKey(std::make_shared<std::string>("uno"), 1);
    EXPECT_EQ(*cache.objectForKey(1), "uno");
    EXPECT_EQ(cache.count(), 2u);
    // Storing null removes the entry. Only key 1 is left, so under the limit of 2 key 3 still fits
    // and key 4 pushes key 1 out.
    cache.setObject_forKey(nullptr, 2);
    EXPECT_EQ(cache.objectForKey(2), nullptr);
    cache.setCountLimit(2);
    cache.setObject_forKey(std::make_shared<std::string>("three"), 3);
    cache.setObject_forKey(std::make_shared<std::string>("four"), 4);
    EXPECT_EQ(cache.objectForKey(1), nullptr) << "the oldest entry goes first";
    EXPECT_EQ(cache.count(), 2u);
    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
}

TEST(CacheTest, MemoryPressureEmptiesEveryLiveCache) {
    Cache<int, int> first;
    auto second = std::make_unique<Cache<std::string, int>>();
    first.setObject_forKey(std::make_shared<int>(1), 1);
    second->setObject_forKey(std::make_shared<int>(2), "b");
    CacheRegistry::purgeAllForMemoryPressure();
    EXPECT_EQ(first.count(), 0u);
    EXPECT_EQ(second->count(), 0u);
    second.reset();
    first.setObject_forKey(std::make_shared<int>(1), 1);
    CacheRegistry::purgeAllForMemoryPressure();  // a destroyed cache is skipped
    EXPECT_EQ(first.count(), 0u);
}

TEST(CacheTest, ManyThreadsAtOnce) {
    Cache<int, int> cache;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread has its own key range, for example 2000 to 2499 for t = 2, so no
                // thread overwrites another's values. The purges do reach across the ranges, which
                // is why the final check accepts a missing key but not a wrong value.
                cache.setObject_forKey(std::make_shared<int>(i), t * 1000 + i);
                if (i % 7 == 0) cache.removeObjectForKey(t * 1000 + i);
                if (i % 101 == 0) CacheRegistry::purgeAllForMemoryPressure();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Whatever survived the purges holds what was stored under its key.
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 500; ++i) {
            if (auto value = cache.objectForKey(t * 1000 + i)) {
                EXPECT_EQ(*value, i);
            }
        }
    }
}
