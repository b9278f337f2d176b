// The tool hub on 320 x 568 (and a 600-point-wide screen): menu layout per mode, the opening glide,
// segment switching through the three phases with recording tools in the contract slots, absent
// tools, teleports, the beauty button and the Next button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorStageTestSupport.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "collage/SPXCollageController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "editor/SPXStaticController.h"
#include "editor/SPXStaticStageController.h"
#include "foundation/SPXSettings.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "support/TestSupport.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSegmentedControl.h"

using namespace editorstage;
using platform::ui::Application;
using platform::ui::EventInjector;

namespace spx_static_controller_test {

using Log = std::vector<std::string>;

// Starts one menu height below its shown place, at y 107 instead of 0. The switching test later
// expects the frame (0, 0, 320, 107), so only a hub that really moved the menu can pass.
class RecordingStampMenu : public SPXStampMenuViewContract {
public:
    RecordingStampMenu() : SPXStampMenuViewContract(Rect(0, 107, 320, 107)) {}
};

// Stands in the hub's stamp slot and writes each call it gets to a log shared with the canvas.
// Entries from tool and canvas land in one list, so the tests can check the order between them and
// not just the calls.
class RecordingStampTool : public SPXStaticStampController {
public:
    RecordingStampTool(const std::shared_ptr<SPXImageEditContext>& context,
                       const std::shared_ptr<SPXStaticCommonControlDelegate>& hub, std::shared_ptr<Log> log)
        : SPXStaticStampController(context, hub), log_(std::move(log)) {}
    std::shared_ptr<SPXStampMenuViewContract> stampMenuView() const override { return menu_; }
    // The menu goes in hidden, so a test that finds it visible after a switch knows that the hub
    // showed it.
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override {
        parent->addSubview(menu_);
        menu_->setHidden(true);
    }
    void handleEditMenuChanged() override { log_->push_back("stamp changed"); }
    void handleEditMenuPreprocessing() override { log_->push_back("stamp preprocessing"); }
    void updateUIForNewMark(bool show) override { log_->push_back(show ? "stamp mark on" : "stamp mark off"); }

private:
    std::shared_ptr<Log> log_;
    std::shared_ptr<RecordingStampMenu> menu_ = std::make_shared<RecordingStampMenu>();
};

// A hub whose stamp tool is a RecordingStampTool.
class RecordingStampHub : public SPXStaticController {
public:
    RecordingStampHub(std::int32_t mode, std::shared_ptr<Log> log) : SPXStaticController(mode), log_(std::move(log)) {}

protected:
    // shared_from_this needs a hub that a shared_ptr already owns, and a base constructor would
    // not reach this override. The tool must therefore be made after construction, which is why
    // makeHub builds the object first and calls init on it afterwards.
    std::shared_ptr<SPXStaticStampController> newStampController(
        const std::shared_ptr<SPXImageEditContext>& context) override {
        return std::make_shared<RecordingStampTool>(
            context, std::static_pointer_cast<SPXStaticController>(shared_from_this()), log_);
    }

private:
    std::shared_ptr<Log> log_;
};

// Covers the 408 points above the 160-point edit menu on the 568-point screen. Both overrides only
// log, so deselecting and allowing creation have no other effect here.
class RecordingCanvas : public SPXStickerCanvas {
public:
    explicit RecordingCanvas(std::shared_ptr<Log> log) : SPXStickerCanvas(Rect(0, 0, 320, 408)), log_(std::move(log)) {}
    void deselectLayer() override { log_->push_back("canvas deselect"); }
    void setIsCanCreate(bool canCreate) override { log_->push_back(canCreate ? "canvas create YES" : "canvas create NO"); }

private:
    std::shared_ptr<Log> log_;
};

class SPXStaticControllerTest : public EditorUITest {
protected:
    // Fills the context but makes no hub. Each test calls makeHub itself, after it has chosen the
    // mode, the screen size and whether the stamp tool records.
    void SetUp() override {
        EditorUITest::SetUp();
        editor = std::make_shared<RecordingEditor>();
        owner = std::make_shared<platform::ui::ViewController>();
        context = std::make_shared<SPXImageEditContext>();
        context->setEditViewDelegate(editor);
        context->setViewController(owner);
        context->stickerCanvas = std::make_shared<RecordingCanvas>(log);
    }

    // The hub goes first, while the context it was given is still filled; the context is cleared
    // after that and the base fixture closes last.
    void TearDown() override {
        hub.reset();
        context->clear();
        TapsyTracker::resetForTesting();
        EditorUITest::TearDown();
    }

    // The next hub's stamp tool records the hub's calls.
    void useRecordingStampTool() { recordingStampTool = true; }

    // Takes the window's bounds and the recording flag as they are now, so a screen change or
    // useRecordingStampTool must come before this call to have any effect.
    void makeHub(std::int32_t mode) {
        owner->view()->setFrame(window->bounds());
        window->addSubview(owner->view());
        // The static create names the base class and cannot build the recording subclass, so this
        // branch does construction and init by hand.
        if (recordingStampTool) {
            auto made = std::make_shared<RecordingStampHub>(mode, log);
            made->init(context);
            hub = made;
        } else {
            hub = SPXStaticController::create(context, mode);
        }
        hub->setupMenuView(owner->view());
    }

    // Frames are in the scrolling content's coordinates and do not change with the offset: segment
    // 9 stands at x 350 although the window on the menu is only 269 wide.
    Rect buttonFrame(int segment) const { return hub->mainMenu()->buttonAtSegmentIndex(segment)->frame(); }
    float menuOffset() const { return hub->mainMenu()->scrollMenuView()->contentOffset().x; }

    // The tap lands where the button is at the current scroll offset. At the opening offset of
    // 131, segment 3 (x 50) would lie at -81, off the screen, so tests let the glide finish first.
    // At offset 0, segment 7 is tapped at 250 + 5 = 255, inside the 269-point window, while its
    // middle at 275 would fall on the Next button.
    void tapSegment(int segment) {
        auto button = hub->mainMenu()->buttonAtSegmentIndex(segment);
        const Rect b = button->bounds();
        // Near its left edge: a button may run on under the Next button.
        EventInjector::tap(button->convertPoint_toView({b.minX() + 5, b.midY()}, nullptr), window);
    }

    // Created with the fixture because SetUp already hands it to the canvas. Tests empty it with
    // clear and never replace it, since the canvas and the tool hold the same pointer.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<RecordingEditor> editor;
    std::shared_ptr<platform::ui::ViewController> owner;
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<SPXStaticController> hub;
    bool recordingStampTool = false;
};

TEST_F(SPXStaticControllerTest, PhotoMenuScrollsOpensAt131AndGlidesBack) {
    makeHub(SPXStaticControllerEditModePhoto);
    EXPECT_EQ(hub->nextButtonWidth(), 51);
    // Eight segments, 2 to 9, at 50 points each make 400. The Next button takes 51 of the 320
    // points and leaves a 269-point window, so the content must scroll.
    EXPECT_EQ(hub->mainMenuContentWidth(), 400);
    EXPECT_EQ(hub->editMenuView()->frame(), Rect(0, 408, 320, 160));
    EXPECT_EQ(hub->nextButton()->frame(), Rect(269, 107, 51, 53));
    EXPECT_EQ(hub->mainMenu()->frame(), Rect(0, 107, 269, 53));
    for (int segment = 2; segment <= 9; ++segment)
        EXPECT_EQ(buttonFrame(segment), Rect(50.0f * static_cast<float>(segment - 2), 0, 50, 53)) << segment;
    // A segment that photo mode does not offer keeps an empty frame and takes no room in the row.
    EXPECT_EQ(buttonFrame(0), Rect());
    EXPECT_EQ(hub->mainMenu()->selectedSegmentIndex(), 3);
    EXPECT_EQ(hub->currentView(), hub->staticStageController()->menuView());
    // 400 - 269 = 131, the furthest the content can scroll: the menu opens at its right end and
    // then glides back to 0.
    EXPECT_FLOAT_EQ(menuOffset(), 131);

    hub->animateMainMenu();
    run(0.2);
    // Read at 0.2 s, ahead of the check at 0.5 s that the glide is over: the glide itself must not
    // bring up the left-scroll button, although it starts at 131, beyond the 50-point threshold.
    EXPECT_TRUE(hub->leftScrollButton()->isHidden());
    run(0.3);
    EXPECT_FLOAT_EQ(menuOffset(), 0);
    EXPECT_FALSE(hub->isMainMenuAnimating());

    // Dragged past 50 points, the left-scroll button shows; it scrolls back and counts.
    hub->mainMenu()->scrollMenuView()->setContentOffset({100, 0});
    EXPECT_FALSE(hub->leftScrollButton()->isHidden());
    hub->handleLeftScrollButton();
    run(0.5);
    EXPECT_FLOAT_EQ(menuOffset(), 0);
    EXPECT_TRUE(hub->leftScrollButton()->isHidden());
    EXPECT_EQ(clickCount("cmr_mnu", "scrolltoleft"), 1);
}

TEST_F(SPXStaticControllerTest, CollageBoardAndWideScreenLayouts) {
    struct Row {
        const char* name;
        float screenWidth;
        std::int32_t mode;
        float next, content, segment, offset;
        int firstSegment;
    };
    // In each row the window is the screen width less the Next button, and the offset is the
    // content less that window. Collage: 320 - 50 = 270 holds five segments of 54, offset 0.
    // Board: 350 - 269 = 81. Wide photo: 600 - 110 = 490 shared by eight segments, 61.25 each.
    const Row rows[] = {
        {"collage fills 270 without scrolling", 320, SPXStaticControllerEditModeCollage, 50, 270, 54, 0, 0},
        {"board opens 81 to the right", 320, SPXStaticControllerEditModeBoard, 51, 350, 50, 81, 3},
        {"wide photo does not scroll", 600, SPXStaticControllerEditModePhoto, 110, 490, 490.0f / 8, 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The screen and the window change before makeHub, which sizes the owner's view from the
        // window.
        useScreen(row.screenWidth, 568);
        window->setFrame(Rect(0, 0, row.screenWidth, 568));
        makeHub(row.mode);
        EXPECT_FLOAT_EQ(hub->nextButtonWidth(), row.next);
        EXPECT_FLOAT_EQ(hub->mainMenuContentWidth(), row.content);
        EXPECT_FLOAT_EQ(hub->segmentWidth(), row.segment);
        EXPECT_FLOAT_EQ(menuOffset(), row.offset);
        EXPECT_EQ(buttonFrame(row.firstSegment).origin.x, 0);
        // Segment 2, the beauty button, has a frame in photo mode only.
        EXPECT_EQ(buttonFrame(2).isEmpty(), row.mode != SPXStaticControllerEditModePhoto);
        // 60 is past the 50-point threshold at which the photo menu shows its left-scroll button,
        // so the button staying hidden in board mode is not just a matter of too short a scroll.
        hub->mainMenu()->scrollMenuView()->setContentOffset({60, 0});
        // Board mode never glides, so its left-scroll button never shows.
        if (row.mode == SPXStaticControllerEditModeBoard) { EXPECT_TRUE(hub->leftScrollButton()->isHidden()); }
        // The owner is shared by all rows, so its view leaves the window and the hub is dropped
        // before the next row builds its own.
        owner->view()->removeFromSuperview();
        hub.reset();
    }
}

TEST_F(SPXStaticControllerTest, SwitchingSegmentsRunsTheThreePhasesAndSlidesTheMenus) {
    useRecordingStampTool();
    makeHub(SPXStaticControllerEditModePhoto);
    hub->animateMainMenu();
    run(0.5);
    auto transformMenu = hub->staticStageController()->menuView();
    // Puts the transform menu in its shown state by hand, so that finding it hidden after the
    // switch proves that the switch hid it.
    transformMenu->setHidden(false);
    transformMenu->setFrame(Rect(0, 0, 320, 107));

    tapSegment(7);
    // Input is blocked as soon as the tap returns and must be free again 0.4 s later, so a second
    // tap cannot start another switch during the slide.
    EXPECT_TRUE(Application::sharedApplication().isIgnoringInteractionEvents());
    run(0.4);
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
    EXPECT_EQ(hub->currentSegment(), 7);
    EXPECT_EQ(hub->previousSegment(), 3);
    auto stampMenu = hub->staticStampController()->stampMenuView();
    EXPECT_EQ(hub->currentView(), stampMenu);
    EXPECT_EQ(stampMenu->frame(), Rect(0, 0, 320, 107));
    EXPECT_FALSE(stampMenu->isHidden());
    EXPECT_TRUE(transformMenu->isHidden());
    EXPECT_EQ(editor->count("resetZoomScale"), 1);
    EXPECT_EQ(editor->stageScales, (std::vector<float>{1.0f}));  // the transform tool left
    // Creation is allowed before the arriving tool hears of the change. Nothing is deselected,
    // because the segment being left is the transform tool.
    EXPECT_EQ(*log, (Log{"canvas create YES", "stamp changed"}));

    // Back to the transform tool: the stamp tool closes and deselects; creation is forbidden.
    log->clear();
    tapSegment(3);
    run(0.4);
    // The leaving tool closes first, then the canvas drops its selection, and only then is
    // creation forbidden. No "stamp changed" follows, since the stamp tool is not the one
    // arriving.
    EXPECT_EQ(*log, (Log{"stamp preprocessing", "canvas deselect", "canvas create NO"}));
    // This list is not cleared between the two switches, so together they may report just one edit
    // mode.
    EXPECT_EQ(editor->editModes, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(clickCount("cmr_mnu", "editcropbutton"), 1);

    // Tapping the selected segment again changes nothing.
    log->clear();
    tapSegment(3);
    run(0.4);
    EXPECT_TRUE(log->empty());
}

TEST_F(SPXStaticControllerTest, OnlyTheDecorationSegmentsLetATapCreateASticker) {
    makeHub(SPXStaticControllerEditModePhoto);
    hub->animateMainMenu();
    run(0.5);
    // The transform, filter and frame segments forbid creation; the others allow it.
    const std::pair<std::int32_t, const char*> cases[] = {{3, "canvas create NO"}, {4, "canvas create NO"},
                                                          {5, "canvas create YES"}, {6, "canvas create NO"},
                                                          {7, "canvas create YES"}, {9, "canvas create YES"}};
    for (const auto& [segment, expected] : cases) {
        SCOPED_TRACE(segment);
        log->clear();
        // Calls this one phase directly, without a tap or a slide, so one hub can run through all
        // the cases in a row.
        hub->preProcessing(segment);
        // Stops before back() is called on an empty log, which would be undefined. Only the last
        // entry is compared, because leaving a segment may log a deselect before it.
        ASSERT_FALSE(log->empty());
        EXPECT_EQ(log->back(), expected);
    }
}

TEST_F(SPXStaticControllerTest, TeleportSkipsTheZoomResetAndBringsTheButtonIntoView) {
    useRecordingStampTool();
    makeHub(SPXStaticControllerEditModePhoto);
    hub->animateMainMenu();
    run(0.5);
    hub->updateSelectedMainMenuIndexWithIndex(7);
    EXPECT_FALSE(hub->isTeleport());  // cleared at the end of the change
    run(0.5);
    EXPECT_EQ(hub->currentSegment(), 7);
    // The button ends at 300 and the window is 269 wide, so 300 - 269 = 31 is the smallest scroll
    // that shows it whole.
    EXPECT_EQ(editor->count("resetZoomScale"), 0);
    // The stamp button (250 ... 300) is brought inside the 269-point window.
    EXPECT_FLOAT_EQ(menuOffset(), 31);

    // A teleport to the segment already shown sends nothing and leaves the flag set.
    hub->updateSelectedMainMenuIndexWithIndex(7);
    EXPECT_TRUE(hub->isTeleport());
}

TEST_F(SPXStaticControllerTest, APinchIsCountedOnlyOnTheDecorationSegments) {
    useRecordingStampTool();
    makeHub(SPXStaticControllerEditModePhoto);
    hub->animateMainMenu();
    run(0.5);
    // Waits until the tracker is idle before reading its lines, then keeps the part of each pinch
    // line in front of ".pinch&", which is where the segment's own name is looked for.
    auto pinches = [] {
        auto tracker = TapsyTracker::sharedInstance();
        tracker->waitUntilIdleForTesting(5);
        std::vector<std::string> found;
        for (const auto& line : tracker->clickArray())
            if (const auto at = line.find(".pinch&"); at != std::string::npos) found.push_back(line.substr(0, at));
        return found;
    };
    hub->handlePinchGesture();
    EXPECT_TRUE(pinches().empty()) << "the opening segment counts none";
    hub->updateSelectedMainMenuIndexWithIndex(7);
    run(0.5);
    ASSERT_EQ(hub->currentSegment(), 7);
    hub->handlePinchGesture();
    const auto found = pinches();
    // The list covers both pinches, so a size of one also shows that the first, on the opening
    // segment, was not merely recorded late.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("cmr_stp"), std::string::npos) << found[0];
}

TEST_F(SPXStaticControllerTest, BeautyButtonOpensTheBeautyScreenWithoutChangingTheSegment) {
    // The new mark on segment 2 goes away once beauty has been used, and that is kept in the
    // settings; without the reset an earlier use could hide the mark before the tap.
    SPXSettings::resetForTesting();
    makeHub(SPXStaticControllerEditModePhoto);
    hub->animateMainMenu();
    run(0.5);
    EXPECT_FALSE(hub->isNewMarkHidden(2));
    tapSegment(2);
    run(0.1);
    EXPECT_EQ(editor->count("staticControllerdidSelectBeautyMenu"), 1);
    EXPECT_TRUE(SPXSettings::isUnifiedBeautyUsed());
    EXPECT_TRUE(hub->isNewMarkHidden(2));
    // The button's selected look is separate from the current segment: button 2 is lit while
    // segment 3 stays current, and it stays lit until setBeautyButtonSelected(false) is called.
    EXPECT_EQ(hub->currentSegment(), 3);
    EXPECT_TRUE(hub->mainMenu()->buttonAtSegmentIndex(2)->isSelected());
    hub->setBeautyButtonSelected(false);
    EXPECT_FALSE(hub->mainMenu()->buttonAtSegmentIndex(2)->isSelected());
}

TEST_F(SPXStaticControllerTest, NextButtonAndMenuServices) {
    useRecordingStampTool();
    makeHub(SPXStaticControllerEditModePhoto);
    const Rect b = hub->nextButton()->bounds();
    EventInjector::tap(hub->nextButton()->convertPoint_toView({b.midX(), b.midY()}, nullptr), window);
    run(0.1);
    EXPECT_EQ(editor->count("handleNext"), 1);

    // One call has two effects: the hub shows its own mark on the segment and passes the state on
    // to the tool of that segment.
    hub->setNewMark_isShow(7, true);
    EXPECT_FALSE(hub->isNewMarkHidden(7));
    EXPECT_EQ(log->back(), "stamp mark on");

    // The second argument tells whether the menu is shown: false parks it one screen width to the
    // left, true brings it back to 0. Both frames are read with no time run, so the final frame
    // must be set by the time the call returns.
    hub->transitMainMenuHorizontal_show(true, false);
    EXPECT_EQ(hub->editMenuView()->frame().origin.x, -320);
    hub->transitMainMenuHorizontal_show(false, true);
    EXPECT_EQ(hub->editMenuView()->frame().origin.x, 0);

    hub->enableEventForRotaition(false);
    EXPECT_FALSE(hub->editMenuView()->isUserInteractionEnabled());
    // The rotate button is checked apart from the menu around it, because the hub has to switch it
    // off as well and not rely on its parent refusing touches.
    EXPECT_FALSE(hub->staticStageController()->menuView()->rotateButton()->isUserInteractionEnabled());
    hub->enableEventForRotaition(true);
    EXPECT_TRUE(hub->staticStageController()->menuView()->resetButton()->isUserInteractionEnabled());
}

}  // namespace spx_static_controller_test
using namespace spx_static_controller_test;

// Segment 9 with the real text tool: its menu comes in, the hub switches the Color and Font
// buttons with the selection, and leaving the segment takes the menu away.
TEST_F(SPXStaticControllerTest, TextSegmentShowsTheRealTextMenu) {
    makeHub(SPXStaticControllerEditModePhoto);
    hub->animateMainMenu();
    run(0.5);
    hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
    run(0.4);
    EXPECT_EQ(hub->currentSegment(), SPXEditMenuSegmentText);
    auto tool = std::dynamic_pointer_cast<SPXStaticTextController>(hub->staticTextController());
    // Stops the test if the slot is empty or holds another kind of tool, before the pointer is
    // used.
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    ASSERT_TRUE(menu);
    EXPECT_EQ(hub->currentView(), menu);
    EXPECT_FALSE(menu->isHidden());
    // With no text selected, the menu comes in with its color button off.
    EXPECT_FALSE(menu->colorButton()->isEnabled());

    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, true);
    EXPECT_TRUE(menu->colorButton()->isEnabled());
    EXPECT_TRUE(menu->fontButton()->isEnabled());
    // This type covers the color and font buttons only; the wrapped color button must stay off
    // when they go on.
    EXPECT_FALSE(menu->colorButtonWrap()->isEnabled());
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, false);
    EXPECT_FALSE(menu->fontButton()->isEnabled());

    hub->updateSelectedMainMenuIndexWithIndex(3);
    run(0.4);
    EXPECT_EQ(hub->currentSegment(), 3);
    EXPECT_NE(hub->currentView(), menu);
}

// The editor lets go of the memory kept for more full-size pictures when it goes.
TEST(SPXStaticControllerMemoryTest, AClosedEditorLetsGoOfThePicturesMemory) {
    // The pool is shared by the whole process, so the test checks for at least one block's worth
    // of idle bytes and does not assume that it starts empty.
    auto& pool = platform::graphics::PixelMemoryPool::shared();
    auto editor = std::make_shared<SPXStaticController>(0);
    { auto block = pool.acquire(platform::graphics::PixelMemoryPool::kMinimumPooledBytes); }
    // The block went back to the pool at the closing brace and is now idle. Without this check the
    // final zero would also pass if the pool had kept nothing at all.
    ASSERT_GE(pool.statistics().idleBytes, platform::graphics::PixelMemoryPool::kMinimumPooledBytes);
    // Drops the only owner, so the destructor runs here, and it must empty the pool even for an
    // editor that was never given a context through init.
    editor.reset();
    EXPECT_EQ(pool.statistics().idleBytes, 0u);
}
