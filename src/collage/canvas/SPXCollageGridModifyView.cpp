/*
 * Puts drag handles over a grid collage and turns pans on them into changes of its layout model.
 * showDot builds a dot for each movable point and a move button for each entry of the layout's
 * button table, so the property manager has to be set before it. A pan runs through panPiece into
 * beginDrag, changeDrag and endDrag, which share the weakly held selected handle and the previous
 * touch location. Each change writes to the model first, then redraws the outline and the dots
 * from the manager, and then tells the delegate.
 */
#include "collage/canvas/SPXCollageGridModifyView.h"

#include <algorithm>
#include <limits>
#include <map>

#include "collage/model/SPXCollageGridModelLayout.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ShapeLayer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinManager+Common.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

float length(Point v) { return static_cast<float>(std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y)); }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
float dotProduct(Point a, Point b) { return a.x * b.x + a.y * b.y; }
// The point at fraction s of the way from start to end: 0 gives start, 1 gives end. s is not
// clamped, so values outside 0 to 1 land beyond the ends.
Point along(Point start, Point end, float s) { return {start.x + s * (end.x - start.x), start.y + s * (end.y - start.y)}; }
Rect grown(const Rect& r, float d) { return {r.origin.x - d, r.origin.y - d, r.size.width + 2 * d, r.size.height + 2 * d}; }
// Left and top edges count as inside, right and bottom edges do not.
bool holds(const Rect& r, Point p) {
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width && p.y < r.origin.y + r.size.height;
}
Point centreOf(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }
// std::isnormal is false for zero and subnormal values as well as for infinity and NaN, so a
// horizontal slope (0) is rejected just like a vertical one (infinite).
bool isUsable(float v) { return std::isnormal(v); }

}  // namespace

SPXCollageGridModifyView::SPXCollageGridModifyView(const Rect& frame) : View(frame) {}

std::shared_ptr<SPXCollageGridModifyView> SPXCollageGridModifyView::initWithFrame(const Rect& frame) {
    auto view = std::make_shared<SPXCollageGridModifyView>(frame);
    // The view owns the recognizer and the recognizer owns the callback, so capturing a strong
    // pointer here would form a cycle that keeps the view alive.
    std::weak_ptr<SPXCollageGridModifyView> weak = view;
    view->layoutModifyGestures_.push_back(std::make_shared<platform::ui::PanGestureRecognizer>(
        weak, "panPiece:", [weak](platform::ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->panPiece(recognizer);
        }));
    view->dotIndicatorLayer_ = std::make_shared<platform::ui::ShapeLayer>();
    view->dotIndicatorLayer_->setFrame(view->bounds());
    view->dotIndicatorLayer_->setStrokeColor(SPXSkinManager::colorFromColorKey(10));
    view->dotIndicatorLayer_->setFillColor(std::nullopt);
    view->dotIndicatorLayer_->setLineWidth(2.0f);
    view->dotIndicatorLayer_->setLineCap(platform::graphics::LineCap::Square);
    platform::ui::Layer::Actions off;
    // The null entry for "path" turns off the layer's implicit animation of that key, so the
    // outline follows a drag without lagging behind it.
    off["path"] = nullptr;
    view->dotIndicatorLayer_->setActions(off);
    view->layer()->addSublayer(view->dotIndicatorLayer_);
    return view;
}

// The recognizers go on a view of the caller's choice, but panPiece still measures touches in this
// view's coordinates, the same space as the handle frames.
void SPXCollageGridModifyView::registerGesturesToView(const std::shared_ptr<platform::ui::View>& view) {
    if (view)
        for (const auto& recognizer : layoutModifyGestures_) view->addGestureRecognizer(recognizer);
}

void SPXCollageGridModifyView::unregisterGesturesFromView(const std::shared_ptr<platform::ui::View>& view) {
    if (view)
        for (const auto& recognizer : layoutModifyGestures_) view->removeGestureRecognizer(recognizer);
}

// Dots are found by type among the subviews on every call, so there is no second list to keep in
// step when showDot replaces them.
std::vector<SPXCollageGridModifyView::DotPtr> SPXCollageGridModifyView::dots() const {
    std::vector<DotPtr> result;
    for (const auto& view : subviews())
        if (auto dot = std::dynamic_pointer_cast<SPXLayoutModifyDotView>(view)) result.push_back(dot);
    return result;
}

std::vector<SPXCollageGridModifyView::MovePtr> SPXCollageGridModifyView::moveButtons() const {
    std::vector<MovePtr> result;
    for (const auto& view : subviews())
        if (auto button = std::dynamic_pointer_cast<SPXLayoutModifyMoveButton>(view)) result.push_back(button);
    return result;
}

// Rebuilds every handle from the current layout. The outline is a sublayer rather than a subview,
// so it survives the removal. With no manager or no layout, the old handles go and no new ones
// appear.
void SPXCollageGridModifyView::showDot() {
    for (const auto& view : subviews()) view->removeFromSuperview();
    const auto manager = propertyManager_.lock();
    const auto layout = manager ? manager->layoutModel() : nullptr;
    if (!layout) return;
    for (const auto& id : manager->pointNameSetOnlyContains()) {
        const auto point = layout->point(id);
        if (!point || !point->isMovable()) continue;
        auto dot = std::make_shared<SPXLayoutModifyDotView>(Rect{0, 0, 32, 32});
        dot->setPointId(id);
        dot->setImage(SPXSkinManager::classicImageWithName("draw_icon_02.png"));
        addSubview(dot);
    }
    for (const auto& [id, model] : layout->moveButtonDic()) {
        // Only the size matters here, since showMoveButton_dotPointFrameArray sets the centre
        // later.
        Rect frame{};
        if (model->direction() == SPXCollageGridMoveDirectionUpDown) frame = {0, 0, 36, 24};
        if (model->direction() == SPXCollageGridMoveDirectionLeftRight) frame = {0, 0, 24, 36};
        auto button = std::make_shared<SPXLayoutModifyMoveButton>(frame);
        button->setMoveButtonId(id);
        button->setMoveButtonModel(model);
        if (model->direction() == SPXCollageGridMoveDirectionUpDown)
            button->setImage(SPXSkinManager::getCommonHandlerHandlerVerticalNormal());
        if (model->direction() == SPXCollageGridMoveDirectionLeftRight)
            button->setImage(SPXSkinManager::getCommonHandlerHorizontalNormal());
        addSubview(button);
    }
    redrawDotIndicator();
    // The dots must be in place before showMoveController runs, because it reads their frames to
    // keep the move buttons clear of them; until this call they all sit at the origin.
    redrawControllerWithAnimation(false);
    showMoveController();
}

void SPXCollageGridModifyView::redrawDotIndicator() {
    const auto manager = propertyManager_.lock();
    dotIndicatorLayer_->setPath(manager ? manager->newAllSeparatedPath() : platform::graphics::Path{});
}

void SPXCollageGridModifyView::redrawControllerWithAnimation(bool animated) {
    (void)animated;
    const auto manager = propertyManager_.lock();
    if (!manager) return;
    for (const auto& dot : dots()) {
        const Point p = manager->point(dot->pointId());
        // 16 is half the dot's side, so the dot is centred on its point: a point at (100, 50)
        // gives the frame (84, 34, 32, 32).
        dot->setFrame({p.x - 16, p.y - 16, 32, 32});
    }
}

std::vector<Rect> SPXCollageGridModifyView::dotPointFrameArray() const {
    std::vector<Rect> frames;
    // The margin of 10 makes a 32 point dot block a 52 point square, 26 points to each side of its
    // centre.
    for (const auto& dot : dots()) frames.push_back(grown(dot->frame(), 10));
    return frames;
}

void SPXCollageGridModifyView::showMoveController() {
    const auto frames = dotPointFrameArray();
    for (const auto& button : moveButtons()) showMoveButton_dotPointFrameArray(button, frames);
}

// Places the button at the first candidate fraction between its two display points that no dot
// frame covers. With ends at (0, 0) and (100, 0) and one dot centred at (50, 0), x from 24 up to
// 76 is blocked: 1/2, 1/3, 2/3, 1/4, 3/4, 2/5 and 3/5 all fail, and 1/5 puts the button at x = 20.
// If every candidate is covered, it stays hidden.
void SPXCollageGridModifyView::showMoveButton_dotPointFrameArray(const MovePtr& button, const std::vector<Rect>& frames) {
    button->setHidden(true);
    const auto manager = propertyManager_.lock();
    const auto& model = button->moveButtonModel();
    if (!manager || !model || model->displayPoints().size() < 2) return;
    const Point a = manager->point(model->displayPoints()[0]);
    const Point b = manager->point(model->displayPoints()[1]);
    // From the middle outwards, ever finer: 1/2, 1/2, 1/3, 2/3, 2/4, 2/4, 1/4, 3/4, ... 13/14.
    for (int t = 2; t <= 14; ++t) {
        for (int u = t / 2; u >= 1; --u) {
            for (float f : {static_cast<float>(u) / t, static_cast<float>(t - u) / t}) {
                const Point c = along(a, b, f);
                const bool covered = std::any_of(frames.begin(), frames.end(), [&](const Rect& r) { return holds(r, c); });
                if (covered) continue;
                button->setCenter(c);
                button->setHidden(false);
                // The fraction is kept so that moveMoveController can put the button back at the
                // same share of the line once the ends have moved.
                button->setScalar(f);
                return;
            }
        }
    }
}

// Picks the handle whose centre is nearest to the touch among those whose frame, grown by 20,
// holds it; a 32 point dot thus reaches 36 points from its centre along each axis. The strict
// comparison lets the earlier subview win a tie, and showDot adds dots before buttons. Answers
// nullptr when nothing is in reach.
std::shared_ptr<platform::ui::View> SPXCollageGridModifyView::selectController(Point point) const {
    std::shared_ptr<platform::ui::View> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& view : subviews()) {
        if (!std::dynamic_pointer_cast<SPXLayoutModifyDotView>(view) &&
            !std::dynamic_pointer_cast<SPXLayoutModifyMoveButton>(view))
            continue;
        if (!holds(grown(view->frame(), 20), point)) continue;
        const float distance = length(minus(centreOf(view->frame()), point));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = view;
        }
    }
    return best;
}

platform::graphics::Point SPXCollageGridModifyView::limitedPointFromOverFrame(Point point) const {
    const auto manager = propertyManager_.lock();
    const auto grid = manager ? manager->gridCanvasSize() : platform::graphics::Size{};
    // std::clamp requires an upper bound not below the lower one, so a negative grid size is
    // raised to 0 first.
    return {std::clamp(point.x, 0.0f, std::max(0.0f, grid.width)), std::clamp(point.y, 0.0f, std::max(0.0f, grid.height))};
}

void SPXCollageGridModifyView::panPiece(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    const Point location = recognizer.locationInView(this);
    switch (recognizer.state()) {
        case State::Began: return beginDrag(location);
        case State::Changed: return changeDrag(location);
        case State::Ended: return endDrag(location, true);
        // A cancelled or failed pan ignores only its last location; the steps already written to
        // the layout stay, and the handles are still restored.
        case State::Cancelled:
        case State::Failed: return endDrag(location, false);
        default: return;
    }
}

void SPXCollageGridModifyView::beginDrag(Point location) {
    selectedDotView_.reset();
    selectedMoveView_.reset();
    const auto handle = selectController(location);
    if (auto dot = std::dynamic_pointer_cast<SPXLayoutModifyDotView>(handle)) {
        selectedDotView_ = dot;
        dot->setImage(SPXSkinManager::classicImageWithName("draw_icon_02_pressed.png"));
    } else if (auto button = std::dynamic_pointer_cast<SPXLayoutModifyMoveButton>(handle)) {
        selectedMoveView_ = button;
        const auto direction = button->moveButtonModel()->direction();
        if (direction == SPXCollageGridMoveDirectionUpDown)
            button->setImage(SPXSkinManager::getCommonHandlerHandlerVerticalHighlighted());
        if (direction == SPXCollageGridMoveDirectionLeftRight)
            button->setImage(SPXSkinManager::getCommonHandlerHorizontalNormalHighlighted());
    }
    // A touch that hits no handle leaves both references empty, and changeDrag and endDrag then
    // return at once for the rest of the pan.
    if (!selectedDotView_.lock() && !selectedMoveView_.lock()) return;
    const Point clamped = limitedPointFromOverFrame(location);
    const auto selected = selectedMoveView_.lock();
    // During a drag only the dots and the held button are repositioned, so the other buttons would
    // be left behind on moved lines. endDrag brings them back through showMoveController.
    for (const auto& button : moveButtons())
        if (button != selected) button->setHidden(true);
    prevTouchLocation_ = clamped;
}

void SPXCollageGridModifyView::changeDrag(Point location) {
    if (!selectedDotView_.lock() && !selectedMoveView_.lock()) return;
    const Point clamped = limitedPointFromOverFrame(location);
    // beginDrag selects a dot or a button, not both, and each of these calls returns early without
    // its own kind of handle, so at most one of them changes the layout.
    movePointController(clamped);
    moveMoveController(clamped);
    redrawDotIndicator();
    redrawControllerWithAnimation(true);
    const auto dot = selectedDotView_.lock();
    // An empty id tells the delegate that a move button, not a dot, drove the change.
    if (auto target = delegate_.lock()) target->collageGridModifyView_didChangeControlPoint(*this, dot ? dot->pointId() : "");
    // This has to come after moveMoveController, which takes its step as the difference from the
    // previous location. Both locations are clamped to the grid, so a finger travelling outside it
    // adds no movement on that axis.
    prevTouchLocation_ = clamped;
}

void SPXCollageGridModifyView::endDrag(Point location, bool ended) {
    if (!selectedDotView_.lock() && !selectedMoveView_.lock()) return;
    // The final location goes through the normal change path, so the delegate gets one more change
    // notice before the finish notice.
    if (ended) changeDrag(location);
    if (auto dot = selectedDotView_.lock()) dot->setImage(SPXSkinManager::classicImageWithName("draw_icon_02.png"));
    if (auto button = selectedMoveView_.lock()) {
        const auto direction = button->moveButtonModel()->direction();
        if (direction == SPXCollageGridMoveDirectionUpDown)
            button->setImage(SPXSkinManager::getCommonHandlerHandlerVerticalNormal());
        if (direction == SPXCollageGridMoveDirectionLeftRight)
            button->setImage(SPXSkinManager::getCommonHandlerHorizontalNormal());
    }
    selectedDotView_.reset();
    selectedMoveView_.reset();
    // The selection is cleared before this call, so a delegate that rebuilds the handles in
    // response finds no drag in progress.
    if (auto target = delegate_.lock()) target->collageGridModifyViewDidFinishControlPointChange(*this);
    showMoveController();
    prevTouchLocation_ = limitedPointFromOverFrame(location);
}

float SPXCollageGridModifyView::slopeOfLineStart_end(Point start, Point end) {
    // Float division gives 0 for a horizontal line, an infinity for a vertical one and NaN when
    // both points coincide; callers sort these out with isUsable.
    return (end.y - start.y) / (end.x - start.x);
}

platform::graphics::Point SPXCollageGridModifyView::applyPointXInLineStart_end_point(Point start, Point end, Point point) {
    const float m = slopeOfLineStart_end(start, end);
    if (!isUsable(m)) return point;
    // The intercept is the mean of those computed from the two ends. For (0, 10) to (100, 60) the
    // slope is 0.5 and the intercept (70 - 50) / 2 = 10, so x = 40 gives y = 30. The result may
    // lie beyond the ends.
    return {point.x, m * point.x + ((start.y + end.y) - m * (start.x + end.x)) / 2};
}

platform::graphics::Point SPXCollageGridModifyView::applyPointYInLineStart_end_point(Point start, Point end, Point point) {
    const float m = slopeOfLineStart_end(start, end);
    if (!isUsable(m)) return point;
    // The same line solved for x: with slope 0.5 and intercept 10, y = 30 gives (30 - 10) / 0.5 =
    // 40.
    return {(point.y - ((start.y + end.y) - m * (start.x + end.x)) / 2) / m, point.y};
}

// Tests the box spanned by the two ends, edges included, not whether the point is on the line.
// Callers put the point on the line first, or pass (0, 0) and (1, 1) to test a ratio.
bool SPXCollageGridModifyView::isLineContainsPoint_lineStart_lineEnd(Point point, Point start, Point end) {
    return std::min(start.x, end.x) <= point.x && point.x <= std::max(start.x, end.x) &&
           std::min(start.y, end.y) <= point.y && point.y <= std::max(start.y, end.y);
}

// Moves the selected dot's point in one of two ways: an unattached point follows the finger in
// both axes, while an attached one slides along its vector. In both cases a coordinate close to a
// neighbour's snaps to it, so edges line up.
void SPXCollageGridModifyView::movePointController(Point location) {
    const auto dot = selectedDotView_.lock();
    const auto manager = propertyManager_.lock();
    const auto layout = manager ? manager->layoutModel() : nullptr;
    if (!dot || !layout) return;
    const auto model = layout->point(dot->pointId());
    if (!model) return;
    const auto neighbours = manager->connectedPoints(dot->pointId());
    // True when the neighbour rides on a vector that starts or ends at the dragged point. Such a
    // neighbour moves with the drag, so it is no fixed mark to snap to.
    const auto onVectorOf = [&](const std::string& id, const std::string& pointId) {
        const auto other = layout->point(id);
        if (!other || other->attachedLineId().empty()) return false;
        const auto vector = layout->vectorDic().find(other->attachedLineId());
        return vector != layout->vectorDic().end() &&
               (vector->second->start() == pointId || vector->second->end() == pointId);
    };

    if (model->attachedLineId().empty()) {
        float x = location.x, y = location.y;
        for (const auto& id : neighbours) {
            if (onVectorOf(id, dot->pointId())) continue;
            const Point p = manager->point(id);
            // x and y are updated as the loop runs, so a later neighbour is compared with the
            // already snapped value.
            if (isRequireTickTo_with_threshold(p.x, x, kSnapThreshold)) x = p.x;
            if (isRequireTickTo_with_threshold(p.y, y, kSnapThreshold)) y = p.y;
        }
        manager->applyPoint_toPosition(dot->pointId(), {x, y});
        dot->setCenter({x, y});
        return;
    }

    const std::string& vectorId = model->attachedLineId();
    const auto vector = layout->vectorDic().find(vectorId);
    if (vector == layout->vectorDic().end()) return;
    const Point s = manager->startPointOfVector(vectorId);
    const Point e = manager->endPointOfVector(vectorId);
    const Point se = minus(e, s);
    const float span = length(se);
    // Projects the finger onto the vector as a fraction of its length. With s = (0, 0), e = (100,
    // 0) and the finger at (30, 40), t = 3000 / 100 / 100 = 0.3 and q = (30, 0).
    float t = dotProduct(minus(location, s), se) / span / span;
    // A vector of zero length makes t NaN, which must not reach the stored scalar.
    if (!isUsable(t)) return;
    t = std::max(std::min(t, 1.0f), 0.0f);
    Point q = along(s, e, t);
    // A snap along the axis the vector fixes would take the point off its vector: skipped.
    const float m = slopeOfLineStart_end(s, e);
    const bool vertical = std::isinf(m) || std::isnan(m);
    const bool horizontal = !vertical && !isUsable(m);
    for (const auto& id : neighbours) {
        // The ends of this vector, and other points attached to it, lie on the dot's own path;
        // snapping to them would pull the dot onto them instead of aligning it with another line.
        if (id == vector->second->start() || id == vector->second->end()) continue;
        if (const auto other = layout->point(id); other && other->attachedLineId() == vectorId) continue;
        const Point p = manager->point(id);
        // On a slanted vector the helper recomputes the other coordinate, so q stays on the line.
        // On one parallel to an axis it returns its argument, which is already right because the
        // other coordinate is fixed.
        if (!vertical && isRequireTickTo_with_threshold(p.x, q.x, kSnapThreshold))
            q = applyPointXInLineStart_end_point(s, e, {p.x, q.y});
        if (!horizontal && isRequireTickTo_with_threshold(p.y, q.y, kSnapThreshold))
            q = applyPointYInLineStart_end_point(s, e, {q.x, p.y});
    }
    if (model->crossLineId().empty()) {
        // The point is stored as its share of the vector, 30 points along a span of 100 being 0.3.
        // The clamp is needed because a snap can carry q past an end.
        model->setScalar(std::clamp(length(minus(q, s)) / span, 0.0f, 1.0f));
    } else if (const auto cross = layout->vectorDic().find(model->crossLineId()); cross != layout->vectorDic().end()) {
        // A point with a cross line is not stored through its own scalar here; the end point of
        // the cross line is moved to q instead.
        layout->setPointRatio_forPoint(manager->convertToRatioFromPoint(q), cross->second->end());
    }
    dot->setCenter(q);
}

// Shifts the button's display points and their companions by the movement since the last step. New
// values are collected first and written only when every point passes its range test, so the group
// moves as a whole or the layout stays untouched.
void SPXCollageGridModifyView::moveMoveController(Point location) {
    const auto button = selectedMoveView_.lock();
    const auto manager = propertyManager_.lock();
    const auto layout = manager ? manager->layoutModel() : nullptr;
    if (!button || !layout) return;
    const auto& model = button->moveButtonModel();
    Point d = minus(location, prevTouchLocation_);
    if (model->direction() == SPXCollageGridMoveDirectionUpDown) d.x = 0;
    if (model->direction() == SPXCollageGridMoveDirectionLeftRight) d.y = 0;

    std::vector<std::string> ids = model->displayPoints();
    ids.insert(ids.end(), model->moveWith().begin(), model->moveWith().end());
    std::map<std::string, Point> ratios;
    std::map<std::string, float> scalars;
    for (const auto& id : ids) {
        const auto point = layout->point(id);
        if (!point) continue;
        const Point here = manager->point(id);
        Point q{here.x + d.x, here.y + d.y};
        if (point->attachedLineId().empty()) {
            const Point r = manager->convertToRatioFromPoint(q);
            if (!isLineContainsPoint_lineStart_lineEnd(r, {0, 0}, {1, 1})) return;  // the whole step is dropped
            ratios[id] = r;
            continue;
        }
        const Point s = manager->startPointOfVector(point->attachedLineId());
        const Point e = manager->endPointOfVector(point->attachedLineId());
        // An attached point takes the moved coordinate and gets the other from its vector. On (0,
        // 0) to (100, 200), a point at (50, 100) moved down by 20 becomes (60, 120), and its
        // scalar goes from 0.5 to 0.6.
        if (d.x == 0)
            q = applyPointYInLineStart_end_point(s, e, q);
        else if (d.y == 0)
            q = applyPointXInLineStart_end_point(s, e, q);
        if (!isLineContainsPoint_lineStart_lineEnd(q, s, e)) return;
        scalars[id] = length(minus(q, s)) / length(minus(e, s));
    }
    for (const auto& [id, ratio] : ratios) layout->setPointRatio_forPoint(ratio, id);
    for (const auto& [id, scalar] : scalars) layout->point(id)->setScalar(scalar);
    if (model->displayPoints().size() < 2) return;
    // Read after the writes above, so the button lands at its stored fraction between the new
    // positions of the two ends.
    const Point c = along(manager->point(model->displayPoints()[0]), manager->point(model->displayPoints()[1]),
                          button->scalar());
    if (isUsable(c.x) && isUsable(c.y)) button->setCenter(c);
}
