/*
 * Renders brush pictures off screen by running real strokes. Both entry points get a configured
 * stroke from makeStroke, which goes from id to draw type to class name to object. Rollers then
 * take one path: pointsAlong turns a path into closely spaced points, and rollAlong feeds them to
 * the roller before drawing it. Other brushes receive the sample path whole and are drawn under a
 * transform that fits the sample square into the picture. A failure at any checked step gives
 * nullptr.
 */
#include "decorations/brush/SPXBrushPictureMaker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"

using platform::graphics::Image;
using platform::graphics::Path;
using platform::graphics::PathElement;
using platform::graphics::Point;
using platform::graphics::Size;

namespace {

constexpr float kSampleSide = 147;  // the sample strokes' square, in points
// Has to agree with the draw type the brush manager gives the 5000 band.
constexpr int kRollerDrawType = 15;
// Random rollers draw from this seed, so the pictures are the same on every build.
constexpr std::uint32_t kRollerSeed = 1;

std::shared_ptr<SPXSplinePath> makeStroke(std::int32_t brushId) {
    const int drawType = SPXBrushManager::brushDrawTypeFromBrushId(brushId);
    const auto name = SPXBrushManager::getBrushClassFromBrushDrawType(drawType);
    // An id outside the bands gives draw type -1, which has no class name, so the result is
    // nullptr.
    auto stroke = name ? SPXBrushClass::make(*name) : nullptr;
    if (!stroke) return nullptr;
    const int index = SPXBrushManager::brushIndexFromBrushId(brushId);
    stroke->setBrushTypeIndex(index);
    stroke->setBrushDrawingTypeIndex(drawType);
    stroke->setBrushIndex(index);
    return stroke;
}

// Points every `step` along the path (lines and curves flattened), in path order.
std::vector<Point> pointsAlong(const Path& path, float step) {
    std::vector<Point> points;
    Point current{0, 0}, start{0, 0};
    // Cuts the curve at() into `pieces` chords and each chord into equal parts no longer than
    // step. A chord of 10 with step 4 gives ceil(2.5) = 3 parts, so points at 3.33, 6.67 and 10. A
    // chord of zero length still adds one point, which repeats the current position.
    auto walkTo = [&](auto at, int pieces) {
        for (int i = 1; i <= pieces; ++i) {
            const Point next = at(static_cast<float>(i) / pieces);
            const float length = std::hypot(next.x - current.x, next.y - current.y);
            const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
            for (int k = 1; k <= n; ++k) {
                const float t = static_cast<float>(k) / n;
                points.push_back({current.x + (next.x - current.x) * t, current.y + (next.y - current.y) * t});
            }
            current = next;
        }
    };
    for (const PathElement& e : path.elements()) {
        // A fixed copy is needed because walkTo moves current after each chord, while the curve
        // formulas must keep using the element's own starting point.
        const Point from = current;
        switch (e.type) {
            case PathElement::Type::MoveTo:
                current = start = e.points[0];
                points.push_back(current);
                break;
            case PathElement::Type::LineTo:
                walkTo([&](float t) { return Point{from.x + (e.points[0].x - from.x) * t, from.y + (e.points[0].y - from.y) * t}; }, 1);
                break;
            case PathElement::Type::QuadCurveTo:
                // points[0] is the control point and points[1] the end; 16 chords stand in for the
                // curve.
                walkTo([&](float t) {
                    const float u = 1 - t;
                    return Point{u * u * from.x + 2 * u * t * e.points[0].x + t * t * e.points[1].x,
                                 u * u * from.y + 2 * u * t * e.points[0].y + t * t * e.points[1].y};
                }, 16);
                break;
            case PathElement::Type::CurveTo:
                walkTo([&](float t) {
                    const float u = 1 - t;
                    return Point{u * u * u * from.x + 3 * u * u * t * e.points[0].x + 3 * u * t * t * e.points[1].x + t * t * t * e.points[2].x,
                                 u * u * u * from.y + 3 * u * u * t * e.points[0].y + 3 * u * t * t * e.points[1].y + t * t * t * e.points[2].y};
                }, 24);
                break;
            case PathElement::Type::Close:
                // Closing walks back to the last MoveTo, so the closing edge gets points too.
                walkTo([&](float t) { return Point{from.x + (start.x - from.x) * t, from.y + (start.y - from.y) * t}; }, 1);
                break;
        }
    }
    return points;
}

// Rolls the roller along the points as a finger would, then draws its items in the context
// (scaled by `scale` from the points' space).
std::shared_ptr<Image> rollAlong(SPXRollerStampBrush& roller, const std::vector<Point>& points, Size size, float pictureScale,
                                 float contentScale) {
    if (points.empty()) return nullptr;
    // Seeding comes before the first point reaches the roller, so the whole roll starts from the
    // same random state however many pictures were made earlier.
    platform::foundation::RandomSource::seed(kRollerSeed);
    roller.moveToPoint(points.front());
    // The last flag is set for the final point only: with 3 points, at i = 2. A single point gets
    // moveToPoint and no flagged call.
    for (std::size_t i = 1; i < points.size(); ++i) roller.addPoint_isLast(points[i], i + 1 == points.size());
    platform::graphics::ImageContextScope scope(size, false, pictureScale);
    auto context = scope.context();
    if (!context) return nullptr;
    // Scales the frames along with their positions, so the roll itself can be worked out entirely
    // in the points' own space.
    context->scaleCTM(contentScale, contentScale);
    roller.draw(*context);
    return scope.image();
}

}  // namespace

std::shared_ptr<Image> SPXBrushPictureMaker::pictureOfBrush(std::int32_t brushId, Size size, float scale) {
    auto stroke = makeStroke(brushId);
    if (!stroke || size.width <= 0 || size.height <= 0) return nullptr;
    if (auto roller = std::dynamic_pointer_cast<SPXRollerStampBrush>(stroke)) {
        // Full-size frames rolled across the middle of the row picture.
        roller->setWidth(4);
        // Half the height is kept free at both ends: a 200 by 40 picture rolls from (20, 20) to
        // (180, 20).
        const float margin = size.height / 2;
        Path line;
        line.moveTo({margin, size.height / 2});
        line.lineTo({size.width - margin, size.height / 2});
        return rollAlong(*roller, pointsAlong(line, 1), size, scale, 1);
    }
    const int drawType = stroke->brushDrawingTypeIndex();
    stroke->setSizeTypeIndex(4);
    stroke->setWidth(4);
    stroke->setLineCapStyle(platform::graphics::LineCap::Round);
    stroke->setLineJoinStyle(platform::graphics::LineJoin::Round);
    stroke->appendPath(SPXStaticBrushDrawMenuView::samplePathForDrawType(drawType));
    // draw() below is given no context, so this scope must be open before it and stay open until
    // the image is taken.
    platform::graphics::ImageContextScope scope(size, false, scale);
    auto context = scope.context();
    if (!context) return nullptr;
    // The sample square fitted into the picture, centred.
    const float fit = std::min(size.width, size.height) / kSampleSide;
    // For a 294 by 147 picture fit is 1 and the shift is (73.5, 0). Translating before scaling
    // keeps the shift in picture points; the other way round it would be multiplied by fit.
    context->translateCTM((size.width - kSampleSide * fit) / 2, (size.height - kSampleSide * fit) / 2);
    context->scaleCTM(fit, fit);
    stroke->draw();
    return scope.image();
}

std::shared_ptr<Image> SPXBrushPictureMaker::rollerIconOfBrush(std::int32_t brushId, float side, float scale) {
    if (SPXBrushManager::brushDrawTypeFromBrushId(brushId) != kRollerDrawType || side <= 0) return nullptr;
    auto roller = std::dynamic_pointer_cast<SPXRollerStampBrush>(makeStroke(brushId));
    if (!roller) return nullptr;
    // Frames a little larger than full size: the icon is shown shrunk to the style button.
    roller->setWidth(5);
    // Points are spaced in the 147-point sample square, and the last argument shrinks the result:
    // a side of 49 draws at one third.
    const auto points = pointsAlong(SPXStaticBrushDrawMenuView::samplePathForDrawType(kRollerDrawType), 1);
    return rollAlong(*roller, points, {side, side}, scale, side / kSampleSide);
}
