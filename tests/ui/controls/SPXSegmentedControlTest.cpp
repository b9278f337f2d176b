// The segmented control under injected taps and drags: one value-changed per change of the
// selection, touch-up-inside for the selected segment, the owner's layout choice, new marks and
// warning views by tag, and the beauty button that is counted and reported later.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewTestSupport.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSegmentedControl.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace spx_segmented_control_test {

// Counts the reports of the beauty button and keeps the selection the control had at the moment of
// the call, so a test can tell whether the tap had already moved it.
class BeautyDelegate : public SPXSegmentedControlDelegate {
public:
    void segmentedControlDidTapBeauty(SPXSegmentedControl& control) override {
        ++calls;
        selectedAtCall = control.selectedSegmentIndex();
    }
    int calls = 0;
    // Starts at -2 because -1 is a real answer, the control's value for no selection; a delegate
    // that was never called stays distinguishable.
    int selectedAtCall = -2;
};

// Gives the tests one laid-out control in the window. Both targets append to the same list, so
// comparing that list with an exact expected one proves the order and also that nothing else was
// sent.
class SPXSegmentedControlTest : public viewtest::UITest {
protected:
    // The tracker is a shared instance, so clicks left in it by one test would be added to the
    // count of a later one.
    void TearDown() override {
        TapsyTracker::resetForTesting();
        UITest::TearDown();
    }

    // A 320 x 44 control at y 100 with three segments, recording its control events.
    std::shared_ptr<SPXSegmentedControl> makeControl(int segments = 3) {
        auto control = SPXSegmentedControl::create(Rect(0, 100, 320, 44));
        window->addSubview(control);
        // Both handlers capture the fixture, not the control, so they add no reference that would
        // keep the control alive.
        control->addTarget_action_forControlEvents({}, "changed:", [this](Control&, Event*) {
            events.push_back("changed");
        }, kControlEventValueChanged);
        control->addTarget_action_forControlEvents({}, "up:", [this](Control&, Event*) { events.push_back("up"); },
                                                   kControlEventTouchUpInside);
        // The targets are in place before the segments are made, so an event sent while building
        // them would be recorded too.
        control->setNumberOfSegments(segments);
        // Gives the buttons their frames now; centerOf would otherwise compute tap points from
        // buttons that have not been placed.
        control->layoutIfNeeded();
        return control;
    }

    // The frame is in the coordinates of the button's superview, the scroll view, so the
    // conversion starts there; nullptr as the target means window coordinates. With three
    // segments, button 1 spans x 107 to 214 and has its middle at (160.5, 22), which becomes
    // (160.5, 122) in the window while the content is not scrolled. The index must name an
    // existing segment, since the button is used without a check.
    static Point centerOf(const SPXSegmentedControl& control, int index) {
        auto button = control.buttonAtSegmentIndex(index);
        const Rect frame = button->frame();
        return button->superview()->convertPoint_toView({frame.midX(), frame.midY()}, nullptr);
    }

    // Reads the buttons' own state rather than the control's index. The two can differ, so the
    // tests check both.
    static std::vector<bool> selectedFlags(const SPXSegmentedControl& control) {
        std::vector<bool> flags;
        for (const auto& button : control.buttons()) flags.push_back(button->isSelected());
        return flags;
    }

    std::vector<std::string> events;
};

}  // namespace spx_segmented_control_test
using namespace spx_segmented_control_test;

TEST_F(SPXSegmentedControlTest, NewControlIsEmpty) {
    auto control = SPXSegmentedControl::create(Rect(0, 0, 320, 44));
    EXPECT_EQ(control->numberOfSegments(), 0);
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    EXPECT_EQ(control->buttonAtSegmentIndex(0), nullptr);
    EXPECT_EQ(control->scrollMenuView(), nullptr);
    EXPECT_FALSE(control->buttonsFrameValid());
    control->layoutIfNeeded();  // nothing to lay out
    // With no segment there is no mark to ask, and the answer is false. A false result therefore
    // means a visible mark only when the segment exists.
    EXPECT_FALSE(control->isNewMarkHidden(0));
}

TEST_F(SPXSegmentedControlTest, SegmentsAreTaggedButtonsInAScrollViewWithHiddenNewMarks) {
    auto control = makeControl();
    ASSERT_EQ(control->numberOfSegments(), 3);
    auto scroll = control->scrollMenuView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->frame(), Rect(0, 0, 320, 44));
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_TRUE(scroll->canCancelContentTouches());
    // On 8.x the scroll view holds the buttons' touches back until a tap is certain.
    std::vector<std::shared_ptr<GestureRecognizer>> taps;
    // The scroll view can carry recognizers of other kinds, such as the one for panning, so the
    // list is narrowed to taps before counting.
    for (const auto& recognizer : scroll->gestureRecognizers())
        if (std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer)) taps.push_back(recognizer);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_TRUE(taps[0]->delaysTouchesBegan());

    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        auto button = control->buttonAtSegmentIndex(index);
        ASSERT_TRUE(button);
        EXPECT_EQ(button, control->textButtonAtSegmentIndex(index));
        EXPECT_EQ(button->tag(), index);
        EXPECT_EQ(button->buttonType(), ButtonType::Custom);
        EXPECT_TRUE(button->isExclusiveTouch());
        EXPECT_EQ(button->superview(), std::static_pointer_cast<View>(scroll));
        // A mark's tag is the segment index plus 100, so segment 2 has mark 102. The offset keeps
        // marks apart from the buttons, whose tags are the plain indexes.
        auto mark = button->viewWithTag(index + 100);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->frame(), Rect(0, 0, 23, 23));
        EXPECT_TRUE(control->isNewMarkHidden(index));
    }
    EXPECT_EQ(control->buttonAtSegmentIndex(3), nullptr);
    // The cast turns -1 into the largest std::size_t, so a caller's negative index has to fail the
    // upper bound check and give nullptr.
    EXPECT_EQ(control->buttonAtSegmentIndex(static_cast<std::size_t>(-1)), nullptr);
    EXPECT_TRUE(events.empty());
}

// A tap gives one of two events, never both in these steps: "changed" when it moves the selection,
// "up" when the segment was already selected. The exact list comparisons would fail on an extra
// event.
TEST_F(SPXSegmentedControlTest, TappingSegmentsSendsOneValueChangedPerChange) {
    auto control = makeControl();
    EventInjector::tap(centerOf(*control, 1));
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
    EXPECT_EQ(selectedFlags(*control), (std::vector<bool>{false, true, false}));

    // The selected segment again: touch-up-inside only.
    events.clear();
    EventInjector::tap(centerOf(*control, 1));
    EXPECT_EQ(events, std::vector<std::string>{"up"});
    EXPECT_EQ(selectedFlags(*control), (std::vector<bool>{false, true, false}));

    events.clear();
    EventInjector::tap(centerOf(*control, 2));
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    EXPECT_EQ(selectedFlags(*control), (std::vector<bool>{false, false, true}));
}

TEST_F(SPXSegmentedControlTest, DragStartingOnASegmentScrollsInsteadOfSelecting) {
    auto control = makeControl();
    // The control leaves the content size to its owner, so the test sets one twice as wide as the
    // 320 point control. Without it there would be no distance to scroll.
    control->scrollMenuView()->setContentSize({640, 44});
    const Point start = centerOf(*control, 1);
    EventInjector::drag(start, {start.x - 150, start.y}, 0.3);
    // Lets the scrolling settle and gives a late selection the time to show up, so the empty event
    // list below means something.
    run(1);
    // Dragging the finger left moves the content left, which makes the horizontal offset grow.
    EXPECT_GT(control->scrollMenuView()->contentOffset().x, 0);
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    EXPECT_TRUE(events.empty());
}

TEST_F(SPXSegmentedControlTest, ProgrammaticSelection) {
    auto control = makeControl();
    // Begins from a real selection, so that going to -1 in the first step is a change and has to
    // send an event.
    control->setSelectedSegmentIndex(0);
    events.clear();

    struct Step {
        const char* name;
        bool silent;
        int index;
        std::vector<bool> selected;
        std::vector<std::string> events;
    };
    // The rows form a chain: each starts from the selection the row before it left, so their order
    // matters. The fourth row tests an unchanged index only because the third ended at -1, and the
    // second 5 gives "up" only because the first 5 was stored.
    const Step steps[] = {
        {"none, with an event", false, -1, {false, false, false}, {"changed"}},
        {"silently", true, 1, {false, true, false}, {}},
        {"none, silently", true, -1, {false, false, false}, {}},
        {"the same, silently: nothing", true, -1, {false, false, false}, {}},
        {"beyond the segments is stored", false, 5, {false, false, false}, {"changed"}},
        {"again beyond: touch-up only", false, 5, {false, false, false}, {"up"}},
        {"from beyond back to a segment", false, 2, {false, false, true}, {"changed"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        events.clear();
        if (step.silent)
            control->setSelectedSegmentIndexWithNoEvent(step.index);
        else
            control->setSelectedSegmentIndex(step.index);
        // An index past the end is kept as given: after 5 with three segments the control answers
        // 5 while no button is selected.
        EXPECT_EQ(control->selectedSegmentIndex(), step.index);
        EXPECT_EQ(selectedFlags(*control), step.selected);
        EXPECT_EQ(events, step.events);
    }
}

TEST_F(SPXSegmentedControlTest, ControlLaysOutEqualButtonsUnlessTheOwnerPlacesThem) {
    auto control = makeControl();
    // A third of 320 is 106.67, which becomes a whole 107, so the buttons start at 0, 107 and 214.
    // The last one ends at 321, one point past the control.
    const float expectedX[] = {0, 107, 214};
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(control->buttonAtSegmentIndex(index)->frame(), Rect(expectedX[index], 0, 107, 44)) << index;

    // From here on the owner's frames count. Without this flag the next layout would put button 1
    // back at x 107 with the full height.
    control->setSegmentedControlButtonFrameValid(true);
    control->buttonAtSegmentIndex(1)->setFrame(Rect(150, 2, 60, 40));
    // Marks the layout as outdated; otherwise layoutIfNeeded could return without doing anything
    // and the unchanged frame would prove nothing.
    control->setNeedsLayout();
    control->layoutIfNeeded();
    EXPECT_EQ(control->buttonAtSegmentIndex(1)->frame(), Rect(150, 2, 60, 40));
    // The control leaves the scroll view's size to its owner.
    EXPECT_EQ(control->scrollMenuView()->contentSize(), Size{});
}

TEST_F(SPXSegmentedControlTest, NewMarksAndWarningViewsAreFoundByTag) {
    auto control = makeControl();
    control->setNewMark_isShow(1, true);
    EXPECT_FALSE(control->isNewMarkHidden(1));
    EXPECT_TRUE(control->isNewMarkHidden(0));
    control->setNewMark_isShow(1, false);
    EXPECT_TRUE(control->isNewMarkHidden(1));

    // Without an owner's warning view nothing changes and nothing is added.
    auto button = control->buttonAtSegmentIndex(1);
    const auto before = button->subviews().size();
    control->setWarningIcon_isShow(1, true);
    EXPECT_EQ(button->subviews().size(), before);
    // Warning views are looked up by the index plus 200, so 201 belongs to segment 1. Unlike the
    // new marks, they are not created by the control.
    EXPECT_EQ(button->viewWithTag(201), nullptr);

    auto warning = std::make_shared<View>(Rect(80, 0, 20, 20));
    warning->setTag(201);
    // Starts hidden, so that the show call below has a visible effect to check.
    warning->setHidden(true);
    button->addSubview(warning);
    control->setWarningIcon_isShow(1, true);
    EXPECT_FALSE(warning->isHidden());
    control->setWarningIcon_isShow(1, false);
    EXPECT_TRUE(warning->isHidden());

    // Indexes outside the segments do nothing.
    control->setNewMark_isShow(7, true);
    control->setWarningIcon_isShow(-1, true);
    // Segment 7 has no mark, and the answer for that is false, as in an empty control. It does not
    // say that a mark was shown.
    EXPECT_FALSE(control->isNewMarkHidden(7));
}

// Segment 2 gets the separate placement even though setupBeautyButtonAtIndex is not called here,
// so the placement does not depend on that call.
TEST_F(SPXSegmentedControlTest, NewMarksSitLeftOfTheMiddleAndTheBeautyMarkIsCentredApart) {
    auto control = makeControl();
    // Layout alone leaves the marks at the button's origin; this call is what moves them.
    control->updateNewmarkButtons();
    // Buttons 107 points wide: 53.5 - 26.
    EXPECT_EQ(control->buttonAtSegmentIndex(0)->viewWithTag(100)->frame(), Rect(27.5f, 0, 23, 23));
    EXPECT_EQ(control->buttonAtSegmentIndex(1)->viewWithTag(101)->frame(), Rect(27.5f, 0, 23, 23));
    // Segment 2: centred at (107 - 24) / 2, its height centre kept.
    auto beautyMark = control->buttonAtSegmentIndex(2)->viewWithTag(102);
    // With a width of 23 the mark's left edge comes to 41.5 - 11.5 = 30, which is 2.5 points to
    // the right of the other marks' 27.5.
    EXPECT_FLOAT_EQ(beautyMark->center().x, 41.5f);
    EXPECT_FLOAT_EQ(beautyMark->center().y, 11.5f);
}

TEST_F(SPXSegmentedControlTest, BeautyButtonIsCountedMarkedAndReportedOnTheNextTurn) {
    auto control = makeControl();
    auto delegate = std::make_shared<BeautyDelegate>();
    control->setDelegate(delegate);
    // Selects another segment first, so the test can show that the beauty button leaves the
    // selection alone.
    control->setSelectedSegmentIndex(0);
    events.clear();
    control->setupBeautyButtonAtIndex(2);
    // The mark has to be visible beforehand, or its being hidden after the tap would prove
    // nothing.
    control->setNewMark_isShow(2, true);

    // The button's own action: the delegate is not called within it.
    auto beauty = control->buttonAtSegmentIndex(2);
    // Sends the action directly, without touches and without a turn of the run loop, so the next
    // checks see the state between the action and the deferred report.
    beauty->sendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(delegate->calls, 0);
    EXPECT_TRUE(beauty->isSelected());
    EXPECT_TRUE(control->isNewMarkHidden(2));
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    // One short turn of the run loop is enough for the deferred call to reach the delegate.
    run(0.01);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->selectedAtCall, 0);

    // A real tap: once more, once.
    beauty->setSelected(false);
    EventInjector::tap(centerOf(*control, 2));
    run(0.1);
    EXPECT_EQ(delegate->calls, 2);
    EXPECT_TRUE(beauty->isSelected());
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    // Two buttons are selected at once: segment 0 as the control's selection and the beauty button
    // by its own flag. Code that derives the index from the flags would go wrong here.
    EXPECT_EQ(selectedFlags(*control), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(events.empty());

    auto tracker = TapsyTracker::sharedInstance();
    // The tracker finishes its work later than the tap, so the test waits for it before reading
    // the lines.
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(30));
    int clicks = 0;
    for (const auto& line : tracker->clickArray())
        if (line.find("a=cmr_mnu.beautybutton") != std::string::npos) ++clicks;
    // One click from the directly sent action and one from the tap.
    EXPECT_EQ(clicks, 2);
}

TEST_F(SPXSegmentedControlTest, BeautyTapWithoutADelegateOrAfterTheControlIsGoneCallsNobody) {
    auto control = makeControl();
    control->setupBeautyButtonAtIndex(1);
    auto delegate = std::make_shared<BeautyDelegate>();
    control->setDelegate(delegate);
    // The delegate goes before the deferred call runs.
    control->buttonAtSegmentIndex(1)->sendActionsForControlEvents(kControlEventTouchUpInside);
    std::weak_ptr<BeautyDelegate> weakDelegate = delegate;
    // Drops the test's own reference while the report is still pending. The weak pointer then
    // shows that neither the control nor the finished deferred call keeps the delegate alive.
    delegate.reset();
    run(0.01);
    EXPECT_TRUE(weakDelegate.expired());

    // The control goes before the deferred call runs.
    auto other = std::make_shared<BeautyDelegate>();
    control->setDelegate(other);
    // Holding the button separately means that only the control disappears below, not the sender
    // of the action.
    auto button = control->buttonAtSegmentIndex(1);
    button->sendActionsForControlEvents(kControlEventTouchUpInside);
    // The window owns its subviews, so the control must leave it first; resetting the test's
    // pointer alone would not destroy it.
    control->removeFromSuperview();
    control.reset();
    run(0.01);
    EXPECT_EQ(other->calls, 0);
}

TEST_F(SPXSegmentedControlTest, SettingFewerSegmentsDropsTheRestAndTheSelectionBeyondThem) {
    auto control = makeControl();
    // Selects the segment that is about to be dropped. Going from three segments to two leaves
    // index 2 out of range, so the selection falls back to -1 and that change sends one event.
    control->setSelectedSegmentIndex(2);
    events.clear();
    // Holding both buttons across the change lets the test check that one left the view tree and
    // that the other is the same object afterwards.
    auto dropped = control->buttonAtSegmentIndex(2);
    auto kept = control->buttonAtSegmentIndex(1);

    control->setNumberOfSegments(2);
    EXPECT_EQ(control->numberOfSegments(), 2);
    EXPECT_EQ(dropped->superview(), nullptr);
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
    // One scroll view, the new one, holds the kept buttons, which still answer taps.
    int scrollViews = 0;
    for (const auto& view : control->subviews())
        if (std::dynamic_pointer_cast<SPXOverlyScrollView>(view)) ++scrollViews;
    EXPECT_EQ(scrollViews, 1);
    EXPECT_EQ(kept->superview(), std::static_pointer_cast<View>(control->scrollMenuView()));
    // The kept button needs its frame for the two-segment layout before centerOf can compute where
    // to tap.
    control->layoutIfNeeded();
    events.clear();
    EventInjector::tap(centerOf(*control, 1));
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"changed"});

    // More segments: the missing ones are added with their index as tag.
    control->setNumberOfSegments(4);
    // Stops the test when segments are missing, because the loop below uses each button without a
    // check.
    ASSERT_EQ(control->numberOfSegments(), 4);
    for (int index = 0; index < 4; ++index) EXPECT_EQ(control->buttonAtSegmentIndex(index)->tag(), index);
    EXPECT_EQ(control->buttonAtSegmentIndex(1), kept);
    // Growing keeps the selection, since index 1 is still in range.
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
}
