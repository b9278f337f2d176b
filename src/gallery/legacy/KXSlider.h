// KXSlider: the fast-scroll slider along the right edge of a thumbnail list: a platform slider
// turned a quarter turn (its minimum at the top) whose value is the list's vertical offset. It
// follows the scroll view's offset, content size and frame, shows while the user pans the list or
// touches the thumb, drives the offset when dragged, and fades out one second after the pan or
// the touch ends. Content that fits the list hides it.
// The owner keeps the scroll view alive while the slider observes it and calls stopObserving
// before it goes (the slider holds it weakly). Main thread.
// Tests: tests/gallery/legacy/KXSliderTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"

class KXSlider : public platform::ui::Slider {
public:
    static constexpr double kHideDelay = 1.0;
    static constexpr double kFadeDuration = 0.3;

    static std::shared_ptr<KXSlider> initWithScrollView(const std::shared_ptr<platform::ui::ScrollView>& scrollView);
    KXSlider();
    ~KXSlider() override;
    std::string className() const override { return "KXSlider"; }

    void setupSkin();
    // The background and the icon drawn turned a quarter turn and flipped, so that they look
    // upright on the turned slider.
    static std::shared_ptr<platform::graphics::Image> imageWithBackgroundImage_iconImage(
        const std::shared_ptr<platform::graphics::Image>& background, const std::shared_ptr<platform::graphics::Image>& icon);
    void startObserving();
    void stopObserving();
    bool isObserving() const { return observing_; }
    void refreshWithScrollViewFrame(const platform::graphics::Rect& frame);
    void startTimer();
    void stopTimer();
    bool isTimerPending() const { return timerPending_; }
    void showSliderAnimated(bool animated);
    void hideSliderAnimated(bool animated);
    void showSlider() { showSliderAnimated(true); }
    void hideSlider() { hideSliderAnimated(true); }
    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }

private:
    void observe(platform::ui::ScrollView& scrollView, platform::ui::ScrollViewObservedKey key);

    std::weak_ptr<platform::ui::ScrollView> scrollView_;
    bool observing_ = false;
    bool timerPending_ = false;
    std::uint64_t timerGeneration_ = 0;
    std::uint64_t observerToken_ = 0;
};
