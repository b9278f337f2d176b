// The app's own folders under its home, each made a symbolic link to a folder of the person's
// outside the home whose files are older, larger and named as the app's own: the app driven
// through the real path that cleans, trims or writes that folder leaves every one of those files
// with every byte and its name, sets the link aside with a log line and works in a real folder.
// One row per folder. A second table: a link at a file's own name inside a real app folder, one
// row per writer; the writer's file is written and the person's file the link points to keeps
// every byte.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

#include "AppDelegateTestSupport.h"
#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility+TempImage.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "notice/QBNoticeUtil.h"
#include "notice/QBNotificationInfo.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/photos/ThumbnailCache.h"
#include "platform/system/CrashCapture.h"
#include "platform/ui/Application.h"
#include "stats/QuorBlockQueue.h"
#include "stats/TalloTracker.h"
#include "stats/TapsyTracker.h"
#include "store/SPXManualStampDownloadManager.h"
#include "platform/photos/PhotoFixtures.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using platform::foundation::Sandbox;
using snapora::testing::readFile;
using snapora::testing::runCommand;
using snapora::testing::runUntil;
using snapora::testing::writeFile;

fs::path home() { return Sandbox::current().home(); }

// The person's files: larger than anything the app keeps there, and last touched years ago.
std::string personsBytes(const std::string& name) {
    std::string bytes;
    while (bytes.size() < 96 * 1024) bytes += name + " belongs to the person. ";
    return bytes;
}

void makeOld(const fs::path& file) {
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
    ::utimensat(AT_FDCWD, file.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

// Every regular file below the folder, by its path inside it, with its size and a digest of its
// bytes (short enough to read in a failure).
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = readFile(entry.path());
        found[fs::relative(entry.path(), folder).string()] =
            std::to_string(bytes.size()) + " bytes, " + platform::foundation::sha1Hex(bytes);
    }
    return found;
}

enum class LinkMade { ByTheApp, FromATarArchive };

struct Row;
class AppFoldersTest;

struct Row {
    const char* name;
    // The app's folder, relative to the home.
    const char* folder;
    // The person's files in the folder the link points to, named as the app names its own.
    std::vector<std::string> files;
    LinkMade made;
    // Drives the app through the real path that cleans, trims or writes the folder.
    std::function<void(AppFoldersTest&)> drive;
    // The log line's words that follow the folder's path, and what comes before it.
    const char* toldBefore = "App folders: ";
    const char* toldAfter = " was a symbolic link";
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.folder; }

class AppFoldersTest : public apptest::AppDelegateTest, public ::testing::WithParamInterface<Row> {
public:
    platform::ui::Application& app() { return platform::ui::Application::sharedApplication(); }

    void enterBackgroundAndWaitForTheCleanUp() {
        launch();
        app().simulateEnterBackground();
        ASSERT_TRUE(runUntil([&] { return delegate->mBackgroundTask() == platform::ui::kBackgroundTaskInvalid; }));
    }

protected:
    void TearDown() override {
        TQDiskCache::resetForTesting();
        std::error_code ignored;
        if (!outside_.empty()) fs::remove_all(outside_, ignored);
        AppDelegateTest::TearDown();
    }

    fs::path outside_;
};

std::shared_ptr<platform::graphics::Image> solid() {
    return platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(32, 24, 0xFF3366CCu), 1,
                                                       platform::graphics::ImageOrientation::Up);
}

TEST_P(AppFoldersTest, ALinkAtTheFoldersNameLeavesThePersonsFilesWhole) {
    const Row& row = GetParam();
    const fs::path appFolder = home() / row.folder;
    // The person's folder, beside the home (not inside it).
    outside_ = home().parent_path() / (home().filename().string() + "-persons-" + row.name);
    fs::remove_all(outside_);
    for (const auto& file : row.files) {
        fs::create_directories((outside_ / file).parent_path());
        writeFile(outside_ / file, personsBytes(file));
        makeOld(outside_ / file);
    }
    const auto before = filesBelow(outside_);

    fs::remove_all(appFolder);
    fs::create_directories(appFolder.parent_path());
    if (row.made == LinkMade::ByTheApp) {
        fs::create_directory_symlink(outside_, appFolder);
    } else {
        // GNU tar unpacks the link over the home without a word.
        const fs::path stage = outside_.string() + ".stage";
        fs::create_directories(stage / fs::path(row.folder).parent_path());
        fs::create_directory_symlink(outside_, stage / row.folder);
        const auto packed = runCommand("tar -cf '" + stage.string() + ".tar' -C '" + stage.string() + "' '" + row.folder +
                                       "' && tar -xf '" + stage.string() + ".tar' -C '" + home().string() + "'");
        ASSERT_EQ(packed.status, 0) << packed.output;
        fs::remove_all(stage);
        fs::remove(stage.string() + ".tar");
    }
    ASSERT_TRUE(fs::is_symlink(appFolder));

    snapora::testing::LogCapture log;
    row.drive(*this);

    EXPECT_EQ(filesBelow(outside_), before) << "the person's files keep every byte and their names";
    EXPECT_FALSE(fs::is_symlink(appFolder)) << "the link is set aside";
    EXPECT_TRUE(log.contains(row.toldBefore + appFolder.string() + row.toldAfter));
    // The home's temporary folder is needed by every later test of this process.
    fs::create_directories(Sandbox::current().tmp());
}

// The photo library's staging folder: imports stage into it, deletions move photos into it, and
// the first read of a launch removes what an interrupted import or deletion left there.
void saveAPhotoAndDeleteIt(AppFoldersTest&) {
    using platform::photos::PhotoLibrary;
    using platform::photos::PhotoStore;
    PhotoLibrary::resetForTesting();  // read afresh, as at a launch
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    auto saved = std::make_shared<std::atomic<int>>(0);
    writer->savePhotoData_metaData_photoKey_completion(
        snapora::testing::photos::makeJpeg(32, 24), std::nullopt, std::nullopt,
        [saved](const auto&, const auto& error) { saved->store(error ? -1 : 1); });
    ASSERT_TRUE(runUntil([&] { return saved->load() != 0; }));
    ASSERT_EQ(saved->load(), 1) << "the photo is saved";
    auto store = PhotoStore::shared();
    std::vector<std::string> identifiers;
    for (const auto& asset : store->assets()) identifiers.push_back(asset.localIdentifier);
    ASSERT_EQ(identifiers.size(), 1u);
    EXPECT_FALSE(store->deleteAssets(identifiers)) << "the deletion goes on";
    EXPECT_TRUE(store->assets().empty());
    PhotoLibrary::resetForTesting();
}

const Row kRows[] = {
    // Emptied at every entry to the background.
    {"trash", "Library/Caches/tempTrash", {"beautyTrash700000000/beautyTempImage0.dat", "collageTrash700000001/bg.dat"},
     LinkMade::ByTheApp, [](AppFoldersTest& test) { test.enterBackgroundAndWaitForTheCleanUp(); }},
    {"trash_from_tar", "Library/Caches/tempTrash", {"beautyTrash700000000/beautyTempImage0.dat", "work.odt"},
     LinkMade::FromATarArchive, [](AppFoldersTest& test) { test.enterBackgroundAndWaitForTheCleanUp(); }},
    // Trimmed, oldest first, when a new thumbnail takes it past its bound.
    {"thumbnails", "Library/Caches/PhotoThumbnails",
     {"0123456789abcdef0123456789abcdef01234567.thumb", "89abcdef0123456789abcdef0123456789abcdef.thumb"},
     LinkMade::ByTheApp,
     [](AppFoldersTest&) {
         platform::photos::ThumbnailCache cache(fs::path(Sandbox::current().caches()) / "PhotoThumbnails", 1 << 20,
                                                64 * 1024);
         platform::photos::ThumbnailKey key{};
         key.localIdentifier = "photo";
         key.pixelWidth = 32;
         key.pixelHeight = 24;
         cache.store(key, platform::graphics::Bitmap::createFilled(32, 24, 0xFF3366CCu));
     }},
    // The content cache: its scopes made at first use, files older than a date deleted.
    {"content_cache", "Library/Caches/TQDiskCache",
     {"default/0/0123456789abcdef0123456789abcdef", "default/a/abcdef0123456789abcdef0123456789"}, LinkMade::ByTheApp,
     [](AppFoldersTest&) {
         // Made afresh, so it meets the link when it registers its scopes as at a launch.
         TQDiskCache::resetForTesting();
         auto cache = TQDiskCache::sharedDiskCache();
         // An old file of the cache's own in the last bucket: gone means the walk went by all the rest.
         const fs::path marker = fs::path(cache->pathForScope(std::string("default"))) / "f" / "ffffffffffffffffffffffffffffffff";
         writeFile(marker, "old");
         makeOld(marker);
         cache->emptyCacheBefore_duration(platform::foundation::Date::now(), 0);
         // The walk runs on a thread of its own that posts nothing back: the wait looks again and again.
         ASSERT_TRUE(apptest::waitReally([&] { return !fs::exists(marker); }, snapora::testing::kHangLimit));
     }},
    // The temporary images of a save.
    {"temporary_images", "Library/Caches/saveSourceImage", {"saveSourceImage.dat"}, LinkMade::ByTheApp,
     [](AppFoldersTest&) { SPXUtility::createSourceImage(solid()); }},
    // A download: its zip and unpack folder in the home's temporary folder, cleared before it is written.
    {"downloads", "tmp", {"section_7.zip", "section_7/stamp.png"}, LinkMade::ByTheApp,
     [](AppFoldersTest&) {
         auto manager = SPXManualStampDownloadManager::make();
         const platform::foundation::Data notAZip{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
         (void)manager->unzipArchive_data(7, notAZip);
     }},
    // The stats queue: an event read, appended to and written back whole.
    {"stats_queue", "Library/Caches/TQTallo", {"TalloEvents.data"}, LinkMade::ByTheApp,
     [](AppFoldersTest&) { TalloTracker::sharedTracker()->trackEvent_area_action("open", "home", "album"); }},
    // Among the person's pictures: the link is renamed aside (it may be theirs), not removed.
    {"staging", "Pictures/.staging", {"import-Ab12Cd", "delete-0F4C2A9E", "import-2025.csv"}, LinkMade::ByTheApp,
     saveAPhotoAndDeleteIt, "Photo library: ", " is not a folder (a symbolic link); it is set aside"},
};

INSTANTIATE_TEST_SUITE_P(Folders, AppFoldersTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// ---- A link at a file's own name ----

struct FileRow {
    const char* name;
    // The real app folder the writer writes in, made before the links are put in it.
    std::function<fs::path()> folder;
    // The names in it made links to the person's file: the writer's file and the temporaries it
    // has used.
    std::function<std::vector<std::string>()> links;
    // Drives the writer and checks that it wrote its file.
    std::function<void()> drive;
};

void PrintTo(const FileRow& row, std::ostream* out) { *out << row.name; }

class AppFileLinksTest : public apptest::AppDelegateTest, public ::testing::WithParamInterface<FileRow> {
protected:
    void TearDown() override {
        std::error_code ignored;
        if (!persons_.empty()) fs::remove(persons_, ignored);
        AppDelegateTest::TearDown();
    }
    fs::path persons_;
};

// The file the crash handler writes the log queue's copy to.
fs::path queueFile() { return fs::path(Sandbox::current().documents()) / QuorBlockQueue::kDataFileName; }

// Enables crash capture here, hands it the log queue's copy, and lets a child process of this one
// crash: the child runs the crash handler (prepared in this process) and dies of its signal.
void crashAChild() {
    using platform::system::CrashCapture;
    auto& capture = CrashCapture::sharedReporter();
    CrashCapture::resetForTesting();
    while (capture.hasPendingCrashReport()) ASSERT_TRUE(capture.purgePendingCrashReport());
    // The handler hands a fault back to the handler it found: the default one, so that the child
    // dies of the signal whatever a sanitizer installed; this process's own ones come back after.
    constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
    struct sigaction saved[std::size(kFaults)];
    for (std::size_t i = 0; i < std::size(kFaults); ++i) {
        struct sigaction plain{};
        plain.sa_handler = SIG_DFL;
        ::sigaction(kFaults[i], &plain, &saved[i]);
    }
    ASSERT_TRUE(capture.enableCrashReporterAndReturnError());
    capture.setCrashTimeFile(queueFile().string(), platform::foundation::Data{'q', 'u', 'e', 'u', 'e'});
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        volatile int* volatile target = reinterpret_cast<int*>(0x10);
        *target = 1;
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    CrashCapture::resetForTesting();
    for (std::size_t i = 0; i < std::size(kFaults); ++i) ::sigaction(kFaults[i], &saved[i], nullptr);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    // Both writers ran: the report is there and so is the queue's copy.
    EXPECT_EQ(capture.pendingCrashReportCount(), 1u);
    while (capture.hasPendingCrashReport()) ASSERT_TRUE(capture.purgePendingCrashReport());
    EXPECT_FALSE(fs::is_symlink(queueFile()));
    EXPECT_EQ(readFile(queueFile()), "queue");
}

platform::photos::ThumbnailKey thumbnailKey() {
    platform::photos::ThumbnailKey key{};
    key.localIdentifier = "photo";
    key.pixelWidth = 32;
    key.pixelHeight = 24;
    return key;
}

const char* const kBannerURL = "https://notices.example/banner.png";

std::string bannerName() { return platform::foundation::sha256Hex(kBannerURL); }

TEST_P(AppFileLinksTest, ALinkAtAFilesOwnNameLeavesThePersonsFileWhole) {
    const FileRow& row = GetParam();
    persons_ = home().parent_path() / (home().filename().string() + "-persons-" + row.name + ".odt");
    writeFile(persons_, personsBytes(row.name));
    makeOld(persons_);
    const std::string before = readFile(persons_);
    const fs::path folder = row.folder();
    fs::create_directories(folder);
    ASSERT_FALSE(fs::is_symlink(folder));
    for (const auto& name : row.links()) {
        fs::remove(folder / name);
        fs::create_symlink(persons_, folder / name);
    }

    row.drive();

    EXPECT_EQ(readFile(persons_), before) << "the person's file keeps every byte";
    EXPECT_EQ(fs::file_size(persons_), before.size());
}

const FileRow kFileRows[] = {
    // The crash handler's report: its old fixed temporary name a link.
    {"crash_report", [] { return fs::path(Sandbox::current().applicationSupport()) / "CrashCapture"; },
     [] { return std::vector<std::string>{".pending.tmp"}; }, crashAChild},
    // The log queue's copy, written by the crash handler beside the queue's file in Documents:
    // its old temporary and the file itself links.
    {"log_queue_copy", [] { return fs::path(Sandbox::current().documents()); },
     [] {
         const std::string file = QuorBlockQueue::kDataFileName;
         return std::vector<std::string>{file + ".crash-tmp", file};
     },
     crashAChild},
    // A thumbnail: the numbered temporaries a store used and the thumbnail itself links.
    {"thumbnail_part", [] { return fs::path(Sandbox::current().caches()) / "PhotoThumbnails"; },
     [] {
         std::vector<std::string> names{thumbnailKey().fileName()};
         for (int n = 1; n <= 16; ++n) names.push_back(thumbnailKey().fileName() + "." + std::to_string(n) + ".part");
         return names;
     },
     [] {
         const fs::path folder = fs::path(Sandbox::current().caches()) / "PhotoThumbnails";
         platform::photos::ThumbnailCache cache(folder, 1 << 20, 1 << 20);
         cache.store(thumbnailKey(), platform::graphics::Bitmap::createFilled(32, 24, 0xFF3366CCu));
         EXPECT_FALSE(fs::is_symlink(folder / thumbnailKey().fileName()));
         EXPECT_GT(fs::file_size(folder / thumbnailKey().fileName()), 0u) << "the thumbnail is written";
     }},
    // A notice banner's image: its temporary and the image itself links.
    {"notice_banner", [] { return fs::path(QBNoticeUtil::sdkDataCacheDirectoryPath(QBNoticeCacheDirectoryBannerImages)); },
     [] { return std::vector<std::string>{bannerName() + ".partial", bannerName()}; },
     [] {
         QBNotificationBannerInfo banner;
         banner.contentUrl = kBannerURL;
         ASSERT_EQ(banner.filePathOfBannerImage(),
                   QBNoticeUtil::sdkDataCacheDirectoryPath(QBNoticeCacheDirectoryBannerImages) + "/" + bannerName());
         banner.setImageData(platform::foundation::Data{'p', 'n', 'g'});
         EXPECT_FALSE(fs::is_symlink(banner.filePathOfBannerImage()));
         EXPECT_EQ(readFile(banner.filePathOfBannerImage()), "png") << "the banner's image is written";
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, AppFileLinksTest, ::testing::ValuesIn(kFileRows),
                         [](const ::testing::TestParamInfo<FileRow>& info) { return std::string(info.param.name); });


// ---- What the app reads at its own files' names ----

namespace reads {

// What the person's file holds, where the app would show or send it if it read the file.
const std::string kMarker = "persons-secret-4711";

struct ReaderRow {
    const char* name;
    // The reader's file.
    std::function<fs::path()> path;
    // Makes the app's own file at the path, holding the marker: moved out of the home, it is the
    // person's file the link points to (one the reader would read as its own).
    std::function<void()> writeOwn;
    // Drives the reader as a launch does and answers what it read.
    std::function<std::string()> read;
};

struct KindRow {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& personsFile)> make;
};

void PrintTo(const std::tuple<ReaderRow, KindRow>& row, std::ostream* out) {
    *out << std::get<0>(row).name << " " << std::get<1>(row).name;
}

// The click server on 127.0.0.1, answering every click.
snapora::testing::TestContentServer* gClickServer = nullptr;

const ReaderRow kReaders[] = {
    // The click queue: read at the tracker's start, then every line sent as a click.
    {"click_queue", [] { return fs::path(TapsyTracker::talloFilePath()); },
     [] { writeFile(TapsyTracker::talloFilePath(), "a=" + kMarker + "&t=1.000000\nlogin=" + kMarker); },
     [] {
         auto tracker = TapsyTracker::sharedInstance();
         EXPECT_TRUE(tracker->waitUntilIdleForTesting(snapora::testing::kHangLimit));
         TapsyTracker::didClickWithAreaId_action("set_lan", "en");
         EXPECT_TRUE(tracker->waitUntilIdleForTesting(snapora::testing::kHangLimit));
         std::string sent;
         for (const auto& request : (*gClickServer)->requests()) sent += request.path + "?" + request.query + " " + request.body + "\n";
         EXPECT_NE(sent.find("set_lan"), std::string::npos) << "the new click is sent: " << sent;
         return sent;
     }},
    // A state file: the filter new marks seen.
    {"state_file", [] { return fs::path(Sandbox::current().documents()) / "filter_state.plist"; },
     [] {
         auto state = SPXStateManager::sharedInstance();
         state->setFilterNewMarkChecked_newMark(kMarker, true);
         ASSERT_TRUE(state->saveFilterState());
         SPXStateManager::resetForTesting();
     },
     [] {
         SPXStateManager::resetForTesting();
         return SPXStateManager::sharedInstance()->isFilterNewMarkChecked(kMarker) ? kMarker : std::string();
     }},
    // A catalogue archive: an unreadable one is deleted as damaged.
    {"catalogue_archive", [] { return fs::path(SPXClient::fontOverviewSerializePath("reads")); },
     [] {
         SPXCamFontList::registerClasses();
         ASSERT_TRUE(platform::foundation::KeyedArchiver::archiveRootObject_toFile(SPXCamFontList(),
                                                                                   SPXClient::fontOverviewSerializePath("reads")));
     },
     [] {
         SPXCamFontList::registerClasses();
         const auto object = SPXPostDecoList::unarchiveWithPath_eTagKey(SPXClient::fontOverviewSerializePath("reads"), "readsETag");
         return object ? kMarker : std::string();
     }},
    // The preferences.
    {"preferences", [] { return fs::path(platform::foundation::UserDefaults::standardUserDefaults().filePath()); },
     [] {
         auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
         defaults.setObject(std::string("x"), kMarker);
         ASSERT_TRUE(defaults.synchronize());
         platform::foundation::UserDefaults::resetForTesting();
     },
     [] {
         platform::foundation::UserDefaults::resetForTesting();
         return platform::foundation::UserDefaults::standardUserDefaults().objectForKey(kMarker) ? kMarker : std::string();
     }},
    // A history: a photo stamp's scale.
    {"history", [] { return fs::path(SPXPostStampHistory::historyDirectoryForUserHash("reads")) / "7_scale"; },
     [] {
         fs::create_directories(SPXPostStampHistory::historyDirectoryForUserHash("reads"));
         writeFile(fs::path(SPXPostStampHistory::historyDirectoryForUserHash("reads")) / "7_scale", kMarker);
     },
     [] {
         SPXPostStampHistory::resetSharedHistoryForTesting();
         auto history = SPXPostStampHistory::sharedHistory();
         history->setUserHash("reads");
         return history->stampScale(7).value_or("");
     }},
    // The keychain, read at every launch for the device's identity.
    {"keychain", [] { return fs::path(platform::foundation::Keychain::storePath()); },
     [] { SPXSettings::setUUIDToKeyChain(kMarker); },
     [] { return SPXSettings::getUUIDFromKeyChain().value_or(""); }},
};

const KindRow kKinds[] = {
    {"link", [](const fs::path& at, const fs::path& personsFile) { fs::create_symlink(personsFile, at); }},
    {"fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"folder",
     [](const fs::path& at, const fs::path&) {
         fs::create_directories(at / "letters");
         writeFile(at / "letters" / "letter.txt", personsBytes("letter.txt"));
     }},
};

class AppFileReadsTest : public ::testing::TestWithParam<std::tuple<ReaderRow, KindRow>> {
protected:
    void SetUp() override {
        server_.emplace();
        (*server_)->setContent("/cc", "ok", "text/plain");
        (*server_)->setContent("/m", "page", "text/plain");
        gClickServer = &*server_;
    }
    void TearDown() override {
        TapsyTracker::resetForTesting();
        SPXStateManager::resetForTesting();
        SPXPostStampHistory::resetSharedHistoryForTesting();
        platform::foundation::UserDefaults::resetForTesting();
        gClickServer = nullptr;
        server_.reset();
        std::error_code ignored;
        if (!persons_.empty()) fs::remove_all(persons_, ignored);
    }

    std::optional<snapora::testing::TestContentServer> server_;
    fs::path persons_;
};

// Every entry set aside beside `at`.
std::vector<fs::path> setAsideBeside(const fs::path& at) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(at.parent_path())) {
        if (entry.path().filename().string().starts_with(at.filename().string() + ".set-aside-")) found.push_back(entry.path());
    }
    return found;
}

TEST_P(AppFileReadsTest, WhatStandsAtAReadersFileNameIsNeverReadAndTheReaderGoesOn) {
    const auto& [reader, kind] = GetParam();
    persons_ = home().parent_path() / (home().filename().string() + "-persons-reads");
    fs::remove_all(persons_);
    fs::create_directories(persons_);
    const fs::path at = reader.path();
    fs::create_directories(at.parent_path());
    reader.writeOwn();
    ASSERT_TRUE(fs::is_regular_file(at));
    const fs::path personsFile = persons_ / "kept.txt";
    fs::rename(at, personsFile);
    const std::string before = readFile(personsFile);
    kind.make(at, personsFile);

    // Read aside, so that a read waiting on the FIFO is released at the limit (and fails the row).
    snapora::testing::LogCapture log;
    std::atomic<bool> done{false};
    std::string read;
    std::thread reading([&] {
        read = reader.read();
        done = true;
    });
    const bool wentOn = snapora::testing::pollUntil([&] { return done.load(); });
    for (int n = 0; !done && n < 200; ++n) {
        const int writer = ::open(at.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        platform::dispatch::RunLoop::main().runUntil([&] { return done.load(); }, 0.05);
    }
    reading.join();

    EXPECT_TRUE(wentOn) << "the reader waited on what stood at its file's name";
    EXPECT_EQ(read.find(kMarker), std::string::npos) << "the person's file is never read: " << read;
    EXPECT_EQ(readFile(personsFile), before) << "the person's file keeps every byte";
    const auto aside = setAsideBeside(at);
    if (std::string(kind.name) == "folder") {
        const fs::path folder = aside.empty() ? at : aside.front();
        EXPECT_EQ(readFile(folder / "letters" / "letter.txt"), personsBytes("letter.txt")) << "the person's folder is kept whole";
    }
    ASSERT_EQ(aside.size(), 1u) << "set aside beside itself";
    EXPECT_TRUE(log.contains("App files: " + at.string() + " was ")) << "one line says so";
}

INSTANTIATE_TEST_SUITE_P(Reads, AppFileReadsTest, ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<ReaderRow, KindRow>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace reads

}  // namespace
