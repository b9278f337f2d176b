/*
 * Draws the selection outline of a sticker layer and answers hit tests against it.
 * drawBorder_zoomScale stores the zoom, computes the four corners and strokes the border; if the
 * item is small on screen it then adds a larger dotted touch area with corner marks. The corners
 * in point_ are shared state: the touch-area step overwrites them, and the intersection test and
 * dottedLayerSize read whatever was computed last. The hit test for the dotted area relies on the
 * zoom stored by an earlier draw.
 */
#include "decorations/SPXStickerBorderLayer.h"

#include <cmath>

#include "decorations/SPXSkinManager+Decorations.h"
#include "editkit/SPXStickerLayer.h"

using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::ShapeLayer;

namespace {

// A length on screen, so it is divided by the zoom wherever it becomes a length in layer
// coordinates.
constexpr float kTouchArea = 80;

bool isNaNPoint(platform::graphics::Point p) { return std::isnan(p.x) || std::isnan(p.y); }

float distance(platform::graphics::Point a, platform::graphics::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::shared_ptr<ShapeLayer> makeShape(const Rect& frame, bool hidden) {
    auto shape = ShapeLayer::layer();
    shape->setFrame(frame);
    shape->setFillColor(std::nullopt);
    // As in Core Animation, a null action for a key turns off its implicit animation, so the
    // outline follows the item without lagging behind. Shapes that start hidden are toggled while
    // drawing, so their visibility must not fade either.
    Layer::Actions actions;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "strokeColor", "lineWidth", "path"}) {
        actions[key] = nullptr;
    }
    if (hidden) actions["hidden"] = nullptr;
    shape->setActions(std::move(actions));
    shape->setHidden(hidden);
    return shape;
}

}  // namespace

SPXStickerBorderLayer::SPXStickerBorderLayer(const Rect& frame)
    : View(frame),
      // The design's stamp border colours: the normal one (a common white) and the accent that
      // marks a snapped angle or size. A skin number without a palette of its own has no accent.
      normalColor_(SPXSkinManager::colorOfStampSelectBorderNormal().value_or(Color::white(1))),
      adjustmentColor_(SPXSkinManager::colorOfStampSelectBorderSelected().value_or(Color::rgbHex(0xff4f8b))),
      currentColor_(normalColor_) {
    setOpaque(false);
    // The view only draws; touches pass through to what lies beneath it.
    setUserInteractionEnabled(false);
    const Rect area(0, 0, frame.size.width, frame.size.height);
    borderLayer_ = makeShape(area, false);
    borderLayer_->setShadowColor(Color::rgb(32 / 255.0f, 0, 0, 0.3f));
    borderLayer_->setShadowOffset(Size(0, 0));
    borderLayer_->setShadowRadius(0.5f);
    borderLayer_->setShadowOpacity(1.0f);
    dottedLayer_ = makeShape(area, true);
    dottedLayer_->setLineDashPattern({4});
    cornerLayer_ = makeShape(area, true);
    layer()->addSublayer(borderLayer_);
    layer()->addSublayer(dottedLayer_);
    layer()->addSublayer(cornerLayer_);
}

SPXStickerBorderLayer::Point SPXStickerBorderLayer::pointFromLayerTransform_initialPoint(const LayerPtr& layer,
                                                                                         Point point) const {
    if (!layer) return Point(0, 0);
    const auto& t = layer->transform();
    // The lengths of the first two matrix rows are the scales, whatever the rotation: a quarter
    // turn at double size has m11 = 0 and m12 = 2, which still gives 2.
    const double sx = std::sqrt(double(t.m11) * t.m11 + double(t.m12) * t.m12 + double(t.m13) * t.m13);
    const double sy = std::sqrt(double(t.m21) * t.m21 + double(t.m22) * t.m22 + double(t.m23) * t.m23);
    if (!std::isfinite(sx) || !std::isfinite(sy)) return point;
    const double angle = t.rotationZ();
    const Point p = layer->position();
    // Scales the offset from the layer's position, then rotates it. For position (100, 100), scale
    // 2 and no rotation, the corner (80, 90) has the offset (-20, -10), which becomes (-40, -20),
    // so the result is (60, 80).
    const double x = (point.x - p.x) * sx, y = (point.y - p.y) * sy;
    const double c = std::cos(angle), s = std::sin(angle);
    return Point(static_cast<CGFloat>(p.x + x * c - y * s), static_cast<CGFloat>(p.y + x * s + y * c));
}

SPXStickerBorderLayer::Point SPXStickerBorderLayer::rotatedPointForLayer_fromPoint(const LayerPtr& layer,
                                                                                   Point point) const {
    if (!layer || isNaNPoint(layer->position()) || zoomScale_ == 0) return point;
    // Rotates without scaling, because the touch-area points passed in already have their final
    // size.
    const double angle = layer->transform().rotationZ();
    const Point p = layer->position();
    const double x = point.x - p.x, y = point.y - p.y, c = std::cos(angle), s = std::sin(angle);
    return Point(static_cast<CGFloat>(p.x + x * c - y * s), static_cast<CGFloat>(p.y + x * s + y * c));
}

void SPXStickerBorderLayer::updatePoints(const LayerPtr& layer) {
    // An unusable layer leaves the previous corners in place.
    if (!layer || isNaNPoint(layer->position())) return;
    const Size size = layer->bounds().size;
    if (std::isnan(size.width) || std::isnan(size.height)) return;
    const Point p = layer->position();
    const CGFloat w = size.width / 2, h = size.height / 2;
    // The order is top left, top right, bottom left, bottom right, and the edge lists and distance
    // checks elsewhere depend on it.
    point_ = {pointFromLayerTransform_initialPoint(layer, Point(p.x - w, p.y - h)),
              pointFromLayerTransform_initialPoint(layer, Point(p.x + w, p.y - h)),
              pointFromLayerTransform_initialPoint(layer, Point(p.x - w, p.y + h)),
              pointFromLayerTransform_initialPoint(layer, Point(p.x + w, p.y + h))};
}

Path SPXStickerBorderLayer::quadPath() const {
    Path path;
    // Corners are stored row by row, so the walk is 0, 1, 3, 2; taking them in index order would
    // make the outline cross itself.
    path.moveTo(point_[0]);
    path.lineTo(point_[1]);
    path.lineTo(point_[3]);
    path.lineTo(point_[2]);
    path.closePath();
    return path;
}

std::optional<Path> SPXStickerBorderLayer::pathOfLayer_withBorderSize(const LayerPtr& layer, Size size) {
    if (!layer || isNaNPoint(layer->position()) || zoomScale_ == 0) return std::nullopt;
    const CGFloat z = zoomScale_, w = size.width, h = size.height;
    CGFloat halfW = kTouchArea / 2 / z, halfH = kTouchArea / 2 / z;
    // The short side grows to 80 on screen and the long side by the same amount: 40 by 100 at zoom
    // 1 gives half sizes 40 and 70, so 80 by 140. Sides that differ by 1 or less are treated as a
    // square of 80.
    if (std::fabs(w - h) > 1 && w < h) {
        halfH = (h + kTouchArea - w) / (2 * z);
    } else if (std::fabs(w - h) > 1 && w > h) {
        halfW = (w + kTouchArea - h) / (2 * z);
    }
    const Point p = layer->position();
    prevPoint_ = {Point(p.x - halfW, p.y - halfH), Point(p.x + halfW, p.y - halfH), Point(p.x - halfW, p.y + halfH),
                  Point(p.x + halfW, p.y + halfH)};
    // prevPoint_ keeps the unrotated corners, from which the corner marks are built, and point_
    // gets the rotated ones.
    for (std::size_t i = 0; i < 4; ++i) point_[i] = rotatedPointForLayer_fromPoint(layer, prevPoint_[i]);
    for (const Point& corner : point_) {
        if (isNaNPoint(corner)) {
            point_ = {};
            prevPoint_ = {};
            return std::nullopt;
        }
    }
    return quadPath();
}

void SPXStickerBorderLayer::drawBorder_zoomScale(const LayerPtr& layer, CGFloat zoomScale) {
    setHidden(false);
    zoomScale_ = zoomScale;
    if (!layer || zoomScale <= 0) return;
    // Dividing by the zoom keeps the line equally thick on screen: 2 / 2 = 1 at zoom 2, and 3 / 4
    // = 0.75 at zoom 4.
    const CGFloat width = zoomScale >= 2.5f ? 3.0f : 2.0f;
    const bool adjusting = type_ == 1 || type_ == 2;
    currentColor_ = adjusting ? adjustmentColor_ : normalColor_;
    currentWidth_ = width / zoomScale_;
    // A free collage card is outlined around its stroked frame; the touch area below still
    // measures the item itself.
    updatePoints(SPXStickerLayer::selectionOutlineLayer(layer));
    borderLayer_->setPath(quadPath());
    borderLayer_->setStrokeColor(currentColor_);
    borderLayer_->setLineWidth(currentWidth_);

    // These sizes must be taken before pathOfLayer_withBorderSize runs, since it replaces the
    // outline's corners in point_ with those of the touch area.
    const CGFloat screenW = zoomScale * distance(point_[0], point_[1]);
    const CGFloat screenH = zoomScale * distance(point_[0], point_[2]);
    // One short side is enough to need the touch area, but an item within 0.1 of 80 on both sides
    // gets none, as the dotted line would fall on the border.
    const bool small = (screenW < kTouchArea || screenH < kTouchArea) &&
                       !(std::fabs(screenW - kTouchArea) < 0.1f && std::fabs(screenH - kTouchArea) < 0.1f);
    auto dotted = small ? pathOfLayer_withBorderSize(layer, Size(screenW, screenH)) : std::nullopt;
    if (!dotted) {
        dottedLayer_->setHidden(true);
        cornerLayer_->setHidden(true);
        return;
    }
    dottedLayer_->setPath(*dotted);
    dottedLayer_->setHidden(false);
    dottedLayer_->setStrokeColor(normalColor_);
    dottedLayer_->setLineWidth(currentWidth_);
    dottedLayer_->setLineDashPattern({4 / zoomScale});

    // Each arm is 7 long on screen. The arm ends are laid out along the unrotated sides and
    // rotated afterwards, while the corner itself comes from point_, which is already rotated.
    const CGFloat L = 7 / zoomScale;
    const std::array<std::array<Point, 2>, 4> ends = {{
        {Point(prevPoint_[0].x, prevPoint_[0].y + L), Point(prevPoint_[0].x + L, prevPoint_[0].y)},
        {Point(prevPoint_[1].x - L, prevPoint_[1].y), Point(prevPoint_[1].x, prevPoint_[1].y + L)},
        {Point(prevPoint_[2].x, prevPoint_[2].y - L), Point(prevPoint_[2].x + L, prevPoint_[2].y)},
        {Point(prevPoint_[3].x - L, prevPoint_[3].y), Point(prevPoint_[3].x, prevPoint_[3].y - L)},
    }};
    Path marks;
    for (std::size_t i = 0; i < 4; ++i) {
        marks.moveTo(rotatedPointForLayer_fromPoint(layer, ends[i][0]));
        marks.lineTo(point_[i]);
        marks.lineTo(rotatedPointForLayer_fromPoint(layer, ends[i][1]));
    }
    cornerLayer_->setPath(marks);
    cornerLayer_->setHidden(false);
    cornerLayer_->setStrokeColor(normalColor_);
    cornerLayer_->setLineWidth(currentWidth_);
    cornerLayer_->setLineDashPattern({});
}

bool SPXStickerBorderLayer::isPoint_inDottedLayer(Point point, const LayerPtr& layer) {
    if (!layer) return false;
    const Size frame = layer->frame().size;
    if (frame.width >= kTouchArea && frame.height >= kTouchArea) return false;
    if (std::fabs(frame.width - kTouchArea) < 0.1f || std::fabs(frame.height - kTouchArea) < 0.1f) return false;
    // This also replaces point_ and prevPoint_, so a hit test changes what dottedLayerSize and the
    // intersection test see next.
    auto path = pathOfLayer_withBorderSize(layer, frame);
    return path && path->containsPoint(point, platform::graphics::FillRule::NonZero);
}

SPXStickerBorderLayer::Point SPXStickerBorderLayer::getIntersectPoint_line2(const std::array<Point, 2>& l1,
                                                                            const std::array<Point, 2>& l2) {
    // a1 x + b1 y = c1 and a2 x + b2 y = c2, solved by Cramer's rule.
    const double a1 = l1[1].y - l1[0].y, b1 = l1[0].x - l1[1].x, c1 = a1 * l1[0].x + b1 * l1[0].y;
    const double a2 = l2[1].y - l2[0].y, b2 = l2[0].x - l2[1].x, c2 = a2 * l2[0].x + b2 * l2[0].y;
    const double det = a1 * b2 - a2 * b1;
    // Parallel lines have no single crossing, and (-1, -1) stands for that. Otherwise the lines
    // count as endless, so the result may lie outside both segments: (0,0)-(4,0) and (2,-1)-(2,3)
    // give det = 16 and the point (2, 0).
    if (det == 0) return Point(-1, -1);
    return Point(static_cast<CGFloat>((c1 * b2 - c2 * b1) / det), static_cast<CGFloat>((a1 * c2 - a2 * c1) / det));
}

bool SPXStickerBorderLayer::isIntersectInStickerLayer_points(const LayerPtr&, const std::array<Point, 2>& points) const {
    // Points on the outline count as inside: a crossing found below lies on an edge, and such a
    // segment passes through the item.
    auto inside = [this](Point p) {
        const Path path = quadPath();
        if (path.containsPoint(p, platform::graphics::FillRule::EvenOdd)) return true;
        const std::array<std::pair<int, int>, 4> edges = {{{0, 1}, {1, 3}, {3, 2}, {2, 0}}};
        for (auto [i, j] : edges) {
            const Point a = point_[i], b = point_[j];
            const float length = distance(a, b);
            // A point is on an edge when its distances to both ends add up to the edge's length,
            // within 0.01 for rounding.
            if (length > 0 && std::fabs(distance(a, p) + distance(p, b) - length) < 0.01f) return true;
        }
        return false;
    };
    if (inside(points[0]) || inside(points[1])) return true;
    const CGFloat minX = std::min(points[0].x, points[1].x), maxX = std::max(points[0].x, points[1].x);
    const std::array<std::pair<int, int>, 4> edges = {{{0, 1}, {1, 3}, {2, 3}, {0, 2}}};
    for (auto [i, j] : edges) {
        const Point crossing = getIntersectPoint_line2({point_[i], point_[j]}, points);
        // Catches a segment that passes right through with both ends outside: on a square from 0
        // to 10, (-5,5)-(15,5) meets the right edge at (10, 5).
        if (crossing.x >= minX && crossing.x <= maxX && inside(crossing)) return true;
    }
    return false;
}

SPXStickerBorderLayer::Size SPXStickerBorderLayer::dottedLayerSize() const {
    // Gives the touch area's size after a small item was drawn, otherwise the outline's, in layer
    // coordinates rather than screen lengths.
    return Size(distance(point_[0], point_[1]), distance(point_[0], point_[2]));
}
