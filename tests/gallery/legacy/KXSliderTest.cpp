// The fast-scroll slider: hidden for content that fits, its maximum and value following the
// list, the list following the thumb, shown by a pan and faded out a second after it ends.
#include <gtest/gtest.h>

#include "gallery/legacy/KXSlider.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

class KXSliderTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        scroll = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, 320, 400));
        window->addSubview(scroll);
        slider = KXSlider::initWithScrollView(scroll);
        window->addSubview(slider);
    }
    void TearDown() override {
        slider->stopObserving();
        slider.reset();
        scroll.reset();
        UITest::TearDown();
    }
    std::shared_ptr<platform::ui::ScrollView> scroll;
    std::shared_ptr<KXSlider> slider;
};

TEST_F(KXSliderTest, ContentThatFitsHidesIt) {
    EXPECT_TRUE(slider->isObserving());
    EXPECT_FLOAT_EQ(slider->alpha(), 0);  // invisible until the list is panned
    scroll->setContentSize({320, 400});  // exactly as high
    EXPECT_FALSE(slider->isHidden());
    EXPECT_FLOAT_EQ(slider->maximumValue(), 0);
    scroll->setContentSize({320, 399});
    EXPECT_TRUE(slider->isHidden());
    scroll->setContentSize({320, 1400});
    EXPECT_FALSE(slider->isHidden());
    EXPECT_FLOAT_EQ(slider->maximumValue(), 1000);
}

TEST_F(KXSliderTest, ValueAndOffsetFollowEachOther) {
    scroll->setContentSize({320, 1400});
    scroll->setContentOffset({0, 250});
    run(0.5);
    EXPECT_FLOAT_EQ(slider->value(), 250);
    // The thumb dragged to the bottom end.
    slider->setValue(slider->maximumValue());
    slider->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    EXPECT_FLOAT_EQ(scroll->contentOffset().y, 1000);
    // Stopped, it no longer follows.
    slider->stopObserving();
    slider->stopObserving();  // twice: nothing more
    scroll->setContentOffset({0, 10});
    run(0.5);
    EXPECT_FLOAT_EQ(slider->value(), 1000);
    slider->startObserving();
    slider->startObserving();
    EXPECT_TRUE(slider->isObserving());
}

TEST_F(KXSliderTest, APanShowsItAndItFadesASecondAfter) {
    scroll->setContentSize({320, 4000});
    platform::ui::EventInjector::drag(Point{160, 300}, Point{160, 100}, 0.3, window);
    run(0.4);
    EXPECT_FLOAT_EQ(slider->alpha(), 1);
    EXPECT_TRUE(slider->isTimerPending());
    run(0.6);  // within the second: a new pan keeps it
    platform::ui::EventInjector::drag(Point{160, 300}, Point{160, 200}, 0.3, window);
    run(0.8);
    EXPECT_FLOAT_EQ(slider->alpha(), 1);
    run(1.0);
    EXPECT_FLOAT_EQ(slider->alpha(), 0);
    EXPECT_FALSE(slider->isTimerPending());
}

}  // namespace
