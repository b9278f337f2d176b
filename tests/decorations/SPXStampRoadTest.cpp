// The editor with the real stamp tool, canvas and undo manager: stamps placed, selected and undone
// through the tool, then Next: the saved photo shows the stamps above it and no border or handle.
#include <gtest/gtest.h>

#include <atomic>

#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIViewTTCategory.h"
#include "net/SPXClient.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "ui/SPXPinSlider.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "ui/SPXSmartTooltip.h"
#include "support/Waits.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::ui::Application;

namespace {

// Delegate that keeps the result image of each finished edit and drops the other arguments. The
// save test waits until `results` is no longer empty and then requires exactly one entry, so a
// second delivery would be noticed too.
struct Owner : SPXImageEditViewControllerDelegate {
    std::vector<std::shared_ptr<Image>> results;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*,
                                                                               const std::shared_ptr<Image>&,
                                                                               const std::shared_ptr<Image>& result,
                                                                               bool) override {
        results.push_back(result);
    }
};

// Picks one 8-bit part out of a 0xAARRGGBB pixel: shift 16 is red, 8 is green and 0 is blue. For
// 0xffff0000, shift 16 gives 255 and shift 0 gives 0; the grey photo gives 128 at each of the
// three.
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

class SPXStampRoadTest : public ::testing::Test {
protected:
    // The manual clock goes in before the window and the editor exist, so whatever they schedule
    // is timed by it from the start.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    // The editor goes before the window and both go before the global resets, so their destructors
    // still run against live animation, application and run loop state. State not reset here, such
    // as the user language or the event injector, is put back by the tests that touch it.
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
    // Lets animations and delayed work run out. The condition in the middle step never holds, so
    // that step ends by its 0.3 limit and not early.
    void settle() {
        run(1.0);
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.3);
        run(0.5);
    }

    // The editor on a grey photo with the stamp segment current.
    std::shared_ptr<SPXStaticStampController> openStampTool(std::shared_ptr<SPXImageEditViewController> made = nullptr) {
        // A test may hand in its own editor subclass, and without one a plain editor is made.
        // `init` is called here, so the caller passes an editor that has not been initialised yet.
        editor = made ? std::move(made) : std::make_shared<SPXImageEditViewController>();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
        // Both pictures have the same 4:3 shape and the same grey, so the crop is a smaller
        // version of the source.
        editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
        settle();
        // The result is null if the hub made some other kind of stamp tool, which is why callers
        // assert it before use. The same goes for the two casts below.
        return std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    }
    std::shared_ptr<SPXStickerCanvas> canvasOf() const {
        return std::dynamic_pointer_cast<SPXStickerCanvas>(editor->editContext()->stickerCanvas);
    }
    std::shared_ptr<SPXStickerManager> managerOf() const {
        return std::dynamic_pointer_cast<SPXStickerManager>(editor->editContext()->stickerManager);
    }
    // Counts the direct subviews of the editor's view that are smart tooltips, whatever their type
    // and whether or not they are hidden. A test that expects one kind of hint must therefore keep
    // the other kinds from showing.
    int smartTooltips() const {
        int count = 0;
        for (const auto& sub : editor->view()->subviews()) count += std::dynamic_pointer_cast<SPXSmartTooltip>(sub) ? 1 : 0;
        return count;
    }

    // googletest builds a new fixture object for each test, so every test starts with a fresh
    // clock and an empty list of results.
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXImageEditViewController> editor;
};

// Follows one editing session from the first stamp to the saved photo. Stamps are placed at
// fractions of the canvas, and the saved image is later read at the same fractions, so the check
// does not depend on the size of the saved image.
TEST_F(SPXStampRoadTest, StampsArePlacedUndoneAndSavedAboveThePhotoWithoutBorder) {
    editor = std::make_shared<SPXImageEditViewController>();
    editor->init();
    editor->setDelegate(owner);
    editor->setIsAlbumImage(true);
    // A grey photo, so the stamp colours stand out.
    editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
    editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
    window->setRootViewController(editor);
    editor->loadViewIfNeeded();
    settle();

    auto context = editor->editContext();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas);
    auto manager = std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(manager);
    auto tool = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    ASSERT_TRUE(tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    ASSERT_TRUE(tool->staticStampMenuView());
    // The stamp segment shows the tool's menu in the hub's container, under the canvas.
    EXPECT_TRUE(tool->staticStampMenuView()->superview());
    EXPECT_FALSE(tool->staticStampMenuView()->isHidden());
    // Nothing has been placed yet, so there is no step to undo.
    EXPECT_FALSE(tool->staticStampMenuView()->undoButton()->isEnabled());

    const auto frame = canvas->frame();
    // The canvas stamps with its current sticker image, so the image is set before each change of
    // colour. The third stamp reuses the blue one.
    canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(60, 60, 0xffff0000)));  // red
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(frame.size.width * 0.25f, frame.size.height / 2), true);
    canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(60, 60, 0xff0000ff)));  // blue
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(frame.size.width * 0.75f, frame.size.height / 2), true);
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(frame.size.width * 0.5f, frame.size.height * 0.2f), true);
    settle();
    ASSERT_EQ(canvas->stickerLayers().size(), 3u);
    // The count runs one above the number of stamps placed: 4 after three stamps, and 3 once one
    // is undone below.
    EXPECT_EQ(manager->layerHistoryCount(), 4u);
    EXPECT_TRUE(tool->staticStampMenuView()->undoButton()->isEnabled());
    EXPECT_TRUE(tool->staticStampMenuView()->trashButton()->isEnabled());
    // A new stamp goes to the back of the list and becomes the selected one.
    EXPECT_EQ(canvas->selectingLayer(), canvas->stickerLayers().back());
    EXPECT_TRUE(editor->isSaveImageChanged());

    // Undo takes the third stamp away.
    tool->handleUndoButton();
    EXPECT_EQ(canvas->stickerLayers().size(), 2u);
    EXPECT_EQ(manager->layerHistoryCount(), 3u);

    // One tap on the menu's trash deletes the selected stamp alone; undo brings it back.
    auto menu = tool->staticStampMenuView();
    // The blue layer is kept by pointer before the deletion, so the check below can tell which
    // stamp survived and not just that one did. Selecting the front stamp makes the red one the
    // target, although the blue one was added later.
    const auto blue = canvas->stickerLayers().back();
    canvas->selectLayer(canvas->stickerLayers().front());
    menu->stickerMenuViewDidTapTrash(menu->trashButton().get());
    settle();
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    EXPECT_EQ(canvas->stickerLayers().front(), blue);
    tool->handleUndoButton();
    ASSERT_EQ(canvas->stickerLayers().size(), 2u);

    // One stamp stays selected in edit mode while Next composes.
    canvas->selectLayer(canvas->stickerLayers().front());
    // The border must be on screen at this point, otherwise the missing border in the saved photo
    // would prove nothing.
    EXPECT_FALSE(canvas->borderView()->isHidden());
    editor->handleNext();
    // Composing may need more than one turn of the loop. The first wait ends as soon as the result
    // arrives, and the poll after it drives the loop in 0.25 s steps for as long as there is still
    // none.
    platform::dispatch::RunLoop::main().runUntil([&] { return !owner->results.empty(); }, snapora::testing::kHangLimit);
    snapora::testing::pollUntil([&] { return !owner->results.empty(); }, [&] { run(0.25); });
    ASSERT_EQ(owner->results.size(), 1u);
    auto saved = owner->results[0]->CGImage();
    ASSERT_TRUE(saved);
    const int w = saved->width(), h = saved->height();
    // The sample points match the places used above. In an 800 by 600 result, they would be (200,
    // 300) for red, (600, 300) for blue, (400, 120) for the undone stamp and (400, 595) for bare
    // photo near the bottom.
    const std::uint32_t left = saved->pixelAt(w / 4, h / 2), right = saved->pixelAt(3 * w / 4, h / 2);
    const std::uint32_t top = saved->pixelAt(w / 2, h / 5), photo = saved->pixelAt(w / 2, h - 5);
    // The limits are loose but still tell the cases apart: bare grey photo has 128 in both
    // channels and fails both this limit and the next.
    EXPECT_GT(channel(left, 16), 200) << std::hex << left;   // red stamp
    EXPECT_LT(channel(left, 0), 60) << std::hex << left;
    EXPECT_GT(channel(right, 0), 200) << std::hex << right;  // blue stamp
    // Grey may vary by 12, so 116 to 140 passes. If the undone blue stamp were still there, its
    // red part would be about 0.
    EXPECT_NEAR(channel(top, 16), 0x80, 12) << std::hex << top;  // the undone stamp is gone
    EXPECT_NEAR(channel(photo, 8), 0x80, 12) << std::hex << photo;
    // No border line around the selected stamp: just outside its edge the photo shows.
    const int edge = w / 4 + (w * 30) / static_cast<int>(frame.size.width) + 3;
    // The sample lies 3 pixels right of the red stamp's edge. Half the stamp is 30 canvas points,
    // scaled to image pixels: with a canvas 320 wide and a result 800 wide, that is 200 + 75 + 3 =
    // 278. A border drawn into the photo would show up here.
    EXPECT_NEAR(channel(saved->pixelAt(edge, h / 2), 16), 0x80, 12) << std::hex << saved->pixelAt(edge, h / 2);
}

// Opens the colour panel on a stamp, changes its transparency and closes the panel in two ways:
// with its own button, which records the change, and through the stamp list, which must close it
// at once. The layer's position and the history count taken before the panel opens are the values
// the later checks compare with.
TEST_F(SPXStampRoadTest, DetailButtonOpensTheColourPanelAndItsCloseCommitsAnUndoStep) {
    editor = std::make_shared<SPXImageEditViewController>();
    editor->init();
    editor->setDelegate(owner);
    editor->setIsAlbumImage(true);
    editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
    editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
    window->setRootViewController(editor);
    editor->loadViewIfNeeded();
    settle();
    auto context = editor->editContext();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas);
    auto manager = std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager);
    auto tool = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    ASSERT_TRUE(canvas && manager && tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    ASSERT_TRUE(tool->stampManualButton());
    // With no stamp selected there is nothing to adjust, so the button stays hidden until one is
    // placed.
    EXPECT_TRUE(tool->stampManualButton()->isHidden());

    // Places the stamp by the canvas's other route, which takes an image and a scale and no point.
    canvas->updateWithPhotoStamp_scale(Image::imageWithCGImage(Bitmap::createFilled(60, 60, 0xffff0000)), 1.0f);
    canvas->createNewStickerWithAnimation(true);
    settle();
    auto layer = canvas->selectingLayer();
    ASSERT_TRUE(layer);
    EXPECT_FALSE(tool->stampManualButton()->isHidden());
    // The selected state marks a stamp whose look has been adjusted; a fresh stamp does not have
    // it.
    EXPECT_FALSE(tool->stampManualButton()->isSelected());
    const auto snapshots = manager->layerHistoryCount();
    const auto home = layer->position();

    // The hint is switched on first, so that its being unavailable below is the result of the tap
    // and not of an earlier setting.
    SPXTooltipManager::setEnableSmartTooltipStampDetail();
    tool->tapManualButton();
    settle();
    // The Detail hint never shows once the button was found: the 5th count no longer offers it.
    for (int i = 0; i < 5; ++i) SPXTooltipManager::setSmartTooltipStampDetailCount();
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipStampDetail());
    auto panel = tool->stickerDetailMenuView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(tool->stampManualButton()->isHidden());
    EXPECT_NE(layer->position(), home);  // lifted above the panel
    // Only the panel acts while it is open: the menu's buttons and the trash rest.
    auto menu = tool->staticStampMenuView();
    for (const auto& button : {menu->stickerButton(), menu->photoButton(), menu->drawButton(), menu->undoButton(),
                               menu->trashButton()})
        EXPECT_FALSE(button->isEnabled());
    // The slider counts transparency, not opacity: 40 becomes an opacity of 1 - 40/100 = 0.6,
    // which is checked after the panel closes.
    panel->transparencySlider()->setValue(40);
    panel->changeStampBHST();
    // The reset button becoming enabled is the sign that the change has been taken up, so the
    // panel is not closed before that.
    platform::dispatch::RunLoop::main().runUntil([&] { return panel->isResetButtonEnabled(); }, snapora::testing::kHangLimit);
    panel->tapStampManualCloseButton();
    settle();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(layer->position(), home);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.6f);
    // However many values change while the panel is open, closing it adds a single step to the
    // history.
    EXPECT_EQ(manager->layerHistoryCount(), snapshots + 1);
    EXPECT_FALSE(tool->stampManualButton()->isHidden());
    EXPECT_TRUE(tool->stampManualButton()->isSelected());  // the adjusted look
    // Undo and trash come back as well, since there is a step to undo and a selected stamp to
    // delete.
    for (const auto& button : {menu->stickerButton(), menu->photoButton(), menu->drawButton(), menu->undoButton(),
                               menu->trashButton()})
        EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
    // Work still queued in the helper is finished before the panel is opened a second time, so it
    // cannot run into the next part.
    panel->stampManualHelper()->waitAllOperationFinished();

    // The router's stamp list closes an open panel first, without animation.
    tool->tapManualButton();
    settle();
    ASSERT_FALSE(panel->isHidden());
    // There is no `settle` between this call and the three checks, so the panel must be hidden,
    // the stamp back home and touches accepted by the time the call returns.
    tool->presentStampList(SPXStampTableState{});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(layer->position(), home);
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
    settle();

    // A language change reaches the stamp menu and keeps the Detail button at the right edge.
    SPXSettings::setUserLanguage_isSync("fr", false);
    editor->staticController()->updateMenuText();
    EXPECT_EQ(menu->stickerButton()->titleForState(platform::ui::kControlStateNormal), "Tampon");
    const auto detail = tool->stampManualButton()->frame();
    // The label's width changes with the language, so the right edge is checked and not the
    // origin. On a screen 320 points wide it must lie at 313.
    EXPECT_FLOAT_EQ(detail.origin.x + detail.size.width, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 7);
    // The language is a global setting that `TearDown` does not reset, so it is put back here for
    // the tests that follow.
    SPXSettings::setUserLanguage_isSync(std::nullopt, false);
}

// The button lies over the canvas, so a finger that lands on it could take the touch away from the
// stamp below. The test drags from the button's centre and expects the stamp to move, then repeats
// a drag with a stamp for which the button must stay hidden.
TEST_F(SPXStampRoadTest, APanStartingOnTheDetailButtonMovesTheStampUnderIt) {
    editor = std::make_shared<SPXImageEditViewController>();
    editor->init();
    editor->setDelegate(owner);
    editor->setIsAlbumImage(true);
    editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
    editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
    window->setRootViewController(editor);
    editor->loadViewIfNeeded();
    settle();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(editor->editContext()->stickerCanvas);
    auto tool = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    ASSERT_TRUE(canvas && tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto button = tool->stampManualButton();
    // The frame is read while the button is still hidden, because its place is needed to put the
    // stamp under it. The centre is then used as a window point.
    const auto frame = button->frame();
    const Point start(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
    // A stamp lies under the button.
    canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(60, 60, 0xffff0000)));
    // Layers are placed in canvas coordinates, so the window point is converted first. Without
    // this the stamp would not lie under the finger.
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(),
                                                      canvas->convertPoint_fromView(start, window.get()), true);
    settle();
    auto layer = canvas->selectingLayer();
    ASSERT_TRUE(layer);
    ASSERT_FALSE(button->isHidden());
    const auto home = layer->position();
    auto zOrder = tool->layerZPositionHelper()->layerZPositionButtonView();
    ASSERT_FALSE(zOrder->isHidden());
    using platform::ui::EventInjector;
    // The finger moves 60 points left and 40 up in 24 equal steps, one per frame, so each step is
    // 2.5 points across and about 1.7 up. The drag is left open to look at the buttons before the
    // finger lifts.
    auto finger = EventInjector::touchDown({start}, window);
    for (int step = 1; step <= 24; ++step) {
        EventInjector::wait(EventInjector::kFrameInterval);
        EventInjector::touchMove(finger, {Point(start.x - 60 * step / 24.0f, start.y - 40 * step / 24.0f)});
    }
    // While the stamp is dragged the Detail and z-order buttons step aside.
    EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(zOrder->isHidden());
    EventInjector::wait(0.1);
    EventInjector::touchUp(finger);
    EventInjector::wait(0.5);
    settle();
    // The stamp follows the finger (less the pan's start threshold), and the buttons come back.
    EXPECT_NEAR(layer->position().x, home.x - 60, 12);
    EXPECT_NEAR(layer->position().y, home.y - 40, 8);
    EXPECT_EQ(canvas->selectingLayer(), layer);
    EXPECT_FALSE(button->isHidden());
    EXPECT_FALSE(zOrder->isHidden());

    // A stamp whose colours may not be adjusted gets no Detail button back after a drag.
    SPXStickerLayerAttributes::setBool(*layer, SPXStickerLayerAttributes::kDetailControlDisabled, true);
    canvas->deselectLayer();
    canvas->selectLayer(layer);
    EXPECT_TRUE(button->isHidden());
    // The layer has moved since the first drag, so its present place is converted to the window
    // afresh.
    const Point at = canvas->convertPoint_toView(layer->position(), window.get());
    EventInjector::drag(at, Point(at.x + 30, at.y), 0.3, window);
    EventInjector::wait(0.5);
    settle();
    EXPECT_TRUE(button->isHidden());
    // `TearDown` does not reset the event injector, so the test does it here.
    EventInjector::resetForTesting();
}

// Runs the same downward drag three times, each time in a new editor, and changes only the zoom
// and the height of the drop. The last row drops at the same height as the first, so only the zoom
// can account for the stamp being kept.
TEST_F(SPXStampRoadTest, AStampDroppedOnTheTrashIsRemovedOnceAndOneDroppedElsewhereStays) {
    using platform::ui::EventInjector;
    // `dropY` is measured from the bottom: 60 becomes y = 508 in the window, and 200 becomes y =
    // 368.
    struct Case {
        const char* name;
        float zoom;
        float dropY;  // points above the bottom of the 568-point screen
        bool trashed;
    };
    for (const Case& row : {Case{"over the menu", 1, 60, true}, Case{"above the menu", 1, 200, false},
                            Case{"over the menu while zoomed in", 2, 60, false}}) {
        SCOPED_TRACE(row.name);
        auto tool = openStampTool();
        auto canvas = canvasOf();
        auto manager = managerOf();
        ASSERT_TRUE(tool && canvas && manager);
        const auto frame = canvas->frame();
        canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(40, 40, 0xffff0000)));
        canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(frame.size.width * 0.25f, frame.size.height * 0.3f), true);
        canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(frame.size.width * 0.5f, frame.size.height * 0.5f), true);
        settle();
        ASSERT_EQ(canvas->stickerLayers().size(), 2u);
        // The second stamp, in the middle of the canvas, is the one dragged. Both are kept by
        // pointer, so a removal of the wrong one is caught.
        const auto kept = canvas->stickerLayers().front();
        const auto dragged = canvas->stickerLayers().back();
        if (row.zoom != 1) {
            // Zooming moves the stamp on screen, so it comes before the starting point of the drag
            // is worked out.
            editor->editContext()->canvasScrollView->setZoomScale(row.zoom);
            settle();
        }
        const auto snapshots = manager->layerHistoryCount();
        const Point from = canvas->convertPoint_toView(dragged->position(), window.get());
        // The finger keeps its x and moves straight down, so only the height decides where it
        // lands.
        const Point to(from.x, 568 - row.dropY);
        auto finger = EventInjector::touchDown({from}, window);
        for (int step = 1; step <= 20; ++step) {
            EventInjector::wait(EventInjector::kFrameInterval);
            EventInjector::touchMove(finger, {Point(from.x, from.y + (to.y - from.y) * step / 20.0f)});
        }
        // This has to be checked with the finger still down, because after the drop the trash is
        // closed in every case.
        EXPECT_EQ(tool->staticStampMenuView()->isTrashOpen(), row.trashed);
        EventInjector::wait(0.1);
        EventInjector::touchUp(finger);
        settle();
        if (row.trashed) {
            // Gone alone, one undo step, the trash closed and no other stamp taken up.
            ASSERT_EQ(canvas->stickerLayers().size(), 1u);
            EXPECT_EQ(canvas->stickerLayers().front(), kept);
            // Dragging and removing together count as one step. If the move were recorded as well,
            // the single undo below would not be enough to bring the stamp back.
            EXPECT_EQ(manager->layerHistoryCount(), snapshots + 1);
            EXPECT_FALSE(canvas->selectingLayer());
            EXPECT_FALSE(tool->staticStampMenuView()->isTrashOpen());
            // Undo brings it back.
            tool->handleUndoButton();
            EXPECT_EQ(canvas->stickerLayers().size(), 2u);
        } else {
            // Still there and selected; the drop is an undo step of its own.
            ASSERT_EQ(canvas->stickerLayers().size(), 2u);
            EXPECT_EQ(canvas->selectingLayer(), dragged);
            EXPECT_EQ(manager->layerHistoryCount(), snapshots + 1);
            EXPECT_FALSE(tool->staticStampMenuView()->isTrashOpen());
            EXPECT_FALSE(tool->stampManualButton()->isHidden());
        }
        EventInjector::resetForTesting();
        // The next pass opens a new editor in the same window, so this one is released first and
        // its remaining work is allowed to run out.
        editor.reset();
        settle();
    }
}

// The stamp tool with the catalogue's new-mark answer in the test's hands, made by the editor's
// own hub.
struct AnsweredStampTool : SPXStaticStampController {
    using SPXStaticStampController::SPXStaticStampController;
    // Shared with the hub and the editor, so a test changes one number and the tool sees it. It is
    // null until the hub sets it.
    std::shared_ptr<std::atomic<int>> answer;
    // Counts how often the check has run. It is atomic, like the answer, so the check may run on
    // another thread than the test.
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

protected:
    std::function<std::int32_t()> stampNewMarkCheck() const override {
        // The function holds its own references to both numbers, so it stays valid even if it
        // outlives the tool. The answer is read when the check runs, not when the function is
        // made, so a later change by the test still counts.
        return [answer = answer, asked = asked] {
            ++*asked;
            return static_cast<std::int32_t>(answer->load());
        };
    }
};

// Hub that makes the answering tool in place of the plain one and passes its own answer on to it.
struct AnsweringHub : SPXStaticController {
    AnsweringHub(std::int32_t mode, std::shared_ptr<std::atomic<int>> given)
        : SPXStaticController(mode), answer(std::move(given)) {}
    std::shared_ptr<std::atomic<int>> answer;

protected:
    std::shared_ptr<SPXStaticStampController> newStampController(const std::shared_ptr<SPXImageEditContext>& context) override {
        // `shared_from_this` needs the hub to be owned by a shared pointer already, which holds
        // because the editor below creates it with `make_shared` before calling `init`.
        auto tool = std::make_shared<AnsweredStampTool>(context, std::static_pointer_cast<SPXStaticController>(shared_from_this()));
        // The answer is set before the tool is initialised, so a check started from there would
        // not meet a null pointer.
        tool->answer = answer;
        tool->initStickerController();
        return tool;
    }
};

// Editor that builds the answering hub. Editor, hub and tool share one number, so a test can
// change the tool's answer through the editor it created.
struct AnsweringEditor : SPXImageEditViewController {
    std::shared_ptr<std::atomic<int>> answer = std::make_shared<std::atomic<int>>(0);

protected:
    std::shared_ptr<SPXStaticController> newStaticController(const std::shared_ptr<SPXImageEditContext>& context,
                                                             std::int32_t editMode) override {
        auto hub = std::make_shared<AnsweringHub>(editMode, answer);
        hub->init(context);
        return hub;
    }
};

TEST_F(SPXStampRoadTest, TheStampNewMarkFollowsEveryAnswerOfTheBackgroundCheck) {
    auto answering = std::make_shared<AnsweringEditor>();
    std::atomic<int>& answer = *answering->answer;
    // Set before the editor opens, so a check made during opening gets this answer too.
    answer = 2;
    auto tool = openStampTool(answering);
    ASSERT_TRUE(tool);
    auto hub = editor->staticController();
    auto sticker = tool->staticStampMenuView()->stickerButton();
    auto blinking = [&] { return sticker->layer()->animationForKey(UIViewTTCategory::kBlinkAnimationKey) != nullptr; };
    auto& loop = platform::dispatch::RunLoop::main();
    // The values take the mark through both changes: shown for 2, hidden for 0, shown again for 1
    // and hidden again. Both 1 and 2 count as new.
    for (int value : {2, 0, 1, 0}) {
        SCOPED_TRACE(value);
        answer = value;
        tool->checkNewMark();
        // The answer arrives later than the call, so the loop runs until the segment's mark agrees
        // with it; only 0 hides the mark.
        ASSERT_TRUE(loop.runUntil([&] { return hub->isNewMarkHidden(SPXEditMenuSegmentStamp) == (value == 0); }, snapora::testing::kHangLimit));
        EXPECT_EQ(blinking(), value != 0);
    }
    // Entering the tool again while the segment shows its mark starts the blink.
    answer = 1;
    tool->checkNewMark();
    ASSERT_TRUE(loop.runUntil([&] { return !hub->isNewMarkHidden(SPXEditMenuSegmentStamp); }, snapora::testing::kHangLimit));
    // The blink is removed by hand while the mark stays, so if it is there afterwards, entering
    // the tool must have started it.
    sticker->layer()->removeAnimationForKey(UIViewTTCategory::kBlinkAnimationKey);
    tool->handleEditMenuChanged();
    EXPECT_TRUE(blinking());
}

// The hub's new-mark round refreshes the stamp catalogue first: each stamp overview and the store
// overview that arrive ask the catalogue again. The catalogue is served only once the editor has
// opened (its own opening round would otherwise have fetched the overviews already).
TEST_F(SPXStampRoadTest, TheHubsNewMarkRoundChecksAgainAfterEachOverviewThatArrives) {
    auto answering = std::make_shared<AnsweringEditor>();
    // The cast gives access to the counter, and it also shows that the hub made the answering
    // tool.
    auto tool = std::dynamic_pointer_cast<AnsweredStampTool>(openStampTool(answering));
    ASSERT_TRUE(tool);
    snapora::testing::TestContentServer server(snapora::testing::binaryDir() / "deco-catalogue");
    auto& loop = platform::dispatch::RunLoop::main();
    // Gives checks left over from opening the editor time to finish, so that they are not counted
    // after the reset to zero.
    loop.runFor(0.5);
    *tool->asked = 0;
    editor->staticController()->checkNewMark();
    // One check at once, then one per overview: two stamp categories and the store.
    EXPECT_TRUE(loop.runUntil([&] { return tool->asked->load() >= 3; }, 60)) << tool->asked->load();
    // The client's global state is not part of `TearDown`. It is reset here while the local server
    // is still alive, since the server is destroyed only when the test returns.
    SPXClient::resetForTesting();
}

TEST_F(SPXStampRoadTest, TheStampDetailHintShowsOnceOnTheFifthStampAfterItsDelay) {
    auto tool = openStampTool();
    auto canvas = canvasOf();
    ASSERT_TRUE(tool && canvas);
    // The hint is switched on explicitly, so the test does not depend on what earlier tests left
    // in the settings.
    SPXTooltipManager::setEnableSmartTooltipStampDetail();
    const auto frame = canvas->frame();
    canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(20, 20, 0xffff0000)));
    // The stamps stand at x = 30, 60, 90 and 120 and are 20 wide, so they do not overlap.
    for (int i = 1; i <= 4; ++i)
        canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(30.0f * i, frame.size.height / 2), false);
    settle();
    EXPECT_EQ(smartTooltips(), 0);
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(150, frame.size.height / 2), false);
    // The loop has not run since the fifth stamp was placed, so a hint found here would have been
    // shown without any delay.
    EXPECT_EQ(smartTooltips(), 0);  // not before its delay
    run(0.03);
    ASSERT_EQ(smartTooltips(), 1);
    std::shared_ptr<SPXSmartTooltip> hint;
    // The loop keeps the last match, which is the only one, since the count was just checked to be
    // 1.
    for (const auto& sub : editor->view()->subviews())
        if (auto t = std::dynamic_pointer_cast<SPXSmartTooltip>(sub)) hint = t;
    EXPECT_EQ(hint->tooltipType(), SPXSmartTooltipTypeStampDetail);
    // The sixth stamp neither repeats it nor adds a second one.
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(180, frame.size.height / 2), false);
    settle();
    EXPECT_LE(smartTooltips(), 1);
}

// A crowded new stamp opens a short window, and an undo within it counts as an occasion. The first
// round makes undos after the window has closed and expects no hint; the second makes them inside
// it and expects the hint after the third.
TEST_F(SPXStampRoadTest, TheLongPressHintNeedsACrowdedNewStampAndThreeOccasionsWithinItsWindow) {
    auto tool = openStampTool();
    auto canvas = canvasOf();
    ASSERT_TRUE(tool && canvas);
    SPXTooltipManager::setEnableSmartTooltipStampLongpress();
    // More than five stamps are placed here, which would bring up the Detail hint, and
    // `smartTooltips` counts tooltips of any type.
    SPXTooltipManager::setDisableSmartTooltipStampDetail();
    const auto frame = canvas->frame();
    const Point centre(frame.size.width / 2, frame.size.height / 2);
    canvas->setStickerImage(Image::imageWithCGImage(Bitmap::createFilled(40, 40, 0xff0000ff)));
    // The five stamps are 40 wide and only 4 apart, from 8 left of the centre to 8 right of it, so
    // each covers most of the others.
    for (int i = 0; i < 5; ++i)
        canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(centre.x - 8 + 4 * i, centre.y), false);
    settle();
    // A crowded new stamp opens the window; it closes by itself after 1.8 s.
    auto crowd = [&] {
        canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), Point(centre.x + 3, centre.y + 3), false);
    };
    crowd();
    EXPECT_TRUE(tool->smartTooltipLongpressCondition());
    // The two runs lie on either side of the limit: still open after 1.7 s, closed after 1.9 s.
    run(1.7);
    EXPECT_TRUE(tool->smartTooltipLongpressCondition());
    run(0.2);
    EXPECT_FALSE(tool->smartTooltipLongpressCondition());
    // Undo outside the window counts nothing.
    for (int i = 0; i < 3; ++i) {
        // The order matters: the undo comes while the previous window is closed, and the new stamp
        // then makes up for the one removed and opens a window that the 1.9 s let run out.
        tool->handleUndoButton();
        crowd();
        run(1.9);
    }
    EXPECT_EQ(smartTooltips(), 0);
    // Three undos inside windows: the hint follows the third, 0.18 s later.
    for (int i = 0; i < 3; ++i) {
        // Here the undo follows the crowded stamp with no time in between, so it falls within the
        // window.
        crowd();
        tool->handleUndoButton();
        if (i < 2) {
            // After the first two undos the wait closes the window and is much longer than the
            // hint's delay, so a hint that came too early would be seen. After the third there is
            // no wait, because its delay is measured next.
            run(1.9);
            EXPECT_EQ(smartTooltips(), 0);
        }
    }
    // Two runs of 0.1 s enclose the delay of 0.18 s: no hint at 0.1 s, one at 0.2 s.
    run(0.1);
    EXPECT_EQ(smartTooltips(), 0);
    run(0.1);
    ASSERT_EQ(smartTooltips(), 1);
    // A long press on a stamp retires the hint for good.
    tool->stickerCanvas_didEndLongpressHandlingLayer(canvas.get(), canvas->stickerLayers().back());
    EXPECT_FALSE(SPXTooltipManager::isEnableSmartTooltipStampLongpress());
}

}  // namespace
