/*
 * Keeps a sharp area, a circle or a band, over an image area and turns it into normalised inputs.
 * Gestures change the working geometry in screen points, the layers are redrawn from it, the
 * filter inputs are computed from the same values, and then the delegate is told. The circle's
 * geometry lives in fields, while the band's centre and angle live in the linear layer's position
 * and transform. The veil shows during a gesture and fades after a delayed request on the main run
 * loop. A view must come from create(), because its setup needs a shared owner.
 */
#include "filters/SPXOutFocusView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/SPXMath.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "stats/TapsyTracker.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::ui::BasicAnimation;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Layer;
using platform::ui::PanGestureRecognizer;
using platform::ui::PinchGestureRecognizer;
using platform::ui::RotationGestureRecognizer;
using platform::ui::TapGestureRecognizer;
using platform::ui::Transform3D;
using platform::ui::View;
using CGFloat = platform::graphics::CGFloat;
using Point = platform::graphics::Point;
using Rect = platform::graphics::Rect;
using Size = platform::graphics::Size;

namespace {

constexpr CGFloat kPi = std::numbers::pi_v<CGFloat>;
// Scheduling and cancelling both use this key, so a cancel finds the pending hide only while the
// two agree.
constexpr const char* kHideSelector = "hideOutFocusAnimation";

// True for subclasses of T as well, since it rests on dynamic_cast.
template <typename T>
bool isKind(const GestureRecognizer& recognizer) {
    return dynamic_cast<const T*>(&recognizer) != nullptr;
}

bool endedOrCancelled(GestureRecognizerState state) {
    return state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled;
}

// The keys whose implicit animation would make the veil lag behind the finger.
Layer::Actions noImplicitActions() {
    Layer::Actions actions;
    // With opacity in the list, showOutFocusingLayer brings the veil up at once, while hiding uses
    // an explicit fade.
    for (const char* key : {"sublayers", "contents", "position", "bounds", "transform", "locations", "opacity"})
        actions[key] = nullptr;
    return actions;
}

}  // namespace

// ---- RadialGradientLayer ----

std::shared_ptr<RadialGradientLayer> RadialGradientLayer::layer() { return std::make_shared<RadialGradientLayer>(); }

// copyLayerState takes the base layer, so the fields declared here must be copied by hand. A copy
// lacking the centre or radius would draw a different veil.
std::shared_ptr<Layer> RadialGradientLayer::clone() const {
    auto copy = std::make_shared<RadialGradientLayer>();
    copy->copyLayerState(*this);
    copy->centerPoint_ = centerPoint_;
    copy->radius_ = radius_;
    copy->defaultBorderWidth_ = defaultBorderWidth_;
    return copy;
}

void RadialGradientLayer::setCenterPoint(Point point) {
    centerPoint_ = point;
    setNeedsDisplay();
}

void RadialGradientLayer::setRadius(CGFloat radius) {
    radius_ = radius;
    setNeedsDisplay();
}

// Only the area past the end circle is extended, so the disc inside the start circle stays
// unpainted. With radius 100 the alpha climbs from 0 at 51 to 0.85 at 100, passing about 0.43 at
// 75.5.
void RadialGradientLayer::drawInContext(platform::graphics::BitmapContext& context) const {
    auto gradient = platform::graphics::Gradient::create({Color::white(1, 0), Color::white(1, 0.85f)}, {0, 1});
    if (!gradient) return;
    context.drawRadialGradient(*gradient, centerPoint_, 0.51f * radius_, centerPoint_, radius_,
                               platform::graphics::kGradientDrawsAfterEndLocation);
}

// ---- Creation ----

std::shared_ptr<SPXOutFocusView> SPXOutFocusView::create(const Rect& frame, Size imageSize, CGFloat imageScale) {
    // Construction and setup are separate steps because init() reaches setupGesture(), which calls
    // shared_from_this(). That works only once a shared_ptr owns the object, so it can't be done
    // in the constructor.
    auto view = std::make_shared<SPXOutFocusView>(frame);
    view->init(imageSize, imageScale);
    return view;
}

SPXOutFocusView::SPXOutFocusView(const Rect& frame) : View(frame) {}

// Requests are filed under the raw pointer, so they are withdrawn before that address can belong
// to something else.
SPXOutFocusView::~SPXOutFocusView() { platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this); }

// The order matters. The layers must exist before they get frames, postProcessForImageAreaRect()
// supplies the default width that resetLayers() reads, and refreshOutfocusView() computes the
// inputs that updateFilterInfoForReset() stores as the first committed state.
void SPXOutFocusView::init(Size imageSize, CGFloat imageScale) {
    setBackgroundColor(Color::clear());
    const Rect f = frame();
    canvasAspectRatio_ = f.height() > 0 ? f.width() / f.height() : 1;
    linearLayerPoints_.clear();
    outFocusingType_ = -1;
    vignettingType_ = -1;
    originalImageSize_ = imageSize;
    originalImageScale_ = imageScale;

    setupLayers();

    const CGFloat ratio = imageSize.height > 0 ? imageSize.width / imageSize.height : NAN;
    const Size area = SPXMath::maxSizeInSize_innerRatio(f.size, ratio);
    // Centres the area in the frame: 320 x 240 inside 320 x 480 gets the origin (0, 120).
    imageAreaRect_ = Rect((f.width() - area.width) / 2, (f.height() - area.height) / 2, area.width, area.height);

    postProcessForImageAreaRect();
    resetLayers();
    refreshOutfocusView();
    updateFilterInfoForReset();
    setupGesture();
}

// The two veils have different parents. The circle layer sits directly on the overlay's layer and
// takes the image area as its frame, while the band layer sits inside imageAreaView_. Both start
// hidden with opacity 0 until a type is shown.
void SPXOutFocusView::setupLayers() {
    circleLayer_ = RadialGradientLayer::layer();
    circleLayer_->setActions(noImplicitActions());
    if (auto screen = platform::ui::Screen::mainScreen()) circleLayer_->setContentsScale(screen->scale());
    circleLayer_->setOpacity(0);
    circleLayer_->setHidden(true);
    layer()->addSublayer(circleLayer_);

    imageAreaView_ = std::make_shared<View>(Rect{});
    // The band layer is much larger than the image area, so without clipping it would spill over
    // the rest of the overlay.
    imageAreaView_->setClipsToBounds(true);
    imageAreaView_->setUserInteractionEnabled(false);
    addSubview(imageAreaView_);

    linearLayer_ = platform::ui::GradientLayer::layer();
    linearLayer_->setActions(noImplicitActions());
    linearLayer_->setOpacity(0);
    linearLayer_->setHidden(true);
    imageAreaView_->layer()->addSublayer(linearLayer_);
}

// Builds the four recognizers and keeps them in outFocusGestures_. They are attached to a view
// only by setGestureView().
void SPXOutFocusView::setupGesture() {
    auto self = std::static_pointer_cast<SPXOutFocusView>(shared_from_this());
    std::weak_ptr<SPXOutFocusView> weak = self;
    auto wire = [&](const std::shared_ptr<GestureRecognizer>& recognizer, const char* selector, auto handler) {
        // The view owns the recognizers, so a strong pointer in the handler would make a cycle
        // that keeps both alive. The lock also keeps the view alive while the handler runs.
        recognizer->addTarget_action(self, selector, [weak, handler](GestureRecognizer& r) {
            if (auto view = weak.lock()) handler(*view, r);
        });
        recognizer->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(self));
        outFocusGestures_.push_back(recognizer);
    };
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(1);
    wire(tap, "changeOutFocusCenterWithTapGesture:",
         [](SPXOutFocusView& v, GestureRecognizer& r) { v.changeOutFocusCenterWithTapGesture(r); });
    auto pan = std::make_shared<PanGestureRecognizer>();
    // One finger only, which leaves two-finger movement to pinch and rotation.
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    wire(pan, "changeOutFocusWithPanGesture:", [](SPXOutFocusView& v, GestureRecognizer& r) {
        v.changeOutFocusWithPanGesture(static_cast<PanGestureRecognizer&>(r));
    });
    wire(std::make_shared<PinchGestureRecognizer>(), "changeOutFocusWithPinchGesture:",
         [](SPXOutFocusView& v, GestureRecognizer& r) {
             v.changeOutFocusWithPinchGesture(static_cast<PinchGestureRecognizer&>(r));
         });
    wire(std::make_shared<RotationGestureRecognizer>(), "changeOutFocusWithRotationGesture:",
         [](SPXOutFocusView& v, GestureRecognizer& r) {
             v.changeOutFocusWithRotationGesture(static_cast<RotationGestureRecognizer&>(r));
         });
}

// ---- Shared steps ----

void SPXOutFocusView::postProcessForImageAreaRect() {
    imageAreaView_->setFrame(imageAreaRect_);
    circleLayer_->setFrame(imageAreaRect_);
    const CGFloat screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    // The default size is 280/320 of the portrait screen width, so a 320 point screen gives 280
    // and a 375 point screen gives about 328.
    defaultBorderWidth_ = screenWidth * 280 / 320;
    const CGFloat w = imageAreaRect_.width();
    const CGFloat h = imageAreaRect_.height();
    minRadius_ = 60;
    // Relies on defaultBorderWidth_ being above 100, which means a screen wider than about 114
    // points. With a default of 280 and an area of 320 x 240 the limit is 0.5 * 240 * 280 / 180,
    // about 187.
    maxRadius_ = 0.5f * std::min(w, h) * defaultBorderWidth_ / (defaultBorderWidth_ - 100);
    minWidth_ = 60;
    maxWidth_ = std::max(w, h);
}

// Puts both areas in the middle at default size, with the circle's diameter equal to the band's
// width: 280 gives radius 140. The band's angle is kept. Filter inputs and gradient stops are
// stale until refreshOutfocusView() runs.
void SPXOutFocusView::resetLayers() {
    circleLayer_->setDefaultBorderWidth(defaultBorderWidth_);
    screenLinearWidth_ = defaultBorderWidth_;
    screenCircleRadius_ = defaultBorderWidth_ / 2;
    screenCircleCenter_ = Point{imageAreaRect_.width() / 2, imageAreaRect_.height() / 2};
    updateLinearLayerPositionAndBounds();
}

// Both branches keep the frame's proportions and differ in which side gets twice the diagonal. For
// a 320 x 480 frame that length is about 1154, giving roughly 769 x 1154 over a landscape area and
// 1154 x 1731 otherwise. A frame with an empty side gets a square, which avoids dividing by zero.
Rect SPXOutFocusView::linearBoundsForFrame() const {
    const Rect f = frame();
    const CGFloat d = 2 * std::hypot(f.width(), f.height());
    if (f.width() <= 0 || f.height() <= 0) return Rect(0, 0, d, d);
    if (imageAreaRect_.width() > imageAreaRect_.height()) return Rect(0, 0, d * f.width() / f.height(), d);
    return Rect(0, 0, d, d * f.height() / f.width());
}

// Moves the band back to the middle of the area, so a centre chosen by the user is lost. The
// position is in imageAreaView_ coordinates.
void SPXOutFocusView::updateLinearLayerPositionAndBounds() {
    linearLayer_->setBounds(linearBoundsForFrame());
    linearLayer_->setPosition(Point{imageAreaRect_.width() / 2, imageAreaRect_.height() / 2});
}

void SPXOutFocusView::updateCircleLayer() {
    circleLayer_->setCenterPoint(screenCircleCenter_);
    circleLayer_->setRadius(screenCircleRadius_);
    circleLayer_->setNeedsDisplay();
}

// Gradient stops are fractions of the layer's height, so the band width is converted here. Height
// 1120 with width and default both 280 gives t0 = 0.375, t1 = 0.625 and e = 0.04, so the veil is
// fully clear between 0.415 and 0.585. The call is needed after a change of either bounds or
// width.
void SPXOutFocusView::updateLinearLayer() {
    const CGFloat a = linearLayer_->bounds().height();
    const CGFloat w = screenLinearWidth_;
    // Both values are divisors below. If either is missing, the earlier colours and stops remain.
    if (a <= 0 || defaultBorderWidth_ <= 0) return;
    const CGFloat t0 = (a - w) / 2 / a;
    const CGFloat t1 = (a + w) / 2 / a;
    // The soft edge shrinks with the band, so a band of half the default width gets 0.02. The two
    // fades can't cross while the layer is lower than 12.5 times the default width.
    const CGFloat e = 0.04f * w / defaultBorderWidth_;
    const Color milky = Color::white(1, 0.8f);
    const Color clear = Color::white(1, 0);
    linearLayer_->setColors({milky, milky, clear, clear, milky, milky});
    linearLayer_->setLocations(std::vector<CGFloat>{0, t0, t0 + e, t1 - e, t1, 1});
}

// The centre is divided by the image area's sides, but the radius by the longer side of the frame.
// In an area of 320 x 240 within a 320 x 480 frame, centre (160, 60) and radius 120 become (0.5,
// 0.25) and 0.25. updateOutFocusViewWithRect_isReset() multiplies by the same lengths, so the two
// must change together.
void SPXOutFocusView::updateFilterInputForCircle() {
    const CGFloat w = imageAreaRect_.width();
    const CGFloat h = imageAreaRect_.height();
    circleCenter_ = Point{w > 0 ? screenCircleCenter_.x / w : 0, h > 0 ? screenCircleCenter_.y / h : 0};
    const CGFloat longer = std::max(frame().width(), frame().height());
    circleRadius_ = longer > 0 ? screenCircleRadius_ / longer : 0;
}

// A uniform scale multiplies both matrix entries alike and cancels out in atan2. The result lies
// between -pi and pi, so a turn of 270 degrees reads back as -90.
CGFloat SPXOutFocusView::linearAngle() const {
    const auto& t = linearLayer_->transform();
    return std::atan2(t.m12, t.m11);
}

// The band's inputs come from the layer's position and transform, so those must be set first.
// Centre (160, 120), width 120 and angle 0 in a 320 x 240 area give (0.5, 0.5), (0.5, 0.25) and
// (0.5, 0.75). The centre must stay at index 0, where the reset and refit code reads it.
void SPXOutFocusView::updateFilterInputForLinear() {
    const CGFloat w = imageAreaRect_.width();
    const CGFloat h = imageAreaRect_.height();
    const Point c = linearLayer_->position();
    const CGFloat angle = linearAngle();
    const CGFloat half = screenLinearWidth_ / 2;
    // (0, -half) and (0, +half) turned about the centre by the band angle.
    const Point edge1{c.x + half * std::sin(angle), c.y - half * std::cos(angle)};
    const Point edge2{c.x - half * std::sin(angle), c.y + half * std::cos(angle)};
    auto normalise = [&](Point p) { return Point{w > 0 ? p.x / w : 0, h > 0 ? p.y / h : 0}; };
    linearLayerPoints_.clear();
    linearLayerPoints_.push_back(normalise(c));
    linearLayerPoints_.push_back(normalise(edge1));
    linearLayerPoints_.push_back(normalise(edge2));
}

// Copies the inputs as they stand, so they must be up to date before the call. The circle is
// stored normalised, whereas the band's width is stored in screen points.
void SPXOutFocusView::updateFilterInfoForReset() {
    circleCenterForReset_ = circleCenter_;
    circleRadiusForReset_ = circleRadius_;
    screenLinearWidthForReset_ = screenLinearWidth_;
    linearAngleForReset_ = linearAngle();
    if (!linearLayerPoints_.empty()) linearCenterForReset_ = linearLayerPoints_[0];
}

Point SPXOutFocusView::limitLayerPositionToImageArea(Point point) const {
    // The inner max keeps the upper bound from falling below 0, because std::clamp is undefined
    // when its bounds are reversed.
    return Point{std::clamp(point.x, CGFloat(0), std::max(CGFloat(0), imageAreaRect_.width())),
                 std::clamp(point.y, CGFloat(0), std::max(CGFloat(0), imageAreaRect_.height()))};
}

// ---- Operations ----

void SPXOutFocusView::refreshOutfocusView() {
    // Brings layers and inputs in line with the stored geometry without telling the delegate, so a
    // caller that needs a notification must send it separately.
    updateCircleLayer();
    updateLinearLayer();
    updateFilterInputForCircle();
    updateFilterInputForLinear();
}

// Recomputes the inputs and reports them, but leaves the layers as they are drawn.
void SPXOutFocusView::updateForImageTransform() {
    updateFilterInputForCircle();
    updateFilterInputForLinear();
    tellDelegate([&](auto& d) { d.outFocusViewDidTransformed(*this); });
}

// Rebuilds the screen geometry from the normalised values. A centre of (0.5, 0.25) lands on (80,
// 30) in an area of 160 x 120. Values stored through the plain circle setters are overwritten here
// unless refreshOutfocusView() ran first.
void SPXOutFocusView::updateOutFocusViewWithRect_isReset(const Rect& rect, bool isReset) {
    imageAreaRect_ = rect;
    postProcessForImageAreaRect();
    const CGFloat w = rect.width();
    const CGFloat h = rect.height();

    if (isReset) {
        circleCenter_ = circleCenterForReset_;
        circleRadius_ = circleRadiusForReset_;
    }
    screenCircleCenter_ = Point{circleCenter_.x * w, circleCenter_.y * h};
    // The factor is the frame's side, not the area's, so the radius in points stays the same when
    // only the image area changes.
    screenCircleRadius_ = circleRadius_ * std::max(frame().width(), frame().height());
    updateCircleLayer();
    updateFilterInputForCircle();

    // Read before updateFilterInputForLinear() rebuilds the list from the layer's new position.
    // With no points yet, the band goes to the middle.
    Point centre = linearLayerPoints_.empty() ? Point{0.5f, 0.5f} : linearLayerPoints_[0];
    if (isReset) {
        screenLinearWidth_ = screenLinearWidthForReset_;
        centre = linearCenterForReset_;
        // Replaces the whole transform, so any scale in it goes as well as the current angle.
        linearLayer_->setTransform(Transform3D::makeRotation(linearAngleForReset_, 0, 0, 1));
    }
    linearLayer_->setBounds(linearBoundsForFrame());
    linearLayer_->setPosition(Point{centre.x * w, centre.y * h});
    updateLinearLayer();
    updateFilterInputForLinear();

    tellDelegate([&](auto& d) { d.outFocusViewDidTransformed(*this); });
}

void SPXOutFocusView::changeOutFocusingType(int type) {
    // Must be stored first, because showOutFocusingLayer() and the later fade pick their layer by
    // it. Types 0 and 1 flash their veil briefly, while any other value hides both at once.
    outFocusingType_ = type;
    if (type == 0 || type == 1) {
        showOutFocusingLayer();
        hideOutFocusingLayerAfterDelay(0.5);
    } else {
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, kHideSelector);
        circleLayer_->setHidden(true);
        linearLayer_->setHidden(true);
    }
}

void SPXOutFocusView::rotateOutFocusView() {
    const Rect oldArea = imageAreaRect_;
    if (oldArea.width() <= 0 || oldArea.height() <= 0) return;
    const Rect f = frame();
    const Size newSize = SPXMath::maxSizeInSize_innerRatio(f.size, oldArea.height() / oldArea.width());
    // After a quarter turn the old height lies along the new width, hence this ratio. If an area
    // of 320 x 240 is refitted to a width of 320, s is 320 / 240, about 1.33.
    const CGFloat s = newSize.width / oldArea.height();

    // Turn a quarter counter-clockwise on screen and scale, both about the frame's centre (in the
    // overlay's own coordinates, whose origin is the bounds' origin).
    const Point mid{f.width() / 2, f.height() / 2};
    const AffineTransform m = AffineTransform::makeTranslation(-mid.x, -mid.y)
                                  .concat(AffineTransform::makeRotation(-kPi / 2))
                                  .concat(AffineTransform::makeScale(s, s))
                                  .concat(AffineTransform::makeTranslation(mid.x, mid.y));

    // Both centres are lifted into overlay coordinates with the old area's origin, so this must
    // come before imageAreaRect_ is replaced.
    const Point circleInView{oldArea.minX() + screenCircleCenter_.x, oldArea.minY() + screenCircleCenter_.y};
    const Point linearCentre = linearLayer_->position();
    const Point linearInView{oldArea.minX() + linearCentre.x, oldArea.minY() + linearCentre.y};

    imageAreaRect_ = m.apply(oldArea);
    screenCircleRadius_ *= s;
    // Gives the layers their new frames and recomputes the size limits from the turned area.
    postProcessForImageAreaRect();

    const Point newCircle = m.apply(circleInView);
    const Point newLinear = m.apply(linearInView);
    // Back to area coordinates, now with the new origin. In a 320 x 480 frame with the old area at
    // (0, 120), a centre at (80, 60) ends at (80, 320) in the new 320 x 426.7 area: a quarter in
    // from the left and top becomes a quarter in from the left and bottom.
    screenCircleCenter_ = Point{newCircle.x - imageAreaRect_.minX(), newCircle.y - imageAreaRect_.minY()};
    linearLayer_->setPosition(Point{newLinear.x - imageAreaRect_.minX(), newLinear.y - imageAreaRect_.minY()});

    updateCircleLayer();
    const CGFloat areaW = imageAreaRect_.width();
    const CGFloat areaH = imageAreaRect_.height();
    circleCenter_ = Point{areaW > 0 ? screenCircleCenter_.x / areaW : 0, areaH > 0 ? screenCircleCenter_.y / areaH : 0};
    // The same factor suits the normalised radius, because its divisor, the frame's longer side,
    // has not changed.
    circleRadius_ *= s;

    // Appended to the present transform, so the turn adds to the band's angle: 30 degrees becomes
    // -60.
    linearLayer_->setTransform(linearLayer_->transform().concat(Transform3D::makeRotation(-kPi / 2, 0, 0, 1)));
    screenLinearWidth_ *= s;
    updateLinearLayer();
    updateFilterInputForLinear();
    tellDelegate([&](auto& d) { d.outFocusViewDidTransformed(*this); });
}

void SPXOutFocusView::flipOutFocusView() {
    const CGFloat w = imageAreaRect_.width();
    const CGFloat h = imageAreaRect_.height();
    // Mirrors x only, so 80 in a width of 320 becomes 240. The height is taken from the normalised
    // centre, which must therefore be current.
    screenCircleCenter_ = Point{w - screenCircleCenter_.x, h * circleCenter_.y};
    updateCircleLayer();
    updateFilterInputForCircle();

    const Point c = linearLayer_->position();
    linearLayer_->setPosition(Point{w - c.x, c.y});
    const CGFloat angle = linearAngle();
    // A left-right mirror negates the angle, and adding -2 * angle does that: 30 degrees plus -60
    // gives -30.
    linearLayer_->setTransform(linearLayer_->transform().concat(Transform3D::makeRotation(-2 * angle, 0, 0, 1)));
    updateLinearLayer();
    updateFilterInputForLinear();
    tellDelegate([&](auto& d) { d.outFocusViewDidTransformed(*this); });
}

// Moves the recognizers from the old host to the new one; null only detaches them. The host is
// held weakly, so one that has gone away needs no detaching.
void SPXOutFocusView::setGestureView(const std::shared_ptr<View>& view) {
    auto current = gestureView_.lock();
    if (current == view) return;
    if (current)
        for (const auto& recognizer : outFocusGestures_) current->removeGestureRecognizer(recognizer);
    gestureView_ = view;
    if (view)
        for (const auto& recognizer : outFocusGestures_) view->addGestureRecognizer(recognizer);
}

void SPXOutFocusView::removeGestureView() {
    auto current = gestureView_.lock();
    if (!current) return;
    for (const auto& recognizer : outFocusGestures_) current->removeGestureRecognizer(recognizer);
    gestureView_.reset();
}

void SPXOutFocusView::setGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    // The recognizers sit on another view, so switching off this view's interaction would not stop
    // them.
    for (const auto& recognizer : outFocusGestures_) recognizer->setEnabled(enabled);
}

// The circle's centre is in its own layer's coordinates, while the band's position is in those of
// its parent, imageAreaView_. Each needs its own conversion to overlay coordinates.
Point SPXOutFocusView::centerPointInOutfocusView() const {
    if (outFocusingType_ == 0) return layer()->convertPoint_fromLayer(circleLayer_->centerPoint(), circleLayer_.get());
    if (outFocusingType_ == 1) return convertPoint_fromView(linearLayer_->position(), imageAreaView_.get());
    return Point{0, 0};
}

// Takes image-area coordinates and moves just the layer. linearLayerPoints_ keeps the old centre
// until the filter inputs are recomputed.
void SPXOutFocusView::setLinearCenterPosition(Point point) { linearLayer_->setPosition(point); }

// ---- Veil visibility ----

void SPXOutFocusView::showOutFocusingLayer() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, kHideSelector);
    // A finished fade stays attached and holds the layer at opacity 0, so setting the opacity
    // alone would not bring the veil back.
    circleLayer_->removeAllAnimations();
    linearLayer_->removeAllAnimations();
    if (outFocusingType_ == 0) {
        circleLayer_->setOpacity(1);
        circleLayer_->setHidden(false);
        linearLayer_->setHidden(true);
    } else if (outFocusingType_ == 1) {
        linearLayer_->setOpacity(1);
        linearLayer_->setHidden(false);
        circleLayer_->setHidden(true);
    }
}

// The short wait lets a gesture that follows directly call showOutFocusingLayer() and cancel the
// hide.
void SPXOutFocusView::hideOutFocusingLayer() { hideOutFocusingLayerAfterDelay(0.1); }

void SPXOutFocusView::hideOutFocusingLayerAfterDelay(double delay) {
    auto& loop = platform::dispatch::RunLoop::main();
    // Only the latest request counts: tapping twice hides the veil once, half a second after the
    // second tap.
    loop.cancelPreviousPerformRequests(this, kHideSelector);
    // The queued closure holds a weak pointer, so a waiting hide does not keep the view alive.
    std::weak_ptr<SPXOutFocusView> weak = std::static_pointer_cast<SPXOutFocusView>(shared_from_this());
    loop.performAfterDelay(
        this, kHideSelector,
        [weak] {
            if (auto view = weak.lock()) view->hideOutFocusAnimation();
        },
        delay);
}

void SPXOutFocusView::hideOutFocusAnimation() {
    if (outFocusingType_ != 0 && outFocusingType_ != 1) return;
    auto fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0f);
    fade->setToValue(0.0f);
    fade->setDuration(1.0);
    // The layer's own opacity is still 1 during the fade. Holding the final value prevents the
    // veil from flashing back before animationDidStop_finished() sets opacity 0.
    fade->setFillMode(platform::ui::FillMode::Forwards);
    fade->setRemovedOnCompletion(false);
    fade->setValue_forKey(std::string("fadeOutLayer"), "aniName");
    fade->setDelegate(std::weak_ptr<platform::ui::AnimationDelegate>(
        std::static_pointer_cast<SPXOutFocusView>(shared_from_this())));
    if (outFocusingType_ == 0)
        circleLayer_->addAnimation_forKey(fade, "fadeOutCircleLayer");
    else
        linearLayer_->addAnimation_forKey(fade, "fadeOutLinearLayer");
}

void SPXOutFocusView::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation,
                                                bool finished) {
    (void)animation;
    // An interrupted fade must not hide the layer, since the veil may just have been shown again.
    if (!finished) return;
    auto& layer = outFocusingType_ == 0 ? static_cast<const std::shared_ptr<Layer>&>(circleLayer_)
                                        : static_cast<const std::shared_ptr<Layer>&>(linearLayer_);
    layer->setOpacity(0);
    layer->setHidden(true);
}

// ---- Gesture handling ----

Point SPXOutFocusView::areaLocation(const GestureRecognizer& recognizer) const {
    const Point p = recognizer.locationInView(this);
    // A touch at (100, 150) with the area at (0, 120) gives (100, 30). Touches outside the area
    // give negative or too large values, which callers test with areaContains().
    return Point{p.x - imageAreaRect_.minX(), p.y - imageAreaRect_.minY()};
}

bool SPXOutFocusView::areaContains(Point point) const {
    return Rect(0, 0, imageAreaRect_.width(), imageAreaRect_.height()).contains(point);
}

void SPXOutFocusView::changeOutFocusCenterWithTapGesture(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    TapsyTracker::didClickWithAreaId_action("cmr_vof", "outfocustap");
    const Point location = areaLocation(recognizer);
    if (outFocusingType_ == 0 || outFocusingType_ == 1) {
        // A tap beside the image changes nothing, commits nothing and is not reported to the
        // delegate. It has already been counted by the tracker.
        if (!areaContains(location)) return;
        showOutFocusingLayer();
        hideOutFocusingLayerAfterDelay(0.5);
        if (outFocusingType_ == 0) {
            screenCircleCenter_ = location;
            updateCircleLayer();
            updateFilterInputForCircle();
        } else {
            linearLayer_->setPosition(location);
            updateFilterInputForLinear();
        }
    }
    updateFilterInfoForReset();
    tellDelegate([&](auto& d) { d.outFocusView_didEndGesture(*this, recognizer); });
}

void SPXOutFocusView::changeOutFocusWithPanGesture(PanGestureRecognizer& recognizer) {
    // The pan recognizer built here allows one touch, but this handler is public and may be driven
    // by another recognizer. With two or more touches the veil goes and the geometry stays.
    if (recognizer.numberOfTouches() >= 2) {
        hideOutFocusingLayer();
        return;
    }
    const Point location = areaLocation(recognizer);
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        if (outFocusingType_ == 0 || outFocusingType_ == 1) {
            // A drag begun inside makes the centre jump to the finger. One begun outside returns
            // before the veil is shown and before the delegate hears of a beginning.
            if (!areaContains(location)) {
                // A drag begun outside the image area moves the area by its own movement only.
                prevTouchPoint_ = location;
                return;
            }
            showOutFocusingLayer();
            if (outFocusingType_ == 0) {
                screenCircleCenter_ = location;
                updateCircleLayer();
                updateFilterInputForCircle();
            } else {
                linearLayer_->setPosition(location);
                updateFilterInputForLinear();
            }
        }
        TapsyTracker::didClickWithAreaId_action("cmr_vof", "outfocusdrag");
        tellDelegate([&](auto& d) { d.outFocusView_didBeginGesture(*this, recognizer); });
    } else if (state == GestureRecognizerState::Changed) {
        // A previous point of (0, 0) stands for none. Otherwise the centre moves by the
        // difference: from (100, 30) to (110, 25) shifts it by (10, -5), and the result is held
        // inside the image area.
        if (prevTouchPoint_.x != 0 || prevTouchPoint_.y != 0) {
            const CGFloat dx = location.x - prevTouchPoint_.x;
            const CGFloat dy = location.y - prevTouchPoint_.y;
            if (outFocusingType_ == 0) {
                screenCircleCenter_ =
                    limitLayerPositionToImageArea(Point{screenCircleCenter_.x + dx, screenCircleCenter_.y + dy});
                updateCircleLayer();
                updateFilterInputForCircle();
            } else if (outFocusingType_ == 1) {
                const Point c = linearLayer_->position();
                linearLayer_->setPosition(limitLayerPositionToImageArea(Point{c.x + dx, c.y + dy}));
                updateFilterInputForLinear();
            }
        }
        tellDelegate([&](auto& d) { d.outFocusView_didChangeGesture(*this, recognizer); });
    } else if (endedOrCancelled(state)) {
        // Committed before the delegate is told, so its callback already sees the new values. A
        // cancelled drag is kept just like a finished one.
        updateFilterInfoForReset();
        hideOutFocusingLayer();
        tellDelegate([&](auto& d) { d.outFocusView_didEndGesture(*this, recognizer); });
    }
    // The next change measures its movement from here.
    prevTouchPoint_ = location;
}

void SPXOutFocusView::changeOutFocusWithPinchGesture(PinchGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        cumulativeAngle_ = linearAngle();
        showOutFocusingLayer();
        tellDelegate([&](auto& d) { d.outFocusView_didBeginGesture(*this, recognizer); });
    } else if (state == GestureRecognizerState::Changed) {
        const CGFloat scale = recognizer.scale();
        if (outFocusingType_ == 0) {
            // The scale applies to the present radius and the result is held to the limits. With a
            // maximum of 187, 170 * 1.2 = 204 is cut to 187.
            CGFloat radius = screenCircleRadius_ * scale;
            if (radius < minRadius_)
                radius = minRadius_;
            else if (radius > maxRadius_)
                radius = maxRadius_;
            screenCircleRadius_ = radius;
            updateCircleLayer();
            updateFilterInputForCircle();
        } else if (outFocusingType_ == 1) {
            CGFloat width = screenLinearWidth_ * scale;
            if (width < minWidth_)
                width = minWidth_;
            else if (width > maxWidth_)
                width = maxWidth_;
            screenLinearWidth_ = width;
            updateLinearLayer();
            updateFilterInputForLinear();
        }
        // Makes the next scale relative to this step. Without it, readings of 1.1 and 1.2 would
        // turn 100 into 132 instead of 120.
        recognizer.setScale(1);
    } else if (endedOrCancelled(state)) {
        updateFilterInfoForReset();
        hideOutFocusingLayer();
        tellDelegate([&](auto& d) { d.outFocusView_didEndGesture(*this, recognizer); });
    }
}

void SPXOutFocusView::changeOutFocusWithRotationGesture(RotationGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    // A circle looks the same at any angle, so for type 0 only the end of the gesture is handled.
    if (outFocusingType_ != 0) {
        if (recognizer.numberOfTouches() == 2) {
            const Rect b = bounds();
            // Ignored only when both fingers are outside the overlay; one inside is enough.
            if (!b.contains(recognizer.locationOfTouch_inView(0, this)) &&
                !b.contains(recognizer.locationOfTouch_inView(1, this)))
                return;
        }
        if (state == GestureRecognizerState::Began) {
            cumulativeAngle_ = linearAngle();
            showOutFocusingLayer();
            tellDelegate([&](auto& d) { d.outFocusView_didBeginGesture(*this, recognizer); });
            return;
        }
        if (state == GestureRecognizerState::Changed) {
            // The sum keeps the true, unsnapped angle. If the snapped angle were summed instead, a
            // slow turn in steps of 1 degree would never get out of the zone around 0.
            cumulativeAngle_ += recognizer.rotation();
            const CGFloat c = cumulativeAngle_ * 180 / kPi;
            CGFloat applied = cumulativeAngle_;
            // Within 3 degrees of a level or upright position the band snaps to it: 88.5 is
            // applied as 90, and -178 as 180, which is the same line. At exactly 3 degrees the
            // angle is used as it is.
            if (c > -3 && c < 3)
                applied = 0;
            else if (std::fabs(c) > 177 && std::fabs(c) < 183)
                applied = kPi;
            else if (c > -93 && c < -87)
                applied = -kPi / 2;
            else if (c > 87 && c < 93)
                applied = kPi / 2;
            const auto& t = linearLayer_->transform();
            // The transform is rebuilt from its scale and the absolute angle. Appending a turn
            // would add the snapped angle to the one already there.
            const CGFloat s = std::hypot(t.m11, t.m12);
            linearLayer_->setTransform(Transform3D::makeScale(s, s).concat(Transform3D::makeRotation(applied, 0, 0, 1)));
            updateLinearLayer();
            updateFilterInputForLinear();
            // Each reading is then an increment, as the sum above requires.
            recognizer.setRotation(0);
            return;
        }
    }
    // Ending a rotation does not commit by itself; the new angle enters the reset values with the
    // next tap, drag or pinch that does.
    if (endedOrCancelled(state)) {
        hideOutFocusingLayer();
        tellDelegate([&](auto& d) { d.outFocusView_didEndGesture(*this, recognizer); });
    }
}

// ---- Recognizer delegate ----

bool SPXOutFocusView::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, platform::ui::Touch& touch) {
    // The recognizers live on the host's view; while the overlay is hidden (another tool is in
    // use) they leave its touches to that tool.
    if (isHidden()) return false;
    const auto& touched = touch.view();
    // A slider on the host view needs its own drags, so its touches are refused before the
    // delegate is asked.
    if (touched && dynamic_cast<platform::ui::Slider*>(touched.get())) return false;
    if (auto d = delegate_.lock(); d && !d->outFocusGestureRecognizer_shouldReceiveTouch(recognizer, touch))
        return false;
    // Matched by name, so renaming that class would silently let its touches through to these
    // gestures.
    return !(touched && touched->className() == "SPXFilterSelectionContentView");
}

bool SPXOutFocusView::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                                          GestureRecognizer& other) {
    // Measured in the overlay's own coordinates, hence the rectangle at the origin with the
    // frame's size.
    const Point p = other.locationInView(this);
    if (!Rect(Point{}, frame().size).contains(p)) return false;
    auto tapLike = [](const GestureRecognizer& r) {
        return isKind<TapGestureRecognizer>(r) || isKind<platform::ui::LongPressGestureRecognizer>(r);
    };
    // Taps and long presses stay exclusive. Pinch and rotation pass all the tests below, so a band
    // can be resized and turned in one movement.
    if (tapLike(recognizer) || tapLike(other)) return false;
    if (isKind<PinchGestureRecognizer>(recognizer) && isKind<PanGestureRecognizer>(other)) return false;
    if (isKind<RotationGestureRecognizer>(recognizer) && isKind<PanGestureRecognizer>(other)) return false;
    return true;
}
