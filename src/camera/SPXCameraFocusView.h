// SPXCameraFocusView: the focus mark over the preview: four corner marks that close in on the
// point being focused, then blink and turn the accent colour; in one-touch shooting mode also a
// small pointer dot the user drags to choose the focus point. Focus types: 0 automatic and 2 the
// pointer at rest (116 -> 96 points in 0.2 s, two blinks; automatic with the one-touch setting on
// closes to 50 points in 0.4 s), 1 tap focus (96 -> 50 in 0.15 s, three blinks). It takes no
// touches; the camera screen shows it, starts the animation and hides it after a delay.
// Animations that stop unfinished, or that belong to a holder no longer in use, are ignored.
// Make with create(); main thread only. Tests: tests/camera/SPXCameraFocusViewTest.cpp
#pragma once

#include <memory>

#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Layer;
class ShapeLayer;
}  // namespace platform::ui

class SPXCameraFocusView : public platform::ui::View, public platform::ui::AnimationDelegate {
public:
    using Size = platform::graphics::Size;
    using Point = platform::graphics::Point;

    static std::shared_ptr<SPXCameraFocusView> create();
    SPXCameraFocusView();

    void beginFocusAnimationWithPoint_focusType(Point point, int focusType);
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;
    void updateLayers();
    void resetFocusImage();
    void enlargeFocusLayer(bool enlarge);
    void showFocusView(bool show);
    void hideFocusView() { showFocusView(false); }
    void showOneTouchFocusView(bool show);

    const std::shared_ptr<platform::ui::ShapeLayer>& autoFocusLayer() const { return autoFocusLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& manualFocusLayer() const { return manualFocusLayer_; }
    const std::shared_ptr<platform::ui::Layer>& leftTopLayer() const { return leftTopLayer_; }
    const std::shared_ptr<platform::ui::Layer>& rightTopLayer() const { return rightTopLayer_; }
    const std::shared_ptr<platform::ui::Layer>& leftBottomLayer() const { return leftBottomLayer_; }
    const std::shared_ptr<platform::ui::Layer>& rightBottomLayer() const { return rightBottomLayer_; }
    const std::shared_ptr<platform::ui::ImageView>& oneTouchFocusView() const { return oneTouchFocusView_; }
    Size maxSize() const { return maxSize_; }
    Size minSize() const { return minSize_; }
    int focusType() const { return focusType_; }
    bool alwaysShowing() const { return alwaysShowing_; }
    void setAlwaysShowing(bool always) { alwaysShowing_ = always; }

    // The close-in time and blink count of a focus type (with the stored one-touch setting).
    static double closeInDuration(int focusType);
    static int blinkCount(int focusType) { return focusType == 1 ? 3 : 2; }

private:
    void initView();
    const std::shared_ptr<platform::ui::ShapeLayer>& holder() const;
    void placeCorners(Size size);
    // The corner image: the layered "focus_guide", its second layer tinted with colour key at alpha.
    void applyCornerImage(std::uint32_t colorKey, float alpha);

    std::shared_ptr<platform::ui::ShapeLayer> autoFocusLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> manualFocusLayer_;
    std::shared_ptr<platform::ui::Layer> leftTopLayer_, rightTopLayer_, leftBottomLayer_, rightBottomLayer_;
    std::shared_ptr<platform::ui::ImageView> oneTouchFocusView_;
    Size maxSize_{116, 116};
    Size minSize_{96, 96};
    int focusType_ = 0;
    bool alwaysShowing_ = false;
};
