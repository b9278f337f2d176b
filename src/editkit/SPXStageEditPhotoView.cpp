/*
 * Lets the user move, scale, turn and flip a photo inside a crop border, and renders the crop off
 * the main thread. The photo is a layer above a background colour view; gestures and tool commands
 * change its anchor, position and transform. preProcessing opens an editing cycle and drops
 * renders still under way; postProcessing closes it, captures the layers and queues a render,
 * whose image goes to the delegate on the main run loop unless a newer cycle has started. Gestures
 * open the cycle and leave closing to completeGesture, while animated commands are closed by
 * animationDidStop_finished.
 */
#include "editkit/SPXStageEditPhotoView.h"

#include <algorithm>
#include <cmath>

#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"

using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Image;
using namespace platform::ui;

namespace {

// These keys name the animations on the photo layer. The stop handler looks up the last three to
// tell which one ended; a fit or fill animation matches none of them and gets the common ending.
constexpr const char* kFitFillAnimKey = "fitFillAnim";
constexpr const char* kOverRatioFillKey = "overRatioFill";
constexpr const char* kRotateKey = "rotate";
constexpr const char* kFlipKey = "flip";
constexpr float kPi = 3.14159265358979323846f;

// An unset colour matches nothing, so a view without a background colour is neither black nor
// white.
bool sameColor(const std::optional<Color>& a, const Color& b) {
    return a && *a == b;
}

template <class T>
bool isKind(GestureRecognizer& recognizer) {
    return dynamic_cast<T*>(&recognizer) != nullptr;
}

}  // namespace

// ---- SPXStagePhotoLayer ----

std::shared_ptr<SPXStagePhotoLayer> SPXStagePhotoLayer::layer() {
    auto photo = std::make_shared<SPXStagePhotoLayer>();
    Layer::Actions actions;
    // A null action for a key switches off the implicit animation that a change of that property
    // would start, as in Core Animation. The gestures write position and transform on each event,
    // and the photo would trail behind the fingers otherwise. Animations added explicitly still
    // run.
    for (const char* key : {"anchorPoint", "onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds",
                            "transform", "borderColor", "opacity"})
        actions[key] = nullptr;
    photo->setActions(std::move(actions));
    return photo;
}

// ---- Construction and wiring ----

std::shared_ptr<SPXStageEditPhotoView> SPXStageEditPhotoView::create(const Rect& frame) {
    // Construction takes two steps because init() calls shared_from_this(), which needs a
    // shared_ptr that already owns the object.
    auto stage = std::make_shared<SPXStageEditPhotoView>(frame);
    stage->init();
    return stage;
}

SPXStageEditPhotoView::SPXStageEditPhotoView(const Rect& frame) : ImageView(frame) {}

SPXStageEditPhotoView::~SPXStageEditPhotoView() {
    cropSourceImage_.reset();
    // The queue exists only after init(), hence the test. A render already running can finish
    // without the stage, because its block holds its own input and a weak pointer.
    if (operationQueue_) operationQueue_->cancelAllOperations();
}

void SPXStageEditPhotoView::init() {
    // The creation frame is kept for good: resetStagePhotoView_animation returns to it and the
    // render uses its size to find the border.
    stagePhotoViewFrame_ = frame();
    isStampHandling_ = false;

    // Starts with an empty frame and gets its real one from updateCurrentCropModeBorderRect.
    bgColorView_ = std::make_shared<View>(Rect{});
    bgColorView_->setBackgroundColor(Color::whiteColor());
    addSubview(bgColorView_);

    editImageLayer_ = SPXStagePhotoLayer::layer();
    editImageLayer_->setContentsGravity(ContentsGravity::ResizeAspect);
    editImageLayer_->setPosition(stageCenter());
    editImageLayer_->setBounds(bounds());
    // Keeps the photo in front of the background colour view, whatever order the two are added in.
    editImageLayer_->setZPosition(100);
    editImageLayer_->setEdgeAntialiasingMask(0);
    layer()->addSublayer(editImageLayer_);

    maxScale_ = kDefaultMaxScale;
    // The two flags describe a closed cycle. preProcessing and postProcessing swap them, and
    // postProcessing does nothing while isEndGesture_ is true.
    isStartGesture_ = false;
    isEndGesture_ = true;

    operationQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
    // One render at a time: a new one waits for the running one to finish, even if that one has
    // been cancelled.
    operationQueue_->setMaxConcurrentOperationCount(1);

    auto self = std::static_pointer_cast<SPXStageEditPhotoView>(shared_from_this());
    std::weak_ptr<SPXStageEditPhotoView> weak = self;
    // The block captures the stage weakly. The stage keeps its recognizers in gestures_, so a
    // strong capture could keep the stage alive through its own member.
    auto wire = [&](const std::shared_ptr<GestureRecognizer>& recognizer, const char* selector, auto handler) {
        recognizer->addTarget_action(self, selector, [weak, handler](GestureRecognizer& r) {
            if (auto stage = weak.lock()) handler(*stage, r);
        });
        recognizer->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
        gestures_.add(recognizer);
    };

    auto longPress = std::make_shared<LongPressGestureRecognizer>();
    longPress->setNumberOfTouchesRequired(1);
    longPress->setMinimumPressDuration(0.3);
    wire(longPress, "handleLongPressGesture:",
         [](SPXStageEditPhotoView& s, GestureRecognizer& r) { s.handleLongPressGesture(r); });

    // Two fingers are allowed so that a pan can go on while the same fingers pinch or turn. The
    // recognizer is a member because the single tap below has to refer to it.
    panGesture_ = std::make_shared<PanGestureRecognizer>();
    panGesture_->setMinimumNumberOfTouches(1);
    panGesture_->setMaximumNumberOfTouches(2);
    wire(panGesture_, "handlePanGesture:", [](SPXStageEditPhotoView& s, GestureRecognizer& r) {
        // The cast holds because this block is wired to the pan recognizer alone; the pinch and
        // rotation blocks rely on the same pairing.
        s.handlePanGesture(static_cast<PanGestureRecognizer&>(r));
    });

    wire(std::make_shared<PinchGestureRecognizer>(), "handlePinchGesture:",
         [](SPXStageEditPhotoView& s, GestureRecognizer& r) {
             s.handlePinchGesture(static_cast<PinchGestureRecognizer&>(r));
         });
    wire(std::make_shared<RotationGestureRecognizer>(), "handleRotationGesture:",
         [](SPXStageEditPhotoView& s, GestureRecognizer& r) {
             s.handleRotationGesture(static_cast<RotationGestureRecognizer&>(r));
         });

    auto singleTap = std::make_shared<TapGestureRecognizer>();
    singleTap->setNumberOfTapsRequired(1);
    wire(singleTap, "handleSingleTap:", [](SPXStageEditPhotoView& s, GestureRecognizer& r) { s.handleSingleTap(r); });
    auto doubleTap = std::make_shared<TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    wire(doubleTap, "handleDoubleTap:", [](SPXStageEditPhotoView& s, GestureRecognizer& r) { s.handleDoubleTap(r); });
    // A single tap has to wait until the double tap and the pan have failed. Without this the
    // first tap of a double tap would already switch the background colour.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    singleTap->requireGestureRecognizerToFail(panGesture_);

    // Comes last, so that all recognizers are in gestures_ when the enabled state is passed on to
    // them.
    setIsEditMode(true);
}

// The recognizers can sit on a view other than the stage. The pan, pinch and rotation handlers
// therefore ask for locations in the stage's own coordinates.
void SPXStageEditPhotoView::setGestureView(const std::shared_ptr<View>& view) { gestures_.setView(view); }

void SPXStageEditPhotoView::removeGestureView() { gestures_.removeView(); }

void SPXStageEditPhotoView::setGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    gestures_.setEnabled(enabled);
}

// Leaving edit mode switches off the recognizers and the view's interaction; the handlers test
// isEditMode_ as well.
void SPXStageEditPhotoView::setIsEditMode(bool editMode) {
    isEditMode_ = editMode;
    setGesturesEnabled(editMode);
}

// ---- Geometry helpers ----

SPXStageEditPhotoView::Point SPXStageEditPhotoView::stageCenter() const {
    const Rect b = bounds();
    return {b.midX(), b.midY()};
}

SPXStageEditPhotoView::CGFloat SPXStageEditPhotoView::scaleOf(const Transform3D& t) {
    // The length of the transform's first row is its scale, since turning keeps lengths. Scale 2
    // with a quarter turn has the row (0, 2, 0), which still gives 2.
    return SPXVector3Length(t.m11, t.m12, t.m13);
}

SPXStageEditPhotoView::Rect SPXStageEditPhotoView::menuArea() {
    // The strip below the canvas, down to the end of the portrait screen. With a screen height of
    // 600 and a canvas height of 450 it starts at y = 450 and is 150 high.
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const CGFloat canvasHeight = SPXImageEditUtils::canvasHeight();
    return {0, canvasHeight, screen.size.width, screen.size.height - canvasHeight};
}

bool SPXStageEditPhotoView::hasEditorDelegate() const {
    auto context = editContext_.lock();
    return context && context->editViewDelegate();
}

SPXStageEditPhotoView::Point SPXStageEditPhotoView::locationInEditorView(GestureRecognizer& recognizer) const {
    // The menu strip is in screen coordinates, so taps are compared with it in the editor's view
    // and not in the stage.
    auto context = editContext_.lock();
    auto owner = context ? context->viewController() : nullptr;
    return recognizer.locationInView(owner ? owner->view().get() : nullptr);
}

// ---- Image and border ----

void SPXStageEditPhotoView::setSourceImageForSaving_restore(const ImagePtr& image, bool restore) {
    // A null image is ignored and the current photo stays. With restore set, the background keeps
    // the frame it has.
    if (!image) return;
    cropSourceImage_ = image;
    editImageLayer_->setContents(image->CGImage());
    if (!restore) updateBGColorViewFrame();
}

void SPXStageEditPhotoView::updateCurrentCropModeBorderRect(const Rect& rect) {
    // The border and the background frame change together here. Where a caller changes the border
    // alone, updateBGColorViewFrame brings the background back in line.
    currentCropModeBorderRect_ = rect;
    bgColorView_->setFrame(rect);
}

void SPXStageEditPhotoView::updateBGColorViewFrame() { bgColorView_->setFrame(currentCropModeBorderRect_); }

void SPXStageEditPhotoView::updateBGColorViewColor() {
    const auto colour = bgColorView_->backgroundColor();
    // Switches black to white and white to black. Any other colour, or none, stays as it is.
    if (sameColor(colour, Color::black()))
        bgColorView_->setBackgroundColor(Color::whiteColor());
    else if (sameColor(colour, Color::whiteColor()))
        bgColorView_->setBackgroundColor(Color::black());
}

// ---- Queries ----

bool SPXStageEditPhotoView::isEditImageLayerDefaultTransform() const {
    return SPXUtility::compareTransform3DEqualToTransform_withTransform(editImageLayer_->transform(),
                                                                       editImageLayerDefaultTransform());
}

bool SPXStageEditPhotoView::isEditImageLayerPositionEqualsTo(Point point) const {
    const Point p = editImageLayer_->position();
    // Compared with a tolerance, because moving the anchor back and forth leaves small float
    // differences in the position.
    return SPXFloatNearlyEqual(p.x, point.x) && SPXFloatNearlyEqual(p.y, point.y);
}

std::vector<SPXStageEditPhotoView::Point> SPXStageEditPhotoView::pointsOfImageLayerVertex() const {
    // The position is the photo's centre only while the anchor is at (0.5, 0.5), so this needs a
    // centred anchor.
    return pointsOfImageLayerVertexWithPosition(editImageLayer_->position());
}

std::vector<SPXStageEditPhotoView::Point> SPXStageEditPhotoView::pointsOfImageLayerVertexWithPosition(
    Point position) const {
    // Turns the four corners about the given position, which must be the photo's centre. A 200 x
    // 100 layer at (160, 200) without a transform gives (60, 150), (260, 150), (260, 250) and (60,
    // 250). That order, around the rectangle, is kept under any transform.
    const Size size = editImageLayer_->bounds().size;
    const CGFloat hw = size.width / 2;
    const CGFloat hh = size.height / 2;
    const Transform3D& transform = editImageLayer_->transform();
    std::vector<Point> corners;
    for (Point offset : {Point{-hw, -hh}, Point{hw, -hh}, Point{hw, hh}, Point{-hw, hh}})
        corners.push_back(SPXMath::transformPoint_transform_centerPoint(
            {position.x + offset.x, position.y + offset.y}, transform, position));
    return corners;
}

SPXStageEditPhotoView::CGFloat SPXStageEditPhotoView::fillScale() const {
    // Finds the factor by which the photo must grow, or shrink, to just cover the border at its
    // present angle. The corners are measured as if the photo were centred on the stage, wherever
    // it lies now.
    const Point c = stageCenter();
    const Point position = editImageLayer_->position();
    const Rect b = editImageLayer_->bounds();
    std::vector<Point> corners;
    for (Point p : {Point{b.minX(), b.minY()}, Point{b.maxX(), b.minY()}, Point{b.maxX(), b.maxY()},
                    Point{b.minX(), b.maxY()}}) {
        const Point q = editImageLayer_->convertPoint_toLayer(p, layer().get());
        corners.push_back({q.x - (position.x - c.x), q.y - (position.y - c.y)});
    }
    // Takes the topmost corner and its two neighbours. On a tie the first wins: for an unturned
    // photo that is corner 0, whose neighbours are (0 + 3) % 4 = 3 and 1.
    std::size_t top = 0;
    for (std::size_t i = 1; i < corners.size(); ++i)
        if (corners[i].y < corners[top].y) top = i;
    const Point t = corners[top];
    const Point prev = corners[(top + 3) % 4];
    const Point next = corners[(top + 1) % 4];
    const Rect& border = currentCropModeBorderRect_;
    const Point a{border.minX(), border.minY()};
    const Point bRight{border.maxX(), border.minY()};
    auto dist = [](Point p, Point s, Point e) {
        return std::fabs(SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint(p, s, e));
    };
    // Draws lines through the border's upper corners parallel to the photo's two upper edges, and
    // compares their distances from the centre with those of the edges. An unturned 200 x 100
    // photo in a 300 x 300 border gives 150 / 100 = 1.5 and 150 / 50 = 3, so 3 is returned. The
    // lower corners follow by symmetry when the border is centred on the stage. A photo without
    // size divides by zero, so users test the result for being finite and positive.
    const CGFloat k1 = dist(c, a, {a.x + prev.x - t.x, a.y + prev.y - t.y}) / dist(c, prev, t);
    const CGFloat k2 = dist(c, bRight, {bRight.x + next.x - t.x, bRight.y + next.y - t.y}) / dist(c, next, t);
    return std::max(k1, k2);
}

// ---- Anchor ----

void SPXStageEditPhotoView::moveAnchorToStagePoint(Point point) {
    // Moves the pivot under a stage point without moving the photo. The point must be converted
    // before the anchor changes, since the conversion depends on the anchor.
    const Point q = editImageLayer_->convertPoint_fromLayer(point, layer().get());
    const Size size = editImageLayer_->bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    const Point origin = editImageLayer_->bounds().origin;
    // The anchor is a fraction of the bounds: point (50, 75) in a 200 x 100 layer gives (0.25,
    // 0.75). Setting the position to the same stage point cancels the shift that the new anchor
    // alone would cause.
    editImageLayer_->setAnchorPoint({(q.x - origin.x) / size.width, (q.y - origin.y) / size.height});
    editImageLayer_->setPosition(point);
}

void SPXStageEditPhotoView::editImageLayerAdjustAnchorPointWithPoint(Point point) { moveAnchorToStagePoint(point); }

void SPXStageEditPhotoView::editImageLayerAdjustAnchorPointToCenter() {
    // The frame is read first, because changing the anchor or position moves it. Its centre is the
    // photo's centre even when the photo is turned, so the photo stays where it is.
    const Rect frame = editImageLayer_->frame();
    if (frame.isNull()) return;
    editImageLayer_->setPosition({frame.midX(), frame.midY()});
    editImageLayer_->setAnchorPoint({0.5f, 0.5f});
}

// ---- Gestures ----

bool SPXStageEditPhotoView::shouldIgnorePanGesture(GestureRecognizer& recognizer) const {
    (void)recognizer;
    // A pan needs an editor delegate as well as edit mode; pinch and rotation test edit mode
    // alone.
    return !hasEditorDelegate() || !isEditMode_;
}

void SPXStageEditPhotoView::handlePanGesture(PanGestureRecognizer& recognizer) {
    if (shouldIgnorePanGesture(recognizer)) return;
    const auto state = recognizer.state();
    // Puts the anchor under the finger on each event, so the position read below is the finger's
    // place and not the photo's centre.
    editImageLayerAdjustAnchorPointWithPoint(recognizer.locationInView(this));

    if (state == GestureRecognizerState::Began) {
        // The rotation handler resets and raises the same counter.
        touchCountFromGestureStarted_ = 0;
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidBeginGesture(*this); });
        preProcessing();
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        const Point t = recognizer.translationInView(this);
        const Point position = editImageLayer_->position();
        Point moved{position.x + t.x, position.y + t.y};
        const Rect frame = editImageLayer_->frame();
        // The corners as they would be after this step. The frame's centre is used since the
        // layer's position now lies under the finger.
        const auto corners = pointsOfImageLayerVertexWithPosition({frame.midX() + t.x, frame.midY() + t.y});
        bool snappedX = false;
        bool snappedY = false;
        // The first seven events of a pan never snap.
        if (touchCountFromGestureStarted_ >= 7) {
            const Rect& border = currentCropModeBorderRect_;
            for (Point corner : corners) {
                // Shifts the move so that the corner lands on the edge. With position.x 100, a
                // translation of 5, the border at 10 and the corner heading for 12, moved.x is 100
                // + 5 + 10 - 12 = 103. If several corners are close enough, the last one tested
                // decides.
                if (std::fabs(border.minX() - corner.x) < kEdgeMagnetDistance) {
                    moved.x = position.x + t.x + border.minX() - corner.x;
                    snappedX = true;
                }
                if (std::fabs(border.minY() - corner.y) < kEdgeMagnetDistance) {
                    moved.y = position.y + t.y + border.minY() - corner.y;
                    snappedY = true;
                }
                if (std::fabs(border.maxX() - corner.x) < kEdgeMagnetDistance) {
                    moved.x = position.x + t.x + border.maxX() - corner.x;
                    snappedX = true;
                }
                if (std::fabs(border.maxY() - corner.y) < kEdgeMagnetDistance) {
                    moved.y = position.y + t.y + border.maxY() - corner.y;
                    snappedY = true;
                }
            }
        }
        editImageLayer_->setPosition(moved);
        // A free axis consumes the movement step by step; a snapped one keeps accumulating it, so
        // the photo holds on the edge until the drag carries it out of the band.
        recognizer.setTranslation_inView({snappedX ? t.x : 0, snappedY ? t.y : 0}, this);
        touchCountFromGestureStarted_ += 1;
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        // The delegate is told while the anchor is still under the finger; the anchor is centred
        // afterwards.
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidEndGesture(*this); });
        editImageLayerAdjustAnchorPointToCenter();
    }
}

void SPXStageEditPhotoView::handlePinchGesture(PinchGestureRecognizer& recognizer) {
    if (!isEditMode_) return;
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidBeginGesture(*this); });
        preProcessing();
        // prevScale_ holds the recognizer's scale at the last applied step, so each event adds
        // just the change since then.
        prevScale_ = 1;
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        // The anchor goes to the middle of the pinch, so the photo grows and shrinks around the
        // fingers.
        editImageLayerAdjustAnchorPointWithPoint(recognizer.locationInView(this));
        const Transform3D t = editImageLayer_->transform();
        const CGFloat factor = recognizer.scale() / prevScale_;
        const Transform3D candidate = t.scaled(factor, factor, 1);
        const CGFloat x = scaleOf(candidate);
        const CGFloat current = scaleOf(t);
        // Near the base size the photo is held at exactly 1. From scale 1, a pinch to 1.01 shows
        // 1; since prevScale_ is still 1, a pinch to 1.03 is measured in full and leaves the band.
        if (x >= 0.98f && x <= 1.02f) {
            // Sticks at the base size; prevScale stays at the last value outside the band.
            editImageLayer_->setTransform(t.scaled(1 / current, 1 / current, 1));
            return;
        }
        if (x >= 0.5f && x <= maxScale_) {
            editImageLayer_->setTransform(candidate);
        } else {
            // Sets the limit exactly instead of skipping the step. At scale 0.6 a factor of 0.7
            // would give 0.42, so the transform is multiplied by 0.5 / 0.6 and ends at 0.5.
            const CGFloat target = x > maxScale_ ? maxScale_ : 0.5f;
            editImageLayer_->setTransform(t.scaled(target / current, target / current, 1));
        }
        // Follows the fingers at a limit too, so the photo reacts at once when the pinch turns
        // back.
        prevScale_ = recognizer.scale();
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidEndGesture(*this); });
        prevScale_ = 1;
    }
}

void SPXStageEditPhotoView::handleRotationGesture(RotationGestureRecognizer& recognizer) {
    if (!isEditMode_) return;
    const auto state = recognizer.state();
    editImageLayerAdjustAnchorPointWithPoint(recognizer.locationInView(this));
    if (state == GestureRecognizerState::Began) {
        touchCountFromGestureStarted_ = 0;
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidBeginGesture(*this); });
        preProcessing();
        const Transform3D& t = editImageLayer_->transform();
        // Reads the photo's present angle from its transform; the scale cancels out in atan2. The
        // gesture then adds to this angle instead of starting from 0.
        gestureRotation_ = std::atan2(t.m12, t.m11);
    } else if (state == GestureRecognizerState::Changed) {
        // The recognizer's rotation is set back to 0 after each change, so this adds one step and
        // not the whole turn.
        gestureRotation_ += recognizer.rotation();
        CGFloat angle = gestureRotation_;
        // From the seventh change on, within 3 degrees of a right angle the photo shows the right
        // angle; gestureRotation keeps the raw sum, so it leaves the snap 3 degrees further on.
        if (touchCountFromGestureStarted_ >= 6) {
            const double degrees = static_cast<double>(angle) * 180.0 / kPi;
            // Finds the nearest right angle. 88 degrees gives base 0, is more than 45 past it and
            // moves to 90. For -2 degrees floor gives -90, the distance is 88, and the base
            // becomes 0.
            double base = std::floor(degrees / 90.0) * 90.0;
            if (degrees - base > 45.0) base += 90.0;
            if (base - kAngleMagnetDegrees < degrees && degrees < base + kAngleMagnetDegrees)
                angle = static_cast<CGFloat>(base * kPi / 180.0);
        }
        // The transform is rebuilt from scale and angle, so rounding errors do not pile up and a
        // snapped angle is exact. Anything else in it would be lost, which is why a flip is kept
        // in the layer's contents.
        const CGFloat scale = scaleOf(editImageLayer_->transform());
        editImageLayer_->setTransform(
            Transform3D::makeScale(scale, scale, 1).concat(Transform3D::makeRotation(angle, 0, 0, 1)));
        recognizer.setRotation(0);
        touchCountFromGestureStarted_ += 1;
    }
    editImageLayerAdjustAnchorPointToCenter();
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidEndGesture(*this); });
}

void SPXStageEditPhotoView::handleSingleTap(GestureRecognizer& recognizer) {
    if (!hasEditorDelegate()) return;
    // During an open cycle a tap on the menu strip is reported to the delegate. Such touches get
    // this far because gestureRecognizer_shouldReceiveTouch lets everything through while a cycle
    // is open.
    if (isStartGesture_ && menuArea().contains(locationInEditorView(recognizer)))
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidTouchedMenu(*this); });
    if (isEditMode_ && !isStartGesture_) {
        // Opens and closes a whole cycle around the colour change, so the crop is rendered again
        // with the new background.
        preProcessing();
        updateBGColorViewColor();
        postProcessing();
    }
}

void SPXStageEditPhotoView::handleDoubleTap(GestureRecognizer& recognizer) {
    (void)recognizer;
    if (hasEditorDelegate() && isEditMode_ && !isStartGesture_)
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidDoubleTap(*this); });
}

void SPXStageEditPhotoView::handleLongPressGesture(GestureRecognizer& recognizer) {
    // Long presses are ignored while a cycle is open. Only the start and the end are passed on;
    // Changed events are dropped.
    if (!hasEditorDelegate() || isStartGesture_) return;
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began)
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidBeginLongPress(*this); });
    else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidEndLongPress(*this); });
}

bool SPXStageEditPhotoView::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
    GestureRecognizer& recognizer, GestureRecognizer& other) {
    // Rotation allows pinch, and pan allows tap, rotation and pinch. Pinch has no case of its own
    // because, as in UIKit, a yes from one of the two delegates is enough.
    if (isKind<RotationGestureRecognizer>(recognizer)) return isKind<PinchGestureRecognizer>(other);
    if (isKind<PanGestureRecognizer>(recognizer))
        return isKind<TapGestureRecognizer>(other) || isKind<RotationGestureRecognizer>(other) ||
               isKind<PinchGestureRecognizer>(other);
    return false;
}

bool SPXStageEditPhotoView::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, Touch& touch) {
    (void)recognizer;
    // While a cycle is open, touches on the menu strip are taken too; otherwise they are refused
    // here, so the recognizers do not act on them.
    if (isStartGesture_) return true;
    auto context = editContext_.lock();
    auto owner = context ? context->viewController() : nullptr;
    return !menuArea().contains(touch.locationInView(owner ? owner->view().get() : nullptr));
}

// ---- Processing cycle ----

void SPXStageEditPhotoView::cancelRenders() {
    // Cancelling stops work still on the queue, but not a result already posted to the main run
    // loop. The higher generation makes that late result fail its test.
    ++renderGeneration_;
    operationQueue_->cancelAllOperations();
}

void SPXStageEditPhotoView::preProcessing() {
    // Runs even if the cycle is already open, so no older render arrives during the new change.
    // The test below it makes sure the delegate hears of one start when pan, pinch and rotation
    // begin together.
    cancelRenders();
    if (isStartGesture_) return;
    isStartGesture_ = true;
    isEndGesture_ = false;
    updateBGColorViewFrame();
    tellDelegate([&](auto& d) { d.stageEditPhotoViewDidPreProcessing(*this); });
}

void SPXStageEditPhotoView::postProcessing() {
    // A second call without a new cycle does nothing. Code that needs a render without
    // preProcessing sets isEndGesture_ to false first.
    if (isEndGesture_) return;
    isEndGesture_ = true;
    isStartGesture_ = false;
    cancelRenders();

    // The render reflects the stage as the cycle closed: its layers are captured here.
    auto input = captureRenderInput();
    // Without a source image the cycle still closes, but no render is queued and the delegate gets
    // no result.
    if (!input) return;
    // Read after cancelRenders() has raised the number, so it stays valid until the next cancel.
    const std::uint64_t generation = renderGeneration_;
    std::weak_ptr<SPXStageEditPhotoView> weakStage =
        std::static_pointer_cast<SPXStageEditPhotoView>(shared_from_this());
    // The operation is made empty first because its block needs a pointer to it. That pointer is
    // weak: the operation owns the block, and a strong one would keep both alive.
    auto operation = platform::dispatch::BlockOperation::make(nullptr);
    std::weak_ptr<platform::dispatch::BlockOperation> weakOperation = operation;
    // On the worker the block uses nothing but its own input. The stage is locked only after the
    // return to the main run loop.
    operation->addExecutionBlock([weakStage, weakOperation, generation, input = std::move(*input)] {
        auto image = renderCropImage(input);
        auto self = weakOperation.lock();
        // Tested after the render, as the cancel may come while it is running. A failed render
        // ends here too, without a call to the delegate.
        if (!image || !self || self->isCancelled()) return;
        platform::dispatch::RunLoop::main().post([weakStage, generation, image] {
            auto stage = weakStage.lock();
            if (!stage || stage->renderGeneration_ != generation) return;
            stage->tellDelegate(
                [&](auto& d) { d.stageEditPhotoView_didPostProcessingWithResultImage(*stage, image); });
        });
    });
    operationQueue_->addOperation(operation);
}

void SPXStageEditPhotoView::completeGesture() {
    postProcessing();
    // Cleared even when postProcessing returned early because the cycle was already closed.
    isStampHandling_ = false;
}

// ---- Crop render ----

std::optional<SPXStageEditPhotoView::RenderInput> SPXStageEditPhotoView::captureRenderInput() const {
    if (!cropSourceImage_) return std::nullopt;
    RenderInput input;
    // Model values are the ones that were set, not those shown halfway through an animation, so
    // the crop matches the final state.
    input.snapshot = RenderSnapshot::capture(*layer(), LayerValues::Model);
    input.fillScale = fillScale();
    input.border = currentCropModeBorderRect_;
    const Size size = cropSourceImage_->size();
    const CGFloat scale = cropSourceImage_->scale();
    // The size is in points: an image of 100 x 50 at scale 2 has 200 x 100 pixels.
    input.sourcePixelSize = {size.width * scale, size.height * scale};
    input.stageFrame = stagePhotoViewFrame_;
    input.background = bgColorView_->backgroundColor();
    return input;
}

SPXStageEditPhotoView::ImagePtr SPXStageEditPhotoView::renderInStageEditPhotoView() {
    // Renders at once on the calling thread and returns the image, without touching the queue, the
    // generation or the delegate.
    auto input = captureRenderInput();
    return input ? renderCropImage(*input) : nullptr;
}

SPXStageEditPhotoView::ImagePtr SPXStageEditPhotoView::renderCropImage(const RenderInput& input) {
    if (!input.snapshot) return nullptr;
    // The border as it stands: cut to whole points, the cut part of the photo would be lost.
    const CGFloat bw = input.border.size.width;
    const CGFloat bh = input.border.size.height;
    // Written as !(x > 0) so that NaN is refused along with zero and negative values; the separate
    // finite test catches infinity.
    if (!(bw > 0) || !(bh > 0) || !(input.fillScale > 0) || !std::isfinite(input.fillScale)) return nullptr;
    const CGFloat ratio = SPXImageEditUtils::cropRenderRatio({bw, bh}, input.sourcePixelSize);

    // At most the source pixels in the crop ratio, fewer in proportion when zoomed beyond the
    // border, never below 640 on the longer side.
    const Size source = SPXMath::maxSizeInSize_innerRatio(input.sourcePixelSize, ratio);
    // fillScale is below 1 when the photo is larger than needed. At 0.5 the divisor is 2 and a
    // 3000 x 3000 source gives 1500 x 1500; at 1.25 it stays 1, so the output is not enlarged.
    const CGFloat divisor = std::max(1 / input.fillScale, 1.0f);
    Size output{std::round(source.width / divisor), std::round(source.height / divisor)};
    // With a 4:3 ratio an output of 400 x 300 is raised to 640 x 480.
    if (std::max(output.width, output.height) < kMinimumRenderSide) {
        const Size floor = SPXMath::maxSizeInSize_innerRatio({kMinimumRenderSide, kMinimumRenderSide}, ratio);
        output = {std::round(floor.width), std::round(floor.height)};
    }
    // A very long and narrow crop can round its short side to 0, which cannot be drawn.
    if (output.width < 1 || output.height < 1) return nullptr;

    auto context = BitmapContext::createImageContext(output, true, 1.0f);
    if (!context) return nullptr;
    // Filled before the layers are drawn, so parts the photo does not cover have a colour. White
    // is used when the view has none.
    context->setFillColor(input.background.value_or(Color::whiteColor()));
    context->fillRect({0, 0, output.width, output.height});
    context->setShouldAntialias(true);
    context->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
    // Two factors are needed because each output side was rounded to whole pixels on its own.
    const CGFloat sx = output.width / bw;
    const CGFloat sy = output.height / bh;
    // Moves the border's corner to the origin, using its size and taking it as centred in the
    // stage. With a stage width of 320, a border of 300 and an output of 600, sx is 2 and the
    // shift -20, so stage x = 10 lands on 0.
    context->translateCTM(-sx * (input.stageFrame.size.width - bw) / 2, -sy * (input.stageFrame.size.height - bh) / 2);
    context->scaleCTM(sx, sy);
    input.snapshot->render(*context);
    return Image::imageWithCGImage(context->makeImage(), 1.0f);
}

// ---- Transforms ----

void SPXStageEditPhotoView::addTransformAnimation(const Transform3D& from, const Transform3D& to, double duration,
                                                  const char* key) {
    // Touches are ignored until animationDidStop_finished ends it. Each start needs exactly one
    // matching stop.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    auto animation = BasicAnimation::animationWithKeyPath("transform");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(duration);
    animation->setRepeatCount(1);
    // The finished animation stays on the layer, because the stop handler finds it by its key.
    // That handler has to remove it, or it would go on covering the layer's own transform.
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(FillMode::Forwards);
    animation->setDelegate(
        std::weak_ptr<AnimationDelegate>(std::static_pointer_cast<SPXStageEditPhotoView>(shared_from_this())));
    editImageLayer_->addAnimation_forKey(animation, key);
}

void SPXStageEditPhotoView::animationWithTransform_position(const Transform3D& transform, Point position) {
    Application::sharedApplication().beginIgnoringInteractionEvents();
    auto turn = BasicAnimation::animationWithKeyPath("transform");
    // The start values are read from the layer, so callers must start the animation before they
    // set the new transform and position.
    turn->setFromValue(editImageLayer_->transform());
    turn->setToValue(transform);
    auto move = BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(editImageLayer_->position());
    move->setToValue(position);
    auto group = AnimationGroup::animation();
    group->setAnimations({turn, move});
    group->setDuration(0.25);
    group->setTimingFunction(MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseOut));
    group->setDelegate(
        std::weak_ptr<AnimationDelegate>(std::static_pointer_cast<SPXStageEditPhotoView>(shared_from_this())));
    editImageLayer_->addAnimation_forKey(group, kFitFillAnimKey);
}

void SPXStageEditPhotoView::resetStagePhotoView_animation(const Rect& border, bool animate) {
    updateCurrentCropModeBorderRect(border);
    // Back to the frame it was made with; a scale the editor put on the view stays its own.
    setBounds({0, 0, stagePhotoViewFrame_.size.width, stagePhotoViewFrame_.size.height});
    setCenter({stagePhotoViewFrame_.midX(), stagePhotoViewFrame_.midY()});
    // Loading the source image again also undoes a flip, since flips are stored in the layer's
    // contents.
    if (cropSourceImage_) editImageLayer_->setContents(cropSourceImage_->CGImage());
    const Size imageSize = cropSourceImage_ ? cropSourceImage_->size() : bounds().size;
    // The photo's base size is the largest of its ratio that fits the canvas: a 400 x 300 image in
    // a 320 x 320 canvas gives 320 x 240. Scale 1 in the gestures means this size.
    const Size base = SPXMath::maxSizeInSize_innerRatio(SPXImageEditUtils::canvasSize(),
                                                        imageSize.width / imageSize.height);
    editImageLayer_->setBounds({0, 0, base.width, base.height});
    // Has to come before the transform and position are set below. With animation the stop handler
    // also starts a render; without it, none is started here.
    if (animate) animationWithTransform_position(Transform3D::identity(), stageCenter());
    // Takes back the factors that rotateEditImageLayer has multiplied into the limit.
    maxScale_ = kDefaultMaxScale;
    editImageLayer_->setTransform(Transform3D::identity());
    editImageLayer_->setPosition(stageCenter());
}

void SPXStageEditPhotoView::scaleEditImageLayerToFit() {
    preProcessing();
    const Rect frame = editImageLayer_->frame();
    if (frame.isNull() || frame.size.width <= 0 || frame.size.height <= 0) return;
    const Size fitted =
        SPXMath::maxSizeInSize_innerRatio(currentCropModeBorderRect_.size, frame.size.width / frame.size.height);
    // The frame is the upright box around the photo, so a turned photo fits as a whole. A 200 x
    // 100 frame in a 300 x 300 border is fitted to 300 x 150, and k is 1.5.
    const CGFloat k = fitted.width / frame.size.width;
    const Transform3D target = editImageLayer_->transform().scaled(k, k, 1);
    animationWithTransform_position(target, stageCenter());
    editImageLayer_->setTransform(target);
    editImageLayer_->setPosition(stageCenter());
}

void SPXStageEditPhotoView::scaleEditImageLayerToFill() {
    preProcessing();
    // fillScale() measures the photo as if centred on the stage, which is where it is moved below.
    const CGFloat k = fillScale();
    if (!std::isfinite(k) || k <= 0) return;
    const Transform3D target = editImageLayer_->transform().scaled(k, k, 1);
    animationWithTransform_position(target, stageCenter());
    editImageLayer_->setTransform(target);
    editImageLayer_->setPosition(stageCenter());
}

void SPXStageEditPhotoView::rotateEditImageLayer() {
    // Hidden during the turn, as the border is about to change; the stop handler shows it again
    // with the new frame.
    bgColorView_->setHidden(true);
    CGFloat reduce = 1;
    SPXImageEditUtils::defaultImageLayerScaleWithImageSize_reduceScale(currentCropModeBorderRect_.size, &reduce);
    // The limit shrinks with the photo, so the photo can still be enlarged by as much as before.
    // With a factor of 0.8 a limit of 5 becomes 4.
    maxScale_ *= reduce;
    auto context = editContext_.lock();
    if (auto grid = context ? context->stagePhotoGridView : nullptr) {
        grid->transformCropRectWithScale(reduce);
        grid->updateGridViewWithAnimation(true);
    }
    const Transform3D current = editImageLayer_->transform();
    const Transform3D reduced = current.scaled(reduce, reduce, 1);
    // Makes the photo turn about the middle of the stage, even if its own centre lies elsewhere.
    moveAnchorToStagePoint(stageCenter());
    // A transform holding a half turn about y turns the other way, so the photo always turns
    // counter-clockwise on screen.
    const CGFloat angle = current.m33 < 0 ? kPi / 2 : -kPi / 2;
    const Transform3D target = reduced.rotated(angle, 0, 0, 1);
    addTransformAnimation(current, target, 0.25, kRotateKey);
    editImageLayer_->setTransform(target);
}

void SPXStageEditPhotoView::flipEditImageLayer() {
    moveAnchorToStagePoint(stageCenter());
    const Transform3D current = editImageLayer_->transform();
    // The half turn is applied after the present transform, so the axis is the stage's vertical
    // and not the tilted one of a turned photo.
    const Transform3D target = current.concat(Transform3D::makeRotation(kPi, 0, 1, 0));
    // The model keeps its transform: the end handler mirrors the contents instead.
    addTransformAnimation(current, target, 0.3, kFlipKey);
}

void SPXStageEditPhotoView::flipEditImageLayerContents() {
    const auto& contents = editImageLayer_->contents();
    if (!contents) return;
    // Mirrors the pixels of the layer's contents and leaves cropSourceImage_ as it was, so a reset
    // brings back the unflipped photo. If mirroring fails, the contents stay.
    auto mirrored = UIImageSPXAdditions::flipHorizontal(Image::imageWithCGImage(contents, 1.0f));
    if (mirrored) editImageLayer_->setContents(mirrored->CGImage());
}

void SPXStageEditPhotoView::updateStagePhotoViewWithInvalidRatio(bool invalid) {
    if (!invalid) {
        // Reopens the cycle so that postProcessing does not return early, and a render is made at
        // once.
        isEndGesture_ = false;
        postProcessing();
        return;
    }
    auto context = editContext_.lock();
    if (context && context->stagePhotoView) context->stagePhotoView->setHidden(true);
    bgColorView_->setHidden(true);
    const Rect frame = editImageLayer_->frame();
    if (frame.isNull() || frame.size.width <= 0 || frame.size.height <= 0) return;
    const Size fitted =
        SPXMath::maxSizeInSize_innerRatio(currentCropModeBorderRect_.size, frame.size.width / frame.size.height);
    const CGFloat k = fitted.width / frame.size.width;
    // Starts from the photo fitted into the border and grows to the identity transform, which is
    // its base size.
    const Transform3D small = editImageLayer_->transform().scaled(k, k, 1);
    editImageLayer_->setTransform(small);
    editImageLayer_->setPosition(stageCenter());
    addTransformAnimation(small, Transform3D::identity(), 0.3, kOverRatioFillKey);
    editImageLayer_->setTransform(Transform3D::identity());
}

void SPXStageEditPhotoView::zoomScaleFromRect_toRect(const Rect& from, const Rect& to) {
    // The new border counts from here on, while the background view takes until the end of its
    // animation to reach it.
    currentCropModeBorderRect_ = to;
    const CGFloat s = scaleOf(editImageLayer_->transform());
    // With the anchor in the middle of the old rectangle, moving the layer to the stage's centre
    // brings that spot to the centre.
    moveAnchorToStagePoint({from.midX(), from.midY()});
    // Only the widths are compared, so both rectangles should have the same ratio. Going from 100
    // to 300 wide gives 3.
    CGFloat k = to.size.width / from.size.width;
    const Point c = stageCenter();
    CGFloat x = c.x;
    CGFloat y = c.y;
    if (maxScale_ < k * s) {
        // Held at the largest scale, the photo still reaches the edges.
        const Point anchor = editImageLayer_->anchorPoint();
        const Size size = editImageLayer_->bounds().size;
        // With the anchor in the right half, x is pushed right until the photo's right edge meets
        // the stage's. For anchor 0.9, width 300, limit 4 and a stage of 320 this is 320 - 4 * 0.1
        // * 300 = 200. The left half mirrors this, and y does the same with the new border.
        x = anchor.x >= 0.5f ? std::max(c.x, bounds().maxX() - maxScale_ * (1 - anchor.x) * size.width)
                             : std::min(c.x, maxScale_ * anchor.x * size.width);
        // Leaves just the growth up to the limit: at scale 2 with a limit of 5, k becomes 2.5.
        k = maxScale_ / s;
        y = anchor.y >= 0.5f ? std::max(c.y, to.maxY() - maxScale_ * (1 - anchor.y) * size.height)
                             : std::min(c.y, to.minY() + maxScale_ * anchor.y * size.height);
    }
    const Transform3D target = editImageLayer_->transform().scaled(k, k, 1);
    animationWithTransform_position(target, {x, y});
    std::weak_ptr<View> weakBackground = bgColorView_;
    View::animateKeyframesWithDuration_delay_options_animations_completion(
        0.23, 0, kViewAnimationOptionAllowUserInteraction,
        [weakBackground, to] {
            if (auto background = weakBackground.lock()) background->setFrame(to);
        },
        nullptr);
    editImageLayer_->setTransform(target);
    editImageLayer_->setPosition({x, y});
    auto context = editContext_.lock();
    if (auto grid = context ? context->stagePhotoGridView : nullptr) grid->updateHandlerTouchType(0);
}

void SPXStageEditPhotoView::animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool finished) {
    (void)finished;
    // Rotate, flip and zoom put the anchor elsewhere; centring it here makes the position the
    // photo's centre again, which the flip branch needs.
    editImageLayerAdjustAnchorPointToCenter();
    auto context = editContext_.lock();
    auto grid = context ? context->stagePhotoGridView : nullptr;
    // The null test comes first because a lookup without a match could otherwise equal a null
    // animation. The flag for an interrupted animation is not used, so the state is completed
    // either way.
    if (animation && editImageLayer_->animationForKey(kRotateKey) == animation) {
        editImageLayer_->removeAnimationForKey(kRotateKey);
        setIsEditMode(true);
        // The grid turned its crop rectangle when the rotation began, and the stage takes it over
        // as its border now.
        if (grid) updateCurrentCropModeBorderRect(grid->cropRect());
        updateBGColorViewFrame();
        bgColorView_->setHidden(false);
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidStopRotateAnimation(*this); });
    } else if (animation && editImageLayer_->animationForKey(kFlipKey) == animation) {
        editImageLayer_->removeAnimationForKey(kFlipKey);
        setIsEditMode(true);
        if (grid) grid->updateGridViewWithAnimation(false);
        const Point position = editImageLayer_->position();
        // Mirrors the photo's place on the stage: with a width of 320, a centre at x = 100 moves
        // to 220. Removing the animation uncovers the unflipped layer, so position, contents and
        // angle are all changed right after it.
        editImageLayer_->setPosition({layer()->bounds().size.width - position.x, position.y});
        flipEditImageLayerContents();
        // The angle is negated: the photo shows mirrored while its transform never holds a mirror.
        const CGFloat z = static_cast<CGFloat>(editImageLayer_->valueForKeyPath("transform.rotation.z").doubleValue());
        // Turning by -2z negates the angle: a photo at 30 degrees becomes 30 - 60 = -30.
        editImageLayer_->setTransform(editImageLayer_->transform().rotated(-2 * z, 0, 0, 1));
        tellDelegate([&](auto& d) { d.stageEditPhotoViewDidStopFlipAnimation(*this); });
    } else if (animation && editImageLayer_->animationForKey(kOverRatioFillKey) == animation) {
        editImageLayer_->removeAnimationForKey(kOverRatioFillKey);
        bgColorView_->setHidden(false);
    }
    // Pairs with the begin call made when the animation was added.
    Application::sharedApplication().endIgnoringInteractionEvents();
    // Rotate and flip do not call preProcessing, so the cycle is marked open here to make sure a
    // render follows.
    isEndGesture_ = false;
    postProcessing();
    isStampHandling_ = false;
}
