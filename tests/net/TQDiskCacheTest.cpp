/*
 * Exercises the disk cache through its shared object and then checks the real files it leaves
 * behind. The fixture installs two resource bases first and builds the cache after them, so each
 * test starts with known URL rules and a newly made cache. Tests store, move, remove, empty or
 * expire items through the cache and compare the results with paths computed from the digest rule
 * or with files read directly. A scope has to be known to the cache before an item can be stored
 * in it. Forged file times make visible which calls touch a file and which files expiry picks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "net/TQDiskCache.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::URL;
using platform::foundation::sha256Hex;
using snapora::testing::LogCapture;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

constexpr const char* kBase = "http://cdn.example.com/res";
constexpr const char* kPreviousBase = "http://old-cdn.example.com/res";

// The parse result is dereferenced without a check, so the text has to be a parsable URL.
URL url(const std::string& text) { return *URL::URLWithString(text); }
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// Where a file must lie, worked out from the layout rule alone.
fs::path expectedPath(const std::string& scope, const std::string& hex) {
    // A digest ending in "a" in scope "campaigns" gives caches/TQDiskCache/campaigns/a/<digest>. A
    // scope with a slash, such as "TQURLImage/Stamp", becomes two nested folders. The digest must
    // not be empty, because back() reads its last character.
    return fs::path(platform::foundation::Sandbox::current().caches()) / "TQDiskCache" / scope /
           std::string(1, hex.back()) / hex;
}

// Works in whole seconds. The fraction is dropped, which can shift a comparison by up to a second,
// so callers compare with a tolerance.
double modificationTime(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<double>(info.st_mtim.tv_sec);
}

double accessTime(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<double>(info.st_atim.tv_sec);
}

// ASSERT_EQ returns from this helper alone when it fails; the calling test is marked as failed but
// runs on.
void setTimesToLongAgo(const fs::path& path) {
    // The access time and the modification time get the same old value, so a later check can tell
    // for each one whether the cache renewed it.
    const struct utimbuf times {1000000000, 1000000000};  // 2001
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Uses the system clock because file times count from the same epoch; a steady clock has an
// arbitrary start and could not be compared with them.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class TQDiskCacheTest : public ::testing::Test {
protected:
    // The bases are installed before the cache object is made, so whatever it reads from the
    // configuration, at creation or later, is the test's own value.
    void SetUp() override {
        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = kBase;
        configuration.previousResourceBase = kPreviousBase;
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        // Dropping the old shared object makes the next call build a new one, which scans the
        // cache folder again for scopes.
        TQDiskCache::resetForTesting();
        cache_ = TQDiskCache::sharedDiskCache();
    }
    // Puts the process-wide state back, so that suites running later do not inherit these bases or
    // this cache object.
    void TearDown() override {
        TQDiskCache::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
    }

    // A second owner of the shared object. A test that resets the cache has to fetch it again, or
    // it would go on using the old one.
    std::shared_ptr<TQDiskCache> cache_;
};

}  // namespace

TEST_F(TQDiskCacheTest, FileNameIsTheDigestOfTheURLWithTheResourceBaseNormalised) {
    // Without this registration pathForRemoteURL_scope would give no path for the scope.
    ASSERT_TRUE(cache_->addScope(std::string("TQURLImage/Stamp")));
    struct Row {
        const char* note;
        std::string url;
        // Written by hand so that the expected digest does not depend on the normalising code
        // under test.
        std::string key;  // the cache key, written out by hand
    };
    const Row rows[] = {
        {"current base", std::string(kBase) + "/stamp/1/a_i.png", "http://stamp/1/a_i.png"},
        {"previous base maps to the same key", std::string(kPreviousBase) + "/stamp/1/a_i.png",
         "http://stamp/1/a_i.png"},
        {"foreign host is hashed as it is", "http://elsewhere.example.org/stamp/1/a_i.png",
         "http://elsewhere.example.org/stamp/1/a_i.png"},
        {"only the first occurrence is replaced", std::string(kBase) + "/x?from=" + kBase + "/y",
         std::string("http://x?from=") + kBase + "/y"},
        {"the current base wins over the previous one", std::string(kPreviousBase) + "/a?b=" + kBase + "/c",
         std::string(kPreviousBase) + "/a?b=http://c"},
        {"escaped blank stays in the key", std::string(kBase) + "/font/3/My%20Font.ttf", "http://font/3/My%20Font.ttf"},
        {"a URL ending with the base loses the base alone", std::string("http://proxy.example/?u=") + kBase,
         "http://proxy.example/?u=http://"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        const auto path = cache_->pathForRemoteURL_scope(url(row.url), std::string("TQURLImage/Stamp"));
        // Stops the test before the optional path is dereferenced below.
        ASSERT_TRUE(path);
        EXPECT_EQ(fs::path(*path), expectedPath("TQURLImage/Stamp", sha256Hex(row.key)));
    }
}

TEST_F(TQDiskCacheTest, ScopesGetSixteenLowerCaseBucketsAndFilesLandInTheLastDigitsBucket) {
    ASSERT_TRUE(cache_->addScope(std::string("campaigns")));
    std::set<std::string> buckets;
    // The iterator does not descend, so the set holds the direct children of the scope folder,
    // which are the buckets.
    for (const auto& entry : fs::directory_iterator(fs::path(cache_->pathForScope(std::string("campaigns"))))) {
        EXPECT_TRUE(entry.is_directory());
        buckets.insert(entry.path().filename().string());
    }
    // One bucket for each possible last hex digit. Lower case matters because the digest's last
    // character is used as the folder name unchanged.
    EXPECT_EQ(buckets, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d",
                                              "e", "f"}));

    // Find an item whose digest ends in "a", by the digest alone.
    std::string id;
    // Tries numbers until a digest ends in "a", about one in sixteen. A letter is chosen because a
    // digit could not show whether the bucket name has the right case.
    for (int i = 0; id.empty(); ++i) {
        if (sha256Hex("http://campaign/" + std::to_string(i) + "/b.png").back() == 'a') id = std::to_string(i);
    }
    const std::string hex = sha256Hex("http://campaign/" + id + "/b.png");
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes("banner"), url(std::string(kBase) + "/campaign/" + id + "/b.png"),
                                                   std::string("campaigns")));
    EXPECT_EQ(readFile(expectedPath("campaigns", hex)), "banner");
    EXPECT_EQ(expectedPath("campaigns", hex).parent_path().filename(), "a");
}

TEST_F(TQDiskCacheTest, ScopeRegistrationRules) {
    EXPECT_TRUE(cache_->isValidScope(std::nullopt)) << "default is registered at creation";
    // No scope means "default" here, which already exists, so both this call and the one naming it
    // return false.
    EXPECT_FALSE(cache_->addScope(std::nullopt));
    EXPECT_FALSE(cache_->addScope(std::string("default")));

    ASSERT_TRUE(cache_->addScope(std::string("Skin")));
    // One bucket serves as a probe: if a repeated registration built folders again, the deleted
    // "7" would come back.
    const fs::path bucket = fs::path(cache_->pathForScope(std::string("Skin"))) / "7";
    fs::remove(bucket);
    EXPECT_FALSE(cache_->addScope(std::string("Skin")));
    EXPECT_FALSE(fs::exists(bucket)) << "a second registration creates nothing";

    const URL item = url(std::string(kBase) + "/stamp/9/x.png");
    EXPECT_FALSE(cache_->pathForRemoteURL_scope(item, std::string("fonts"))) << "unregistered scope";
    EXPECT_FALSE(cache_->pathForRemoteURL_scope(std::nullopt, std::string("Skin")));
    // A missing scope falls back to "default" for paths, unlike an unknown scope name, which gives
    // no path.
    EXPECT_EQ(fs::path(*cache_->pathForRemoteURL_scope(item, std::nullopt)),
              expectedPath("default", sha256Hex("http://stamp/9/x.png")));
    // A refused write reports false: first for a scope nobody registered, then for missing data.
    EXPECT_FALSE(cache_->setData_forRemoteURL_scope(bytes("x"), item, std::string("fonts")));
    EXPECT_FALSE(cache_->setData_forRemoteURL_scope(std::nullopt, item, std::nullopt));
}

TEST_F(TQDiskCacheTest, ReadsReturnTheBytesAndTouchTheAccessTimes) {
    const URL item = url(std::string(kBase) + "/stamp/1/a.png");
    // Asked before anything is stored, so a miss has to read as no data and not as an empty block.
    EXPECT_FALSE(cache_->dataForRemoteURL_scope(item, std::nullopt));
    EXPECT_FALSE(cache_->isCachedForRemoteURL_scope(item, std::nullopt));
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes("payload"), item, std::nullopt));
    EXPECT_TRUE(cache_->isCachedForRemoteURL_scope(item, std::nullopt));

    const fs::path path = *cache_->pathForRemoteURL_scope(item, std::nullopt);
    // Backdates the file so that a renewed time can only come from the read that follows.
    setTimesToLongAgo(path);
    EXPECT_EQ(cache_->dataForRemoteURL_scope(item, std::nullopt), bytes("payload"));
    EXPECT_NEAR(accessTime(path), nowSeconds(), 5);
    // Reading a file does not change its modification time, so a fresh value shows that the cache
    // sets the times itself.
    EXPECT_NEAR(modificationTime(path), nowSeconds(), 5);

    // Images: stored as PNG, read back decoded; undecodable bytes read as no image and leave
    // the times alone.
    auto bitmap = platform::graphics::Bitmap::createFilled(3, 2, 0xFF336699);
    // Three pixels wide and two high; the width is checked again after the round trip through PNG.
    ASSERT_TRUE(bitmap);
    const URL picture = url(std::string(kBase) + "/stamp/1/b.png");
    ASSERT_TRUE(cache_->setImage_forRemoteURL_scope(platform::graphics::Image::imageWithCGImage(bitmap), picture,
                                                    std::nullopt));
    const fs::path picturePath = *cache_->pathForRemoteURL_scope(picture, std::nullopt);
    setTimesToLongAgo(picturePath);
    const auto image = cache_->imageForRemoteURL_scope(picture, std::nullopt);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 3);
    EXPECT_NEAR(accessTime(picturePath), nowSeconds(), 5);

    // The stored bytes spell "payload", which is no image. The times are set back again because
    // the earlier read renewed them.
    setTimesToLongAgo(path);
    EXPECT_FALSE(cache_->imageForRemoteURL_scope(item, std::nullopt));
    // (The kernel may move the access time of a read by itself, never the modification time.)
    EXPECT_LT(modificationTime(path), nowSeconds() - 3600);
}

TEST_F(TQDiskCacheTest, WritesAreAtomicForReadersOnOtherThreads) {
    const URL item = url(std::string(kBase) + "/stamp/2/big.png");
    // Each version consists of a single repeated letter, so a mixture or a short read differs from
    // both.
    const Data first(256 * 1024, 'a');
    const Data second(256 * 1024, 'b');
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(first, item, std::nullopt));
    const fs::path path = *cache_->pathForRemoteURL_scope(item, std::nullopt);

    // A reader that opened the old file keeps reading the whole old file.
    std::ifstream opened(path, std::ios::binary);
    // Replacing the file by a rename leaves an already open descriptor on the old content, while
    // rewriting it in place would show through to this reader.
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(second, item, std::nullopt));
    // The stream was opened before the second write but is read after it, which is the order that
    // tells the two ways of writing apart.
    const Data old((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(old == first) << "the open file changed under its reader";

    // Readers racing a writer see one whole version or the other, never a mixture or a part.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            // A missing file counts as torn too, so there may be no moment between two versions
            // when the path is empty.
            const auto data = cache_->dataForRemoteURL_scope(item, std::nullopt);
            if (!data || (*data != first && *data != second)) ++torn;
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Round 0 stores the second version again, which is already there; from round 1 on the
        // versions alternate, so 99 of the 100 writes change the content.
        ASSERT_TRUE(cache_->setData_forRemoteURL_scope(i % 2 ? first : second, item, std::nullopt));
    }
    // Has to come before join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    std::size_t filesInBucket = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) ++filesInBucket;
    EXPECT_EQ(filesInBucket, 1u) << "no temporary file is left beside the cached one";
}

TEST_F(TQDiskCacheTest, FinishedDownloadsAreMovedIntoPlace) {
    LogCapture logs;
    const URL item = url(std::string(kBase) + "/frame/4/f.png");
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes("older"), item, std::nullopt));
    const fs::path cached = *cache_->pathForRemoteURL_scope(item, std::nullopt);
    const fs::path download = fs::path(platform::foundation::Sandbox::current().tmp()) / "LoadingURL.abc123";

    // The download file has not been created yet, so this is the case of a missing source.
    EXPECT_FALSE(cache_->setFileWithPath_forRemoteURL_scope(download.string(), item, std::nullopt));
    EXPECT_TRUE(logs.lines().empty()) << "a missing download is not logged";

    // An empty download is refused and logged, and the older cached file survives it.
    writeFile(download, "");
    EXPECT_FALSE(cache_->setFileWithPath_forRemoteURL_scope(download.string(), item, std::nullopt));
    EXPECT_TRUE(logs.contains("-[TQDiskCache(SPXAdditions) setFileWithPath:forRemoteURL:scope:] file length error: (null)"));
    EXPECT_EQ(readFile(cached), "older");

    writeFile(download, "newer");
    // "Skin" is not registered in this test. A refused move leaves the download where it was, so
    // the caller still owns it.
    EXPECT_FALSE(cache_->setFileWithPath_forRemoteURL_scope(download.string(), item, std::string("Skin")));
    EXPECT_FALSE(cache_->setFileWithPath_forRemoteURL_scope(download.string(), std::nullopt, std::nullopt));
    EXPECT_TRUE(fs::exists(download));

    // Success moves the file: the older content is replaced and the source path is gone.
    EXPECT_TRUE(cache_->setFileWithPath_forRemoteURL_scope(download.string(), item, std::nullopt));
    EXPECT_EQ(readFile(cached), "newer");
    EXPECT_FALSE(fs::exists(download));
}

TEST_F(TQDiskCacheTest, RemovalWithoutScopeRemovesFromTheStampScope) {
    ASSERT_TRUE(cache_->addScope(std::string("TQURLImage/Stamp")));
    const URL item = url(std::string(kBase) + "/stamp/5/s.png");
    // The same URL is stored in two scopes, giving two independent files with the same name.
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes("stamp"), item, std::string("TQURLImage/Stamp")));
    ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes("plain"), item, std::nullopt));

    // Removal reads a missing scope as "TQURLImage/Stamp", whereas paths, reads and writes read it
    // as "default". The copy in "default" therefore stays, and a second removal finds nothing.
    EXPECT_TRUE(cache_->removeDataForRemoteURL_scope(item, std::nullopt));
    EXPECT_FALSE(cache_->isCachedForRemoteURL_scope(item, std::string("TQURLImage/Stamp")));
    EXPECT_TRUE(cache_->isCachedForRemoteURL_scope(item, std::string("default")));
    EXPECT_FALSE(cache_->removeDataForRemoteURL_scope(item, std::nullopt)) << "no file left";
    EXPECT_FALSE(cache_->removeDataForRemoteURL_scope(item, std::string("fonts"))) << "unregistered scope";
}

TEST_F(TQDiskCacheTest, EmptyingMovesTheScopeAsideEvenTwiceInOneSecond) {
    ASSERT_TRUE(cache_->addScope(std::string("TQURLImage")));
    // The folder of this scope lies inside that of "TQURLImage", so moving the outer one aside
    // takes it along.
    ASSERT_TRUE(cache_->addScope(std::string("TQURLImage/Frame")));
    const URL item = url(std::string(kBase) + "/frame/1/t.png");
    const fs::path tmp = platform::foundation::Sandbox::current().tmp();

    // The two rounds normally fall within one second, so a name made of the seconds alone would
    // clash. The round's name is also the stored content, which tells the two moved folders apart.
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes(round), item, std::string("TQURLImage")));
        cache_->emptyScope(std::string("TQURLImage"));
        EXPECT_TRUE(cache_->isValidScope(std::string("TQURLImage")));
        EXPECT_FALSE(cache_->isCachedForRemoteURL_scope(item, std::string("TQURLImage")));
        EXPECT_TRUE(cache_->contentsOfScope(std::string("TQURLImage")).empty());
        // Writers carry on at once, in the scope and in the scope nested in it.
        EXPECT_TRUE(cache_->setData_forRemoteURL_scope(bytes("again"), item, std::string("TQURLImage/Frame")));
    }

    // The old files sit in tmp under names made of the seconds since 1970.
    std::set<std::string> aside;
    for (const auto& entry : fs::directory_iterator(tmp)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_not_of("0123456789-"), std::string::npos) << name;
        // The part before the hyphen is the time in seconds. Without a hyphen find returns npos
        // and substr takes the whole name.
        EXPECT_NEAR(std::stod(name.substr(0, name.find('-'))), nowSeconds(), 60);
        // A digest has 64 hex digits, so substr(63) is the last one and names the bucket. The
        // moved folder keeps its inner layout.
        const auto movedFile = entry.path() / sha256Hex("http://frame/1/t.png").substr(63) / sha256Hex("http://frame/1/t.png");
        aside.insert(readFile(movedFile));
    }
    // Finding both contents proves that the second move did not overwrite or merge with the first.
    EXPECT_EQ(aside, (std::set<std::string>{"first", "second"}));
}

TEST_F(TQDiskCacheTest, FoldersFoundAtStartAreScopesWithoutBuckets) {
    const fs::path leftover = fs::path(cache_->cacheDirectory()) / "leftover";
    // Made before the reset, because folders are picked up when the cache object is created.
    fs::create_directories(leftover / "nested");
    TQDiskCache::resetForTesting();
    cache_ = TQDiskCache::sharedDiskCache();

    EXPECT_TRUE(cache_->isValidScope(std::string("leftover")));
    EXPECT_FALSE(cache_->isValidScope(std::string("leftover/nested"))) << "nested folders are not scanned";
    EXPECT_FALSE(fs::exists(leftover / "0"));

    LogCapture logs;
    const URL item = url("http://elsewhere.example.org/x.png");
    // The scope is valid, but its folder has no buckets, so the write itself fails and is logged.
    EXPECT_FALSE(cache_->setData_forRemoteURL_scope(bytes("x"), item, std::string("leftover")));
    EXPECT_TRUE(logs.contains("-[TQDiskCache setData:forRemoteURL:scope:] write error: "));

    // Emptying builds the folder anew with its buckets, which is why the same write succeeds
    // afterwards.
    cache_->emptyScope(std::string("leftover"));
    EXPECT_TRUE(cache_->setData_forRemoteURL_scope(bytes("x"), item, std::string("leftover")));
}

TEST_F(TQDiskCacheTest, SharedCacheIsOneObject) {
    // Allocating and copying both hand back the shared object instead of a second one.
    EXPECT_EQ(TQDiskCache::allocWithZone(), cache_);
    EXPECT_EQ(cache_->copyWithZone(), cache_);
    EXPECT_EQ(fs::path(cache_->cacheDirectory()),
              fs::path(platform::foundation::Sandbox::current().caches()) / "TQDiskCache");
}

TEST_F(TQDiskCacheTest, ExpiryDeletesOldFilesThenTrimsToTheItemLimit) {
    // The limit belongs to the scope and is given at registration; the expiry call below does not
    // repeat it.
    ASSERT_TRUE(cache_->addScope_itemMaxCount(std::string("TQURLImage/Font"), 5));
    const std::string scope = "TQURLImage/Font";
    std::vector<fs::path> paths;
    for (int i = 0; i < 6; ++i) {
        const URL item = url(std::string(kBase) + "/font/" + std::to_string(i) + "/p.png");
        ASSERT_TRUE(cache_->setData_forRemoteURL_scope(bytes("p"), item, scope));
        paths.push_back(*cache_->pathForRemoteURL_scope(item, scope));
    }
    // File 0 is older than the limit date; the rest were read in order 1..5 afterwards.
    const auto now = static_cast<time_t>(nowSeconds());
    for (int i = 0; i < 6; ++i) {
        // File 0 is two hours old, beyond the limit date of one hour ago. Files 1 to 5 lie between
        // 599 and 595 seconds back, one second apart, so their order is definite.
        const time_t when = i == 0 ? now - 7200 : now - 600 + i;
        const struct utimbuf times {when, when};
        ASSERT_EQ(::utime(paths[i].c_str(), &times), 0);
    }

    cache_->emptyScope_before_duration(scope, platform::foundation::Date::now().addingTimeInterval(-3600), 0);
    // Limit 5 keeps 4: the old file by age, then the least recently read one (1) by count.
    const auto deadline = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
    // The files may disappear after the call has returned, so the test polls until both are gone
    // or the deadline passes.
    while ((fs::exists(paths[0]) || fs::exists(paths[1])) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[1]));
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(fs::exists(paths[i])) << i;
    // Five files are left after the deletion by age, which equals the limit, and still one more
    // goes: trimming ends below the limit, not at it.
    EXPECT_EQ(cache_->contentsOfScope(scope).size(), 4u);
}
