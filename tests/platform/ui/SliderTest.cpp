// Sliders dragged by real touch sequences: values and value-changed events, thumb and track
// rectangles that subclasses override, images per state, and a pan above that does not steal
// the thumb.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Slider.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace slider_test {

std::shared_ptr<Image> solid(Color color, Size size) {
    platform::graphics::ImageContextScope scope(size, false, 1);
    scope.context()->setFillColor(color);
    scope.context()->fillRect(Rect(0, 0, size.width, size.height));
    return scope.image();
}

class SliderTest : public viewtest::UITest {
protected:
    // A slider of 200 x 30 points at (20, 200), range 0..100, that records its value-changed
    // values and its touch-up events.
    template <class S = Slider>
    std::shared_ptr<S> makeSlider() {
        auto slider = std::make_shared<S>(Rect(20, 200, 200, 30));
        slider->setMaximumValue(100);
        window->addSubview(slider);
        slider->addTarget_action_forControlEvents({}, "changed:", [this](Control& sender, Event*) {
            values.push_back(static_cast<Slider&>(sender).value());
        }, kControlEventValueChanged);
        slider->addTarget_action_forControlEvents({}, "up:", [this](Control&, Event*) { ++ups; },
                                                  kControlEventTouchUpInside | kControlEventTouchUpOutside);
        slider->layoutIfNeeded();
        return slider;
    }

    // The thumb's centre in window coordinates.
    static Point thumbCenter(const Slider& slider) {
        Rect b = slider.bounds();
        Rect thumb = slider.thumbRectForBounds_trackRect_value(b, slider.trackRectForBounds(b), slider.value());
        return slider.convertPoint_toView({thumb.midX(), thumb.midY()}, nullptr);
    }

    std::vector<float> values;
    int ups = 0;
};

}  // namespace slider_test
using namespace slider_test;

TEST_F(SliderTest, DraggingTheThumbMovesTheValueWithContinuousEvents) {
    auto slider = makeSlider();
    // The default thumb is 28 points wide: the value runs over 200 - 28 = 172 points.
    Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 86, start.y + 5}, 0.2);
    EXPECT_NEAR(slider->value(), 50, 0.5);
    ASSERT_GT(values.size(), 3u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FLOAT_EQ(values.back(), slider->value());
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(slider->isHighlighted());
    // The thumb view follows the value.
    EXPECT_NEAR(thumbCenter(*slider).x, start.x + 86, 0.5);

    // Past the end the value stays at the maximum.
    values.clear();
    EventInjector::drag(thumbCenter(*slider), {400, 215}, 0.2);
    EXPECT_FLOAT_EQ(slider->value(), 100);
    EXPECT_FLOAT_EQ(values.back(), 100);
}

TEST_F(SliderTest, NonContinuousSliderReportsOnceAtTheEnd) {
    auto slider = makeSlider();
    slider->setContinuous(false);
    Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 43, start.y}, 0.2);
    EXPECT_EQ(values, std::vector<float>{slider->value()});
    EXPECT_NEAR(slider->value(), 25, 0.5);

    // A drag that ends where it began changes nothing and reports nothing.
    values.clear();
    start = thumbCenter(*slider);
    EventInjector::drag(start, start, 0.1);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderTest, TouchAwayFromTheThumbIsNotTracked) {
    auto slider = makeSlider();
    slider->setValue(20);
    EventInjector::drag({200, 215}, {120, 215}, 0.2);
    EXPECT_FLOAT_EQ(slider->value(), 20);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(ups, 0);
}

namespace slider_test {

// Overrides both rectangles the way the system's sliders do: a track inset by 10 points on each
// side, and a thumb raised from y 9 to 4 when the track sits at exactly 9.
class InsetSlider : public Slider {
public:
    using Slider::Slider;
    Rect trackRectForBounds(const Rect& bounds) const override {
        Rect track = Slider::trackRectForBounds(bounds);
        return Rect(track.minX() + 10, track.minY(), track.width() - 20, track.height());
    }
    Rect thumbRectForBounds_trackRect_value(const Rect& bounds, const Rect& trackRect, float value) const override {
        Rect track = trackRect;
        if (track.origin.y == 9) track.origin.y = 4;
        return Slider::thumbRectForBounds_trackRect_value(bounds, track, value);
    }
};

}  // namespace slider_test

TEST_F(SliderTest, OverriddenRectanglesPlaceTheThumbAndScaleTheDrag) {
    auto slider = makeSlider<InsetSlider>();
    slider->setFrame(Rect(20, 200, 200, 20));
    slider->layoutIfNeeded();
    // Track (10, 9, 180, 2) in a 20-point-high slider: the thumb rises by 5 points.
    Rect thumb = slider->subviews().back()->frame();
    EXPECT_FLOAT_EQ(thumb.minX(), 10);
    EXPECT_FLOAT_EQ(thumb.midY(), 5);

    // The value runs over 180 - 28 = 152 points of finger travel.
    Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 76, start.y}, 0.2);
    EXPECT_NEAR(slider->value(), 50, 0.5);
    EXPECT_NEAR(slider->subviews().back()->frame().minX(), 86, 0.5);
}

TEST_F(SliderTest, ImagesPerStateAndValueRules) {
    auto slider = makeSlider();
    auto normal = solid(Color::rgb(1, 0, 0), {30, 30});
    auto pressed = solid(Color::rgb(0, 1, 0), {30, 30});
    auto track = solid(Color::black(), {4, 6});
    slider->setThumbImage_forState(normal, kControlStateNormal);
    slider->setThumbImage_forState(pressed, kControlStateHighlighted);
    slider->setMinimumTrackImage_forState(track, kControlStateNormal);
    EXPECT_EQ(slider->thumbImageForState(kControlStateSelected), normal);
    // The track takes its image's height, centred.
    EXPECT_EQ(slider->trackRectForBounds(slider->bounds()), Rect(0, 12, 200, 6));

    auto thumbView = std::static_pointer_cast<ImageView>(slider->subviews().back());
    auto touches = EventInjector::touchDown({thumbCenter(*slider)});
    EXPECT_EQ(thumbView->image(), pressed);
    EventInjector::touchUp(touches);
    EXPECT_EQ(thumbView->image(), normal);

    // Programmatic values: kept in range, no events.
    slider->setValue(150);
    EXPECT_FLOAT_EQ(slider->value(), 100);
    slider->setMaximumValue(60);
    EXPECT_FLOAT_EQ(slider->value(), 60);
    slider->setMinimumValue(80);
    EXPECT_FLOAT_EQ(slider->value(), 80);
    EXPECT_FLOAT_EQ(slider->maximumValue(), 80);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderTest, AnimatedValueMovesTheThumbOverTime) {
    auto slider = makeSlider();
    slider->setValue_animated(100, true);
    EXPECT_FLOAT_EQ(slider->value(), 100);
    auto thumb = slider->subviews().back();
    run(0.15);
    float halfway = thumb->layer()->presentationLayer()->frame().minX();
    EXPECT_GT(halfway, 10);
    EXPECT_LT(halfway, 160);
    run(0.3);
    EXPECT_NEAR(thumb->layer()->presentationLayer()->frame().minX(), 172, 0.5);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderTest, PanAboveDoesNotStealTheThumb) {
    auto container = std::make_shared<View>(Rect(0, 100, 320, 300));
    window->addSubview(container);
    auto slider = std::make_shared<Slider>(Rect(20, 100, 200, 30));
    container->addSubview(slider);
    slider->layoutIfNeeded();
    int pans = 0;
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->addTarget_action({}, "pan:", [&](GestureRecognizer&) { ++pans; });
    container->addGestureRecognizer(pan);

    Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 100, start.y}, 0.3);
    EXPECT_GT(slider->value(), 0.5f);
    EXPECT_EQ(pans, 0);

    // A drag elsewhere in the container pans.
    EventInjector::drag({100, 350}, {200, 350}, 0.3);
    EXPECT_GT(pans, 0);
}
