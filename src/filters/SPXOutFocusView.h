// SPXOutFocusView: the overlay with which the user places the sharp area of the out-focus blur (a
// circle or a turnable band) over a photo and which reports it as normalised filter inputs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace platform::ui {
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class Touch;
}  // namespace platform::ui

class SPXOutFocusView;

// The circle's veil: clear inside 0.51 x radius, a soft ring up to the radius and white at alpha
// 0.85 outside it. Coordinates are the layer's own (the image area's).
class RadialGradientLayer : public platform::ui::Layer {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;

    static std::shared_ptr<RadialGradientLayer> layer();

    Point centerPoint() const { return centerPoint_; }
    void setCenterPoint(Point point);
    CGFloat radius() const { return radius_; }
    void setRadius(CGFloat radius);
    CGFloat defaultBorderWidth() const { return defaultBorderWidth_; }
    void setDefaultBorderWidth(CGFloat width) { defaultBorderWidth_ = width; }

    void drawInContext(platform::graphics::BitmapContext& context) const override;
    // Its drawing reads its own (animatable) values: drawn on every render.
    bool cachesOwnDrawing() const override { return false; }
    bool drawsContent() const override { return true; }
    std::shared_ptr<platform::ui::Layer> clone() const override;

private:
    Point centerPoint_{};
    CGFloat radius_ = 0;
    CGFloat defaultBorderWidth_ = 0;
};

class SPXOutFocusViewDelegate {
public:
    virtual ~SPXOutFocusViewDelegate() = default;
    virtual bool outFocusGestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                              platform::ui::Touch& touch) {
        (void)recognizer, (void)touch;
        return true;
    }
    virtual void outFocusView_didBeginGesture(SPXOutFocusView& view, platform::ui::GestureRecognizer& recognizer) {
        (void)view, (void)recognizer;
    }
    virtual void outFocusView_didChangeGesture(SPXOutFocusView& view, platform::ui::GestureRecognizer& recognizer) {
        (void)view, (void)recognizer;
    }
    virtual void outFocusView_didEndGesture(SPXOutFocusView& view, platform::ui::GestureRecognizer& recognizer) {
        (void)view, (void)recognizer;
    }
    virtual void outFocusViewDidTransformed(SPXOutFocusView& view) { (void)view; }
};

// Two kinds of sharp area: type 0 a circle drawn by a RadialGradientLayer over the image area, type 1
// a band drawn by one large gradient layer turned by its transform; -1 none. The geometry has a
// working state (changed by every gesture event) and a committed one (the ...ForReset values, set
// at creation and at the end of a tap, drag or pinch). The four recognizers (tap, pan, pinch,
// rotation) live on a host view and take no touches while the overlay is hidden; the camera may
// drive the handlers with its own recognizers.
// The out-focus and vignette overlay over the editor's stage, as the editor creates and shows it.
class SPXOutFocusView : public platform::ui::View,
                        public platform::ui::GestureRecognizerDelegate,
                        public platform::ui::AnimationDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;

    static std::shared_ptr<SPXOutFocusView> create(const Rect& frame, Size imageSize, CGFloat imageScale);

    explicit SPXOutFocusView(const Rect& frame);
    std::string className() const override { return "SPXOutFocusView"; }
    ~SPXOutFocusView() override;

    // ---- Properties ----
    int outFocusingType() const { return outFocusingType_; }
    int vignettingType() const { return vignettingType_; }
    void setVignettingType(int type) { vignettingType_ = type; }
    Rect imageAreaRect() const { return imageAreaRect_; }
    const std::shared_ptr<platform::ui::View>& imageAreaView() const { return imageAreaView_; }
    const std::shared_ptr<RadialGradientLayer>& circleLayer() const { return circleLayer_; }
    const std::shared_ptr<platform::ui::GradientLayer>& linearLayer() const { return linearLayer_; }
    CGFloat defaultBorderWidth() const { return defaultBorderWidth_; }
    CGFloat minRadius() const { return minRadius_; }
    CGFloat maxRadius() const { return maxRadius_; }
    CGFloat minWidth() const { return minWidth_; }
    CGFloat maxWidth() const { return maxWidth_; }
    Point screenCircleCenter() const { return screenCircleCenter_; }
    CGFloat screenCircleRadius() const { return screenCircleRadius_; }
    Point circleCenter() const { return circleCenter_; }
    CGFloat circleRadius() const { return circleRadius_; }
    CGFloat screenLinearWidth() const { return screenLinearWidth_; }
    // Normalised band centre, then the two points where the band's edges cross its normal.
    const std::vector<Point>& linearLayerPoints() const { return linearLayerPoints_; }
    Point circleCenterForReset() const { return circleCenterForReset_; }
    CGFloat circleRadiusForReset() const { return circleRadiusForReset_; }
    CGFloat screenLinearWidthForReset() const { return screenLinearWidthForReset_; }
    CGFloat linearAngleForReset() const { return linearAngleForReset_; }
    Point linearCenterForReset() const { return linearCenterForReset_; }
    // The band angle, read back from the linear layer's transform.
    CGFloat linearAngle() const;
    const std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>& outFocusGestures() const {
        return outFocusGestures_;
    }
    std::shared_ptr<platform::ui::View> gestureView() const { return gestureView_.lock(); }
    bool gesturesEnabled() const { return gesturesEnabled_; }
    std::shared_ptr<SPXOutFocusViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXOutFocusViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ui::View> convertPointView() const { return convertPointView_.lock(); }
    void setConvertPointView(std::weak_ptr<platform::ui::View> view) { convertPointView_ = std::move(view); }
    Size originalImageSize() const { return originalImageSize_; }
    CGFloat originalImageScale() const { return originalImageScale_; }
    CGFloat canvasAspectRatio() const { return canvasAspectRatio_; }

    // Plain setters of the camera's overlay: they store only; refreshOutfocusView (or
    // postProcessForImageAreaRect for the area) brings the layers and filter inputs along.
    void setImageAreaRect(const Rect& rect) { imageAreaRect_ = rect; }
    void setOutFocusingType(int type) { outFocusingType_ = type; }
    void setScreenCircleCenter(Point center) { screenCircleCenter_ = center; }
    void setScreenCircleRadius(CGFloat radius) { screenCircleRadius_ = radius; }
    void setScreenLinearWidth(CGFloat width) { screenLinearWidth_ = width; }
    // ---- Operations ----
    // Fits the overlay to a new image area, keeping the current areas or, with reset, restoring
    // the committed ones.
    virtual void updateOutFocusViewWithRect_isReset(const Rect& rect, bool isReset);
    void changeOutFocusingType(int type);
    void refreshOutfocusView();
    void updateForImageTransform();
    void rotateOutFocusView();
    void flipOutFocusView();
    void setGestureView(const std::shared_ptr<platform::ui::View>& view);
    // Takes the view's recognisers off its gesture view.
    void removeGestureView();
    void setGesturesEnabled(bool enabled);
    void showOutFocusingLayer();
    void hideOutFocusingLayer();
    void hideOutFocusingLayerAfterDelay(double delay);
    Point centerPointInOutfocusView() const;
    void setLinearCenterPosition(Point point);
    void changeOutFocusCenterWithTapGesture(platform::ui::GestureRecognizer& recognizer);
    void changeOutFocusWithPanGesture(platform::ui::PanGestureRecognizer& recognizer);
    void changeOutFocusWithPinchGesture(platform::ui::PinchGestureRecognizer& recognizer);
    void changeOutFocusWithRotationGesture(platform::ui::RotationGestureRecognizer& recognizer);

    // ---- Shared steps ----
    void postProcessForImageAreaRect();
    void resetLayers();
    void updateLinearLayerPositionAndBounds();
    void updateCircleLayer();
    void updateLinearLayer();
    void updateFilterInputForCircle();
    void updateFilterInputForLinear();
    void updateFilterInfoForReset();
    Point limitLayerPositionToImageArea(Point point) const;
    void hideOutFocusAnimation();

    // GestureRecognizerDelegate
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer, platform::ui::GestureRecognizer& other) override;
    // AnimationDelegate
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

protected:
    // Builds the layers and gestures for the image (create() runs it after constructing).
    void init(Size imageSize, CGFloat imageScale);

private:
    void setupLayers();
    void setupGesture();
    Rect linearBoundsForFrame() const;
    // The location of a recognizer in image-area coordinates.
    Point areaLocation(const platform::ui::GestureRecognizer& recognizer) const;
    bool areaContains(Point point) const;
    template <typename F>
    void tellDelegate(F&& call) {
        if (auto d = delegate_.lock()) call(*d);
    }

    int outFocusingType_ = -1;
    int vignettingType_ = -1;
    Rect imageAreaRect_{};
    std::shared_ptr<platform::ui::View> imageAreaView_;
    std::shared_ptr<RadialGradientLayer> circleLayer_;
    std::shared_ptr<platform::ui::GradientLayer> linearLayer_;
    CGFloat defaultBorderWidth_ = 0;
    CGFloat minRadius_ = 0, maxRadius_ = 0, minWidth_ = 0, maxWidth_ = 0;
    Point screenCircleCenter_{};
    CGFloat screenCircleRadius_ = 0;
    Point circleCenter_{};
    CGFloat circleRadius_ = 0;
    CGFloat screenLinearWidth_ = 0;
    std::vector<Point> linearLayerPoints_;
    Point circleCenterForReset_{};
    CGFloat circleRadiusForReset_ = 0;
    CGFloat screenLinearWidthForReset_ = 0;
    CGFloat linearAngleForReset_ = 0;
    Point linearCenterForReset_{};
    CGFloat cumulativeAngle_ = 0;
    Point prevTouchPoint_{};
    std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> outFocusGestures_;
    std::weak_ptr<platform::ui::View> gestureView_;
    bool gesturesEnabled_ = true;
    std::weak_ptr<SPXOutFocusViewDelegate> delegate_;
    std::weak_ptr<platform::ui::View> convertPointView_;
    Size originalImageSize_{};
    CGFloat originalImageScale_ = 1;
    CGFloat canvasAspectRatio_ = 1;
};
