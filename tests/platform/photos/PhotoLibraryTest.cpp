/*
 * Drives the photo library through its public interface: changes, fetches, image requests,
 * authorization and observers. Most changes go through perform, which hands a block to the shared
 * library, blocks the test until the completion comes, then lets the library's queue drain; the
 * test then reads the result back with fetches. Photos enter either as files staged outside the
 * library and named in a change request, or as files written straight into the store's root for
 * the next fetch to find. The shared library and the device profile are state of the whole
 * process, so the fixture resets the profile around each test, and tests that loop over cases
 * clear what a case added or make a new library.
 */
#include "platform/photos/PhotoLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <atomic>
#include <future>

#include "PhotoFixtures.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/ImageManager.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using namespace snapora::testing::photos;
using platform::foundation::DeviceProfile;
using platform::foundation::Error;
using platform::foundation::URL;
using snapora::testing::LogCapture;

// The defaults are also what perform returns when no completion came in time: no success and no
// error. A refused change differs from that by carrying an error.
struct ChangeOutcome {
    bool success = false;
    std::optional<Error> error;
    // Must be sampled inside the completion, since it asks about the thread that is running at
    // that moment.
    bool onLibraryQueue = false;
};

class PhotoLibraryTest : public ::testing::Test {
protected:
    EmptyPhotoLibrary emptyLibrary_;  // first: made before and gone after everything below
    // Resetting on both sides keeps an access override from leaking in from an earlier test or out
    // to a later one.
    void SetUp() override { DeviceProfile::resetForTesting(); }
    void TearDown() override { DeviceProfile::resetForTesting(); }

    // The status numbers, as the cases below use them: 0 undecided, 1 restricted, 2 denied, 3
    // allowed. The answer counts only for status 0; with status 2 and answer 3 the change is still
    // denied. Each call starts from a fresh profile, so no field set by an earlier call carries
    // over.
    void setPhotoAccess(int status, int answer = 3) {
        DeviceProfile profile;
        profile.photoLibraryAuthorizationStatus = status;
        profile.photoLibraryAccessAnswer = answer;
        DeviceProfile::overrideForTesting(profile);
    }

    // A photo file outside the library, as a writer stages it.
    URL stagedFile(const std::string& name, const Data& data) {
        fs::path path = snapora::testing::makeTempDir("staged") / name;
        writeBytes(path, data);
        return URL::fileURLWithPath(path.string());
    }

    // Runs the change and waits for its completion; counts completions until the queue is idle.
    ChangeOutcome perform(const PhotoLibrary::ChangeBlock& block, int* completions = nullptr) {
        auto library = PhotoLibrary::sharedPhotoLibrary();
        // Counted on the library's queue and read on the test's thread, hence atomic. The
        // completion holds its own share of the counter.
        auto calls = std::make_shared<std::atomic<int>>(0);
        std::promise<ChangeOutcome> done;
        auto future = done.get_future();
        library->performChanges_completionHandler(block, [&, library, calls](bool success, const std::optional<Error>& error) {
            // Only the first completion fulfils the promise, because a second set_value would
            // throw. Later ones are just counted, so a test sees a 2 instead of an exception.
            if (++*calls == 1) done.set_value(ChangeOutcome{success, error, library->queue()->isCurrent()});
        });
        auto outcome = waitFor(future);
        // An empty block run synchronously waits for work queued before it. Without it the count
        // could be read while a second completion was still waiting its turn.
        library->queue()->sync([] {});
        if (completions) *completions = *calls;
        return outcome.value_or(ChangeOutcome{});
    }
};

// The block runs on the library's queue and fills plain locals. They need no lock, as they are
// read only after perform has seen the completion.
TEST_F(PhotoLibraryTest, CreationRequestAddsTheFileUnderThePlaceholdersIdentifier) {
    URL file = stagedFile("velmo20141231130509.JPG", makeJpeg(30, 20));
    std::string placeholderId;
    bool blockOnQueue = false;
    int completions = 0;
    auto outcome = perform(
        [&] {
            blockOnQueue = PhotoLibrary::sharedPhotoLibrary()->queue()->isCurrent();
            auto request = AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(file);
            // The identifier is already known here, before the commit. The fetch below must find
            // the new asset under this same one.
            placeholderId = request->placeholderForCreatedAsset()->localIdentifier();
        },
        &completions);

    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onLibraryQueue);
    EXPECT_TRUE(blockOnQueue);
    EXPECT_EQ(completions, 1);
    auto all = Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(all->count(), 1u);
    EXPECT_EQ(all->firstObject()->localIdentifier(), placeholderId);
    // The asset takes the source file's name and lies at the top of the library folder; no other
    // file holds that name, so it stays unchanged.
    EXPECT_EQ(all->firstObject()->record().relativePath, "velmo20141231130509.JPG");
    EXPECT_TRUE(fs::exists(file.path()));  // the library copies; the caller's file is its own
}

// All cases share one library, so the count of 0 must hold after each: an asset added by one case
// would also show in the next.
TEST_F(PhotoLibraryTest, RefusedOrFailedChangesAddNothing) {
    struct Case {
        const char* name;
        int status;
        int answer;
        // When false, the path names nothing while access is allowed, so the error has to come
        // from reading the file and not from the permission.
        bool readableFile;
        std::int64_t code;
    } cases[] = {
        {"access denied", 2, 3, true, kPhotosErrorAccessUserDenied},
        {"access restricted", 1, 3, true, kPhotosErrorAccessRestricted},
        {"undecided, user says no", 0, 2, true, kPhotosErrorAccessUserDenied},
        {"file gone before the commit", 3, 3, false, platform::foundation::kFileReadNoSuchFileError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPhotoAccess(c.status, c.answer);
        URL file = c.readableFile ? stagedFile("a.JPG", makeJpeg(8, 8)) : URL::fileURLWithPath("/nonexistent/a.JPG");
        int completions = 0;
        // The request's return value is dropped: the failure is looked for only in the completion,
        // which must come exactly once for a refused change too.
        auto outcome = perform([&] { AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(file); }, &completions);
        EXPECT_FALSE(outcome.success);
        // An assertion, because the next line dereferences the error. It also stops the test when
        // perform ran out of time, as that outcome has no error.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(Asset::fetchAssetsWithOptions(nullptr)->count(), 0u);
    }
}

// A kept file's request reads only the file that was checked: a name swapped for a link to a
// person's photo, for another file or for a second name of the file after the check is never
// read (the change fails as for a missing file); the checked file itself is added.
TEST_F(PhotoLibraryTest, AKeptFileIsReadOnlyWhileItsNameHoldsTheCheckedFile) {
    // Its size differs from the kept file's 30 x 20, so the width checked below tells whose bytes
    // were added.
    const Data persons = makeJpeg(12, 9);
    const fs::path personsPhoto = snapora::testing::makeTempDir("person") / "holiday.jpg";
    writeBytes(personsPhoto, persons);
    struct Case {
        const char* name;
        std::function<void(const fs::path& kept)> swap;  // after the check, before the commit
        bool added;
    } cases[] = {
        {"unchanged", [](const fs::path&) {}, true},
        {"a link to a person's photo", [&](const fs::path& kept) {
             fs::remove(kept);
             fs::create_symlink(personsPhoto, kept);
         }, false},
        {"another file", [&](const fs::path& kept) {
             // Made before the checked file goes, so it cannot take over its inode.
             fs::copy_file(personsPhoto, kept.string() + ".new");
             // The rename replaces the name in one step: the path still exists, but now leads to
             // an inode other than the checked one.
             fs::rename(kept.string() + ".new", kept);
         }, false},
        {"a second name", [](const fs::path& kept) { fs::create_hard_link(kept, kept.string() + ".other"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        URL file = stagedFile(std::string("velmo-") + c.name + ".JPG", makeJpeg(30, 20));
        struct stat checked{};
        // lstat describes the name itself and follows no link. Device and inode together identify
        // the checked file, whatever its name leads to later.
        ASSERT_EQ(::lstat(file.path().c_str(), &checked), 0);
        auto outcome = perform([&] {
            AssetChangeRequest::creationRequestForAssetFromKeptFile(file, {checked.st_dev, checked.st_ino});
            // Swapping as the last step of the block puts the change after the request was made
            // and before the library commits it.
            c.swap(file.path());
        });
        EXPECT_EQ(outcome.success, c.added);
        auto all = Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(all->count(), c.added ? 1u : 0u);
        // The added photo is deleted again so that the next case starts from an empty library and
        // its count can be compared with 0.
        if (c.added) {
            EXPECT_EQ(all->firstObject()->pixelWidth(), 30);
            PhotoLibrary::sharedPhotoLibrary()->performChanges_completionHandler(
                [&] { AssetChangeRequest::deleteAssets({all->firstObject()}); }, nullptr);
            // No completion was passed, so this empty block is what waits for the deletion. The
            // deletion's block refers to a local of this pass and must have run before the pass
            // ends.
            PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
        }
    }
    // Checked once after all cases: neither the link nor the copy may have led to a write into the
    // person's photo.
    EXPECT_EQ(snapora::testing::readFile(personsPhoto), std::string(persons.begin(), persons.end()));
}

// A kept file is added once: offered again (its caller ended before it could remove it), the
// photo the library holds under its name with its bytes stands for it, whether the earlier
// import's row was committed or only its file placed. A file of that name with other bytes is
// another photo, and the kept one is added beside it.
TEST_F(PhotoLibraryTest, AKeptFileOfferedAgainIsNotAddedTwice) {
    const Data photo = makeJpeg(30, 20);
    URL file = stagedFile("velmo20141231130509.JPG", photo);
    struct stat checked{};
    // Taken once for all offers. The library copies the file and leaves it in place, so the same
    // device and inode stay valid each time.
    ASSERT_EQ(::lstat(file.path().c_str(), &checked), 0);
    // Each offer replaces it, so after a call it holds the placeholder of the latest request.
    std::shared_ptr<ObjectPlaceholder> placeholder;
    auto offer = [&] {
        return perform([&] {
            placeholder = AssetChangeRequest::creationRequestForAssetFromKeptFile(file, {checked.st_dev, checked.st_ino})
                              ->placeholderForCreatedAsset();
        });
    };
    ASSERT_TRUE(offer().success);
    const std::string first = placeholder->localIdentifier();
    const fs::path root = PhotoLibrary::sharedPhotoLibrary()->store()->root();
    EXPECT_TRUE(offer().success);
    EXPECT_EQ(Asset::fetchAssetsWithOptions(nullptr)->count(), 1u) << "offered again, the row committed";
    EXPECT_EQ(placeholder->localIdentifier(), first) << "the placeholder names the photo already in";

    // Only placed: the file is in the folder but the index was never written for it.
    PhotoLibrary::resetForTesting();
    // The photo's file stays in the folder, but the row that tied it to its identifier is gone.
    // From here on only the number of assets is compared, not the identifier.
    fs::remove(root / PhotoStore::kIndexFileName);
    EXPECT_TRUE(offer().success);
    EXPECT_EQ(Asset::fetchAssetsWithOptions(nullptr)->count(), 1u) << "offered again, the file placed only";

    // One pixel wider than the offered 30 x 20 photo: same name, other bytes. The offered file
    // therefore counts as new and makes the second asset.
    writeBytes(root / "velmo20141231130509.JPG", makeJpeg(31, 20));
    EXPECT_TRUE(offer().success);
    EXPECT_EQ(Asset::fetchAssetsWithOptions(nullptr)->count(), 2u) << "a photo of the same name but other bytes";
}

TEST_F(PhotoLibraryTest, UndecidedAccessTakesTheUsersAnswer) {
    setPhotoAccess(0, 3);
    // Reading the status asks nobody: it stays undecided until authorization is requested.
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::NotDetermined);
    std::promise<std::pair<AuthorizationStatus, bool>> answered;
    auto future = answered.get_future();
    PhotoLibrary::requestAuthorization(
        [&](AuthorizationStatus status) { answered.set_value({status, platform::dispatch::isMainThread()}); });
    auto answer = waitFor(future);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, AuthorizationStatus::Authorized);
    // The handler is expected off the main thread, so a caller that needs the main thread has to
    // switch to it itself.
    EXPECT_FALSE(answer->second);
    // The answer is kept: a later query gives it without another request.
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::Authorized);
}

// A request has no change to join outside a block, so the call returns null and logs the reason.
// The path need not exist, since the refusal concerns where the call is made.
TEST_F(PhotoLibraryTest, CreationRequestOutsideAChangeBlockIsRefused) {
    LogCapture log;
    EXPECT_EQ(AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(URL::fileURLWithPath("/tmp/x.JPG")), nullptr);
    EXPECT_TRUE(log.contains("outside a change block"));
}

TEST_F(PhotoLibraryTest, FetchesFindAssetsByCollectionIdentifierAndAssetURL) {
    fs::path root = PhotoLibrary::sharedPhotoLibrary()->store()->root();
    // Dated a year before home.jpg, so that sorting newest first has to put home.jpg ahead of it.
    writeBytes(root / "Holidays" / "beach.jpg", makeJpeg(10, 10, shotProperties("2012:01:01 00:00:00", 0, 0)));
    writeBytes(root / "home.jpg", makeJpeg(10, 10, shotProperties("2013:01:01 00:00:00", 0, 0)));
    // Four bytes are enough: the file is counted as a video below without being a playable movie.
    writeBytes(root / "clip.mov", Data{0, 0, 0, 20});

    auto smart = AssetCollection::fetchAssetCollectionsWithType_subtype_options(AssetCollectionType::SmartAlbum,
                                                                                 kAssetCollectionSubtypeAny, nullptr);
    // The camera roll, recently added (every file here was just written) and recently deleted.
    ASSERT_EQ(smart->count(), 3u);
    // The order is part of what is tested: camera roll first, then recently added, then recently
    // deleted, which is empty because nothing was deleted.
    EXPECT_TRUE(smart->firstObject()->isCameraRoll());
    EXPECT_EQ(smart->firstObject()->estimatedAssetCount(), 3);
    EXPECT_EQ(smart->objectAtIndex(1)->assetCollectionSubtype(), kAssetCollectionSubtypeSmartAlbumRecentlyAdded);
    EXPECT_EQ(smart->objectAtIndex(1)->estimatedAssetCount(), 3);
    EXPECT_EQ(smart->objectAtIndex(2)->assetCollectionSubtype(), kAssetCollectionSubtypeSmartAlbumRecentlyDeleted);
    EXPECT_EQ(smart->objectAtIndex(2)->estimatedAssetCount(), 0);
    auto albums = AssetCollection::fetchAssetCollectionsWithType_subtype_options(
        AssetCollectionType::Album, kAssetCollectionSubtypeAlbumRegular, nullptr);
    ASSERT_EQ(albums->count(), 1u);
    // A folder below the root becomes an album titled with the folder's name; files at the root
    // belong to none.
    EXPECT_EQ(albums->firstObject()->localizedTitle(), "Holidays");
    auto again = AssetCollection::fetchAssetCollectionsWithLocalIdentifiers_options(
        {albums->firstObject()->localIdentifier()}, nullptr);
    ASSERT_EQ(again->count(), 1u);

    auto inAlbum = Asset::fetchAssetsInAssetCollection_options(*albums->firstObject(), nullptr);
    ASSERT_EQ(inAlbum->count(), 1u);
    EXPECT_EQ(inAlbum->firstObject()->record().relativePath, "Holidays/beach.jpg");

    // The predicate drops clip.mov, leaving 2 of the 3 assets, and the descending sort then puts
    // the 2013 photo before the 2012 one.
    FetchOptions photosNewestFirst;
    photosNewestFirst.predicate = [](const Asset& a) { return a.mediaType() == MediaType::Image; };
    photosNewestFirst.sortByCreationDateAscending = false;
    auto photos = Asset::fetchAssetsInAssetCollection_options(*smart->firstObject(), &photosNewestFirst);
    ASSERT_EQ(photos->count(), 2u);
    EXPECT_EQ(photos->firstObject()->record().relativePath, "home.jpg");
    EXPECT_EQ(Asset::fetchAssetsWithOptions(nullptr)->countOfAssetsWithMediaType(MediaType::Video), 1u);

    // The assets-library URL of an asset finds the same asset through both interfaces.
    auto home = photos->firstObject();
    URL assetURL = AssetsLibrary::assetURLForRecord(home->record());
    // The URL carries the identifier only up to its first slash: "ABC/L0/001" would give id=ABC.
    // The extension is in capitals although the file is home.jpg.
    EXPECT_EQ(assetURL.absoluteString(),
              "assets-library://asset/asset.JPG?id=" + home->localIdentifier().substr(0, home->localIdentifier().find('/')) +
                  "&ext=JPG");
    auto byURL = Asset::fetchAssetsWithALAssetURLs_options({assetURL}, nullptr);
    ASSERT_EQ(byURL->count(), 1u);
    // home comes from a different fetch, so this checks that both results name the same asset.
    EXPECT_EQ(byURL->indexOfObject(*home), 0u);
    EXPECT_EQ(Asset::fetchAssetsWithLocalIdentifiers_options({home->localIdentifier()}, nullptr)->count(), 1u);
}

TEST_F(PhotoLibraryTest, ShotsWithinOneSecondFetchInTheOrderTheyWereTaken) {
    // A.JPG and B.JPG share their EXIF second; their sub-second texts (none: the whole second)
    // say which came first, against the order of their names where that matters.
    struct Case {
        const char* what;
        // The text holds the digits after the decimal point, not a number of units: "15" is 0.15 s
        // and "4" is 0.4 s, so A comes 250 ms before B although 15 is the larger integer. A null
        // pointer leaves the tag out.
        const char* subsecA;
        const char* subsecB;
        bool imported;  // through the library's import, else written into its folder by hand
        const char* oldestFirst;
        // Not always the reverse of oldestFirst: shots of the same instant keep the order of their
        // names in both directions, "AB" and "AB".
        const char* newestFirst;
    } cases[] = {
        {"A 300 ms after B, imported", "750", "450", true, "BA", "AB"},
        {"A 300 ms after B, found in the folder", "750", "450", false, "BA", "AB"},
        {"B 250 ms after A", "15", "4", true, "AB", "BA"},
        {"B at the whole second, A 250 ms later", "250", nullptr, true, "BA", "AB"},
        {"the same instant keeps the order of the names", "500", "500", true, "AB", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a library of its own. The store has to be fetched after this line to
        // belong to it.
        EmptyPhotoLibrary library;
        auto store = PhotoLibrary::sharedPhotoLibrary()->store();
        auto shot = [&](const char* subsec) {
            Dictionary exif{{"DateTimeOriginal", "2016:03:04 05:06:07"}};
            if (subsec) exif.emplace("SubsecTimeOriginal", subsec);
            return makeJpeg(8, 8, Dictionary{{"{Exif}", exif}});
        };
        if (c.imported) {
            // A is imported before B in every imported case. Where "BA" is expected, the order of
            // import therefore cannot pass for the order of the shots.
            ASSERT_FALSE(store->importItems({ImportItem{"", shot(c.subsecA), "A.JPG"}}));
            ASSERT_FALSE(store->importItems({ImportItem{"", shot(c.subsecB), "B.JPG"}}));
        } else {
            // Nothing tells the library about these two files; the fetch has to find them and read
            // their sub-second texts itself.
            writeBytes(store->root() / "A.JPG", shot(c.subsecA));
            writeBytes(store->root() / "B.JPG", shot(c.subsecB));
        }
        auto order = [](bool ascending) {
            FetchOptions options;
            options.sortByCreationDateAscending = ascending;
            std::string names;
            auto assets = Asset::fetchAssetsWithOptions(&options);
            // One letter stands for each file, so "A.JPG" followed by "B.JPG" gives "AB".
            for (std::size_t i = 0; i < assets->count(); ++i) names += assets->objectAtIndex(i)->record().relativePath[0];
            return names;
        };
        EXPECT_EQ(order(true), c.oldestFirst);
        EXPECT_EQ(order(false), c.newestFirst);
        // The library's own order is oldest first.
        std::string own;
        for (const auto& record : store->assets()) own += record.relativePath[0];
        EXPECT_EQ(own, c.oldestFirst);
    }
}

TEST_F(PhotoLibraryTest, ImageRequestsFitOrFillTheTargetAndKeepTheOrientation) {
    fs::path root = PhotoLibrary::sharedPhotoLibrary()->store()->root();
    writeBytes(root / "turned.jpg", makeJpeg(400, 200, {{"Orientation", 6}}));  // shown 200 x 400
    auto asset = Asset::fetchAssetsWithOptions(nullptr)->firstObject();
    ASSERT_TRUE(asset);
    // The asset reports the width as shown, after the quarter turn, not the stored 400.
    EXPECT_EQ(asset->pixelWidth(), 200);

    struct Case {
        const char* name;
        platform::graphics::Size target;
        ImageContentMode mode;
        // Worked from the shown 200 x 400 and a target of 100 x 100: fitting takes the smaller
        // ratio, 100/400, and gives 50 x 100; filling takes the larger, 100/200, and gives 100 x
        // 200 with nothing cropped. A 1000 x 1000 target would scale by 2.5, but the scale stops
        // at 1.
        int shownWidth, shownHeight;
    } cases[] = {
        {"fit", {100, 100}, ImageContentMode::AspectFit, 50, 100},
        {"fill", {100, 100}, ImageContentMode::AspectFill, 100, 200},
        {"never enlarged", {1000, 1000}, ImageContentMode::AspectFit, 200, 400},
        {"maximum size", kImageManagerMaximumSize, ImageContentMode::AspectFit, 200, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<platform::graphics::Image> image;
        platform::foundation::Dictionary info;
        ImageRequestOptions sync;
        // The handler runs before the request returns, so the locals it fills can be checked on
        // the next lines.
        sync.synchronous = true;
        ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
            *asset, c.target, c.mode, sync, [&](auto result, const auto& resultInfo) {
                image = result;
                info = resultInfo;
            });
        ASSERT_TRUE(image);
        // Scaling leaves the orientation on the image, while its size is already given as shown.
        EXPECT_EQ(image->imageOrientation(), platform::graphics::ImageOrientation::Right);
        EXPECT_EQ(image->size().width, c.shownWidth);
        EXPECT_EQ(image->size().height, c.shownHeight);
        // The key answers the image orientation (right), not the EXIF number 6 that reads as left-mirrored.
        EXPECT_EQ(platform::foundation::Value(info)[kImageFileOrientationKey].integerValue(),
                  static_cast<int>(platform::graphics::ImageOrientation::Right));
    }

    // Asynchronous answers in the high-quality mode come once, on the main queue.
    std::atomic<int> calls = 0;
    bool onMain = false;
    ImageRequestOptions highQuality;
    highQuality.deliveryMode = ImageRequestOptionsDeliveryMode::HighQualityFormat;
    ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *asset, {50, 50}, ImageContentMode::AspectFit, highQuality, [&](auto, const auto&) {
            ++calls;
            onMain = platform::dispatch::isMainThread();
        });
    // The answer is delivered through the main queue, so this thread has to run the main loop
    // while it waits; merely blocking would leave the handler undelivered.
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return calls > 0; }, snapora::testing::kHangLimit));
    EXPECT_TRUE(onMain);
    // Runs the loop a little longer so that a second answer could still arrive. Otherwise the
    // count of 1 would only show that waiting stopped at the first.
    platform::dispatch::RunLoop::main().runFor(0.05);
    EXPECT_EQ(calls, 1);
}

TEST_F(PhotoLibraryTest, ObserversHearOfCommittedChanges) {
    struct Observer : PhotoLibraryChangeObserver {
        // Can be fulfilled once, so the test relies on a single notification for its single
        // change.
        std::promise<std::vector<std::string>> inserted;
        void photoLibraryDidChange(const PhotoLibraryChange& change) override {
            inserted.set_value(change.insertedIdentifiers());
        }
    };
    auto observer = std::make_shared<Observer>();
    auto library = PhotoLibrary::sharedPhotoLibrary();
    // Registered before the change is made, as the observer is to hear of that commit.
    library->registerChangeObserver(observer);
    auto future = observer->inserted.get_future();
    std::string id;
    URL file = stagedFile("x.JPG", makeJpeg(8, 8));
    perform([&] {
        id = AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(file)->placeholderForCreatedAsset()->localIdentifier();
    });
    // The notification is waited for on its own: perform waits for the change's completion, not
    // for the observers.
    auto heard = waitFor(future);
    ASSERT_TRUE(heard);
    // Exactly one identifier, equal to the placeholder's, so observers can look up the asset under
    // the name the requester was given.
    EXPECT_EQ(*heard, std::vector<std::string>{id});
    library->unregisterChangeObserver(observer.get());
}

}  // namespace
