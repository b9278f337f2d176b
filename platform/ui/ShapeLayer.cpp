/*
 * Draws a path with a fill and a stroke, and lets its values be read, set and animated by key
 * path. All of that state sits in shape_: the setters change it inside changeProperty,
 * applyPresentationValue writes it directly, and the drawing code reads it. drawsContent and
 * drawingExtent tell from the same values whether there is something to draw and how far it
 * reaches. ownDrawingValues flattens the state into numbers, and ownDrawingFollowsItsValues says
 * whether those numbers fully describe the picture.
 */
#include "platform/ui/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/graphics/BitmapContext.h"

namespace platform::ui {

namespace {

// A pattern counts as visible whatever its alpha; no colour, or a plain one with alpha 0, does
// not.
bool visible(const std::optional<Color>& c) { return c && (c->isPattern() || c->alpha() > 0); }

// A colour key path value: nil, or a colour; false for any other kind.
bool readColor(const AnimationValue& v, std::optional<Color>& out) {
    // Nil is a valid value meaning no colour, so it returns true with out emptied. On false, out
    // is left as it was and the callers skip the change.
    if (v.isNil()) {
        out.reset();
        return true;
    }
    if (auto c = v.color()) {
        out = *c;
        return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<ShapeLayer> ShapeLayer::layer() { return std::make_shared<ShapeLayer>(); }

std::shared_ptr<Layer> ShapeLayer::clone() const {
    auto copy = std::make_shared<ShapeLayer>();
    copy->copyLayerState(*this);
    // Copied past the setters, so no changeProperty call runs for the copy's shape values.
    copy->shape_ = shape_;
    return copy;
}

void ShapeLayer::setPath(std::optional<graphics::Path> path) {
    // The string is the same key that valueForKeyPath and setKeyPathValue use. The argument is
    // captured by reference and moved from when the lambda runs.
    changeProperty("path", [&] { shape_.path = std::move(path); });
}

void ShapeLayer::setFillColor(std::optional<Color> color) {
    changeProperty("fillColor", [&] { shape_.fillColor = std::move(color); });
}

void ShapeLayer::setFillRule(graphics::FillRule rule) {
    changeProperty("fillRule", [&] { shape_.fillRule = rule; });
}

void ShapeLayer::setStrokeColor(std::optional<Color> color) {
    changeProperty("strokeColor", [&] { shape_.strokeColor = std::move(color); });
}

void ShapeLayer::setLineWidth(CGFloat width) {
    changeProperty("lineWidth", [&] { shape_.lineWidth = width; });
}

void ShapeLayer::setLineCap(graphics::LineCap cap) {
    changeProperty("lineCap", [&] { shape_.lineCap = cap; });
}

void ShapeLayer::setLineJoin(graphics::LineJoin join) {
    changeProperty("lineJoin", [&] { shape_.lineJoin = join; });
}

void ShapeLayer::setMiterLimit(CGFloat limit) {
    changeProperty("miterLimit", [&] { shape_.miterLimit = limit; });
}

void ShapeLayer::setLineDashPattern(std::vector<CGFloat> pattern) {
    changeProperty("lineDashPattern", [&] { shape_.lineDashPattern = std::move(pattern); });
}

void ShapeLayer::setLineDashPhase(CGFloat phase) {
    changeProperty("lineDashPhase", [&] { shape_.lineDashPhase = phase; });
}

bool ShapeLayer::drawsContent() const {
    // Without outlines neither colour matters, and the answer is the base layer's alone.
    if (!shape_.path || shape_.path->isEmpty()) return Layer::drawsContent();
    return visible(shape_.fillColor) || (visible(shape_.strokeColor) && shape_.lineWidth > 0) || Layer::drawsContent();
}

// Covers the shape only, not what the base layer draws; null means the shape adds nothing. With
// width 4, a miter join and limit 10, each side grows by 4 / 2 * 10 + 4 = 24; with a round join by
// 2 + 4 = 6. The extra whole width leaves room for square caps, whose corners reach about 0.71 of
// a width from the line's end.
Rect ShapeLayer::drawingExtent() const {
    if (!shape_.path || shape_.path->isEmpty()) return Rect::null();
    Rect box = shape_.path->boundingBox();
    // Written as a negated comparison so that a NaN width also gives the bare box.
    if (!visible(shape_.strokeColor) || !(shape_.lineWidth > 0)) return box;
    // A miter can reach miterLimit half-widths from the outline.
    CGFloat reach = shape_.lineWidth / 2 *
                    (shape_.lineJoin == graphics::LineJoin::Miter ? std::max<CGFloat>(1, shape_.miterLimit) : 1) +
                    shape_.lineWidth;
    // An infinite width or miter limit has no usable inset, so the extent becomes unbounded.
    if (!std::isfinite(reach)) return Rect::infinite();
    return box.insetBy(-reach, -reach);
}

void ShapeLayer::drawInContext(graphics::BitmapContext& context) const {
    // Order decides what covers what: base content first, then the fill, then the stroke, whose
    // inner half lies over the fill's edge.
    Layer::drawInContext(context);
    if (!shape_.path || shape_.path->isEmpty()) return;
    const graphics::Path& path = *shape_.path;
    if (visible(shape_.fillColor)) {
        context.setFillColor(*shape_.fillColor);
        context.fillPath(path, shape_.fillRule);
    }
    if (visible(shape_.strokeColor) && shape_.lineWidth > 0 && std::isfinite(shape_.lineWidth)) {
        // Keeps the line settings and the dash from leaking into whatever is drawn next in this
        // context.
        context.saveGState();
        context.setStrokeColor(*shape_.strokeColor);
        context.setLineWidth(shape_.lineWidth);
        context.setLineCap(shape_.lineCap);
        context.setLineJoin(shape_.lineJoin);
        context.setMiterLimit(shape_.miterLimit);
        // A pattern of zero lengths only would draw nothing at all; draw it solid instead.
        const bool dashed = std::any_of(shape_.lineDashPattern.begin(), shape_.lineDashPattern.end(),
                                        [](CGFloat v) { return v > 0 && std::isfinite(v); });
        // One positive finite entry is enough to pass the pattern on whole: {0, 6} stays dashed,
        // while {0, 0} and {} both send an empty pattern, a solid line.
        context.setLineDash(shape_.lineDashPhase, dashed ? shape_.lineDashPattern : std::vector<CGFloat>{});
        // Drops any path still pending in the context, so that only this one is stroked.
        context.beginPath();
        context.addPath(path);
        context.strokePath();
        context.restoreGState();
    }
}

std::vector<CGFloat> ShapeLayer::ownDrawingValues() const {
    std::vector<CGFloat> values;
    const auto color = [&values](const std::optional<Color>& c) {
        if (!c) {
            // A missing colour is a single -1, where a present one takes four numbers.
            values.push_back(-1);
            return;
        }
        values.insert(values.end(), {c->red(), c->green(), c->blue(), c->alpha()});
    };
    color(shape_.fillColor);
    values.push_back(static_cast<CGFloat>(shape_.fillRule));
    color(shape_.strokeColor);
    // The dash count goes before the entries so that they cannot be confused with the path numbers
    // after them: {4, 2} is written as 2, 4, 2.
    values.insert(values.end(), {shape_.lineWidth, static_cast<CGFloat>(shape_.lineCap),
                                 static_cast<CGFloat>(shape_.lineJoin), shape_.miterLimit, shape_.lineDashPhase,
                                 static_cast<CGFloat>(shape_.lineDashPattern.size())});
    values.insert(values.end(), shape_.lineDashPattern.begin(), shape_.lineDashPattern.end());
    if (!shape_.path) {
        // No path gives -1, while an empty path gives a count of 0, so the two stay distinct.
        values.push_back(-1);
        return values;
    }
    const auto& elements = shape_.path->elements();
    values.push_back(static_cast<CGFloat>(elements.size()));
    for (const graphics::PathElement& e : elements) {
        values.push_back(static_cast<CGFloat>(e.type));
        // Just the points an element uses are written: a cubic curve adds its type and six
        // numbers, a line its type and two, a close its type alone. The remaining slots carry no
        // meaning and could make equal paths look different.
        const int points = e.type == graphics::PathElement::Type::Close        ? 0
                           : e.type == graphics::PathElement::Type::CurveTo     ? 3
                           : e.type == graphics::PathElement::Type::QuadCurveTo ? 2
                                                                                : 1;
        for (int i = 0; i < points; ++i) values.insert(values.end(), {e.points[i].x, e.points[i].y});
    }
    return values;
}

bool ShapeLayer::ownDrawingFollowsItsValues() const {
    // A subclass draws what it likes (the shape crop's mask fills a list of outlines of its own),
    // so only a shape layer itself is known to draw from these values alone.
    if (typeid(*this) != typeid(ShapeLayer)) return false;
    const auto plain = [](const std::optional<Color>& c) { return !c || !c->isPattern(); };
    // A delegate may take part in the drawing, and a pattern is not described by four colour
    // components; either one makes the numbers insufficient. A missing colour is fine.
    return !delegate() && plain(shape_.fillColor) && plain(shape_.strokeColor);
}

AnimationValue ShapeLayer::valueForKeyPath(std::string_view keyPath) const {
    // A missing path reads as nil, which setKeyPathValue turns back into no path.
    if (keyPath == "path") return shape_.path ? AnimationValue(*shape_.path) : AnimationValue();
    if (keyPath == "fillColor") return shape_.fillColor;
    if (keyPath == "strokeColor") return shape_.strokeColor;
    if (keyPath == "lineWidth") return static_cast<double>(shape_.lineWidth);
    if (keyPath == "lineDashPhase") return static_cast<double>(shape_.lineDashPhase);
    if (keyPath == "miterLimit") return static_cast<double>(shape_.miterLimit);
    return Layer::valueForKeyPath(keyPath);
}

// True means the key was recognised, not that the value was taken: a colour given for lineWidth
// changes nothing and still returns true. Going through the setters keeps these changes inside
// changeProperty.
bool ShapeLayer::setKeyPathValue(std::string_view keyPath, const AnimationValue& v) {
    std::optional<Color> color;
    if (keyPath == "path") {
        if (v.isNil()) setPath(std::nullopt);
        else if (auto p = v.path()) setPath(*p);
    } else if (keyPath == "fillColor") {
        if (readColor(v, color)) setFillColor(color);
    } else if (keyPath == "strokeColor") {
        if (readColor(v, color)) setStrokeColor(color);
    } else if (keyPath == "lineWidth") {
        if (auto n = v.number()) setLineWidth(static_cast<CGFloat>(*n));
    } else if (keyPath == "lineDashPhase") {
        if (auto n = v.number()) setLineDashPhase(static_cast<CGFloat>(*n));
    } else if (keyPath == "miterLimit") {
        if (auto n = v.number()) setMiterLimit(static_cast<CGFloat>(*n));
    } else {
        return Layer::setKeyPathValue(keyPath, v);
    }
    return true;
}

// Accepts the same keys and values as setKeyPathValue but assigns shape_ directly, so an animated
// value does not pass through changeProperty. A key added to one of the two needs adding to the
// other, to valueForKeyPath and to isAnimatableKeyPath.
bool ShapeLayer::applyPresentationValue(std::string_view keyPath, const AnimationValue& v) {
    std::optional<Color> color;
    if (keyPath == "path") {
        if (v.isNil()) shape_.path.reset();
        else if (auto p = v.path()) shape_.path = *p;
    } else if (keyPath == "fillColor") {
        if (readColor(v, color)) shape_.fillColor = color;
    } else if (keyPath == "strokeColor") {
        if (readColor(v, color)) shape_.strokeColor = color;
    } else if (keyPath == "lineWidth") {
        if (auto n = v.number()) shape_.lineWidth = static_cast<CGFloat>(*n);
    } else if (keyPath == "lineDashPhase") {
        if (auto n = v.number()) shape_.lineDashPhase = static_cast<CGFloat>(*n);
    } else if (keyPath == "miterLimit") {
        if (auto n = v.number()) shape_.miterLimit = static_cast<CGFloat>(*n);
    } else {
        return Layer::applyPresentationValue(keyPath, v);
    }
    return true;
}

bool ShapeLayer::isAnimatableKeyPath(std::string_view keyPath) const {
    // The fill rule, cap, join and dash pattern are not among these keys; a question about them
    // goes to the base layer.
    return keyPath == "path" || keyPath == "fillColor" || keyPath == "strokeColor" || keyPath == "lineWidth" ||
           keyPath == "lineDashPhase" || keyPath == "miterLimit" || Layer::isAnimatableKeyPath(keyPath);
}

}  // namespace platform::ui
