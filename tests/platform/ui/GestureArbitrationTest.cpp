/*
 * Drives synthetic touches through a stage view and checks which gesture recogniser acts when
 * several could claim the same fingers. Views and recogniser actions write to one shared log, so a
 * test can read back who acted and whether a view's touches ended or were cancelled. The number
 * after a recogniser's name is its state: 1 began, 3 ended, 4 cancelled. A test wires up delegates
 * and failure requirements, injects touches, and lets time pass with run() where a decision
 * depends on a delay. Clearing the log between gestures keeps one gesture's lines out of the next
 * check.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ViewTestSupport.h"

using platform::ui::EventInjector;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerDelegate;
using platform::ui::GestureRecognizerState;
using platform::ui::LongPressGestureRecognizer;
using platform::ui::PanGestureRecognizer;
using platform::ui::PinchGestureRecognizer;
using platform::ui::RotationGestureRecognizer;
using platform::ui::TapGestureRecognizer;
using platform::ui::Touch;
using platform::ui::View;
using viewtest::linesOf;
using viewtest::logActions;
using viewtest::Point;
using viewtest::Rect;
using viewtest::TouchLogView;
using viewtest::UITest;

namespace gesture_arbitration_test {

using Log = std::shared_ptr<std::vector<std::string>>;
using Lines = std::vector<std::string>;

// gtest builds a new fixture object for each test, so the stage, its recognisers and the log start
// fresh every time.
class GestureArbitrationTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        stage = std::make_shared<TouchLogView>("stage", Rect{0, 0, 320, 480}, log);
        stage->setMultipleTouchEnabled(true);
        window->addSubview(stage);
    }
    // Handed to the views and the logged actions, which write to the same vector the test reads.
    // Tests empty it with clear() instead of assigning a new one, which would leave those writers
    // on the old vector.
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<TouchLogView> stage;
};

// Answers the arbitration questions from flags.
class Referee : public GestureRecognizerDelegate {
public:
    // The flags are read at each call, so a test can change an answer between two gestures while
    // keeping the same delegate attached. The defaults refuse sharing, let gestures begin and
    // accept every touch.
    bool simultaneous = false;
    bool begin = true;
    std::shared_ptr<View> refusedView;  // touches landing here are not the recogniser's
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                             GestureRecognizer&) override {
        return simultaneous;
    }
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, Touch& touch) override {
        // With no refusedView the first half is true and every touch is accepted. Otherwise the
        // touch's own view is compared by pointer, so a touch on some other view still gets
        // through.
        return !refusedView || touch.view() != refusedView;
    }
};

}  // namespace gesture_arbitration_test
using namespace gesture_arbitration_test;

// The requirements form an order: the pan decides first, then the double tap, then the single tap.
// Each of the three gestures below is injected once and must produce lines from just one
// recogniser.
TEST_F(GestureArbitrationTest, DoubleTapWaitsForThePanAndSingleTapWaitsForTheDoubleTap) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    auto doubleTap = std::make_shared<TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<TapGestureRecognizer>();
    doubleTap->requireGestureRecognizerToFail(pan);
    singleTap->requireGestureRecognizerToFail(doubleTap);
    singleTap->requireGestureRecognizerToFail(pan);
    for (auto& [r, name] : std::vector<std::pair<std::shared_ptr<GestureRecognizer>, std::string>>{
             {singleTap, "single"}, {doubleTap, "double"}, {pan, "pan"}}) {
        logActions(*r, name, log);
        stage->addGestureRecognizer(r);
    }

    EventInjector::doubleTap({100, 100});
    // The second spent here is long enough for a single tap that was merely delayed to show up,
    // which gives the empty check on "single" its meaning.
    run(1);
    EXPECT_EQ(linesOf(*log, "double"), Lines{"double 3"});
    EXPECT_TRUE(linesOf(*log, "single").empty());
    EXPECT_TRUE(linesOf(*log, "pan").empty());
    // The view saw the first tap begin, then both taps were taken from it.
    EXPECT_TRUE(linesOf(*log, "stage ended").empty());

    log->clear();
    EventInjector::tap({100, 100});
    EXPECT_TRUE(linesOf(*log, "single").empty()) << "the single tap waits for the double tap to fail";
    // Once the longest allowed gap between taps has passed, no second tap can complete the double
    // tap. It fails and releases the single tap that was held back; the extra 0.05 s steps clear
    // of the boundary.
    run(TapGestureRecognizer::maximumTapInterval() + 0.05);
    EXPECT_EQ(linesOf(*log, "single"), Lines{"single 3"});
    // The stage's touch ends in a cancel and not in "ended", because the recognised tap takes the
    // touch away from the view.
    EXPECT_EQ(linesOf(*log, "stage"), (Lines{"stage began 1", "stage cancelled 1"}));

    log->clear();
    EventInjector::drag({100, 100}, {200, 150});
    run(1);
    // Only the first and last pan lines are checked, since the number of changes between them
    // depends on how many moves the drag is split into.
    EXPECT_EQ(linesOf(*log, "pan").front(), "pan 1");
    EXPECT_EQ(linesOf(*log, "pan").back(), "pan 3");
    EXPECT_TRUE(linesOf(*log, "single").empty());
    EXPECT_TRUE(linesOf(*log, "double").empty());
}

// The double click limits are set through a static call, so they apply beyond this test's own
// recognisers and are set again on the last line. The checks between are EXPECTs, which carry on
// after a failure; an ASSERT would return early and skip that last call.
TEST_F(GestureArbitrationTest, ADoubleClickOnAControlIsTheControlsNotAnAncestorsDoubleTap) {
    // The stage's single tap waits for its double tap, as the editor's and the collage's do, with
    // the desktop's slow double click. Over it: a menu with a button.
    TapGestureRecognizer::setDoubleClickLimits(0.5, 45);
    auto doubleTap = std::make_shared<TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<TapGestureRecognizer>();
    singleTap->requireGestureRecognizerToFail(doubleTap);
    auto pan = std::make_shared<PanGestureRecognizer>();
    for (auto& [r, name] : std::vector<std::pair<std::shared_ptr<GestureRecognizer>, std::string>>{
             {singleTap, "single"}, {doubleTap, "double"}, {pan, "pan"}})
        logActions(*r, name, log);
    stage->addGestureRecognizer(doubleTap);
    stage->addGestureRecognizer(singleTap);
    stage->addGestureRecognizer(pan);
    auto menu = std::make_shared<View>(Rect{0, 0, 320, 100});
    auto button = std::make_shared<platform::ui::Button>(Rect{10, 50, 100, 40});
    int clicks = 0;
    button->addTarget_action_forControlEvents(
        {}, "choose", [&](platform::ui::Control&, platform::ui::Event*) { ++clicks; },
        platform::ui::kControlEventTouchUpInside);
    menu->addSubview(button);
    stage->addSubview(menu);
    // The point is in window coordinates. The menu sits at the window's origin, so {60, 70} is the
    // centre of the button, whose frame runs from 10 to 110 across and from 50 to 90 down.
    auto click = [](Point at) {
        auto touches = EventInjector::touchDown({at});
        EventInjector::wait(0.05);
        EventInjector::touchUp(touches);
    };

    // All three gaps are below the 0.5 s limit set above, so on the bare stage each pair would be
    // close enough in time for a double tap.
    for (double apart : {0.2, 0.3, 0.45}) {
        SCOPED_TRACE(apart);
        log->clear();
        clicks = 0;
        click({60, 70});
        // A click itself takes 0.05 s, so subtracting it makes the two presses start `apart`
        // seconds from each other. For 0.2: down at 0, up at 0.05, a wait of 0.15, down again at
        // 0.2.
        EventInjector::wait(apart - 0.05);
        click({60, 70});
        // Waits past the 0.5 s limit, so that a stage single tap still held back by the double tap
        // would have fired before the log is checked.
        run(1);
        EXPECT_EQ(clicks, 2) << "both clicks are the button's";
        EXPECT_TRUE(linesOf(*log, "double").empty());
        EXPECT_TRUE(linesOf(*log, "single").empty());
    }
    // The stage's other recognisers still take a touch that begins on the button.
    log->clear();
    // Starts on the button and leaves it. The button holds off the stage's taps, but must not hold
    // off its pan.
    EventInjector::drag({60, 70}, {200, 300});
    run(1);
    EXPECT_FALSE(linesOf(*log, "pan").empty());
    // A disabled control is no control: its clicks are the stage's.
    log->clear();
    button->setEnabled(false);
    EventInjector::doubleTap({60, 70});
    run(1);
    EXPECT_EQ(linesOf(*log, "double"), Lines{"double 3"});
    TapGestureRecognizer::setDoubleClickLimits(0, 0);
}

// One two-finger movement satisfies both recognisers at once, so the delegate's answer alone
// decides between two results: both act, or one shuts out the other.
TEST_F(GestureArbitrationTest, PinchAndRotationRecogniseTogetherOnlyWhenAllowed) {
    auto referee = std::make_shared<Referee>();
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    auto rotation = std::make_shared<RotationGestureRecognizer>();
    pinch->setDelegate(referee);
    rotation->setDelegate(referee);
    logActions(*pinch, "pinch", log);
    logActions(*rotation, "rotation", log);
    stage->addGestureRecognizer(pinch);
    stage->addGestureRecognizer(rotation);

    // Both recognisers share this delegate, so whichever of them is asked about the other gets the
    // same answer.
    referee->simultaneous = true;
    EventInjector::pinchAndRotate({160, 240}, 100, 200, 0.6f);
    EXPECT_EQ(linesOf(*log, "pinch").front(), "pinch 1");
    EXPECT_EQ(linesOf(*log, "pinch").back(), "pinch 3");
    EXPECT_EQ(linesOf(*log, "rotation").front(), "rotation 1");
    EXPECT_EQ(linesOf(*log, "rotation").back(), "rotation 3");
    EXPECT_TRUE(linesOf(*log, "stage ended").empty()) << "the stage's touches were cancelled";

    log->clear();
    referee->simultaneous = false;
    EventInjector::pinchAndRotate({160, 240}, 100, 200, 0.6f);
    // Comparing the two flags with EXPECT_NE works as an exclusive or: it fails if both acted and
    // also if neither did. Which of the two wins is left open.
    bool pinchActed = !linesOf(*log, "pinch").empty(), rotationActed = !linesOf(*log, "rotation").empty();
    EXPECT_NE(pinchActed, rotationActed) << "exactly one of them wins";
}

TEST_F(GestureArbitrationTest, LongPressOnAButtonActsForThePanelThatOwnsIt) {
    // The panel makes the recogniser, targets itself and attaches it to its button.
    class Panel : public View {
    public:
        using View::View;
        std::vector<std::pair<GestureRecognizerState, Point>> calls;
        std::shared_ptr<LongPressGestureRecognizer> press;
        // Kept out of the constructor because weak_from_this() yields an empty pointer until a
        // shared_ptr owns the panel. Call it after make_shared.
        void attachTo(const std::shared_ptr<View>& button) {
            press = std::make_shared<LongPressGestureRecognizer>(weak_from_this(), "buttonLongPressed:",
                                                                 [this](GestureRecognizer& r) {
                                                                     // The location is asked for in the panel's space,
                                                                     // although the recogniser is attached to the button.
                                                                     calls.emplace_back(r.state(), r.locationInView(this));
                                                                 });
            press->setMinimumPressDuration(0.3);
            // Leaves the touch with the button while the press is recognised, which is why the
            // button later logs "ended" and not "cancelled".
            press->setCancelsTouchesInView(false);
            button->addGestureRecognizer(press);
        }
    };
    auto panel = std::make_shared<Panel>(Rect{0, 300, 320, 100});
    auto button = std::make_shared<TouchLogView>("button", Rect{10, 10, 60, 60}, log);
    auto other = std::make_shared<TouchLogView>("other", Rect{200, 10, 60, 60}, log);
    stage->addSubview(panel);
    panel->addSubview(button);
    panel->addSubview(other);
    panel->attachTo(button);

    EventInjector::longPress({40, 340}, 0.5);
    // An ASSERT, because the lines below index both entries. The finger does not move, so there is
    // a began and an ended call with no change between them.
    ASSERT_EQ(panel->calls.size(), 2u);
    EXPECT_EQ(panel->calls[0].first, GestureRecognizerState::Began);
    EXPECT_EQ(panel->calls[1].first, GestureRecognizerState::Ended);
    // The press at {40, 340} in the window, less the panel's origin {0, 300}, gives {40, 40}. In
    // the button's own space it would have been {30, 30}.
    EXPECT_EQ(panel->calls[0].second, (Point{40, 40}));
    EXPECT_EQ(panel->press->view(), button);
    EXPECT_EQ(linesOf(*log, "button"), (Lines{"button began 1", "button ended 1"}));

    // Moved to another view: the button no longer has it.
    other->addGestureRecognizer(panel->press);
    // A recogniser belongs to one view at a time, so adding it to the second view takes it off the
    // first without a separate remove call.
    EXPECT_TRUE(button->gestureRecognizers().empty());
    panel->calls.clear();
    EventInjector::longPress({40, 340}, 0.5);
    EXPECT_TRUE(panel->calls.empty());
    // This point falls in the other view, which covers 200 to 260 across and 310 to 370 down in
    // the window. The panel's action still fires, as it moved along with the recogniser.
    EventInjector::longPress({230, 340}, 0.5);
    EXPECT_EQ(panel->calls.size(), 2u);

    // A press too short fails.
    panel->calls.clear();
    // 0.2 s is below the 0.3 s minimum set in attachTo, so not even a began call is made.
    EventInjector::longPress({230, 340}, 0.2);
    EXPECT_TRUE(panel->calls.empty());
}

TEST_F(GestureArbitrationTest, DisablingCancelsAGestureUnderWay) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    logActions(*pan, "pan", log);
    stage->addGestureRecognizer(pan);
    auto touches = EventInjector::touchDown({{50, 50}});
    // The 30 point move is enough for the pan to begin, so there is a gesture under way to cancel.
    EventInjector::touchMove(touches, {{80, 50}});
    pan->setEnabled(false);
    EventInjector::touchMove(touches, {{120, 50}});
    EventInjector::touchUp(touches);
    // Disabling reports the cancel, and the later move and lift of the same finger add nothing.
    // The gesture does not resume.
    EXPECT_EQ(linesOf(*log, "pan"), (Lines{"pan 1", "pan 4"}));

    log->clear();
    pan->setEnabled(true);
    EventInjector::drag({50, 50}, {150, 50});
    EXPECT_EQ(linesOf(*log, "pan").front(), "pan 1");
    EXPECT_EQ(linesOf(*log, "pan").back(), "pan 3");
}

TEST_F(GestureArbitrationTest, TheDelegateDecidesWhichTouchesAndWhetherToBegin) {
    auto referee = std::make_shared<Referee>();
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->setDelegate(referee);
    logActions(*pan, "pan", log);
    stage->addGestureRecognizer(pan);
    auto button = std::make_shared<TouchLogView>("button", Rect{200, 200, 80, 80}, log);
    stage->addSubview(button);
    referee->refusedView = button;

    // The whole drag stays inside the button, which spans 200 to 280 both ways. As the pan never
    // receives the touch, the button keeps it to the end.
    EventInjector::drag({210, 210}, {270, 270});
    EXPECT_TRUE(linesOf(*log, "pan").empty());
    EXPECT_EQ(linesOf(*log, "button").back(), "button ended 1");

    log->clear();
    referee->begin = false;
    // This drag starts on the bare stage, so refusedView lets the touch through and the begin flag
    // is what stops the pan.
    EventInjector::drag({50, 50}, {150, 50});
    EXPECT_TRUE(linesOf(*log, "pan").empty());
    EXPECT_EQ(linesOf(*log, "stage").back(), "stage ended 1") << "a pan that may not begin takes nothing";
}

TEST_F(GestureArbitrationTest, ARequirementClosingACycleIsRefused) {
    auto first = std::make_shared<TapGestureRecognizer>(), second = std::make_shared<TapGestureRecognizer>();
    auto third = std::make_shared<TapGestureRecognizer>();
    first->requireGestureRecognizerToFail(second);
    second->requireGestureRecognizerToFail(first);  // refused: first already waits for second
    second->requireGestureRecognizerToFail(third);
    third->requireGestureRecognizerToFail(first);  // refused: first waits for third through second
    // The question is answered through the chain: first waits for second, and second waits for
    // third.
    EXPECT_TRUE(first->requiresToFail(*third));
    EXPECT_FALSE(second->requiresToFail(*first));
    EXPECT_FALSE(third->requiresToFail(*first));
    // The counts show that the refused calls left nothing behind: first lists second, second lists
    // third, and third lists none.
    ASSERT_EQ(first->failureRequirements().size(), 1u);
    ASSERT_EQ(second->failureRequirements().size(), 1u);
    EXPECT_TRUE(third->failureRequirements().empty());

    logActions(*first, "first", log);
    logActions(*second, "second", log);
    logActions(*third, "third", log);
    stage->addGestureRecognizer(first);
    stage->addGestureRecognizer(second);
    stage->addGestureRecognizer(third);
    // The chain stands: third goes ahead, second and first fail behind it.
    EventInjector::tap({60, 60});
    EXPECT_EQ(linesOf(*log, "third"), Lines{"third 3"});
    EXPECT_TRUE(linesOf(*log, "second").empty());
    EXPECT_TRUE(linesOf(*log, "first").empty());
    // The log is not cleared before the next tap. That is harmless for the check on second, whose
    // lines were just shown to be empty.
    third->setEnabled(false);
    EventInjector::tap({60, 60});
    EXPECT_EQ(linesOf(*log, "second"), Lines{"second 3"}) << "once third takes no part, second goes ahead";
}

TEST_F(GestureArbitrationTest, AControlKeepsItsSuperviewsTapsFromItsOwnTouches) {
    class ButtonLike : public TouchLogView {
    public:
        using TouchLogView::TouchLogView;
        bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
            // Refuses a tap recogniser attached to some other view, and allows the button's own
            // taps and every other kind of gesture. With the stage's tap and a touch on the
            // button, the cast succeeds and the view differs, so the answer is false.
            return !(dynamic_cast<TapGestureRecognizer*>(&recognizer) && recognizer.view().get() != this);
        }
    };
    auto tap = std::make_shared<TapGestureRecognizer>();
    logActions(*tap, "tap", log);
    stage->addGestureRecognizer(tap);
    auto button = std::make_shared<ButtonLike>("button", Rect{100, 100, 80, 40}, log);
    stage->addSubview(button);
    EventInjector::tap({120, 120});
    // Compares the whole log and not just one name's lines, so a stage line, a tap line or a
    // cancel on the button would all fail it.
    EXPECT_EQ(*log, (Lines{"button began 1", "button ended 1"}));
    log->clear();
    EventInjector::tap({20, 20});
    EXPECT_EQ(linesOf(*log, "tap"), Lines{"tap 3"});
}

TEST_F(GestureArbitrationTest, ARecogniserThatIgnoredEveryTouchCountsAsFailedWhenTheSequenceEnds) {
    // A pan that lets go of its touches while asked to: at once, or once the finger moved.
    class ShyPan : public PanGestureRecognizer {
    public:
        bool ignoreOnBegin = false, ignoreOnMove = false;
        void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override {
            // The touches are let go before the base class handles them, so the pan's own handling
            // runs on touches it has already given up.
            if (ignoreOnBegin)
                for (const auto& touch : touches) ignoreTouch_forEvent(touch, event);
            PanGestureRecognizer::touchesBegan_withEvent(touches, event);
        }
        void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override {
            if (ignoreOnMove)
                for (const auto& touch : touches) ignoreTouch_forEvent(touch, event);
            PanGestureRecognizer::touchesMoved_withEvent(touches, event);
        }
    };
    enum class Way { IgnoredOnBegin, IgnoredOnMove, RefusedByDelegate };
    // Each way of staying out gets new recognisers and a new delegate, and is run through the same
    // three gestures: a jittering tap, a drag and a clean tap.
    for (Way way : {Way::IgnoredOnBegin, Way::IgnoredOnMove, Way::RefusedByDelegate}) {
        SCOPED_TRACE(static_cast<int>(way));
        log->clear();
        for (const auto& r : stage->gestureRecognizers()) stage->removeGestureRecognizer(r);
        auto referee = std::make_shared<Referee>();
        auto pan = std::make_shared<ShyPan>();
        auto tap = std::make_shared<TapGestureRecognizer>();
        pan->setDelegate(referee);
        tap->requireGestureRecognizerToFail(pan);
        logActions(*tap, "tap", log);
        logActions(*pan, "pan", log);
        Point finalTranslation;
        // A second action beside the logging one. It overwrites the value on each call, so the
        // last call of a drag leaves the complete translation.
        pan->addTarget_action({}, "keep:", [&finalTranslation](GestureRecognizer& r) {
            finalTranslation = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
        });
        stage->addGestureRecognizer(tap);
        stage->addGestureRecognizer(pan);
        pan->ignoreOnBegin = way == Way::IgnoredOnBegin;
        pan->ignoreOnMove = way == Way::IgnoredOnMove;
        // The touch lands on the stage itself, so naming the stage as refusedView keeps it from
        // the pan. The tap has no delegate and still receives it.
        if (way == Way::RefusedByDelegate) referee->refusedView = stage;

        // A tap that jitters a little: still a tap, and the pan stays out of it.
        auto touches = EventInjector::touchDown({{100, 100}});
        EventInjector::touchMove(touches, {{102, 101}});
        EventInjector::touchUp(touches);
        run(0.1);
        EXPECT_EQ(linesOf(*log, "tap"), Lines{"tap 3"}) << "the tap does not wait for a pan that took no part";
        EXPECT_EQ(linesOf(*log, "stage"), (Lines{"stage began 1", "stage moved 1", "stage cancelled 1"}));
        // The pan and the tap must both be back at rest. A pan still tracking, or a tap still
        // waiting, would carry the finished sequence over into the next one.
        EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
        EXPECT_FALSE(pan->isTracking());
        EXPECT_FALSE(tap->isWaitingForFailure());

        // The next sequences start afresh: the pan drags from where this finger went down, and the
        // tap fires again.
        log->clear();
        pan->ignoreOnBegin = pan->ignoreOnMove = false;
        referee->refusedView = nullptr;
        EventInjector::drag({50, 50}, {150, 100});
        EXPECT_EQ(linesOf(*log, "pan").front(), "pan 1");
        EXPECT_EQ(linesOf(*log, "pan").back(), "pan 3");
        // From {50, 50} to {150, 100} is {100, 50}. Measured from the earlier touch at {100, 100}
        // it would have been {50, 0}, so this catches a start point left over from that sequence.
        EXPECT_EQ(finalTranslation, (Point{100, 50}));
        EXPECT_TRUE(linesOf(*log, "tap").empty());
        log->clear();
        EventInjector::tap({60, 60});
        run(0.1);
        EXPECT_EQ(linesOf(*log, "tap"), Lines{"tap 3"});
        EXPECT_TRUE(linesOf(*log, "pan").empty());
    }
}
