// SPXCanvasScrollView: the zooming canvas that carries a whole stage (editor, beauty screen, shape
// crop, brush-stamp maker): scrolling may need two fingers, all gestures switch on and off at
// once, and it zooms to a point with an animated end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"

namespace platform::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class Touch;
}  // namespace platform::ui

// Decides which touches the canvas's gestures receive; the one method is optional (nullopt: not
// answered, the touch is received).
class SPXCanvasScrollViewDelegate {
public:
    virtual ~SPXCanvasScrollViewDelegate() = default;
    virtual std::optional<bool> gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                                     platform::ui::Touch& touch) {
        (void)recognizer, (void)touch;
        return std::nullopt;
    }
};

class SPXCanvasScrollView : public platform::ui::ScrollView {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using CGFloat = platform::graphics::CGFloat;

    explicit SPXCanvasScrollView(const Rect& frame);
    std::string className() const override { return "SPXCanvasScrollView"; }

    // The scroll view's own pan (minimum and maximum touches set to 1 when first looked up) and
    // pinch recognisers, found lazily and kept.
    std::shared_ptr<platform::ui::PanGestureRecognizer> scrollPanGesture();
    void setScrollPanGesture(const std::shared_ptr<platform::ui::PanGestureRecognizer>& pan) { scrollPan_ = pan; }
    std::shared_ptr<platform::ui::PinchGestureRecognizer> scrollPinchGesture();
    void setScrollPinchGesture(const std::shared_ptr<platform::ui::PinchGestureRecognizer>& pinch) { scrollPinch_ = pinch; }

    std::uint32_t requiredNumberOfTouchesForScroll();
    void setRequiredNumberOfTouchesForScroll(std::uint32_t count);

    bool gesturesEnabled() const { return gesturesEnabled_; }
    // Every recogniser of the view on or off; switching off also stops a running scroll.
    void setGesturesEnabled(bool enabled);
    void enablePinchGesture(bool enabled);

    std::shared_ptr<SPXCanvasScrollViewDelegate> gestureDelegate() const { return gestureDelegate_.lock(); }
    void setGestureDelegate(const std::shared_ptr<SPXCanvasScrollViewDelegate>& delegate) { gestureDelegate_ = delegate; }

    // Zooms so that the point lies at the centre at scale z. Animated: over 0.3 s; at the end the
    // scroll-view delegate hears scrollViewDidEndZooming (when it answers it) and then the block
    // runs. Not animated: at once, without either.
    void zoomToPoint_withScale_animated_completionBlock(Point point, CGFloat scale, bool animated,
                                                        std::function<void()> completion);
    // The target rectangle of zoomToPoint.
    Rect zoomRectForPoint_withScale(Point point, CGFloat scale) const;

    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer, platform::ui::GestureRecognizer& other) override;
    bool touchesShouldCancelInContentView(platform::ui::View& view) override;

private:
    std::shared_ptr<platform::ui::PanGestureRecognizer> scrollPan_;
    std::shared_ptr<platform::ui::PinchGestureRecognizer> scrollPinch_;
    std::weak_ptr<SPXCanvasScrollViewDelegate> gestureDelegate_;
    bool gesturesEnabled_ = false;
};
