// The filter opacity bar under injected touches: a drag applies at every move and saves once on
// release inside, a release far outside saves nothing, and taps off the slider pass through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/SPXFilterOpacityMenuView.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

// Logs each callback with the slider value at that moment, so both the order of calls and the
// values can be checked. `bar` must be set before any touch arrives, since both callbacks read the
// slider through it.
class Recorder : public SPXFilterOpacityMenuViewDelegate {
public:
    std::shared_ptr<SPXFilterOpacityMenuView> bar;
    std::vector<std::string> calls;
    void applyOpacity() override { calls.push_back("apply " + std::to_string(bar->opacitySlider()->adjustValue())); }
    void saveOpacity() override { calls.push_back("save " + std::to_string(bar->opacitySlider()->adjustValue())); }
    int count(const std::string& prefix) const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the string, so this
        // is a prefix test whose true result adds 1.
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

class SPXFilterOpacityMenuViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        // The logging view is added first and covers the whole area behind the bar, so a touch the
        // bar does not take ends up in its log.
        below = std::make_shared<viewtest::TouchLogView>("below", Rect(0, 0, 320, 480), log);
        window->addSubview(below);
        bar = SPXFilterOpacityMenuView::create(Rect(0, 300, 320, 80), recorder);
        // The bar needs its delegate at creation and the recorder needs the finished bar, so the
        // second link is made here, before any touch.
        recorder->bar = bar;
        window->addSubview(bar);
    }

    // The slider's thumb centre in the window.
    Point thumbCentre() const {
        // The thumb rectangle is in the slider's own coordinates, while injected touches use the
        // window's; converting to a null view gives window coordinates.
        const Rect thumb = bar->opacitySlider()->thumbRect();
        return bar->opacitySlider()->convertPoint_toView(Point{thumb.midX(), thumb.midY()}, nullptr);
    }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<viewtest::TouchLogView> below;
    std::shared_ptr<SPXFilterOpacityMenuView> bar;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXFilterOpacityMenuViewTest, SliderSitsAboveTheBottomAndStartsFull) {
    // The slider keeps 40 points free on both sides, 320 - 2 * 40 = 240, and ends 11 points above
    // the bar's bottom: 80 - 46 - 23.
    EXPECT_EQ(bar->opacitySlider()->frame(), Rect(40, 46, 240, 23));
    EXPECT_FLOAT_EQ(bar->opacitySlider()->value(), 100);
    EXPECT_FLOAT_EQ(bar->opacitySlider()->minimumValue(), 0);
}

TEST_F(SPXFilterOpacityMenuViewTest, DragAppliesEveryMoveAndSavesOnceOnReleaseInside) {
    const Point start = thumbCentre();
    auto touch = EventInjector::touchDown({start}, window);
    // Each offset counts from the starting point, so the drag covers 100 points in all, over 40
    // percent of the slider's width. That is why a value below 70 is expected.
    for (float dx : {-20.0f, -60.0f, -100.0f}) EventInjector::touchMove(touch, {Point{start.x + dx, start.y}});
    EventInjector::touchUp(touch);
    // A lower bound, since touching down or releasing may apply as well. It also guarantees a
    // non-empty list for the `back()` call below.
    ASSERT_GE(recorder->count("apply"), 3);
    EXPECT_EQ(recorder->count("save"), 1);
    EXPECT_EQ(recorder->calls.back().rfind("save", 0), 0u);
    EXPECT_LT(bar->opacitySlider()->value(), 70);

    // Released far below the slider: applied while moving, nothing saved.
    recorder->calls.clear();
    // The first drag moved the thumb, so its centre has to be measured again.
    const Point again = thumbCentre();
    touch = EventInjector::touchDown({again}, window);
    EventInjector::touchMove(touch, {Point{again.x + 30, again.y}});
    // 150 points down is far outside the 23-point slider, so the release counts as outside even
    // though the value has already changed.
    EventInjector::touchMove(touch, {Point{again.x + 30, again.y + 150}});
    EventInjector::touchUp(touch);
    EXPECT_GE(recorder->count("apply"), 1);
    EXPECT_EQ(recorder->count("save"), 0);
}

TEST_F(SPXFilterOpacityMenuViewTest, TapsOffTheSliderReachTheViewBelow) {
    // The point lies inside the bar's frame but left of the slider, which starts at x = 40, so the
    // bar itself must let it through.
    EventInjector::tap({10, 310}, window);
    EXPECT_EQ(*log, (std::vector<std::string>{"below began 1", "below ended 1"}));
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
