/*
 * Builds the touch recognisers of the camera viewfinder, decides which of them may take a touch,
 * and turns their events into zoom, exposure and focus changes. registerGesture attaches them to
 * the host's capture and screen views and sets which ones wait for others to fail;
 * shouldReceiveTouchAtPoint then filters each touch by position and screen state. Simple gestures
 * go straight to the host, while slider drags, pinches and the one-touch pointer are worked out
 * here first. The host is held weakly and looked up again for each event, so events that arrive
 * after it is gone have no effect.
 */
#include "camera/SPXCameraViewfinderGestures.h"

#include <algorithm>
#include <cmath>

#include "camera/SPXCameraExposureSlider.h"
#include "camera/SPXCameraZoomSlider.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "stats/TapsyTracker.h"

namespace {

using platform::dispatch::RunLoop;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::PanGestureRecognizer;
using Point = platform::graphics::Point;
using Rect = platform::graphics::Rect;

// Identifies the delayed rest check, so handleOneTouchFocusPanGesture and scheduleRestCheck can
// cancel it by name.
constexpr const char* kRestCheckSelector = "checkOneTouchFocusGestureChange:";

bool isEnding(GestureRecognizerState state) {
    return state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled;
}

}  // namespace

SPXCameraViewfinderGestures::SPXCameraViewfinderGestures(std::weak_ptr<SPXCameraViewfinderGesturesHost> host)
    : host_(std::move(host)) {}

// Pending delayed calls are registered under this object's address, so they are cancelled before
// that address becomes invalid.
SPXCameraViewfinderGestures::~SPXCameraViewfinderGestures() { RunLoop::main().cancelPreviousPerformRequests(this); }

// Uses shared_from_this, so the object must already be owned by a shared_ptr and this cannot run
// from the constructor. If the host or either view is absent it returns before creating anything,
// and the recogniser members stay as they were. Each call adds a fresh set without removing the
// previous one, so call it once per pair of views.
void SPXCameraViewfinderGestures::registerGesture() {
    namespace ui = platform::ui;
    auto host = host_.lock();
    if (!host) return;
    auto capture = host->captureView();
    auto screen = host->screenView();
    if (!capture || !screen) return;
    std::weak_ptr<Object> target = weak_from_this();
    std::weak_ptr<SPXCameraViewfinderGestures> weak = std::static_pointer_cast<SPXCameraViewfinderGestures>(shared_from_this());
    std::weak_ptr<ui::GestureRecognizerDelegate> delegate = std::static_pointer_cast<SPXCameraViewfinderGestures>(shared_from_this());
    // Each recogniser reports to the viewfinder, which serves it or hands it to the host.
    auto install = [&](const std::shared_ptr<GestureRecognizer>& recognizer, const char* selector,
                       std::function<void(SPXCameraViewfinderGestures&, GestureRecognizer&)> action,
                       const std::shared_ptr<ui::View>& view) {
        // The closure holds a weak pointer because this object owns the recognisers: a strong one
        // would make a cycle. An event after destruction finds nothing to lock and is dropped.
        recognizer->addTarget_action(target, selector, [weak, action](GestureRecognizer& r) {
            if (auto self = weak.lock()) action(*self, r);
        });
        recognizer->setDelegate(delegate);
        view->addGestureRecognizer(recognizer);
    };
    // Wraps a host call so that the host is locked when the event arrives, not when the gesture is
    // registered.
    auto toHost = [](auto call) {
        return [call](SPXCameraViewfinderGestures& self, GestureRecognizer& r) {
            if (auto h = self.host_.lock()) call(*h, r);
        };
    };

    cameraSingleTap_ = std::make_shared<ui::TapGestureRecognizer>();
    cameraSingleTap_->setNumberOfTapsRequired(1);
    install(cameraSingleTap_, "handleSingleTap:", toHost([](SPXCameraViewfinderGesturesHost& h, GestureRecognizer& r) {
                h.handleSingleTap(static_cast<ui::TapGestureRecognizer&>(r));
            }), capture);
    longPressGesture_ = std::make_shared<ui::LongPressGestureRecognizer>();
    longPressGesture_->setNumberOfTouchesRequired(1);
    // A press has to last 0.3 seconds before it counts as long; a shorter one is left to the
    // single tap.
    longPressGesture_->setMinimumPressDuration(0.3);
    install(longPressGesture_, "handleLongPressGesture:", toHost([](SPXCameraViewfinderGesturesHost& h, GestureRecognizer& r) {
                h.handleLongPressGesture(static_cast<ui::LongPressGestureRecognizer&>(r));
            }), capture);
    pinchGesture_ = std::make_shared<ui::PinchGestureRecognizer>();
    // Pinches on the capture view pass false for stampMode, which also hides the menu when the
    // pinch begins.
    install(pinchGesture_, "handlePinchGesture:", [](SPXCameraViewfinderGestures& self, GestureRecognizer& r) {
        self.processPinchGesture_stampMode(static_cast<ui::PinchGestureRecognizer&>(r), false);
    }, capture);
    rotationGesture_ = std::make_shared<ui::RotationGestureRecognizer>();
    // Rotation reaches the host only while the out-focus layer is showing; at other times the
    // event is ignored here, although the recogniser still runs.
    install(rotationGesture_, "handleRotationGesture:", toHost([](SPXCameraViewfinderGesturesHost& h, GestureRecognizer& r) {
                if (h.isOutFocusLayerShowing()) h.handleRotationGesture(static_cast<ui::RotationGestureRecognizer&>(r));
            }), capture);
    stickerPanGesture_ = std::make_shared<PanGestureRecognizer>();
    stickerPanGesture_->setMinimumNumberOfTouches(1);
    stickerPanGesture_->setMaximumNumberOfTouches(1);
    install(stickerPanGesture_, "handlePanGesture:", toHost([](SPXCameraViewfinderGesturesHost& h, GestureRecognizer& r) {
                h.handleStickerPanGesture(static_cast<PanGestureRecognizer&>(r));
            }), capture);
    // The three swipes differ only in direction and host method, so the method comes in as a
    // member pointer and is called on the host locked at event time.
    auto swipe = [&](unsigned direction, const char* selector, void (SPXCameraViewfinderGesturesHost::*handler)()) {
        auto recognizer = std::make_shared<ui::SwipeGestureRecognizer>();
        recognizer->setDirection(direction);
        install(recognizer, selector, [handler](SPXCameraViewfinderGestures& self, GestureRecognizer&) {
            if (auto h = self.host_.lock()) ((*h).*handler)();
        }, capture);
        return recognizer;
    };
    swipeLeft_ = swipe(ui::kSwipeGestureRecognizerDirectionLeft, "handleSwipeLeft:", &SPXCameraViewfinderGesturesHost::handleSwipeLeft);
    swipeRight_ = swipe(ui::kSwipeGestureRecognizerDirectionRight, "handleSwipeRight:", &SPXCameraViewfinderGesturesHost::handleSwipeRight);
    swipeDown_ = swipe(ui::kSwipeGestureRecognizerDirectionDown, "handleSwipeDown:", &SPXCameraViewfinderGesturesHost::handleSwipeDown);
    auto pan = [&](const char* selector, std::function<void(SPXCameraViewfinderGestures&, GestureRecognizer&)> action,
                   const std::shared_ptr<ui::View>& view) {
        auto recognizer = std::make_shared<PanGestureRecognizer>();
        recognizer->setMaximumNumberOfTouches(1);
        install(recognizer, selector, std::move(action), view);
        return recognizer;
    };
    cameraPanGesture_ = pan("handleCameraPanGesture:", toHost([](SPXCameraViewfinderGesturesHost& h, GestureRecognizer& r) {
                                h.handleCameraPanGesture(static_cast<PanGestureRecognizer&>(r));
                            }), capture);
    // Attached to the screen view, unlike the other recognisers, which sit on the capture view.
    // The pointer's frame and the touch points it is compared with are both in screen coordinates.
    oneTouchFocusPanGesture_ = pan("handleOneTouchFocusPanGesture:", [](SPXCameraViewfinderGestures& self, GestureRecognizer& r) {
        self.handleOneTouchFocusPanGesture(static_cast<PanGestureRecognizer&>(r));
    }, screen);
    // Starts disabled, so dragging the pointer does nothing until the recogniser is enabled.
    oneTouchFocusPanGesture_->setEnabled(false);
    zoomPanGesture_ = pan("handleZoomPanGesture:", [](SPXCameraViewfinderGestures& self, GestureRecognizer& r) {
        self.handleZoomPanGesture(static_cast<PanGestureRecognizer&>(r));
    }, capture);
    exposurePanGesture_ = pan("handleExposurePanGesture:", [](SPXCameraViewfinderGestures& self, GestureRecognizer& r) {
        self.handleExposurePanGesture(static_cast<PanGestureRecognizer&>(r));
    }, capture);

    // Failure dependencies, in the screen's order; the last one closes a cycle and is refused.
    for (const std::shared_ptr<GestureRecognizer>& other :
         {std::static_pointer_cast<GestureRecognizer>(stickerPanGesture_), std::static_pointer_cast<GestureRecognizer>(swipeLeft_),
          std::static_pointer_cast<GestureRecognizer>(swipeRight_), std::static_pointer_cast<GestureRecognizer>(swipeDown_),
          std::static_pointer_cast<GestureRecognizer>(cameraSingleTap_)})
        cameraPanGesture_->requireGestureRecognizerToFail(other);
    // A drag that starts on the one-touch pointer must move the pointer, so the sticker, swipe and
    // camera drags wait until that recogniser has failed. The single tap is not in this list and
    // does not wait.
    for (const std::shared_ptr<GestureRecognizer>& waiting :
         {std::static_pointer_cast<GestureRecognizer>(stickerPanGesture_), std::static_pointer_cast<GestureRecognizer>(swipeLeft_),
          std::static_pointer_cast<GestureRecognizer>(swipeRight_), std::static_pointer_cast<GestureRecognizer>(swipeDown_),
          std::static_pointer_cast<GestureRecognizer>(cameraPanGesture_)})
        waiting->requireGestureRecognizerToFail(oneTouchFocusPanGesture_);
    zoomPanGesture_->requireGestureRecognizerToFail(oneTouchFocusPanGesture_);
    // A sideways drag on the zoom slider would otherwise also count as a swipe. Away from the
    // slider the zoom recogniser refuses the touch in shouldReceiveTouchAtPoint.
    swipeLeft_->requireGestureRecognizerToFail(zoomPanGesture_);
    swipeRight_->requireGestureRecognizerToFail(zoomPanGesture_);
    exposurePanGesture_->requireGestureRecognizerToFail(oneTouchFocusPanGesture_);
    exposurePanGesture_->requireGestureRecognizerToFail(swipeLeft_);
    exposurePanGesture_->requireGestureRecognizerToFail(swipeRight_);
    // The cycle: zoom would wait for exposure, exposure waits for the left and right swipes, and
    // those wait for zoom. Moving this line up would make a different dependency the one that
    // closes the loop.
    zoomPanGesture_->requireGestureRecognizerToFail(exposurePanGesture_);
}

// ---- Which recogniser receives a touch ----

bool SPXCameraViewfinderGestures::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, platform::ui::Touch& touch) {
    auto host = host_.lock();
    if (!host) return true;
    auto screen = host->screenView();
    return shouldReceiveTouchAtPoint(recognizer, touch.locationInView(screen.get()));
}

// The order of the tests carries the rules. Swipes are refused first while the out-focus layer
// shows, then the one-touch pan and the other pans get their own answers, and finally the open
// menu limits the swipes. Tap, long press, pinch and rotation match none of these and are
// accepted. The point is in screen view coordinates.
bool SPXCameraViewfinderGestures::shouldReceiveTouchAtPoint(GestureRecognizer& recognizer, Point point) {
    auto host = host_.lock();
    if (!host) return true;
    auto status = SPXCameraStatusManager::sharedInstance();
    const bool outFocus = host->isOutFocusLayerShowing();
    const bool isSwipe = &recognizer == swipeLeft_.get() || &recognizer == swipeRight_.get() || &recognizer == swipeDown_.get();
    if (isSwipe && outFocus) return false;
    if (&recognizer == oneTouchFocusPanGesture_.get()) {
        // The negative inset widens the target by 20 points on each side: a 60-point-wide pointer
        // at x = 100 accepts touches from 80 up to 180. One-touch mode must be 1, the out-focus
        // layer hidden and a pointer frame present.
        const auto frame = host->focusViewFrame();
        return status->oneTouchMode() == 1 && !outFocus && frame && frame->insetBy(-20, -20).contains(point);
    }
    if (dynamic_cast<PanGestureRecognizer*>(&recognizer)) {
        // Tested before the out-focus check below, so the camera pan still receives drags while
        // that layer is showing.
        if (&recognizer == cameraPanGesture_.get()) return true;
        auto screen = host->screenView();
        if (&recognizer == stickerPanGesture_.get()) {
            auto capture = host->captureView();
            // The sticker canvas works in capture view coordinates, hence the conversion. A
            // sticker under the finger takes the drag even with the out-focus layer up; a sticker
            // pan that misses ends at the final refusal for pans.
            if (capture && screen && host->stickerCanvasHandlesPoint(capture->convertPoint_fromView(point, screen.get()))) return true;
        }
        if (outFocus) return false;
        auto inSlider = [&](const std::shared_ptr<platform::ui::View>& slider, const std::shared_ptr<platform::ui::View>& container) {
            // A slider faded to alpha 0 is still in the view tree, so it has to be excluded here
            // or it would take touches unseen.
            if (!slider || !container || slider->alpha() == 0) return false;
            auto parent = container->superview();
            // A view's frame is expressed in its superview's coordinates, so the conversion starts
            // from the superview and not from the container itself.
            const Rect frame = parent && screen ? parent->convertRect_toView(container->frame(), screen.get()) : container->frame();
            return frame.insetBy(-10, -10).contains(point);
        };
        if (&recognizer == zoomPanGesture_.get()) return inSlider(host->zoomSlider(), host->zoomSliderContainer());
        if (&recognizer == exposurePanGesture_.get()) return inSlider(host->exposureSlider(), host->exposureSliderContainer());
        return false;
    }
    const std::uint32_t menu = status->currentShowingToastMenuName();
    // With no menu open (0) this line is skipped and sideways swipes are accepted. With a menu
    // open they pass for menu 1 alone. The downward swipe has its own rule: menu 2 blocks it, so
    // menu 2 blocks all three directions.
    if ((&recognizer == swipeLeft_.get() || &recognizer == swipeRight_.get()) && menu != 0) return menu == 1;
    if (&recognizer == swipeDown_.get()) return menu != 2;
    return true;
}

// The test depends on argument order: pinch asked about rotation gives true, rotation asked about
// pinch gives false. Swapping the parameters or testing both on one side changes which pairs may
// run together.
bool SPXCameraViewfinderGestures::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                                                      GestureRecognizer& other) {
    return dynamic_cast<platform::ui::PinchGestureRecognizer*>(&recognizer) ||
           dynamic_cast<platform::ui::RotationGestureRecognizer*>(&other);
}

// ---- Drags and pinches ----

void SPXCameraViewfinderGestures::handleZoomPanGesture(PanGestureRecognizer& pan) {
    auto host = host_.lock();
    auto slider = host ? host->zoomSlider() : nullptr;
    if (!slider || slider->alpha() == 0) return;
    auto container = host->zoomSliderContainer();
    const Point t = pan.translationInView(container.get());
    switch (pan.state()) {
        case GestureRecognizerState::Began:
            zoomStartPoint_ = t;
            slider->updateStartValue();
            break;
        case GestureRecognizerState::Changed: slider->changeSliderValueWithDistance(t.x - zoomStartPoint_.x); break;
        case GestureRecognizerState::Ended:
        // A cancelled drag also starts the delayed deactivation; otherwise an interrupted touch
        // would leave the slider active.
        case GestureRecognizerState::Cancelled: slider->deactivateAfterDelay(); break;
        default: break;
    }
}

void SPXCameraViewfinderGestures::handleExposurePanGesture(PanGestureRecognizer& pan) {
    auto host = host_.lock();
    auto slider = host ? host->exposureSlider() : nullptr;
    if (!slider) return;
    // shouldReceiveTouchAtPoint refuses touches on a hidden slider, so this branch serves a slider
    // that faded after the touch was accepted. The drag then acts as a camera pan, if that is
    // enabled. The host receives the exposure recogniser, so it must read state from the argument
    // and not assume cameraPanGesture_.
    if (slider->alpha() == 0) {
        if (cameraPanGesture_ && cameraPanGesture_->isEnabled()) host->handleCameraPanGesture(pan);
        return;
    }
    auto container = host->exposureSliderContainer();
    const Point t = pan.translationInView(container.get());
    switch (pan.state()) {
        case GestureRecognizerState::Began:
            exposureStart_ = t;
            slider->updateStartValue();
            break;
        // Start minus current, the reverse of the zoom drag, because y grows downwards: moving the
        // finger up 40 points gives +40.
        case GestureRecognizerState::Changed: slider->changeSliderValueWithDistance(exposureStart_.y - t.y); break;
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled:
            TapsyTracker::didClickWithAreaId_action("cmr_tap", "exposuremove");
            slider->deactivateAfterDelay();
            break;
        default: break;
    }
}

// While the out-focus layer shows, the pinch adjusts that layer and the zoom stays unchanged;
// otherwise it scales the live zoom. stampMode selects the tracking area and leaves the menu open.
void SPXCameraViewfinderGestures::processPinchGesture_stampMode(platform::ui::PinchGestureRecognizer& pinch, bool stampMode) {
    auto host = host_.lock();
    if (!host) return;
    const auto state = pinch.state();
    const bool outFocus = host->isOutFocusLayerShowing();
    auto zoom = host->zoomSlider();
    if (state == GestureRecognizerState::Began) {
        TapsyTracker::didClickWithAreaId_action(stampMode ? "cmr_stp" : "cmr_tap", "pinch");
        if (!stampMode) host->hideMenuView();
        if (!outFocus && zoom) zoom->activate();
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        if (outFocus) {
            // Returns before the scale reset below, so the host sees the scale as the recogniser
            // reports it and any reset on this path is up to the host.
            host->changeOutFocusWithPinchGesture(pinch);
            return;
        }
        if (zoom) zoom->activate();
        // Multiplies the current zoom by the pinch since the last event: at zoom 2.0 a scale of
        // 1.1 gives 2.2, and a further 1.05 gives 2.31. The result is kept within kMinZoom and
        // kMaxZoom.
        const float s = std::clamp(host->liveZoomScale() * pinch.scale(), kMinZoom, kMaxZoom);
        host->changeZoomScale_transform(s, platform::ui::Transform3D::makeScale(s, s, 1));
        // Back to 1 so the next event reports only its own change. Without this the earlier part
        // of the pinch would be multiplied in again and the zoom would run away.
        pinch.setScale(1.0f);
        return;
    }
    if (isEnding(state)) {
        if (outFocus) host->changeOutFocusWithPinchGesture(pinch);
        if (zoom) zoom->deactivateAfterDelay();
        if (auto exposure = host->exposureSlider()) exposure->deactivateAfterDelay();
    }
}

// ---- The one-touch pointer ----

void SPXCameraViewfinderGestures::handleOneTouchFocusPanGesture(PanGestureRecognizer& pan) {
    auto host = host_.lock();
    if (!host) return;
    auto screen = host->screenView();
    const int outFocusType = host->outFocusingType();
    const bool areaMode = outFocusType == 0 || outFocusType == 1;
    const auto state = pan.state();
    if (state == GestureRecognizerState::Began) {
        host->enlargeFocusLayer(true);
        if (!areaMode) {
            // Cleared before scheduling, because scheduleRestCheck chooses a zero delay when the
            // list is empty. Old points would also count towards the first rest of the new drag.
            movingOneTouchFocusPointArray_.clear();
            scheduleRestCheck();
        }
    }
    // The pointer stays on the preview.
    const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(SPXCameraStatusManager::sharedInstance()->getCameraPreviewRatio());
    Point p = pan.locationInView(screen.get());
    // Limits the point to the preview frame: for a square preview at 320 x 568, y stays between 53
    // and 373 even when the finger moves over the menus.
    p.x = std::clamp(p.x, preview.origin.x, preview.origin.x + preview.size.width);
    p.y = std::clamp(p.y, preview.origin.y, preview.origin.y + preview.size.height);
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        host->moveFocusViewCenter(p);
        // The rest check runs from the run loop without a recogniser at hand, so it reads the
        // pointer position from here.
        lastPointerCenter_ = p;
    }
    if (areaMode) {
        host->handleCameraPanGesture(pan);
        return;
    }
    if (isEnding(state)) {
        // Stops the repeating check, which would otherwise go on rescheduling itself after the
        // drag and could focus again.
        RunLoop::main().cancelPreviousPerformRequests(this, kRestCheckSelector);
        auto capture = host->captureView();
        // The focus point is given in capture view coordinates; if either view is gone the screen
        // point is used as it is. Type 1 marks the end of a drag, type 2 a rest during it.
        host->focusToPoint_focusType(capture && screen ? capture->convertPoint_fromView(p, screen.get()) : p, 1);
    }
}

// Runs the check, then schedules itself again, so it goes on until handleOneTouchFocusPanGesture
// or the destructor cancels it. Cancelling first keeps a single pending call. The first check has
// no delay, later ones wait kRestCheckInterval. The weak pointer keeps the loop from extending
// this object's life.
void SPXCameraViewfinderGestures::scheduleRestCheck() {
    std::weak_ptr<SPXCameraViewfinderGestures> weak = std::static_pointer_cast<SPXCameraViewfinderGestures>(shared_from_this());
    RunLoop::main().cancelPreviousPerformRequests(this, kRestCheckSelector);
    RunLoop::main().performAfterDelay(this, kRestCheckSelector, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->checkOneTouchFocusGestureChange(self->lastPointerCenter_);
        self->scheduleRestCheck();
    }, movingOneTouchFocusPointArray_.empty() ? 0.0 : kRestCheckInterval);
}

// Decides whether the finger is at rest from the last three samples. Both spreads must be under 3
// points, and the new point must be more than 3 away from the last automatic focus on at least one
// axis. With y fixed and x at 100, 101, 102 the spread is 2: a previous focus at x = 90 leads to a
// new one, a previous focus at x = 100 does not.
void SPXCameraViewfinderGestures::checkOneTouchFocusGestureChange(Point current) {
    movingOneTouchFocusPointArray_.push_back(current);
    if (movingOneTouchFocusPointArray_.size() > 3)
        movingOneTouchFocusPointArray_.erase(movingOneTouchFocusPointArray_.begin(), movingOneTouchFocusPointArray_.end() - 3);
    if (movingOneTouchFocusPointArray_.size() != 3) return;
    float minX = current.x, maxX = current.x, minY = current.y, maxY = current.y;
    for (const Point& p : movingOneTouchFocusPointArray_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (maxX - minX >= 3 || maxY - minY >= 3) return;
    // The previous point survives from one drag to the next, so resting again on the same spot
    // does not refocus here; the end of the drag still does.
    if (std::fabs(current.x - previousOneTouchFocusPoint_.x) <= 3 && std::fabs(current.y - previousOneTouchFocusPoint_.y) <= 3) return;
    previousOneTouchFocusPoint_ = current;
    auto host = host_.lock();
    if (!host) return;
    auto screen = host->screenView();
    auto capture = host->captureView();
    host->focusToPoint_focusType(capture && screen ? capture->convertPoint_fromView(current, screen.get()) : current, 2);
}

// ---- Pure rules ----

Point SPXCameraViewfinderGestures::pointOfInterestForPoint(Point p, Size view, std::optional<Size> aperture, bool front) {
    // Falls back to the centre when the aperture is unknown or a size is not positive. The negated
    // comparisons also catch NaN, and they keep zero out of the divisions below.
    if (!aperture || !(aperture->width > 0) || !(aperture->height > 0) || !(view.width > 0) || !(view.height > 0)) return {0.5f, 0.5f};
    const float W = view.width, H = view.height;
    const float aw = aperture->width, ah = aperture->height;
    // The front picture is treated as mirrored, so x is measured from the opposite edge.
    const float x = front ? W - p.x : p.x;
    // The aperture is landscape and the view upright, so the axes swap: view y becomes the
    // result's x, and view x, reversed, its y. Here the picture fills the width and is cropped
    // above and below. For a 320 x 320 view and a 640 x 480 aperture, y2 is 426.67, and the point
    // (80, 0) maps to (53.33 / 426.67, 240 / 320) = (0.125, 0.75).
    if (W / H > ah / aw) {
        const float y2 = aw * (W / ah);
        return {(p.y + (y2 - H) / 2) / y2, (W - x) / W};
    }
    // The other case: the picture fills the height and is cropped at the sides. For a 270 x 480
    // view and a 640 x 480 aperture, x2 is 360, so 45 points are hidden on each side and the point
    // (0, 0) maps to (0, 0.875).
    const float x2 = ah * (H / aw);
    return {p.y / H, 1 - (x + (x2 - W) / 2) / x2};
}

// The two halves of the slider have different slopes: 9 gives 4 and -5.5 gives -4. The back camera
// adds 0.55 before the clamp, so its slider centre gives 0.55 and the result still stays within
// -10 to 10.
float SPXCameraViewfinderGestures::chainExposureForSliderValue(float v, bool back) {
    float e = v > 0 ? 4 * v / 9.0f : 4 * v / 5.5f;
    if (back) e += 0.55f;
    return std::clamp(e, -10.0f, 10.0f);
}

// Types 0 and 2 give 1.1, others 2.25. A focus made while the finger rests (type 2) therefore
// hides sooner than the one made when the drag ends (type 1).
double SPXCameraViewfinderGestures::focusHideDelay(int focusType) {
    return focusType == 0 || focusType == 2 ? 0.4 + 0.2 + 0.5 : 0.6 + 0.15 + 1.5;
}
