/*
 * Drives small touch widgets with injected fingers and checks what scrolls, dims, gets selected or
 * fires. The widgets go into the fixture's window before they are touched. Where only the outcome
 * matters a test plays a whole drag and lets time run; where the state in between matters it keeps
 * the touches returned by touchDown and passes them to the later move, cancel or lift calls.
 * Content touch delays are switched off in the scrolling tests so that the content gets its touch
 * first and the scroll view has to take it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/ViewTestSupport.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXCustomSelectionTableView.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXUILongPressGestureRecognizer.h"

using platform::ui::Button;
using platform::ui::EventInjector;
using platform::ui::GestureRecognizerState;
using platform::ui::IndexPath;
using platform::ui::LongPressGestureRecognizer;
using platform::ui::PanGestureRecognizer;
using platform::ui::Slider;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;

namespace {

class SmallWidgetsTest : public UITest {};

// ---- SPXOverlyScrollView ----

TEST_F(SmallWidgetsTest, OverlyScrollViewScrollsWhenADragStartsOnAButton) {
    // One content view per case, laid under the finger, and whether the drag is expected to
    // scroll.
    struct Case {
        const char* name;
        std::shared_ptr<View> content;
        bool scrolls;
    };
    const Case cases[] = {
        {"a button gives its touch up", std::make_shared<Button>(Rect{0, 100, 320, 200}), true},
        {"a button subclass too", std::make_shared<SPXAlphaHighlightedButton>(Rect{0, 100, 320, 200}), true},
        {"a plain view: the platform scrolls", std::make_shared<View>(Rect{0, 100, 320, 200}), true},
        {"a slider keeps its touch, as the platform rules", std::make_shared<Slider>(Rect{0, 100, 320, 200}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = std::make_shared<SPXOverlyScrollView>(Rect{0, 0, 320, 480});
        window->addSubview(scroll);
        scroll->setContentSize({320, 2000});
        scroll->setDelaysContentTouches(false);  // the content sees the touch at once
        scroll->addSubview(c.content);
        // Null for the plain view and the slider, which skips the button checks below.
        auto button = std::dynamic_pointer_cast<Button>(c.content);
        // The handler refers to this iteration's counter while the button lives on in cases, so
        // the button must get no touches after the iteration ends.
        int taps = 0;
        if (button)
            button->addTarget_action_forControlEvents({}, "tapped:", [&taps](auto&, auto*) { ++taps; },
                                                      platform::ui::kControlEventTouchUpInside);
        // Both ends lie within the content's starting range of 100 to 300, so on content that
        // stayed put, a touch that was not cancelled would end as a tap.
        EventInjector::drag({160, 250}, {160, 150});
        run(3);
        EXPECT_EQ(scroll->contentOffset().y > 0, c.scrolls);
        if (button) {
            EXPECT_EQ(taps, 0);
            // A cancelled touch has to clear the highlight too, or the button would stay drawn as
            // pressed.
            EXPECT_FALSE(button->isHighlighted());
        }
        // Leaves the window free, so the next case's drag meets only its own scroll view.
        scroll->removeFromSuperview();
    }
}

TEST_F(SmallWidgetsTest, OverlyScrollViewLeavesButtonsTheirTouchWhenItMayNotCancel) {
    auto scroll = std::make_shared<SPXOverlyScrollView>(Rect{0, 0, 320, 480});
    window->addSubview(scroll);
    scroll->setContentSize({320, 2000});
    scroll->setDelaysContentTouches(false);
    // The one setting that differs from the button case above. The button already has the touch
    // and the scroll view may not take it back, so the same drag moves nothing.
    scroll->setCanCancelContentTouches(false);
    scroll->addSubview(std::make_shared<Button>(Rect{0, 100, 320, 200}));
    EventInjector::drag({160, 250}, {160, 150});
    run(3);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

// ---- SPXAlphaHighlightedButton ----

TEST_F(SmallWidgetsTest, AlphaHighlightedButtonDimsOnlyWhilePressed) {
    auto button = std::make_shared<SPXAlphaHighlightedButton>(Rect{100, 100, 100, 50});
    window->addSubview(button);
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);

    // Pressed and released inside.
    auto touches = EventInjector::touchDown({{150, 125}});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->alpha(), 0.5f);
    EventInjector::touchUp(touches);
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);

    // The finger leaves the button (beyond the touch slop) and comes back.
    touches = EventInjector::touchDown({{150, 125}});
    // From the centre at 125, 25 points reach the bottom edge at 150; the slop still counts as
    // inside, and 20 more are clearly out.
    EventInjector::touchMove(touches, {{150, 125 + 25 + platform::ui::kControlTouchSlop + 20}});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);
    // The same touch returns without a new touch down, and the button must dim again.
    EventInjector::touchMove(touches, {{150, 130}});
    EXPECT_FLOAT_EQ(button->alpha(), 0.5f);
    // The system takes the touch away.
    EventInjector::touchCancel(touches);
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);

    // By program.
    button->setHighlighted(true);
    // No finger is involved here: the dimming follows the highlighted state however it is set.
    EXPECT_FLOAT_EQ(button->alpha(), 0.5f);
    button->setHighlighted(false);
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);
}

// ---- SPXCustomSelectionTableView ----

class RowSource : public platform::ui::TableViewDataSource {
public:
    // Enough rows to overfill the 480-point table, so the drag below has something to scroll.
    std::int64_t tableView_numberOfRowsInSection(TableView&, std::int64_t) override { return 50; }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
        auto cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default, "");
        cell->textLabel()->setText("row " + std::to_string(indexPath.row()));
        return cell;
    }
};

TEST_F(SmallWidgetsTest, CustomSelectionTableKnowsWhetherATouchIsUnderWay) {
    auto source = std::make_shared<RowSource>();
    auto table = std::make_shared<SPXCustomSelectionTableView>(Rect{0, 0, 320, 480});
    table->setDataSource(source);
    table->setDelaysContentTouches(false);
    window->addSubview(table);
    // Lets the table load and lay out its rows before a finger looks for one.
    run(0.1);
    EXPECT_FALSE(table->inTouchSequence());

    // A tap on a row: YES while the finger is down, NO once it lifts.
    auto touches = EventInjector::touchDown({{160, 66}});
    EXPECT_TRUE(table->inTouchSequence());
    EventInjector::touchUp(touches);
    EXPECT_FALSE(table->inTouchSequence());
    // With rows 44 points high, y = 66 is the middle of row 1, which spans 44 to 88.
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));

    // A drag that scrolls cancels the touch: NO again while the finger is still down.
    touches = EventInjector::touchDown({{160, 300}});
    EXPECT_TRUE(table->inTouchSequence());
    for (int i = 1; i <= 10; ++i) {
        // Spreads the drag over frames: ten steps of 15 points take the finger from 300 to 150.
        EventInjector::wait(EventInjector::kFrameInterval);
        EventInjector::touchMove(touches, {{160, 300 - 15.0f * i}});
    }
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_FALSE(table->inTouchSequence());
    EventInjector::touchUp(touches);
    // Lifting a finger whose touch was already cancelled must not turn the state on again.
    EXPECT_FALSE(table->inTouchSequence());
}

// ---- SPXUILongPressGestureRecognizer ----

TEST_F(SmallWidgetsTest, LongPressSurvivesAPanThatRecognisesFirst) {
    struct Case {
        const char* name;
        bool ours;
        bool fires;
    };
    const Case cases[] = {
        {"the platform's long press is prevented by the pan", false, false},
        {"ours cannot be prevented", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<View>(Rect{0, 0, 320, 480});
        window->addSubview(view);
        auto pan = std::make_shared<PanGestureRecognizer>();
        view->addGestureRecognizer(pan);
        std::shared_ptr<LongPressGestureRecognizer> press =
            c.ours ? std::make_shared<SPXUILongPressGestureRecognizer>() : std::make_shared<LongPressGestureRecognizer>();
        // Far more than the 40 points the finger travels, so movement alone cannot fail the press
        // and only the pan can stop it.
        press->setAllowableMovement(200);
        // Remembers that Began was seen, since the recognizer's state may have moved on by the
        // time it is checked.
        bool began = false;
        press->addTarget_action({}, "pressed:", [&began](platform::ui::GestureRecognizer& r) {
            if (r.state() == GestureRecognizerState::Began) began = true;
        });
        view->addGestureRecognizer(press);

        // Move at once so the pan recognises, then hold still past the press duration.
        auto touches = EventInjector::touchDown({{160, 300}});
        // Five steps of 8 points, 300 to 260, one per frame.
        for (int i = 1; i <= 5; ++i) {
            EventInjector::wait(EventInjector::kFrameInterval);
            EventInjector::touchMove(touches, {{160, 300 - 8.0f * i}});
        }
        // Makes sure the pan has left its waiting state before the hold, otherwise the case would
        // not test the conflict.
        EXPECT_NE(pan->state(), GestureRecognizerState::Possible);
        EventInjector::wait(1.0);
        // Checked before the finger lifts, so the press has to begin during the hold itself.
        EXPECT_EQ(began, c.fires);
        EventInjector::touchUp(touches);
        view->removeFromSuperview();
    }
}

}  // namespace
