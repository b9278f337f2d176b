/*
 * Checks the assets library against photo files on disk: writing image data, finding assets by
 * URL, listing groups, and reading an asset's bytes, pixels and properties. The library answers
 * through blocks, so the fixture's helpers turn each answer into a promise, wait for it and return
 * a plain value. Several tests place files straight under the store's root and then ask the store
 * or the library what it finds there. Photo access comes from the shared DeviceProfile, which the
 * fixture resets around each test.
 */
#include "platform/photos/AssetsLibrary.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "PhotoFixtures.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/TestSupport.h"

namespace assets_library_test {

namespace fs = std::filesystem;
using namespace platform::photos;
using namespace snapora::testing::photos;
using platform::foundation::DeviceProfile;
using platform::foundation::Error;
using platform::foundation::URL;
using platform::foundation::Value;
using snapora::testing::LogCapture;

// A default-made outcome has neither URL nor error. The write helper returns that when its wait
// runs out, so a missing answer fails a test whether it expects success or failure.
struct WriteOutcome {
    std::optional<URL> url;
    std::optional<Error> error;
    bool onLibraryQueue = false;
};

class AssetsLibraryTest : public ::testing::Test {
protected:
    EmptyPhotoLibrary emptyLibrary_;  // first: made before and gone after everything below
    // The profile is shared by the whole process. Without the reset on both sides, access refused
    // in one test would carry over to the next.
    void SetUp() override { DeviceProfile::resetForTesting(); }
    void TearDown() override { DeviceProfile::resetForTesting(); }

    // Members are initialised in the order they are declared, so the library is made after
    // emptyLibrary_ and root can ask the library's store for its path. Moving these lines would
    // break that.
    std::shared_ptr<AssetsLibrary> library = std::make_shared<AssetsLibrary>();
    fs::path root = library->store()->root();

    // Replaces the whole profile with a default one that differs only in this status. The tests
    // use 1 for restricted, 2 for denied and 3 where the write must get past the access check.
    void setPhotoAccess(int status) {
        DeviceProfile profile;
        profile.photoLibraryAuthorizationStatus = status;
        DeviceProfile::overrideForTesting(profile);
    }

    WriteOutcome write(const Data& data, std::optional<Dictionary> metadata) {
        std::promise<WriteOutcome> done;
        auto future = done.get_future();
        // Fetched before the call and copied into the block, so the block can tell whether it runs
        // on the store's queue. Once the outcome has been handed to the waiting thread this could
        // no longer be found out.
        auto queue = library->store()->queue();
        library->writeImageDataToSavedPhotosAlbum_metadata_completionBlock(
            data, std::move(metadata), [&, queue](const std::optional<URL>& url, const std::optional<Error>& error) {
                done.set_value(WriteOutcome{url, error, queue->isCurrent()});
            });
        return waitFor(future).value_or(WriteOutcome{});
    }

    // Not found, a failed lookup and a wait that ran out all come back as null, so a null result
    // does not say which of them happened.
    std::shared_ptr<AssetsLibraryAsset> assetFor(const URL& url) {
        std::promise<std::shared_ptr<AssetsLibraryAsset>> found;
        auto future = found.get_future();
        library->assetForURL_resultBlock_failureBlock(
            url, [&](auto asset) { found.set_value(asset); }, [&](const Error&) { found.set_value(nullptr); });
        return waitFor(future).value_or(nullptr);
    }
};

TEST_F(AssetsLibraryTest, WrittenPhotoKeepsItsPixelsAndGainsTheMetadata) {
    Data photo = makeJpeg(64, 48);
    auto outcome = write(photo, shotProperties("2014:10:01 09:30:00", -33.5, 151.25));
    ASSERT_TRUE(outcome.url);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onLibraryQueue);
    EXPECT_EQ(filesBelow(root).size(), 2u);  // the photo and the index

    auto asset = assetFor(*outcome.url);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->valueForProperty(kAssetPropertyType).stringValue(), kAssetTypePhoto);
    EXPECT_EQ(asset->valueForProperty(kAssetPropertyAssetURL).stringValue(), outcome.url->absoluteString());
    // EXIF keeps a latitude as a positive number plus a north or south mark, so a southern value
    // also checks that the sign survives. The tolerance allows for rounding on the way through the
    // file.
    EXPECT_NEAR(asset->valueForProperty(kAssetPropertyLocation)["latitude"].doubleValue(), -33.5, 1e-6);
    auto rep = asset->defaultRepresentation();
    Value metadata(rep->metadata());
    EXPECT_EQ(metadata["{Exif}"]["DateTimeOriginal"].stringValue(), "2014:10:01 09:30:00");
    EXPECT_EQ(rep->dimensions().width, 64);
    EXPECT_EQ(rep->UTI(), "public.jpeg");

    // The pixels were not encoded again: the stored bitmap equals the written one's.
    auto written = platform::graphics::ImageSource::createWithData(photo)->createImage(0);
    auto stored = rep->fullResolutionImage();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->copyData(), written->copyData());

    // Bytes read at offsets give the file back.
    std::string file = snapora::testing::readFile(root / asset->record().relativePath);
    ASSERT_EQ(rep->size(), static_cast<long long>(file.size()));
    std::vector<std::uint8_t> tail(100);
    Error error;
    // Asks for 100 bytes where only 40 are left. The read is cut to what exists and returns 40.
    std::size_t got = rep->getBytes_fromOffset_length_error(tail.data(), rep->size() - 40, tail.size(), &error);
    EXPECT_EQ(got, 40u);
    EXPECT_EQ(std::string(tail.begin(), tail.begin() + 40), file.substr(file.size() - 40));
}

TEST_F(AssetsLibraryTest, RepresentationsOfTurnedAndAdjustedPhotos) {
    writeBytes(root / "turned.jpg", makeJpeg(40, 20, {{"Orientation", 8}}));
    // The sidecar carries the photo's full file name plus ".xmp". Its text is expected back
    // unchanged under kAdjustmentXMPKey.
    snapora::testing::writeFile(root / "turned.jpg.xmp", "<x:xmpmeta/>");
    auto record = library->store()->assets().at(0);
    auto asset = std::make_shared<AssetsLibraryAsset>(library->store(), record);
    auto rep = asset->defaultRepresentation();

    EXPECT_EQ(asset->valueForProperty(kAssetPropertyOrientation).integerValue(),
              static_cast<int>(platform::graphics::ImageOrientation::Left));
    EXPECT_EQ(rep->orientation(), platform::graphics::ImageOrientation::Left);
    EXPECT_EQ(rep->dimensions().width, 40);  // as stored
    EXPECT_EQ(Value(rep->metadata())[kAdjustmentXMPKey].stringValue(), "<x:xmpmeta/>");
    auto screen = rep->fullScreenImage();  // upright
    ASSERT_TRUE(screen);
    // Orientation 8 is a quarter turn, so the stored 40 by 20 becomes 20 by 40 once the image is
    // set upright.
    EXPECT_EQ(screen->width(), 20);
    EXPECT_EQ(screen->height(), 40);

    // A file that went away answers no bytes and an error.
    fs::remove(root / "turned.jpg");
    std::uint8_t buffer[16];
    Error error;
    // The representation was made and used while the file still existed, so getting no bytes shows
    // that the read goes back to the disk.
    EXPECT_EQ(rep->getBytes_fromOffset_length_error(buffer, 0, sizeof buffer, &error), 0u);
    EXPECT_EQ(error.domain, platform::foundation::kCocoaErrorDomain);
}

TEST_F(AssetsLibraryTest, GroupsListTheCameraRollAndAlbumsThenNothing) {
    // Written before a.jpg but dated a year after it, so the order expected below follows the
    // dates of the photos and not the order in which the files were made.
    writeBytes(root / "b.jpg", makeJpeg(8, 8, shotProperties("2013:01:01 00:00:00", 0, 0)));
    writeBytes(root / "a.jpg", makeJpeg(8, 8, shotProperties("2012:01:01 00:00:00", 0, 0)));
    writeBytes(root / "Family" / "c.jpg", makeJpeg(8, 8, shotProperties("2014:01:01 00:00:00", 0, 0)));
    writeBytes(root / "clip.mp4", Data{0, 0, 0, 24});

    std::promise<std::vector<std::shared_ptr<AssetsGroup>>> listed;
    auto future = listed.get_future();
    std::vector<std::shared_ptr<AssetsGroup>> groups;
    library->enumerateGroupsWithTypes_usingBlock_failureBlock(
        kAssetsGroupSavedPhotos | kAssetsGroupAlbum,
        [&](std::shared_ptr<AssetsGroup> group, bool*) {
            // A null group marks the end of the list. The promise is set only then, so it is set
            // once and with the full list.
            if (group) {
                groups.push_back(group);
            } else {
                listed.set_value(groups);
            }
        },
        nullptr);
    auto all = waitFor(future);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    auto roll = (*all)[0];
    EXPECT_EQ(roll->valueForProperty(kAssetsGroupPropertyType).integerValue(), kAssetsGroupSavedPhotos);
    EXPECT_EQ((*all)[1]->valueForProperty(kAssetsGroupPropertyName).stringValue(), "Family");
    EXPECT_EQ((*all)[1]->numberOfAssets(), 1u);

    roll->setAssetsFilter(AssetsFilter::AllPhotos);
    // The roll also counts the photo inside the Family album, while the filter leaves out
    // clip.mp4: four files, three photos.
    EXPECT_EQ(roll->numberOfAssets(), 3u);
    std::vector<std::string> newestFirst;
    std::vector<std::size_t> indexes;
    roll->enumerateAssetsWithOptions_usingBlock(AssetsGroup::kEnumerationReverse, [&](auto asset, std::size_t index, bool*) {
        indexes.push_back(index);
        if (asset) newestFirst.push_back(asset->record().relativePath);
    });
    EXPECT_EQ(newestFirst, (std::vector<std::string>{"Family/c.jpg", "b.jpg", "a.jpg"}));
    // Going backwards keeps each asset's forward index, hence 2, 1, 0. The closing call then
    // brings a null asset with kNotFound.
    EXPECT_EQ(indexes, (std::vector<std::size_t>{2, 1, 0, AssetsGroup::kNotFound}));

    // Stopping ends the enumeration without the closing call.
    int calls = 0;
    roll->enumerateAssetsUsingBlock([&](auto, std::size_t, bool* stop) {
        ++calls;
        *stop = true;
    });
    // Without the stop there would be four calls: one for each of the three photos and the closing
    // one.
    EXPECT_EQ(calls, 1);
}

TEST_F(AssetsLibraryTest, RefusedAccessAndBadDataFailWithTheInterfacesCodes) {
    // Each case breaks one thing. The refused ones carry a good JPEG, so only access can be the
    // cause, and those with bad data have access, so only the data can be.
    struct Case {
        const char* name;
        int status;
        Data data;
        std::optional<Dictionary> metadata;
        std::int64_t code;
    } cases[] = {
        {"denied", 2, makeJpeg(8, 8), std::nullopt, kAssetsLibraryAccessUserDeniedError},
        {"restricted", 1, makeJpeg(8, 8), std::nullopt, kAssetsLibraryAccessGloballyDeniedError},
        {"no image, no metadata", 3, Data{'x', 'y'}, std::nullopt, kAssetsLibraryWriteInvalidDataError},
        {"no image, with metadata", 3, Data{'x', 'y'}, shotProperties("2014:10:01 09:30:00", 1, 1),
         kAssetsLibraryWriteInvalidDataError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPhotoAccess(c.status);
        // Made anew for each case after the access is set, so the count below covers this write
        // alone: one log line for each failure.
        LogCapture log;
        auto outcome = write(c.data, c.metadata);
        EXPECT_FALSE(outcome.url);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, kAssetsLibraryErrorDomain);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // None of the failed writes may leave an asset behind.
    EXPECT_TRUE(library->store()->assets().empty());

    // Group enumeration reports the refusal through its failure block.
    setPhotoAccess(2);
    std::promise<std::int64_t> failed;
    auto future = failed.get_future();
    // The group block reports 0, so a listing that wrongly goes ahead shows up as a wrong code and
    // not as a wait that runs out.
    library->enumerateGroupsWithTypes_usingBlock_failureBlock(
        kAssetsGroupAll, [&](auto, bool*) { failed.set_value(0); }, [&](const Error& e) { failed.set_value(e.code); });
    EXPECT_EQ(waitFor(future), kAssetsLibraryAccessUserDeniedError);
}

TEST_F(AssetsLibraryTest, UnknownAssetURLsFindNothing) {
    // Puts one asset in the library, so the lookups below have something they could wrongly
    // return.
    write(makeJpeg(8, 8), std::nullopt);
    // Three ways to miss: an id that no asset has, no id at all, and a URL with another scheme.
    for (const char* text : {"assets-library://asset/asset.JPG?id=NOPE&ext=JPG", "assets-library://asset/asset.JPG",
                             "file:///tmp/a.JPG?id=x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(assetFor(*URL::URLWithString(text)), nullptr);
    }
}

}  // namespace assets_library_test
using namespace assets_library_test;

TEST_F(AssetsLibraryTest, VideosAnswerTheirDurationAndPhotosNone) {
    // copy_file does not create missing folders, so the root has to exist before the copy.
    fs::create_directories(root);
    fs::copy_file(snapora::testing::fixturePath("gpu/clip-bt601.mov"), root / "clip.mov");
    writeBytes(root / "broken.mov", Data{0, 0, 0, 24, 'f', 't', 'y', 'p'});
    writeBytes(root / "a.jpg", makeJpeg(8, 8, shotProperties("2012:01:01 00:00:00", 0, 0)));
    // The files were placed without going through the library, so the store is told to look at the
    // disk again.
    library->store()->refresh();
    std::map<std::string, Value> durations;
    for (const auto& record : library->store()->assets())
        durations[record.relativePath] = AssetsLibraryAsset(library->store(), record).valueForProperty(kAssetPropertyDuration);
    // Checked before the lookups because indexing a map with a missing key adds an empty entry,
    // which would hide a file the store did not list.
    ASSERT_EQ(durations.size(), 3u);
    EXPECT_NEAR(durations["clip.mov"].doubleValue(), 2.0, 0.05);
    // The type is checked along with the value, since an unreadable movie's 0 must stay distinct
    // from the null that a photo gives.
    EXPECT_TRUE(durations["broken.mov"].isNumber()) << "a movie that cannot be read lasts 0";
    EXPECT_EQ(durations["broken.mov"].doubleValue(), 0);
    EXPECT_TRUE(durations["a.jpg"].isNull());
}
