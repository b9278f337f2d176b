// The older picker's library model on a folder library: album listing and order, the newest
// listing alone answering, loading into day sections (partly or fully), the selection within its
// limit, the hand-over, the collage library and the edit store read back by exiftool.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "LegacyFixtures.h"
#include "gallery/legacy/KXAlbumsDataController.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetSections.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXMediaInfo.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/SPXAssetsLibrary.h"
#include "platform/foundation/Calendar.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace kx_assets_library_test {

namespace fs = std::filesystem;
using legacytest::writePhoto;

// Runs the older picker's library model on photo files in a folder and checks what its delegates
// receive. Loads answer later, so receivers record the answers while a helper waits for the first
// one. The fixture stops the clock at noon on 15 June 2026 and chains the usual steps: makeLibrary
// attaches a recording picker delegate, listGroups fetches albums, and load fetches one album's
// sections. Photos are written before the listing that should show them; tests that add some after
// a listing reset the photo store and photo library and build a new library.
class GroupsReceiver : public KXAssetsGroupsDelegate {
public:
    // Appends instead of overwriting, so a test can count the answers as well as read the last
    // one.
    void kxAssetsLibraryDidLoadAssetGroups(const std::vector<std::shared_ptr<KXAssetGroup>>& groups) override {
        answers.push_back(groups);
    }
    // Ignored here so that a late second wave cannot pass for an album listing. The photo stream
    // test overrides it to record.
    void kxAssetsLibraryDidLoadLazyAssetGroups(const std::vector<std::shared_ptr<KXAssetGroup>>&) override {}
    // One entry per answer. An answer without albums is still an entry, so an empty outer vector
    // means that nothing has arrived yet.
    std::vector<std::vector<std::shared_ptr<KXAssetGroup>>> answers;
};

// Records a null result as an entry too, which keeps "answered with nothing" apart from "not
// answered".
class SectionsReceiver : public KXAssetSectionsDelegate {
public:
    void kxAssetsLibraryDidGetAssetSections(const std::shared_ptr<KXAssetSections>& sections) override {
        results.push_back(sections);
    }
    std::vector<std::shared_ptr<KXAssetSections>> results;
};

class KXAssetsLibraryTest : public viewtest::UITest {
protected:
    // Constructed with the fixture, so it exists before SetUp runs. Being declared ahead of
    // library_, it is also destroyed after it.
    snapora::testing::photos::EmptyPhotoLibrary emptyLibrary_;

    void SetUp() override {
        UITest::SetUp();
        KXUtility::resetForTesting();
        // Set after the reset, because the reset is also what TearDown uses to undo it. With this
        // clock, photos of 2026:06:15 fall under Today and those of 2026:06:14 under Yesterday.
        KXUtility::setNowForTesting(localDate(2026, 6, 15, 12));
    }
    void TearDown() override {
        // The library goes first, then the loop turns briefly so that work still queued can finish
        // before the base class takes the window environment down.
        library_.reset();
        run(0.1);
        KXUtility::resetForTesting();
        UITest::TearDown();
    }

    // Builds the date from its parts with minute and second at zero. The result is dereferenced
    // unchecked, so the parts must name a real date.
    static platform::foundation::Date localDate(int year, int month, int day, int hour) {
        platform::foundation::Calendar calendar("gregorian");
        platform::foundation::DateComponents parts;
        parts.year = year;
        parts.month = month;
        parts.day = day;
        parts.hour = hour;
        parts.minute = 0;
        parts.second = 0;
        return *calendar.dateFromComponents(parts);
    }

    // Keeps the library in library_ as well as returning it. A second call replaces that
    // reference, so an earlier library lives on only through the test's own pointer.
    std::shared_ptr<KXAssetsLibrary> makeLibrary(std::shared_ptr<KXConfig> config) {
        // Set before the library is built, and it takes the place of the empty delegate that tests
        // pass to the config factories.
        config->setImagePickerDelegate(delegate_);
        // The config may name a subclass to build instead, which is why the collage tests cast
        // what comes back.
        library_ = KXAssetsLibrary::makeWithConfig(config);
        return library_;
    }

    // Waits for the ordinary listing. On a timeout the expectation fails and an empty list is
    // returned, so callers that need a certain number of albums should assert it before indexing.
    std::vector<std::shared_ptr<KXAssetGroup>> listGroups(const std::shared_ptr<KXAssetsLibrary>& library) {
        auto receiver = std::make_shared<GroupsReceiver>();
        library->loadAllAssetGroups(receiver);
        EXPECT_TRUE(legacytest::runUntil([&] { return !receiver->answers.empty(); }));
        return receiver->answers.empty() ? std::vector<std::shared_ptr<KXAssetGroup>>{} : receiver->answers.back();
    }

    // Loads one album and waits for the answer. A timeout fails the expectation and gives null,
    // which is why tests assert on the result before using it.
    std::shared_ptr<KXAssetSections> load(const std::shared_ptr<KXAssetsLibrary>& library,
                                          const std::shared_ptr<KXAssetGroup>& group, bool partly = false) {
        auto receiver = std::make_shared<SectionsReceiver>();
        library->loadAllAssets_isPartiallyLoad_delegate(group, partly, receiver);
        EXPECT_TRUE(legacytest::runUntil([&] { return !receiver->results.empty(); }));
        return receiver->results.empty() ? nullptr : receiver->results.back();
    }

    // Every asset of the camera roll, in section order.
    std::vector<std::shared_ptr<KXAsset>> cameraRollAssets(const std::shared_ptr<KXAssetsLibrary>& library) {
        auto groups = listGroups(library);
        std::vector<std::shared_ptr<KXAsset>> all;
        // Returns early because front() on an empty vector is undefined.
        if (groups.empty()) return all;
        // The first group is the camera roll, an order that the first test below checks.
        auto sections = load(library, groups.front());
        for (const auto& section : sections->assetSectionArray())
            all.insert(all.end(), section->assets().begin(), section->assets().end());
        return all;
    }

    // Shared by the libraries a test makes, so its finished list gains one entry per hand-over
    // across them.
    std::shared_ptr<legacytest::RecordingPickerDelegate> delegate_ = std::make_shared<legacytest::RecordingPickerDelegate>();
    std::shared_ptr<KXAssetsLibrary> library_;
};

TEST_F(KXAssetsLibraryTest, AlbumsListCameraRollFirstAndSkipEmptyOnes) {
    // B is written before A, so the expected order cannot simply be the order of writing.
    writePhoto("r0.jpg", "2026:06:15 08:00:00");
    writePhoto("B/b0.jpg", "2026:06:10 08:00:00");
    writePhoto("A/a0.jpg", "2026:06:11 08:00:00");
    // A folder without photos, which must be missing from the names below.
    fs::create_directories(platform::photos::PhotoStore::defaultRoot() / "Empty");
    auto library = makeLibrary(KXConfig::commonConfig());
    auto groups = listGroups(library);
    std::vector<std::string> names;
    for (const auto& group : groups) names.push_back(group->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Camera Roll", "A", "B"}));
    EXPECT_EQ(groups.front()->alAssetsGroupType(), platform::photos::kAssetsGroupSavedPhotos);
    // The camera roll counts photos inside album folders too: r0, b0 and a0 make 3.
    EXPECT_EQ(library->numberOfAssetsForGalleryGroup(*groups.front()), 3);
}

TEST_F(KXAssetsLibraryTest, PhotoStreamComesInTheSecondWaveWhenItHoldsPhotos) {
    writePhoto("r0.jpg", "2026:06:15 08:00:00");
    writePhoto("A/a0.jpg", "2026:06:11 08:00:00");
    auto library = makeLibrary(KXConfig::commonConfig());
    // Captures the library by reference, so the second call below uses the new library assigned in
    // between.
    auto lazy = [&] {
        auto receiver = std::make_shared<GroupsReceiver>();
        std::vector<std::shared_ptr<KXAssetGroup>> answer;
        // Redirects the second-wave callback into the same answers list that the base class fills
        // from the ordinary listing.
        struct Lazy : GroupsReceiver {
            void kxAssetsLibraryDidLoadLazyAssetGroups(const std::vector<std::shared_ptr<KXAssetGroup>>& groups) override {
                answers.push_back(groups);
            }
        };
        auto lazyReceiver = std::make_shared<Lazy>();
        library->loadLazyAssetGroupsWhenAssetExist(lazyReceiver);
        // This expectation tells an empty answer from a timeout. Both return an empty list, and
        // the first call below expects one.
        EXPECT_TRUE(legacytest::runUntil([&] { return !lazyReceiver->answers.empty(); }));
        return lazyReceiver->answers.empty() ? answer : lazyReceiver->answers.back();
    };
    fs::create_directories(platform::photos::PhotoStore::defaultRoot() / "My Photo Stream");
    EXPECT_TRUE(lazy().empty());  // an empty stream is left out
    writePhoto("My Photo Stream/s0.jpg", "2026:06:12 08:00:00");
    // The stream photo was written after the store had been read, so the store, the photo library
    // and the model are all renewed before asking again.
    platform::photos::PhotoStore::resetForTesting();
    platform::photos::PhotoLibrary::resetForTesting();
    library = makeLibrary(KXConfig::commonConfig());
    auto streams = lazy();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->name(), "My Photo Stream");
    EXPECT_EQ(streams[0]->alAssetsGroupType(), platform::photos::kAssetsGroupPhotoStream);
    EXPECT_EQ(streams[0]->assetsCount(), 1);
    std::vector<std::string> names;
    for (const auto& group : listGroups(library)) names.push_back(group->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Camera Roll", "A"}));  // not an album
}

TEST_F(KXAssetsLibraryTest, OfTwoOverlappingListingsOnlyTheSecondAnswers) {
    writePhoto("r0.jpg", "2026:06:15 08:00:00");
    auto library = makeLibrary(KXConfig::commonConfig());
    auto first = std::make_shared<GroupsReceiver>();
    auto second = std::make_shared<GroupsReceiver>();
    // Both requests go out before the loop is run, so the first is overtaken while its answer is
    // still pending.
    library->loadAllAssetGroups(first);
    library->loadAllAssetGroups(second);
    ASSERT_TRUE(legacytest::runUntil([&] { return !second->answers.empty(); }));
    // Waits on after the second answer, since a late reply to the first receiver or a repeated one
    // to the second would otherwise go unnoticed.
    run(0.5);
    EXPECT_TRUE(first->answers.empty());
    EXPECT_EQ(second->answers.size(), 1u);
}

TEST_F(KXAssetsLibraryTest, DaySectionsHeadTodayYesterdayAndEarlierYears) {
    writePhoto("p1.jpg", "2025:05:01 10:00:00");
    writePhoto("p2.jpg", "2026:06:14 09:00:00");
    writePhoto("p3.jpg", "2026:06:14 10:00:00");
    writePhoto("p4.jpg", "2026:06:15 08:00:00");
    auto library = makeLibrary(KXConfig::commonConfig());
    auto groups = listGroups(library);
    auto sections = load(library, groups.front());
    ASSERT_NE(sections, nullptr);
    std::vector<std::string> names;
    std::vector<std::size_t> sizes;
    for (const auto& section : sections->assetSectionArray()) {
        names.push_back(section->sectionName());
        sizes.push_back(section->assets().size());
    }
    // Days run from the oldest to the newest. The 2025 photo is headed by its full date and
    // weekday, while the two days nearest the fixed clock get words.
    EXPECT_EQ(names, (std::vector<std::string>{"2025. 05. 01/Thu", "Yesterday", "Today"}));
    // The two photos of 14 June share a section, so four photos make sections of 1, 2 and 1.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 1}));
    EXPECT_EQ(sections->totalAssetsCount(), 4);

    // One run instead of days: a single section in the delivered order.
    library->pickerConfig()->setGroupingByDate(false);
    // The setting was changed on the config of a living library and the same group is loaded
    // again, so grouping has to be read at load time and not when the library is made.
    sections = load(library, groups.front());
    ASSERT_EQ(sections->assetSectionArray().size(), 1u);
    EXPECT_EQ(sections->assetSection(0)->assets().size(), 4u);
}

TEST_F(KXAssetsLibraryTest, PartialLoadKeepsTheNewestThousand) {
    // Encoded once and written 1500 times, which keeps the loop down to file writes.
    const auto bytes = snapora::testing::photos::makeJpeg(8, 8);
    for (int i = 0; i < 1500; ++i) {
        char name[32];
        // Zero padding to four digits makes the name order equal the number order, so p0500 is the
        // photo at index 500.
        std::snprintf(name, sizeof name, "p%04d.jpg", i);
        snapora::testing::photos::writeBytes(platform::photos::PhotoStore::defaultRoot() / name, bytes);
    }
    auto config = KXConfig::commonConfig();
    // Without day grouping the photos sit in one section, so section 0 can be checked as a whole.
    config->setGroupingByDate(false);
    auto library = makeLibrary(config);
    auto groups = listGroups(library);
    auto partly = load(library, groups.front(), true);
    ASSERT_NE(partly, nullptr);
    // The total describes the album and not the loaded part: 1500, although only 1000 records
    // follow.
    EXPECT_EQ(partly->totalAssetsCount(), 1500);
    const auto& assets = partly->assetSection(0)->assets();
    ASSERT_EQ(assets.size(), 1000u);
    // 1500 photos less the 1000 kept leaves out indexes 0 to 499, so the first record is p0500 and
    // the last p1499.
    EXPECT_EQ(assets.front()->originalAsset()->record().relativePath, "p0500.jpg");
    EXPECT_EQ(assets.back()->originalAsset()->record().relativePath, "p1499.jpg");
    // The same group again in full: an earlier partial load must not leave its cap behind.
    auto fully = load(library, groups.front(), false);
    EXPECT_EQ(fully->assetSection(0)->assets().size(), 1500u);
}

TEST_F(KXAssetsLibraryTest, SelectionStopsAtItsLimitAndSingleSelectionReplaces) {
    // Spreads ten photos over five days, two on each: i = 2 and i = 7 both give 2026:06:12.
    for (int i = 0; i < 10; ++i) writePhoto("p" + std::to_string(i) + ".jpg", "2026:06:1" + std::to_string(i % 5) + " 08:00:00");
    auto multi = makeLibrary(KXConfig::multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount({}, {}, 9));
    auto assets = cameraRollAssets(multi);
    ASSERT_EQ(assets.size(), 10u);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(multi->toggleAssetSelection(assets[static_cast<std::size_t>(i)]));
    EXPECT_FALSE(multi->toggleAssetSelection(assets[9]));  // the tenth at 9
    EXPECT_EQ(multi->getCountOfSelectedAssets(), 9u);
    // A refused tick must leave the record unmarked, or the grid would show a photo that is not in
    // the selection.
    EXPECT_FALSE(assets[9]->selected());
    // Counted by the album's persistent id. The nine photos were loaded through the camera roll,
    // so they count under its id.
    EXPECT_EQ(multi->getSelectionCountOfGroup(assets[0]->groupPersistID().value_or("")), 9u);
    // A record of the same photo from a later load unticks the earlier record.
    auto again = std::make_shared<KXAsset>();
    again->setALAsset_groupPersistID(assets[0]->originalAsset(), assets[0]->groupPersistID());
    // The new record starts without a tick and takes it from the library's selection. The toggle
    // below therefore removes the photo, leaving 9 - 1 = 8.
    multi->refreshSelectedState(*again);
    EXPECT_TRUE(again->selected());
    EXPECT_TRUE(multi->toggleAssetSelection(again));
    EXPECT_EQ(multi->getCountOfSelectedAssets(), 8u);

    auto single = makeLibrary(KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate({}, {}));
    auto photos = cameraRollAssets(single);
    single->toggleAssetSelection(photos[0]);
    // With single selection a second tick is not refused at the limit: it drops the first photo
    // and takes its place.
    single->toggleAssetSelection(photos[1]);
    ASSERT_EQ(single->selectedAssets().size(), 1u);
    EXPECT_EQ(single->selectedAssets().front(), photos[1]);
}

TEST_F(KXAssetsLibraryTest, HandOverGivesMediaInfosOrNothing) {
    writePhoto("A/a0.jpg", "2026:06:14 08:00:00");
    auto library = makeLibrary(KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate({}, {}));
    // With nothing selected the call returns false and the picker delegate hears nothing.
    EXPECT_FALSE(library->didFinishPicking(nullptr));  // nothing selected: nothing sent
    EXPECT_TRUE(delegate_->finished.empty());
    auto groups = listGroups(library);
    // The camera roll and A, so groups[1] below is the album and not the camera roll.
    ASSERT_EQ(groups.size(), 2u);
    auto sections = load(library, groups[1]);
    auto asset = sections->assetSection(0)->assets().front();
    // Set on the record itself, from which the hand-over is expected to copy it into the media
    // info.
    asset->setFilterIndex(3);
    library->toggleAssetSelection(asset);
    EXPECT_TRUE(library->didFinishPicking(nullptr));
    // Checked without waiting: the delegate has to be called before didFinishPicking returns.
    ASSERT_EQ(delegate_->finished.size(), 1u);
    ASSERT_EQ(delegate_->finished[0].size(), 1u);
    // Items arrive as a base type, and the cast gives null if the library handed over something
    // other than a media info.
    auto info = std::dynamic_pointer_cast<KXMediaInfo>(delegate_->finished[0][0]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->assetURL, asset->URL());
    // The photo also belongs to the camera roll, but the id must be that of the album it was
    // loaded through.
    EXPECT_EQ(info->groupPersistentID, groups[1]->persistentID());
    EXPECT_EQ(info->asset, asset->originalAsset());
    EXPECT_EQ(info->filterIndex, 3u);
    // A filter index alone does not make an edited file. No edited image was stored, so the
    // address stays empty.
    EXPECT_FALSE(info->editedImageFileURL);
    EXPECT_EQ(library->selectedAssets().size(), 1u);  // the selection stays
}

TEST_F(KXAssetsLibraryTest, CollageLibraryHandsOverEarlierPhotosFirst) {
    for (int i = 0; i < 3; ++i) writePhoto("p" + std::to_string(i) + ".jpg", "2026:06:1" + std::to_string(i) + " 08:00:00");
    // The class must be registered before the library is made, because the config below refers to
    // it only by name.
    SPXAssetsLibrary::registerClass();
    auto config = KXConfig::multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount({}, {}, 9);
    config->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXAssetsLibrary", "SPXAssetsLibrary"}});
    auto library = std::dynamic_pointer_cast<SPXAssetsLibrary>(makeLibrary(config));
    // Null here means that the class override in the config was not followed.
    ASSERT_NE(library, nullptr);
    auto assets = cameraRollAssets(library);
    KXAssetsLibrary::Assets earlier{assets[0], assets[1]};
    library->setPrevSelectedAssetsCount(2);
    // selectedAssets() gives a reference that can be assigned to, so the earlier photos enter the
    // selection without passing through the toggle and its limit.
    library->selectedAssets() = earlier;
    library->setPrevSelectedAssets(earlier);
    // Earlier photos are left out of the count: 2 selected less 2 earlier gives 0, and one new
    // tick then gives 3 - 2 = 1.
    EXPECT_EQ(library->getCountOfSelectedAssets(), 0u);
    ASSERT_TRUE(library->toggleAssetSelection(assets[2]));
    EXPECT_EQ(library->getCountOfSelectedAssets(), 1u);
    EXPECT_TRUE(library->didFinishPicking(nullptr));
    ASSERT_EQ(delegate_->finished.size(), 1u);
    ASSERT_EQ(delegate_->finished[0].size(), 3u);
    // The collage library hands over the asset records themselves, where the plain library gave a
    // KXMediaInfo. The earlier two come first and the new one last.
    EXPECT_EQ(delegate_->finished[0][0], assets[0]);
    EXPECT_EQ(delegate_->finished[0][1], assets[1]);
    EXPECT_EQ(delegate_->finished[0][2], assets[2]);
}

// The collage keeps its photos without their album: every record of such a photo shows ticked,
// a tick adds no second copy, and an untick lets it go from the collage's photos and their count.
TEST_F(KXAssetsLibraryTest, CollageLibraryTicksTheCollagesPhotosInAnyAlbumAndNeverTwice) {
    for (int i = 0; i < 3; ++i) writePhoto("p" + std::to_string(i) + ".jpg", "2026:06:1" + std::to_string(i) + " 08:00:00");
    SPXAssetsLibrary::registerClass();
    auto config = KXConfig::multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount({}, {}, 9);
    config->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXAssetsLibrary", "SPXAssetsLibrary"}});
    auto library = std::dynamic_pointer_cast<SPXAssetsLibrary>(makeLibrary(config));
    ASSERT_NE(library, nullptr);
    auto assets = cameraRollAssets(library);
    ASSERT_EQ(assets.size(), 3u);
    // The collage's records, as it keeps them: the album forgotten.
    KXAssetsLibrary::Assets earlier;
    for (int i : {0, 1}) {
        auto kept = std::make_shared<KXAsset>();
        // The same underlying photo but no album id, so a comparison of photo and album together
        // would not find these records.
        kept->setALAsset_groupPersistID(assets[static_cast<std::size_t>(i)]->originalAsset(), std::nullopt);
        earlier.push_back(kept);
    }
    library->setPrevSelectedAssetsCount(2);
    library->selectedAssets() = earlier;
    library->setPrevSelectedAssets(earlier);

    // Marks the shown records from the selection. They carry the camera roll's id and the kept
    // ones carry none, so a match has to rest on the photo alone.
    for (const auto& shown : assets) library->refreshSelectedState(*shown);
    EXPECT_TRUE(assets[0]->selected());
    EXPECT_TRUE(assets[1]->selected());
    EXPECT_FALSE(assets[2]->selected());

    // A tick on a record not yet marked adds nothing; an untick lets the photo go.
    auto again = std::make_shared<KXAsset>();
    // This record was never refreshed and is still unmarked, so the toggle treats it as a tick
    // although the photo is already selected.
    again->setALAsset_groupPersistID(assets[0]->originalAsset(), assets[0]->groupPersistID());
    EXPECT_TRUE(library->toggleAssetSelection(again));
    // Still 2: the toggle reports success but adds no second copy.
    EXPECT_EQ(library->selectedAssets().size(), 2u);
    // The refresh above marked this record, so the toggle is an untick. It must also remove the
    // matching kept record, a different object, and lower the earlier count from 2 to 1.
    EXPECT_TRUE(library->toggleAssetSelection(assets[1]));
    EXPECT_FALSE(assets[1]->selected());
    EXPECT_EQ(library->prevSelectedAssetsCount(), 1);
    ASSERT_EQ(library->prevSelectedAssets().size(), 1u);
    EXPECT_EQ(library->prevSelectedAssets()[0], earlier[0]);
    EXPECT_TRUE(library->toggleAssetSelection(assets[2]));
    // The selection now holds one earlier and one new photo: 2 - 1 = 1.
    EXPECT_EQ(library->getCountOfSelectedAssets(), 1u);
    EXPECT_TRUE(library->didFinishPicking(nullptr));
    ASSERT_EQ(delegate_->finished.size(), 1u);
    // The kept record is handed over, not the later record of the same photo that was ticked
    // above.
    EXPECT_EQ(delegate_->finished[0], (KXImagePickerDelegate::Items{earlier[0], assets[2]}));
}

TEST_F(KXAssetsLibraryTest, EditStoreKeepsOneFileThatOthersCanRead) {
    writePhoto("p0.jpg", "2026:06:14 08:00:00");
    auto config = KXConfig::commonConfig();
    config->setUsingEdit(true);
    auto library = makeLibrary(config);
    auto asset = cameraRollAssets(library).front();
    // The key is the persistent id followed by the address without its first 22 characters. In
    // this check substr throws if the address is shorter than that.
    EXPECT_EQ(KXAssetsLibrary::keyForDictionaryWithAssetURL_persistentID(asset->URL(), std::string("P")),
              "P" + asset->URL()->absoluteString().substr(22));
    // Unequal sides, so exchanging width and height would show in the output read back below.
    auto image = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(64, 48, 0xFF20A040), 1);
    ASSERT_TRUE(library->setEditedImage_forAssetURL_persistentID(image, asset->URL(), asset->groupPersistID()));
    const auto first = library->editedFilePathForAssetURL_persistentID(asset->URL(), asset->groupPersistID());
    ASSERT_TRUE(first);
    // Storing again for the same photo writes under a new path and removes the earlier file, so a
    // path kept from before the second call no longer leads to a file.
    ASSERT_TRUE(library->setEditedImage_forAssetURL_persistentID(image, asset->URL(), asset->groupPersistID()));
    const auto second = library->editedFilePathForAssetURL_persistentID(asset->URL(), asset->groupPersistID());
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(fs::exists(*first));
    EXPECT_TRUE(fs::exists(*second));
    EXPECT_TRUE(library->checkEditedForAsset(*asset));
    // Another program reads the temporary JPEG.
    const std::string command = "exiftool -s3 -ImageWidth -ImageHeight '" + *second + "' 2>&1";
    std::string output;
    // If the pipe cannot be opened, output stays empty and the comparison below fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    // With -s3 exiftool prints bare values, one to a line. Its error stream is merged in, so a
    // missing tool or an unreadable file shows its message in the failed comparison.
    EXPECT_EQ(output, "64\n48\n");
    // Without an edited file, the recorded edit info decides.
    library->removeEditedFilePathForAssetURL_persistentID(asset->URL(), asset->groupPersistID());
    asset->setFilterIndex(4);
    // The check also changes the asset: finding no edited file, it answers false and clears the
    // filter index from 4 to 0.
    EXPECT_FALSE(library->checkEditedForAsset(*asset));
    EXPECT_EQ(asset->filterIndex(), 0u);
}

TEST_F(KXAssetsLibraryTest, NewListingCarriesOverThePreviousCounts) {
    writePhoto("r0.jpg", "2026:06:15 08:00:00");
    writePhoto("A/a0.jpg", "2026:06:11 08:00:00");
    auto library = makeLibrary(KXConfig::commonConfig());
    auto controller = KXAlbumsDataController::initWithAssetsLibrary_delegate(library, {});
    auto first = listGroups(library);
    // Called for its effect, with the result dropped: it leaves the count on the group, where the
    // merge can later pick it up.
    for (const auto& group : first) library->numberOfAssetsForGalleryGroup(*group);
    // False files the groups under the ordinary albums instead of the second wave.
    controller->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot(first, false);
    writePhoto("B/b0.jpg", "2026:06:10 08:00:00");
    platform::photos::PhotoStore::resetForTesting();
    platform::photos::PhotoLibrary::resetForTesting();
    // A new library and new group objects, while the controller still holds the first listing. The
    // counts can only come across by matching old groups with new ones.
    library_ = makeLibrary(KXConfig::commonConfig());
    auto second = listGroups(library_);
    controller->mergeNewlyAssetGroups_toLazyAssetGroupsOrNot(second, false);
    ASSERT_EQ(controller->assetGroups().size(), 3u);
    // Three photos are on disk by now, but the shown count is still the earlier 2 (r0 and a0): the
    // merge copies and does not count again.
    EXPECT_EQ(controller->assetGroups()[0]->assetsCountForDisplay(), 2);  // camera roll kept its count
    EXPECT_EQ(controller->assetGroups()[1]->assetsCountForDisplay(), 1);  // A
    // -1 stands for a count not yet taken, which differs from an empty album's 0.
    EXPECT_EQ(controller->assetGroups()[2]->assetsCountForDisplay(), -1);  // B is new
}

}  // namespace kx_assets_library_test
using namespace kx_assets_library_test;

// An album record without an address is looked up again among all groups by its persistent id;
// an id that no group has leaves the record without a group.
TEST_F(KXAssetsLibraryTest, AnAlbumWithoutAnAddressIsFoundByItsPersistentID) {
    writePhoto("r0.jpg", "2026:06:15 08:00:00");
    writePhoto("A/a0.jpg", "2026:06:11 08:00:00");
    writePhoto("B/b0.jpg", "2026:06:10 08:00:00");
    auto library = makeLibrary(KXConfig::commonConfig());
    auto groups = listGroups(library);
    ASSERT_EQ(groups.size(), 3u);
    // A reference into groups, so that vector must stay unchanged until the loop below is done.
    const auto& albumB = groups.back();
    ASSERT_EQ(albumB->name(), "B");
    struct Row {
        std::string id;
        bool found;
    } rows[] = {{albumB->persistentID(), true}, {"no-such-album", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        KXAssetGroup record;
        record.setPersistentID(row.id);
        // Makes sure that the record has no address, as otherwise the lookup by persistent id
        // would not be what is tested.
        ASSERT_FALSE(record.URL());
        library->updateGalleryGroup(record);
        const auto group = record.originalAssetsGroup();
        // Compares in both directions: the known id must give a group, and the unknown one must
        // leave it null.
        ASSERT_EQ(group != nullptr, row.found);
        if (group) { EXPECT_EQ(*group->valueForProperty(platform::photos::kAssetsGroupPropertyPersistentID).asString(), albumB->persistentID()); }
    }
}

// The viewer's thumbnail: the aspect-ratio one with the photo's size; without it (a file that
// cannot be shrunk) the square one, laid out as a square of the screen's shorter side; without
// either, nothing and no size.
TEST_F(KXAssetsLibraryTest, TheViewerThumbnailFallsBackToTheSquareOne) {
    writePhoto("p.jpg", "2026:06:10 08:00:00", 400, 300);
    auto library = makeLibrary(KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate({}, {}));
    auto assets = cameraRollAssets(library);
    ASSERT_EQ(assets.size(), 1u);
    // A new record for the same photo, so nothing that the first one may have loaded is reused.
    auto whole = std::make_shared<KXAsset>();
    whole->setALAsset_groupPersistID(assets[0]->originalAsset(), assets[0]->groupPersistID());
    ASSERT_TRUE(whole->thumbnailForEnd());
    EXPECT_EQ(whole->width(), 400);
    EXPECT_EQ(whole->height(), 300);

    // The file is damaged from now on: no thumbnail can be made of it.
    snapora::testing::photos::writeBytes(platform::photos::PhotoStore::defaultRoot() / "p.jpg",
                                         platform::foundation::Data(64, static_cast<std::uint8_t>('x')));
    // 79 pixels a side, unlike both the photo and the screen, so the size checks below show that
    // the size does not come from this image.
    auto square = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(79, 79, 0xff336699), 2);
    auto kept = std::make_shared<KXAsset>();
    kept->setALAsset_groupPersistID(assets[0]->originalAsset(), assets[0]->groupPersistID());
    // Supplies the square thumbnail beforehand, since none can be made from the damaged file.
    kept->setThumbnail(square);
    EXPECT_EQ(kept->thumbnailForEnd(), square);
    const auto bounds = KXUtility::screenBoundsFixedToPortraitOrientation().size;
    // The size is in pixels, the shorter screen side times the scale. A screen of 320 by 568
    // points at scale 2 would give 640 for both width and height.
    EXPECT_EQ(kept->width(), std::min(bounds.width, bounds.height) * KXUtility::mainScreenScale());
    EXPECT_EQ(kept->height(), kept->width());

    // The same damaged photo without a square thumbnail set, so both sources fail and the width
    // stays 0.
    auto none = std::make_shared<KXAsset>();
    none->setALAsset_groupPersistID(assets[0]->originalAsset(), assets[0]->groupPersistID());
    EXPECT_FALSE(none->thumbnailForEnd());
    EXPECT_EQ(none->width(), 0);
}
