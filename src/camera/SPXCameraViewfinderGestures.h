// SPXCameraViewfinderGestures: the touch controls of the shooting screen's viewfinder, kept in a
// part of their own that the camera screen owns and serves as host: the twelve recognisers with
// their failure dependencies, the rule deciding which recogniser may receive a touch, pinch and
// rotation together, the zoom and exposure drags that move the sliders, the pinch zoom (clamped
// to 1-4) and the one-touch pointer's rest detection. Everything the screen itself does (focus,
// shoot, filters, camera switch, gallery, out-focus area, stamps) goes to the host.
// The dependencies hold one cycle (swipes wait for the zoom drag, which would wait for the
// exposure drag, which waits for the swipes): the platform refuses its closing edge (the zoom
// drag waiting for the exposure drag) with a log line, and the touch filter keeps both drags to
// their sliders, so a swipe elsewhere is never held up.
// Main thread only. Tests: tests/camera/SPXCameraViewfinderGesturesTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {
class GestureRecognizer;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class SwipeGestureRecognizer;
class TapGestureRecognizer;
class View;
}  // namespace platform::ui

class SPXCameraExposureSlider;
class SPXCameraZoomSlider;

// What the viewfinder asks of and reports to the camera screen. Absent views answer nullptr.
class SPXCameraViewfinderGesturesHost {
public:
    using Point = platform::graphics::Point;
    virtual ~SPXCameraViewfinderGesturesHost() = default;

    virtual std::shared_ptr<platform::ui::View> screenView() = 0;
    virtual std::shared_ptr<platform::ui::View> captureView() = 0;
    virtual bool isOutFocusLayerShowing() { return false; }
    // The focus indicator's frame in the screen's view; nullopt without one.
    virtual std::optional<platform::graphics::Rect> focusViewFrame() { return std::nullopt; }
    virtual std::shared_ptr<SPXCameraZoomSlider> zoomSlider() { return nullptr; }
    virtual std::shared_ptr<platform::ui::View> zoomSliderContainer() { return nullptr; }
    virtual std::shared_ptr<SPXCameraExposureSlider> exposureSlider() { return nullptr; }
    virtual std::shared_ptr<platform::ui::View> exposureSliderContainer() { return nullptr; }
    // The live stamp canvas has a layer to handle at the point (capture-view coordinates).
    virtual bool stickerCanvasHandlesPoint(Point point) { return false; }

    virtual void handleSingleTap(platform::ui::TapGestureRecognizer& tap) {}
    virtual void handleSwipeLeft() {}
    virtual void handleSwipeRight() {}
    virtual void handleSwipeDown() {}
    virtual void handleCameraPanGesture(platform::ui::PanGestureRecognizer& pan) {}
    virtual void handleStickerPanGesture(platform::ui::PanGestureRecognizer& pan) {}
    virtual void handleLongPressGesture(platform::ui::LongPressGestureRecognizer& press) {}
    virtual void handleRotationGesture(platform::ui::RotationGestureRecognizer& rotation) {}
    // A pinch while the out-focus area shows (it resizes the area instead of zooming).
    virtual void changeOutFocusWithPinchGesture(platform::ui::PinchGestureRecognizer& pinch) {}
    virtual void changeZoomScale_transform(float scale, const platform::ui::Transform3D& transform) {}
    virtual float liveZoomScale() { return 1.0f; }
    // Clears the pop-up views (tooltips, focus mark, series preview) before a zoom.
    virtual void hideMenuView() {}
    // A focus at a point of the capture view (type 1 tap, 2 the pointer at rest).
    virtual void focusToPoint_focusType(Point point, int focusType) {}
    // The pointer pan began (out-focus type 0 or 1: the host shows the area; else nothing).
    virtual void enlargeFocusLayer(bool enlarge) {}
    virtual void moveFocusViewCenter(Point point) {}
    virtual int outFocusingType() { return -1; }
};

class SPXCameraViewfinderGestures : public platform::foundation::Object, public platform::ui::GestureRecognizerDelegate {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    static constexpr float kMinZoom = 1.0f;
    static constexpr float kMaxZoom = 4.0f;
    static constexpr double kRestCheckInterval = 0.5;

    explicit SPXCameraViewfinderGestures(std::weak_ptr<SPXCameraViewfinderGesturesHost> host);
    ~SPXCameraViewfinderGestures() override;

    // Installs the recognisers on the host's capture view (the pointer pan on its screen view).
    void registerGesture();

    // ---- Recogniser delegate ----
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer, platform::ui::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(platform::ui::GestureRecognizer& recognizer,
                                                                              platform::ui::GestureRecognizer& other) override;
    // The touch filter on a point of the screen's view (what shouldReceiveTouch decides).
    bool shouldReceiveTouchAtPoint(platform::ui::GestureRecognizer& recognizer, Point pointInScreen);

    // ---- Handlers ----
    void handleZoomPanGesture(platform::ui::PanGestureRecognizer& pan);
    void handleExposurePanGesture(platform::ui::PanGestureRecognizer& pan);
    void handleOneTouchFocusPanGesture(platform::ui::PanGestureRecognizer& pan);
    // Began/changed pinch: zoom by the pinch's scale since the last event, within 1-4.
    void processPinchGesture_stampMode(platform::ui::PinchGestureRecognizer& pinch, bool stampMode);
    // One rest check of the pointer: the last three centres within 3 points of each other, away
    // from the last focus by more than 3 points, focus there with type 2.
    void checkOneTouchFocusGestureChange(Point currentCenter);

    // ---- Pure rules ----
    // The camera's point of interest for a capture-view point (the preview fills the view of
    // size and crops the camera image of clean aperture width x height, long side along the
    // screen's height); the front camera's preview is mirrored. (0.5, 0.5) without an aperture.
    static Point pointOfInterestForPoint(Point point, Size viewSize, std::optional<Size> cleanAperture, bool frontCamera);
    // The chain's exposure for a slider value on a device without hardware exposure bias.
    static float chainExposureForSliderValue(float value, bool backCamera);
    // How long the focus indicator stays after a focus of the type.
    static double focusHideDelay(int focusType);

    const std::shared_ptr<platform::ui::TapGestureRecognizer>& cameraSingleTap() const { return cameraSingleTap_; }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& stickerPanGesture() const { return stickerPanGesture_; }
    const std::shared_ptr<platform::ui::SwipeGestureRecognizer>& swipeLeft() const { return swipeLeft_; }
    const std::shared_ptr<platform::ui::SwipeGestureRecognizer>& swipeRight() const { return swipeRight_; }
    const std::shared_ptr<platform::ui::SwipeGestureRecognizer>& swipeDown() const { return swipeDown_; }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& cameraPanGesture() const { return cameraPanGesture_; }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& oneTouchFocusPanGesture() const { return oneTouchFocusPanGesture_; }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& zoomPanGesture() const { return zoomPanGesture_; }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& exposurePanGesture() const { return exposurePanGesture_; }
    const std::shared_ptr<platform::ui::PinchGestureRecognizer>& pinchGesture() const { return pinchGesture_; }
    Point previousOneTouchFocusPoint() const { return previousOneTouchFocusPoint_; }

private:
    void scheduleRestCheck();

    std::weak_ptr<SPXCameraViewfinderGesturesHost> host_;
    std::shared_ptr<platform::ui::TapGestureRecognizer> cameraSingleTap_;
    std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPressGesture_;
    std::shared_ptr<platform::ui::PinchGestureRecognizer> pinchGesture_;
    std::shared_ptr<platform::ui::RotationGestureRecognizer> rotationGesture_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> stickerPanGesture_;
    std::shared_ptr<platform::ui::SwipeGestureRecognizer> swipeLeft_, swipeRight_, swipeDown_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> cameraPanGesture_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> oneTouchFocusPanGesture_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> zoomPanGesture_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> exposurePanGesture_;
    Point zoomStartPoint_;
    Point exposureStart_;
    std::vector<Point> movingOneTouchFocusPointArray_;
    Point previousOneTouchFocusPoint_;
    Point lastPointerCenter_;
};
