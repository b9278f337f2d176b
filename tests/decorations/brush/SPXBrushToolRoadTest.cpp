// The editor with the real brush tool, live canvas and brush layers: strokes drawn with injected
// touches in segment 8, erased, undone and cleared through the bar, then Next: the saved photo
// holds the kept strokes at full size and the photo where they were erased or undone.
#include <gtest/gtest.h>

#include "catalogue/SPXCamBrush.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStaticStampMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXBrushDetailMenuView.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXBrushSizeMenuView.h"
#include "decorations/brush/SPXBrushStyleTextButton.h"
#include "decorations/brush/SPXEraserSizeMenuView.h"
#include "decorations/brush/SPXPostBrushCell.h"
#include "decorations/brush/SPXPostBrushHistoryCell.h"
#include "decorations/brush/SPXPostBrushStampViewController.h"
#include "decorations/brush/SPXPostBrushTableViewController.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXStrokeLabel.h"
#include <array>
#include <cmath>
#include "decorations/brush/SPXSplinePath.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions+View.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXSegmentedControl.h"
#include "support/Waits.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::ui::Application;
using platform::ui::EventInjector;

namespace spx_brush_tool_road_test {

struct Owner : SPXImageEditViewControllerDelegate {
    std::vector<std::shared_ptr<Image>> results;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*, const std::shared_ptr<Image>&,
                                                                               const std::shared_ptr<Image>& result,
                                                                               bool) override {
        results.push_back(result);
    }
};

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// An opaque picture whose left half is one colour and right half another.
std::shared_ptr<Bitmap> twoTone(int width, int height, std::uint32_t left, std::uint32_t right) {
    std::vector<std::uint8_t> data(Bitmap::strideForWidth(width, Bitmap::Format::ARGB32) * height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data.data() + y * Bitmap::strideForWidth(width, Bitmap::Format::ARGB32));
        for (int x = 0; x < width; ++x) row[x] = x < width / 2 ? left : right;
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(data));
}

class SPXBrushToolRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }
    void settle() {
        run(1.0);
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.3);
        run(0.5);
    }

    // The editor on a grey photo (or the one given), in brush mode.
    std::shared_ptr<SPXStaticBrushController> openBrushTool(std::shared_ptr<Bitmap> photo = nullptr) {
        editor = std::make_shared<SPXImageEditViewController>();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(Image::imageWithCGImage(photo ? photo : Bitmap::createFilled(800, 600, 0xff808080)));
        editor->setCropImage(Image::imageWithCGImage(photo ? photo : Bitmap::createFilled(320, 240, 0xff808080)));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentBrush);
        settle();
        return std::dynamic_pointer_cast<SPXStaticBrushController>(editor->staticController()->staticBrushController());
    }
    std::shared_ptr<SPXBrushDrawingCanvas> liveCanvas() const {
        return std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(editor->editContext()->brushDrawingCanvas);
    }
    std::shared_ptr<SPXStickerCanvas> stickerCanvas() const {
        return std::dynamic_pointer_cast<SPXStickerCanvas>(editor->editContext()->stickerCanvas);
    }
    // A point of the sticker canvas, in the window.
    Point onScreen(float fx, float fy) const {
        auto canvas = stickerCanvas();
        const auto bounds = canvas->bounds();
        return canvas->convertPoint_toView({bounds.size.width * fx, bounds.size.height * fy}, nullptr);
    }
    // A finger drawn across the canvas from one fraction of it to another.
    void stroke(Point from, Point to) {
        auto touches = EventInjector::touchDown({from});
        for (int i = 1; i <= 20; ++i) {
            const float t = i / 20.0f;
            EventInjector::touchMove(touches, {{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
        }
        EventInjector::touchUp(touches);
        settle();
    }
    std::shared_ptr<Image> next() {
        editor->handleNext();
        for (int i = 0; i < 60 && owner->results.empty(); ++i) {
            run(0.25);
            platform::dispatch::RunLoop::main().runUntil([&] { return !owner->results.empty(); }, 0.1);
        }
        return owner->results.empty() ? nullptr : owner->results[0];
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXImageEditViewController> editor;
};

}  // namespace spx_brush_tool_road_test
using namespace spx_brush_tool_road_test;

TEST_F(SPXBrushToolRoadTest, StrokesAreDrawnUndoneAndSavedIntoThePhoto) {
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(liveCanvas());
    // Entering brush mode makes one brush layer on top, opens the size menu and keeps undo off.
    ASSERT_EQ(tool->brushManager()->brushLayerList().size(), 1u);
    EXPECT_EQ(stickerCanvas()->layer()->sublayers().back(), tool->brushManager()->brushLayerList()[0]);
    EXPECT_FALSE(bar->brushSizeMenuView()->isHidden());
    EXPECT_FALSE(bar->isBrushSizeMenuFolded());
    EXPECT_FALSE(bar->undoButton()->isEnabled());
    EXPECT_FALSE(editor->isSaveImageChanged());

    // A white stroke (brush 1000, size 3: 9 points) across the middle.
    stroke(onScreen(0.1f, 0.5f), onScreen(0.9f, 0.5f));
    auto layer = tool->brushManager()->brushLayerList()[0];
    ASSERT_EQ(layer->drawingPathList().size(), 1u);
    EXPECT_EQ(layer->drawingPathList()[0]->className(), "SPXDefaultBrush");
    EXPECT_FLOAT_EQ(layer->drawingPathList()[0]->strokeWidth(), 9);
    EXPECT_TRUE(bar->undoButton()->isEnabled());
    EXPECT_TRUE(bar->allClearButton()->isEnabled());
    EXPECT_TRUE(editor->isSaveImageChanged());

    // A second stroke with the black brush near the top, then undone.
    bar->setSelectedBrushIndex(1011);
    bar->handleDidTapBrush();
    stroke(onScreen(0.1f, 0.2f), onScreen(0.9f, 0.2f));
    ASSERT_EQ(layer->drawingPathList().size(), 2u);
    bar->brushDrawMenuViewDidTapUndo(bar->undoButton().get());
    EXPECT_EQ(layer->drawingPathList().size(), 1u);

    // Erase a band across the white stroke at a quarter of the width.
    bar->brushDrawMenuViewDidTapErase(bar->eraserButton().get());
    settle();
    EXPECT_FALSE(bar->isEraserSizeMenuViewHidden());
    EXPECT_EQ(liveCanvas()->currentBrushDrawTypeIndex(), 16);
    stroke(onScreen(0.25f, 0.3f), onScreen(0.25f, 0.7f));
    EXPECT_EQ(layer->drawingPathList().size(), 2u);
    EXPECT_EQ(layer->drawingPathList()[1]->className(), "SPXEraserBrush");
    // The eraser button again: back to the white brush with the size menu.
    bar->brushDrawMenuViewDidTapErase(bar->eraserButton().get());
    settle();
    EXPECT_TRUE(bar->isEraserSizeMenuViewHidden());
    EXPECT_EQ(liveCanvas()->currentBrushDrawTypeIndex(), 0);
    EXPECT_EQ(liveCanvas()->currentBrushIndex(), 11);

    auto saved = next();
    ASSERT_TRUE(saved);
    auto bitmap = saved->CGImage();
    ASSERT_TRUE(bitmap);
    const int w = bitmap->width(), h = bitmap->height();
    ASSERT_EQ(w, 800);
    // The kept white stroke at full size: 9 points on a 320-point canvas are about 22 pixels on
    // 800, so the line's centre and 8 pixels off it are white, 20 pixels off it is the photo.
    const std::uint32_t centre = bitmap->pixelAt(w / 2, h / 2);
    EXPECT_GT(channel(centre, 16), 240) << std::hex << centre;
    EXPECT_GT(channel(bitmap->pixelAt(w / 2, h / 2 + 8), 16), 240);
    EXPECT_NEAR(channel(bitmap->pixelAt(w / 2, h / 2 + 20), 16), 0x80, 12);
    // Erased where the eraser crossed; the undone black stroke left nothing.
    EXPECT_NEAR(channel(bitmap->pixelAt(w / 4, h / 2), 16), 0x80, 12) << std::hex << bitmap->pixelAt(w / 4, h / 2);
    EXPECT_NEAR(channel(bitmap->pixelAt(w / 2, h / 5), 16), 0x80, 12) << std::hex << bitmap->pixelAt(w / 2, h / 5);
}

TEST_F(SPXBrushToolRoadTest, ClearAllIsUndoneAndLayersFollowStampsAndTheChangeRecord) {
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    stroke(onScreen(0.1f, 0.5f), onScreen(0.9f, 0.5f));
    stroke(onScreen(0.1f, 0.3f), onScreen(0.9f, 0.3f));
    auto layer = tool->brushManager()->brushLayerList()[0];
    ASSERT_EQ(layer->drawingPathList().size(), 2u);

    // The change record keeps the strokes' geometry.
    SPXImageEditChangeManager record;
    tool->saveChangeManagerStatus(record);
    ASSERT_EQ(record.brushLayerList.size(), 1u);
    EXPECT_EQ(record.brushLayerList[0].size(), 2u);
    EXPECT_FALSE(tool->isImageChanged(record));

    tool->handleDidTapClearAll();
    EXPECT_TRUE(layer->drawingPathList().empty());
    EXPECT_FALSE(bar->allClearButton()->isEnabled());
    EXPECT_TRUE(tool->isImageChanged(record));
    bar->brushDrawMenuViewDidTapUndo(bar->undoButton().get());
    EXPECT_EQ(layer->drawingPathList().size(), 2u);
    EXPECT_TRUE(bar->allClearButton()->isEnabled());
    EXPECT_FALSE(tool->isImageChanged(record));
    bar->brushDrawMenuViewDidTapUndo(bar->undoButton().get());
    EXPECT_EQ(layer->drawingPathList().size(), 1u);

    // Two fingers draw nothing.
    auto touches = EventInjector::touchDown({onScreen(0.4f, 0.6f), onScreen(0.6f, 0.6f)});
    EventInjector::touchMove(touches, {onScreen(0.4f, 0.8f), onScreen(0.6f, 0.8f)});
    EventInjector::touchUp(touches);
    settle();
    EXPECT_EQ(layer->drawingPathList().size(), 1u);

    // Leaving and re-entering with nothing placed reuses the layer; after a stamp a new layer
    // lies above it.
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentBrush);
    settle();
    EXPECT_EQ(tool->brushManager()->brushLayerList().size(), 1u);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto canvas = stickerCanvas();
    canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(60, 60, 0xffff0000)));
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(100, 100), true);
    settle();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentBrush);
    settle();
    ASSERT_EQ(tool->brushManager()->brushLayerList().size(), 2u);
    EXPECT_EQ(canvas->layer()->sublayers().back(), tool->brushManager()->brushLayerList()[1]);
    EXPECT_TRUE(tool->isImageChanged(record));  // the layer counts differ
}

TEST_F(SPXBrushToolRoadTest, AStrokeUnderTheOpenSizeMenuFoldsItAndCancelledTouchesKeepTheStroke) {
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    ASSERT_FALSE(bar->isBrushSizeMenuFolded());
    const auto menuFrame = bar->brushSizeMenuView()->frame();
    // Open: 83 high, its top 243 above the screen's bottom; folded: 34 high at 194 above it.
    const float W = window->bounds().size.width, H = window->bounds().size.height;
    EXPECT_EQ(menuFrame, platform::graphics::Rect(0, H - 243, W, 83));
    const Point underMenu = bar->brushSizeMenuView()->superview()->convertPoint_toView(
        {menuFrame.origin.x + menuFrame.size.width / 2, menuFrame.origin.y + menuFrame.size.height / 2}, nullptr);
    auto touches = EventInjector::touchDown({onScreen(0.5f, 0.3f)});
    EventInjector::touchMove(touches, {{underMenu.x, underMenu.y - 120}});
    EventInjector::touchMove(touches, {underMenu});
    EventInjector::touchMove(touches, {{underMenu.x + 10, underMenu.y}});
    EventInjector::touchCancel(touches);
    settle();
    EXPECT_TRUE(bar->isBrushSizeMenuFolded());
    EXPECT_FALSE(bar->brushSizeMenuView()->isHidden());
    EXPECT_EQ(bar->brushSizeMenuView()->frame(), platform::graphics::Rect(0, H - 194, W, 34));
    ASSERT_EQ(tool->brushManager()->brushLayerList()[0]->drawingPathList().size(), 1u);  // kept
    EXPECT_FALSE(tool->brushManager()->brushLayerList()[0]->drawingPathList()[0]->isEmpty());
}

TEST_F(SPXBrushToolRoadTest, TheStampMenusDrawButtonOpensTheMakerWhoseDoneMakesAStampOnTheCanvas) {
    SPXPostBrushHistory::sharedHistory()->setUserHash("snapora");
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto stamps = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    ASSERT_TRUE(stamps);
    stamps->staticStampMenuView()->stickerMenuViewDidTapDraw(stamps->staticStampMenuView()->drawButton().get());
    settle();
    auto maker = std::dynamic_pointer_cast<SPXPostBrushStampViewController>(editor->presentedViewController());
    ASSERT_TRUE(maker);
    EXPECT_FALSE(maker->doneButton()->isEnabled());
    EXPECT_EQ(maker->backgroundChoices().size(), 4u);  // white, grey, black and the photo
    auto live = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(maker->editContext()->brushDrawingCanvas);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->currentBrushIndex(), 11);  // the black default brush
    // The black background gives the white brush until a brush is picked.
    maker->handleBackgroundButton(maker->backgroundChoices()[2].get());
    EXPECT_EQ(maker->backgroundType(), 2);
    EXPECT_EQ(live->currentBrushIndex(), 0);

    const auto bounds = live->bounds();
    auto from = live->convertPoint_toView({bounds.size.width * 0.3f, bounds.size.height * 0.5f}, nullptr);
    auto to = live->convertPoint_toView({bounds.size.width * 0.7f, bounds.size.height * 0.5f}, nullptr);
    stroke(from, to);
    EXPECT_EQ(maker->brushCanvas()->drawingCount(), 1);
    EXPECT_TRUE(maker->doneButton()->isEnabled());
    EXPECT_TRUE(maker->brushDrawMenuView()->undoButton()->isEnabled());

    const auto before = stickerCanvas()->stickerLayers().size();
    maker->didTapDoneButton(maker->doneButton().get());
    settle();
    EXPECT_FALSE(editor->presentedViewController());
    auto history = SPXPostBrushHistory::sharedHistory();
    ASSERT_EQ(history->stampListCount(), 1u);
    const auto id = history->stampList().front();
    EXPECT_GE(id, 400001);
    auto original = history->stampOriginal(id);
    ASSERT_TRUE(original);
    // The stamp is cropped to the stroke with a point of margin (the file holds screen pixels):
    // the drawn length (0.4 of the width less the last step, as strokes end one point behind the
    // finger) plus the 9-point line, and the line's own height.
    const float step = bounds.size.width * 0.4f / 20;
    const float scale = platform::graphics::mainScreenScale();
    EXPECT_NEAR(original->size().width / scale, bounds.size.width * 0.4f - step + 9 + 2, 2);
    EXPECT_NEAR(original->size().height / scale, 9 + 2, 2);
    ASSERT_EQ(stickerCanvas()->stickerLayers().size(), before + 1);
    auto layer = stickerCanvas()->stickerLayers().back();
    EXPECT_NEAR(layer->position().x, bounds.size.width * 0.5f - step / 2, 2);
    EXPECT_NEAR(layer->position().y, bounds.size.height * 0.5f, 3);
    EXPECT_TRUE(editor->isSaveImageChanged());
}

TEST_F(SPXBrushToolRoadTest, ThePickerOpensFromTheBrushButtonAndItsChoiceBecomesTheBrush) {
    SPXPostBrushHistory::resetSharedHistoryForTesting();
    SPXPostBrushHistory::sharedHistory()->setUserHash("picker");
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    bar->brushDrawMenuViewDidTapStyle(bar->styleButton().get());
    settle();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(editor->presentedViewController());
    ASSERT_TRUE(navigation);
    auto picker = std::dynamic_pointer_cast<SPXPostBrushTableViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    // No history yet: the first catalogue tab, its four sections, twelve brushes in rows.
    EXPECT_EQ(picker->tabIndex(), 1);
    auto& table = *picker->tableView();
    ASSERT_EQ(picker->numberOfSectionsInTableView(table), 4);
    EXPECT_EQ(picker->sectionTitleWithSectionId(1), "White Border");
    const auto rows = picker->tableView_numberOfRowsInSection(table, 0);
    EXPECT_GE(rows, 2);
    // Folding a section leaves it one row; unfolding gives the rows back.
    picker->tapSection(0);
    EXPECT_EQ(picker->tableView_numberOfRowsInSection(table, 0), 1);
    picker->tapSection(0);
    EXPECT_EQ(picker->tableView_numberOfRowsInSection(table, 0), rows);

    // The Neon tab, its second section, its fourth brush (2015).
    picker->tabMenu()->setSelectedSegmentIndex(2);
    EXPECT_EQ(picker->tabIndex(), 2);
    EXPECT_EQ(picker->sectionTitleWithSectionId(1), "Neon");
    auto row = std::dynamic_pointer_cast<SPXPostBrushCell>(picker->tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath::indexPathForRow_inSection(0, 1)));
    ASSERT_TRUE(row);
    ASSERT_GE(row->buttonArray().size(), 4u);
    EXPECT_TRUE(row->buttonArray()[3]->currentImage()) << "the brush picture is shown";
    picker->primeTableViewCell_didTapButton(*row, *row->buttonArray()[3]);
    settle();
    EXPECT_FALSE(editor->presentedViewController());
    auto live = liveCanvas();
    EXPECT_EQ(live->currentBrushDrawTypeIndex(), 5);
    EXPECT_EQ(live->currentBrushIndex(), 3);
    EXPECT_EQ(bar->selectedBrushIndex(), 2015);
    EXPECT_EQ(bar->tableState().selectedTabIndex, 2);
    EXPECT_TRUE(bar->tableState().isMaintainPosition);
    ASSERT_EQ(SPXPostBrushHistory::sharedHistory()->styleList().size(), 1u);
    EXPECT_EQ(SPXPostBrushHistory::sharedHistory()->styleList().front()->brushID(), 2015);

    // A roller from the last tab: the fill box is disabled; closing the picker changes nothing.
    bar->brushDrawMenuViewDidTapStyle(bar->styleButton().get());
    settle();
    navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(editor->presentedViewController());
    ASSERT_TRUE(navigation);
    picker = std::dynamic_pointer_cast<SPXPostBrushTableViewController>(navigation->topViewController());
    EXPECT_EQ(picker->tabIndex(), 2);  // reopened where it was left
    // Each tab keeps its place while another one is shown.
    picker->tableView()->setContentOffset({0, 60});
    picker->tabMenu()->setSelectedSegmentIndex(3);
    EXPECT_FLOAT_EQ(picker->tableView()->contentOffset().y, 0);
    picker->tableView()->setContentOffset({0, 30});
    picker->tabMenu()->setSelectedSegmentIndex(2);
    EXPECT_FLOAT_EQ(picker->tableView()->contentOffset().y, 60);
    picker->tabMenu()->setSelectedSegmentIndex(3);
    EXPECT_FLOAT_EQ(picker->tableView()->contentOffset().y, 30);
    picker->tabMenu()->setSelectedSegmentIndex(5);
    auto rollers = std::dynamic_pointer_cast<SPXPostBrushCell>(picker->tableView_cellForRowAtIndexPath(*picker->tableView(), platform::ui::IndexPath::indexPathForRow_inSection(0, 1)));
    ASSERT_TRUE(rollers);
    picker->primeTableViewCell_didTapButton(*rollers, *rollers->buttonArray()[0]);
    settle();
    EXPECT_EQ(live->currentBrushDrawTypeIndex(), 15);
    EXPECT_TRUE(bar->brushSizeMenuView()->isDisableFill());
    // A roller shows the list icon of the brush just picked on the style button.
    const auto icon = bar->styleButton()->styleImageView()->image();
    ASSERT_TRUE(icon);
    const auto expected = UIImageSPXAdditions::imageWithRetinaNamedForCamera(
        SPXPostBrushHistory::sharedHistory()->styleList().front()->iconImageName());
    ASSERT_TRUE(expected);
    EXPECT_EQ(icon->CGImage()->pixelAt(30, 30), expected->CGImage()->pixelAt(30, 30));
    bar->brushDrawMenuViewDidTapStyle(bar->styleButton().get());
    settle();
    navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(editor->presentedViewController());
    ASSERT_TRUE(navigation);
    std::dynamic_pointer_cast<SPXPostBrushTableViewController>(navigation->topViewController())->cancelButtonAction();
    settle();
    EXPECT_FALSE(editor->presentedViewController());
    EXPECT_EQ(live->currentBrushDrawTypeIndex(), 15);
    EXPECT_EQ(SPXPostBrushHistory::sharedHistory()->styleList().size(), 2u);
    SPXPostBrushHistory::resetSharedHistoryForTesting();
}

// Going to the background records the new marks the user saw as seen in this version.
TEST(SPXPostBrushTableViewControllerTest, EnteringTheBackgroundRecordsTheSeenNewMarks) {
    SPXBrushSectionStateManager::resetSharedObjectForTesting();
    SPXSettings::setPreviousAppVersion(std::string("0.0.1"));
    auto picker = std::make_shared<SPXPostBrushTableViewController>();
    picker->loadViewIfNeeded();
    picker->tabMenu()->setSelectedSegmentIndex(1);
    ASSERT_EQ(picker->tabIndex(), 1);
    const std::string key = picker->sectionTitleWithSectionId(0);
    auto header = picker->tableView_viewForHeaderInSection(*picker->tableView(), 0);
    ASSERT_TRUE(header);
    bool marked = false;
    for (const auto& child : header->subviews())
        marked = marked || (std::dynamic_pointer_cast<platform::ui::ImageView>(child) && child->frame().size.width == 21);
    ASSERT_TRUE(marked) << "the section shows no new mark";
    auto state = SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(key);
    ASSERT_NE(state->checkedVersion(), SPXSettings::getCurrentBundleShortVersion());
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(state->checkedVersion(), SPXSettings::getCurrentBundleShortVersion());
    SPXSettings::setPreviousAppVersion(std::nullopt);
    SPXBrushSectionStateManager::resetSharedObjectForTesting();
}

// Tabs 2 and 4 show layered icons: a disc under the mark, each in its own colour per state
// (tab 2: a faint disc of key 56 at alpha 0.2 under a mark of key 66, selected 40 under 30; tab
// 4: 61 under 66, selected 60 under 58), and the selected tab's bar of key 58 along the bottom.
// A plain tab keeps one tint over its whole icon.
TEST(SPXPostBrushTableViewControllerTest, TabsTwoAndFourShowLayeredIcons) {
    auto picker = std::make_shared<SPXPostBrushTableViewController>();
    picker->loadViewIfNeeded();
    // The colour key's 8-bit red, green and blue.
    auto rgbOf = [](std::uint32_t key) {
        const auto colour = SPXSkinManager::colorFromColorKey(key);
        EXPECT_TRUE(colour) << key;
        platform::graphics::CGFloat r = 0, g = 0, b = 0;
        if (colour) colour->getRed_green_blue_alpha(&r, &g, &b, nullptr);
        return std::array<int, 3>{int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
    };
    // The unpremultiplied colour and the alpha at a point of the icon given in fractions of its size.
    auto sample = [](const std::shared_ptr<platform::graphics::Image>& icon, double fx, double fy) {
        auto bitmap = icon->CGImage();
        const auto p = bitmap->pixelAt(int(fx * bitmap->width()), int(fy * bitmap->height()));
        const unsigned a = brushtest::alphaOf(p);
        auto un = [a](unsigned c) { return a ? int(std::lround(c * 255.0 / a)) : 0; };
        return std::array<int, 4>{un(brushtest::redOf(p)), un(brushtest::greenOf(p)), un(brushtest::blueOf(p)), int(a)};
    };
    auto expectColour = [](const std::array<int, 4>& seen, const std::array<int, 3>& key, int alpha, const std::string& what) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], key[c], 6) << what << " channel " << c;
        EXPECT_NEAR(seen[3], alpha, 6) << what << " alpha";
    };
    struct Case {
        int tab;
        std::uint32_t disc, mark, selectedDisc, selectedMark;
        int discAlpha;
    };
    const Case cases[] = {{2, 56, 66, 40, 30, 51}, {4, 61, 66, 60, 58, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        auto button = picker->tabMenu()->buttonAtSegmentIndex(static_cast<std::size_t>(c.tab));
        ASSERT_TRUE(button);
        auto normal = button->imageForState(platform::ui::kControlStateNormal);
        auto selected = button->imageForState(platform::ui::kControlStateSelected);
        ASSERT_TRUE(normal && selected);
        // The disc's rim, left of the mark; the mark's middle.
        expectColour(sample(normal, 0.1, 0.5), rgbOf(c.disc), c.discAlpha, "normal disc");
        expectColour(sample(normal, 0.5, 0.5), rgbOf(c.mark), 255, "normal mark");
        expectColour(sample(selected, 0.1, 0.5), rgbOf(c.selectedDisc), 255, "selected disc");
        expectColour(sample(selected, 0.5, 0.5), rgbOf(c.selectedMark), 255, "selected mark");
        auto bar = button->backgroundImageForState(platform::ui::kControlStateSelected);
        ASSERT_TRUE(bar);
        expectColour(sample(bar, 0.5, 0.99), rgbOf(58), 255, "selected bar");
        EXPECT_EQ(sample(bar, 0.5, 0.5)[3], 0) << "the bar fills only the bottom stripe";
    }
    // A plain tab: one tint, no disc.
    auto plain = picker->tabMenu()->buttonAtSegmentIndex(1)->imageForState(platform::ui::kControlStateNormal);
    ASSERT_TRUE(plain);
    EXPECT_EQ(sample(plain, 0.1, 0.5)[3], 0);
}

TEST(SPXPostBrushTableViewControllerTest, StatisticsNamesFollowTheSections) {
    struct Case {
        int id;
        const char* name;
    };
    for (const Case c : {Case{1002, "normal3"}, Case{2015, "neon4"}, Case{4048, "giraffe1"}, Case{4071, "zebra12"},
                         Case{5047, "animalfootprints12"}, Case{3035, "dashed212"}}) {
        EXPECT_EQ(SPXPostBrushTableViewController::statisticsName(c.id), c.name) << c.id;
    }
    EXPECT_FALSE(SPXPostBrushTableViewController::statisticsName(5048)) << "the characters are not counted";
}

TEST_F(SPXBrushToolRoadTest, TheColourPanelAdjustsThePreviewAndHandsItToTheCanvasOnClose) {
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    auto live = liveCanvas();
    // The see-through brush (alpha 0.6): the transparency slider starts at 40.
    bar->setSelectedBrushIndex(1040);  // see-through, red F93333 at 0.6
    bar->handleDidTapBrush();
    bar->brushMenuViewDidTapManual(bar->manualButton().get());
    settle();
    auto panel = bar->brushDetailMenuView();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(bar->isDetailMenuViewShow());
    EXPECT_FALSE(bar->eraserButton()->isEnabled());
    EXPECT_FALSE(live->isUserInteractionEnabled());
    ASSERT_TRUE(bar->previousBHST());
    EXPECT_EQ(bar->previousBHST()->at("T").integerValue(), 40);
    EXPECT_FLOAT_EQ(panel->transparencySlider()->value(), 40);
    // Colours only: the preview follows a slider at once.
    const auto before = bar->previewStroke()->getBrushSourceColors().front();
    panel->hueSlider()->setValue(60);
    panel->changeBHST();
    const auto adjusted = bar->previewStroke()->getBrushSourceColors().front();
    EXPECT_NE(adjusted, before);
    EXPECT_TRUE(panel->manualCloseButton()->isSelected());
    panel->handleCloseButton();
    settle();
    EXPECT_FALSE(bar->brushDetailMenuView());
    EXPECT_FALSE(bar->isDetailMenuViewShow());
    EXPECT_TRUE(live->isUserInteractionEnabled());
    ASSERT_EQ(live->brushStrokeColors().size(), 1u);
    EXPECT_EQ(live->brushStrokeColors().front(), adjusted);
    EXPECT_FLOAT_EQ(live->hueValue(), 60);
    EXPECT_FLOAT_EQ(live->alphaValue(), 40);
    EXPECT_FALSE(bar->brushSizeMenuView()->isHidden()) << "closing the panel opens the size menu";
    // The next stroke is drawn in the adjusted colour; reopening keeps the slider values.
    stroke(onScreen(0.1f, 0.5f), onScreen(0.9f, 0.5f));
    auto layer = tool->brushManager()->brushLayerList()[0];
    ASSERT_EQ(layer->drawingPathList().size(), 1u);
    EXPECT_EQ(layer->drawingPathList()[0]->getBrushSourceColors().front(), adjusted);
    bar->brushMenuViewDidTapManual(bar->manualButton().get());
    settle();
    ASSERT_TRUE(bar->brushDetailMenuView());
    EXPECT_FLOAT_EQ(bar->brushDetailMenuView()->hueSlider()->value(), 60);
    bar->brushDetailMenuView()->handleCloseButton();
    settle();
}

// Leaving the brush tool with the colour panel open closes the panel (nothing of it stays over
// the next tool); coming back reopens it, and once it is closed again the canvas draws.
TEST_F(SPXBrushToolRoadTest, LeavingWithTheColourPanelOpenClosesItAndItReturnsWithTheTool) {
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    auto live = liveCanvas();
    bar->brushMenuViewDidTapManual(bar->manualButton().get());
    settle();
    auto panel = bar->brushDetailMenuView();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(live->isUserInteractionEnabled());

    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    EXPECT_FALSE(bar->isDetailMenuViewShow());
    EXPECT_FALSE(bar->brushDetailMenuView());
    EXPECT_FALSE(panel->window()) << "the colour panel stayed over the stamp tool";

    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentBrush);
    settle();
    ASSERT_TRUE(bar->isDetailMenuViewShow()) << "the panel open on leaving opens again on return";
    ASSERT_TRUE(bar->brushDetailMenuView());
    EXPECT_TRUE(bar->brushDetailMenuView()->window());
    bar->brushDetailMenuView()->handleCloseButton();
    settle();
    EXPECT_TRUE(live->isUserInteractionEnabled());
    stroke(onScreen(0.1f, 0.5f), onScreen(0.9f, 0.5f));
    EXPECT_EQ(tool->brushManager()->brushLayerList()[0]->drawingPathList().size(), 1u);
}

TEST(SPXBrushDetailMenuViewTest, ResetGivesBackTheColoursAndTheirOwnTransparency) {
    struct Recorder : SPXBrushDetailMenuViewDelegate {
        std::vector<Color> colours;
        int closes = 0;
        void closeBrushDetailMenuView() override { ++closes; }
        void didUpdateBrushSourceColors(const std::vector<Color>& c) override { colours = c; }
        void didUpdateBrushSourceImages_withAlpha(const std::vector<ImagePtr>&, float) override {}
        void didUpdateBrushSourceColors_withImages_withAlpha(const std::vector<Color>&, const std::vector<ImagePtr>&, float) override {}
        void didUpdateRollerStampBrushImage_withAlpha(const ImagePtr&, float) override {}
    };
    auto panel = SPXBrushDetailMenuView::create({0, 0, 320, 140});
    auto recorder = std::make_shared<Recorder>();
    panel->setDelegate(recorder);
    const auto original = platform::graphics::Color::rgb(0.2f, 0.4f, 0.8f, 0.7f);
    panel->setBrushSourceColors({original});
    panel->brightnessSlider()->setValue(50);
    panel->applyBHST();
    ASSERT_EQ(recorder->colours.size(), 1u);
    EXPECT_NE(recorder->colours.front(), original);
    EXPECT_TRUE(panel->isSliderChanged());
    panel->handleResetButton();
    EXPECT_FLOAT_EQ(panel->transparencySlider()->value(), 30);
    EXPECT_FLOAT_EQ(panel->brightnessSlider()->value(), 0);
    ASSERT_EQ(recorder->colours.size(), 1u);
    EXPECT_EQ(recorder->colours.front(), original);
    EXPECT_EQ(panel->getCurrentBHST().at("T").floatValue(), 30);
}

// Systems 7.0 to 7.0.2 never adjust a roller with a brightness between -2 and 2, and reset
// applies the reset sliders instead of handing back the plain image; 7.0.3 on are untouched.
TEST(SPXBrushDetailMenuViewTest, RollersOnSevenZeroTwoAvoidSmallBrightnesses) {
    struct Recorder : SPXBrushDetailMenuViewDelegate {
        ImagePtr roller;
        int rollerUpdates = 0, imageUpdates = 0;
        void closeBrushDetailMenuView() override {}
        void didUpdateBrushSourceColors(const std::vector<Color>&) override {}
        void didUpdateBrushSourceImages_withAlpha(const std::vector<ImagePtr>&, float) override { ++imageUpdates; }
        void didUpdateBrushSourceColors_withImages_withAlpha(const std::vector<Color>&, const std::vector<ImagePtr>&, float) override {}
        void didUpdateRollerStampBrushImage_withAlpha(const ImagePtr& image, float) override {
            roller = image;
            ++rollerUpdates;
        }
    };
    const auto source = Image::imageWithCGImage(Bitmap::createFilled(8, 8, 0xff808080));
    // The grey the roller image gets at a slider brightness, on a system version.
    auto greyAt = [&](const char* version, int brightness) -> int {
        platform::foundation::DeviceProfile profile;
        profile.systemVersion = version;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
        auto panel = SPXBrushDetailMenuView::create({0, 0, 320, 140});
        auto recorder = std::make_shared<Recorder>();
        panel->setDelegate(recorder);
        panel->setRollerStampBrushImage(source);
        panel->setBrushSourceImages({source});
        panel->brightnessSlider()->setValue(static_cast<float>(brightness));
        panel->applyBHST();
        platform::dispatch::RunLoop::main().runUntil([&] { return recorder->imageUpdates > 0; }, snapora::testing::kHangLimit);
        EXPECT_EQ(recorder->rollerUpdates, 1) << version << " " << brightness;
        return recorder->roller ? static_cast<int>(recorder->roller->CGImage()->pixelAt(4, 4) & 0xFF) : -1;
    };
    const int plain = greyAt("8.0", 0), up3 = greyAt("8.0", 3), down3 = greyAt("8.0", -3), up4 = greyAt("8.0", 4);
    EXPECT_EQ(plain, 0x80);
    EXPECT_GT(up3, plain);
    EXPECT_LT(down3, plain);
    EXPECT_GT(up4, up3);
    const struct {
        int slider;
        int expected;
    } rows[] = {{0, up3}, {2, up3}, {3, up3}, {-1, down3}, {-3, down3}, {4, up4}};
    for (const auto& row : rows) EXPECT_EQ(greyAt("7.0.2", row.slider), row.expected) << "slider " << row.slider;
    EXPECT_EQ(greyAt("7.0.3", 0), plain);

    // Reset on 7.0.2 adjusts again (brightness 0 applied as 3); elsewhere it hands back the image.
    for (const char* version : {"7.0.2", "8.0"}) {
        EXPECT_GE(greyAt(version, 40), 0);
        auto panel = SPXBrushDetailMenuView::create({0, 0, 320, 140});
        auto recorder = std::make_shared<Recorder>();
        panel->setDelegate(recorder);
        panel->setRollerStampBrushImage(source);
        panel->setBrushSourceImages({source});
        panel->handleResetButton();
        // 7.0.2 hands back the plain images at once and the adjusted ones later.
        const int updates = std::string(version) == "8.0" ? 1 : 2;
        platform::dispatch::RunLoop::main().runUntil([&] { return recorder->imageUpdates >= updates; }, snapora::testing::kHangLimit);
        ASSERT_TRUE(recorder->roller) << version;
        EXPECT_EQ(static_cast<int>(recorder->roller->CGImage()->pixelAt(4, 4) & 0xFF), std::string(version) == "8.0" ? plain : up3)
            << version;
    }
    platform::foundation::DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
}

// Picking a roller on 7.0.2 adjusts its images at once through a hidden colour panel (brightness
// 3 for the untouched sliders), which the opened panel later replaces; 8.0 keeps the brush's own.
TEST_F(SPXBrushToolRoadTest, APickedRollerOnSevenZeroTwoGetsAdjustedImagesAtOnce) {
    for (const char* version : {"7.0.2", "8.0"}) {
        platform::foundation::DeviceProfile profile;
        profile.systemVersion = version;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
        // The roller's picture comes from the style history, which the pick fills.
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        SPXPostBrushHistory::sharedHistory()->setUserHash("picker-roller");
        auto tool = openBrushTool();
        ASSERT_TRUE(tool);
        auto bar = tool->staticBrushDrawMenuView();
        bar->brushDrawMenuViewDidTapStyle(bar->styleButton().get());
        settle();
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(editor->presentedViewController());
        ASSERT_TRUE(navigation);
        auto picker = std::dynamic_pointer_cast<SPXPostBrushTableViewController>(navigation->topViewController());
        ASSERT_TRUE(picker);
        picker->tabMenu()->setSelectedSegmentIndex(5);
        auto rollers = std::dynamic_pointer_cast<SPXPostBrushCell>(
            picker->tableView_cellForRowAtIndexPath(*picker->tableView(), platform::ui::IndexPath::indexPathForRow_inSection(0, 1)));
        ASSERT_TRUE(rollers);
        picker->primeTableViewCell_didTapButton(*rollers, *rollers->buttonArray()[0]);
        settle();
        auto live = liveCanvas();
        ASSERT_EQ(live->currentBrushDrawTypeIndex(), 15);
        const bool seven = std::string(version) == "7.0.2";
        EXPECT_FALSE(bar->isDetailMenuViewShow()) << version;
        if (!seven) {
            EXPECT_TRUE(live->brushStrokeImages().empty()) << "8.0 keeps the roller's own frames";
            continue;
        }
        // The frames the canvas draws with are brighter than the roller's own (the adjustment
        // may finish on another thread: waited for with a bound).
        auto own = live->getNewBrushPath()->getBrushSourceImages();
        ASSERT_FALSE(own.empty());
        auto sum = [](const platform::graphics::Image& image) {
            auto bitmap = image.CGImage();
            long total = 0;
            for (int y = 0; y < bitmap->height(); ++y)
                for (int x = 0; x < bitmap->width(); ++x) total += bitmap->pixelAt(x, y) & 0xFF;
            return total;
        };
        auto brighter = [&] {
            const auto& adjusted = live->brushStrokeImages();
            return adjusted.size() == own.size() && sum(*adjusted.front()) > sum(*own.front());
        };
        platform::dispatch::RunLoop::main().runUntil(brighter, snapora::testing::kHangLimit);
        ASSERT_EQ(live->brushStrokeImages().size(), own.size());
        EXPECT_TRUE(brighter());
        // Opening the panel replaces the hidden one: one panel in the view.
        bar->brushMenuViewDidTapManual(bar->manualButton().get());
        settle();
        auto panel = bar->brushDetailMenuView();
        ASSERT_TRUE(panel);
        int panels = 0;
        for (const auto& view : panel->superview()->subviews()) panels += std::dynamic_pointer_cast<SPXBrushDetailMenuView>(view) != nullptr;
        EXPECT_EQ(panels, 1);
        panel->handleCloseButton();
        settle();
        editor.reset();
    }
}

// The maker's chooser: the menu opens wide enough for its four swatches, the photo's swatch and
// then the collapsed button's show the photo itself, a colour takes the photo out again; the
// brush panel shows its two hairlines.
TEST_F(SPXBrushToolRoadTest, TheMakersChooserShowsThePhotoAndItsPanelItsHairlines) {
    SPXPostBrushHistory::sharedHistory()->setUserHash("snapora");
    constexpr std::uint32_t kRed = 0xffd02020, kBlue = 0xff2020d0;
    auto tool = openBrushTool(twoTone(320, 240, kRed, kBlue));
    ASSERT_TRUE(tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto stamps = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    ASSERT_TRUE(stamps);
    stamps->staticStampMenuView()->stickerMenuViewDidTapDraw(stamps->staticStampMenuView()->drawButton().get());
    settle();
    auto maker = std::dynamic_pointer_cast<SPXPostBrushStampViewController>(editor->presentedViewController());
    ASSERT_TRUE(maker);
    ASSERT_EQ(maker->backgroundChoices().size(), 4u);

    // Reddish on the left of a swatch, bluish on its right: the two-tone photo, aspect filled.
    auto showsThePhoto = [](const std::shared_ptr<platform::ui::View>& swatch) {
        auto picture = UIImageSPXAdditions::imageFromView(swatch);
        if (!picture) return ::testing::AssertionFailure() << "nothing rendered";
        const auto& pixels = *picture->CGImage();
        const int y = pixels.height() / 2;
        const std::uint32_t left = pixels.pixelAt(pixels.width() / 5, y);
        const std::uint32_t right = pixels.pixelAt(pixels.width() * 4 / 5, y);
        if (channel(left, 16) > 150 && channel(left, 0) < 80 && channel(right, 0) > 150 && channel(right, 16) < 80)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::hex << "left 0x" << left << ", right 0x" << right;
    };

    // The menu is as wide as the measured title plus four swatches, and holds the last one.
    maker->handleBGMenuButton(maker->backgroundButton().get());
    settle();
    const auto menu = maker->backgroundMenuView()->frame();
    EXPECT_FLOAT_EQ(menu.size.width, maker->backgroundButton()->frame().size.width - 44 + 5 + 5 + 96 + 4 + 32);
    const auto photoChoice = maker->backgroundChoices()[3];
    EXPECT_LE(photoChoice->frame().origin.x + photoChoice->frame().size.width, menu.size.width);
    bool menuShowsPhoto = false;
    for (const auto& view : maker->backgroundMenuView()->subviews()) {
        if (view->frame().origin.x > photoChoice->frame().origin.x && showsThePhoto(view)) menuShowsPhoto = true;
    }
    EXPECT_TRUE(menuShowsPhoto) << "the photo choice's swatch does not show the photo";

    // The photo chosen and the menu closed: the collapsed swatch shows it too.
    maker->handleBackgroundButton(photoChoice.get());
    EXPECT_EQ(maker->backgroundType(), 3);
    maker->handleBGMenuButton(maker->backgroundButton().get());
    settle();
    ASSERT_TRUE(maker->backgroundMenuView()->isHidden());
    EXPECT_EQ(maker->backgroundSwatch()->tag(), 70);
    EXPECT_TRUE(showsThePhoto(maker->backgroundSwatch()));
    // White again: the swatch is white, no photo left in it.
    maker->handleBGMenuButton(maker->backgroundButton().get());
    settle();
    maker->handleBackgroundButton(maker->backgroundChoices()[0].get());
    maker->handleBGMenuButton(maker->backgroundButton().get());
    settle();
    EXPECT_FALSE(maker->backgroundSwatch()->image());
    auto white = UIImageSPXAdditions::imageFromView(maker->backgroundSwatch());
    ASSERT_TRUE(white);
    EXPECT_EQ(white->CGImage()->pixelAt(white->CGImage()->width() / 5, white->CGImage()->height() / 2), 0xffffffffu);

    // The brush panel's hairlines (0.5 point, colour key 40) at its top and 106.5 points down,
    // with the panel's own colour (key 30) between them, as the screen shows them.
    auto screen = UIImageSPXAdditions::imageFromView(maker->view());
    ASSERT_TRUE(screen);
    const auto& pixels = *screen->CGImage();
    const float scale = static_cast<float>(screen->scale());
    auto panel = maker->view()->viewWithTag(17);
    ASSERT_TRUE(panel);
    const auto line = SPXSkinManager::colorFromColorKey(40), plate = SPXSkinManager::colorFromColorKey(30);
    ASSERT_TRUE(line && plate);
    auto rgb = [](const platform::graphics::Color& colour) {
        return std::array<int, 3>{static_cast<int>(std::lround(colour.red() * 255)), static_cast<int>(std::lround(colour.green() * 255)),
                                  static_cast<int>(std::lround(colour.blue() * 255))};
    };
    ASSERT_NE(rgb(*line), rgb(*plate));
    const int x = static_cast<int>(2 * scale);  // clear of the bar's buttons
    const int top = static_cast<int>(panel->frame().origin.y * scale);
    for (const auto& [row, expected] : {std::pair{top, *line}, std::pair{top + static_cast<int>(106.5f * scale), *line},
                                        std::pair{top + static_cast<int>(107.5f * scale), *plate}}) {
        const auto pixel = pixels.pixelAt(x, row);
        const auto want = rgb(expected);
        EXPECT_NEAR(channel(pixel, 16), want[0], 2) << "row " << row - top;
        EXPECT_NEAR(channel(pixel, 8), want[1], 2) << "row " << row - top;
        EXPECT_NEAR(channel(pixel, 0), want[2], 2) << "row " << row - top;
    }
}

// The maker's zoom: taps step by 0.5, holding steps by 0.1 with the factor shown large until
// shortly after the finger lifts; a stroke through the zoom control moves it beside the
// background button, and a stroke through it there moves it back.
TEST_F(SPXBrushToolRoadTest, TheMakersZoomStepsAndHoldsAndItsControlsDodgeTheFinger) {
    SPXPostBrushHistory::sharedHistory()->setUserHash("snapora");
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto stamps = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    ASSERT_TRUE(stamps);
    stamps->staticStampMenuView()->stickerMenuViewDidTapDraw(stamps->staticStampMenuView()->drawButton().get());
    settle();
    auto maker = std::dynamic_pointer_cast<SPXPostBrushStampViewController>(editor->presentedViewController());
    ASSERT_TRUE(maker);
    auto scroll = maker->editContext()->canvasScrollView;
    ASSERT_TRUE(scroll);
    auto label = maker->zoomScaleLabel();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isHidden());
    // The screen's skin: the bottom buttons' plates, Done's own disabled look, the background plate.
    EXPECT_TRUE(maker->closeButton()->backgroundImageForState(platform::ui::kControlStateNormal));
    EXPECT_TRUE(maker->doneButton()->backgroundImageForState(platform::ui::kControlStateDisabled));
    EXPECT_NE(maker->doneButton()->backgroundImageForState(platform::ui::kControlStateDisabled),
              maker->doneButton()->backgroundImageForState(platform::ui::kControlStateNormal));
    EXPECT_TRUE(maker->backgroundButton()->backgroundImageForState(platform::ui::kControlStateNormal));

    // Taps: 1.0 to 1.5; from 1.3 in to 1.5 and out to 1.0 (zoom-out then disabled).
    maker->handleZoomInOut(maker->zoomInButton().get());
    settle();
    EXPECT_NEAR(scroll->zoomScale(), 1.5f, 0.01f);
    EXPECT_EQ(label->text(), "x1.5");
    for (const auto& [button, expected] : {std::pair{maker->zoomInButton(), 1.5f}, std::pair{maker->zoomOutButton(), 1.0f}}) {
        scroll->setZoomScale_animated(1.3f, false);
        maker->handleZoomInOut(button.get());
        settle();
        EXPECT_NEAR(scroll->zoomScale(), expected, 0.01f);
    }
    EXPECT_FALSE(maker->zoomOutButton()->isEnabled());
    settle();
    EXPECT_TRUE(label->isHidden()) << "the factor hides a second after zooming ends";

    // Holding zoom-in: 0.2 s to begin, 0.1 s to the first step, then a step every 0.05 s.
    const Point inButton = maker->zoomInButton()->convertPoint_toView({19, 16}, nullptr);
    auto touches = EventInjector::touchDown({inButton});
    run(0.2 + 0.1 + 0.05 * 4 + 0.01);
    const float held = scroll->zoomScale();
    EXPECT_GE(held, 1.3f);
    EXPECT_LE(held, 1.7f);
    EXPECT_FALSE(label->isHidden());
    EventInjector::touchUp(touches);
    run(0.2);
    const float released = scroll->zoomScale();
    EXPECT_GE(released, held);
    run(0.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), released) << "no steps after the finger lifts";
    EXPECT_FALSE(label->isHidden());
    settle();
    EXPECT_TRUE(label->isHidden());
    scroll->setZoomScale_animated(1.0f, false);
    settle();

    // Strokes through the zoom control move it aside and back.
    auto zoom = maker->zoomWrapperView();
    const float S = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float home = zoom->frame().origin.x;
    EXPECT_FLOAT_EQ(home, S - 7 - 76.5f);
    auto live = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(maker->editContext()->brushDrawingCanvas);
    ASSERT_TRUE(live);
    auto through = [&](Point target) {
        const auto bounds = live->bounds();
        stroke(live->convertPoint_toView({bounds.size.width * 0.5f, bounds.size.height * 0.5f}, nullptr), target);
    };
    through(zoom->convertPoint_toView({38, 16}, nullptr));
    EXPECT_FLOAT_EQ(zoom->frame().origin.x, maker->backgroundButton()->frame().size.width + 14);
    EXPECT_FLOAT_EQ(maker->backgroundButton()->frame().origin.x, 7);
    // Beside the button, the zoom control keeps beside the opened background menu and comes back.
    maker->handleBGMenuButton(maker->backgroundButton().get());
    settle();
    const auto menu = maker->backgroundMenuView()->frame();
    EXPECT_FLOAT_EQ(zoom->frame().origin.x, menu.origin.x + menu.size.width + 7);
    maker->handleBGMenuButton(maker->backgroundButton().get());
    settle();
    EXPECT_FLOAT_EQ(zoom->frame().origin.x, maker->backgroundButton()->frame().size.width + 14);
    through(zoom->convertPoint_toView({38, 16}, nullptr));
    EXPECT_FLOAT_EQ(zoom->frame().origin.x, home);
}

TEST_F(SPXBrushToolRoadTest, ThePickersHistoryLosesOneBrushByLongPressAndAllByItsMenu) {
    SPXPostBrushHistory::resetSharedHistoryForTesting();
    auto history = SPXPostBrushHistory::sharedHistory();
    history->setUserHash("picker-history");
    for (int id : {1000, 2015, 3012}) history->addBrush(std::make_shared<SPXCamBrush>(id, "none.png"));
    auto tool = openBrushTool();
    ASSERT_TRUE(tool);
    auto bar = tool->staticBrushDrawMenuView();
    bar->brushDrawMenuViewDidTapStyle(bar->styleButton().get());
    settle();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(editor->presentedViewController());
    ASSERT_TRUE(navigation);
    auto picker = std::dynamic_pointer_cast<SPXPostBrushTableViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->tabIndex(), 0) << "a history opens first";
    auto& table = *picker->tableView();
    ASSERT_EQ(picker->numberOfSectionsInTableView(table), 1);
    EXPECT_EQ(picker->sectionTitleWithSectionId(0), "History");
    auto row = std::dynamic_pointer_cast<SPXPostBrushHistoryCell>(
        picker->tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(row);
    // A long press on the first brush (the newest, 3012) and Delete: it leaves the history.
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
    press->setState(platform::ui::GestureRecognizerState::Began);
    picker->primeTableViewCell_didLongPressButton_gesture(*row, *row->buttonArray()[0], *press);
    ASSERT_TRUE(picker->lastAlert());
    picker->lastAlert()->tapRightButton();
    ASSERT_EQ(history->styleList().size(), 2u);
    EXPECT_EQ(history->styleList().front()->brushID(), 2015);
    // The section menu's row, then Clear all: the history is empty and the section unfolded.
    auto header = picker->tableView_viewForHeaderInSection(table, 0);
    std::shared_ptr<platform::ui::Button> more;
    for (const auto& sub : header->subviews())
        if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(sub)) more = button;
    ASSERT_TRUE(more);
    picker->tapSectionMenu(more, 0);
    EXPECT_FALSE(picker->deleteMenu()->isHidden());
    picker->didSelectRow_atIndex_withKey(picker->deleteMenu().get(), 0, 0);
    picker->lastAlert()->tapRightButton();
    EXPECT_TRUE(history->styleList().empty());
    EXPECT_EQ(picker->numberOfSectionsInTableView(table), 0);
    picker->cancelButtonAction();
    settle();
    SPXPostBrushHistory::resetSharedHistoryForTesting();
}
