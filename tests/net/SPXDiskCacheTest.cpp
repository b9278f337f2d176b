/*
 * Runs SPXDiskCache against real files in the sandbox's caches folder, and
 * SPXLocalNotificationManager against the default notification center. Each cache test takes the
 * shared instance, adds a scope, and then compares what the cache answers with what lies on disk.
 * Age is simulated by rewriting file times instead of waiting. The failure and posting tests
 * register their observer before the action, since they count the notifications it causes.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "net/SPXDiskCache.h"
#include "net/SPXLocalNotificationManager.h"
#include "net/SPXModel.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::foundation::URL;
using snapora::testing::LogCapture;
using snapora::testing::readFile;

namespace spx_disk_cache_test {

// The result is dereferenced unchecked, so callers must pass text that parses as a URL.
URL url(const std::string& text) { return *URL::URLWithString(text); }
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// Sets the access and the modification time to the same moment. The ASSERT leaves only this helper
// when it fails; the calling test runs on with the failure recorded.
void setAccessTime(const fs::path& path, std::time_t when) {
    const struct utimbuf times {when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class SPXDiskCacheTest : public ::testing::Test {
protected:
    // The cache is a process-wide instance, so it is dropped on both sides of a test: scopes added
    // by an earlier test are not seen here, and none added here are left behind.
    void SetUp() override { SPXDiskCache::resetForTesting(); }
    void TearDown() override { SPXDiskCache::resetForTesting(); }
    const fs::path root_ = fs::path(platform::foundation::Sandbox::current().caches()) / "snapora";
};

}  // namespace spx_disk_cache_test
using namespace spx_disk_cache_test;

TEST_F(SPXDiskCacheTest, FlatFilesNamedByTheDigestOfTheRawURL) {
    auto cache = SPXDiskCache::sharedDiskCache();
    const URL item = url("http://cdn.example.com/res/stamp/1/a_i.png");
    // A nil scope stands for the default scope, so until one is set there is no folder to build a
    // path from.
    EXPECT_FALSE(cache->pathForRemoteURL_scope(item, std::nullopt)) << "no default scope yet";

    cache->setDefaultScope("Images");
    // The name is the digest of the complete URL text, scheme and host included, and the file sits
    // directly in the scope folder with no subfolder between.
    EXPECT_EQ(fs::path(*cache->pathForRemoteURL_scope(item, std::nullopt)),
              root_ / "Images" / platform::foundation::sha256Hex("http://cdn.example.com/res/stamp/1/a_i.png"));
    // "Other" was never added, and an unknown scope yields no path rather than a new folder.
    EXPECT_FALSE(cache->pathForRemoteURL_scope(item, std::string("Other")));

    ASSERT_TRUE(cache->setData_forRemoteURL_scope(bytes("png"), item, std::nullopt));
    // Written with a nil scope and read back with "Images": both must resolve to the same file.
    EXPECT_EQ(cache->dataForRemoteURL_scope(item, std::string("Images")), bytes("png"));
    EXPECT_TRUE(cache->removeDataForRemoteURL_scope(item, std::nullopt));
    EXPECT_FALSE(cache->dataForRemoteURL_scope(item, std::nullopt));

    // Folders found in the root at start are scopes.
    fs::create_directories(root_ / "found");
    // The reset makes the next call build a new instance, which then meets the folder created just
    // above without any addScope.
    SPXDiskCache::resetForTesting();
    EXPECT_TRUE(SPXDiskCache::sharedDiskCache()->isValidScope(std::string("found")));
}

TEST_F(SPXDiskCacheTest, FailedWriteIsLoggedAndAnnounced) {
    auto cache = SPXDiskCache::sharedDiskCache();
    ASSERT_TRUE(cache->addScope(std::string("Images")));
    const URL item = url("http://cdn.example.com/x.png");
    // A folder where the file should go makes the write fail.
    fs::create_directories(*cache->pathForRemoteURL_scope(item, std::string("Images")));

    std::vector<Notification> received;
    // Filtering on this cache as the sender keeps other posters out of the count checked below.
    auto token = NotificationCenter::defaultCenter().addObserver(
        SPXDiskCache::kWriteFailedNotification, cache.get(), [&](const Notification& note) { received.push_back(note); });
    // Capturing starts just before the failing write, so the expected error text comes from that
    // call.
    LogCapture logs;
    EXPECT_FALSE(cache->setData_forRemoteURL_scope(bytes("x"), item, std::string("Images")));
    EXPECT_TRUE(logs.contains("sError = Error Domain="));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].userInfo.at("url").stringValue(), "http://cdn.example.com/x.png");
    EXPECT_FALSE(received[0].userInfo.at("error")["domain"].stringValue().empty());
}

// A read counts as use, so the age is measured from the access time. The second scope is the
// control: the same steps there must leave the data in place at any age tried here.
TEST_F(SPXDiskCacheTest, ListDataExpiresTwelveHoursAfterItsLastRead) {
    auto cache = SPXDiskCache::sharedDiskCache();
    const URL item = url("http://api.example.com/list?page=1");
    for (const char* scope : {"ListDataStore", "Other"}) {
        SCOPED_TRACE(scope);
        ASSERT_TRUE(cache->addScope(std::string(scope)));
        ASSERT_TRUE(cache->setData_forRemoteURL_scope(bytes("page"), item, std::string(scope)));
        const fs::path path = *cache->pathForRemoteURL_scope(item, std::string(scope));
        // 11 hours is 39,600 s, inside the limit of 43,200 s, so both scopes still answer.
        setAccessTime(path, std::time(nullptr) - 11 * 3600);
        EXPECT_EQ(cache->dataForRemoteURL_scope(item, std::string(scope)), bytes("page"));
        // Now 46,800 s, past the limit. The time is set anew because the read above may have
        // touched it.
        setAccessTime(path, std::time(nullptr) - 13 * 3600);
        const bool expires = std::string(scope) == "ListDataStore";
        EXPECT_EQ(cache->dataForRemoteURL_scope(item, std::string(scope)).has_value(), !expires);
        // The expired read also deletes the file; it does not merely withhold the data.
        EXPECT_EQ(fs::exists(path), !expires);
    }
}

TEST_F(SPXDiskCacheTest, EmptyingByScopeAndByAge) {
    auto cache = SPXDiskCache::sharedDiskCache();
    ASSERT_TRUE(cache->addScope(std::string("Images")));
    const URL oldItem = url("http://cdn.example.com/old.png");
    const URL newItem = url("http://cdn.example.com/new.png");
    ASSERT_TRUE(cache->setData_forRemoteURL_scope(bytes("o"), oldItem, std::string("Images")));
    ASSERT_TRUE(cache->setData_forRemoteURL_scope(bytes("n"), newItem, std::string("Images")));
    // Two hours old against a cutoff one hour back, while the new item, written just now, falls on
    // the other side of it.
    setAccessTime(*cache->pathForRemoteURL_scope(oldItem, std::string("Images")), std::time(nullptr) - 7200);
    // A folder of the person's among the cached files (unpacked over the cache) is none of them.
    const fs::path unpacked = root_ / "Images" / "unpacked";
    fs::create_directories(unpacked);
    snapora::testing::writeFile(unpacked / "letter.txt", "the person's letter");
    // Done after the letter is written, because creating a file in a folder renews the folder's
    // modification time. With the old time the folder would qualify by age alone.
    setAccessTime(unpacked, std::time(nullptr) - 7200);

    cache->debugEmptyBefore_scope(platform::foundation::Date::now().addingTimeInterval(-3600), std::string("Images"));
    EXPECT_FALSE(cache->dataForRemoteURL_scope(oldItem, std::string("Images")));
    EXPECT_TRUE(cache->dataForRemoteURL_scope(newItem, std::string("Images")));
    std::string kept;
    for (const auto& entry : fs::directory_iterator(root_ / "Images")) {
        // The name continues after this prefix, so the folder has to be searched for. If none is
        // found, kept stays empty and the comparison below fails.
        if (entry.path().filename().string().starts_with("unpacked.set-aside-")) kept = readFile(entry.path() / "letter.txt");
    }
    EXPECT_EQ(kept, "the person's letter") << "set aside whole, never emptied with the old files";

    // Emptying a whole scope removes what is inside, the set-aside folder included, but keeps the
    // scope folder and its registration.
    cache->emptyRepositoryForScope(std::string("Images"));
    EXPECT_TRUE(cache->isValidScope(std::string("Images")));
    EXPECT_TRUE(fs::is_empty(root_ / "Images"));
}

TEST(SPXLocalNotificationManagerTest, PostsWithSenderAndUserInfo) {
    const auto sender = std::make_shared<SPXModel>();
    const auto model = std::make_shared<SPXModel>();
    std::vector<Notification> received;
    auto token = NotificationCenter::defaultCenter().addObserver(
        "Changed", sender.get(), [&](const Notification& note) { received.push_back(note); });

    SPXLocalNotificationManager::postNotification_sender("Changed", sender);
    SPXLocalNotificationManager::postNotification_sender_model("Changed", sender, model);
    SPXLocalNotificationManager::postNotification_sender_userInfo("Changed", sender, {{"k", 1}});
    // Same name but another sender: the fourth post must not reach the observer, which leaves
    // three.
    SPXLocalNotificationManager::postNotification_sender("Changed", std::make_shared<SPXModel>());

    ASSERT_EQ(received.size(), 3u) << "the observer filters on the sender";
    EXPECT_TRUE(received[0].userInfo.empty());
    // The model variant delivers its object in userInfo under the key "SPXModel".
    EXPECT_EQ(received[1].userInfo.at("SPXModel").asObject(), model);
    EXPECT_EQ(received[2].userInfo.at("k").integerValue(), 1);
}
