/*
 * Paints a linear gradient across a layer and tells the layer tree when that picture can be reused
 * or hides what lies behind it. Every query and the drawing read the same gradient_ record, which
 * the setters change inside changeProperty. Animated points are written straight to the record and
 * then drawn like any others. A new input to the picture must therefore also be added to
 * ownDrawingValues, or a kept picture could go stale.
 */
#include "platform/ui/GradientLayer.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/LayerRenderer.h"

namespace platform::ui {

std::shared_ptr<GradientLayer> GradientLayer::layer() { return std::make_shared<GradientLayer>(); }

// copyLayerState brings over the base layer's state, so the gradient has to be copied separately;
// a field added to this class needs its own line here.
std::shared_ptr<Layer> GradientLayer::clone() const {
    auto copy = std::make_shared<GradientLayer>();
    copy->copyLayerState(*this);
    copy->gradient_ = gradient_;
    return copy;
}

void GradientLayer::setColors(std::vector<Color> colors) {
    changeProperty("colors", [&] { gradient_.colors = std::move(colors); });
}

void GradientLayer::setLocations(std::optional<std::vector<CGFloat>> locations) {
    changeProperty("locations", [&] { gradient_.locations = std::move(locations); });
}

void GradientLayer::setStartPoint(Point point) {
    changeProperty("startPoint", [&] { gradient_.startPoint = point; });
}

void GradientLayer::setEndPoint(Point point) {
    changeProperty("endPoint", [&] { gradient_.endPoint = point; });
}

// ownDrawingValues describes a colour by four numbers, which cannot identify a pattern, so one
// pattern colour rules out reuse.
bool GradientLayer::cachesOwnDrawing() const {
    for (const Color& color : gradient_.colors)
        if (color.isPattern()) return false;
    return true;
}

std::vector<CGFloat> GradientLayer::ownDrawingValues() const {
    const std::size_t locationCount = gradient_.locations ? gradient_.locations->size() : 0;
    std::vector<CGFloat> values;
    // Seven fixed numbers: four point coordinates, corner radius, colour count and location count.
    // Two colours with two locations give 7 + 8 + 2 = 17 values.
    values.reserve(7 + gradient_.colors.size() * 4 + locationCount);
    values.push_back(gradient_.startPoint.x);
    values.push_back(gradient_.startPoint.y);
    values.push_back(gradient_.endPoint.x);
    values.push_back(gradient_.endPoint.y);
    values.push_back(cornerRadius());
    values.push_back(static_cast<CGFloat>(gradient_.colors.size()));
    for (const Color& color : gradient_.colors) {
        CGFloat c[4] = {0, 0, 0, 0};
        color.getRed_green_blue_alpha(&c[0], &c[1], &c[2], &c[3]);
        values.insert(values.end(), c, c + 4);
    }
    // Absent locations and an empty list both spread the colours evenly, as do locations of
    // another count; the count keeps [0.5] and [0.5, 1] apart.
    values.push_back(static_cast<CGFloat>(locationCount));
    if (gradient_.locations) values.insert(values.end(), gradient_.locations->begin(), gradient_.locations->end());
    return values;
}

bool GradientLayer::drawsOpaqueBounds() const {
    // Without colours the gradient paints nothing, and rounded corners leave parts of the bounds
    // unpainted, so neither case can claim full cover.
    if (gradient_.colors.empty() || cornerRadius() > 0) return false;
    for (const Color& color : gradient_.colors)
        if (color.isPattern() || color.alpha() < 1) return false;
    return true;
}

bool GradientLayer::drawsContent() const { return !gradient_.colors.empty() || Layer::drawsContent(); }

void GradientLayer::drawInContext(graphics::BitmapContext& context) const {
    // The base layer draws first, so the gradient lies on top of it.
    Layer::drawInContext(context);
    if (gradient_.colors.empty()) return;
    std::vector<CGFloat> locations;
    // The list stays empty unless there is one location per colour: three colours with [0, 1] are
    // passed on without locations and spread evenly.
    if (gradient_.locations && gradient_.locations->size() == gradient_.colors.size()) locations = *gradient_.locations;
    std::shared_ptr<graphics::Gradient> gradient = graphics::Gradient::create(gradient_.colors, locations);
    if (!gradient) return;
    // Standardizing makes width and height non-negative before the unit points are scaled. Bounds
    // of (10, 20, 200, 100) put a start of (0.5, 0) at (110, 20) and an end of (0.5, 1) at (110,
    // 120).
    const Rect b = bounds().standardized();
    const Point start{b.minX() + gradient_.startPoint.x * b.width(), b.minY() + gradient_.startPoint.y * b.height()};
    const Point end{b.minX() + gradient_.endPoint.x * b.width(), b.minY() + gradient_.endPoint.y * b.height()};
    context.saveGState();
    context.beginPath();
    context.addPath(LayerRenderer::boundsShape(*this));
    context.clip();
    // Different unit points can also meet here: with the default points, bounds of zero height
    // make both the same.
    if (start == end) {
        // No direction: the phone shows the first colour.
        context.setFillColor(gradient_.colors.front());
        context.fillRect(b);
    } else {
        context.drawLinearGradient(*gradient, start, end,
                                   graphics::kGradientDrawsBeforeStartLocation | graphics::kGradientDrawsAfterEndLocation);
    }
    context.restoreGState();
}

AnimationValue GradientLayer::valueForKeyPath(std::string_view keyPath) const {
    if (keyPath == "startPoint") return gradient_.startPoint;
    if (keyPath == "endPoint") return gradient_.endPoint;
    return Layer::valueForKeyPath(keyPath);
}

bool GradientLayer::setKeyPathValue(std::string_view keyPath, const AnimationValue& v) {
    if (keyPath == "startPoint") {
        // A value that holds no point changes nothing, yet the key still counts as handled and
        // true is returned.
        if (auto p = v.point()) setStartPoint(*p);
    } else if (keyPath == "endPoint") {
        if (auto p = v.point()) setEndPoint(*p);
    } else {
        return Layer::setKeyPathValue(keyPath, v);
    }
    return true;
}

bool GradientLayer::applyPresentationValue(std::string_view keyPath, const AnimationValue& v) {
    if (keyPath == "startPoint") {
        // Written directly, unlike in setKeyPathValue, so an animation step does not pass through
        // changeProperty.
        if (auto p = v.point()) gradient_.startPoint = *p;
    } else if (keyPath == "endPoint") {
        if (auto p = v.point()) gradient_.endPoint = *p;
    } else {
        return Layer::applyPresentationValue(keyPath, v);
    }
    return true;
}

bool GradientLayer::isAnimatableKeyPath(std::string_view keyPath) const {
    return keyPath == "startPoint" || keyPath == "endPoint" || Layer::isAnimatableKeyPath(keyPath);
}

}  // namespace platform::ui
