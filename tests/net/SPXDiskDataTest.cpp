/*
 * Covers SPXDiskData, a store that files data the way TQDiskCache does but under application
 * support, together with the two migrations that move fonts and history there from caches. The
 * last test checks SPXDiskSpace and its size text. The fixture installs a server configuration
 * first, because file names depend on it: the resource base is cut from a URL before it is hashed.
 * Both stores are shared instances and are reset around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "net/SPXDiskData.h"
#include "net/SPXDiskSpace.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::Sandbox;
using platform::foundation::URL;
using platform::foundation::sha256Hex;
using snapora::testing::LogCapture;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

constexpr const char* kBase = "http://cdn.example.com/res";

URL url(const std::string& text) { return *URL::URLWithString(text); }
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

class SPXDiskDataTest : public ::testing::Test {
protected:
    // The configuration goes in before the store is fetched, and both old instances are dropped so
    // none carries over scopes. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = kBase;
        configuration.previousResourceBase = "http://old-cdn.example.com/res";
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        TQDiskCache::resetForTesting();
        SPXDiskData::resetForTesting();
        store_ = SPXDiskData::sharedDiskData();
        ASSERT_TRUE(store_->addScope(std::string("fonts")));
    }
    void TearDown() override {
        SPXDiskData::resetForTesting();
        TQDiskCache::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
    }

    std::shared_ptr<SPXDiskData> store_;
};

}  // namespace

TEST_F(SPXDiskDataTest, SameLayoutRootedInApplicationSupport) {
    const fs::path root = fs::path(Sandbox::current().applicationSupport()) / "SPXDiskData";
    EXPECT_EQ(fs::path(store_->cacheDirectory()), root);
    // The store converts to TQDiskCache, yet it must be an instance of its own; sharing one would
    // mix its files with the cache's.
    EXPECT_NE(std::static_pointer_cast<TQDiskCache>(store_), TQDiskCache::sharedDiskCache());
    EXPECT_EQ(SPXDiskData::allocWithZone(), store_);

    const URL font = url(std::string(kBase) + "/font/12/Round.ttf");
    const std::string hex = sha256Hex("http://font/12/Round.ttf");
    ASSERT_TRUE(store_->setData_forRemoteURL_scope(bytes("glyphs"), font, std::string("fonts")));
    // A SHA-256 digest has 64 hex digits, so substr(63) is the last one. It names the subfolder,
    // which spreads the files of a scope over at most 16 folders.
    EXPECT_EQ(readFile(root / "fonts" / hex.substr(63) / hex), "glyphs");
    EXPECT_EQ(store_->dataForRemoteURL_scope(font, std::string("fonts")), bytes("glyphs"));

    // Its log lines carry its own class name.
    LogCapture logs;
    const fs::path empty = fs::path(Sandbox::current().tmp()) / "empty";
    // A file of length zero is refused as a source: the call returns false and logs a length
    // error.
    writeFile(empty, "");
    EXPECT_FALSE(store_->setFileWithPath_forRemoteURL_scope(empty.string(), font, std::string("fonts")));
    EXPECT_TRUE(logs.contains("-[SPXDiskData(SPXAdditions) setFileWithPath:forRemoteURL:scope:] file length error"));

    // A nil scope in a removal names the stamp scope, which this store never has.
    ASSERT_TRUE(store_->setData_forRemoteURL_scope(bytes("x"), font, std::nullopt));
    EXPECT_FALSE(store_->removeDataForRemoteURL_scope(font, std::nullopt));
    // The data is still found with a nil scope, so the refused removal touched nothing. Storing
    // and looking up resolve nil differently from removing.
    EXPECT_TRUE(store_->isCachedForRemoteURL_scope(font, std::nullopt));
}

TEST_F(SPXDiskDataTest, FontFilesMoveFromTheDiskCacheUnderTheSameName) {
    auto cache = TQDiskCache::sharedDiskCache();
    // The disk cache needs its own "fonts" scope; the one added in SetUp belongs to the store
    // alone.
    ASSERT_TRUE(cache->addScope(std::string("fonts")));
    const URL font = url(std::string(kBase) + "/font/7/Hand.otf");
    ASSERT_TRUE(cache->setData_forRemoteURL_scope(bytes("font bytes"), font, std::string("fonts")));
    // Taken before the migration, as the test needs the old location after the file has left it.
    const fs::path source = *cache->pathForRemoteURL_scope(font, std::string("fonts"));

    SPXDiskData::migrateTextData(font);
    const fs::path target = *store_->pathForRemoteURL_scope(font, std::string("fonts"));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readFile(target), "font bytes");
    // File name and one-digit subfolder both survive the move, so the same URL finds the font in
    // the store without any renaming.
    EXPECT_EQ(target.filename(), source.filename());
    EXPECT_EQ(target.parent_path().filename(), source.parent_path().filename());

    // A font already in the store: both files stay as they are.
    ASSERT_TRUE(cache->setData_forRemoteURL_scope(bytes("stale copy"), font, std::string("fonts")));
    SPXDiskData::migrateTextData(font);
    // The second setData put a new file at the old path, which is why source can be read again.
    // The store's copy wins and the leftover is not deleted.
    EXPECT_EQ(readFile(source), "stale copy");
    EXPECT_EQ(readFile(target), "font bytes");
}

TEST_F(SPXDiskDataTest, HistoryMovesToApplicationSupportWithoutOverwriting) {
    const fs::path source = fs::path(Sandbox::current().caches()) / "snapora";
    const fs::path target = fs::path(Sandbox::current().applicationSupport()) / "snapora";

    SPXDiskData::migrateHistoryData();
    EXPECT_FALSE(fs::exists(target)) << "nothing to move, nothing made";

    writeFile(source / "stamp_history" / "used.plist", "history");
    SPXDiskData::migrateHistoryData();
    // The whole "snapora" folder moves, not just the files in it.
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readFile(target / "stamp_history" / "used.plist"), "history");

    // A second run finding a history on both sides keeps both rather than deleting one.
    writeFile(source / "stamp_history" / "used.plist", "newer");
    SPXDiskData::migrateHistoryData();
    EXPECT_EQ(readFile(target / "stamp_history" / "used.plist"), "history");
    EXPECT_EQ(readFile(source / "stamp_history" / "used.plist"), "newer");
}

// The text divides by 1024 only while the value is above 1024, and GB is the last unit. So 1024
// stays "1024.00 B", 1536 becomes 1536 / 1024 = "1.50 KB", and 2048 GB is not raised any further.
TEST(SPXDiskSpaceTest, TextRisesThroughTheUnits) {
    struct Row {
        double bytes;
        const char* text;
    };
    const Row rows[] = {
        {0, "0.00 B"},
        {1024, "1024.00 B"},
        {1536, "1.50 KB"},
        {5.0 * 1024 * 1024, "5.00 MB"},
        {3.0 * 1024 * 1024 * 1024, "3.00 GB"},
        {2048.0 * 1024 * 1024 * 1024, "2048.00 GB"},
    };
    for (const auto& row : rows) EXPECT_EQ(SPXDiskSpace::textForBytes(row.bytes), row.text) << row.bytes;

    const auto space = SPXDiskSpace::sharedDiskSpace();
    // Free space differs between machines, so only its being above zero and the ratio between two
    // units are checked.
    EXPECT_GT(space->availableBytes(), 0u);
    EXPECT_DOUBLE_EQ(space->availableMBytes() * 1024, space->availableKBytes());
}
