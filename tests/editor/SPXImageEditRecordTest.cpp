// The edit record, its geometry helpers, the shared edit status and the change snapshot.
#include <gtest/gtest.h>

#include <cmath>

#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "collage/SPXCollageController.h"
#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXImageFilterEffect.h"
#include "editkit/SPXOperationModel.h"
#include "editkit/SPXStickerLayerHistory.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXStaticFrameController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"

using platform::foundation::DeviceProfile;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Installs a profile with just the model filled in, then resets SPXUtility. The override has to
// come first, so that nothing SPXUtility works out after its reset can still see the former model.
// Both changes outlast the call, so a test using this must reset DeviceProfile and SPXUtility
// itself before it ends.
void useDevice(const std::string& model) {
    DeviceProfile profile;
    profile.hardwareModel = model;
    DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
}

}  // namespace

// The expected size is derived from the screen at run time, so the test holds on whatever device
// profile is active. A 320 x 568 screen, for example, gives a canvas of 320 x 408.
TEST(SPXImageEditUtilsTest, CanvasIsThePortraitScreenAboveTheMenus) {
    const Size canvas = SPXImageEditUtils::canvasSize();
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    EXPECT_FLOAT_EQ(canvas.width, screen.size.width);
    EXPECT_FLOAT_EQ(canvas.height, screen.size.height - 160);
    // The two ratios must be reciprocals, so that reducing and then enlarging a length gives it
    // back. Checking their product needs no fixed screen size.
    EXPECT_FLOAT_EQ(SPXImageEditUtils::canvasReduceRatio() * SPXImageEditUtils::canvasEnlargeRatio(), 1.0f);
}

TEST(SPXImageEditUtilsTest, QuarterTurnExtraScaleKeepsTheTurnedPhotoInside) {
    // 320 x 408 canvas: a 4:3 photo fits 320 wide (scale 320/4000); turned, 3:4 fits 306 x 408,
    // so the extra scale is 408/320.
    if (SPXImageEditUtils::canvasWidth() != 320 || SPXImageEditUtils::canvasHeight() != 408) GTEST_SKIP();
    // Out parameter for the quarter turn's extra scale. It starts at 0, so a call that never wrote
    // it would fail the check below.
    float reduce = 0;
    // The smaller of the two fits wins: 320/4000 = 0.08 by width against 408/3000 = 0.136 by
    // height.
    EXPECT_FLOAT_EQ(SPXImageEditUtils::defaultImageLayerScaleWithImageSize_reduceScale({4000, 3000}, &reduce),
                    320.0f / 4000);
    // Turned, the photo is 3000 x 4000 and height limits it: 408/4000 = 0.102 against 320/3000 =
    // 0.107. Relative to the unturned 0.08 that is 0.102 / 0.08 = 1.275, the same as 408/320.
    EXPECT_FLOAT_EQ(reduce, 408.0f / 320);
}

// The check compares against two particular angles and is not modular: half a turn the other way
// and a full turn both answer false. Callers therefore have to keep the angle in the editor's own
// form, where turns count downwards from 0 and the fourth comes back to 0, not to minus a full
// turn.
TEST(SPXImageEditUtilsTest, RotatedEvenTimesOnlyForZeroAndMinusHalfTurn) {
    const struct {
        float angle;
        bool even;
    } rows[] = {{0, true},
                {static_cast<float>(-M_PI), true},
                {static_cast<float>(M_PI), false},
                {static_cast<float>(-2 * M_PI), false},
                {static_cast<float>(M_PI / 2), false}};
    for (const auto& row : rows) EXPECT_EQ(SPXImageEditUtils::isRotatedEvenTimes(row.angle), row.even) << row.angle;
}

// The ratio is width over height, and the longer side takes maxLength. Below 1 the height is the
// longer: 0.75 with 1280 gives 1280 * 0.75 = 960 wide. Above 1 it is the width: 4/3 gives 1280 /
// (4/3) = 960 high. In the last row 100 / 1.7 = 58.82 points is 117.65 pixels at scale 2, rounded
// to 118, so 59 points.
TEST(SPXImageEditUtilsTest, SizeWithRatioRoundsToWholePixels) {
    const struct {
        float ratio, maxLength, scale;
        Size expected;
    } rows[] = {{0.75f, 1280, 2, {960, 1280}},
                {4.0f / 3, 1280, 2, {1280, 960}},
                {1, 1280, 2, {1280, 1280}},
                // 2560 / 1.7 = 1505.88: rounded at scale 1, and to half points at scale 2.
                {1.7f, 2560, 1, {2560, 1506}},
                {1.7f, 100, 2, {100, 59}}};
    for (const auto& row : rows) {
        const Size size = SPXImageEditUtils::sizeWithRatio_maxLength_scale(row.ratio, row.maxLength, row.scale);
        EXPECT_FLOAT_EQ(size.width, row.expected.width) << row.ratio;
        EXPECT_FLOAT_EQ(size.height, row.expected.height) << row.ratio;
    }
}

// Mode 2 halves the limit of mode 1 on both devices, and the older model gets half the newer one's
// limit in either mode. The setting and the model thus act independently.
TEST(SPXImageEditUtilsTest, SavedResolutionFollowsSettingAndDevice) {
    const struct {
        const char* model;
        std::int64_t mode;
        int expected;
    } rows[] = {{"iPhone7,2", 1, 2560}, {"iPhone7,2", 2, 1280}, {"iPhone3,1", 1, 1280}, {"iPhone3,1", 2, 640}};
    for (const auto& row : rows) {
        useDevice(row.model);
        SPXSettings::setEditedResolutionSaveMode_isSync(row.mode, false);
        EXPECT_EQ(SPXImageEditUtils::editedResolutionSaveMaxLength(), row.expected) << row.model << " " << row.mode;
    }
    // The setting and the device profile are shared by the whole process. Mode 1 is put back
    // because other tests expect the 2560 limit, and the profile is reset before SPXUtility for
    // the same reason as in useDevice.
    SPXSettings::setEditedResolutionSaveMode_isSync(1, false);
    DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
}

TEST(SPXImageEditStatusManagerTest, EveryInitialisationKeepsTheInstanceAndRenewsItsFields) {
    auto first = SPXImageEditStatusManager::allocInit();
    // Taken before the second allocInit, so the comparisons below have the former helpers to
    // compare with.
    auto beauty = first->beautyStatusManager();
    auto metadata = first->metadataHelper();
    ASSERT_TRUE(beauty && metadata);
    // Marks the former helper, so state carried over into the renewed one would show up in the
    // last check.
    beauty->setBeautified(true);

    auto second = SPXImageEditStatusManager::allocInit();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, SPXImageEditStatusManager::sharedManager());
    EXPECT_NE(second->beautyStatusManager(), beauty);
    EXPECT_NE(second->metadataHelper(), metadata);
    EXPECT_FALSE(second->beautyStatusManager()->isBeautified());
}

TEST(SPXImageEditContextTest, ClearLeavesToolsHoldingTheRecordNothing) {
    // Does nothing in every override: the test only needs an object whose identity it can compare.
    struct Editor : SPXImageEditViewDelegate, platform::foundation::Object {
        void showCoverImageView(bool) override {}
        void showNetworkErrorView() override {}
        void checkSaveImageChanged() override {}
        void setEditMode(std::int32_t) override {}
        void resetZoomScale_animated(bool, bool) override {}
        void bringCanvasViewToFront() override {}
        void bringEditMenuViewToFront() override {}
        void showDiskAlerView() override {}
        void checkStickerAtPoint(platform::graphics::Point) override {}
        void handleEditMenuChanged() override {}
        void staticControllerdidSelectBeautyMenu(SPXStaticController*) override {}
        Size calculateEditImageSize() override { return {}; }
        std::int32_t getCurrentImageMode() override { return 0; }
        void changeStagePhotoView(const ImagePtr&) override {}
        ImagePtr getDisplayImage(bool) override { return nullptr; }
        void displayCommonIcon(bool) override {}
        _SPXImageEditInfo getImageEditInfo() override { return {}; }
        void changeAlphaOfBackButton(float) override {}
        void enableNextButton(bool) override {}
        void showFilterSettingView() override {}
        void hideFilterSettingView() override {}
        void handleRotateButton() override {}
        void handleFlipButton() override {}
        void handleResetButton() override {}
        void updateImageMode() override {}
        void updateStageWithIsReset(bool) override {}
        void updateStageViewScale(float) override {}
    };
    // Both locals live to the end of the test, so the null results after clear() come from clear()
    // itself and not from an expired reference.
    auto editor = std::make_shared<Editor>();
    auto owner = std::make_shared<platform::ui::ViewController>();
    auto context = std::make_shared<SPXImageEditContext>();
    context->setEditViewDelegate(editor);
    context->setViewController(owner);
    const Rect frame{{0, 0}, {320, 408}};
    context->canvasScrollView = std::make_shared<SPXCanvasScrollView>(frame);
    context->stagePhotoView = std::make_shared<platform::ui::ImageView>(frame);
    context->stickerCanvas = std::make_shared<SPXStickerCanvas>(frame);
    context->stickerManager = std::make_shared<SPXStickerManager>();
    context->outFocusView = std::make_shared<SPXOutFocusView>(frame);

    // A tool keeps the record weakly, as the hub hands it over.
    auto tool = std::make_shared<SPXStaticStampController>(context, nullptr);
    // Shows that the tool reaches the filled record first; without this, the nulls below would
    // prove nothing.
    ASSERT_EQ(tool->editContext()->editViewDelegate(), editor);

    context->clear();
    // The record itself is still owned by the local variable, so the tool's reference must
    // resolve. Only the contents may be gone.
    auto seen = tool->editContext();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->editViewDelegate(), nullptr);
    EXPECT_EQ(seen->viewController(), nullptr);
    EXPECT_FALSE(seen->canvasScrollView || seen->stagePhotoView || seen->stickerCanvas || seen->stickerManager ||
                 seen->outFocusView);
}

TEST(SPXImageEditChangeManagerTest, FreshSnapshotMatchesAnUntouchedEdit) {
    SPXImageEditChangeManager snapshot;
    // Neutral is not zero here: opacity is a percentage, and saturation and contrast are factors,
    // so a zeroed snapshot would make an untouched edit look changed.
    EXPECT_EQ(snapshot.filterOpacity, 100);
    EXPECT_TRUE(snapshot.imageLayerTransform.isIdentity());
    EXPECT_FLOAT_EQ(snapshot.beautySaturation, 1.0f);
    EXPECT_FLOAT_EQ(snapshot.beautyContrast, 1.0f);
    ASSERT_TRUE(snapshot.operationModel);
    EXPECT_TRUE(snapshot.operationModel->isEmptyModel());
    // Two snapshots must not share one operation model, or recording into one would alter the
    // other.
    EXPECT_NE(SPXImageEditChangeManager().operationModel, snapshot.operationModel);
    EXPECT_FALSE(snapshot.frameName.has_value());
    EXPECT_EQ(snapshot.filterIndex, 0u);
    EXPECT_FLOAT_EQ(snapshot.rotatedAngle, 0);
    EXPECT_FLOAT_EQ(snapshot.cropRect.size.width, 0);
    ASSERT_TRUE(snapshot.filterEffect);
    // A second default effect stands for the untouched edit; comparing the two must report no
    // change.
    EXPECT_FALSE(snapshot.filterEffect->isImageChanged(std::make_shared<SPXImageFilterEffect>()));
    // The sticker history was made of no layers: an empty canvas is unchanged, one layer is a change.
    ASSERT_TRUE(snapshot.stickerLayer);
    EXPECT_FALSE(snapshot.stickerLayer->isChangedLayers({}));
    EXPECT_TRUE(snapshot.stickerLayer->isChangedLayers({platform::ui::Layer::layer()}));
}
