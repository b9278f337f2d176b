/*
 * Checks the state that the camera screens share through one instance: what a fresh one holds,
 * what a camera start resets or keeps, how stored settings are translated, and what a split series
 * holds fixed. Ratio 0 is 1:1, 1 is 3:4 and 2 is 9:16. The tests write the settings first, then
 * call resetWithCameraStartType or reloadFromSetting to bring them into the state. The last test
 * covers the text description of a shot's record and needs no fixture.
 */
#include <gtest/gtest.h>

#include "camera/SPXCameraShootInfo.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"

using platform::foundation::DeviceProfile;

namespace spx_camera_status_manager_test {

class SPXCameraStatusManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        // Fetched after the resets, so that the tests work on the same instance that later calls
        // of sharedInstance return.
        state = SPXCameraStatusManager::sharedInstance();
    }
    std::shared_ptr<SPXCameraStatusManager> state;
};

}  // namespace spx_camera_status_manager_test
using namespace spx_camera_status_manager_test;

TEST_F(SPXCameraStatusManagerTest, FreshStateHoldsTheDefaults) {
    EXPECT_EQ(state->currentDeviceOrientation(), 1);
    EXPECT_EQ(state->outFocusingType(), -1);
    EXPECT_EQ(state->liveZoomScale(), 1.0f);
    EXPECT_EQ(state->exposureText(), "0.0");
    EXPECT_EQ(state->zoomScaleText(), "x1.0");
    EXPECT_EQ(state->currentAlbumState(), 2);
    EXPECT_EQ(state->currentAlbumIndex(), -1);
    EXPECT_FALSE(state->isFilterApplied());
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance(), state);
}

TEST_F(SPXCameraStatusManagerTest, StartUsesThreeFourUntilTheIntroWasShown) {
    // The stored 1:1 is passed over in favour of 3:4 until the intro flag is saved; the same call
    // then takes it. The previous ratio is set equal to the current one both times.
    SPXSettings::setRatioMode_isSync(0, true);
    state->resetWithCameraStartType(1);
    EXPECT_EQ(state->cameraRatio(), 1u);
    EXPECT_EQ(state->prevCameraRatio(), 1u);

    SPXSettings::saveFirstCameraIntroViewShowed();
    state->resetWithCameraStartType(1);
    EXPECT_EQ(state->cameraRatio(), 0u);
    EXPECT_EQ(state->prevCameraRatio(), 0u);
}

TEST_F(SPXCameraStatusManagerTest, StoredNineSixteenStartsAsThreeFourOnAShortScreen) {
    DeviceProfile profile;
    profile.screenHeight = 480;
    DeviceProfile::overrideForTesting(profile);
    // The intro has to count as shown here: without the flag the start would give 3:4 anyway, and
    // the result would say nothing about the screen height.
    SPXSettings::saveFirstCameraIntroViewShowed();
    SPXSettings::setRatioMode_isSync(2, true);
    state->resetWithCameraStartType(1);
    EXPECT_EQ(state->cameraRatio(), 1u);
}

TEST_F(SPXCameraStatusManagerTest, StartResetsTheSeriesMenusAndOrientationAndBeautyLeavesSplitShooting) {
    // These values differ from what a reset leaves, so the checks below can tell a field that was
    // reset from one that was kept.
    state->setSplitshootIndex(7);
    state->setSplitshootNextShootIndex(2);
    state->setCurrentShowingToastMenuName(3);
    state->setCurrentDeviceOrientation(4);
    state->setIsBottomSubMenuOpen(true);
    state->setSelectedFilterId(51);
    state->setLiveZoomScale(2);

    // Type 10 keeps the chosen layout 7 but starts its series over at shot 0; type 4, the beauty
    // camera, drops the layout as well.
    state->resetWithCameraStartType(10);
    EXPECT_EQ(state->splitshootIndex(), 7);
    EXPECT_EQ(state->splitshootNextShootIndex(), 0);
    EXPECT_EQ(state->currentShowingToastMenuName(), 0u);
    EXPECT_EQ(state->currentDeviceOrientation(), 1);
    EXPECT_FALSE(state->isBottomSubMenuOpen());
    // Live choices carry over to the next camera screen.
    EXPECT_EQ(state->selectedFilterId(), 51);
    EXPECT_EQ(state->liveZoomScale(), 2.0f);

    state->resetWithCameraStartType(4);
    EXPECT_EQ(state->splitshootIndex(), 0);
}

TEST_F(SPXCameraStatusManagerTest, OptionsReloadFromTheSettingsStore) {
    // Stored modes 0 to 3 are taken as they are, and a number outside that range falls back to 0,
    // as 4 and 9 do.
    struct Case {
        std::int64_t stored;
        std::uint32_t flash;
    } flashCases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {9, 0}};
    for (const Case& c : flashCases) {
        SPXSettings::setFlashMode_isSync(c.stored, true);
        EXPECT_EQ(SPXCameraStatusManager::getFlashModeFromSettings(), c.flash) << c.stored;
    }

    state->reloadFromSetting();
    EXPECT_EQ(state->frontMirrorMode(), 1u);  // never set: mirror on
    EXPECT_EQ(state->zoomShowMode(), 0u);
    // The stored numbers are not the state's own: a stored 2 means mirror mode 0 here, and a
    // stored zoom view mode of 2 becomes show mode 1.
    SPXSettings::setSelfCameraFlipMode_isSync(2, true);
    SPXSettings::setZoomViewMode_isSync(2, true);
    state->reloadFromSetting();
    EXPECT_EQ(state->frontMirrorMode(), 0u);
    EXPECT_EQ(state->zoomShowMode(), 1u);
}

TEST_F(SPXCameraStatusManagerTest, SplitSeriesKeepsTheFirstShotsOrientation) {
    EXPECT_TRUE(state->isFirstShoot());
    state->setSplitshootIndex(3);
    state->setCurrentDeviceOrientation(3);
    EXPECT_EQ(state->splitshootStartOrientation(), 3);  // follows the device before the first shot
    EXPECT_EQ(state->getCameraPreviewRatio(), 1u);
    // Records the orientation for the series. Once moveToNextSection has ended the first shot,
    // turning the device to 1 leaves the start at 3, which does not count as portrait.
    state->setSplitshootStartOrientation(3);
    state->moveToNextSection();
    EXPECT_FALSE(state->isFirstShoot());
    state->setCurrentDeviceOrientation(1);
    EXPECT_EQ(state->splitshootStartOrientation(), 3);
    EXPECT_FALSE(state->isSplitshootStartWithPortrate());

    // While a layout is chosen the preview stays at 3:4, whatever the camera ratio; clearing the
    // layout lets the chosen ratio 2 through again.
    state->setCameraRatio(2);
    EXPECT_EQ(state->getCameraPreviewRatio(), 1u);
    state->setSplitshootIndex(0);
    EXPECT_EQ(state->getCameraPreviewRatio(), 2u);
}

TEST_F(SPXCameraStatusManagerTest, FrameAndAlbumResets) {
    state->setSelectedFrameName("wood");
    state->setSelectedFrameIndex(4);
    state->resetFrameStatus();
    EXPECT_FALSE(state->selectedFrameName());
    EXPECT_EQ(state->selectedFrameCategory(), -1);
    // The section is unsigned, so its "none" is the 32-bit pattern of -1, where the category and
    // the index hold -1 itself.
    EXPECT_EQ(state->selectedFrameSection(), 0xFFFFFFFFu);
    EXPECT_EQ(state->selectedFrameIndex(), -1);

    state->setCurrentAlbumAssetURL("assets-library://asset/asset.JPG?id=1&ext=JPG");
    state->setCurrentAlbumIndex(5);
    state->setCurrentAlbumState(0);
    state->resetAlbumStatus();
    EXPECT_FALSE(state->currentAlbumAssetURL());
    EXPECT_EQ(state->currentAlbumIndex(), -1);
    EXPECT_EQ(state->currentAlbumState(), 2);
}

TEST(SPXCameraShootInfoTest, DescriptionNamesFlagsAndNumbers) {
    auto info = std::make_shared<SPXCameraShootInfo>();
    const std::string fresh = info->description();
    // The prefix is exactly 20 characters long. What stands between it and the closing "> = " is
    // left unchecked, and the search below picks up after it.
    EXPECT_EQ(fresh.substr(0, 20), "<SPXCameraShootInfo:");
    EXPECT_NE(fresh.find("> = isSplitShootMode:NO, isLastShootOfCurrentSplitShoot:NO, splitShootIndex:0, shootIndex:0, "
                         "sectionIndex:0, splitshootStartOrientation:0"),
              std::string::npos)
        << fresh;
    info->setIsSplitShootMode(true);
    info->setIsLastShootOfCurrentSplitShoot(true);
    // Four different numbers, so that two fields swapped in the text would be noticed.
    info->setSplitShootIndex(7);
    info->setShootIndex(3);
    info->setSectionIndex(2);
    info->setSplitshootStartOrientation(4);
    info->setCurrentShootOrientation(1);
    EXPECT_NE(info->description().find("isSplitShootMode:YES, isLastShootOfCurrentSplitShoot:YES, splitShootIndex:7, "
                                       "shootIndex:3, sectionIndex:2, splitshootStartOrientation:4"),
              std::string::npos);
}
