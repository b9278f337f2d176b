// The steps the stamp and text tools share, in the editor with both real tools: new layers tagged
// by the canvas's kind move the main menu, undo follows the restored layer's kind, and both tools
// show the z-order buttons for their selected layer.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "ui/SPXSmartTooltip.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::ui::Application;

namespace spx_static_sticker_controller_test {

// A grid of one photo slot: the rectangle holds a photo whose slot centre is its centre.
class GridWithOnePhoto : public SPXCollageGridCanvas {
public:
    // The photo rectangle uses the same coordinates as the canvas, whose 320 by 320 frame starts
    // at the origin, so presses can be compared with it without conversion.
    explicit GridWithOnePhoto(platform::graphics::Rect photo)
        : SPXCollageGridCanvas(platform::graphics::Rect(0, 0, 320, 320)), photo_(photo) {}
    // Returns the centre of the slot, not the touched point: with a slot spanning 100 to 200 both
    // ways, a press at (120, 120) yields (150, 150). A press outside the photo yields no value,
    // which stands for no slot under the finger.
    std::optional<Point> photoSlotPositionFromGestureRecognizer(
        const platform::ui::GestureRecognizer& recognizer) const override {
        const Point at = recognizer.locationInView(this);
        if (!photo_.contains(at)) return std::nullopt;
        return Point(photo_.origin.x + photo_.size.width / 2, photo_.origin.y + photo_.size.height / 2);
    }
    // Both handlers only count their calls, so a test can tell which kind of gesture reached the
    // grid, and how often, without the grid reacting to it.
    void handleLongpressGesture(platform::ui::GestureRecognizer&) override { ++longPresses; }
    void handlePanGesture(platform::ui::GestureRecognizer&) override { ++pans; }
    int longPresses = 0;
    int pans = 0;

private:
    platform::graphics::Rect photo_;
};

// A recogniser pressed at a fixed point of any view (the sticker canvas and the grid share
// their coordinates here).
template <class Base>
class PressAt : public Base {
public:
    explicit PressAt(Point at) : at_(at) {}
    // The view argument is ignored, so the same point comes back whichever view asks. That holds
    // only while the canvas and the grid share an origin and scale.
    Point locationInView(const platform::ui::View*) const override { return at_; }

private:
    Point at_;
};

// Builds a complete editor for each test and keeps direct handles to the hub, both tools, the
// canvas and the layer manager. Tests drive these objects directly and call settle() before
// checking anything that may finish on the run loop.
class SPXStaticStickerControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before the editor is created, so that work the editor schedules
        // while starting up is already timed by it.
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        SPXPostTextHistory::sharedHistory()->setUserHash("snapora");
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        editor = std::make_shared<SPXImageEditViewController>();
        editor->init();
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
        editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
        window->setRootViewController(editor);
        // The tools, canvas and manager are fetched only after the view has loaded and its pending
        // work has run, so the handles below are taken from an editor that has finished starting.
        editor->loadViewIfNeeded();
        settle();
        hub = editor->staticController();
        stamp = std::dynamic_pointer_cast<SPXStaticStampController>(hub->staticStampController());
        text = std::dynamic_pointer_cast<SPXStaticTextController>(hub->staticTextController());
        canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(editor->editContext()->stickerCanvas);
        manager = std::dynamic_pointer_cast<SPXStickerManager>(editor->editContext()->stickerManager);
        // A cast to the wrong type gives null, so this also proves that the editor uses the real
        // tools. A fatal failure in SetUp makes gtest skip the test body, which may therefore use
        // all four pointers unchecked.
        ASSERT_TRUE(stamp && text && canvas && manager);
    }
    // The fixture's references to the editor and window are dropped before the process-wide state
    // is reset. The resets keep stored history, animations, queued work and the clock from leaking
    // into the next test.
    void TearDown() override {
        editor.reset();
        window.reset();
        SPXPostTextHistory::resetSharedHistoryForTesting();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    void settle() {
        platform::dispatch::RunLoop::main().runFor(1.0);
        // The condition is never true, so this wait can only end through its 0.3 limit. It sits
        // between two plain runs so that work queued by earlier work also gets a turn.
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.3);
        platform::dispatch::RunLoop::main().runFor(0.5);
    }
    // Settling here lets a menu change finish before the caller places a layer or reads the
    // current segment.
    void segment(SPXEditMenuSegment index) {
        hub->updateSelectedMainMenuIndexWithIndex(index);
        settle();
    }
    static std::shared_ptr<Image> square(std::uint32_t argb) {
        return Image::imageWithCGImage(Bitmap::createFilled(60, 60, argb));
    }
    // Stages a layer of the given kind and lets the canvas create it, as the menus do.
    std::shared_ptr<platform::ui::Layer> place(int kind, std::uint32_t argb, Point at) {
        auto image = square(argb);
        // The kind has to be staged before the layer is created, because the creation call below
        // receives only an image, a point and the animation flag. The brush branch stages just a
        // number, so its picture arrives with the creation call.
        if (kind == SPXStickerLayerKindText)
            canvas->updateWithTextStamp_textImage(600001, image);
        else if (kind == SPXStickerLayerKindBrushStamp)
            canvas->updateWithBrushStamp(77);
        else
            canvas->updateWithPhotoStamp(image);
        canvas->createNewLayerWithImage_atPoint_animation(image, at, false);
        settle();
        // Relies on the canvas selecting a layer it has just created. The result is null when
        // nothing is selected, so callers that use the layer assert it first.
        return canvas->selectingLayer();
    }
    // A missing helper or a view that was never built counts as not shown, the same as a hidden
    // one. A false result alone therefore doesn't prove that the buttons existed.
    bool zButtonsShown(const SPXStaticStickerController& tool) const {
        auto view = tool.layerZPositionHelper() ? tool.layerZPositionHelper()->layerZPositionButtonView() : nullptr;
        return view && !view->isHidden();
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXImageEditViewController> editor;
    std::shared_ptr<SPXStaticController> hub;
    std::shared_ptr<SPXStaticStampController> stamp;
    std::shared_ptr<SPXStaticTextController> text;
    std::shared_ptr<SPXStickerCanvas> canvas;
    std::shared_ptr<SPXStickerManager> manager;
};

TEST_F(SPXStaticStickerControllerTest, NewLayersAreTaggedByKindMoveTheMenuAndAreOneUndoStepEach) {
    // In each row the starting segment differs from the expected one, so a menu that failed to
    // move would be noticed.
    struct Case {
        SPXEditMenuSegment from;
        int kind;
        std::string_view type;
        SPXEditMenuSegment to;
        int kindAfter;
    };
    // A brush stamp counts as a stamp; each kind pulls the main menu to its own segment.
    const Case cases[] = {
        {SPXEditMenuSegmentText, SPXStickerLayerKindStamp, A::kTypeStamp, SPXEditMenuSegmentStamp, 0},
        {SPXEditMenuSegmentStamp, SPXStickerLayerKindText, A::kTypeText, SPXEditMenuSegmentText, 2},
        {SPXEditMenuSegmentText, SPXStickerLayerKindBrushStamp, A::kTypeStamp, SPXEditMenuSegmentStamp, 0},
    };
    // The step is added before use, so the three layers land at x = 120, 160 and 200. They stay on
    // one canvas, and the history keeps growing from row to row.
    float x = 80;
    for (const auto& c : cases) {
        segment(c.from);
        // Read after the segment switch, so that only the placement can account for the single
        // extra step expected below.
        const auto before = manager->layerHistoryCount();
        auto layer = place(c.kind, 0xffff0000, Point(x += 40, 120));
        ASSERT_TRUE(layer) << c.type;
        EXPECT_EQ(A::type(*layer), c.type);
        // The brush row expects 0, the same as the plain stamp row: the canvas reports the kind of
        // the finished layer, not the brush kind that was staged.
        EXPECT_EQ(canvas->currentLayerType(), c.kindAfter) << c.type;
        EXPECT_EQ(hub->getCurrentControlMode(), c.to) << c.type;
        EXPECT_EQ(manager->layerHistoryCount(), before + 1) << c.type;
    }
}

TEST_F(SPXStaticStickerControllerTest, UndoSelectsWhatIsLeftAndFollowsItsKind) {
    segment(SPXEditMenuSegmentText);
    auto textLayer = place(SPXStickerLayerKindText, 0xff00ff00, Point(100, 100));
    auto stampLayer = place(SPXStickerLayerKindStamp, 0xffff0000, Point(200, 150));
    ASSERT_TRUE(textLayer && stampLayer);
    // Confirms that the menu really is on the stamp segment, otherwise the return to text after
    // the undo would prove nothing.
    ASSERT_EQ(hub->getCurrentControlMode(), SPXEditMenuSegmentStamp);

    // Undoing the stamp leaves the text layer, which takes the menu back to the text segment.
    stamp->handleUndoButton();
    settle();
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);
    ASSERT_TRUE(canvas->selectingLayer());
    EXPECT_EQ(A::type(*canvas->selectingLayer()), A::kTypeText);
    EXPECT_EQ(hub->getCurrentControlMode(), SPXEditMenuSegmentText);

    // The text tool undoes through the same step: the canvas is empty again.
    text->handleUndoButton();
    settle();
    EXPECT_TRUE(canvas->stickerLayers().empty());
    EXPECT_FALSE(canvas->selectingLayer());
}

TEST_F(SPXStaticStickerControllerTest, BothToolsShowTheZOrderButtonsOfTheSelectedLayer) {
    segment(SPXEditMenuSegmentText);
    place(SPXStickerLayerKindText, 0xff00ff00, Point(100, 100));
    EXPECT_TRUE(zButtonsShown(*text));
    // Deselecting while the text segment stays chosen shows that the buttons depend on the
    // selection and not just on the active tool.
    canvas->deselectLayer();
    settle();
    EXPECT_FALSE(zButtonsShown(*text));

    segment(SPXEditMenuSegmentStamp);
    place(SPXStickerLayerKindStamp, 0xffff0000, Point(200, 150));
    EXPECT_TRUE(zButtonsShown(*stamp));
    ASSERT_TRUE(stamp->layerZPositionHelper()->layerZPositionButtonView());
    EXPECT_EQ(stamp->layerZPositionHelper()->layerZPositionButtonView()->tag(),
              SPXStaticStickerController::kLayerZPositionButtonViewTag);
    // Leaving the tool hides them.
    segment(SPXEditMenuSegmentText);
    ASSERT_EQ(hub->getCurrentControlMode(), SPXEditMenuSegmentText);
    EXPECT_FALSE(zButtonsShown(*stamp));
}

TEST_F(SPXStaticStickerControllerTest, APressNearerToAGridPhotoThanToAnyStickerGoesToTheGrid) {
    using platform::ui::GestureRecognizerState;
    segment(SPXEditMenuSegmentStamp);
    // The test calls the delegate method itself, so it first checks that the canvas would call
    // this same tool. The cast picks out the delegate base inside the tool, whose address may
    // differ from the tool's own.
    ASSERT_EQ(canvas->delegate().get(), static_cast<SPXStickerCanvasDelegate*>(stamp.get()));

    // Without a grid (an ordinary photo) the tool never takes a gesture.
    auto plain = std::make_shared<PressAt<platform::ui::PanGestureRecognizer>>(Point(150, 150));
    plain->setState(GestureRecognizerState::Began);
    // The answer is optional, and the fallback is always the opposite of what is expected: true
    // here, false where a handover is wanted. A tool that gives no answer thus fails the check.
    EXPECT_FALSE(stamp->stickerCanvas_didHandlingGesture(canvas.get(), *plain).value_or(true));

    // A photo slot 100..200 (centre 150, 150) and a stamp over its top-left part at (110, 110).
    auto grid = std::make_shared<GridWithOnePhoto>(platform::graphics::Rect(100, 100, 100, 100));
    grid->attachToEditContext(*editor->editContext());
    place(SPXStickerLayerKindStamp, 0xffff0000, Point(110, 110));
    ASSERT_TRUE(canvas->selectingLayer());

    struct Case {
        const char* what;
        Point at;
        bool deselect;
        bool toGrid;
    };
    // Distances decide the unselected rows. From the stamp at (110, 110) and the slot centre at
    // (150, 150), the press at (120, 120) is about 14 and 42 away, while (138, 138) is about 40
    // and 17 away. That second point is used twice, so only the selection differs. The selected
    // row must come first, since later rows deselect and nothing selects the stamp again.
    const Case cases[] = {
        {"a selected sticker keeps every press", Point(138, 138), false, false},
        {"outside every photo slot", Point(250, 250), true, false},
        {"on the photo and the stamp, nearer to the stamp", Point(120, 120), true, false},
        {"on the photo and the stamp, nearer to the photo", Point(138, 138), true, true},
        {"on the photo alone (no sticker counts as the origin)", Point(190, 190), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.deselect) canvas->deselectLayer();
        segment(SPXEditMenuSegmentStamp);
        // Cleared for each row, so the expected count is 1 or 0 for that row alone and not a
        // running total.
        grid->pans = grid->longPresses = 0;
        // Gestures are switched on again before each press, so no row depends on the state the
        // previous one left behind.
        canvas->setGesturesEnabled(true);
        auto pan = std::make_shared<PressAt<platform::ui::PanGestureRecognizer>>(c.at);
        pan->setState(GestureRecognizerState::Began);
        EXPECT_EQ(stamp->stickerCanvas_didHandlingGesture(canvas.get(), *pan).value_or(false), c.toGrid);
        EXPECT_EQ(stamp->isCollageGridCanvasHandling(), c.toGrid);
        EXPECT_EQ(grid->pans, c.toGrid ? 1 : 0);
    }

    // The grid keeps a handed-over pan after its beginning.
    auto pan = std::make_shared<PressAt<platform::ui::PanGestureRecognizer>>(Point(140, 140));
    grid->pans = 0;
    pan->setState(GestureRecognizerState::Began);
    EXPECT_TRUE(stamp->stickerCanvas_didHandlingGesture(canvas.get(), *pan).value_or(false));
    pan->setState(GestureRecognizerState::Changed);
    ASSERT_EQ(pan->state(), GestureRecognizerState::Changed);
    EXPECT_TRUE(stamp->stickerCanvas_didHandlingGesture(canvas.get(), *pan).value_or(false));
    // One call for the beginning and one for the change: the tool passes on each phase, not just
    // the first.
    EXPECT_EQ(grid->pans, 2);
    EXPECT_EQ(grid->longPresses, 0);

    // A long press begun on the photo goes to the grid's long-press handling.
    canvas->setGesturesEnabled(true);
    auto press = std::make_shared<PressAt<platform::ui::LongPressGestureRecognizer>>(Point(190, 190));
    press->setMinimumPressDuration(0);
    press->setState(GestureRecognizerState::Began);
    // Makes sure the recogniser accepted the state, so that a failure below points at the routing
    // and not at the recogniser.
    ASSERT_EQ(press->state(), GestureRecognizerState::Began);
    EXPECT_TRUE(stamp->stickerCanvas_didHandlingGesture(canvas.get(), *press).value_or(false));
    EXPECT_EQ(grid->longPresses, 1);
    // Once the grid is gone from the record, the tool keeps its gestures again.
    auto& context = *editor->editContext();
    context.collageGridCanvas.reset();
    context.collageGridPhotoSlotAt = nullptr;
    context.collageGridHandleGesture = nullptr;
    // This recogniser presses the very centre of the former slot, as near to the photo as a press
    // can be, so the refusal comes from the grid being gone and not from distance.
    plain->setState(GestureRecognizerState::Began);
    EXPECT_FALSE(stamp->stickerCanvas_didHandlingGesture(canvas.get(), *plain).value_or(true));
}

}  // namespace spx_static_sticker_controller_test
using namespace spx_static_sticker_controller_test;

// The stamp tool's delayed hint is aimed where the sticker base cancels the tool's requests when
// it goes (the base is the tool's second base, at another address than the tool itself).
TEST_F(SPXStaticStickerControllerTest, TheStickerBaseCancelsTheStampToolsDelayedHint) {
    segment(SPXEditMenuSegmentStamp);
    // Counts the hints in a view and everything beneath it. It is a std::function because the
    // lambda calls itself by name, which a variable declared with auto could not do here.
    const std::function<int(const std::shared_ptr<platform::ui::View>&)> tooltips = [&](const auto& view) {
        int found = std::dynamic_pointer_cast<SPXSmartTooltip>(view) ? 1 : 0;
        for (const auto& sub : view->subviews()) found += tooltips(sub);
        return found;
    };
    // Unlike place(), this doesn't settle, since that would run the loop past the hint's delay
    // before the test could look or cancel.
    auto dropStampWithHintDue = [&](float x) {
        SPXTooltipManager::setEnableSmartTooltipStampDetail();
        // The stored count is written before every drop, so the second drop starts from the same
        // conditions as the first and its missing hint can't be blamed on a changed count.
        platform::foundation::UserDefaults::standardUserDefaults().setInteger(4, "SPXSmartTooltipStampDetailCountKey");
        auto image = square(0xff00ff00);
        canvas->updateWithPhotoStamp(image);
        canvas->createNewLayerWithImage_atPoint_animation(image, Point(x, 120), false);
    };
    auto& loop = platform::dispatch::RunLoop::main();
    dropStampWithHintDue(120);
    // This first round is the control: it shows that 0.3 is long enough for the hint to appear,
    // which gives meaning to its absence after the same wait below.
    loop.runFor(0.3);
    ASSERT_EQ(tooltips(editor->view()), 1) << "no hint for the new stamp";
    stamp->removeSmartTooltipStampDetail();
    loop.runFor(0.5);
    // No hint may remain from the first round, or the final count of zero could not be tied to the
    // cancelled request.
    ASSERT_EQ(tooltips(editor->view()), 0);

    dropStampWithHintDue(160);
    // What the sticker base's destructor cancels.
    loop.cancelPreviousPerformRequests(static_cast<const SPXStaticStickerController*>(stamp.get()));
    // The cancel came before the loop ran, while the request was still waiting. It matches only if
    // the request was aimed at the address of the sticker base, which is what the cast passes.
    loop.runFor(0.3);
    EXPECT_EQ(tooltips(editor->view()), 0) << "the hint outlived the cancel";
}
