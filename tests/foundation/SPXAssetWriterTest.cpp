#include "foundation/SPXAssetWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "../platform/photos/PhotoFixtures.h"
#include "foundation/SPXALAssetWriter.h"
#include "foundation/SPXAlbumManager.h"
#include "foundation/SPXPHAssetWriter.h"
#include "foundation/SPXSaveFailure.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/photos/Asset.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/TestSupport.h"
#include "support/UnwritablePhotoLibrary.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using namespace snapora::testing::photos;
using platform::foundation::DeviceProfile;
using platform::foundation::Error;
using platform::photos::PhotoLibrary;

struct Recorder : SPXAssetWriterDelegate {
    std::mutex mutex;
    std::vector<std::optional<std::string>> identifiers;
    void assetWriter_didAcquireAssetIdentifier(const std::shared_ptr<SPXAssetWriter>&,
                                               const std::optional<std::string>& identifier) override {
        std::lock_guard lock(mutex);
        identifiers.push_back(identifier);
    }
};

// While it lives the file cannot be removed, even by root: its folder is made read-only for
// another user, and the file immutable for root (where the file system lets it). False when
// neither could be done.
class UnremovableFile {
public:
    explicit UnremovableFile(fs::path file) : file_(std::move(file)) {
        if (::geteuid() != 0) {
            pinned_ = ::chmod(file_.parent_path().c_str(), 0555) == 0;
            return;
        }
        pinned_ = setImmutable(true);
    }
    ~UnremovableFile() {
        if (!pinned_) return;
        if (::geteuid() != 0) ::chmod(file_.parent_path().c_str(), 0755);
        else setImmutable(false);
    }
    UnremovableFile(const UnremovableFile&) = delete;
    UnremovableFile& operator=(const UnremovableFile&) = delete;
    explicit operator bool() const { return pinned_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    fs::path file_;
    bool pinned_ = false;
};

std::string bytesOf(const Data& data) { return std::string(data.begin(), data.end()); }

// Every file below the folder by its path inside it, with its bytes.
std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& name : filesBelow(folder)) found[name] = snapora::testing::readFile(folder / name);
    return found;
}

struct SaveOutcome {
    std::optional<std::string> identifier;
    std::optional<Error> error;
    bool onLibraryQueue = false;
    int delegateCallsBefore = 0;
    int completions = 0;
};

class SPXAssetWriterTest : public ::testing::Test {
protected:
    // The shared library, and the album manager's older library over its store, are made afresh
    // around every test: a test that points them at another folder must not leave them there.
    void SetUp() override {
        useSystem("8.4");
        PhotoLibrary::resetForTesting();
        SPXAlbumManager::resetForTesting();
    }
    void TearDown() override {
        PhotoLibrary::resetForTesting();
        SPXAlbumManager::resetForTesting();
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }

    void useSystem(const std::string& version) {
        DeviceProfile profile;
        profile.systemVersion = version;
        DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
    }

    fs::path libraryRoot() const { return PhotoLibrary::sharedPhotoLibrary()->store()->root(); }
    std::vector<std::string> libraryPhotos() const {
        auto names = filesBelow(libraryRoot());
        std::erase_if(names, [](const std::string& n) { return n.front() == '.'; });
        return names;
    }

    // Asks the writer to import its kept photos, as the camera does when it opens, and waits for
    // the count and for the library's queue to run dry.
    std::size_t importKept(const std::shared_ptr<SPXAssetWriter>& writer) {
        std::promise<std::size_t> done;
        auto count = done.get_future();
        writer->importKeptPhotos([&](std::size_t imported) { done.set_value(imported); });
        const auto imported = waitFor(count);
        EXPECT_TRUE(imported) << "the import did not complete";
        PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
        return imported.value_or(0);
    }

    // Saves and waits for the completion; afterwards lets the library's queue run dry, so a
    // second completion would have been counted.
    SaveOutcome save(const std::shared_ptr<SPXAssetWriter>& writer, const Data& data,
                     const std::optional<Dictionary>& metadata, const std::shared_ptr<Recorder>& recorder = nullptr) {
        auto outcome = std::make_shared<SaveOutcome>();
        auto queue = PhotoLibrary::sharedPhotoLibrary()->queue();
        std::promise<void> done;
        auto future = done.get_future();
        writer->savePhotoData_metaData_photoKey_completion(
            data, metadata, "key", [&, outcome, queue, recorder](const auto& identifier, const auto& error) {
                if (++outcome->completions > 1) return;
                outcome->identifier = identifier;
                outcome->error = error;
                outcome->onLibraryQueue = queue->isCurrent();
                if (recorder) {
                    std::lock_guard lock(recorder->mutex);
                    outcome->delegateCallsBefore = static_cast<int>(recorder->identifiers.size());
                }
                done.set_value();
            });
        EXPECT_EQ(future.wait_for(snapora::testing::kHangTime), std::future_status::ready);
        queue->sync([] {});
        return *outcome;
    }
};

TEST_F(SPXAssetWriterTest, SavedPhotoLandsOnceAndExiftoolReadsItsMetadata) {
    auto recorder = std::make_shared<Recorder>();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(recorder);
    ASSERT_TRUE(std::dynamic_pointer_cast<SPXPHAssetWriter>(writer));

    Dictionary metadata{{"{Exif}", Dictionary{{"DateTimeOriginal", "2014:12:31 13:05:09"},
                                              {"DateTimeDigitized", "2014:12:31 13:05:09"}}},
                        {"{TIFF}", Dictionary{{"Make", "Apple"},
                                              {"Software", "velmo " + SPXSettings::getCurrentBundleShortVersion()},
                                              {"DateTime", "2014:12:31 13:05:09"}}},
                        {"{GPS}", Dictionary{{"Latitude", 35.6586}, {"LatitudeRef", "N"},
                                             {"Longitude", 139.7454}, {"LongitudeRef", "E"}}}};
    const Data photo = makeJpeg(120, 80);
    auto outcome = save(writer, photo, metadata, recorder);

    ASSERT_TRUE(outcome.identifier);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onLibraryQueue);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.delegateCallsBefore, 1);
    EXPECT_EQ(recorder->identifiers, (std::vector<std::optional<std::string>>{outcome.identifier}));

    auto photos = libraryPhotos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_TRUE(photos[0].starts_with("velmo")) << photos[0];
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(assets->count(), 1u);
    EXPECT_EQ(assets->firstObject()->localIdentifier(), *outcome.identifier);
    // The library holds its copy; the staged file is gone.
    EXPECT_TRUE(filesBelow(SPXPHAssetWriter::stagingFolder()).empty());

    auto read = snapora::testing::runCommand("exiftool -s -s -s -n -DateTimeOriginal -CreateDate -Software "
                                             "-GPSLatitude -GPSLongitude '" + (libraryRoot() / photos[0]).string() + "'");
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(read.output, "2014:12:31 13:05:09\n2014:12:31 13:05:09\nvelmo " +
                               SPXSettings::getCurrentBundleShortVersion() + "\n35.6586\n139.7454\n");

    // The tags the phone's image writer always adds are there: exiftool finds nothing missing.
    auto validate = snapora::testing::runCommand("exiftool -s -s -s -validate -warning -a '" +
                                                 (libraryRoot() / photos[0]).string() + "'");
    EXPECT_EQ(validate.output, "OK\n");

    // The metadata is merged into the encoded photo: its pixels are the given ones, not a second
    // compression of them.
    auto stored = platform::foundation::FileManager::defaultManager().contentsAtPath((libraryRoot() / photos[0]).string());
    ASSERT_TRUE(stored);
    auto given = platform::graphics::JpegCodec::decode(photo.data(), photo.size());
    auto kept = platform::graphics::JpegCodec::decode(stored->data(), stored->size());
    ASSERT_TRUE(given && kept);
    EXPECT_EQ(given->copyData(), kept->copyData());
}

// A camera's metadata names the sensor's landscape size; a shot turned upright before it is saved
// is taller than wide, and its file says so (exiftool's ExifImageWidth and ExifImageHeight).
TEST_F(SPXAssetWriterTest, ThePixelSizeWrittenIsThePhotosOwnWhateverTheMetadataSays) {
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    Dictionary metadata{{"{Exif}", Dictionary{{"PixelXDimension", 3264}, {"PixelYDimension", 2448},
                                              {"DateTimeOriginal", "2014:12:31 13:05:09"}}}};
    auto outcome = save(writer, makeJpeg(60, 80), metadata);
    ASSERT_TRUE(outcome.identifier);
    auto photos = libraryPhotos();
    ASSERT_EQ(photos.size(), 1u);
    auto read = snapora::testing::runCommand("exiftool -s -s -s -n -ExifImageWidth -ExifImageHeight -DateTimeOriginal '" +
                                             (libraryRoot() / photos[0]).string() + "'");
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(read.output, "60\n80\n2014:12:31 13:05:09\n");
}

TEST_F(SPXAssetWriterTest, NilMetadataKeepsTheDatasOwnProperties) {
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    auto outcome = save(writer, makeJpeg(40, 20, {{"Orientation", 6}}), std::nullopt);
    ASSERT_FALSE(outcome.error);
    auto asset = platform::photos::Asset::fetchAssetsWithOptions(nullptr)->firstObject();
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->record().exifOrientation, 6);
    EXPECT_EQ(asset->pixelWidth(), 20);
}

TEST_F(SPXAssetWriterTest, SavesWithinOneSecondKeepTheirOwnStagedFiles) {
    auto recorder = std::make_shared<Recorder>();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(recorder);
    // Hold the library's queue so that no staged file is taken before all are written.
    auto queue = PhotoLibrary::sharedPhotoLibrary()->queue();
    queue->suspend();
    std::atomic<int> completions = 0;
    std::vector<std::string> identifiers(4);
    for (int i = 0; i < 4; ++i) {
        writer->savePhotoData_metaData_photoKey_completion(makeJpeg(16 + i, 16), std::nullopt, std::nullopt,
                                                           [&, i](const auto& identifier, const auto&) {
                                                               identifiers[i] = identifier.value_or("");
                                                               ++completions;
                                                           });
    }
    EXPECT_EQ(filesBelow(SPXPHAssetWriter::stagingFolder()).size(), 4u);
    queue->resume();
    queue->sync([] {});

    EXPECT_EQ(completions, 4);
    EXPECT_EQ(libraryPhotos().size(), 4u);
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    std::set<int> widths;
    for (const auto& a : *assets) widths.insert(a->pixelWidth());
    EXPECT_EQ(widths, (std::set<int>{16, 17, 18, 19}));
    EXPECT_EQ(std::set<std::string>(identifiers.begin(), identifiers.end()).size(), 4u);
}

TEST_F(SPXAssetWriterTest, FailuresCompleteOnceWithoutTheDelegate) {
    // Nothing can be staged: files may not grow past one byte for the time of the saves (a file
    // at the staging folder's name would only be set aside, and root writes any folder). The
    // signal of a write past the bound is ignored meanwhile, so the write fails with EFBIG.
    struct rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = original;
    tiny.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{original, previousHandler};
    struct Case {
        const char* name;
        Data data;
        std::string domain;
        std::int64_t code;
    } cases[] = {
        {"staging cannot be written", makeJpeg(8, 8), platform::foundation::kCocoaErrorDomain, 512},
        {"data that is no image", Data{'j', 'u', 'n', 'k'}, platform::photos::kPhotosErrorDomain,
         platform::photos::kPhotosErrorInvalidResource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<Recorder>();
        auto outcome = save(SPXAssetWriter::assetWriterWitDelegate(recorder), c.data, Dictionary{}, recorder);
        EXPECT_FALSE(outcome.identifier);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, c.domain);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_FALSE(SPXSaveFailure::isPhotoKept(*outcome.error)) << "nothing was kept";
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_TRUE(outcome.onLibraryQueue);
        EXPECT_TRUE(recorder->identifiers.empty());
    }
    EXPECT_TRUE(libraryPhotos().empty());
}

TEST_F(SPXAssetWriterTest, ARefusedImportKeepsThePlaceholderTheErrorAndTheStagedFile) {
    snapora::testing::UnwritablePhotoLibrary refusing;
    auto recorder = std::make_shared<Recorder>();
    auto outcome = save(SPXAssetWriter::assetWriterWitDelegate(recorder), makeJpeg(8, 8), std::nullopt, recorder);
    refusing.makeWritable();
    SPXAlbumManager::resetForTesting();
    ASSERT_TRUE(outcome.error);
    ASSERT_TRUE(outcome.identifier);
    EXPECT_EQ(recorder->identifiers, (std::vector<std::optional<std::string>>{outcome.identifier}));
    EXPECT_EQ(filesBelow(SPXPHAssetWriter::stagingFolder()).size(), 1u);
    EXPECT_TRUE(SPXSaveFailure::isPhotoKept(*outcome.error)) << "the error does not say the photo was kept";
}

// A photo the library refused stays in the staging folder and reaches the library later: first
// thing at the next save, or when asked (as the camera asks when it opens). A kept file whose
// import is under way is not offered a second time.
TEST_F(SPXAssetWriterTest, KeptPhotosReachTheLibraryAtTheNextSaveOrWhenAsked) {
    std::optional<snapora::testing::UnwritablePhotoLibrary> refusing;
    auto refuse = [&] { refusing.emplace(); };
    auto writable = [&] { refusing.reset(); };
    // The widths of the library's photos, smallest first.
    auto widths = [&] {
        std::vector<int> found;
        for (const auto& name : libraryPhotos()) {
            auto data = platform::foundation::FileManager::defaultManager().contentsAtPath((libraryRoot() / name).string());
            auto info = data ? platform::graphics::JpegCodec::readInfo(data->data(), data->size()) : std::nullopt;
            found.push_back(info ? info->width : -1);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    auto kept = [] { return filesBelow(SPXPHAssetWriter::stagingFolder()).size(); };
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);

    refuse();
    EXPECT_TRUE(save(writer, makeJpeg(10, 8), std::nullopt).error);
    EXPECT_TRUE(save(writer, makeJpeg(11, 8), std::nullopt).error);
    EXPECT_EQ(kept(), 2u);
    writable();
    EXPECT_FALSE(save(writer, makeJpeg(12, 8), std::nullopt).error);
    EXPECT_EQ(widths(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(kept(), 0u);

    refuse();
    EXPECT_TRUE(save(writer, makeJpeg(13, 8), std::nullopt).error);
    writable();
    // Asked twice while the library's queue is held: the second ask finds the file in flight.
    auto queue = PhotoLibrary::sharedPhotoLibrary()->queue();
    queue->suspend();
    std::promise<std::size_t> first, second;
    auto firstCount = first.get_future(), secondCount = second.get_future();
    writer->importKeptPhotos([&](std::size_t imported) { first.set_value(imported); });
    writer->importKeptPhotos([&](std::size_t imported) { second.set_value(imported); });
    queue->resume();
    EXPECT_EQ(waitFor(firstCount), 1u);
    EXPECT_EQ(waitFor(secondCount), 0u);
    queue->sync([] {});
    EXPECT_EQ(widths(), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(kept(), 0u);
}

// Kept photos are taken only from the writer's own folder. A link at the folder's name (an archive
// unpacked over the home) is set aside before anything is listed, at every opening of the camera
// it comes back to; inside the real folder, a link or a second name of a person's file at a kept
// photo's name is set aside, never read. None of the person's photos reaches the library and each
// keeps every byte.
TEST_F(SPXAssetWriterTest, KeptPhotosAreTakenOnlyFromTheWritersOwnFolder) {
    const fs::path persons = snapora::testing::makeTempDir("persons-shots");
    snapora::testing::writeFile(persons / "velmo20240101120000.JPG", bytesOf(makeJpeg(20, 8)));
    snapora::testing::writeFile(persons / "velmo20240101120001.JPG", bytesOf(makeJpeg(21, 8)));
    const auto before = contentsBelow(persons);
    const fs::path staging = SPXPHAssetWriter::stagingFolder();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    snapora::testing::LogCapture log;

    for (int opening = 0; opening < 3; ++opening) {
        fs::remove_all(staging);
        fs::create_directories(staging.parent_path());
        fs::create_directory_symlink(persons, staging);
        EXPECT_EQ(importKept(writer), 0u) << "opening " << opening;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(staging))) << "the link was not set aside";
    }
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("velmo was a symbolic link") != std::string::npos; }),
              3);

    fs::create_symlink(persons / "velmo20240101120000.JPG", staging / "velmo20240101120002.JPG");
    fs::create_hard_link(persons / "velmo20240101120001.JPG", staging / "velmo20240101120003.JPG");
    EXPECT_EQ(importKept(writer), 0u);
    for (const auto& entry : fs::directory_iterator(staging))
        EXPECT_NE(entry.path().filename().string().find(".JPG.set-aside-"), std::string::npos) << entry.path();
    EXPECT_TRUE(log.contains("velmo20240101120002.JPG is a symbolic link, not a kept photo; set aside"));

    EXPECT_EQ(contentsBelow(persons), before);
    EXPECT_TRUE(libraryPhotos().empty());
}

// A kept photo the library took is never offered again, even when its file cannot be removed:
// one copy in the library, and the log does not claim the file went.
TEST_F(SPXAssetWriterTest, AKeptPhotoWhoseRemovalIsRefusedIsImportedOnce) {
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    {
        snapora::testing::UnwritablePhotoLibrary refusing;
        ASSERT_TRUE(save(writer, makeJpeg(14, 8), std::nullopt).error);
    }
    SPXAlbumManager::resetForTesting();
    const fs::path staging = SPXPHAssetWriter::stagingFolder();
    const auto kept = filesBelow(staging);
    ASSERT_EQ(kept.size(), 1u);

    snapora::testing::LogCapture log;
    {
        UnremovableFile pinned(staging / kept[0]);
        if (!pinned) GTEST_SKIP() << "this file system lets no file be made unremovable";
        EXPECT_EQ(importKept(writer), 1u);
        EXPECT_EQ(importKept(writer), 0u) << "a photo already in the library was offered again";
    }
    // A save offers the kept photos first: not this one, though its file could go now.
    EXPECT_FALSE(save(writer, makeJpeg(15, 8), std::nullopt).error);
    EXPECT_EQ(libraryPhotos().size(), 2u);
    EXPECT_TRUE(fs::exists(staging / kept[0]));
    EXPECT_TRUE(log.contains(kept[0] + " is in the library now, but its file could not be removed"));
    for (const auto& line : log.lines()) EXPECT_FALSE(line.ends_with("is in the library now")) << line;
}

// A refused save names the file it kept; withdrawKeptPhoto takes that file back (and only a
// staged file of the keeping folder), so the next save of the same photo adds one photo, not the
// kept one and a second. Every save is a pending photo until its completion has run.
TEST_F(SPXAssetWriterTest, AWithdrawnKeptPhotoIsNotImportedAndSavesArePendingUntilTheyComplete) {
    fs::remove_all(SPXPHAssetWriter::stagingFolder());
    snapora::testing::UnwritablePhotoLibrary refusing;
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);

    // Pending from the call until the completion, held back on the library's queue, has run.
    auto queue = PhotoLibrary::sharedPhotoLibrary()->queue();
    ASSERT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);
    queue->suspend();
    std::promise<std::optional<Error>> answered;
    auto answer = answered.get_future();
    writer->savePhotoData_metaData_photoKey_completion(makeJpeg(10, 8), std::nullopt, std::nullopt,
                                                       [&](const auto&, const auto& error) { answered.set_value(error); });
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 1u);
    queue->resume();
    const auto refusal = waitFor(answer);
    ASSERT_TRUE(refusal) << "the save did not complete";
    queue->sync([] {});
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);

    const std::optional<Error>& refused = *refusal;
    ASSERT_TRUE(refused);
    const auto path = refused->userInfo.find(SPXAssetWriter::kKeptPhotoPathKey);
    ASSERT_NE(path, refused->userInfo.end());
    const std::string kept = path->second.stringValue();
    EXPECT_TRUE(fs::exists(kept));
    // A file of the same name elsewhere is never taken.
    const fs::path elsewhere = snapora::testing::makeTempDir("elsewhere") / fs::path(kept).filename();
    snapora::testing::writeFile(elsewhere, "x");
    EXPECT_FALSE(writer->withdrawKeptPhoto(elsewhere.string()));
    EXPECT_TRUE(fs::exists(elsewhere));

    refusing.makeWritable();
    EXPECT_TRUE(writer->withdrawKeptPhoto(kept));
    EXPECT_TRUE(writer->withdrawKeptPhoto(kept)) << "a photo taken back twice";
    // The save that was to replace it fails before its own photo is staged: the kept one stays.
    const Data noImage{'n', 'o'};
    EXPECT_TRUE(save(writer, noImage, std::nullopt).error);
    EXPECT_TRUE(fs::exists(kept)) << "a failed replacement cost the kept photo";
    EXPECT_TRUE(writer->withdrawKeptPhoto(kept));
    EXPECT_FALSE(save(writer, makeJpeg(12, 8), std::nullopt).error);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(libraryPhotos().size(), 1u) << "the withdrawn photo reached the library beside the new one";
    EXPECT_TRUE(writer->withdrawKeptPhoto(kept)) << "a file already gone is no longer kept";
}

TEST_F(SPXAssetWriterTest, AWriterOrDelegateGoneStillCompletes) {
    auto recorder = std::make_shared<Recorder>();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(recorder);
    std::weak_ptr<Recorder> gone;
    {
        auto shortLived = std::make_shared<Recorder>();
        writer->setDelegate(shortLived);
        gone = shortLived;
    }
    EXPECT_FALSE(save(writer, makeJpeg(8, 8), std::nullopt).error);

    // The writer itself dropped while the save is in flight: no delegate hears, the completion runs.
    writer->setDelegate(recorder);
    std::promise<bool> done;
    auto future = done.get_future();
    auto queue = PhotoLibrary::sharedPhotoLibrary()->queue();
    queue->suspend();
    writer->savePhotoData_metaData_photoKey_completion(makeJpeg(8, 8), std::nullopt, std::nullopt,
                                                       [&](const auto& id, const auto&) { done.set_value(id.has_value()); });
    writer.reset();
    queue->resume();
    EXPECT_EQ(waitFor(future), true);
    EXPECT_TRUE(recorder->identifiers.empty());
}

TEST_F(SPXAssetWriterTest, BelowOS8TheAssetsLibraryWritesWithoutStaging) {
    useSystem("7.1");
    auto recorder = std::make_shared<Recorder>();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(recorder);
    ASSERT_TRUE(std::dynamic_pointer_cast<SPXALAssetWriter>(writer));
    auto outcome = save(writer, makeJpeg(30, 20), Dictionary{{"{Exif}", Dictionary{{"DateTimeOriginal", "2013:01:02 03:04:05"}}}},
                        recorder);

    ASSERT_TRUE(outcome.identifier);
    EXPECT_TRUE(outcome.identifier->starts_with("assets-library://asset/asset.JPG?id=")) << *outcome.identifier;
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onLibraryQueue);
    EXPECT_EQ(outcome.delegateCallsBefore, 1);
    EXPECT_FALSE(fs::exists(SPXPHAssetWriter::stagingFolder()));
    auto asset = platform::photos::Asset::fetchAssetsWithOptions(nullptr)->firstObject();
    ASSERT_TRUE(asset);
    EXPECT_EQ(outcome.identifier->find(asset->localIdentifier().substr(0, asset->localIdentifier().find('/'))),
              std::string("assets-library://asset/asset.JPG?id=").size());

    // A failure of the older library reaches delegate and completion with no identifier.
    DeviceProfile profile = DeviceProfile::current();
    profile.photoLibraryAuthorizationStatus = 2;
    DeviceProfile::overrideForTesting(profile);
    auto refused = save(writer, makeJpeg(8, 8), std::nullopt, recorder);
    EXPECT_FALSE(refused.identifier);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(recorder->identifiers.back(), std::nullopt);
}

// A quit waits for a photo on its way for as long as its work moves, far past the stall limit:
// by steps (scopes begun and ended) or by processor time alone (one long step, as a full-size
// still's rendering is); it gives up only after the stall limit passed with nothing moving: no
// work at all, or a step waiting inside its scope for something that does not come.
TEST_F(SPXAssetWriterTest, AQuitWaitsForAPhotoWhileItsWorkMovesAndOnlyThatLong) {
    using platform::dispatch::WorkMeter;
    using Clock = std::chrono::steady_clock;
    constexpr double kStall = 1.0;
    constexpr auto kWork = std::chrono::milliseconds(3000);  // three stall limits
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // Work that waits blocks until stop without using the processor.
    std::mutex mutex;
    std::condition_variable stopped;
    auto waitForStop = [&](std::atomic<bool>& stop) {
        std::unique_lock lock(mutex);
        stopped.wait(lock, [&] { return stop.load(); });
    };
    struct Case {
        const char* name;
        std::function<void(std::atomic<bool>& stop)> work;  // runs on its own thread until stop
        bool moves;
    } cases[] = {
        {"steps", [&](std::atomic<bool>& stop) {
             for (const auto end = Clock::now() + kWork; Clock::now() < end && !stop;) {
                 WorkMeter::Scope step;
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             }
         }, true},
        {"processor time in one step", [&](std::atomic<bool>& stop) {
             WorkMeter::Scope step;
             volatile std::uint64_t sum = 0;
             for (const auto end = Clock::now() + kWork; Clock::now() < end && !stop;) sum = sum + 1;
         }, true},
        {"no work", waitForStop, false},
        {"a step waiting inside its scope", [&](std::atomic<bool>& stop) {
             WorkMeter::Scope step;
             waitForStop(stop);
         }, false},
    };
    for (const auto& [name, work, moves] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);
        auto hold = std::make_shared<SPXAssetWriter::PendingHold>(SPXAssetWriter::holdPendingPhoto());
        std::atomic<bool> stop{false};
        // The photo is through when its work ends.
        std::thread worker([&, hold]() mutable {
            work(stop);
            hold->reset();
        });
        hold.reset();
        const auto start = Clock::now();
        const bool through = SPXAssetWriter::waitForPendingPhotos(kStall);
        const double waited = seconds(Clock::now() - start);
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        stopped.notify_all();
        worker.join();
        EXPECT_EQ(through, moves) << "after " << waited << " s";
        if (moves) {
            EXPECT_GE(waited, seconds(kWork) - 0.1) << "the wait did not last as long as the work";
        } else {
            EXPECT_GE(waited, kStall) << "the wait gave up before the stall limit";
        }
    }
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);
}

// When a quit's wait gives up, what a stalled photo was made from is kept where a refused save's
// photo waits, with its metadata, and the next start puts it into the library once. A pending
// photo with nothing to keep (a still not through its filters) is counted as such.
TEST_F(SPXAssetWriterTest, AStalledPhotoIsKeptAtTheQuitAndReachesTheLibraryAtTheNextStartOnce) {
    const fs::path staging = SPXPHAssetWriter::stagingFolder();
    fs::remove_all(staging);
    auto keepable = SPXAssetWriter::holdPendingPhoto();
    SPXAssetWriter::setKeepableInput(keepable, [] {
        return SPXAssetWriter::keepPhotoForNextStart(makeJpeg(22, 8), Dictionary{{"Orientation", 6}});
    });
    auto unfinished = SPXAssetWriter::holdPendingPhoto();
    const auto stalled = SPXAssetWriter::keepStalledPhotos();
    EXPECT_EQ(stalled.kept, 1u);
    EXPECT_EQ(stalled.notKept, 1u) << "the unfinished photo is counted as one with nothing kept";
    ASSERT_EQ(filesBelow(staging).size(), 1u);
    keepable.reset();
    unfinished.reset();

    // The next start: the camera opens and imports the kept photos.
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    EXPECT_EQ(importKept(writer), 1u);
    EXPECT_EQ(importKept(writer), 0u);
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(assets->count(), 1u);
    EXPECT_EQ(assets->firstObject()->record().exifOrientation, 6) << "the metadata was not kept with the photo";
    EXPECT_EQ(assets->firstObject()->pixelHeight(), 22);
    EXPECT_TRUE(filesBelow(staging).empty());
}

// A save stalled after its photo was staged is kept by that staged file alone (it is a kept file
// for the next start already): no second copy. Once the save completes nothing is left to keep.
TEST_F(SPXAssetWriterTest, ASaveStalledAfterStagingIsKeptOnceNotTwice) {
    const fs::path staging = SPXPHAssetWriter::stagingFolder();
    fs::remove_all(staging);
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    auto queue = PhotoLibrary::sharedPhotoLibrary()->queue();
    queue->suspend();
    std::promise<bool> done;
    auto saved = done.get_future();
    writer->savePhotoData_metaData_photoKey_completion(makeJpeg(23, 8), std::nullopt, std::nullopt,
                                                       [&](const auto&, const auto& error) { done.set_value(!error); });
    const auto staged = filesBelow(staging);
    ASSERT_EQ(staged.size(), 1u);
    const auto stalled = SPXAssetWriter::keepStalledPhotos();
    EXPECT_EQ(stalled.kept, 1u);
    EXPECT_EQ(stalled.notKept, 0u);
    EXPECT_EQ(filesBelow(staging), staged) << "the stalled save was kept a second time";

    queue->resume();
    EXPECT_EQ(waitFor(saved), true);
    queue->sync([] {});
    EXPECT_EQ(libraryPhotos().size(), 1u);
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);
    const auto after = SPXAssetWriter::keepStalledPhotos();
    EXPECT_EQ(after.kept + after.notKept, 0u);
    EXPECT_TRUE(filesBelow(staging).empty());
}

// Nothing is kept for a photo that reached its end before the quit (its hold went, or its input
// was cleared), nor by the older library, which has no place a later start takes photos from.
TEST_F(SPXAssetWriterTest, NothingIsKeptForAPhotoThatWentOrByTheOlderLibrary) {
    int keeps = 0;
    auto countKeep = [&keeps] {
        ++keeps;
        return true;
    };
    auto released = SPXAssetWriter::holdPendingPhoto();
    SPXAssetWriter::setKeepableInput(released, countKeep);
    released.reset();
    auto cleared = SPXAssetWriter::holdPendingPhoto();
    SPXAssetWriter::setKeepableInput(cleared, countKeep);
    SPXAssetWriter::setKeepableInput(cleared, nullptr);
    const auto stalled = SPXAssetWriter::keepStalledPhotos();
    EXPECT_EQ(stalled.kept, 0u);
    EXPECT_EQ(stalled.notKept, 1u) << "the cleared photo is still one with nothing kept";
    EXPECT_EQ(keeps, 0);
    cleared.reset();

    useSystem("7.1");
    auto older = SPXAssetWriter::holdPendingPhoto();
    SPXAssetWriter::setKeepableInput(older, [] { return SPXAssetWriter::keepPhotoForNextStart(makeJpeg(8, 8), std::nullopt); });
    const auto olderStalled = SPXAssetWriter::keepStalledPhotos();
    EXPECT_EQ(olderStalled.kept, 0u);
    EXPECT_EQ(olderStalled.notKept, 1u);
    EXPECT_FALSE(fs::exists(SPXPHAssetWriter::stagingFolder()));
}

}  // namespace
