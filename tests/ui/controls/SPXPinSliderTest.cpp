// The pin slider under real touch sequences on the virtual clock: the pin shown while dragging
// and faded afterwards, taps on the track told from drags, the delegate's calls in order, the
// pin's text sources and the stretching pin's layout at the window's edges.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewTestSupport.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace spx_pin_slider_test {

// Writes one line per delegate call; each call can be refused.
class RecordingDelegate : public SPXPinSliderDelegate {
public:
    bool valueTrackingSlider_willBeginTrackingWithTouch_withEvent(SPXPinSlider&, const Touch&, Event*) override {
        log.push_back("begin");
        return allowBegin;
    }
    bool valueTrackingSlider_willContinueTrackingWithTouch_withEvent(SPXPinSlider&, const Touch&, Event*) override {
        log.push_back("continue");
        return allowContinue;
    }
    bool valueTrackingSlider_didTapped(SPXPinSlider&, TapGestureRecognizer&) override {
        log.push_back("tapped");
        return allowTap;
    }
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override {
        log.push_back(ended ? "end" : "end NO");
        valueAtEnd = slider.value();
    }

    std::vector<std::string> log;
    std::optional<float> valueAtEnd;
    bool allowBegin = true;
    bool allowContinue = true;
    bool allowTap = true;
};

class FixedTextSource : public SPXPinSliderDataSource {
public:
    explicit FixedTextSource(std::optional<std::string> text) : text_(std::move(text)) {}
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider&) override { return text_; }

private:
    std::optional<std::string> text_;
};

class SPXPinSliderTest : public viewtest::UITest {
protected:
    // A slider of 200 x 30 points at (20, 200), range 0..100, that records its control events.
    // The default thumb is 28 x 28 on a 2-point track through the middle (y 14).
    std::shared_ptr<SPXPinSlider> makeSlider(Rect frame = Rect(20, 200, 200, 30)) {
        auto slider = SPXPinSlider::create(frame);
        slider->setMaximumValue(100);
        window->addSubview(slider);
        slider->addTarget_action_forControlEvents({}, "changed:", [this](Control&, Event*) {
            events.push_back("changed");
        }, kControlEventValueChanged);
        slider->addTarget_action_forControlEvents({}, "up:", [this](Control&, Event*) { events.push_back("up"); },
                                                  kControlEventTouchUpInside);
        slider->setDelegate(delegate);
        slider->layoutIfNeeded();
        return slider;
    }

    // A point of the slider's space in window coordinates.
    static Point inWindow(const SPXPinSlider& slider, Point point) { return slider.convertPoint_toView(point, nullptr); }
    static Point thumbCenter(const SPXPinSlider& slider) {
        const Rect thumb = slider.thumbRect();
        return inWindow(slider, {thumb.midX(), thumb.midY()});
    }
    static float pinAlpha(const SPXPinSlider& slider) { return slider.valuePopupView()->alpha(); }
    static std::string pinText(const SPXPinSlider& slider) {
        return slider.valuePopupView()->textLabel()->text();
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> events;
};

}  // namespace spx_pin_slider_test
using namespace spx_pin_slider_test;

TEST_F(SPXPinSliderTest, PopupIsMadeInvisibleBehindTheThumb) {
    auto slider = makeSlider();
    auto popup = slider->valuePopupView();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->alpha(), 0);
    EXPECT_FALSE(popup->isUserInteractionEnabled());
    // Behind everything, also after the slider built its track and thumb views.
    EXPECT_EQ(slider->subviews().front(), popup);
    EXPECT_EQ(popup->sliderPin()->frame(), Rect(0, -4, 41, 35));
    EXPECT_EQ(popup->textLabel()->frame(), Rect(0, 3, 41, 23));
    EXPECT_EQ(popup->textLabel()->superview(), std::static_pointer_cast<View>(popup->sliderPin()));
    // The skin's pin font: bold 12 points, centred.
    EXPECT_EQ(popup->textLabel()->font()->pointSize(), 12);
    EXPECT_TRUE(popup->textLabel()->font()->isBold());
    EXPECT_EQ(popup->textLabel()->textAlignment(), platform::graphics::TextAlignment::Center);
    EXPECT_EQ(slider->autoDismissDelay(), 0);
    EXPECT_EQ(slider->sliderStyle(), 0);
}

TEST_F(SPXPinSliderTest, PinTextComesFromTheDataSourceThenTheCallbackThenTheRoundedValue) {
    struct Case {
        const char* name;
        float value;
        std::optional<std::optional<std::string>> sourceText;  // no source / source answering nil / text
        bool withCallback;
        std::string expected;
    };
    const Case cases[] = {
        {"rounded half up", 49.5f, std::nullopt, false, "50"},
        {"rounded half away from zero below zero", -0.5f, std::nullopt, false, "-1"},
        {"rounded plainly", 37.4f, std::nullopt, false, "37"},
        {"callback", 37.5f, std::nullopt, true, "cb 37.5"},
        {"source wins over callback", 37.5f, std::optional<std::string>("src"), true, "src"},
        {"source without an answer falls back", 37.5f, std::optional<std::string>(), true, "cb 37.5"},
        {"source without an answer, no callback", 37.5f, std::optional<std::string>(), false, "38"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto slider = makeSlider();
        slider->setMinimumValue(-10);
        slider->setValue(row.value);
        std::shared_ptr<FixedTextSource> source;
        if (row.sourceText) source = std::make_shared<FixedTextSource>(*row.sourceText);
        slider->setDataSource(source);
        if (row.withCallback) slider->setDataSourceBlock([](float v) {
            char text[32];
            std::snprintf(text, sizeof text, "cb %.1f", v);
            return std::string(text);
        });
        slider->showTooltipWithAutoDisMiss(false);
        EXPECT_EQ(pinText(*slider), row.expected);
        slider->removeFromSuperview();
    }
}

TEST_F(SPXPinSliderTest, PercentTextFollowsTheValue) {
    auto slider = makeSlider();
    slider->setValue(37.5f);
    slider->updatePopupView_opacityValue("Soft", 0);
    EXPECT_EQ(pinText(*slider), "Soft 38%");
    slider->setValue(4.4f);
    slider->showTooltipWithAutoDisMiss(false);
    EXPECT_EQ(pinText(*slider), "Soft 4%");
}

TEST_F(SPXPinSliderTest, DragShowsThePinMovesTheValueAndFadesThePinWhenLifted) {
    auto slider = makeSlider();
    const Point start = thumbCenter(*slider);
    auto touches = EventInjector::touchDown({start});
    run(0.2);
    EXPECT_EQ(slider->touchPhase(), 0);
    EXPECT_TRUE(slider->isPinShown());
    EXPECT_FALSE(slider->isTouchContinued());
    EXPECT_EQ(pinAlpha(*slider), 1);
    EXPECT_EQ(slider->touchBeginPoint(), slider->convertPoint_fromView(start, nullptr));

    EventInjector::touchMove(touches, {{start.x + 43, start.y}});
    EXPECT_EQ(slider->touchPhase(), 1);
    EXPECT_TRUE(slider->isTouchContinued());
    EXPECT_NEAR(slider->value(), 25, 0.5);
    EXPECT_EQ(pinText(*slider), std::to_string(slider->adjustValue()));
    // The pin rides above the thumb: the thumb rectangle moved 1.5 points left and up by its
    // height, grown by 8 points on each side and 10 above and below.
    const Rect thumb = slider->thumbRect();
    EXPECT_EQ(slider->valuePopupView()->frame(),
              Rect(thumb.minX() - 1.5f - 8, thumb.minY() - thumb.height() - 10, thumb.width() + 16, thumb.height() + 20));

    EventInjector::touchUp(touches);
    EXPECT_EQ(slider->touchPhase(), 3);
    EXPECT_FALSE(slider->isTouchContinued());
    run(0.2);
    EXPECT_EQ(pinAlpha(*slider), 0);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "continue", "end"}));
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "up"}));
}

TEST_F(SPXPinSliderTest, PinShowsAtOnceOnlyForTouchesWithinTenPointsOfTheThumb) {
    struct Case {
        const char* name;
        float dx;  // distance right of the thumb's right edge
        bool shownAtBegin;
    };
    const Case cases[] = {{"on the thumb", -14, true}, {"9 points away", 9, true}, {"12 points away", 12, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto slider = makeSlider();
        const Rect thumb = slider->thumbRect();
        const Point start = inWindow(*slider, {thumb.maxX() + row.dx, thumb.midY()});
        auto touches = EventInjector::touchDown({start});
        run(0.2);
        EXPECT_EQ(slider->isPinShown(), row.shownAtBegin);
        EXPECT_EQ(pinAlpha(*slider), row.shownAtBegin ? 1 : 0);
        // 12 points is still within the platform's reach of the thumb: the first move shows it.
        EventInjector::touchMove(touches, {{start.x + 20, start.y}});
        run(0.2);
        EXPECT_TRUE(slider->isPinShown());
        EXPECT_EQ(pinAlpha(*slider), 1);
        EventInjector::touchUp(touches);
        slider->removeFromSuperview();
    }
}

TEST_F(SPXPinSliderTest, TapJustAboveTheTrackMovesTheThumbThereAfterTheEndCall) {
    auto slider = makeSlider();
    slider->setValue(20);
    // The track's top edge is at y 14; 4 points above it, far right of the thumb.
    const Point tap = inWindow(*slider, {150, 10});
    EventInjector::tap(tap);
    // The value of the tapped point along the whole track (the platform leaves the touch alone).
    EXPECT_FLOAT_EQ(slider->value(), 75);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "tapped", "end"}));
    ASSERT_TRUE(delegate->valueAtEnd);
    EXPECT_FLOAT_EQ(*delegate->valueAtEnd, 20);  // told before the value changed
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "up"}));
    EXPECT_EQ(slider->touchPhase(), 3);

    // The pin shows for 0.4 second.
    EXPECT_EQ(pinAlpha(*slider), 1);
    run(0.3);
    EXPECT_EQ(pinAlpha(*slider), 1);
    run(0.2);
    EXPECT_EQ(pinAlpha(*slider), 0);
}

TEST_F(SPXPinSliderTest, TapsThatMissTheTrackOrHitTheThumbOrAreRefusedChangeNothing) {
    struct Case {
        const char* name;
        Point point;  // slider coordinates; the thumb spans x 34.4 to 62.4 at value 20
        bool allowTap;
        std::vector<std::string> delegateLog;
    };
    const Case cases[] = {
        {"6 points above the track", {150, 8}, true, {"begin"}},
        {"6 points below the track", {150, 22}, true, {"begin"}},
        {"on the thumb", {48, 15}, true, {"begin"}},
        {"refused by the delegate", {150, 15}, false, {"begin", "tapped"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto slider = makeSlider();
        slider->setValue(20);
        delegate->log.clear();
        delegate->allowTap = row.allowTap;
        events.clear();
        EventInjector::tap(inWindow(*slider, row.point));
        EXPECT_FLOAT_EQ(slider->value(), 20);
        EXPECT_EQ(delegate->log, row.delegateLog);
        // A touch on the thumb is the platform's: it ends with its own touch-up, nothing else.
        for (const auto& event : events) EXPECT_NE(event, "changed");
        slider->removeFromSuperview();
    }
}

TEST_F(SPXPinSliderTest, StillTouchBesideTheThumbIsATapNotAnEndOfTracking) {
    auto slider = makeSlider();
    slider->setValue(20);
    // 12 points right of the thumb: tracked by the platform, but the finger never moves.
    const Rect thumb = slider->thumbRect();
    const Point point = inWindow(*slider, {thumb.maxX() + 12, thumb.midY()});
    EventInjector::tap(point);
    // One begin from tracking, then the tap: exactly one end call, from the tap.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "tapped", "end"}));
    EXPECT_NEAR(slider->value(), (thumb.maxX() + 12) / 200 * 100, 0.01);
    EXPECT_EQ(slider->touchPhase(), 3);
}

TEST_F(SPXPinSliderTest, CancelledTouchEndsWithPhaseFourAndOneEndCall) {
    auto slider = makeSlider();
    auto touches = EventInjector::touchDown({thumbCenter(*slider)});
    EventInjector::touchMove(touches, {{thumbCenter(*slider).x + 10, thumbCenter(*slider).y}});
    EventInjector::touchCancel(touches);
    EXPECT_EQ(slider->touchPhase(), 4);
    EXPECT_FALSE(slider->isTouchContinued());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "continue", "end"}));
    run(0.2);
    EXPECT_EQ(pinAlpha(*slider), 0);
}

TEST_F(SPXPinSliderTest, DelegateCanRefuseATouchOrStopItsMoves) {
    auto slider = makeSlider();
    delegate->allowBegin = false;
    const Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 50, start.y}, 0.2);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(pinAlpha(*slider), 0);
    EXPECT_TRUE(events.empty());

    delegate->allowBegin = true;
    delegate->allowContinue = false;
    delegate->log.clear();
    auto touches = EventInjector::touchDown({start});
    run(0.2);
    EXPECT_EQ(pinAlpha(*slider), 1);
    EventInjector::touchMove(touches, {{start.x + 30, start.y}});
    EventInjector::touchMove(touches, {{start.x + 60, start.y}});
    EXPECT_EQ(slider->value(), 0);
    run(0.2);
    EXPECT_EQ(pinAlpha(*slider), 0);  // faded at once (no auto-dismiss delay)
    EventInjector::touchUp(touches);
    // Tracking stopped at the first refused move: no more calls.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "continue"}));
}

TEST_F(SPXPinSliderTest, AutoDismissDelayKeepsThePinAndANewTouchCancelsTheFade) {
    auto slider = makeSlider();
    slider->setAutoDismissDelay(1.0f);
    Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 40, start.y}, 0.2);
    run(0.9);
    EXPECT_EQ(pinAlpha(*slider), 1);
    run(0.3);
    EXPECT_EQ(pinAlpha(*slider), 0);

    start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 20, start.y}, 0.2);
    run(0.5);
    // A second touch within the second, held: the first fade never comes.
    auto touches = EventInjector::touchDown({thumbCenter(*slider)});
    run(1.0);
    EXPECT_EQ(pinAlpha(*slider), 1);
    EventInjector::touchUp(touches);
    run(0.9);
    EXPECT_EQ(pinAlpha(*slider), 1);
    run(0.3);
    EXPECT_EQ(pinAlpha(*slider), 0);
}

TEST_F(SPXPinSliderTest, ShowTooltipFadesAfterOneSecondAndHideTooltipAtOnce) {
    auto slider = makeSlider();
    slider->showTooltip();
    run(0.9);
    EXPECT_EQ(pinAlpha(*slider), 1);
    run(0.3);
    EXPECT_EQ(pinAlpha(*slider), 0);

    slider->showTooltipWithAutoDisMiss(false);
    run(2);
    EXPECT_EQ(pinAlpha(*slider), 1);
    slider->hideTooltip();
    run(0.2);
    EXPECT_EQ(pinAlpha(*slider), 0);
}

TEST_F(SPXPinSliderTest, HiddenPinStaysInvisibleWhateverTheTouchesDo) {
    auto slider = makeSlider();
    slider->hidePin();
    const Point start = thumbCenter(*slider);
    auto touches = EventInjector::touchDown({start});
    EventInjector::touchMove(touches, {{start.x + 30, start.y}});
    run(0.2);
    EXPECT_TRUE(slider->valuePopupView()->isHidden());
    EventInjector::touchUp(touches);
    EventInjector::tap(inWindow(*slider, {180, 15}));
    slider->showTooltip();
    EXPECT_TRUE(slider->valuePopupView()->isHidden());
    EXPECT_FLOAT_EQ(slider->value(), 90);  // the slider itself still works
}

TEST_F(SPXPinSliderTest, AdjustValueReadsTheRoundedValueWhateverWasWritten) {
    auto slider = makeSlider();
    slider->setValue(37.4f);
    slider->setAdjustValue(100);
    EXPECT_EQ(slider->adjustValue(), 37);
    slider->setValue(37.5f);
    EXPECT_EQ(slider->adjustValue(), 38);
}

TEST_F(SPXPinSliderTest, DisabledSliderIsDimmedAndUntouchable) {
    auto slider = makeSlider();
    slider->setEnabled(false);
    EXPECT_FLOAT_EQ(slider->alpha(), 0.2f);
    EXPECT_FALSE(slider->isUserInteractionEnabled());
    EXPECT_TRUE(slider->isEnabled());  // the control's own flag is left alone
    const Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 50, start.y}, 0.2);
    EventInjector::tap(inWindow(*slider, {150, 15}));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(delegate->log.empty());

    slider->setEnabled(true);
    EXPECT_FLOAT_EQ(slider->alpha(), 1);
    EventInjector::drag(start, {start.x + 43, start.y}, 0.2);
    EXPECT_NEAR(slider->value(), 25, 0.5);
}

TEST_F(SPXPinSliderTest, TouchesReachTheSliderTwentyPointsBesideAndTenAboveAndBelow) {
    auto slider = makeSlider(Rect(40, 200, 200, 30));
    struct Case {
        Point point;  // slider coordinates
        bool inside;
    };
    const Case cases[] = {
        {{-19.5f, 15}, true}, {{-20.5f, 15}, false}, {{219.5f, 15}, true}, {{220.5f, 15}, false},
        {{100, -9.5f}, true}, {{100, -10.5f}, false}, {{100, 39.5f}, true}, {{100, 40.5f}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.point.x << ", " << row.point.y);
        auto hit = window->hitTest_withEvent(inWindow(*slider, row.point), nullptr);
        EXPECT_EQ(hit == slider, row.inside);
    }
    // A drag that starts 12 points left of the bounds still takes the thumb at value 0.
    EventInjector::drag(inWindow(*slider, {-12, 15}), inWindow(*slider, {31, 15}), 0.2);
    EXPECT_NEAR(slider->value(), 25, 0.5);
}

TEST_F(SPXPinSliderTest, TrackAtNineIsTreatedAsFourForTheThumb) {
    // A 20-point slider puts its 2-point track at y 9: the thumb centres on y 5 instead of 10.
    auto low = makeSlider(Rect(20, 100, 200, 20));
    EXPECT_EQ(low->trackRectForBounds(low->bounds()).minY(), 9);
    EXPECT_FLOAT_EQ(low->thumbRect().midY(), 5);
    auto usual = makeSlider(Rect(20, 200, 200, 30));
    EXPECT_FLOAT_EQ(usual->thumbRect().midY(), 15);
}

TEST_F(SPXPinSliderTest, StretchingPinStaysInTheWindowWhileItsPointerFollowsTheThumb) {
    // The slider touches the window's left edge; at value 0 the pin would stick out.
    auto slider = makeSlider(Rect(0, 200, 320, 30));
    slider->setSliderStyle(1);
    slider->updatePopupView_opacityValue("Brightness", 0);
    auto popup = slider->valuePopupView();
    const Rect thumb = slider->thumbRect();
    EXPECT_EQ(popup->frame().minX(), 0);
    EXPECT_EQ(popup->frame().minY(), thumb.minY() - thumb.height() - 10);
    ASSERT_TRUE(popup->centerImageView());
    const float pointerMid = popup->frame().minX() + popup->sliderPin()->frame().minX() + popup->centerImageView()->frame().midX();
    EXPECT_FLOAT_EQ(pointerMid, thumb.midX());
    // The body is as wide as the text plus 16 points, its stretching image fills it.
    const float width = popup->sliderPin()->frame().width();
    EXPECT_FLOAT_EQ(width, popup->frameSize().width() + 16);
    EXPECT_EQ(popup->stretchableImageView()->frame(), popup->sliderPin()->frame());
    EXPECT_EQ(popup->textLabel()->frame().minY(), -6);
    EXPECT_EQ(popup->sliderPin()->subviews().back(), popup->textLabel());

    // At the right end the body stops at the window's right edge.
    slider->setValue(100);
    slider->showTooltipWithAutoDisMiss(false);
    EXPECT_FLOAT_EQ(popup->frame().maxX(), 320);
    EXPECT_FLOAT_EQ(popup->frame().minX() + popup->centerImageView()->frame().midX(), slider->thumbRect().midX());
    EXPECT_EQ(pinAlpha(*slider), 1);
}

TEST_F(SPXPinSliderTest, StretchingPinKeepsItsFramesForATextOfTheSameSize) {
    auto slider = makeSlider();
    slider->setSliderStyle(1);
    auto popup = slider->valuePopupView();
    popup->remakePopupView(std::string("50"));
    const Rect measured = popup->frameSize();
    EXPECT_GT(measured.width(), 0);
    // Moved by hand: a text of the same measured size must not lay the pin out again.
    popup->sliderPin()->setFrame(Rect(3, 3, 10, 10));
    popup->remakePopupView(std::string("50"));
    EXPECT_EQ(popup->sliderPin()->frame(), Rect(3, 3, 10, 10));
    EXPECT_EQ(popup->textLabel()->text(), "50");

    popup->remakePopupView(std::string("A much longer pin text"));
    EXPECT_GT(popup->frameSize().width(), measured.width());
    EXPECT_EQ(popup->sliderPin()->frame(), Rect(0, -4, popup->frameSize().width() + 16, 35));
    EXPECT_EQ(popup->stretchableImageView()->frame(), popup->sliderPin()->frame());
    EXPECT_EQ(popup->sliderPin()->image(), nullptr);
}

TEST_F(SPXPinSliderTest, PinImagesAndShadowGoToThePopup) {
    auto slider = makeSlider();
    auto image = [](float side) {
        platform::graphics::ImageContextScope scope({side, side}, false, 1);
        return scope.image();
    };
    auto pin = image(41), stretch = image(40), pointer = image(39);
    slider->setPinImage_pinResizableImage_pinCenterImage(pin, stretch, pointer);
    slider->setPinShadowColor(platform::graphics::Color::clear());
    auto popup = slider->valuePopupView();
    EXPECT_EQ(popup->sliderPin()->image(), pin);
    EXPECT_EQ(popup->textLabel()->shadowColor(), platform::graphics::Color::clear());
    // The stretching views take their images when the stretching style first lays out.
    slider->setSliderStyle(1);
    slider->showTooltipWithAutoDisMiss(false);
    EXPECT_EQ(popup->stretchableImageView()->image(), stretch);
    EXPECT_EQ(popup->centerImageView()->image(), pointer);
}

TEST_F(SPXPinSliderTest, SliderGoneWithAFadePendingLeavesNothingBehind) {
    auto slider = makeSlider();
    slider->setAutoDismissDelay(1.0f);
    const Point start = thumbCenter(*slider);
    EventInjector::drag(start, {start.x + 40, start.y}, 0.2);
    std::weak_ptr<SPXPinSlider> weakSlider = slider;
    std::weak_ptr<SPXPinPopupView> weakPopup = slider->valuePopupView();
    slider->removeFromSuperview();
    slider.reset();
    EXPECT_TRUE(weakSlider.expired());
    EXPECT_TRUE(weakPopup.expired());
    run(2);
}
