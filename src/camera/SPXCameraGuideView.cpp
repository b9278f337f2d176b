/*
 * Stacks the camera's guides over the preview: grid, one-touch frame, level, countdown digits,
 * shutter curtain and a filter name that flies past. The ordered overlays are made when first
 * needed, and addSubview_atOrder puts each at its depth however late it is made. Grid, one-touch
 * frame, level and digits are placed from the current preview ratio, read again when they are
 * shown or updated. Accelerometer readings are smoothed before they turn the level. Each filter
 * name flight is recorded in flights_, so that the stop callback can find the views to take down.
 */
#include "camera/SPXCameraGuideView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "camera/SPXAdjustHorizontalInnerView.h"
#include "camera/SPXAdjustHorizontalOuterView.h"
#include "camera/SPXCameraGridView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "skin/SPXSkinManager.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Transform3D;
using platform::ui::View;

constexpr float kPi = 3.14159265358979323846f;
// Stacking numbers, lowest at the back. Gaps do no harm, since orders without a view are skipped.
constexpr unsigned kOrderGrid = 0, kOrderOneTouch = 1, kOrderLevelFrame = 3, kOrderLevelNeedle = 4, kOrderTimer = 5,
                   kOrderShutter = 6;
constexpr double kOverlayDuration = 0.3;

Rect currentPreviewFrame() {
    return SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(SPXCameraStatusManager::sharedInstance()->getCameraPreviewRatio());
}

Point centreOf(const Rect& r) { return Point(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2); }

void animateOrNot(bool animated, unsigned options, View::Animations changes, View::Completion completion = nullptr) {
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(kOverlayDuration, 0, options, std::move(changes),
                                                                      std::move(completion));
    } else {
        // Without animation both blocks run before this returns, the completion with true, so
        // callers get the same sequence either way.
        changes();
        if (completion) completion(true);
    }
}

}  // namespace

SPXCameraGuideView::SPXCameraGuideView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

// ---- Ordered overlays ----

std::shared_ptr<View> SPXCameraGuideView::viewAtOrder(unsigned order) const {
    // The dictionary holds weak pointers, so a view that has been released reads as absent, just
    // like an order that was never used.
    auto it = subViewDic_.find(order);
    return it == subViewDic_.end() ? nullptr : it->second.lock();
}

void SPXCameraGuideView::addSubview_atOrder(const std::shared_ptr<View>& view, unsigned order) {
    if (!view) return;
    std::shared_ptr<View> anchor;
    // The last match wins, so the anchor is the nearest view below. With the grid (0) and level
    // frame (3) present, the timer (5) goes right above the level frame. Views that have left this
    // parent are passed over, because the insertion needs a sibling. With nothing below, the view
    // goes to the very back.
    for (unsigned i = 0; i < order; ++i) {
        auto found = viewAtOrder(i);
        if (found && found->superview().get() == this) anchor = found;
    }
    subViewDic_[order] = view;
    if (anchor) {
        insertSubview_aboveSubview(view, anchor);
    } else {
        insertSubview_atIndex(view, 0);
    }
}

void SPXCameraGuideView::setupShutterView() {
    // The curtain starts with an empty frame and covers nothing until
    // updateShutterFrameWithCameraPreviewRatio has given it a size.
    shutterView_ = std::make_shared<View>(Rect());
    shutterView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(56));
    addSubview_atOrder(shutterView_, kOrderShutter);
}

void SPXCameraGuideView::setupOneTouchGuideView() {
    oneTouchGuideView_ = std::make_shared<View>(Rect());
    oneTouchGuideView_->layer()->setBorderWidth(6.0f);
    // Alpha 0 also serves as the sign that the frame is not on screen;
    // showOneTouchGuideWithAnimation tests for it.
    oneTouchGuideView_->setAlpha(0);
    addSubview_atOrder(oneTouchGuideView_, kOrderOneTouch);
}

void SPXCameraGuideView::setupGridView() {
    gridView_ = SPXCameraGridView::create();
    gridView_->setUserInteractionEnabled(false);
    gridView_->setAlpha(0);
    addSubview_atOrder(gridView_, kOrderGrid);
}

void SPXCameraGuideView::setupTimerCounterLabel() {
    // Called on every count, so an existing label is kept.
    if (timerCountLabel_) return;
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float w = screen.size.width;
    // The label is a square, so a quarter turn with the device leaves it covering the same area.
    timerCountLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, w, w));
    timerCountLabel_->setFont(platform::graphics::Font::systemFontOfSize(150));
    timerCountLabel_->setTextColor(Color::white(1));
    timerCountLabel_->setBackgroundColor(Color::clear());
    timerCountLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    timerCountLabel_->setCenter(centreOf(screen));
    timerCountLabel_->setShadowColor(Color::rgb(0.5f, 0.5f, 0.5f));
    timerCountLabel_->setShadowOffset({1, 1});
    auto layer = timerCountLabel_->layer();
    layer->setShadowColor(Color::rgb(0, 0, 0));
    layer->setShadowOffset({0, 0});
    layer->setShadowRadius(10);
    layer->setShadowOpacity(0.6f);
    addSubview_atOrder(timerCountLabel_, kOrderTimer);
}

void SPXCameraGuideView::setupInclinometer() {
    // Both views share one size and later one centre, so the inner view turns about the middle of
    // the outer one.
    const Rect frame(0, 0, 214, 103);
    adjustHorizontalOuterView_ = std::make_shared<SPXAdjustHorizontalOuterView>(frame);
    adjustHorizontalInnerView_ = SPXAdjustHorizontalInnerView::create(frame);
    for (const std::shared_ptr<View>& view : {std::static_pointer_cast<View>(adjustHorizontalOuterView_),
                                              std::static_pointer_cast<View>(adjustHorizontalInnerView_)}) {
        view->setOpaque(false);
        view->setUserInteractionEnabled(false);
        view->setAlpha(1.0f);
    }
    addSubview_atOrder(adjustHorizontalOuterView_, kOrderLevelFrame);
    addSubview_atOrder(adjustHorizontalInnerView_, kOrderLevelNeedle);
}

// ---- Shutter curtain ----

void SPXCameraGuideView::updateShutterFrameWithCameraPreviewRatio(unsigned ratio) {
    if (!shutterView_) setupShutterView();
    shutterView_->setFrame(SPXCameraViewLayout::captureViewFrameWithPreviewRatio(ratio));
}

void SPXCameraGuideView::showShutterViewWithAnimation_completion(bool animated, Completion completion) {
    if (!shutterView_) setupShutterView();
    auto curtain = shutterView_;
    // The finished flag is dropped on purpose of the sequence: the caller's completion also runs
    // when the fade is cut short.
    animateOrNot(animated, 0, [curtain] { curtain->setAlpha(1.0f); }, [completion](bool) {
        if (completion) completion();
    });
}

void SPXCameraGuideView::hideShutterViewWithAnimation_completion(bool animated, Completion completion) {
    if (!shutterView_) setupShutterView();
    auto curtain = shutterView_;
    animateOrNot(animated, 0, [curtain] { curtain->setAlpha(0); }, [completion](bool) {
        if (completion) completion();
    });
}

// ---- One-touch frame and grid ----

void SPXCameraGuideView::showOneTouchGuideWithAnimation(bool animated) {
    if (!oneTouchGuideView_) setupOneTouchGuideView();
    const Rect preview = currentPreviewFrame();
    auto frame = oneTouchGuideView_;
    // An invisible frame jumps to the preview first, so it fades in on the spot. A visible one
    // keeps its place and slides to the new preview inside the animation.
    if (frame->alpha() == 0) frame->setFrame(preview);
    animateOrNot(animated, platform::ui::kViewAnimationOptionCurveEaseIn, [frame, preview] {
        frame->layer()->setBorderColor(SPXSkinManager::colorFromColorKey(10));
        frame->setFrame(preview);
        frame->setAlpha(0.7f);
    });
}

void SPXCameraGuideView::hideOneTouchGuideWithAnimation(bool animated) {
    if (!oneTouchGuideView_) return;
    auto frame = oneTouchGuideView_;
    animateOrNot(animated, platform::ui::kViewAnimationOptionCurveEaseIn, [frame] { frame->setAlpha(0); });
}

void SPXCameraGuideView::showGrid_animation(bool show, bool animated) {
    // Hiding a grid that was never made does not create one.
    if (!show && !gridView_) return;
    if (!gridView_) setupGridView();
    const Rect preview = currentPreviewFrame();
    auto grid = gridView_;
    if (grid->alpha() == 0) grid->setFrame(preview);
    animateOrNot(animated, platform::ui::kViewAnimationOptionCurveEaseIn, [grid, preview, show] {
        grid->setAlpha(show ? 1.0f : 0);
        grid->setFrame(preview);
    });
}

// ---- Level ----

void SPXCameraGuideView::showInclinometer_isTemporary(bool show, bool temporary) {
    if (show) {
        if (!adjustHorizontalInnerView_) setupInclinometer();
        const Point centre = centreOf(currentPreviewFrame());
        adjustHorizontalOuterView_->setCenter(centre);
        adjustHorizontalInnerView_->setCenter(centre);
        auto outer = adjustHorizontalOuterView_;
        auto inner = adjustHorizontalInnerView_;
        View::animateWithDuration_delay_options_animations_completion(
            0.3, 0, platform::ui::kViewAnimationOptionCurveEaseIn,
            [outer, inner] {
                outer->setAlpha(1.0f);
                inner->setAlpha(1.0f);
            },
            nullptr);
        // Clearing the animating flag makes the next accelerometer update turn the needle with
        // duration 0, so it jumps to the present angle instead of swinging there from an old one.
        inclinometerAngle_ = kPi;
        isInclinometerAnimating_ = false;
        return;
    }
    if (!adjustHorizontalInnerView_) return;
    // A temporary hide keeps both views at alpha 0, and accelerometer updates go on turning them.
    // A full hide drops them, after which updateAccelerometerValue returns at once.
    if (temporary) {
        adjustHorizontalOuterView_->setAlpha(0);
        adjustHorizontalInnerView_->setAlpha(0);
        return;
    }
    adjustHorizontalOuterView_->removeFromSuperview();
    adjustHorizontalInnerView_->removeFromSuperview();
    // The inner pointer alone is tested to see whether the level exists, so both are always made
    // and cleared together.
    adjustHorizontalOuterView_.reset();
    adjustHorizontalInnerView_.reset();
}

bool SPXCameraGuideView::isLevelAngle(float d) {
    // Level means within one degree of 0, 90, -90 or 180. For example -179.5 and 90.6 count as
    // level, 88.9 does not. The input is expected in the range -180 to 180 that atan2 yields.
    const float a = std::fabs(d);
    return (a >= 179 && a <= 180) || a <= 1 || (d >= 89 && d <= 91) || (d >= -91 && d <= -89);
}

void SPXCameraGuideView::updateAccelerometerValue(double x, double y, double z) {
    if (!adjustHorizontalInnerView_) return;
    // A new reading counts for a tenth and the history for the rest, which damps hand shake. From
    // 0, a steady reading of 1 gives 0.1, 0.19, 0.271 and so on.
    preInclinometerZ_ = static_cast<float>(z * 0.1 + preInclinometerZ_ * 0.9);
    adjustHorizontalInnerView_->drawInclinometerZ(preInclinometerZ_);
    preInclinometerX_ = static_cast<float>(x * 0.1 + preInclinometerX_ * 0.9);
    preInclinometerY_ = static_cast<float>(y * 0.1 + preInclinometerY_ * 0.9);

    // The x value is the first argument, so the angle is 0 when gravity lies along positive y, 90
    // degrees for (1, 0) and 180 degrees for (0, -1). It stays in radians for the rotation; only
    // the level test uses degrees.
    const float angle = static_cast<float>(std::atan2(static_cast<double>(preInclinometerX_), static_cast<double>(preInclinometerY_)));
    const float degrees = angle * 180 / kPi;
    isAdjustInclinometer_ = isLevelAngle(degrees);
    // The level marking is taken off before the needle starts to leave, and put on further down
    // only after its turn has been set going.
    if (!isAdjustInclinometer_) {
        adjustHorizontalOuterView_->setIsAdjustment(false);
        adjustHorizontalInnerView_->setIsAdjustment(false);
    }
    const float current = adjustHorizontalInnerView_->layer()->transform().rotationZ();
    const bool wasAnimating = isInclinometerAnimating_;
    isInclinometerAnimating_ = true;
    double duration = 0;
    // Magnitudes are compared, so crossing from 179 to -179 degrees counts as no distance rather
    // than 358. A step from 10 to 30 degrees differs by 20 and takes 0.18 s; one from 10 to 15
    // takes 0.1 s.
    if (wasAnimating) duration = std::fabs(std::fabs(current) - std::fabs(angle)) * 180 / kPi > 15 ? 0.18 : 0.1;
    auto needle = adjustHorizontalInnerView_;
    inclinometerAngle_ = angle;
    View::animateWithDuration_animations(duration, [needle, angle] {
        needle->layer()->setTransform(Transform3D::makeRotation(angle, 0, 0, 1));
    });
    adjustHorizontalOuterView_->setIsAdjustment(isAdjustInclinometer_);
    adjustHorizontalInnerView_->setIsAdjustment(isAdjustInclinometer_);
}

// ---- Timer digits ----

void SPXCameraGuideView::updateTimerCount_animation(int count, bool) {
    setupTimerCounterLabel();
    // The centre is set on each count because the preview ratio may have changed since the label
    // was made.
    timerCountLabel_->setCenter(centreOf(currentPreviewFrame()));
    timerCountLabel_->setText(std::to_string(count));
    auto label = timerCountLabel_;
    const Transform3D rest = originalTimerLabelTransform_;
    // The scale is combined with the stored rest transform, which carries the device's rotation,
    // so the digit keeps its orientation while it grows from 90 percent to full size.
    label->layer()->setTransform(rest.concat(Transform3D::makeScale(0.9f, 0.9f, 1)));
    label->setAlpha(0.7f);
    std::weak_ptr<SPXCameraGuideView> weak = std::static_pointer_cast<SPXCameraGuideView>(shared_from_this());
    View::animateWithDuration_delay_options_animations_completion(
        0.2, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
        [label, rest] {
            label->layer()->setTransform(rest);
            label->setAlpha(1.0f);
        },
        [label, rest](bool finished) {
            // An interrupted pop ends the chain here, so a count that has been overtaken does not
            // go on to fade out the digit that replaced it. An undisturbed count takes 0.7 s in
            // all.
            if (!finished) return;
            View::animateWithDuration_delay_options_animations_completion(
                0.5, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
                [label] {
                    label->layer()->setTransform(label->layer()->transform().concat(Transform3D::makeScale(0.7f, 0.7f, 1)));
                    label->setAlpha(0);
                },
                [label, rest](bool done) {
                    if (!done) return;
                    // The size is put back while the label is invisible, so the reset is not seen.
                    label->layer()->setTransform(rest);
                    label->setAlpha(0);
                });
        });
}

// ---- Filter name flight ----

void SPXCameraGuideView::startFilterNameAnimation_forward(const std::string& name, bool forward) {
    namespace ui = platform::ui;
    // Clearing the tag makes later lookups find the new container. The old one fades out quickly,
    // while its own flight record still takes care of its removal. viewWithTag can return the
    // receiver itself, hence the check against this.
    if (auto previous = viewWithTag(kFilterNameContainerTag); previous && previous.get() != this) {
        previous->setTag(0);
        View::animateWithDuration_animations(0.1, [previous] { previous->setAlpha(0); });
    }
    auto status = SPXCameraStatusManager::sharedInstance();
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float W = screen.size.width;
    // The name flies above the bottom menu as it stands now (its sub-menu or a pop-up open).
    const float menuHeight = SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(
        status->getCameraPreviewRatio(), status->isBottomSubMenuOpen(), status->currentShowingToastMenuName() != 0);
    // This is the height of the label's middle. On a screen 667 points high with a menu of 150 it
    // comes to 442.
    const float Y = screen.size.height - menuHeight - 20 - 55;

    auto label = std::make_shared<ui::Label>(Rect(0, 0, 220, 200));
    label->setTag(kFilterNameLabelTag);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setBaselineAdjustment(ui::BaselineAdjustment::AlignCenters);
    label->setNumberOfLines(1);
    label->setFont(platform::graphics::Font::systemFontOfSize(35));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(Color::white(1, 0.8f));
    label->setShadowColor(Color::rgb(0, 0, 0, 0.2f));
    label->setShadowOffset({0, 0});
    label->layer()->setShadowColor(Color::rgb(0, 0, 0));
    label->layer()->setShadowOffset({0, 0});
    label->layer()->setShadowRadius(3);
    label->layer()->setShadowOpacity(0.5f);
    label->setText(name);
    const Rect preview = currentPreviewFrame();
    label->setCenter({preview.origin.x + preview.size.width / 2, Y});
    label->layer()->setShouldRasterize(true);

    auto container = std::make_shared<View>(Rect(0, 0, W, screen.size.height));
    container->setTag(kFilterNameContainerTag);
    container->setUserInteractionEnabled(false);
    Transform3D perspective = Transform3D::identity();
    // Gives a viewing distance of 1000 points. It sits on the container's sublayer transform, so
    // it stays in force while the keyframes replace the label's own transform; without it the turn
    // about the y axis would look like mere narrowing.
    perspective.m34 = -0.001f;
    container->layer()->setSublayerTransform(perspective);
    container->addSubview(label);
    addSubview(container);

    using TF = ui::MediaTimingFunction;
    const std::vector<std::shared_ptr<const TF>> timing{TF::functionWithName(TF::Name::EaseOut),
                                                        TF::functionWithName(TF::Name::EaseInEaseOut),
                                                        TF::functionWithName(TF::Name::EaseIn)};
    // Each value list needs four entries, one per key time, and the three timing functions cover
    // the stretches between them. In one second the name rushes in for 0.1 s, drifts for 0.8 s and
    // rushes out for 0.1 s.
    auto keyframes = [&](const char* path, std::vector<ui::AnimationValue> values) {
        auto animation = ui::KeyframeAnimation::animationWithKeyPath(path);
        animation->setValues(std::move(values));
        animation->setKeyTimes({0, 0.1, 0.9, 1.0});
        animation->setTimingFunctions(timing);
        animation->setDuration(1.0);
        return animation;
    };
    // 1.45 radians is about 83 degrees, so the name enters and leaves almost edge-on, turned to
    // opposite sides and stretched in width.
    const Transform3D in = Transform3D::makeRotation(1.45f, 0, 1, 0).concat(Transform3D::makeScale(2.3f, 1, 1));
    const Transform3D out = Transform3D::makeRotation(-1.45f, 0, 1, 0).concat(Transform3D::makeScale(2.3f, 1, 1));
    // With a width of 375 the middle of the name passes x 405, 189.5, 185.5 and -30. Going
    // backward reverses only this path; the turn and the opacity keep their order.
    std::vector<ui::AnimationValue> positions{Point(W + 30, Y), Point(W / 2 + 2, Y), Point(W / 2 - 2, Y), Point(-30, Y)};
    if (!forward) std::reverse(positions.begin(), positions.end());

    auto group = ui::AnimationGroup::animation();
    group->setAnimations({keyframes("opacity", {0.1, 1.0, 1.0, 0.1}),
                          keyframes("transform", {in, Transform3D::identity(), Transform3D::identity(), out}),
                          keyframes("position", std::move(positions))});
    group->setDuration(1.0);
    group->setRepeatCount(1);
    // The last frame is held until the stop callback removes the container. Otherwise the name
    // would flash up again at its resting place in the middle.
    group->setRemovedOnCompletion(false);
    group->setFillMode(ui::FillMode::Forwards);
    group->setDelegate(std::dynamic_pointer_cast<ui::AnimationDelegate>(shared_from_this()));
    label->layer()->addAnimation_forKey(group, "filterNameAnimation");
    // The stop callback is handed only the animation, so the views that belong to it are noted
    // here.
    flights_.push_back({group, container, label->layer()});
}

void SPXCameraGuideView::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool) {
    // Matching by group keeps overlapping flights apart: each stop clears up its own container. An
    // animation that is not on record is ignored.
    auto it = std::find_if(flights_.begin(), flights_.end(), [&](const Flight& f) { return f.group == animation; });
    if (it == flights_.end()) return;
    // Taken out first: removing the animations may report this stop again.
    const Flight flight = *it;
    flights_.erase(it);
    auto layer = flight.layer.lock();
    auto container = flight.container.lock();
    if (layer && layer->animationForKey("filterNameAnimation") == animation) {
        layer->removeAllAnimations();
        if (container) container->removeFromSuperview();
    }
}

void SPXCameraGuideView::stopFilterNameAnimation() {
    // Only the newest flight still carries the tag, since starting another clears it on the one
    // before.
    auto container = viewWithTag(kFilterNameContainerTag);
    if (!container || container.get() == this) return;
    if (auto label = container->viewWithTag(kFilterNameLabelTag)) label->layer()->removeAllAnimations();
}

// ---- Orientation ----

void SPXCameraGuideView::updateRotationWithTransform(const Transform3D& transform) {
    // Only the outer view is turned here; the inner view gets its rotation from the accelerometer
    // updates.
    if (adjustHorizontalOuterView_) {
        auto layer = adjustHorizontalOuterView_->layer();
        SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*layer, layer->transform(), transform);
    }
    if (timerCountLabel_) {
        auto layer = timerCountLabel_->layer();
        SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*layer, layer->transform(), transform);
    }
    // Each transform is added to the turns before it, even while no label exists, so digits made
    // later start in the current orientation.
    originalTimerLabelTransform_ = originalTimerLabelTransform_.concat(transform);
}
