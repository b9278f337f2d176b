// The collage edit screen with its real collage tool: the stage fitted to each ratio, photos
// picked from the library laid on a grid (a bigger layout chosen when they outnumber the slots),
// the plus menu, change tracking, and Next saving the collage at 2560 pixels on its long side
// into the library, with each photo's colour at its slot's centre.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "camera/SPXCameraViewController.h"
#include "collage/SPXCollageController.h"
#include "collage/SPXCollageDetailColorMenuView.h"
#include "collage/SPXCollageDetailColorSelView.h"
#include "collage/SPXCollageFreeDetailMenuView.h"
#include "collage/SPXCollageGridDetailMenuView.h"
#include "collage/SPXCollageImagePickerController.h"
#include "collage/SPXCollageLayoutController.h"
#include "collage/SPXCollageLayoutDetailController.h"
#include "collage/SPXCollageLayoutThumbnailCell.h"
#include "collage/SPXSkinManager+Collage.h"
#include "collage/SPXUtility+Collage.h"
#include "collage/canvas/SPXCollageCanvasController.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/canvas/SPXCollageGridImageLayer.h"
#include "collage/canvas/SPXCollageGridModifyView.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageGridModelLayout.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "crop/SPXImageShapeMetaData.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXCollageImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"
#include "support/AlertTexts.h"
#include "support/TestSupport.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCommonTooltipViewController.h"
#include "ui/SPXHorizontalTableView.h"
#include "ui/SPXPinSlider.h"
#include "support/Waits.h"

namespace spx_collage_image_edit_view_controller_test {

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
namespace fs = std::filesystem;

struct Owner : SPXImageEditViewControllerDelegate {
    std::vector<std::shared_ptr<Image>> results;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*, const std::shared_ptr<Image>&,
                                                                               const std::shared_ptr<Image>& result,
                                                                               bool) override {
        results.push_back(result);
    }
};

const std::uint32_t kColours[] = {0xffd02828u, 0xff28b040u, 0xff2840d0u, 0xffe0b020u, 0xff9030c0u};

// A library photo: one flat colour with a dark band along its left edge.
class PickedPhoto : public SPXGalleryMediaInfo {
public:
    explicit PickedPhoto(std::uint32_t colour) {
        const auto context = platform::graphics::BitmapContext::createImageContext({1200, 900}, true, 1);
        context->setFillColor(Color::rgbHex(colour & 0xffffff));
        context->fillRect({0, 0, 1200, 900});
        context->setFillColor(Color::rgbHex(0x101010));
        context->fillRect({0, 0, 150, 900});
        image_ = Image::imageWithCGImage(context->makeImage());
    }
    bool hasAsset() const override { return true; }
    ImagePtr fullScreenImage() const override { return image_; }

private:
    ImagePtr image_;
};

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

class SPXCollageImageEditViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::foundation::seedRandomSourceForTesting(21);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        SPXCommonTooltip::resetForTesting();
        screen = SPXCollageImageEditViewController::create();
        ASSERT_TRUE(screen);
        screen->setDelegate(owner);
        window->setRootViewController(screen);
        screen->loadViewIfNeeded();
        settle();
        controller = screen->collageController();
        ASSERT_TRUE(controller);
        grid = controller->gridCanvas();
        ASSERT_TRUE(grid);
    }
    void TearDown() override {
        screen.reset();
        controller.reset();
        grid.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    void settle() {
        platform::dispatch::RunLoop::main().runFor(1.0);
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.2);
        platform::dispatch::RunLoop::main().runFor(0.5);
    }
    Rect stageFrame() const { return screen->editContext()->stagePhotoView->frame(); }
    // Four library photos on the grid.
    void pickFour() {
        std::vector<std::shared_ptr<SPXGalleryMediaInfo>> picked;
        for (int i = 0; i < 4; ++i) picked.push_back(std::make_shared<PickedPhoto>(kColours[i]));
        controller->reconcilePickedInfos(picked);
        settle();
    }
    // The centre of a slot in the window.
    platform::graphics::Point slotCentre(std::size_t index) const {
        const auto slot = grid->imageLayerAtIndex(index);
        const auto centre = controller->propertyManager()->centerPointOfFrame(slot->frameId());
        return grid->convertPoint_toView(centre, nullptr);
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXCollageImageEditViewController> screen;
    std::shared_ptr<SPXCollageController> controller;
    std::shared_ptr<SPXCollageGridCanvas> grid;
};

TEST_F(SPXCollageImageEditViewControllerTest, StartsAsAnEmptyThreeByFourGridAndCyclesItsRatio) {
    EXPECT_EQ(screen->staticController()->editMode(), 2);
    EXPECT_EQ(controller->imageEditMode(), SPXCollageEditModeGrid);
    EXPECT_EQ(controller->lastIndexPath(), platform::ui::IndexPath(1, 0));
    EXPECT_EQ(grid->numberOfSlots(), 2u);
    EXPECT_EQ(screen->view()->viewWithTag(SPXCollageController::kPlusButtonTag), controller->plusButton());
    EXPECT_EQ(screen->editContext()->stageEditPhotoView, nullptr);
    // On a 320 x 568 screen the 3:4 stage is limited by height: 306 x 408 at x 7.
    EXPECT_EQ(stageFrame(), (Rect{7, 0, 306, 408}));

    const struct {
        Rect stage;
        float savedWidth, savedHeight;
    } cycle[] = {{{0, 84, 320, 240}, 1280, 960}, {{0, 44, 320, 320}, 1280, 1280}, {{7, 0, 306, 408}, 960, 1280}};
    for (const auto& step : cycle) {
        controller->handleRatioButton();
        settle();
        EXPECT_EQ(stageFrame(), step.stage);
        EXPECT_NEAR(screen->resolutionImageSize().width, step.savedWidth, 0.01);
        EXPECT_NEAR(screen->resolutionImageSize().height, step.savedHeight, 0.01);
        // The grid lies over the stage, inside its border.
        const Rect gridFrame = grid->frame();
        EXPECT_GE(gridFrame.origin.x, step.stage.origin.x);
        EXPECT_LE(gridFrame.origin.x + gridFrame.size.width, step.stage.origin.x + step.stage.size.width + 0.01f);
    }
}

TEST_F(SPXCollageImageEditViewControllerTest, PlusMenuOpensUnderTheButtonAndCloses) {
    const auto menu = controller->plusPopupMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isShow());
    controller->handlePlusButton();
    settle();
    EXPECT_TRUE(menu->isShow());
    // The plus button sits right of x 160: the menu hangs at the right edge, its arrow at W - 31.
    EXPECT_EQ(menu->bodyRect().origin.x, 320 - menu->bodyRect().size.width - 3);
    EXPECT_EQ(menu->arrowImage()->frame().origin.x, menu->bodyRect().size.width - 31);
    EXPECT_EQ(menu->rowButtons().size(), 3u);
    menu->hide(false);
    EXPECT_FALSE(menu->isShow());
}

TEST_F(SPXCollageImageEditViewControllerTest, LibraryPhotosFillABiggerLayoutAndNextSavesTheCollage) {
    // A new collage counts as changed before its first save.
    EXPECT_TRUE(controller->isImageChanged(*screen->changeManager()));

    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> picked;
    for (int i = 0; i < 4; ++i) picked.push_back(std::make_shared<PickedPhoto>(kColours[i]));
    controller->reconcilePickedInfos(picked);
    settle();
    // Four photos on a two-slot layout: a random four-slot layout takes them all.
    EXPECT_EQ(controller->propertyManager()->numberOfArea(), 4u);
    EXPECT_EQ(controller->lastIndexPath().section(), 3);
    ASSERT_EQ(grid->numberOfImage(), 4u);
    for (const auto& model : controller->allImageModelArray())
        EXPECT_EQ(std::max(model->imageForSave()->size().width, model->imageForSave()->size().height), 640);

    const fs::path library = snapora::testing::testHome() / "Pictures";
    std::set<fs::path> before;
    if (fs::exists(library))
        for (const auto& entry : fs::directory_iterator(library)) before.insert(entry.path());
    screen->checkSaveImageChanged();
    screen->handleNext();
    snapora::testing::pollUntil([&] { return !owner->results.empty(); });
    ASSERT_EQ(owner->results.size(), 1u);
    const auto& result = *owner->results[0]->CGImage();
    EXPECT_EQ(result.width(), 1920);
    EXPECT_EQ(result.height(), 2560);

    // Each slot's centre shows its photo's colour.
    const auto manager = controller->propertyManager();
    const float pixelsPerPoint = 2560 / manager->collageCanvasSize().height;
    const float offset = (manager->gridBorderWidth() + manager->gridOutsideBorderWidth()) / 2;
    for (std::size_t i = 0; i < grid->numberOfSlots(); ++i) {
        const auto slot = grid->imageLayerAtIndex(i);
        const auto centre = manager->centerPointOfFrame(slot->frameId());
        const auto model = slot->imageModel();
        ASSERT_TRUE(model);
        const auto photoCentre = model->imageForSave()->CGImage()->pixelAt(model->imageForSave()->CGImage()->width() / 2,
                                                                           model->imageForSave()->CGImage()->height() / 2);
        const auto seen = result.pixelAt(static_cast<int>((centre.x + offset) * pixelsPerPoint),
                                         static_cast<int>((centre.y + offset) * pixelsPerPoint));
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(channel(seen, shift), channel(photoCentre, shift), 6) << "slot " << i;
    }

    // The collage was written to the library, a JPEG that exiftool validates.
    fs::path saved;
    snapora::testing::pollUntil([&] {
        if (fs::exists(library))
            for (const auto& entry : fs::directory_iterator(library))
                if (!before.count(entry.path()) && entry.path().extension() == ".JPG") saved = entry.path();
        return !saved.empty();
    });
    ASSERT_FALSE(saved.empty()) << "nothing was written to the library";
    const auto check = snapora::testing::runCommand("exiftool -validate -warning -a '" + saved.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("OK"), std::string::npos) << check.output;

    // Saved: unchanged until the next edit.
    EXPECT_FALSE(controller->isImageChanged(*screen->changeManager()));
    controller->handleRatioButton();
    settle();
    EXPECT_TRUE(controller->isImageChanged(*screen->changeManager()));
}

TEST_F(SPXCollageImageEditViewControllerTest, SlotMenusFlipAndDeleteWithTheirTaps) {
    pickFour();
    using platform::ui::EventInjector;
    const auto slot = grid->imageLayerAtIndex(0);
    const auto model = slot->imageModel();
    // A tap on a photo opens the photo menu once the double-tap wait has passed.
    EventInjector::tap(slotCentre(0));
    platform::dispatch::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(grid->existImagePopupMenu()->isShow()) << "the menu waits for a second tap";
    settle();  // the wait, then the 0.3 s fade-in (touches during a fade do nothing)
    ASSERT_TRUE(grid->existImagePopupMenu()->isShow());
    EXPECT_FALSE(grid->emptyAreaPopupMenu()->isShow());
    // Its third row: Flip.
    const auto rows = grid->existImagePopupMenu()->rowButtons();
    ASSERT_EQ(rows.size(), 5u);
    EventInjector::tap(rows[2]->convertPoint_toView({20, 17}, nullptr));
    settle();
    EXPECT_FALSE(grid->existImagePopupMenu()->isShow());
    EXPECT_TRUE(slot->isInnerImageFliped());
    EXPECT_TRUE(model->isDisplayImageFliped());

    // A tap on an empty slot opens the empty-slot menu at once.
    const auto emptied = grid->imageLayerAtIndex(3);
    controller->removeImageWithImageModels({emptied->imageModel()});
    EventInjector::tap(slotCentre(3));
    platform::dispatch::RunLoop::main().runFor(0.31);
    EXPECT_TRUE(grid->emptyAreaPopupMenu()->isShow()) << "an empty slot's menu opens without the double-tap wait";
    EXPECT_EQ(grid->emptyAreaPopupMenu()->rowButtons().size(), 2u);
    grid->emptyAreaPopupMenu()->hide(false);
    EXPECT_EQ(controller->allImageModelArray().size(), 3u);
}

TEST_F(SPXCollageImageEditViewControllerTest, PinchZoomsATurnedPhotoAndALongPressSwapsTwoPhotos) {
    pickFour();
    using platform::ui::EventInjector;
    const auto first = grid->imageLayerAtIndex(0);
    const auto photo = first->imageHandlingLayer();
    // Turned by a quarter, the photo still pinches (its scale's magnitude is bounded, not m22).
    photo->setTransform(photo->transform().rotated(static_cast<float>(M_PI) / 2, 0, 0, 1));
    const float before = std::hypot(photo->transform().m11, photo->transform().m12);
    EventInjector::pinch(slotCentre(0), 20, 40);
    settle();
    const float after = std::hypot(photo->transform().m11, photo->transform().m12);
    EXPECT_GT(after, before * 1.3f);
    EXPECT_FALSE(grid->isPinchAndRotateMode());

    // A long press lifts the first photo; dropped on the third slot, the two photos trade places,
    // each keeping its angle.
    const auto third = grid->imageLayerAtIndex(2);
    const auto a = first->imageModel(), c = third->imageModel();
    const float angle = photo->transform().rotationZ();
    const auto touches = EventInjector::touchDown({slotCentre(0)});
    EventInjector::wait(0.5);
    ASSERT_TRUE(grid->selectedMovingLayer());
    EXPECT_FALSE(grid->movingThumbnailLayer()->isHidden());
    const auto from = slotCentre(0), to = slotCentre(2);
    for (int i = 1; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10;
        EventInjector::touchMove(touches, {{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
    }
    EXPECT_TRUE(third->isTargeted());
    EventInjector::touchUp(touches);
    settle();
    EXPECT_EQ(first->imageModel(), c);
    EXPECT_EQ(third->imageModel(), a);
    EXPECT_NEAR(third->imageHandlingLayer()->transform().rotationZ(), angle, 1e-4);
    EXPECT_TRUE(grid->movingThumbnailLayer()->isHidden());
    EXPECT_FALSE(third->isTargeted());
    EXPECT_TRUE(grid->isLayoutMoved());
}

TEST_F(SPXCollageImageEditViewControllerTest, ALiftedPhotoShrinksIntoItsThumbnailAndASwapPreviewGlidesIn) {
    pickFour();
    using platform::ui::EventInjector;
    const auto first = grid->imageLayerAtIndex(0), third = grid->imageLayerAtIndex(2);
    const auto touches = EventInjector::touchDown({slotCentre(0)});
    EventInjector::wait(0.35);  // the press lifts at 0.3 s
    ASSERT_TRUE(grid->selectedMovingLayer());
    // Lifting: the thumbnail grows out of the photo while the photo shrinks into it.
    EXPECT_TRUE(grid->movingThumbnailLayer()->animationForKey("movingThumbnailZoomout"));
    EXPECT_TRUE(first->imageHandlingLayer()->animationForKey("seletedLayerZoomout"));
    EXPECT_FALSE(first->imageHandlingLayer()->isHidden());
    EventInjector::wait(0.3);
    EXPECT_TRUE(first->imageHandlingLayer()->isHidden());
    EXPECT_FLOAT_EQ(grid->movingThumbnailLayer()->opacity(), 0.92f);

    // Over the third slot: a copy of its photo glides under the slots into the first slot, which
    // shows the preview only once the copy has arrived.
    const auto from = slotCentre(0), to = slotCentre(2);
    for (int i = 1; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10;
        EventInjector::touchMove(touches, {{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
    }
    const auto copy = grid->switchAnimationLayer();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isHidden());
    EXPECT_EQ(copy->imageModel(), third->imageModel());
    EXPECT_EQ(copy->frameId(), first->frameId());
    EXPECT_EQ(grid->layer()->sublayers().front(), copy->superlayer()) << "the copy does not glide under the slots";
    EXPECT_TRUE(first->snapImageLayer()->isHidden());
    EventInjector::wait(0.4);
    EXPECT_TRUE(copy->isHidden());
    EXPECT_FALSE(first->snapImageLayer()->isHidden());
    EventInjector::touchUp(touches);
    settle();
    EXPECT_TRUE(grid->switchAnimationLayer()->isHidden());
}

TEST_F(SPXCollageImageEditViewControllerTest, GridModifyMovesTheDividerAndLeavingCountsAsAChange) {
    // The default layout: two slots split by a divider whose ends slide on the top and bottom.
    screen->saveChangeManagerStatus();
    EXPECT_FALSE(controller->isImageChanged(*screen->changeManager()));
    controller->handleGridModifyButton();
    settle();
    EXPECT_EQ(controller->imageEditMode(), SPXCollageEditModeGridModify);
    const auto modify = controller->gridModifyView();
    ASSERT_TRUE(modify);
    EXPECT_FALSE(modify->dots().empty());
    const auto manager = controller->propertyManager();
    // Drag the divider's move button 40 points to the left.
    ASSERT_EQ(modify->moveButtons().size(), 1u);
    const auto button = modify->moveButtons()[0];
    const auto start = button->convertPoint_toView({12, 18}, nullptr);
    const float before = manager->layoutModel()->point(manager->layoutModel()->moveButtonDic().begin()->second->displayPoints()[0])->scalar();
    platform::ui::EventInjector::drag(start, {start.x - 40, start.y}, 0.3);
    settle();
    const float after = manager->layoutModel()->point(manager->layoutModel()->moveButtonDic().begin()->second->displayPoints()[0])->scalar();
    EXPECT_LT(after, before - 0.05f);
    EXPECT_FALSE(controller->gridFactory()->isEqualToOriginal(controller->lastIndexPath()));
    // The slots follow the new divider.
    float widest = 0;
    for (std::size_t i = 0; i < grid->numberOfSlots(); ++i) widest = std::max(widest, grid->imageLayerAtIndex(i)->frame().size.width);
    EXPECT_GT(widest, manager->gridCanvasSize().width / 2 + 30);

    controller->handleGridModifyButton();
    settle();
    EXPECT_EQ(controller->imageEditMode(), SPXCollageEditModeGrid);
    EXPECT_FALSE(controller->gridModifyView());
    EXPECT_TRUE(controller->isImageChanged(*screen->changeManager()));
}

TEST_F(SPXCollageImageEditViewControllerTest, CustomiseSegmentSlidersSetTheGapsAndRoundness) {
    const auto manager = controller->propertyManager();
    // The defaults: the sliders' reset positions, a 5.2-point border kept as 4.2, roundness 7.2.
    EXPECT_FLOAT_EQ(manager->gridBorderWidth(), 4.2f);
    EXPECT_FLOAT_EQ(manager->gridRoundness(), 7.2f);
    EXPECT_FLOAT_EQ(manager->gridOutsideBorderWidth(), 0);

    screen->staticController()->updateSelectedMainMenuIndexWithIndex(1);
    settle();
    const auto host = controller->collageLayoutDetailController();
    const auto menu = host->gridDetailMenuView();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_FLOAT_EQ(menu->borderWidthSlider()->value(), 13);
    EXPECT_FLOAT_EQ(menu->roundnessSlider()->value(), 12);
    EXPECT_TRUE(host->gridResetButton()->isHidden()) << "the sliders stand at their reset positions";
    // Each slider row has a skinned icon at both ends, and a line stands left of the colour button
    // with its plate behind the palette.
    const float p = menu->frame().size.width;
    ASSERT_EQ(menu->sliderIconViews().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& icon = menu->sliderIconViews()[i];
        EXPECT_TRUE(icon->image()) << "icon " << i;
        EXPECT_EQ(icon->superview().get(), menu.get());
        EXPECT_EQ(icon->frame(), (Rect{i % 2 ? p - 90 : 10, 9 + 33.0f * (i / 2) + 5, 11, 12})) << "icon " << i;
    }
    EXPECT_NE(menu->sliderIconViews()[4]->image(), menu->sliderIconViews()[5]->image());
    ASSERT_TRUE(menu->boundaryLine());
    EXPECT_EQ(menu->boundaryLine()->frame(), (Rect{p - 65.5f, 23.5f, 0.5f, 60}));
    EXPECT_TRUE(menu->boundaryLine()->backgroundColor());
    EXPECT_TRUE(menu->borderColorButton()->backgroundImageForState(platform::ui::kControlStateNormal));
    EXPECT_TRUE(menu->borderColorButton()->backgroundImageForState(platform::ui::kControlStateHighlighted));

    // A border slider at 25 sends 10 points, kept as 9; the outer frame at 50 sends 20.
    menu->borderWidthSlider()->setValue(25);
    menu->handleTouchSlider_isCheckImageChanged(*menu->borderWidthSlider(), true);
    menu->outsideBorderWidthSlider()->setValue(50);
    menu->handleTouchSlider_isCheckImageChanged(*menu->outsideBorderWidthSlider(), true);
    menu->roundnessSlider()->setValue(100);
    menu->handleTouchSlider_isCheckImageChanged(*menu->roundnessSlider(), true);
    settle();
    EXPECT_FLOAT_EQ(manager->gridBorderWidth(), 9);
    EXPECT_FLOAT_EQ(manager->gridOutsideBorderWidth(), 20);
    EXPECT_FLOAT_EQ(manager->gridRoundness(), 60);
    EXPECT_FALSE(host->gridResetButton()->isHidden());
    // The grid area shrinks by the border and the frame, and the canvas sits inside the stage.
    EXPECT_FLOAT_EQ(grid->frame().size.width, manager->collageCanvasSize().width - 29);
    EXPECT_EQ(menu->pinTextWithValueTrackingSlider(*menu->borderWidthSlider()), std::optional<std::string>("Border 25%"));

    host->handleResetButton();
    settle();
    EXPECT_FLOAT_EQ(manager->gridBorderWidth(), 4.2f);
    EXPECT_FLOAT_EQ(manager->gridOutsideBorderWidth(), 0);
    EXPECT_FLOAT_EQ(manager->gridRoundness(), 7.2f);
    EXPECT_TRUE(host->gridResetButton()->isHidden());
}

TEST_F(SPXCollageImageEditViewControllerTest, LayoutListShowsTheLayoutsAndATapChoosesOne) {
    pickFour();
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    EXPECT_EQ(controller->layoutMenuView(), list->layoutMenuView());
    const auto table = list->tableView();
    // A plain strip: no lines between the cells, no scroll bars.
    EXPECT_EQ(table->separatorStyle(), platform::ui::TableViewCellSeparatorStyle::None);
    EXPECT_FALSE(table->showsVerticalScrollIndicator());
    EXPECT_FALSE(table->showsHorizontalScrollIndicator());
    // The free layout alone, then one section for every photo count.
    EXPECT_EQ(list->numberOfSectionsInTableView(*table), std::optional<std::int64_t>(9));
    EXPECT_EQ(list->tableView_numberOfRowsInSection(*table, 0), 1);
    // Lengths along the strip at 3:4 (thumbnails 45 wide).
    EXPECT_EQ(list->rowLength({0, 0}), 62);
    EXPECT_EQ(list->rowLength({2, 0}), 60);
    EXPECT_EQ(list->rowLength({2, 1}), 54);
    const auto cell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(
        list->tableView_cellForRowAtIndexPath(*table, {5, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->slotLayers().size(), 6u);

    // A six-photo layout: four photos in it, two slots empty; the collage counts as changed.
    screen->saveChangeManagerStatus();
    list->tableView_didSelectRowAtIndexPath(*table, {5, 1});
    settle();
    EXPECT_EQ(controller->lastIndexPath(), platform::ui::IndexPath(5, 1));
    EXPECT_EQ(grid->numberOfSlots(), 6u);
    EXPECT_EQ(grid->numberOfImage(), 4u);
    EXPECT_TRUE(controller->isImageChanged(*screen->changeManager()));
    // The free layout: every photo a card on the free canvas, the grid hidden.
    list->tableView_didSelectRowAtIndexPath(*table, {0, 0});
    settle();
    EXPECT_EQ(controller->lastIndexPath(), platform::ui::IndexPath(0, 0));
    EXPECT_EQ(controller->imageEditMode(), SPXCollageEditModeFree);
    const auto free = controller->freeCanvas();
    ASSERT_TRUE(free);
    // Each photo goes to the bottom in turn: the first joined ends on top.
    const auto joined = controller->allImageModelArray();
    EXPECT_EQ(free->allImageModels(), std::vector(joined.rbegin(), joined.rend()));
    EXPECT_TRUE(grid->isHidden());
    // Two photos' layout: the cards leave; the photos beyond its slots wait behind the grid.
    list->tableView_didSelectRowAtIndexPath(*table, {1, 0});
    settle();
    EXPECT_EQ(controller->imageEditMode(), SPXCollageEditModeGrid);
    EXPECT_TRUE(free->collageLayers().empty());
    EXPECT_FALSE(grid->isHidden());
    EXPECT_EQ(grid->numberOfImage(), 2u);
    EXPECT_EQ(controller->allImageModelArray().size(), 4u);
}

TEST_F(SPXCollageImageEditViewControllerTest, ACameraShotJoinsAtFullSizeAndTheLimitIsNine) {
    // The screen on a navigation stack, as the router shows it; the camera it opens is pushed there.
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    window->setRootViewController(navigation);
    navigation->pushViewController_animated(screen, false);
    settle();
    // The camera fades in from the right and out to the right with a shot, to the left when
    // closed.
    const auto expectFade = [&](const char* subtype, const char* what) {
        const auto fade = std::dynamic_pointer_cast<platform::ui::Transition>(
            navigation->view()->layer()->animationForKey("transition"));
        ASSERT_TRUE(fade) << what;
        EXPECT_EQ(fade->type(), platform::ui::kTransitionFade) << what;
        EXPECT_EQ(fade->subtype(), subtype) << what;
        EXPECT_DOUBLE_EQ(fade->duration(), 0.3) << what;
    };
    auto& application = platform::ui::Application::sharedApplication();
    controller->collagePopupMenuDidTapCamera(*controller->plusPopupMenu());
    expectFade(platform::ui::kTransitionFromRight, "camera opened");
    settle();
    auto camera = std::dynamic_pointer_cast<SPXCameraViewController>(navigation->topViewController());
    ASSERT_TRUE(camera);
    EXPECT_EQ(navigation->topViewController(), camera);
    EXPECT_EQ(SPXSettings::getCameraStartType(), 8);
    EXPECT_TRUE(application.isStatusBarHidden());
    // The filter setting button opens the live filter list over the camera; its back pops it.
    camera->delegate()->cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(camera.get(), nullptr,
                                                                                                 nullptr);
    settle();
    const auto filters = std::dynamic_pointer_cast<SPXFilterEditTableViewController>(navigation->topViewController());
    ASSERT_TRUE(filters);
    EXPECT_TRUE(filters->isLiveFilterMode());
    camera->delegate()->cameraViewControllerDidPopView(camera.get());
    settle();
    ASSERT_EQ(navigation->topViewController(), camera);
    camera->delegate()->cameraViewControllerDidTapCameraClose(camera.get());
    expectFade(platform::ui::kTransitionFromLeft, "camera closed");
    settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    controller->collagePopupMenuDidTapCamera(*controller->plusPopupMenu());
    settle();
    camera = std::dynamic_pointer_cast<SPXCameraViewController>(navigation->topViewController());
    ASSERT_TRUE(camera);

    const auto shot = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(2000, 1500, 0xff3070a0u));
    camera->delegate()->cameraViewController_didFinishResolutionCapturedImage(camera.get(), shot);
    expectFade(platform::ui::kTransitionFromRight, "shot taken");
    settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    ASSERT_EQ(controller->allImageModelArray().size(), 1u);
    const auto model = controller->allImageModelArray()[0];
    EXPECT_EQ(model->imageForSave()->size().width, 2000);
    ASSERT_TRUE(model->galleryMediaInfo());
    EXPECT_EQ(grid->numberOfImage(), 1u);

    // Nine photos: the Camera row shows the limit and opens nothing.
    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> picked;
    for (int i = 0; i < 8; ++i) picked.push_back(std::make_shared<PickedPhoto>(kColours[i % 5]));
    controller->addImageModels_atLayerIndex({}, -1);
    for (const auto& item : picked) {
        auto extra = std::make_shared<SPXCollageImageModel>();
        extra->setImageForSave(item->fullScreenImage());
        controller->addImageModels_atLayerIndex({extra}, -1);
    }
    settle();
    ASSERT_EQ(controller->allImageModelArray().size(), 9u);
    camera.reset();
    controller->collagePopupMenuDidTapCamera(*controller->plusPopupMenu());
    settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace spx_collage_image_edit_view_controller_test
using namespace spx_collage_image_edit_view_controller_test;

TEST_F(SPXCollageImageEditViewControllerTest, FreeLayoutCardIsDraggedTappedAndSavedWithBorderAndShadow) {
    using platform::ui::EventInjector;
    controller->reconcilePickedInfos({std::make_shared<PickedPhoto>(kColours[1])});
    settle();
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    const auto free = controller->freeCanvas();
    ASSERT_TRUE(free);
    ASSERT_EQ(free->collageLayers().size(), 1u);
    EXPECT_TRUE(free->stickerLayers().empty()) << "cards are not stickers";
    // The card lands within 50 points across and 80 up or down of the centre, 150 points long.
    const auto size = free->bounds().size;
    const auto card = free->collageLayers().front();
    EXPECT_LE(std::fabs(card->position().x - size.width / 2), 50);
    EXPECT_LE(std::fabs(card->position().y - size.height / 2), 80);
    EXPECT_EQ(card->bounds().size.width, 150);
    EXPECT_EQ(card->bounds().size.height, 113);  // 640 x 480 at 150 / 640, rounded out

    // Dragged by a finger towards the stage's top left: it follows (the pan starts a few points
    // into the drag).
    const auto start = card->position();
    const auto from = free->convertPoint_toView(start, nullptr);
    const auto to = free->convertPoint_toView({start.x - 40, start.y - 100}, nullptr);
    EventInjector::drag(from, to, 0.4);
    settle();
    const auto moved = card->position();
    EXPECT_LT(moved.x, start.x - 30);
    EXPECT_LT(moved.y, start.y - 80);
    screen->checkSaveImageChanged();

    // The drag selected the card: a tap on an empty place only deselects, the next opens the
    // two-row menu; a tap on the card selects it, the next opens the card menu.
    // (The bottom middle: the bottom left holds the front/back buttons while a card is selected.)
    const auto empty = free->convertPoint_toView({size.width / 2, size.height - 15}, nullptr);
    EXPECT_TRUE(free->isSelected());
    EventInjector::tap(empty);
    settle();
    EXPECT_FALSE(free->isSelected());
    ASSERT_TRUE(free->emptyAreaPopupMenu());
    EXPECT_FALSE(free->emptyAreaPopupMenu()->isShow());
    EventInjector::tap(empty);
    settle();
    EXPECT_TRUE(free->emptyAreaPopupMenu()->isShow());
    free->emptyAreaPopupMenu()->hide(false);
    const auto onCard = free->convertPoint_toView(moved, nullptr);
    EventInjector::tap(onCard);
    settle();
    EXPECT_EQ(free->selectingLayer().get(), card.get());
    EventInjector::tap(onCard);
    settle();
    EXPECT_TRUE(free->existImagePopupMenu()->isShow());
    free->existImagePopupMenu()->hide(false);
    // Pinched to twice its size the card keeps a 4-point border on screen.
    EventInjector::pinch(onCard, 30, 60);
    settle();
    EXPECT_NEAR(std::hypot(card->transform().m11, card->transform().m12), 2, 0.3);
    EXPECT_NEAR(card->borderLayer()->lineWidth() * std::hypot(card->transform().m11, card->transform().m12), 4, 0.05);
    card->setCardTransform(platform::ui::Transform3D::identity());
    // Customise keeps the selection; another tool (segment 2) lets the card go.
    controller->handleEditMenuPreprocessing_nextSegment(0, 1);
    EXPECT_TRUE(free->isSelected());
    controller->handleEditMenuPreprocessing_nextSegment(0, 2);
    EXPECT_FALSE(free->isSelected());
    settle();

    // Next: the saved collage shows the card's colour at its centre, the white border band at its
    // edge and its shadow below it, none above.
    screen->handleNext();
    snapora::testing::pollUntil([&] { return !owner->results.empty(); });
    ASSERT_EQ(owner->results.size(), 1u);
    const auto& result = *owner->results[0]->CGImage();
    ASSERT_EQ(result.height(), 2560);
    const float k = 2560 / size.height;
    const auto at = [&](float x, float y) { return result.pixelAt(static_cast<int>(x * k), static_cast<int>(y * k)); };
    const auto colour = card->imageModel()->imageForSave()->CGImage()->pixelAt(480, 240);
    for (int shift : {16, 8, 0}) EXPECT_NEAR(channel(at(moved.x + 10, moved.y), shift), channel(colour, shift), 8);
    // Border 4: the half outside the photo's edge shows white.
    const auto border = at(moved.x + 75 + 1, moved.y);
    for (int shift : {16, 8, 0}) EXPECT_GT(channel(border, shift), 235) << "border band";
    // The shadow falls below the card (offset 1, 1 per 90 points), onto the white background.
    const float half = 113 / 2.0f;
    EXPECT_LT(channel(at(moved.x, moved.y + half + 3), 8), 235) << "no shadow below the card";
    EXPECT_GT(channel(at(moved.x, moved.y - half - 4), 8), 250) << "shadow above the card";
    EXPECT_GT(channel(at(10, 10), 8), 250) << "the grid shows through the free collage";

    // Saved: unchanged until a card moves; letting go of a dragged card tells the editor.
    EXPECT_FALSE(controller->isImageChanged(*screen->changeManager()));
    screen->viewWillAppear(false);  // back from the share screen
    screen->checkSaveImageChanged();
    EXPECT_FALSE(screen->isSaveImageChanged());
    const auto here = free->convertPoint_toView(card->position(), nullptr);
    EventInjector::drag(here, {here.x + 40, here.y + 60}, 0.4);
    settle();
    EXPECT_TRUE(controller->isImageChanged(*screen->changeManager()));
    EXPECT_TRUE(screen->isSaveImageChanged());
}

namespace spx_collage_image_edit_view_controller_test {

struct FreeMenuRecorder : SPXCollageFreeDetailMenuViewDelegate {
    std::vector<std::string> events;
    void freeDetailMenuView_willShowHideColorMenuView(Menu&, bool) override {}
    void freeDetailMenuView_didChangedBorderWidth(Menu&, float w) override { events.push_back("width " + std::to_string(w)); }
    void freeDetailMenuView_didChangedRoundness(Menu&, float) override { events.push_back("roundness"); }
    void freeDetailMenuView_didChangedBackgroundColor_withIndex(Menu&, const std::optional<Color>&, int i) override {
        events.push_back("background " + std::to_string(i));
    }
    void freeDetailMenuView_didChangedBackgroundImage(Menu&, const ImagePtr& image) override {
        events.push_back(image ? "photo" : "no photo");
    }
    void freeDetailMenuView_didChangedBorderColor_withIndex(Menu&, const std::optional<Color>&, int) override {}
    void freeDetailMenuView_didChangedFreeShadowColor(Menu&, const std::optional<Color>&) override {}
    void freeDetailMenuView_didChangedFreeShadowOffset(Menu&, platform::graphics::Size) override {}
    void freeDetailMenuView_didChangedFreeShadowOpacity(Menu&, float) override {}
    void freeDetailMenuView_didChangedFreeShadowRadius(Menu&, float) override {}
    void freeDetailMenuViewDidTapAlbumButton(Menu&) override {}
    void freeDetailMenuView_saveLastChangedBackgroundImage(Menu&, const ImagePtr&) override {}
};

}  // namespace spx_collage_image_edit_view_controller_test

TEST_F(SPXCollageImageEditViewControllerTest, FreeMenuStylesTheCardsAndUndoStepsBackThroughPanelCloses) {
    pickFour();
    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(1);
    settle();
    const auto menu = controller->collageLayoutDetailController()->freeDetailMenuView();
    ASSERT_TRUE(menu);
    EXPECT_EQ(controller->layoutDetailMenuView(), menu) << "a free collage customises with the free menu";
    EXPECT_FALSE(menu->isHidden());
    for (const auto& [button, x] : {std::pair{menu->backgroundButton(), 27.0f}, {menu->borderButton(), 100.0f},
                                    {menu->shadowButton(), 173.0f}, {menu->undoButton(), 246.0f}})
        EXPECT_EQ(button->frame().origin.x, x);
    // The titles sit under the icons; Background's reaches out on both sides.
    EXPECT_EQ(menu->backgroundButton()->titleEdgeInsets(), (platform::graphics::EdgeInsets{39, -16, 0, -17}));
    EXPECT_EQ(menu->borderButton()->titleEdgeInsets(), (platform::graphics::EdgeInsets{39, 1, 0, 0}));
    EXPECT_TRUE(menu->borderButton()->isEnabled()) << "the free collage holds photos";
    EXPECT_FALSE(menu->undoButton()->isEnabled());
    const auto manager = controller->propertyManager();

    // The shadow offset is per 90 points of card, so a 150 x 113 card takes (9, 9) as (15, 11.3)
    // (the card compensates its own scale), as a card made with that style would.
    controller->changeFreeShadowOffset({9, 9});
    const auto card = controller->freeCanvas()->collageLayers().front();
    const auto shown = card->borderLayer()->shadowOffset();
    EXPECT_NEAR(shown.width / shown.height, 150.0f / 113.0f, 1e-3);
    manager->setFreeShadowOffset({0, 0});
    controller->freeCanvas()->applyFreeStyle();
    EXPECT_EQ(card->borderLayer()->shadowOffset(), (platform::graphics::Size{0, 0}));
    manager->setFreeShadowOffset({9, 9});
    controller->freeCanvas()->applyFreeStyle();
    EXPECT_NEAR(card->borderLayer()->shadowOffset().width, shown.width, 1e-4);
    EXPECT_NEAR(card->borderLayer()->shadowOffset().height, shown.height, 1e-4);

    // Opened and closed without a change: nothing to undo.
    menu->tapBackgroundButton();
    settle();
    ASSERT_TRUE(menu->colorMenuView());
    EXPECT_EQ(menu->colorMenuView()->colorMenuMode(), SPXCollageColorMenuModeFreeBackground);
    menu->colorMenuView()->handleCloseButton();
    settle();
    EXPECT_FALSE(menu->colorMenuView());
    EXPECT_TRUE(menu->undoStack().empty());

    // Two panels with changes: a purple background, then a 20-point border.
    menu->tapBackgroundButton();
    settle();
    menu->colorMenuView()->colorSelView()->handleSwatch(12);
    EXPECT_EQ(manager->freeBackgroundColorIndex(), 12);
    EXPECT_EQ(screen->editContext()->stagePhotoView->backgroundColor(), Color::rgbHex(0x7820B9));
    menu->colorMenuView()->handleCloseButton();
    settle();
    menu->tapBorderButton();
    settle();
    const auto slider = menu->colorMenuView()->freeBorderSlider();
    slider->setValue(50);
    menu->colorMenuView()->handleSlider(*slider);
    EXPECT_FLOAT_EQ(manager->freeBorderWidth(), 20);
    menu->colorMenuView()->handleCloseButton();
    settle();
    ASSERT_EQ(menu->undoStack().size(), 3u);
    EXPECT_TRUE(menu->undoButton()->isEnabled());

    menu->tapUndoButton();
    EXPECT_EQ(manager->freeBackgroundColorIndex(), 12);
    EXPECT_FLOAT_EQ(manager->freeBorderWidth(), 4);
    EXPECT_TRUE(menu->undoButton()->isEnabled());
    menu->tapUndoButton();
    EXPECT_EQ(manager->freeBackgroundColorIndex(), 2);
    EXPECT_EQ(screen->editContext()->stagePhotoView->backgroundColor(), Color::white(1));
    EXPECT_FALSE(menu->undoButton()->isEnabled());
    EXPECT_EQ(menu->undoStack().size(), 1u);
}

TEST_F(SPXCollageImageEditViewControllerTest, AnEmptyFreeCollageOffersNoBorderOrShadow) {
    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(1);
    settle();
    const auto menu = controller->collageLayoutDetailController()->freeDetailMenuView();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->borderButton()->isEnabled());
    EXPECT_FALSE(menu->shadowButton()->isEnabled());
    EXPECT_FALSE(menu->borderTooltipButton()->isHidden()) << "a tap on Border shows the add-photo hint";
    EXPECT_FALSE(menu->shadowTooltipButton()->isHidden());
    EXPECT_TRUE(menu->backgroundButton()->isEnabled());
}

TEST_F(SPXCollageImageEditViewControllerTest, AGridBackgroundPhotoIsNumberedFromTenThousandAndKept) {
    EXPECT_EQ(controller->photoGridBGIndex(), 10000u);
    const auto context = platform::graphics::BitmapContext::createImageContext({400, 400}, true, 1);
    context->setFillColor(Color::rgbHex(0x2060a0));
    context->fillRect({0, 0, 400, 400});
    const auto photo = Image::imageWithCGImage(context->makeImage());
    controller->imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(nullptr, photo, photo,
                                                                                                     false);
    const auto manager = controller->propertyManager();
    EXPECT_EQ(manager->gridBorderColorIndex(), 10000);
    EXPECT_EQ(controller->photoGridBGIndex(), 10001u);
    EXPECT_EQ(screen->editContext()->stagePhotoView->image(), photo);
    EXPECT_TRUE(SPXUtility::getCollageBackgroundImageForFreeType(false)) << "CollageGridBG.dat was written";

    // The photo swatch chosen again re-applies the photo in use, 10000.
    const auto menu = controller->collageLayoutDetailController()->gridDetailMenuView();
    controller->changeGridBorderColor_withIndex(Color::rgbHex(0xFF6C00), 8);
    EXPECT_FALSE(screen->editContext()->stagePhotoView->image());
    controller->gridDetailMenuView_didChangedGridBorderImage_withIndex(*menu, nullptr, 10000);
    EXPECT_EQ(manager->gridBorderColorIndex(), 10000);
    EXPECT_EQ(screen->editContext()->stagePhotoView->image(), photo);

    // The next collage starts white, numbers after the saved photo, and offers it; the closed
    // screen's undo copies went to the trash.
    SPXUtility::createCollageBackgroundImage_index(photo, 10000);
    const fs::path temp = fs::path(platform::foundation::Sandbox::current().documents()) / "collageTemp";
    ASSERT_TRUE(fs::exists(temp));
    window->setRootViewController(nullptr);
    screen.reset();
    controller.reset();
    grid.reset();
    EXPECT_FALSE(fs::exists(temp));
    SetUp();
    EXPECT_EQ(controller->photoGridBGIndex(), 10001u);
    EXPECT_EQ(controller->propertyManager()->gridBorderColorIndex(), 2);
    EXPECT_TRUE(controller->propertyManager()->gridBorderImage());
}

TEST_F(SPXCollageImageEditViewControllerTest, ACardCutToAShapeTakesTheCutOutAndKeepsItsCropState) {
    // The shape crop as the collage presents it: what it was given, and its dismissal.
    const auto presentedCrop = [&] {
        return std::dynamic_pointer_cast<SPXImageShapeCropViewController>(screen->presentedViewController());
    };
    controller->reconcilePickedInfos({std::make_shared<PickedPhoto>(kColours[2])});
    settle();
    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    const auto free = controller->freeCanvas();
    ASSERT_EQ(free->collageLayers().size(), 1u);
    const auto card = free->collageLayers().front();
    free->selectLayer(card);
    free->collagePopupMenuDidTapCrop(*free->existImagePopupMenu());
    settle();
    auto crop = presentedCrop();
    ASSERT_TRUE(crop) << "Crop opened no shape crop";
    EXPECT_EQ(crop->collageDelegate(), controller);
    // The crop keeps its own copy of the photo's bitmap at scale 1.
    ASSERT_TRUE(crop->originalImage());
    EXPECT_EQ(crop->originalImage()->CGImage(), card->imageModel()->imageForSave()->CGImage());
    EXPECT_EQ(crop->editImageSize(), (platform::graphics::Size{640, 480}));
    EXPECT_FALSE(crop->metaData()) << "a card never cut starts afresh";

    // The cut-out: a 100 x 100 disc with its path and the state to reopen it from.
    const auto context = platform::graphics::BitmapContext::createImageContext({100, 100}, false, 1);
    context->setFillColor(Color::rgbHex(0x2840d0));
    context->fillEllipseInRect({0, 0, 100, 100});
    const auto cut = Image::imageWithCGImage(context->makeImage());
    platform::graphics::Path path;
    path.addEllipseInRect({0, 0, 100, 100});
    auto state = std::make_shared<SPXImageShapeMetaData>();
    state->setSelectedShapeIndex(3);
    controller->cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(crop.get(), cut, path, state);
    settle();
    EXPECT_EQ(card->innerImage(), cut);
    EXPECT_EQ(card->imageModel()->imageShapeMetaInfo(), state);
    EXPECT_FALSE(screen->presentedViewController()) << "the shape crop closes";

    // Cut again: a new crop starts from the kept state.
    free->selectLayer(card);
    free->collagePopupMenuDidTapCrop(*free->existImagePopupMenu());
    settle();
    auto again = presentedCrop();
    ASSERT_TRUE(again);
    EXPECT_NE(again, crop);
    EXPECT_EQ(again->metaData(), state);
}

TEST_F(SPXCollageImageEditViewControllerTest, TheCanvasCoordinatorKeepsMenuTouchesFromTheFreeCanvasAndStoresStyles) {
    const auto coordinator = controller->canvasController();
    ASSERT_TRUE(coordinator);
    const auto free = controller->freeCanvas();
    EXPECT_EQ(free->delegate(), std::static_pointer_cast<SPXStickerCanvasDelegate>(coordinator));
    const struct {
        const char* note;
        platform::graphics::Point at;
        bool onButton;
        bool taken;
    } cases[] = {{"on the stage", {160, 200}, false, true},
                 {"just above the menus", {160, 407}, false, true},
                 {"on the menus", {160, 408}, false, false},
                 {"on a button over the stage", {160, 200}, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        platform::ui::Touch touch(window, c.at, 0);
        if (c.onButton) touch.setView(platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom));
        EXPECT_EQ(coordinator->stickerCanvas_shouldReceiveTouch(free.get(), touch), std::optional<bool>(c.taken));
    }

    // A gap of 5 is kept less one point; the shadow's opacity changes nothing.
    const auto manager = controller->propertyManager();
    coordinator->changeGridBorderWidth(5);
    EXPECT_FLOAT_EQ(manager->gridBorderWidth(), 4);
    const auto before = manager->copyCommonProperty();
    coordinator->changeFreeShadowOpacity(0.25f);
    EXPECT_TRUE(before->isEqualCommonProperty(*manager));
}

TEST_F(SPXCollageImageEditViewControllerTest, ALayoutSectionFoldsAndUnfoldsFromItsHeader) {
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    auto& table = *list->tableView();
    const std::int64_t rows = list->tableView_numberOfRowsInSection(table, 2);
    const std::int64_t nextRows = table.numberOfRowsInSection(3);
    ASSERT_GT(rows, 0);
    EXPECT_FALSE(list->isSectionFolded(2)) << "a section never tapped is open";

    list->handleSectionTap(2);
    settle();
    EXPECT_TRUE(list->isSectionFolded(2));
    EXPECT_EQ(list->tableView_numberOfRowsInSection(table, 2), 0);
    EXPECT_EQ(table.numberOfRowsInSection(2), 0);
    EXPECT_EQ(table.numberOfRowsInSection(3), nextRows) << "other sections keep their rows";
    list->handleSectionTap(0);
    EXPECT_FALSE(list->isSectionFolded(0)) << "the free layout has no header to fold";

    // Asked without scrolling, a folded layout stays folded and unselected; with scrolling its
    // section opens and the layout is selected.
    list->scrollToCurrentDefineSet_isScroll({2, 0}, false);
    settle();
    EXPECT_TRUE(list->isSectionFolded(2));
    list->scrollToCurrentDefineSet_isScroll({2, 0}, true);
    settle();
    EXPECT_FALSE(list->isSectionFolded(2));
    EXPECT_EQ(table.numberOfRowsInSection(2), rows);
    EXPECT_EQ(table.indexPathForSelectedRow(), std::optional<platform::ui::IndexPath>(platform::ui::IndexPath{2, 0}));

    list->handleSectionTap(3);
    list->handleSectionTap(4);
    list->resetTable();
    settle();
    EXPECT_FALSE(list->isSectionFolded(3));
    EXPECT_FALSE(list->isSectionFolded(4));
}

TEST_F(SPXCollageImageEditViewControllerTest, AGridPhotoDroppedOnTheTrashLeavesItsSlotAndTheCollage) {
    pickFour();
    using platform::ui::EventInjector;
    const auto first = grid->imageLayerAtIndex(0);
    const auto model = first->imageModel();
    ASSERT_TRUE(model);
    EXPECT_FALSE(controller->isTrashShown());

    // Lifted by a long press, the trash rises; over the menus (below y 408) the can opens. The
    // lifted thumbnail floats 40 points above the finger.
    const auto touches = EventInjector::touchDown({slotCentre(0)});
    EventInjector::wait(0.5);
    ASSERT_FALSE(grid->movingThumbnailLayer()->isHidden());
    EventInjector::wait(0.3);  // the photo has shrunk into the thumbnail
    EXPECT_TRUE(controller->isTrashShown());
    const auto from = slotCentre(0);
    const platform::graphics::Point over{160, 480};
    for (int i = 1; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10;
        EventInjector::touchMove(touches, {{from.x + (over.x - from.x) * t, from.y + (over.y - from.y) * t}});
    }
    EXPECT_TRUE(controller->isTrashButtonOpen());
    // The can's pictures, closed and open.
    for (unsigned state : {platform::ui::kControlStateNormal, platform::ui::kControlStateSelected})
        EXPECT_TRUE(controller->trashButton()->imageForState(state)) << state;
    EventInjector::touchUp(touches);
    settle();
    EXPECT_FALSE(first->imageModel()) << "the slot is empty";
    EXPECT_EQ(controller->allImageModelArray().size(), 3u);
    EXPECT_EQ(std::count(controller->allImageModelArray().begin(), controller->allImageModelArray().end(), model), 0);
    EXPECT_FALSE(controller->isTrashButtonOpen());
    EXPECT_FALSE(controller->isTrashShown()) << "the trash goes down after the throw";

    // Over the menus and back onto the stage before letting go, a photo stays.
    const auto second = grid->imageLayerAtIndex(1);
    const auto kept = second->imageModel();
    const auto again = EventInjector::touchDown({slotCentre(1)});
    EventInjector::wait(0.5);
    EventInjector::touchMove(again, {{slotCentre(1).x, 480}});
    EXPECT_TRUE(controller->isTrashButtonOpen());
    EventInjector::touchMove(again, {slotCentre(1)});
    EXPECT_FALSE(controller->isTrashButtonOpen());
    EventInjector::touchUp(again);
    settle();
    EXPECT_EQ(second->imageModel(), kept);
    EXPECT_EQ(controller->allImageModelArray().size(), 3u);
}

TEST_F(SPXCollageImageEditViewControllerTest, APanOnATextOfTheFreeCollageHandsItToTheTextTool) {
    using platform::ui::EventInjector;
    namespace A = SPXStickerLayerAttributes;
    controller->reconcilePickedInfos({std::make_shared<PickedPhoto>(kColours[0])});
    settle();
    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    const auto free = controller->freeCanvas();
    // A text stamp in the stage's bottom left corner, away from the card near the centre.
    auto text = SPXStickerLayer::layer();
    text->setBounds({0, 0, 60, 30});
    text->setPosition({40, free->bounds().size.height - 30});
    A::setString(*text, A::kType, std::string(A::kTypeText));
    free->layer()->addSublayer(text);
    // The hub is asked for the text tool: it switches to segment 9.
    const auto hub = screen->staticController();
    const auto startSegment = hub->currentSegment();
    ASSERT_NE(startSegment, SPXEditMenuSegmentText);
    const auto at = free->convertPoint_toView(text->position(), nullptr);
    EventInjector::drag(at, {at.x + 30, at.y - 30}, 0.3);
    settle();
    EXPECT_EQ(hub->currentSegment(), SPXEditMenuSegmentText) << "the text tool was not asked for";
    EXPECT_TRUE(grid->isHidden()) << "the grid's empty slots show behind the free collage under the text tool";

    // A pan that begins on the card stays with the card and leaves the hub where it is.
    hub->updateSelectedMainMenuIndexWithIndex(startSegment);
    settle();
    ASSERT_EQ(hub->currentSegment(), startSegment);
    const auto card = free->collageLayers().front();
    const auto on = free->convertPoint_toView(card->position(), nullptr);
    EventInjector::drag(on, {on.x + 20, on.y + 20}, 0.3);
    settle();
    EXPECT_EQ(hub->currentSegment(), startSegment);
    EXPECT_EQ(free->selectingLayer(), card);
}

namespace spx_collage_image_edit_view_controller_test {

std::shared_ptr<SPXCollageGridImageLayer> slotOf(const SPXCollageGridCanvas& grid,
                                                  const std::shared_ptr<SPXCollageImageModel>& model) {
    for (std::size_t i = 0; i < grid.numberOfSlots(); ++i)
        if (const auto slot = grid.imageLayerAtIndex(i); slot && slot->imageModel() == model) return slot;
    return nullptr;
}

}  // namespace spx_collage_image_edit_view_controller_test

TEST_F(SPXCollageImageEditViewControllerTest, ALayoutLeftAndChosenAgainGivesEachPhotoItsSlotAndPlacementBack) {
    pickFour();
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    const auto table = list->tableView();
    const auto coordinator = controller->canvasController();
    ASSERT_TRUE(coordinator);
    const auto layout = controller->lastIndexPath();
    ASSERT_EQ(grid->numberOfImage(), 4u);

    // One photo zoomed and moved inside its slot.
    const auto slot = grid->imageLayerAtIndex(0);
    const auto model = slot->imageModel();
    const std::string frameId = slot->frameId();
    const auto inner = slot->imageHandlingLayer();
    inner->setTransform(platform::ui::Transform3D::makeScale(1.5f, 1.5f));
    inner->setPosition({inner->position().x + 12, inner->position().y - 7});
    const auto moved = slot->metaData();

    // A two-slot layout: two photos wait behind; the four-slot layout keeps its snapshot.
    list->tableView_didSelectRowAtIndexPath(*table, {1, 0});
    settle();
    EXPECT_EQ(grid->numberOfImage(), 2u);
    EXPECT_EQ(coordinator->behindImageModelArray().size(), 2u);
    ASSERT_TRUE(coordinator->snapshotForLayout(layout));
    EXPECT_EQ(coordinator->snapshotForLayout(layout)->size(), 4u);

    // Back: every photo has its slot again; the moved one its zoom and place.
    list->tableView_didSelectRowAtIndexPath(*table, layout);
    settle();
    EXPECT_EQ(grid->numberOfImage(), 4u);
    EXPECT_TRUE(coordinator->behindImageModelArray().empty());
    const auto back = slotOf(*grid, model);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frameId(), frameId);
    const auto restored = back->metaData();
    EXPECT_EQ(restored.layerTransform, moved.layerTransform);
    EXPECT_NEAR(restored.layerPosition.x, moved.layerPosition.x, 0.01);
    EXPECT_NEAR(restored.layerPosition.y, moved.layerPosition.y, 0.01);
    for (const auto& [id, entry] : *coordinator->snapshotForLayout(layout)) {
        SCOPED_TRACE(id);
        const auto it = std::find_if(controller->allImageModelArray().begin(), controller->allImageModelArray().end(),
                                     [&](const auto& m) { return m->modelId() == id; });
        ASSERT_NE(it, controller->allImageModelArray().end());
        EXPECT_EQ(slotOf(*grid, *it)->frameId(), entry.frameId.value_or(""));
    }

    // Choosing the current layout again forgets its snapshot: laid out afresh.
    list->tableView_didSelectRowAtIndexPath(*table, layout);
    settle();
    EXPECT_FALSE(coordinator->snapshotForLayout(layout));
    EXPECT_NE(slotOf(*grid, model)->metaData().layerTransform, moved.layerTransform);
}

TEST_F(SPXCollageImageEditViewControllerTest, TheFreeLayoutLeftAndChosenAgainKeepsTheCardsPlacesAndStacking) {
    pickFour();
    const auto list = controller->collageLayoutController();
    const auto table = list->tableView();
    const auto coordinator = controller->canvasController();
    const auto layout = controller->lastIndexPath();
    list->tableView_didSelectRowAtIndexPath(*table, {0, 0});
    settle();
    const auto free = controller->freeCanvas();
    ASSERT_EQ(free->collageLayers().size(), 4u);
    // The bottom card moved and turned, then brought to the top.
    auto card = free->collageLayers().front();
    card->setPosition({40, 50});
    card->setTransform(platform::ui::Transform3D::makeRotation(0.5f));
    free->layer()->addSublayer(card);
    const auto order = free->allImageModels();
    const auto model = card->imageModel();

    list->tableView_didSelectRowAtIndexPath(*table, layout);
    settle();
    EXPECT_TRUE(free->collageLayers().empty());
    EXPECT_EQ(coordinator->freeLayersOrder().size(), 4u);

    list->tableView_didSelectRowAtIndexPath(*table, {0, 0});
    settle();
    EXPECT_EQ(free->allImageModels(), order);
    const auto back = free->collageLayers().back();
    ASSERT_EQ(back->imageModel(), model);
    EXPECT_NEAR(back->position().x, 40, 0.01);
    EXPECT_NEAR(back->position().y, 50, 0.01);
    EXPECT_EQ(back->transform(), platform::ui::Transform3D::makeRotation(0.5f));
}

TEST_F(SPXCollageImageEditViewControllerTest, TheGoToFrontButtonFollowsBackwardFlicksWhileTheFreeLayoutIsOutOfSight) {
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    const auto table = list->tableView();
    const auto button = list->gotoFrontButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), SPXCollageLayoutController::kGotoFrontButtonTag);
    EXPECT_EQ(button->frame(), Rect(1, 2, 28, 28));
    EXPECT_TRUE(button->isHidden());
    const auto flick = [&](float velocity) {
        platform::graphics::Point target = table->contentOffset();
        list->scrollViewWillEndDragging_withVelocity_targetContentOffset(*table, {0, velocity}, &target);
    };

    // The free layout (62 points along at 3:4) still in sight: a backward flick shows nothing.
    table->setContentOffset({0, 40});
    flick(-0.3f);
    EXPECT_TRUE(button->isHidden());

    // Scrolled out of sight: -0.2 is no flick back, -0.3 is; a forward flick hides it again.
    table->setContentOffset({0, 300});
    list->hideGotoFrontButton();
    flick(-0.2f);
    EXPECT_TRUE(button->isHidden());
    flick(-0.3f);
    EXPECT_FALSE(button->isHidden());
    flick(0.2f);
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(list->isRequireShowGotoFront());

    // At rest it hides after 2 seconds; a tap scrolls the free layout back into sight, which
    // hides it too.
    flick(-0.3f);
    list->scrollViewDidEndDecelerating(*table);
    platform::dispatch::RunLoop::main().runFor(1.5);
    EXPECT_FALSE(button->isHidden());
    platform::dispatch::RunLoop::main().runFor(1.0);
    EXPECT_TRUE(button->isHidden());
    flick(-0.3f);
    ASSERT_FALSE(button->isHidden());
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    EXPECT_LT(table->contentOffset().y, list->rowLength({0, 0}));
    EXPECT_TRUE(button->isHidden());
}

TEST_F(SPXCollageImageEditViewControllerTest, TheFreeThumbnailsCardsTakeNewTiltsAndFlyInOneAfterAnother) {
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    // The tilts: the first 1 to 14 degrees, the second 0 to -14, the third 0 to 14.
    for (int i = 0; i < 20; ++i) {
        list->startFreeAnimation();
        const auto angles = list->freeThumbnailPhotoAngles();
        EXPECT_GE(angles[0], 1);
        EXPECT_LE(angles[0], 14);
        EXPECT_GE(angles[1], -14);
        EXPECT_LE(angles[1], 0);
        EXPECT_GE(angles[2], 0);
        EXPECT_LE(angles[2], 14);
    }
    settle();
    const auto table = list->tableView();
    auto cell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell) << "the free layout's cell is not loaded";
    ASSERT_EQ(cell->freeCards().size(), 3u);

    list->startFreeAnimation();
    const auto angles = list->freeThumbnailPhotoAngles();
    EXPECT_EQ(cell->freeThumbnailPhotoAngles(), angles);
    const auto& cards = cell->freeCards();
    // Card 1 flies first; the others wait unseen.
    EXPECT_TRUE(cards[0]->animationForKey("animatePhotoThumb1"));
    EXPECT_FLOAT_EQ(cards[1]->opacity(), 0);
    EXPECT_FLOAT_EQ(cards[2]->opacity(), 0);
    platform::dispatch::RunLoop::main().runFor(0.45);
    EXPECT_FALSE(cards[0]->animationForKey("animatePhotoThumb1"));
    EXPECT_TRUE(cards[1]->animationForKey("animatePhotoThumb2"));
    EXPECT_FLOAT_EQ(cards[1]->opacity(), 1);
    EXPECT_FLOAT_EQ(cards[2]->opacity(), 0);
    settle();
    // At rest: every card shown at its tilt, no animation left.
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(cards[k]->animationKeys().empty());
        EXPECT_FLOAT_EQ(cards[k]->opacity(), 1);
        EXPECT_NEAR(cards[k]->transform().rotationZ(), angles[k] / 180.0 * M_PI, 1e-4);
    }
}

// The point of the add-photo tooltip shown now, against the centre of the grid's top-left slot.
void expectTooltipAtTopLeftSlot(SPXCollageGridCanvas& grid, platform::ui::View* root) {
    const auto tooltip = SPXCommonTooltip::sharedObject()->displayingTooltipController();
    ASSERT_TRUE(tooltip) << "no add-photo tooltip";
    std::shared_ptr<SPXCollageGridImageLayer> topLeft;
    for (std::size_t i = 0; i < grid.numberOfSlots(); ++i)
        if (const auto slot = grid.imageLayerAtIndex(i); slot->frame().origin.x < 0 && slot->frame().origin.y < 0)
            topLeft = slot;
    ASSERT_TRUE(topLeft);
    const auto frame = topLeft->frame();
    const auto expected =
        grid.convertPoint_toView({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2}, root);
    EXPECT_NEAR(tooltip->positionFromSender().x, expected.x, 0.01);
    EXPECT_NEAR(tooltip->positionFromSender().y, expected.y, 0.01);
}

TEST_F(SPXCollageImageEditViewControllerTest, TheBackButtonIsCountedAsTheCollagesCancelOnAnySegment) {
    TapsyTracker::resetForTesting();
    // The customise segment has the index of the editor's filter segment, which counts its own.
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(4);
    settle();
    screen->handleBack();
    settle();
    auto tracker = TapsyTracker::sharedInstance();
    tracker->waitUntilIdleForTesting(5);
    int collage = 0, other = 0;
    for (const auto& line : tracker->clickArray()) {
        collage += line.find("clg_cmn.cancel&") != std::string::npos;
        other += line.find("cmr_flt.cancelbutton") != std::string::npos || line.find("cmr_frm.cancelbutton") != std::string::npos;
    }
    EXPECT_EQ(collage, 1);
    EXPECT_EQ(other, 0);
    TapsyTracker::resetForTesting();
}

TEST_F(SPXCollageImageEditViewControllerTest, TheEmptyCollageOpensWithTheAddPhotoTooltipAtTheTopLeftSlot) {
    expectTooltipAtTopLeftSlot(*grid, screen->view().get());
    SPXCommonTooltip::resetForTesting();
}

TEST_F(SPXCollageImageEditViewControllerTest, AnEmptyCollageOnAnotherLayoutPointsTheAddPhotoTooltipAtTheTopLeftSlot) {
    const auto list = controller->collageLayoutController();
    ASSERT_TRUE(list);
    SPXCommonTooltip::resetForTesting();
    // A two-slot layout, the collage still empty: the tooltip points at the top-left slot.
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {1, 0});
    settle();
    const auto tooltip = SPXCommonTooltip::sharedObject()->displayingTooltipController();
    ASSERT_TRUE(tooltip) << "no add-photo tooltip";
    std::shared_ptr<SPXCollageGridImageLayer> topLeft;
    for (std::size_t i = 0; i < grid->numberOfSlots(); ++i)
        if (const auto slot = grid->imageLayerAtIndex(i); slot->frame().origin.x < 0 && slot->frame().origin.y < 0)
            topLeft = slot;
    ASSERT_TRUE(topLeft);
    const auto frame = topLeft->frame();
    const auto expected = grid->convertPoint_toView(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2}, screen->view().get());
    EXPECT_NEAR(tooltip->positionFromSender().x, expected.x, 0.01);
    EXPECT_NEAR(tooltip->positionFromSender().y, expected.y, 0.01);
    SPXCommonTooltip::resetForTesting();
}

TEST_F(SPXCollageImageEditViewControllerTest, EachLayoutThumbnailStandsUprightAtItsFixedPlaceInsideItsOwnCell) {
    settle();
    const auto list = controller->collageLayoutController();
    const auto table = list->tableView();
    const float stripBottom = list->layoutMenuView()->convertRect_toView(list->layoutMenuView()->bounds(), nullptr).maxY();
    // (row, the thumbnail's centre along the strip from the row's leading edge) at 3:4 (45 x 60).
    const struct {
        platform::ui::IndexPath path;
        float along;
        std::size_t slots;
    } rows[] = {{{0, 0}, 31.5f, 0}, {{1, 0}, 31.5f, 2}, {{1, 1}, 27, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.section() * 10 + row.path.row());
        const auto cell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(table->cellForRowAtIndexPath(row.path));
        ASSERT_TRUE(cell);
        const Rect cellOnScreen = cell->convertRect_toView(cell->bounds(), nullptr);
        const Rect thumbnail = cell->thumbnailBGView()->convertRect_toView(cell->thumbnailBGView()->bounds(), nullptr);
        // Upright on screen: 45 wide, 60 high, 53.5 above the strip's bottom edge, inside its cell.
        EXPECT_NEAR(thumbnail.size.width, 45, 0.01);
        EXPECT_NEAR(thumbnail.size.height, 60, 0.01);
        EXPECT_NEAR(thumbnail.midX(), cellOnScreen.minX() + row.along, 0.01);
        EXPECT_NEAR(thumbnail.midY(), stripBottom - 53.5f, 0.01);
        EXPECT_GE(thumbnail.minX(), cellOnScreen.minX());
        EXPECT_LE(thumbnail.maxX(), cellOnScreen.maxX());
        // The grid's slots are the collage's own slot layers; the free layout has its three cards.
        EXPECT_EQ(cell->slotLayers().size(), row.slots);
        EXPECT_EQ(cell->freeCards().size(), row.slots ? 0u : 3u);
        // The check mark only on the current layout, 6 points above the thumbnail's top.
        const bool current = row.path == controller->lastIndexPath();
        EXPECT_EQ(cell->selectionMark()->isHidden(), !current);
        if (current) {
            const Rect mark = cell->selectionMark()->convertRect_toView(cell->selectionMark()->bounds(), nullptr);
            EXPECT_NEAR(mark.midY(), thumbnail.minY() - 6, 0.01);
            EXPECT_NEAR(mark.size.width, 18, 0.01);
        }
    }
    // A slot is drawn in the photo fill on the thumbnail's background, not recoloured when selected.
    const auto selected = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->slotLayers()[0]->emptyColor(), SPXSkinManager::colorFromColorKey(30));
    EXPECT_EQ(selected->thumbnailBGView()->backgroundColor(), SPXSkinManager::colorFromColorKey(57));
}

TEST_F(SPXCollageImageEditViewControllerTest, GridModifyZoomsOutAndItsResetPutsTheEditedLayoutBack) {
    const auto scroll = screen->editContext()->canvasScrollView;
    controller->handleGridModifyButton();
    settle();
    const auto reset = controller->gridModifyResetButton();
    ASSERT_TRUE(reset);
    EXPECT_EQ(screen->view()->viewWithTag(SPXCollageController::kGridModifyResetButtonTag), reset);
    // The stage is zoomed out, in the middle across and 11 points below the screen's top; a
    // layout as loaded offers no reset.
    EXPECT_LT(scroll->zoomScale(), 0.9f);
    const auto stageOnScreen = [&] {
        const auto& photo = screen->editContext()->stagePhotoView;
        return photo->convertRect_toView(photo->bounds(), nullptr);
    };
    const Rect zoomed = stageOnScreen();
    EXPECT_NEAR(zoomed.midX(), 160, 0.5);
    EXPECT_NEAR(zoomed.minY(), 11, 0.5);
    EXPECT_NEAR(zoomed.height(), 408 * scroll->zoomScale(), 0.5);
    EXPECT_TRUE(reset->isHidden());
    // The modify button sits in the ratio button's place, the reset button 4 points left of it.
    EXPECT_NEAR(controller->gridModifyButton()->frame().origin.x, 320 - 39, 0.01);
    EXPECT_NEAR(reset->frame().maxX(), 320 - 43, 0.01);

    const auto modify = controller->gridModifyView();
    ASSERT_TRUE(modify);
    ASSERT_EQ(modify->moveButtons().size(), 1u);
    const auto start = modify->moveButtons()[0]->convertPoint_toView({12, 18}, nullptr);
    platform::ui::EventInjector::drag(start, {start.x - 40, start.y}, 0.3);
    settle();
    const auto index = controller->lastIndexPath();
    ASSERT_FALSE(controller->gridFactory()->isEqualToOriginal(index));
    EXPECT_FALSE(reset->isHidden()) << "the end of a drag shows the reset button";
    const auto widthOfFirstSlot = [&] { return grid->imageLayerAtIndex(0)->frame().size.width; };
    const float edited = widthOfFirstSlot();

    reset->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    EXPECT_TRUE(controller->gridFactory()->isEqualToOriginal(index));
    EXPECT_TRUE(reset->isHidden());
    EXPECT_GT(std::fabs(widthOfFirstSlot() - edited), 20) << "the slots did not go back";

    // Edited again and left: back at 1.0, the reset button away.
    const auto again = modify->moveButtons()[0]->convertPoint_toView({12, 18}, nullptr);
    platform::ui::EventInjector::drag(again, {again.x - 40, again.y}, 0.3);
    settle();
    controller->handleGridModifyButton();
    settle();
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 1.0f);
    EXPECT_EQ(stageOnScreen(), (Rect{7, 0, 306, 408}));
    EXPECT_TRUE(reset->isHidden());
    EXPECT_NEAR(controller->gridModifyButton()->frame().origin.x, 320 - 78, 0.01);
}

TEST_F(SPXCollageImageEditViewControllerTest, NewAsksAndThenStartsAnEmptyCollageOver) {
    pickFour();
    controller->handleRatioButton();  // 4:3
    settle();
    controller->collageLayoutController()->tableView_didSelectRowAtIndexPath(
        *controller->collageLayoutController()->tableView(), {0, 0});
    settle();
    ASSERT_EQ(controller->imageEditMode(), SPXCollageEditModeFree);
    ASSERT_EQ(controller->allImageModelArray().size(), 4u);

    controller->collagePopupMenuDidTapReset(*controller->plusPopupMenu());
    settle();
    // Asked only: nothing changed yet.
    EXPECT_EQ(controller->allImageModelArray().size(), 4u);
    controller->startOver();
    settle();
    EXPECT_TRUE(controller->allImageModelArray().empty());
    EXPECT_TRUE(controller->freeCanvas()->collageLayers().empty());
    EXPECT_EQ(controller->imageEditMode(), SPXCollageEditModeGrid);
    EXPECT_EQ(controller->lastIndexPath(), platform::ui::IndexPath(1, 0));
    EXPECT_EQ(controller->propertyManager()->layoutRatio(), 1);
    EXPECT_EQ(stageFrame(), (Rect{7, 0, 306, 408}));
}

TEST_F(SPXCollageImageEditViewControllerTest, FreeCardsGetFrontAndBackButtonsAndATrashedStampSelectsNoCard) {
    namespace A = SPXStickerLayerAttributes;
    pickFour();
    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    const auto free = controller->freeCanvas();
    ASSERT_EQ(free->collageLayers().size(), 4u);
    const auto zView = screen->view()->viewWithTag(SPXCollageCanvasController::kLayerZPositionButtonViewTag);
    ASSERT_TRUE(zView) << "no front/back buttons on the screen";
    EXPECT_TRUE(zView->isHidden());
    // The bottom card selected: the buttons show; UP brings it to the top.
    const auto bottom = free->collageLayers().front();
    free->selectLayer(bottom);
    settle();
    EXPECT_FALSE(zView->isHidden());
    const auto helper = controller->canvasController()->layerZPositionHelper();
    helper->tapLayerZPositionBaseButton();
    for (int i = 0; i < 3; ++i) {
        helper->handleLayerZPosition(helper->layerZPositionUpButton());
        settle();
    }
    EXPECT_EQ(free->collageLayers().back(), bottom);
    free->deselectLayer();
    settle();
    EXPECT_TRUE(zView->isHidden());

    // Two stamps over the cards: trashing one selects the other, and trashing that one selects
    // no card.
    std::vector<std::shared_ptr<SPXStickerLayer>> stamps;
    for (int i = 0; i < 2; ++i) {
        auto stamp = SPXStickerLayer::layer();
        stamp->setBounds({0, 0, 40, 40});
        stamp->setPosition({60.0f + 50 * i, 60});
        A::setString(*stamp, A::kType, std::string(A::kTypeStamp));
        free->layer()->addSublayer(stamp);
        stamps.push_back(stamp);
    }
    free->selectLayer(stamps[1]);
    free->trashLayerWithNextSelection(true);
    EXPECT_EQ(free->selectingLayer(), stamps[0]);
    free->trashLayerWithNextSelection(true);
    EXPECT_EQ(free->selectingLayer(), nullptr);
}

TEST_F(SPXCollageImageEditViewControllerTest, AlbumPhotosThatChangeTheLayoutLeaveTheOldLayoutsPlacementsKept) {
    // Photos of the album for the whole grid (the plus menu's Album row); a photo picked again
    // is known by its asset.
    class AlbumPhoto : public SPXGalleryMediaInfo {
    public:
        explicit AlbumPhoto(std::uint32_t colour)
            : image_(platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(600, 400, colour))) {
            setSpxAsset(std::make_shared<SPXAsset>());
        }
        ImagePtr fullScreenImage() const override { return image_; }

    private:
        ImagePtr image_;
    };
    const auto item = [](std::uint32_t colour) {
        return std::static_pointer_cast<SPXGalleryMediaInfo>(std::make_shared<AlbumPhoto>(colour));
    };
    controller->collagePopupMenuDidTapAlbum(*controller->plusPopupMenu());
    settle();
    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> picked;
    for (int i = 0; i < 4; ++i) picked.push_back(item(kColours[i]));
    controller->reconcilePickedInfos(picked);
    settle();
    ASSERT_EQ(controller->allImageModelArray().size(), 4u);
    ASSERT_EQ(grid->numberOfImage(), 4u);
    const auto four = controller->lastIndexPath();
    const auto slot = grid->imageLayerAtIndex(0);
    const auto model = slot->imageModel();
    const auto inner = slot->imageHandlingLayer();
    inner->setTransform(platform::ui::Transform3D::makeScale(1.5f, 1.5f));
    inner->setPosition({inner->position().x + 12, inner->position().y - 7});
    const auto moved = slot->metaData();

    // Two more: a six-photo layout, chosen as from the list; the four-photo one keeps its placements.
    for (int i = 0; i < 2; ++i) picked.push_back(item(kColours[4 - i]));
    controller->reconcilePickedInfos(picked);
    settle();
    ASSERT_EQ(controller->allImageModelArray().size(), 6u);
    EXPECT_NE(controller->lastIndexPath(), four);
    EXPECT_EQ(controller->lastIndexPath(), controller->propertyManager()->currLayoutIndex());
    EXPECT_EQ(grid->numberOfImage(), 6u);
    ASSERT_TRUE(controller->canvasController()->snapshotForLayout(four));

    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), four);
    settle();
    const auto back = slotOf(*grid, model);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->metaData().layerTransform, moved.layerTransform);
    EXPECT_NEAR(back->metaData().layerPosition.x, moved.layerPosition.x, 0.01);
}

TEST_F(SPXCollageImageEditViewControllerTest, TheTopButtonsStepAsideFromADraggedItemAndComeBack) {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const auto root = screen->view();
    const auto back = screen->backButton();
    const auto plus = root->viewWithTag(SPXCollageController::kPlusButtonTag);
    const auto ratio = root->viewWithTag(SPXCollageController::kRatioButtonTag);
    const auto modify = root->viewWithTag(SPXCollageController::kGridModifyButtonTag);
    ASSERT_TRUE(back && plus && ratio && modify);
    const auto canvas = screen->editContext()->stickerCanvas;
    const auto near = [&](platform::graphics::Point inRoot) {
        screen->checkStickerAtPoint(canvas->convertPoint_fromView(inRoot, root.get()));
        settle();
    };
    EXPECT_FLOAT_EQ(back->frame().origin.x, 7);
    EXPECT_FLOAT_EQ(plus->frame().origin.x, width - 42);
    // Nowhere near a button: nothing moves.
    near({width / 2, 200});
    EXPECT_FLOAT_EQ(back->frame().origin.x, 7);

    // 20 points below the back button: the back button and the plus button go to the right edge.
    near({20, 7 + 32 + 19});
    EXPECT_FLOAT_EQ(plus->frame().origin.x, width - 7 - 37);
    EXPECT_FLOAT_EQ(back->frame().origin.x, width - 7 - 37 - 7 - 32);
    // The same place again: the row has left it.
    near({20, 7 + 32 + 19});
    EXPECT_FLOAT_EQ(back->frame().origin.x, width - 83);
    // Beside the moved back button: the buttons up to the one approached go home (the back
    // button alone); the plus button stays at the edge.
    near({width - 83 - 4, 20});
    EXPECT_FLOAT_EQ(back->frame().origin.x, 7);
    EXPECT_FLOAT_EQ(plus->frame().origin.x, width - 44);
    // The plus button approached away from its home (46): it goes home beside the back button.
    near({width - 30, 20});
    EXPECT_FLOAT_EQ(plus->frame().origin.x, 46);
    // A hidden plus button takes no room at the right edge.
    plus->setHidden(true);
    screen->handleEditMenuChanged();
    settle();
    near({20, 20});
    EXPECT_FLOAT_EQ(back->frame().origin.x, width - 7 - 32);
    plus->setHidden(false);

    // On the grid the second row is the ratio button then the grid-modify button; near the
    // ratio button (away from its home) only the ratio button goes home.
    const Rect ratioFrame = ratio->frame(), modifyFrame = modify->frame();
    near({ratioFrame.origin.x + 10, ratioFrame.origin.y + 10});
    EXPECT_FLOAT_EQ(ratio->frame().origin.x, 7);
    EXPECT_FLOAT_EQ(modify->frame().origin.x, modifyFrame.origin.x);
}

// A handled card of the free collage brings the canvas to the front and lifts the canvas
// scroll view's clipping at zoom 1.0, so the card may leave the stage.
TEST_F(SPXCollageImageEditViewControllerTest, AHandledCardLiftsTheStagesClippingAtUnitZoom) {
    controller->reconcilePickedInfos({std::make_shared<PickedPhoto>(kColours[0])});
    settle();
    const auto list = controller->collageLayoutController();
    list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    const auto free = controller->freeCanvas();
    const auto card = free->collageLayers().front();
    const auto on = free->convertPoint_toView(card->position(), nullptr);
    const auto scroll = screen->editContext()->canvasScrollView;
    scroll->setClipsToBounds(true);
    platform::ui::EventInjector::drag(on, {on.x - 60, on.y - 60}, 0.5);
    settle();
    EXPECT_FALSE(scroll->clipsToBounds());
}

TEST_F(SPXCollageImageEditViewControllerTest, APinchIsRefusedWhileAGridPhotoIsPinchedAndRotated) {
    pickFour();
    auto pinch = std::make_shared<platform::ui::PinchGestureRecognizer>();
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>();
    auto touch = std::make_shared<platform::ui::Touch>(window, slotCentre(1), 0);
    EXPECT_EQ(screen->gestureRecognizer_shouldReceiveTouch(*pinch, *touch), std::optional<bool>(true));
    using platform::ui::EventInjector;
    const auto c = slotCentre(0);
    const auto touches = EventInjector::touchDown({{c.x - 15, c.y}, {c.x + 15, c.y}});
    EventInjector::touchMove(touches, {{c.x - 30, c.y}, {c.x + 30, c.y}});
    ASSERT_TRUE(grid->isPinchAndRotateMode());
    EXPECT_EQ(screen->gestureRecognizer_shouldReceiveTouch(*pinch, *touch), std::optional<bool>(false));
    EXPECT_EQ(screen->gestureRecognizer_shouldReceiveTouch(*pan, *touch), std::optional<bool>(true));
    EventInjector::touchUp(touches);
    settle();
    EXPECT_EQ(screen->gestureRecognizer_shouldReceiveTouch(*pinch, *touch), std::optional<bool>(true));
}

TEST_F(SPXCollageImageEditViewControllerTest, TheDisplayImageIsTheCollageInItsLayoutsProportions) {
    pickFour();
    // 3:4: the long side is the editor image's height; the photos show, not the white stand-in.
    const auto full = screen->getDisplayImage(false);
    const auto crop = screen->cropImage();
    ASSERT_TRUE(full && crop);
    EXPECT_NEAR(full->size().height, crop->size().height, 0.5);
    EXPECT_NEAR(full->size().width, crop->size().height * 3 / 4, 0.5);
    const auto bitmap = full->CGImage();
    const std::uint32_t middle = bitmap->pixelAt(bitmap->width() / 4, bitmap->height() / 4);
    EXPECT_NE(middle & 0xffffff, 0xffffffu) << "a photo shows in the first slot";
    // The small one (the stamp list's backdrop): the same proportions from the editor's
    // thumbnail of its image.
    const auto thumb = screen->getDisplayImage(true);
    ASSERT_TRUE(thumb);
    EXPECT_LT(thumb->size().height, full->size().height);
    EXPECT_NEAR(thumb->size().width / thumb->size().height, 0.75, 0.05);
}

// The free layout chosen is the collage's layout: after a trip to another segment the layout strip
// marks it, not the grid layout chosen before it.
TEST_F(SPXCollageImageEditViewControllerTest, TheFreeLayoutKeepsTheStripsMarkAfterAnotherSegment) {
    pickFour();
    const auto list = controller->collageLayoutController();
    const auto table = list->tableView();
    const platform::ui::IndexPath grid4{3, 1}, free{0, 0};
    list->tableView_didSelectRowAtIndexPath(*table, grid4);
    settle();
    ASSERT_EQ(controller->propertyManager()->currLayoutIndex(), grid4);
    list->tableView_didSelectRowAtIndexPath(*table, free);
    settle();
    ASSERT_EQ(controller->imageEditMode(), SPXCollageEditModeFree);
    EXPECT_EQ(controller->propertyManager()->currLayoutIndex(), free);

    screen->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentCollageLayout);
    settle();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::optional<platform::ui::IndexPath>(free));
    // Scrolled back to the strip's start, the free layout's thumbnail wears the mark.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(free, platform::ui::TableViewScrollPosition::Middle, false);
    settle();
    const auto freeCell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(table->cellForRowAtIndexPath(free));
    ASSERT_TRUE(freeCell);
    EXPECT_FALSE(freeCell->selectionMark()->isHidden()) << "the free layout shows no mark";
    if (const auto gridCell = std::dynamic_pointer_cast<SPXCollageLayoutThumbnailCell>(table->cellForRowAtIndexPath(grid4))) {
        EXPECT_TRUE(gridCell->selectionMark()->isHidden()) << "the grid layout left keeps its mark";
    }
}

namespace spx_collage_image_edit_view_controller_test {

// A library photo whose picture cannot be decoded: the picked item gives no image.
class UnreadablePhoto : public SPXGalleryMediaInfo {
public:
    bool hasAsset() const override { return true; }
    ImagePtr fullScreenImage() const override { return nullptr; }
};

}  // namespace spx_collage_image_edit_view_controller_test

// A picked photo that cannot be opened is never a space silently left empty: the person is told,
// by the alert, that it was not taken. The one-photo pick for a space stays open for another.
// That pick may also take a photo the collage already shows in another space: the collage's road
// for one space compares the photo with no other space, so the photo then shows twice.
TEST_F(SPXCollageImageEditViewControllerTest, APhotoThatCannotBeOpenedIsToldAndOneSpacesPickMayRepeatAPhoto) {
    const std::string told = "This photo cannot be opened.";
    const auto first = std::make_shared<PickedPhoto>(kColours[0]);
    controller->reconcilePickedInfos({first, std::make_shared<UnreadablePhoto>()});
    settle();
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{told});
    ASSERT_EQ(controller->allImageModelArray().size(), 1u);
    EXPECT_EQ(controller->allImageModelArray()[0]->galleryMediaInfo(), first);
    SPXCustomAlertView::hideAllCustomAlertView();

    // The second space's own pick: the unreadable photo is refused with the alert, and the space
    // stays as it was; the photo of the first space is taken.
    const auto spaceOne = grid->imageLayerAtIndex(1);
    ASSERT_TRUE(spaceOne);
    ASSERT_FALSE(spaceOne->imageModel());
    const auto picker = controller->imagePickerController();
    controller->collageGridCanvas_shouldUpdateImageFromGalleryAtLayerIndex(*grid, 1);
    picker->galleryController_didFinishPickingMediaWithInfos(nullptr, {std::make_shared<UnreadablePhoto>()});
    settle();
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{told});
    EXPECT_FALSE(grid->imageLayerAtIndex(1)->imageModel());
    SPXCustomAlertView::hideAllCustomAlertView();

    picker->galleryController_didFinishPickingMediaWithInfos(nullptr, {first});
    settle();
    EXPECT_TRUE(snapora::testing::shownAlertTexts().empty());
    ASSERT_EQ(controller->allImageModelArray().size(), 2u);
    for (const auto& model : controller->allImageModelArray()) EXPECT_EQ(model->galleryMediaInfo(), first);
}

// The add-photo tooltip's x clicked while the tooltip shows, fades in or fades away by itself:
// the tooltip goes and the click opens nothing under it, so the next tap on a space, as late
// as a person makes it, opens the space's menu (Camera, Album).
TEST_F(SPXCollageImageEditViewControllerTest, TheTooltipsCloseOpensNothingAndTheNextTapOnASpaceOpensItsMenu) {
    using platform::ui::EventInjector;
    struct Case {
        const char* name;
        std::function<bool(SPXCommonTooltipViewController&)> when;  // the x is clicked once this holds
    } cases[] = {
        {"shown", [](SPXCommonTooltipViewController& tip) { return tip.view()->alpha() == 1.0f; }},
        {"fading in", [](SPXCommonTooltipViewController& tip) { return tip.view()->isAnimatingWithoutInteraction(); }},
        {"fading away", [](SPXCommonTooltipViewController& tip) {
             return tip.view()->alpha() == 0.0f && tip.view()->isAnimatingWithoutInteraction();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SPXCommonTooltip::resetForTesting();
        controller->canvasController()->showAddPhotoPopupView({});
        const auto tooltip = SPXCommonTooltip::sharedObject()->displayingTooltipController();
        ASSERT_TRUE(tooltip) << "no add-photo tooltip";
        for (int step = 0; step < 500 && !c.when(*tooltip); ++step) platform::dispatch::RunLoop::main().runFor(0.01);
        ASSERT_TRUE(c.when(*tooltip)) << "the tooltip never came to the moment";
        const auto close = tooltip->closeButton();
        const auto closeBounds = close->bounds();
        EventInjector::tap(close->convertPoint_toView({closeBounds.midX(), closeBounds.midY()}, nullptr));
        platform::dispatch::RunLoop::main().runFor(1.6);
        EXPECT_FALSE(tooltip->view()->superview()) << "the tooltip stays after its x";
        EXPECT_FALSE(grid->emptyAreaPopupMenu()->isShow()) << "the x opened the menu of the space under it";
        EventInjector::tap(slotCentre(grid->numberOfSlots() - 1));
        // The menu waits out the slot's double-tap time; the bound only ends a hang.
        for (int step = 0; step < 1000 && !grid->emptyAreaPopupMenu()->isShow(); ++step)
            platform::dispatch::RunLoop::main().runFor(0.01);
        EXPECT_TRUE(grid->emptyAreaPopupMenu()->isShow()) << "the first tap after the tooltip's x opened nothing";
        grid->emptyAreaPopupMenu()->hide(false);
    }
}

// The tooltip's x, then a space tapped as soon as a person does (0.2-0.4 s later, while the tip
// fades away and within a slow double click's time): the tap opens the space's menu each time.
TEST_F(SPXCollageImageEditViewControllerTest, ASpaceTappedJustAfterTheTooltipsCloseOpensItsMenu) {
    using platform::ui::EventInjector;
    platform::ui::TapGestureRecognizer::setDoubleClickLimits(0.5, 45);  // the desktop window's
    for (double after : {0.2, 0.3, 0.4}) {
        for (std::size_t slot = 0; slot < grid->numberOfSlots(); ++slot) {
            SCOPED_TRACE(std::to_string(after) + " s, space " + std::to_string(slot));
            SPXCommonTooltip::resetForTesting();
            controller->canvasController()->showAddPhotoPopupView({});
            const auto tooltip = SPXCommonTooltip::sharedObject()->displayingTooltipController();
            ASSERT_TRUE(tooltip) << "no add-photo tooltip";
            for (int step = 0; step < 500 && tooltip->view()->alpha() != 1.0f; ++step)
                platform::dispatch::RunLoop::main().runFor(0.01);
            const auto close = tooltip->closeButton();
            const auto closeBounds = close->bounds();
            EventInjector::tap(close->convertPoint_toView({closeBounds.midX(), closeBounds.midY()}, nullptr));
            platform::dispatch::RunLoop::main().runFor(after);
            EventInjector::tap(slotCentre(slot));
            // The menu may wait out the space's double-tap time; the bound only ends a hang.
            for (int step = 0; step < 1000 && !grid->emptyAreaPopupMenu()->isShow(); ++step)
                platform::dispatch::RunLoop::main().runFor(0.01);
            EXPECT_TRUE(grid->emptyAreaPopupMenu()->isShow()) << "the tap after the tooltip's x opened nothing";
            grid->emptyAreaPopupMenu()->hide(false);
            platform::dispatch::RunLoop::main().runFor(0.6);
        }
    }
    platform::ui::TapGestureRecognizer::setDoubleClickLimits(0, 0);
}
