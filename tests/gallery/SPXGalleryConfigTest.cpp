// Picker configurations, the remembered picker state, and the picker root's stack built from it.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryImagePickerController.h"

namespace {

// Follows one chain from configuration to screens: builders that change a config in place, a
// remembered state whose reset spares the scroll positions, and a screen stack worked out from
// that state and an image-end flag. The first parts work on local objects. The last one goes
// through the shared config manager, so it resets that manager before and after.
TEST(SPXGalleryConfig, BuildersSetTheirFields) {
    auto config = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(nullptr, nullptr, true);
    EXPECT_EQ(config->bundleName(), "VomoPhotos.bundle");
    EXPECT_EQ(config->maxSelectCount(), 9u);
    EXPECT_FALSE(config->canMultiSelect());
    EXPECT_TRUE(config->isStatusBarHiddenAlways());
    config->setBundleName("");
    EXPECT_EQ(config->bundleName(), "VomoPhotos.bundle");

    // Without a count, collage setup leaves multi-select off and raises the limit from 9 to
    // 2147483647, the largest 32-bit signed int.
    SPXGalleryHelper::setupCollageConfig(config);
    EXPECT_FALSE(config->canMultiSelect());
    EXPECT_EQ(config->maxSelectCount(), 2147483647u);
    // The variant with a count works on the same object and overwrites both values, so the checks
    // depend on this order.
    SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(config, 9);
    EXPECT_TRUE(config->canMultiSelect());
    EXPECT_EQ(config->maxSelectCount(), 9u);

    EXPECT_FALSE(config->hasStampHistory());
    EXPECT_FALSE(config->skipCrop());
    SPXGalleryHelper::setupSkipCropConfig(SPXGalleryHelper::setupCropToStampConfig(config));
    EXPECT_TRUE(config->hasStampHistory());
    EXPECT_TRUE(config->skipCrop());
    EXPECT_EQ(SPXGalleryHelper::setupSkipCropConfig(nullptr), nullptr);
}

TEST(SPXGalleryLastInfo, ScrollPositionsOutliveStateResets) {
    SPXGalleryLastInfo info;
    EXPECT_EQ(info.state(), SPXGalleryViewStatePhotoView);
    EXPECT_EQ(info.assetIndex(), -1);
    auto trips = gallerytest::album("TRIPS", "Trips");
    SPXAssetCollection roll;
    // -1 stands for an album with no saved position, which keeps it distinct from the 0 saved
    // next.
    EXPECT_FLOAT_EQ(info.scrollPositionOfAssetColletion(*trips), -1.0f);
    info.saveScrollPosition_assetCollection(0, *trips);
    info.saveScrollPosition_assetCollection(812.5f, roll);
    EXPECT_FLOAT_EQ(info.scrollPositionOfAssetColletion(*trips), 0.0f);

    // Set before the reset to show that the reset leaves this flag alone while state, index, asset
    // and album identifier go back to their defaults.
    info.setShouldUseStateBeforeClose(true);
    info.setState(SPXGalleryViewStateThumbnails);
    info.setAssetIndex(4);
    info.setAsset(gallerytest::wrap("P"));
    info.setAssetCollectionLocalIdentifier("TRIPS");
    info.resetAssetAndStateInfo();
    EXPECT_EQ(info.state(), SPXGalleryViewStatePhotoView);
    EXPECT_EQ(info.assetIndex(), -1);
    EXPECT_EQ(info.asset(), nullptr);
    EXPECT_FALSE(info.assetCollectionLocalIdentifier());
    EXPECT_TRUE(info.shouldUseStateBeforeClose());
    EXPECT_FLOAT_EQ(info.scrollPositionOfAssetColletion(*trips), 0.0f);
    // A second default-built collection finds the position saved for roll, so the lookup does not
    // go by object address.
    EXPECT_FLOAT_EQ(info.scrollPositionOfAssetColletion(SPXAssetCollection()), 812.5f);
}

TEST(SPXGalleryImagePickerController, StackFollowsTheRememberedState) {
    using S = SPXGalleryViewState;
    const std::vector<S> two = {SPXGalleryViewStateAlbumList, SPXGalleryViewStateThumbnails};
    const std::vector<S> three = {SPXGalleryViewStateAlbumList, SPXGalleryViewStateThumbnails, SPXGalleryViewStatePhotoView};
    struct Case {
        bool restore;
        // Held as a plain int so that a row can carry 5, which matches none of the three screens
        // used here.
        int state;
        bool showImageEnd;
        std::vector<S> stack;
    };
    // With restore on, the state picks the stack: 0 gives one screen, 1 two, 2 three, and 5 falls
    // back to two even with showImageEnd set. With restore off, state 0 no longer means the album
    // list alone; showImageEnd chooses between two and three screens.
    const std::vector<Case> cases = {
        {true, 2, false, three}, {true, 0, true, {SPXGalleryViewStateAlbumList}}, {true, 1, false, two},
        {true, 5, true, two},    {false, 0, false, two},                          {false, 0, true, three},
    };
    for (const auto& c : cases) {
        SPXGalleryLastInfo info;
        info.setShouldUseStateBeforeClose(c.restore);
        info.setState(c.state);
        EXPECT_EQ(SPXGalleryImagePickerController::stackForLastInfo(info, c.showImageEnd), c.stack)
            << c.restore << " " << c.state << " " << c.showImageEnd;
    }
}

TEST(SPXGalleryImagePickerController, BuildingInstallsTheConfigAndConsumesTheImageEndRequest) {
    SPXGalleryConfigManager::resetForTesting();
    auto manager = SPXGalleryConfigManager::sharedInstance();
    manager->setShouldShowImageEnd(true);
    auto config = std::make_shared<SPXGalleryConfig>();
    // The returned picker is dropped because the side effects are the point: the config becomes
    // current and the request set above is cleared, so it serves one build only.
    SPXGalleryImagePickerController::initWithConfig(config);
    EXPECT_EQ(SPXGalleryConfigManager::currentConfig(), config);
    EXPECT_FALSE(manager->shouldShowImageEnd());
    SPXGalleryConfigManager::resetForTesting();
}

}  // namespace
