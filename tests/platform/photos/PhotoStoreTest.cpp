#include "platform/photos/PhotoStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <map>
#include <mutex>
#include <functional>
#include <thread>

#include <sqlite3.h>

#include "PhotoFixtures.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/SQLiteGuard.h"
#include "support/SQLiteJournals.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using namespace snapora::testing::photos;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::Value;
using snapora::testing::LogCapture;
using snapora::testing::makeTempDir;

class PhotoStoreTest : public ::testing::Test {
protected:
    fs::path root = makeTempDir("library");
    std::shared_ptr<PhotoStore> store = std::make_shared<PhotoStore>(root);

    // The library's visible files (no index, nothing staged).
    std::vector<std::string> visibleFiles() const {
        auto names = filesBelow(root);
        std::erase_if(names, [](const std::string& n) { return n.front() == '.'; });
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PhotoStoreTest, ImportedPhotoLandsOnceWithItsIdentifierAndFacts) {
    Data photo = makeJpeg(40, 30, shotProperties("2014:12:31 13:05:09", 35.5, -139.25));
    std::vector<AssetRecord> added;
    ASSERT_FALSE(store->importItems({ImportItem{"FIXED-ID/L0/001", photo, "velmo20141231130509.JPG"}}, &added));

    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].localIdentifier, "FIXED-ID/L0/001");
    EXPECT_EQ(visibleFiles(), std::vector<std::string>{"velmo20141231130509.JPG"});
    EXPECT_EQ(snapora::testing::readFile(root / "velmo20141231130509.JPG"), std::string(photo.begin(), photo.end()));
    EXPECT_TRUE(filesBelow(root / PhotoStore::kStagingFolderName).empty());

    auto assets = store->assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].localIdentifier, "FIXED-ID/L0/001");
    EXPECT_EQ(assets[0].pixelWidth(), 40);
    EXPECT_EQ(assets[0].pixelHeight(), 30);
    EXPECT_EQ(assets[0].uti, "public.jpeg");
    ASSERT_TRUE(assets[0].location);
    EXPECT_NEAR(assets[0].location->latitude, 35.5, 1e-6);
    EXPECT_NEAR(assets[0].location->longitude, -139.25, 1e-6);

    // A later process finds the same identifier in the index.
    PhotoStore again(root);
    ASSERT_EQ(again.assets().size(), 1u);
    EXPECT_EQ(again.assets()[0].localIdentifier, "FIXED-ID/L0/001");
}

TEST_F(PhotoStoreTest, FolderContentsBecomeAssetsAndAlbums) {
    writeBytes(root / "new.jpg", makeJpeg(20, 10, shotProperties("2013:05:01 10:00:00", 1, 2)));
    writeBytes(root / "Trip" / "day1" / "old.JPG", makeJpeg(20, 10, shotProperties("2012:05:01 10:00:00", 1, 2)));
    writeBytes(root / "turned.jpg",
               makeJpeg(20, 10, {{"Orientation", 6}, {"{Exif}", Dictionary{{"DateTimeOriginal", "2013:06:01 10:00:00"}}}}));
    writeBytes(root / ".hidden" / "secret.jpg", makeJpeg(8, 8));
    writeBytes(root / "notes.txt", Data{'h', 'i'});

    auto assets = store->assets();
    std::vector<std::string> paths;
    for (const auto& a : assets) paths.push_back(a.relativePath);
    // Oldest first by the EXIF date.
    EXPECT_EQ(paths, (std::vector<std::string>{"Trip/day1/old.JPG", "new.jpg", "turned.jpg"}));
    EXPECT_EQ(assets[2].pixelWidth(), 10);  // EXIF orientation 6: shown a quarter turned
    EXPECT_EQ(assets[2].pixelHeight(), 20);

    auto albums = store->albums();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0].title, "Trip");
    EXPECT_EQ(assets[0].albumIdentifier, albums[0].localIdentifier);
    EXPECT_EQ(assets[1].albumIdentifier, "");

    // A file removed by hand leaves the library; the others keep their identifiers.
    std::string kept = assets[1].localIdentifier;
    fs::remove(root / "turned.jpg");
    auto after = store->assets();
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(store->assetWithIdentifier(kept)->relativePath, "new.jpg");
}

// Files named as photos whose bytes are no picture the app reads are not listed (never a photo
// of "0 x 0"); a photo whose header reads but whose picture is cut short is listed, for its
// viewers to say it cannot be opened. A listed photo overwritten by such bytes goes.
TEST_F(PhotoStoreTest, FilesNamedAsPhotosThatAreNoPicturesAreNotListed) {
    const Data good = makeJpeg(300, 200);
    writeBytes(root / "good.jpg", good);
    writeBytes(root / "text.jpg", Data{'j', 'u', 's', 't', ' ', 's', 'o', 'm', 'e', ' ', 't', 'e', 'x', 't', ' ', 'h', 'e', 'r', 'e', '\n'});
    writeBytes(root / "signature-only.jpg", Data{0xFF, 0xD8, 0xFF, 0x00, 0x01});
    writeBytes(root / "empty.png", Data{});
    writeBytes(root / "Album" / "cut.jpg", Data(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    writeBytes(root / "Album" / "was-a-photo.png", makeTransparentPng(8, 8));

    const auto listed = [&] {
        std::vector<std::string> paths;
        for (const auto& a : store->assets()) paths.push_back(a.relativePath);
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"Album/cut.jpg", "Album/was-a-photo.png", "good.jpg"}));
    const auto assets = store->assets();
    const auto cut = std::find_if(assets.begin(), assets.end(), [](const AssetRecord& a) { return a.relativePath == "Album/cut.jpg"; });
    ASSERT_NE(cut, assets.end());
    EXPECT_EQ(cut->pixelWidth(), 300);

    writeBytes(root / "Album" / "was-a-photo.png", Data{'n', 'o', 't', ' ', 'a', 'n', 'y', ' ', 'm', 'o', 'r', 'e'});
    store->refresh();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Album/cut.jpg", "good.jpg"}));
}

// A file named as a photo that is no picture is read once per change of that file, not at every
// walk of a folder of many: ten walks read neither of the two again (nor log about them again);
// rewritten, each is read once more, and one rewritten into a photo is listed.
TEST_F(PhotoStoreTest, AnUnreadableFileIsReadOncePerChangeOfThatFile) {
    constexpr int kPhotos = 60;
    for (int i = 0; i < kPhotos; ++i) writeBytes(root / "Album" / ("p" + std::to_string(i) + ".jpg"), makeJpeg(8, 8));
    writeBytes(root / "Album" / "text.jpg", Data{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    writeBytes(root / "signature-only.jpg", Data{0xFF, 0xD8, 0xFF, 0x00, 0x01});
    LogCapture log;
    ASSERT_EQ(store->assets().size(), static_cast<std::size_t>(kPhotos));
    const auto readAtFirst = store->filesReadForTesting();
    EXPECT_EQ(readAtFirst, kPhotos + 2);
    const auto logged = [&] {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("not a readable") != std::string::npos; });
    };
    const auto loggedAtFirst = logged();
    for (int pass = 0; pass < 10; ++pass) store->refresh();
    EXPECT_EQ(store->filesReadForTesting(), readAtFirst);
    EXPECT_EQ(logged(), loggedAtFirst);

    writeBytes(root / "Album" / "text.jpg", Data{'s', 't', 'i', 'l', 'l', ' ', 'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    writeBytes(root / "signature-only.jpg", makeJpeg(8, 8));
    for (int pass = 0; pass < 10; ++pass) store->refresh();
    EXPECT_EQ(store->filesReadForTesting(), readAtFirst + 2);
    EXPECT_EQ(store->assets().size(), static_cast<std::size_t>(kPhotos + 1));
}

// Reads are spared the walk of the folder only while its watch has seen everything since the
// last walk: a library folder made after a read, or removed and made again, or first watched for
// an observer after files came, is walked at the next read, and files added by hand show up at
// once, unannounced.
TEST_F(PhotoStoreTest, FilesAddedByHandShowUpAtTheNextRead) {
    fs::remove_all(root);
    EXPECT_TRUE(store->assets().empty());
    writeBytes(root / "made-later.jpg", makeJpeg(8, 8));
    EXPECT_EQ(store->assets().size(), 1u);
    ASSERT_TRUE(store->isWatchingFolder());
    writeBytes(root / "Album" / "added.jpg", makeJpeg(8, 8));
    EXPECT_EQ(store->assets().size(), 2u);
    fs::remove(root / "made-later.jpg");
    EXPECT_EQ(store->assets().size(), 1u);

    // A watch started by an observer, after files came and before the next read.
    fs::remove_all(root);
    auto observed = std::make_shared<PhotoStore>(root);
    EXPECT_TRUE(observed->assets().empty());
    writeBytes(root / "before-the-observer.jpg", makeJpeg(8, 8));
    struct Quiet : StoreObserver {
        void photoStoreDidChange(const StoreChange&) override {}
    };
    auto observer = std::make_shared<Quiet>();
    observed->addObserver(observer);
    ASSERT_TRUE(observed->isWatchingFolder());
    EXPECT_EQ(observed->assets().size(), 1u);
    observed->removeObserver(observer.get());

    fs::remove_all(root);
    writeBytes(root / "after-the-folder-was-made-again.jpg", makeJpeg(8, 8));
    const auto assets = store->assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].relativePath, "after-the-folder-was-made-again.jpg");
    writeBytes(root / "into-the-new-folder.jpg", makeJpeg(8, 8));
    EXPECT_EQ(store->assets().size(), 2u);
}

TEST_F(PhotoStoreTest, ImportsNeverReplaceAFileOfTheSameName) {
    Data existing = makeJpeg(10, 10);
    writeBytes(root / "a.JPG", existing);
    std::vector<AssetRecord> added;
    ASSERT_FALSE(store->importItems({ImportItem{"", makeJpeg(12, 12), "a.JPG"}, ImportItem{"", makeJpeg(14, 14), "a.JPG"},
                                     ImportItem{"", makeJpeg(16, 16), ""}, ImportItem{"", makeJpeg(16, 16), "b.txt"}},
                                    &added));
    EXPECT_EQ(visibleFiles(), (std::vector<std::string>{"IMG_0001.JPG", "a-2.JPG", "a-3.JPG", "a.JPG", "b.txt.JPG"}));
    EXPECT_EQ(snapora::testing::readFile(root / "a.JPG"), std::string(existing.begin(), existing.end()));
    EXPECT_EQ(store->assets().size(), 5u);
}

// A photo is staged in a file only its owner may read (as mkstemp makes it); the placed photo
// must have the permissions any new file of the person gets, as their umask says.
TEST_F(PhotoStoreTest, ImportedPhotosTakeThePermissionsTheUmaskGives) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    const mode_t before = ::umask(022);
    for (const Case& c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask);
        ::umask(c.umask);
        std::vector<AssetRecord> added;
        const auto failure = store->importItems({ImportItem{"", makeJpeg(10, 10), ""}}, &added);
        ::umask(022);
        ASSERT_FALSE(failure);
        ASSERT_EQ(added.size(), 1u);
        struct stat st{};
        ASSERT_EQ(::stat((root / added[0].relativePath).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
    }
    ::umask(before);
}

TEST_F(PhotoStoreTest, FailedImportsLeaveTheLibraryAsItWas) {
    Data good = makeJpeg(10, 10);
    Data truncatedHeader(good.begin(), good.begin() + 20);
    fs::path blocker = makeTempDir("blocker") / "file";
    writeBytes(blocker, Data{1});

    struct Case {
        const char* name;
        fs::path root;
        std::vector<ImportItem> items;
        std::string domain;
    } cases[] = {
        {"bytes that are no image", root, {ImportItem{"", good, "ok.JPG"}, ImportItem{"", Data{'n', 'o'}, "x.JPG"}},
         kPhotosErrorDomain},
        {"a JPEG cut inside its header", root, {ImportItem{"", truncatedHeader, "x.JPG"}}, kPhotosErrorDomain},
        {"a library folder below a file", blocker / "Pictures", {ImportItem{"", good, "x.JPG"}},
         platform::foundation::kCocoaErrorDomain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoStore library(c.root);
        LogCapture log;
        auto error = library.importItems(c.items);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, c.domain);
        auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("Photo library") != std::string::npos; }),
                  1);
        EXPECT_TRUE(library.assets().empty());
        EXPECT_TRUE(filesBelow(c.root / PhotoStore::kStagingFolderName).empty());
    }
    EXPECT_TRUE(visibleFiles().empty());
}

TEST_F(PhotoStoreTest, AFullDiskLeavesNoHalfWrittenFile) {
    Data photo = makeJpeg(400, 400);
    ASSERT_GT(photo.size(), 3000u);
    // File-size limit of this test process: writes beyond it fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto error = store->importItems({ImportItem{"", photo, "big.JPG"}});
    setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, platform::foundation::kCocoaErrorDomain);
    EXPECT_TRUE(visibleFiles().empty());
    EXPECT_TRUE(filesBelow(root / PhotoStore::kStagingFolderName).empty());
}

TEST_F(PhotoStoreTest, ADamagedIndexStartsAfreshAndKeepsTheFiles) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    std::string before = store->assets().at(0).localIdentifier;
    snapora::testing::writeFile(root / PhotoStore::kIndexFileName, "bplist00 not really");

    LogCapture log;
    PhotoStore reopened(root);
    auto assets = reopened.assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_NE(assets[0].localIdentifier, before);
    EXPECT_TRUE(log.contains("damaged"));
    // The rebuilt index is good again.
    EXPECT_EQ(PhotoStore(root).assets().at(0).localIdentifier, assets[0].localIdentifier);
}

// Runs the call on a thread of its own; one that has not returned within the bound hangs for good
// (nothing can unwind it), so the test process stops there with the reason.
void withinDeadline(const std::string& what, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    auto finished = task.get_future();
    std::thread worker(std::move(task));
    if (finished.wait_for(snapora::testing::kHangTime) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within 30 s\n", what.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    worker.join();
    finished.get();
}

void runOnIndex(const fs::path& index, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(index.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}


// Damage past the index's header, met only when its rows are read: the index starts afresh once,
// and the next launch reads it as a sound one.
TEST_F(PhotoStoreTest, DamageMetWhileReadingTheIndexStartsItAfreshOnce) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    writeBytes(root / "Trip" / "b.jpg", makeJpeg(10, 10));
    ASSERT_EQ(store->assets().size(), 2u);
    store.reset();
    const fs::path index = root / PhotoStore::kIndexFileName;
    long page = 0, size = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(index.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                                         "WHERE name = 'albums'", -1, &query, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        page = sqlite3_column_int(query, 0), size = sqlite3_column_int(query, 1);
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    std::string bytes = snapora::testing::readFile(index);
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(page * size));
    std::fill_n(bytes.begin() + (page - 1) * size, size, '\0');
    snapora::testing::writeFile(index, bytes);

    LogCapture log;
    std::vector<std::string> identifiers;
    {
        PhotoStore reopened(root);
        for (const auto& asset : reopened.assets()) identifiers.push_back(asset.localIdentifier);
    }
    EXPECT_EQ(identifiers.size(), 2u);
    EXPECT_TRUE(log.contains("damaged"));
    // The next launch reads the new index: the same identifiers, no word of damage.
    LogCapture next;
    std::vector<std::string> again;
    for (const auto& asset : PhotoStore(root).assets()) again.push_back(asset.localIdentifier);
    EXPECT_EQ(again, identifiers);
    EXPECT_FALSE(next.contains("damaged"));
}

// An import or deletion killed midway leaves staged files; the next reading of the library removes
// those old enough to be no live process's, and keeps every other file.
TEST_F(PhotoStoreTest, StagedFilesOfAKilledImportGoAtTheNextOpening) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    const fs::path staging = root / PhotoStore::kStagingFolderName;
    fs::create_directories(staging);
    for (const char* name : {"import-Ab12Cd", "delete-0F4C2A9E", "import-young1", "notes.txt"}) {
        writeBytes(staging / name, makeJpeg(4, 4));
    }
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const char* name : {"import-Ab12Cd", "delete-0F4C2A9E", "notes.txt"}) fs::last_write_time(staging / name, old);

    LogCapture log;
    EXPECT_EQ(store->assets().size(), 1u);
    auto left = filesBelow(staging);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"import-young1", "notes.txt"}));
    EXPECT_TRUE(log.contains("removed 2 staged files"));
    EXPECT_EQ(visibleFiles(), std::vector<std::string>{"a.jpg"});
}

TEST_F(PhotoStoreTest, ObserversHearOfInsertionsOnABackgroundThread) {
    struct Observer : StoreObserver {
        std::promise<std::pair<StoreChange, bool>> heard;
        void photoStoreDidChange(const StoreChange& change) override {
            heard.set_value({change, platform::dispatch::isMainThread()});
        }
    };
    auto observer = std::make_shared<Observer>();
    store->addObserver(observer);
    auto future = observer->heard.get_future();
    std::vector<AssetRecord> added;
    ASSERT_FALSE(store->importItems({ImportItem{"", makeJpeg(8, 8), ""}}, &added));

    auto heard = waitFor(future);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->first.inserted, std::vector<std::string>{added[0].localIdentifier});
    EXPECT_FALSE(heard->second);
}

TEST_F(PhotoStoreTest, AnImportWritesItsOwnRowsWhateverTheLibrarySize) {
    // The rows one import of a named and an unnamed photo writes into an empty library...
    Data photo = makeJpeg(8, 8);
    auto rowsForImport = [&](PhotoStore& library) {
        const std::int64_t before = library.indexRowsWrittenForTesting();
        EXPECT_FALSE(library.importItems({ImportItem{"", photo, "named.jpg"}, ImportItem{"", photo, ""}}));
        return library.indexRowsWrittenForTesting() - before;
    };
    const std::int64_t empty = rowsForImport(*store);
    EXPECT_EQ(empty, 3);  // two photos and the next file number

    // ...and into one of 5,000, indexed by a read first.
    fs::path bigRoot = makeTempDir("big-library");
    for (int i = 0; i < 5000; ++i) writeBytes(bigRoot / ("P" + std::to_string(i) + ".jpg"), photo);
    PhotoStore big(bigRoot);
    ASSERT_EQ(big.assets().size(), 5000u);
    EXPECT_EQ(rowsForImport(big), empty);
    EXPECT_EQ(big.assets().size(), 5002u);
}

TEST_F(PhotoStoreTest, AnIndexOfTheOlderFormatIsMovedOverOnceKeepingIdentifiers) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    writeBytes(root / "Trips" / "b.jpg", makeJpeg(10, 10));
    const Value legacy(platform::foundation::Dictionary{
        {"version", 1},
        {"nextNumber", 42},
        {"files", platform::foundation::Dictionary{{"a.jpg", platform::foundation::Dictionary{{"id", "OLD-A/L0/001"}}}}},
        {"albums", platform::foundation::Dictionary{{"Trips", "OLD-TRIPS/L0/001"}}}});
    auto bytes = platform::foundation::PropertyListSerialization::dataWithPropertyList(
        legacy, platform::foundation::PropertyListFormat::Binary);
    ASSERT_TRUE(bytes);
    writeBytes(root / ".snapora-library.plist", *bytes);

    auto a = store->assetWithIdentifier("OLD-A/L0/001");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->relativePath, "a.jpg");
    EXPECT_EQ(a->storedWidth, 10);  // the file was read again, its identifier kept
    ASSERT_TRUE(store->albumWithIdentifier("OLD-TRIPS/L0/001"));
    EXPECT_FALSE(fs::exists(root / ".snapora-library.plist"));

    // Another process finds the same identifiers in the database, and numbering goes on.
    PhotoStore reopened(root);
    EXPECT_TRUE(reopened.assetWithIdentifier("OLD-A/L0/001"));
    std::vector<AssetRecord> added;
    ASSERT_FALSE(reopened.importItems({ImportItem{"", makeJpeg(8, 8), ""}}, &added));
    EXPECT_EQ(added.at(0).relativePath, "IMG_0042.JPG");
}

TEST_F(PhotoStoreTest, AnIndexFromBeforeFractionsOfASecondOpensAndOrdersByTheInstant) {
    // Two shots in one second, the later one first by name, and a photo without EXIF date.
    auto shot = [](const char* subsec) {
        return makeJpeg(8, 8, Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", "2016:03:04 05:06:07"},
                                                               {"SubsecTimeOriginal", subsec}}}});
    };
    writeBytes(root / "A.JPG", shot("800"));
    writeBytes(root / "B.JPG", shot("300"));
    writeBytes(root / "plain.jpg", makeJpeg(8, 8));
    std::map<std::string, std::string> identifiers;
    for (const auto& r : store->assets()) identifiers[r.relativePath] = r.localIdentifier;
    const double plainCreated = store->assetWithIdentifier(identifiers["plain.jpg"])->creationDate.timeIntervalSinceReferenceDate();
    store.reset();

    // The index as the previous format left it: EXIF dates in whole seconds, format 0.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root / PhotoStore::kIndexFileName).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE files SET created = CAST(created AS INTEGER) WHERE path != 'plain.jpg';"
                           "PRAGMA user_version = 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto order = [](PhotoStore& library) {
        std::vector<std::string> paths;
        for (const auto& r : library.assets()) paths.push_back(r.relativePath);
        return paths;
    };
    {
        PhotoStore old(root);
        EXPECT_EQ(order(old), (std::vector<std::string>{"B.JPG", "A.JPG", "plain.jpg"}));
        for (const auto& r : old.assets()) EXPECT_EQ(r.localIdentifier, identifiers[r.relativePath]) << r.relativePath;
        EXPECT_EQ(old.assetWithIdentifier(identifiers["plain.jpg"])->creationDate.timeIntervalSinceReferenceDate(),
                  plainCreated);
        EXPECT_EQ(old.indexRowsWrittenForTesting(), 2);  // the two shots' dates, nothing else
    }
    // The upgrade is kept: the next process reads the instants from the index, writing nothing.
    PhotoStore upgraded(root);
    EXPECT_EQ(order(upgraded), (std::vector<std::string>{"B.JPG", "A.JPG", "plain.jpg"}));
    EXPECT_EQ(upgraded.indexRowsWrittenForTesting(), 0);
    auto a = upgraded.assetWithIdentifier(identifiers["A.JPG"]);
    auto b = upgraded.assetWithIdentifier(identifiers["B.JPG"]);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->creationDate.timeIntervalSinceDate(b->creationDate), 0.5, 1e-6);
}


// ---- What SQLite itself opens, reads and deletes beside the index ----

std::string describeFile(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return "missing";
    if (fs::is_fifo(status)) return "a FIFO";
    return snapora::testing::readFile(path) + "@" + std::to_string(fs::last_write_time(path).time_since_epoch().count());
}

std::size_t linesWith(const LogCapture& log, const std::string& text) {
    std::size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(text) != std::string::npos;
    return count;
}

std::vector<std::string> identifiersOf(PhotoStore& library) {
    std::vector<std::string> identifiers;
    for (const auto& asset : library.assets()) identifiers.push_back(asset.localIdentifier);
    std::sort(identifiers.begin(), identifiers.end());
    return identifiers;
}

// A hot journal beside a sound index names a super-journal: a photo of the library (the file
// other programs write into), a file outside it, or a FIFO. SQLite on its own deletes the photo
// or waits on the FIFO at the next launch; the layer under the index sets the journal aside,
// once, and the index is read as it is: the same photos with the same identifiers.
TEST_F(PhotoStoreTest, AJournalNamingASuperJournalTouchesNothingOutsideTheIndex) {
    const fs::path outside = makeTempDir("outside");
    const struct {
        const char* name;
        std::function<fs::path(const fs::path& library)> make;
    } cases[] = {
        {"a photo of the library", [](const fs::path& library) { return library / "b.jpg"; }},
        {"a file outside the library",
         [&outside](const fs::path&) {
             snapora::testing::writeFile(outside / "sentinel.txt", "not the app's");
             return outside / "sentinel.txt";
         }},
        {"a FIFO",
         [&outside](const fs::path&) {
             fs::remove(outside / "pipe");
             EXPECT_EQ(::mkfifo((outside / "pipe").c_str(), 0600), 0);
             return outside / "pipe";
         }},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const fs::path library = makeTempDir("library");
        writeBytes(library / "a.jpg", makeJpeg(10, 10));
        writeBytes(library / "b.jpg", makeJpeg(12, 12));
        std::vector<std::string> identifiers;
        {
            PhotoStore first(library);
            identifiers = identifiersOf(first);
        }
        ASSERT_EQ(identifiers.size(), 2u);
        const fs::path index = library / PhotoStore::kIndexFileName;
        const fs::path named = hostile.make(library);
        const std::string before = describeFile(named);
        const auto pages = static_cast<std::uint32_t>(fs::file_size(index) / 4096);
        snapora::testing::writeFile(index.string() + "-journal",
                                    snapora::testing::journalNamingSuperJournal(named.string(), pages));

        LogCapture log;
        withinDeadline(std::string("the library's read beside a journal naming ") + hostile.name, [&] {
            PhotoStore reopened(library);
            EXPECT_EQ(identifiersOf(reopened), identifiers) << "the same photos, the same identifiers";
        });
        EXPECT_EQ(describeFile(named), before) << "the file the journal names is neither read away nor deleted";
        EXPECT_EQ(linesWith(log, "names a super-journal"), 1u) << "told once";
        EXPECT_FALSE(log.contains("damaged"));
        std::size_t keptAside = 0;
        for (const auto& entry : fs::directory_iterator(library))
            keptAside += entry.path().filename().string().rfind(std::string(PhotoStore::kIndexFileName) + "-journal.foreign-", 0) == 0;
        EXPECT_EQ(keptAside, 1u) << "the journal is set aside, not deleted";
        PhotoStore next(library);
        EXPECT_EQ(identifiersOf(next), identifiers);
    }
}

// A movie of the library (its first byte 0, so that SQLite takes it for an empty journal) with a
// second name beside the index, as other programs and unpacked archives leave: as the index's
// shared-memory index (written by a read in a write-ahead log's mode: an empty log beside it or
// the header's bytes), its journal or its log (at the index rows of an import), or as the index
// itself (a copy kept by hand as its second name). SQLite would write into the other file through
// that name. Only that name is set aside, with one line, and a fresh file made (for the index
// itself, a fresh index), and the import lands. The other file keeps every byte, and the movie
// stays listed.
TEST_F(PhotoStoreTest, AFileWithASecondNameBesideTheIndexIsNeverWrittenThrough) {
    const struct {
        const char* name;
        const char* suffix;  // the index itself when empty
        bool emptyLog;
        bool walHeader;
    } cases[] = {{"the shared-memory index beside an empty log", "-shm", true, false},
                 {"the shared-memory index of an index in the log's mode", "-shm", false, true},
                 {"the journal", "-journal", false, false},
                 {"the write-ahead log", "-wal", false, false},
                 {"the index", "", false, false}};
    for (const auto& linked : cases) {
        SCOPED_TRACE(linked.name);
        const fs::path library = makeTempDir("library");
        writeBytes(library / "a.jpg", makeJpeg(10, 10));
        const fs::path movie = library / "movie.mp4";
        snapora::testing::writeFile(movie, std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(20000, '\x5a'));
        std::vector<std::string> identifiers;
        {
            PhotoStore first(library);
            identifiers = identifiersOf(first);
        }
        const fs::path index = library / PhotoStore::kIndexFileName;
        if (linked.walHeader) runOnIndex(index, "PRAGMA journal_mode = WAL");
        const fs::path name = index.string() + linked.suffix;
        const bool side = *linked.suffix != '\0';
        // The file behind the second name: the movie, or a copy of the index kept by hand.
        const fs::path other = side ? movie : library / ".index-kept";
        if (side) {
            fs::create_hard_link(movie, name);
        } else {
            fs::create_hard_link(index, other);
        }
        if (linked.emptyLog) snapora::testing::writeFile(index.string() + "-wal", "");
        const std::string before = describeFile(other);

        LogCapture log;
        withinDeadline(std::string("the library's calls beside ") + linked.name, [&] {
            PhotoStore reopened(library);
            EXPECT_EQ(reopened.assets().size(), identifiers.size()) << "a read: the files are listed";
            if (side) {
                EXPECT_EQ(identifiersOf(reopened), identifiers);
            }
            EXPECT_EQ(describeFile(other), before) << "the read leaves the other file as it was";
            EXPECT_FALSE(reopened.importItems({ImportItem{"", makeJpeg(8, 8), ""}})) << "a write lands";
        });
        EXPECT_EQ(describeFile(other), before) << "the file behind the second name keeps every byte";
        EXPECT_EQ(linesWith(log, "SQLite guard: " + std::string(side ? "" : "refused a file of the store " + name.string() + ": ") +
                                     name.string() + " has a second name"),
                  1u)
            << "told once, naming the file";
        std::size_t keptAside = 0;
        for (const auto& entry : fs::directory_iterator(library))
            keptAside += entry.path().filename().string().rfind(name.filename().string() + ".foreign-", 0) == 0;
        EXPECT_EQ(keptAside, 1u) << "the second name is set aside, not written or removed";
        {
            PhotoStore next(library);
            EXPECT_EQ(next.assets().size(), identifiers.size() + 1) << "the import reached the index";
        }
        EXPECT_EQ(describeFile(other), before);
    }
}


// The journal of a write of the library's own, cut short at its commit: the next launch rolls the
// index back from it, and the photos keep their identifiers.
TEST_F(PhotoStoreTest, AnInterruptedWriteIsRolledBackFromTheIndexsOwnJournal) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    const auto identifiers = identifiersOf(*store);
    store.reset();
    const fs::path index = root / PhotoStore::kIndexFileName;
    std::string journal;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(index.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE; UPDATE files SET id = 'changed'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        journal = snapora::testing::readFile(index.string() + "-journal");
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_FALSE(journal.empty());
    snapora::testing::writeFile(index.string() + "-journal", journal);

    LogCapture log;
    PhotoStore reopened(root);
    EXPECT_EQ(identifiersOf(reopened), identifiers) << "the write is rolled back";
    EXPECT_FALSE(log.contains("super-journal"));
    EXPECT_FALSE(fs::exists(index.string() + "-journal"));
}


// Every name below `folder` (links not followed) with what it holds.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto relative = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            tree[relative] = "a link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[relative] = "a folder";
        } else {
            tree[relative] = describeFile(entry.path());
        }
    }
    return tree;
}

// The names set aside beside `name` ("<name>.foreign-...").
std::vector<fs::path> setAsideBeside(const fs::path& name) {
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(name.parent_path())) {
        if (entry.path().filename().string().rfind(name.filename().string() + ".foreign-", 0) == 0)
            aside.push_back(entry.path());
    }
    return aside;
}

enum class OddName { LinkToFile, DanglingLink, LinkToFifo, Fifo, Folder, File };

// Puts what a test asks for at `name`, anything it points to in `elsewhere`.
void makeOddName(OddName odd, const fs::path& name, const fs::path& elsewhere, const fs::path& linkedFile) {
    switch (odd) {
        case OddName::LinkToFile: fs::create_symlink(linkedFile, name); break;
        case OddName::DanglingLink: fs::create_symlink(elsewhere / "never-made", name); break;
        case OddName::LinkToFifo:
            ASSERT_EQ(::mkfifo((elsewhere / "pipe").c_str(), 0600), 0);
            fs::create_symlink(elsewhere / "pipe", name);
            break;
        case OddName::Fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
        case OddName::Folder:
            fs::create_directory(name);
            snapora::testing::writeFile(name / "keep.txt", "mine");
            break;
        case OddName::File: snapora::testing::writeFile(name, "a file of its own"); break;
    }
}

// What stands at a name of the index and is no regular file with one name, as unpacked archives
// and other programs leave it: a symbolic link (to a file of the person's, dangling, or to a
// FIFO), a FIFO or a folder as the journal, the log or the shared memory, or the index itself a
// link or a FIFO; found at the launch, or made while the index is open. SQLite would stop every
// save on it (or write through the link). Only that name is set aside, as what it is, with one
// line naming it; a fresh file is made, and a photo saved goes in, is listed in the library and
// read at the next launch. What a link points to, and what a folder holds, keep every byte.
TEST_F(PhotoStoreTest, WhatIsNoRegularFileAtANameOfTheIndexIsSetAsideAndSavesGoOn) {
    const struct {
        const char* name;
        const char* suffix;  // the index itself when empty
        OddName odd;
        bool logMode;        // the index in a write-ahead log's mode, where the shared memory is used
        bool alsoWhileOpen;  // a write of an open index touches the name again
    } cases[] = {
        {"the journal a link to a file", "-journal", OddName::LinkToFile, false, true},
        {"the journal a dangling link", "-journal", OddName::DanglingLink, false, true},
        {"the journal a link to a FIFO", "-journal", OddName::LinkToFifo, false, true},
        {"the journal a FIFO", "-journal", OddName::Fifo, false, true},
        {"the journal a folder", "-journal", OddName::Folder, false, true},
        {"the log a link to a file", "-wal", OddName::LinkToFile, false, true},
        {"the log a dangling link", "-wal", OddName::DanglingLink, false, false},
        {"the log a FIFO", "-wal", OddName::Fifo, false, true},
        {"the shared memory a link to a file", "-shm", OddName::LinkToFile, true, false},
        {"the shared memory a dangling link", "-shm", OddName::DanglingLink, true, false},
        {"the shared memory a folder", "-shm", OddName::Folder, true, false},
        {"the index a link to an index", "", OddName::LinkToFile, false, false},
        {"the index a dangling link", "", OddName::DanglingLink, false, false},
        {"the index a FIFO", "", OddName::Fifo, false, false},
    };
    for (const auto& odd : cases) {
        for (const bool whileOpen : {false, true}) {
            if (whileOpen && !odd.alsoWhileOpen) continue;
            SCOPED_TRACE(std::string(odd.name) + (whileOpen ? ", made while open" : ", found at the launch"));
            const fs::path library = makeTempDir("library");
            const fs::path elsewhere = makeTempDir("elsewhere");
            writeBytes(library / "a.jpg", makeJpeg(10, 10));
            auto first = std::make_shared<PhotoStore>(library);
            ASSERT_EQ(first->assets().size(), 1u);
            if (!whileOpen) first.reset();
            const fs::path index = library / PhotoStore::kIndexFileName;
            if (odd.logMode) runOnIndex(index, "PRAGMA journal_mode = WAL");
            const bool side = *odd.suffix != '\0';
            const fs::path name = index.string() + odd.suffix;
            // A side file's link points to a file of the person's; the index's, to an index
            // elsewhere with a FIFO as its journal (beside a link's target nothing is looked for).
            fs::path linked = elsewhere / "notes.txt";
            if (side) {
                snapora::testing::writeFile(linked, "the person's notes");
            } else {
                linked = elsewhere / "index.sqlite";
                fs::rename(index, linked);
                ASSERT_EQ(::mkfifo((linked.string() + "-journal").c_str(), 0600), 0);
            }
            makeOddName(odd.odd, name, elsewhere, linked);
            const auto before = treeOf(elsewhere);

            LogCapture log;
            std::vector<AssetRecord> added;
            withinDeadline(std::string("the library's calls beside ") + odd.name, [&] {
                auto opened = whileOpen ? first : std::make_shared<PhotoStore>(library);
                EXPECT_EQ(opened->assets().size(), 1u) << "the files are listed";
                const auto error = opened->importItems({ImportItem{"", makeJpeg(8, 8), ""}}, &added);
                EXPECT_FALSE(error) << "the photo is saved: " << error->localizedDescription();
                EXPECT_EQ(opened->assets().size(), 2u) << "and listed";
            });
            first.reset();
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(treeOf(elsewhere), before) << "nothing a link points to is read, written or made";
            const auto aside = setAsideBeside(name);
            ASSERT_EQ(aside.size(), 1u) << "the name is set aside";
            EXPECT_EQ(fs::symlink_status(aside[0]).type(), odd.odd == OddName::File ? fs::file_type::regular
                                                           : odd.odd == OddName::Folder ? fs::file_type::directory
                                                           : odd.odd == OddName::Fifo ? fs::file_type::fifo
                                                                                      : fs::file_type::symlink)
                << "as what it was";
            if (odd.odd == OddName::Folder) {
                EXPECT_EQ(snapora::testing::readFile(aside[0] / "keep.txt"), "mine");
            }
            std::size_t told = 0;
            for (const auto& line : log.lines())
                told += line.find(name.string() + (side ? " is not a regular file" : "")) != std::string::npos &&
                        line.find("set aside") != std::string::npos;
            EXPECT_EQ(told, 1u) << "one line names the file";
            EXPECT_FALSE(log.contains("cannot write"));
            PhotoStore next(library);
            EXPECT_TRUE(next.assetWithIdentifier(added[0].localIdentifier)) << "the saved photo's row is in the index";
        }
    }
}

// The staging folder's name taken by what the library did not make, as an unpacked archive
// leaves it: a link to a folder of the person's (holding files named as the library's own staged
// ones, older than a minute), a dangling link, a link to a file, a FIFO, a file. The first read,
// an import and a deletion read, write and remove nothing through it: only the name is set aside,
// as what it is, with one line, a real folder made, and the import and the deletion go on.
TEST_F(PhotoStoreTest, AStagingNameThatIsNotTheLibrarysFolderIsSetAsideAndNeverFollowed) {
    const struct {
        const char* name;
        OddName odd;
        bool toFolder;
    } cases[] = {
        {"a link to a folder of the person's", OddName::LinkToFile, true},
        {"a dangling link", OddName::DanglingLink, false},
        {"a link to a file", OddName::LinkToFile, false},
        {"a FIFO", OddName::Fifo, false},
        {"a file", OddName::File, false},
    };
    for (const auto& odd : cases) {
        SCOPED_TRACE(odd.name);
        const fs::path library = makeTempDir("library");
        const fs::path elsewhere = makeTempDir("person");
        writeBytes(library / "a.jpg", makeJpeg(10, 10));
        const fs::path taxes = elsewhere / "Taxes";
        fs::create_directory(taxes);
        const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
        for (const char* file : {"import-2025.csv", "delete-after-2030.pdf", "notes.txt"}) {
            snapora::testing::writeFile(taxes / file, std::string("the person's ") + file);
            fs::last_write_time(taxes / file, old);
        }
        snapora::testing::writeFile(elsewhere / "letter.txt", "the person's letter");
        const fs::path staging = library / PhotoStore::kStagingFolderName;
        makeOddName(odd.odd, staging, elsewhere, odd.toFolder ? taxes : elsewhere / "letter.txt");
        const auto before = treeOf(elsewhere);
        const auto kind = fs::symlink_status(staging).type();

        LogCapture log;
        std::vector<AssetRecord> added;
        withinDeadline(std::string("the library's calls with the staging folder ") + odd.name, [&] {
            PhotoStore store(library);
            const auto assets = store.assets();
            ASSERT_EQ(assets.size(), 1u);
            const auto error = store.importItems({ImportItem{"", makeJpeg(8, 8), "b.jpg"}}, &added);
            EXPECT_FALSE(error) << "the photo is saved: " << error->localizedDescription();
            EXPECT_EQ(store.assets().size(), 2u);
            EXPECT_FALSE(store.deleteAssets({assets[0].localIdentifier})) << "the deletion goes on";
            EXPECT_EQ(store.assets().size(), 1u);
        });
        EXPECT_EQ(treeOf(elsewhere), before) << "nothing of the person's is read away, written or removed";
        EXPECT_EQ(fs::symlink_status(staging).type(), fs::file_type::directory) << "a real folder is made";
        const auto aside = setAsideBeside(staging);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), kind) << "the name is set aside as what it was";
        EXPECT_EQ(linesWith(log, staging.string() + " is not a folder"), 1u);
        EXPECT_TRUE(fs::is_empty(staging)) << "no staged file is left";
        auto visible = filesBelow(library);
        std::erase_if(visible, [](const std::string& n) { return n.front() == '.'; });
        EXPECT_EQ(visible, std::vector<std::string>{"b.jpg"}) << "the import landed, the deletion went";
    }
}

std::vector<fs::path> indexesSetAside(const fs::path& library) {
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(library)) {
        if (entry.path().filename().string().rfind(std::string(PhotoStore::kIndexFileName) + ".foreign-", 0) == 0)
            aside.push_back(entry.path());
    }
    return aside;
}

// Copies of the index set aside launch after launch (a backup by hard links before each launch
// gives the index a second name every time) keep only the newest few: older copies of the
// library's own naming go, with the journal kept beside one, each removed as the name it is (a
// link as a link, its target kept; a folder stays). Names of another form stay.
TEST_F(PhotoStoreTest, CopiesOfTheIndexSetAsideDoNotPileUp) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    ASSERT_EQ(store->assets().size(), 1u);
    store.reset();
    const fs::path index = root / PhotoStore::kIndexFileName;
    const std::string copy = index.string() + ".foreign-";
    const fs::path sentinel = makeTempDir("outside") / "kept.sqlite";
    snapora::testing::writeFile(sentinel, "the person's");
    fs::create_directory(copy + "20200101-000000");
    snapora::testing::writeFile(fs::path(copy + "20200101-000000") / "keep.txt", "mine");
    fs::create_symlink(sentinel, copy + "20200101-000001");
    for (const char* name : {"20200101-000002", "20200101-000002-journal", "20200101-000003", "20200101-000003-2", "notes"})
        snapora::testing::writeFile(copy + name, "an older copy");
    fs::create_hard_link(index, root / ".index-kept");
    const std::string kept = describeFile(root / ".index-kept");

    LogCapture log;
    EXPECT_EQ(PhotoStore(root).assets().size(), 1u);
    std::vector<std::string> left;
    for (const auto& path : setAsideBeside(index))
        left.push_back(path.filename().string().substr(std::string(PhotoStore::kIndexFileName).size() + 9));
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 5u) << ::testing::PrintToString(left);
    EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 3),
              (std::vector<std::string>{"20200101-000000", "20200101-000003", "20200101-000003-2"}))
        << "the two newest older copies and the folder stay";
    EXPECT_GT(left[3], "2020") << "the copy set aside now";
    EXPECT_EQ(left[4], "notes");
    EXPECT_EQ(snapora::testing::readFile(fs::path(copy + "20200101-000000") / "keep.txt"), "mine");
    EXPECT_EQ(snapora::testing::readFile(sentinel), "the person's") << "a link is removed as a link";
    EXPECT_EQ(describeFile(root / ".index-kept"), kept);
    EXPECT_TRUE(log.contains("older names set aside"));
}

// An index whose schema is not exactly the library's (another version of the app, another
// program, a copy): a column or an index of its own, a trigger deleting what a write adds, an
// endless view in place of the files, a column computed by a long function call over long values
// (one call, one step: no statement clock interrupts it), a CHECK or a DEFAULT that calls
// functions, a value longer than any row of an index holds. Nothing of it runs: found at the
// opening, or made by another program while the library has the index open, it is set aside
// whole at once, byte for byte, and a fresh index takes its place, so that the next photo is
// saved and listed and the next launch finds the same identifiers.
TEST_F(PhotoStoreTest, AnIndexWhoseSchemaIsNotExactlyTheLibrarysIsSetAsideWholeAndSavesGoOn) {
    const std::string columns =
        "media_type INTEGER, width INTEGER, height INTEGER, orientation INTEGER, uti TEXT, size INTEGER, "
        "stamp INTEGER, created REAL, modified REAL, latitude REAL, longitude REAL, altitude REAL";
    auto rebuilt = [&columns](const std::string& first) {
        return "ALTER TABLE files RENAME TO old; CREATE TABLE files(" + first + ", " + columns +
               "); INSERT INTO files SELECT * FROM old; DROP TABLE old;";
    };
    const char* kEndless = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n";
    const struct {
        const char* name;
        std::string sql;
        const char* told;
        bool alsoWhileOpen;  // the change is one of the schema, which a write looks at again
    } cases[] = {
        {"a column of its own", "ALTER TABLE files ADD COLUMN extra TEXT", "the column definition files: EXTRA TEXT", true},
        {"an index of its own", "CREATE INDEX slow ON files (instr(path, id))", "the index slow", true},
        {"a trigger deleting what a write adds", "CREATE TRIGGER gone AFTER INSERT ON files BEGIN DELETE FROM files; END",
         "the trigger gone", true},
        {"an endless view in place of the files",
         std::string("DROP TABLE files; CREATE VIEW files AS SELECT 'x' || x AS path, 'id' AS id, '' AS album, "
                     "1 AS media_type, 0 AS width, 0 AS height, 1 AS orientation, '' AS uti, 0 AS size, "
                     "0 AS stamp, 0.0 AS created, NULL AS modified, NULL AS latitude, "
                     "NULL AS longitude, NULL AS altitude FROM (") + kEndless + ")",
         "the view files", false},
        {"a column generated by a long call",
         "ALTER TABLE files RENAME TO old; CREATE TABLE files(path TEXT PRIMARY KEY, id TEXT GENERATED ALWAYS AS "
         "(instr(album, substr(album, 400000) || 'b')), album TEXT NOT NULL, " + columns +
             "); INSERT INTO files (path, album, media_type, width, height, orientation, uti, size, stamp, created) "
             "SELECT path, replace(hex(zeroblob(500000)), '0', 'a'), media_type, width, height, orientation, uti, size, "
             "stamp, created FROM old; DROP TABLE old;",
         "the table files as", false},
        {"a CHECK calling a function", rebuilt("path TEXT PRIMARY KEY CHECK (instr(path, '/') >= 0), id TEXT NOT NULL, album TEXT NOT NULL"),
         "the table files as", false},
        {"a DEFAULT calling a function",
         rebuilt("path TEXT PRIMARY KEY, id TEXT NOT NULL DEFAULT (hex(randomblob(16))), album TEXT NOT NULL"),
         "the table files as", false},
        {"a value past the length bound",
         "UPDATE files SET uti = replace(hex(zeroblob(1100000)), '0', 'a')", "bytes an index's may hold", false},
    };
    for (const auto& foreign : cases) {
        for (const bool whileOpen : {false, true}) {
            if (whileOpen && !foreign.alsoWhileOpen) continue;
            SCOPED_TRACE(std::string(foreign.name) + (whileOpen ? ", made while open" : ", found at the opening"));
            const fs::path library = makeTempDir("library");
            writeBytes(library / "a.jpg", makeJpeg(10, 10));
            auto first = std::make_shared<PhotoStore>(library);
            const auto original = identifiersOf(*first);
            ASSERT_EQ(original.size(), 1u);
            if (!whileOpen) first.reset();
            const fs::path index = library / PhotoStore::kIndexFileName;
            runOnIndex(index, foreign.sql);
            const std::string before = describeFile(index);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // so that any rewrite shows in the time too

            LogCapture log;
            std::vector<std::string> identifiers;
            const auto start = std::chrono::steady_clock::now();
            withinDeadline(std::string("the library's calls on ") + foreign.name, [&] {
                auto opened = whileOpen ? first : std::make_shared<PhotoStore>(library);
                EXPECT_EQ(opened->assets().size(), 1u) << "the files are listed";
                std::vector<AssetRecord> added;
                const auto error = opened->importItems({ImportItem{"", makeJpeg(8, 8), ""}}, &added);
                EXPECT_FALSE(error) << "the next photo is saved: " << error->localizedDescription();
                EXPECT_EQ(added.size(), 1u);
                identifiers = identifiersOf(*opened);
                EXPECT_EQ(identifiers.size(), 2u) << "and listed";
            });
            first.reset();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "at once";
            EXPECT_TRUE(log.contains(foreign.told));
            EXPECT_TRUE(log.contains("set aside whole"));
            EXPECT_FALSE(log.contains("damaged"));
            EXPECT_FALSE(log.contains("cannot write"));
            const auto aside = indexesSetAside(library);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(describeFile(aside[0]), before) << "kept whole, byte for byte";
            if (whileOpen) {
                EXPECT_TRUE(std::includes(identifiers.begin(), identifiers.end(), original.begin(), original.end()))
                    << "the rows in memory went into the fresh index";
            }

            LogCapture next;
            EXPECT_EQ(identifiersOf(*std::make_shared<PhotoStore>(library)), identifiers) << "the fresh index is read";
            EXPECT_FALSE(next.contains("set aside"));
            EXPECT_EQ(indexesSetAside(library).size(), 1u);
        }
    }
}

// The index replaced (another copy renamed over it), moved away or cut to 0 bytes while the
// library has it open: the next write opens what is at the path and writes the library's rows
// there, never failing as "readonly" or on a missing table; the next launch finds the same
// identifiers.
TEST_F(PhotoStoreTest, AnIndexReplacedOrMovedWhileOpenIsOpenedAgain) {
    for (const char* change : {"replaced", "moved", "truncated"}) {
        SCOPED_TRACE(change);
        const bool replaced = change == std::string("replaced");
        const fs::path library = makeTempDir("library");
        writeBytes(library / "a.jpg", makeJpeg(10, 10));
        auto opened = std::make_shared<PhotoStore>(library);
        ASSERT_EQ(opened->assets().size(), 1u);  // the index is open
        const fs::path index = library / PhotoStore::kIndexFileName;
        const fs::path other = library / "other.sqlite.bak";
        if (change == std::string("truncated")) {
            fs::resize_file(index, 0);
        } else if (replaced) {
            fs::copy_file(index, other);
            fs::rename(other, index);
        } else {
            fs::rename(index, other);
        }
        LogCapture log;
        std::vector<AssetRecord> added;
        withinDeadline("an import after the index changed", [&] {
            EXPECT_FALSE(opened->importItems({ImportItem{"", makeJpeg(8, 8), ""}}, &added));
        });
        EXPECT_FALSE(log.contains("readonly"));
        EXPECT_FALSE(log.contains("no such table"));
        EXPECT_TRUE(log.contains("replaced or moved while open"));
        const auto identifiers = identifiersOf(*opened);
        opened.reset();
        PhotoStore next(library);
        EXPECT_EQ(identifiersOf(next), identifiers) << "the rows reached the index at the path";
    }
}

// Another process holds the index's lock, and a background read waits for it (holding the
// library's lock, which the main thread then waits for): ending the waits, as the app does at
// SIGTERM, frees both within a fraction of a second.
TEST_F(PhotoStoreTest, EndingTheWaitsFreesAReadBlockedOnTheIndex) {
    writeBytes(root / "a.jpg", makeJpeg(10, 10));
    ASSERT_EQ(store->assets().size(), 1u);
    store.reset();
    const fs::path index = root / PhotoStore::kIndexFileName;
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        const bool held = sqlite3_open(index.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        const char report = held ? 'y' : 'n';
        (void)!::write(locked[1], &report, 1);
        char go;
        (void)!::read(release[0], &go, 1);
        ::_exit(0);
    }
    char report = 0;
    ASSERT_EQ(::read(locked[0], &report, 1), 1);
    ASSERT_EQ(report, 'y');
    struct Resume {
        ~Resume() { platform::foundation::sqliteguard::resumeWaitsForTesting(); }
    } resume;

    platform::foundation::sqliteguard::setStatementTimeLimitForTesting(std::chrono::milliseconds(60000));
    auto library = std::make_shared<PhotoStore>(root);
    auto background = std::async(std::launch::async, [library] { return library->assets().size(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the read waits for the lock
    auto main = std::async(std::launch::async, [library] { return library->albums().size(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto ended = std::chrono::steady_clock::now();
    platform::foundation::sqliteguard::endWaits();
    // Both end long before the minute a statement may wait (a third of it bounds a busy machine).
    EXPECT_EQ(background.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    EXPECT_EQ(main.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(20));
    platform::foundation::sqliteguard::setStatementTimeLimitForTesting({});
    (void)!::write(release[1], "g", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(background.get(), 1u);
}

std::map<std::string, std::string> identifiersByPath(PhotoStore& library) {
    std::map<std::string, std::string> identifiers;
    for (const auto& asset : library.assets()) identifiers[asset.relativePath] = asset.localIdentifier;
    return identifiers;
}

// Another process holds the index locked past the wait when the library first reads it, then
// lets it go: as the opening gives up (the library's own write of what it found follows at
// once), or later in the run, before a photo's file changes (its row is written again). The
// index is not written while locked; once the lock is gone the next save goes in, the
// identifiers handed out that run still name their photos, every photo in the index keeps its
// identifier, and the next launch reads them and the saved photo.
TEST_F(PhotoStoreTest, AnIndexLockedPastTheWaitKeepsEveryIdentifierThatRunAndTheNext) {
    for (const bool releasedAsTheOpeningGivesUp : {true, false}) {
        SCOPED_TRACE(releasedAsTheOpeningGivesUp ? "let go as the opening gives up" : "let go later in the run");
        const fs::path library = makeTempDir("library");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) writeBytes(library / name, makeJpeg(10, 10));
        const auto original = identifiersByPath(*std::make_shared<PhotoStore>(library));
        ASSERT_EQ(original.size(), 3u);

        const fs::path index = library / PhotoStore::kIndexFileName;
        int locked[2], release[2];
        ASSERT_EQ(::pipe(locked), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = nullptr;
            const bool held = sqlite3_open(index.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char report = held ? 'y' : 'n';
            (void)!::write(locked[1], &report, 1);
            char go;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        char report = 0;
        ASSERT_EQ(::read(locked[0], &report, 1), 1);
        ASSERT_EQ(report, 'y');
        bool released = false;
        // Once this returns the other process has ended: its lock is gone.
        auto letGo = [&] {
            if (released) return;
            released = true;
            (void)!::write(release[1], "g", 1);
            int status = 0;
            ::waitpid(child, &status, 0);
        };
        std::mutex linesMutex;
        std::vector<std::string> lines;
        platform::foundation::setLogSinkForTesting([&](std::string_view line) {
            std::lock_guard lock(linesMutex);
            lines.emplace_back(line);
            if (releasedAsTheOpeningGivesUp && line.find("locked") != std::string_view::npos) letGo();
        });
        struct Restore {
            std::function<void()> letGo;
            std::vector<int> pipes;
            ~Restore() {
                platform::foundation::setLogSinkForTesting(nullptr);
                letGo();
                for (const int fd : pipes) ::close(fd);
            }
        } restore{letGo, {locked[0], locked[1], release[0], release[1]}};

        std::vector<AssetRecord> added;
        withinDeadline("the library's calls on a locked index", [&] {
            auto run = std::make_shared<PhotoStore>(library);
            const auto listed = identifiersByPath(*run);
            EXPECT_EQ(listed.size(), 3u) << "the files are listed all the same";
            if (!releasedAsTheOpeningGivesUp) {
                EXPECT_TRUE(run->importItems({ImportItem{"", makeJpeg(8, 8), ""}})) << "while locked the index takes no row";
            }
            letGo();
            writeBytes(library / "a.jpg", makeJpeg(12, 12));
            EXPECT_EQ(run->assets().size(), 3u);
            const auto error = run->importItems({ImportItem{"", makeJpeg(8, 8), ""}}, &added);
            EXPECT_FALSE(error) << "a save once the lock is gone goes in: " << error->localizedDescription();
            EXPECT_EQ(run->assets().size(), 4u);
            for (const auto& [path, identifier] : listed) {
                const auto asset = run->assetWithIdentifier(identifier);
                EXPECT_TRUE(asset && asset->relativePath == path) << "this run's identifier of " << path << " stays sound";
            }
        });
        ASSERT_EQ(added.size(), 1u);
        {
            std::lock_guard lock(linesMutex);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.find("database is locked") != std::string::npos; }))
                << "the lock was held past the wait";
        }
        auto next = identifiersByPath(*std::make_shared<PhotoStore>(library));
        for (const auto& [path, identifier] : original) EXPECT_EQ(next[path], identifier) << path;
        EXPECT_EQ(next.size(), 4u);
        EXPECT_EQ(next[added[0].relativePath], added[0].localIdentifier) << "the save reached the index";
    }
}

}  // namespace
