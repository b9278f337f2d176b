// The gallery door: launch state, the funnel to its delegate, the limit alert and the click
// statistics under "agy".
#include <gtest/gtest.h>

#include <functional>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "gallery/SPXGalleryPhotoViewDataSource.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "stats/TapsyTracker.h"

namespace {

// Plays the part of the picker by calling the gallery controller's callbacks and launch methods
// directly, then checks where the effects land: in a recording delegate, in the shared config and
// selection managers, in the labels on the windows, or in the tracker's click lines. The fixture
// builds a fresh delegate and controller for each test. Launches and clicks write to shared
// objects, so those are reset around the tests.
class RecordingDelegate : public SPXGalleryControllerDelegate {
public:
    // Keeps one entry per call, so a callback with an empty list (one empty entry) can be told
    // from no callback at all.
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController*, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override {
        finished.push_back(infos);
    }
    void galleryControllerDidCancel(SPXGalleryController*) override { ++cancels; }
    void galleryController_shareImage(SPXGalleryController*,
                                      const std::shared_ptr<platform::graphics::Image>& image) override {
        shared.push_back(image);
    }
    void galleryController_didDeletePhotoFromGallery(SPXGalleryController*, const std::shared_ptr<SPXAsset>& photo) override {
        deleted.push_back(photo);
    }
    std::vector<std::vector<std::shared_ptr<SPXGalleryMediaInfo>>> finished;
    std::vector<std::shared_ptr<platform::graphics::Image>> shared;
    int cancels = 0;
    std::vector<std::shared_ptr<SPXAsset>> deleted;
};

// Walks the view tree depth first, a label's own text before those of its subviews. Texts are
// appended, so one list can gather several windows.
void collectTexts(const std::shared_ptr<platform::ui::View>& view, std::vector<std::string>& texts) {
    if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(view))
        texts.push_back(label->text());
    for (const auto& sub : view->subviews()) collectTexts(sub, texts);
}

class SPXGalleryControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        delegate = std::make_shared<RecordingDelegate>();
        door = SPXGalleryController::initWithDelegate(delegate);
    }
    // Runs in the reverse order of SetUp: the shared objects are reset while the base fixture is
    // still up, and UITest::TearDown comes last.
    void TearDown() override {
        TapsyTracker::resetForTesting();
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        UITest::TearDown();
    }
    // Returns the recorded clicks in order, each cut before "&t=", so "a=agy.photoinfo&t=1"
    // becomes "a=agy.photoinfo". A line without that mark stays whole, because find then gives
    // npos and substr takes everything.
    std::vector<std::string> clicks() {
        auto tracker = TapsyTracker::sharedInstance();
        // Waits for the tracker to go idle before its list is read. EXPECT is needed here, as the
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        std::vector<std::string> lines;
        for (const auto& line : tracker->clickArray()) lines.push_back(line.substr(0, line.find("&t=")));
        return lines;
    }

    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<SPXGalleryController> door;
};

TEST_F(SPXGalleryControllerTest, FunnelReachesTheDelegateAndRemembersThePicker) {
    EXPECT_EQ(door->imagePickerController(), nullptr);
    EXPECT_FALSE(door->shouldSaveLastState());
    auto picker = std::make_shared<platform::ui::NavigationController>();

    // An empty selection is still passed on to the delegate, and this first callback is also what
    // makes the controller remember the picker that was null above.
    door->galleryImagePickerController_didFinishPickingMediaWithInfos(picker.get(), {});
    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_TRUE(delegate->finished[0].empty());
    EXPECT_EQ(door->imagePickerController(), picker);

    auto info = std::make_shared<SPXGalleryMediaInfo>();
    door->galleryImagePickerController_didFinishPickingMediaWithInfos(picker.get(), {info});
    ASSERT_EQ(delegate->finished.size(), 2u);
    EXPECT_EQ(delegate->finished[1], (std::vector<std::shared_ptr<SPXGalleryMediaInfo>>{info}));

    // Turning on the saving of the last state does not keep the cancel from reaching the delegate.
    door->setShouldSaveLastState(true);
    door->galleryImagePickerControllerDidCancel(picker.get());
    EXPECT_EQ(delegate->cancels, 1);
    const auto photo = gallerytest::wrap("p");
    door->galleryImagePickerController_didDeletePhotoFromImagePicker(picker.get(), photo);
    EXPECT_EQ(delegate->deleted, (std::vector<std::shared_ptr<SPXAsset>>{photo})) << "the report carries the photo";
}

// The index of the photo shown at the end of the picker's stack, for this gallery's viewer as for
// the older picker's; any other screen on top, or no picker yet, answers the largest int.
TEST_F(SPXGalleryControllerTest, CurrentIndexOfAssetEndAnswersForThisGallerysViewer) {
    EXPECT_EQ(door->currentIndexOfAssetEnd(), 2147483647u);
    auto picker = std::make_shared<platform::ui::NavigationController>();
    auto albums = std::make_shared<platform::ui::ViewController>();
    picker->setViewControllers({albums});
    // The cancel serves to hand the controller its picker; without it the next check would only
    // repeat the case of no picker.
    door->galleryImagePickerControllerDidCancel(picker.get());
    EXPECT_EQ(door->currentIndexOfAssetEnd(), 2147483647u);
    auto photos = std::make_shared<SPXGalleryPhotoViewSelectedAssetsDataSource>(
        std::vector<std::shared_ptr<SPXAsset>>{gallerytest::wrap("s0"), gallerytest::wrap("s1"), gallerytest::wrap("s2")},
        std::vector<std::shared_ptr<SPXAsset>>{});
    // Item 2 of section 0 is the last of s0, s1 and s2, and that item is the number expected
    // below.
    auto viewer = SPXGalleryPhotoViewController::initWithIndexPath_dataSource(platform::ui::IndexPath(0, 2), photos);
    // The stack changes with no further callback, so the answer has to come from the picker's
    // stack at the time of the question.
    picker->setViewControllers({albums, viewer});
    EXPECT_EQ(door->currentIndexOfAssetEnd(), 2u);
}

TEST_F(SPXGalleryControllerTest, SharedImagesAreCappedAt2560) {
    // The long side of 3000 is above the cap of 2560, so passing the image through unchanged would
    // fail.
    platform::graphics::ImageContextScope scope({3000, 1000}, true, 1);
    door->galleryImagePickerController_shareImage(nullptr, scope.image());
    ASSERT_EQ(delegate->shared.size(), 1u);
    ASSERT_NE(delegate->shared[0], nullptr);
    const auto size = delegate->shared[0]->size();
    // Multiplying by the scale measures pixels: a long side of 1280 at scale 2 just passes, 1500
    // at scale 2 does not. Only the upper bound is checked, not the exact size.
    EXPECT_LE(std::max(size.width, size.height) * delegate->shared[0]->scale(), 2560.0f);
}

TEST_F(SPXGalleryControllerTest, LimitAlertAlwaysNamesNine) {
    auto config = std::make_shared<SPXGalleryConfig>();
    // The limit of 4 differs from the 9 in the expected text on purpose, which shows that the
    // alert does not take its number from the configuration.
    config->setMaxSelectCount(4);
    SPXGalleryConfigManager::sharedInstance()->setConfig(config);
    door->galleryImagePickerControllerDidReachMaxLimit(nullptr);
    std::vector<std::string> texts;
    // The callback gets no picker, so the alert is searched for across the application's windows;
    // the text must match exactly.
    for (const auto& w : platform::ui::Application::sharedApplication().windows()) collectTexts(w, texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You can attach up to 9 photos."), texts.end());
}

TEST_F(SPXGalleryControllerTest, LaunchOnAnAssetSetsTheRememberedState) {
    // No parent: nothing is shown, but the state for the picker is written.
    auto config = std::make_shared<SPXGalleryConfig>();
    auto photo = gallerytest::photo("PHOTO/L0/001");
    // Naming a photo is enough to turn on the restoring of the state, although the album-state
    // argument is false. The photo is wrapped, its index 5 is kept, and the wrapper carries no
    // album identifier.
    door->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config, photo, 5, false, false);
    // Fetched once and read after every later launch, so the launches have to update this same
    // object.
    auto info = SPXGalleryConfigManager::lastInfo();
    EXPECT_EQ(info->state(), SPXGalleryViewStatePhotoView);
    EXPECT_EQ(info->assetIndex(), 5);
    ASSERT_NE(info->asset(), nullptr);
    EXPECT_EQ(info->asset()->originalAsset(), photo);
    EXPECT_FALSE(info->asset()->assetCollectionLocalIdentifier());
    EXPECT_TRUE(info->shouldUseStateBeforeClose());
    // The cast gives the address of the delegate base within the controller, which may differ from
    // the address of the whole object.
    EXPECT_EQ(config->pickerDelegate().get(), static_cast<SPXGalleryImagePickerDelegate*>(door.get()));

    // Without a photo the previous asset and index 5 are wiped and restoring is switched off; the
    // image-end request goes to the config manager instead.
    door->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config, nullptr, -1, false, true);
    EXPECT_EQ(info->state(), SPXGalleryViewStatePhotoView);
    EXPECT_EQ(info->assetIndex(), -1);
    EXPECT_EQ(info->asset(), nullptr);
    EXPECT_FALSE(info->shouldUseStateBeforeClose());
    EXPECT_TRUE(SPXGalleryConfigManager::sharedInstance()->shouldShowImageEnd());

    // With the album state the remembered screens stay as they were.
    info->setState(SPXGalleryViewStateThumbnails);
    door->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config, nullptr, -1, true, false);
    EXPECT_EQ(info->state(), SPXGalleryViewStateThumbnails);
    EXPECT_TRUE(info->shouldUseStateBeforeClose());
    // The short form of the launch switches restoring off again, undoing what the album-state
    // launch just turned on.
    door->launchGalleryWithConfig(config);
    EXPECT_FALSE(info->shouldUseStateBeforeClose());
}

TEST_F(SPXGalleryControllerTest, CollageLaunchCountsTheCollagesPhotos) {
    auto config = SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(std::make_shared<SPXGalleryConfig>(), 9);
    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> infos;
    for (const char* id : {"c0", "c1", "c2"}) {
        infos.push_back(std::make_shared<SPXGalleryMediaInfo>());
        infos.back()->setSpxAsset(gallerytest::wrap(id));
    }
    // Three photos go into a layout of 4, so the two numbers cannot be confused: layoutCount comes
    // from the argument, the selected assets from the infos, in their order.
    door->launchGalleryWithConfig_selectedCollageImageMoldels_layoutCount(config, infos, 4);
    auto collage = SPXGalleryAssetsSelectionManager::sharedInstance()->collageInfo();
    ASSERT_NE(collage, nullptr);
    EXPECT_EQ(collage->layoutCount, 4);
    // Guards the read of index 2 below.
    ASSERT_EQ(collage->prevSelectedAssets.size(), 3u);
    EXPECT_EQ(collage->prevSelectedAssets[2], infos[2]->spxAsset());
}

TEST_F(SPXGalleryControllerTest, ClicksMapToAgyRecordsByTable) {
    TapsyTracker::updateEditMode(1);  // beauty: prefixed records start with "bty"
    struct Case {
        bool multi;
        const char* area;
        const char* action;
        const char* recorded;  // nullptr: nothing
    };
    // The same click can map differently by mode: "pli" with "photocheck" is recorded with
    // multi-select and ignored without it. The edit mode set above changes only some records;
    // "infobtn" keeps its "agy" prefix.
    const std::vector<Case> cases = {
        {true, "ali", "cameraroll", "a=agy.albumselect&i=_all"},
        {true, "pht", "cancelbtn", nullptr},
        {true, "pli", "photocheck", "a=agy.clgphotoaddinlist"},
        {false, "pht", "designbtn", "a=bty.photoselect"},
        {false, "pht", "sharebtn", "a=bty.sharebtn"},
        {false, "pht", "trashbtn", "a=bty.photodelete"},
        {false, "ali", "others", "a=agy.albumselect&i=_other"},
        {false, "pli", "photocheck", nullptr},
        {false, "pht", "infobtn", "a=agy.photoinfo"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        door->picker_didClickWithAreaId_action_canMultiSelect(nullptr, c.area, c.action, c.multi);
        // Rows with nullptr add nothing, so a record made for one of them shows up as a wrong
        // count. Seven of the nine rows expect a line, and the click below makes eight.
        if (c.recorded) expected.push_back(c.recorded);
    }
    // The gallery's own picker takes multi-select from the current configuration.
    auto config = std::make_shared<SPXGalleryConfig>();
    config->setCanMultiSelect(true);
    SPXGalleryConfigManager::sharedInstance()->setConfig(config);
    // This callback has no multi-select argument, so the config installed just before must supply
    // it.
    door->galleryImagePickerController_didClickWithAreaId_action(nullptr, "pht", "checkbtn");
    expected.push_back("a=agy.clgphotoaddinend");
    auto lines = clicks();
    ASSERT_EQ(lines.size(), expected.size());
    // rfind with position 0 tests for a prefix, so a record may carry further fields after the
    // expected start.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

}  // namespace
