// SPXCameraGuideView: the transparent overlay over the camera preview that carries every passive
// viewfinder decoration: the shutter curtain, the one-touch frame, the rule-of-thirds grid, the
// level (frame and needle), the timer digits and the flight of a newly chosen filter's name. It
// takes no touches. Overlays stack by a fixed order (grid 0, one-touch frame 1, level frame 3,
// needle 4, timer 5, curtain 6; the name flight above all) and are made on first use.
// The level filters accelerometer readings (one tenth new, nine tenths old), turns the needle by
// atan2(x, y) and shows the level image within a degree of upright, upside down or landscape.
// Main thread only. Tests: tests/camera/SPXCameraGuideViewTest.cpp
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Label;
class Layer;
}  // namespace platform::ui

class SPXAdjustHorizontalInnerView;
class SPXAdjustHorizontalOuterView;
class SPXCameraGridView;

class SPXCameraGuideView : public platform::ui::View, public platform::ui::AnimationDelegate {
public:
    using Completion = std::function<void()>;
    static constexpr std::int64_t kFilterNameContainerTag = 8764551;
    static constexpr std::int64_t kFilterNameLabelTag = 8764552;

    explicit SPXCameraGuideView(const platform::graphics::Rect& frame);

    void addSubview_atOrder(const std::shared_ptr<platform::ui::View>& view, unsigned order);
    void updateShutterFrameWithCameraPreviewRatio(unsigned ratio);
    void showShutterViewWithAnimation_completion(bool animated, Completion completion);
    void hideShutterViewWithAnimation_completion(bool animated, Completion completion);
    void showOneTouchGuideWithAnimation(bool animated);
    void hideOneTouchGuideWithAnimation(bool animated);
    void showGrid_animation(bool show, bool animated);
    void showInclinometer_isTemporary(bool show, bool temporary);
    void updateAccelerometerValue(double x, double y, double z);
    void updateTimerCount_animation(int count, bool animated);
    void startFilterNameAnimation_forward(const std::string& name, bool forward);
    void stopFilterNameAnimation();
    void updateRotationWithTransform(const platform::ui::Transform3D& transform);
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

    const std::shared_ptr<platform::ui::View>& shutterView() const { return shutterView_; }
    const std::shared_ptr<platform::ui::View>& oneTouchGuideView() const { return oneTouchGuideView_; }
    const std::shared_ptr<SPXCameraGridView>& gridView() const { return gridView_; }
    const std::shared_ptr<platform::ui::Label>& timerCountLabel() const { return timerCountLabel_; }
    const std::shared_ptr<SPXAdjustHorizontalOuterView>& adjustHorizontalOuterView() const { return adjustHorizontalOuterView_; }
    const std::shared_ptr<SPXAdjustHorizontalInnerView>& adjustHorizontalInnerView() const { return adjustHorizontalInnerView_; }
    const platform::ui::Transform3D& originalTimerLabelTransform() const { return originalTimerLabelTransform_; }
    float inclinometerAngle() const { return inclinometerAngle_; }
    bool isInclinometerAnimating() const { return isInclinometerAnimating_; }
    bool isAdjustInclinometer() const { return isAdjustInclinometer_; }
    // The overlay registered under an order; nullptr when none.
    std::shared_ptr<platform::ui::View> viewAtOrder(unsigned order) const;

    // True when an angle (degrees) lies in a level band: upright, upside down or landscape.
    static bool isLevelAngle(float degrees);

    void setupShutterView();
    void setupOneTouchGuideView();
    void setupGridView();
    void setupInclinometer();
    void setupTimerCounterLabel();

private:
    struct Flight {
        std::shared_ptr<platform::ui::Animation> group;
        std::weak_ptr<platform::ui::View> container;
        std::weak_ptr<platform::ui::Layer> layer;
    };

    std::shared_ptr<platform::ui::View> oneTouchGuideView_;
    std::shared_ptr<SPXCameraGridView> gridView_;
    std::shared_ptr<platform::ui::View> shutterView_;
    std::shared_ptr<platform::ui::Label> timerCountLabel_;
    platform::ui::Transform3D originalTimerLabelTransform_ = platform::ui::Transform3D::identity();
    std::shared_ptr<SPXAdjustHorizontalOuterView> adjustHorizontalOuterView_;
    std::shared_ptr<SPXAdjustHorizontalInnerView> adjustHorizontalInnerView_;
    float inclinometerAngle_ = 0;
    float preInclinometerX_ = 0, preInclinometerY_ = 0, preInclinometerZ_ = 0;
    bool isInclinometerAnimating_ = false;
    bool isAdjustInclinometer_ = false;
    std::map<unsigned, std::weak_ptr<platform::ui::View>> subViewDic_;
    std::vector<Flight> flights_;
};
