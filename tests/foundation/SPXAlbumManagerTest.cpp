/*
 * Exercises the shared album manager: its identity across threads, its permission prompt and the
 * metadata it keeps through its helper. The tests all work on the same shared instance, so
 * metadata given to it stays until it is replaced or cleared. The permission cases feed it a
 * status and an answer through an overridden device profile.
 */
#include "foundation/SPXAlbumManager.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <type_traits>

#include "foundation/SPXImageMetadataHelper.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/dispatch/DispatchQueue.h"

namespace {

using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::foundation::Value;

// A second manager can be made neither by construction nor by copy.
static_assert(!std::is_default_constructible_v<SPXAlbumManager> && !std::is_copy_constructible_v<SPXAlbumManager>);

TEST(SPXAlbumManagerTest, OneManagerAndOneLibraryForEveryThread) {
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::set<const void*> managers, libraries;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Allocation and the shared instance meet in the same object, whichever comes first.
            auto manager = i % 2 ? SPXAlbumManager::allocWithZone() : SPXAlbumManager::getSharedInstance();
            auto library = manager->assetsLibrary();
            std::lock_guard lock(mutex);
            managers.insert(manager.get());
            libraries.insert(library.get());
        });
    }
    // Once every thread has joined, the sets can be read below without the mutex.
    for (auto& t : threads) t.join();
    EXPECT_EQ(managers.size(), 1u);
    EXPECT_EQ(libraries.size(), 1u);
    EXPECT_TRUE(SPXAlbumManager::getSharedInstance()->imageMetadataHelper());
    EXPECT_EQ(SPXAlbumManager::getSharedInstance()->copyWithZone().get(), *managers.begin());
}

TEST(SPXAlbumManagerTest, PromptAsksOnlyWhileAccessIsUndecided) {
    struct Case {
        int status;
        int answer;
        // The last row starts decided: with status 2 the waiting answer 3 is not taken up and the
        // status stays 2, while from 0 the answer becomes the status.
        int after;
    } cases[] = {{0, 2, 2}, {0, 3, 3}, {2, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status * 10 + c.answer);
        DeviceProfile profile;
        profile.photoLibraryAuthorizationStatus = c.status;
        profile.photoLibraryAccessAnswer = c.answer;
        DeviceProfile::overrideForTesting(profile);
        auto manager = SPXAlbumManager::getSharedInstance();
        manager->promptAssetPermission();
        // An empty block run synchronously waits for work already on the store's queue, so the
        // status is not read ahead of it.
        manager->assetsLibrary()->store()->queue()->sync([] {});
        EXPECT_EQ(platform::photos::AssetsLibrary::authorizationStatus(), c.after);
    }
    DeviceProfile::resetForTesting();
}

TEST(SPXAlbumManagerTest, KeptMetadataGoesThroughTheHelper) {
    auto manager = SPXAlbumManager::getSharedInstance();
    manager->extractImageMetadataFromMetadata(
        Dictionary{{"{Exif}", Dictionary{{"FNumber", 2.8}, {"DateTimeOriginal", "2001:01:01 00:00:00"}}}});
    Value restamped(manager->imageMetaDataFromOriginalImageMetaData());
    // Restamping replaces the capture date but carries the other Exif values over, here 2.8.
    EXPECT_EQ(restamped["{Exif}"]["FNumber"].doubleValue(), 2.8);
    EXPECT_NE(restamped["{Exif}"]["DateTimeOriginal"].stringValue(), "2001:01:01 00:00:00");

    manager->extractImageMetadataFromMetadata(std::nullopt);
    EXPECT_FALSE(manager->imageMetadataHelper()->originalImageMetadata());
    // A dictionary is handed over again first, so that initializeImageMetadata() does not start
    // from the state nullopt left.
    manager->extractImageMetadataFromMetadata(Dictionary{});
    manager->initializeImageMetadata();
    EXPECT_FALSE(manager->imageMetadataHelper()->originalImageMetadata());
}

}  // namespace
