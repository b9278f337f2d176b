/*
 * Answers geometry questions about the current grid layout and snapshots the style values. Points
 * are stored as ratios: a query asks the layout for a ratio, which resolves derived points, then
 * scales it to the grid or the whole canvas, while an edit goes the opposite way. Outlines, boxes
 * and centres build on those queries, and the separator lines build on edge names that are the
 * same from either side. Canvas size and border widths feed each grid conversion, so set them
 * before asking for positions.
 */
#include "collage/model/SPXCollagePropertyManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageGridModelLayout.h"
#include "foundation/UIColorColorSpaces.h"

namespace {

using platform::graphics::CGFloat;
using platform::graphics::Point;

Point midpoint(Point a, Point b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

CGFloat length(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The order of the platform's localised comparison for plain ids: letters compare without
// regard to case first, then by case.
int localizedCompare(const std::string& a, const std::string& b) {
    // The cast to unsigned char is needed because tolower is undefined for the negative values a
    // plain char can hold in non-ASCII text.
    const auto lower = [](const std::string& text) {
        std::string result = text;
        for (auto& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return result;
    };
    // The second comparison separates ids that differ only in case, so 0 comes back for identical
    // ids alone.
    if (const int folded = lower(a).compare(lower(b)); folded != 0) return folded;
    return a.compare(b);
}

// Equal when the index says so, or, for index 1 (a picked colour), when the colours agree too.
bool sameColourChoice(std::int32_t index, std::int32_t otherIndex,
                      const std::optional<platform::graphics::Color>& colour,
                      const std::optional<platform::graphics::Color>& otherColour) {
    if (index != otherIndex) return false;
    // For other indexes the stored colours are ignored, so two managers with index 3 match even if
    // their leftover colours differ. For index 1, two unset colours match, and a set one never
    // matches an unset one.
    if (index != 1) return true;
    if (!colour || !otherColour) return colour.has_value() == otherColour.has_value();
    return UIColorColorSpaces::isEqualToColor(*colour, *otherColour);
}

}  // namespace

// The path is stored even when the factory, held weakly, has gone; the layout is then null and the
// point queries give their empty answers.
void SPXCollagePropertyManager::setLayoutPreDefineSetAtIndex(const IndexPath& indexPath) {
    currLayoutIndex_ = indexPath;
    const auto factory = gridFactory();
    layoutModel_ = factory ? factory->layoutModelAtIndexPath(indexPath) : nullptr;
}

// Each width is taken off once per axis, not once per side: a 300 wide canvas with an outside
// width of 10 and a border width of 4 leaves 286.
platform::graphics::Size SPXCollagePropertyManager::gridCanvasSize() const {
    return {collageCanvasSize_.width - gridOutsideBorderWidth_ - gridBorderWidth_,
            collageCanvasSize_.height - gridOutsideBorderWidth_ - gridBorderWidth_};
}

std::size_t SPXCollagePropertyManager::numberOfArea() const { return layoutModel_ ? layoutModel_->frameCount() : 0; }

// A width of 300 gives 400 for 3:4, 225 for 4:3 and 300 for 1:1 or an unknown ratio.
CGFloat SPXCollagePropertyManager::heightOfLayoutFromWidth(CGFloat width) const {
    switch (layoutRatio_) {
        case SPXCollageLayoutRatio3x4: return width * (4.0f / 3.0f);
        case SPXCollageLayoutRatio4x3: return width * 0.75f;
        default: return width;
    }
}

platform::graphics::Size SPXCollagePropertyManager::sizeOfThumbnail() const {
    switch (layoutRatio_) {
        case SPXCollageLayoutRatio3x4: return {45, 60};
        case SPXCollageLayoutRatio4x3: return {60, 45};
        default: return {60, 60};
    }
}

// The inverse of convertPointFromRatio while the grid size stays the same: on a 286 wide grid, x =
// 143 becomes 0.5. Both sides of the grid must be non-zero, since they are divisors.
Point SPXCollagePropertyManager::convertToRatioFromPoint(Point point) const {
    const Size grid = gridCanvasSize();
    return {point.x / grid.width, point.y / grid.height};
}

Point SPXCollagePropertyManager::convertPointFromRatio(Point ratio) const {
    const Size grid = gridCanvasSize();
    return {ratio.x * grid.width, ratio.y * grid.height};
}

// Scales by the full canvas without subtracting the borders, so the result must not be mixed with
// grid canvas coordinates.
Point SPXCollagePropertyManager::convertPointOnCollageCanvasFromRatio(Point ratio) const {
    return {ratio.x * collageCanvasSize_.width, ratio.y * collageCanvasSize_.height};
}

std::shared_ptr<SPXCollageGridModelPoint> SPXCollagePropertyManager::pointModel(const std::string& pointId) const {
    return layoutModel_ ? layoutModel_->point(pointId) : nullptr;
}

Point SPXCollagePropertyManager::point(const std::string& pointId) const {
    return layoutModel_ ? convertPointFromRatio(layoutModel_->pointRatio(pointId)) : Point{0, 0};
}

Point SPXCollagePropertyManager::pointOnCollageCanvas(const std::string& pointId) const {
    return layoutModel_ ? convertPointOnCollageCanvasFromRatio(layoutModel_->pointRatio(pointId)) : Point{0, 0};
}

Point SPXCollagePropertyManager::startPointOfVector(const std::string& vectorId) const {
    return layoutModel_ ? convertPointFromRatio(layoutModel_->startPointRatioOfVector(vectorId)) : Point{0, 0};
}

Point SPXCollagePropertyManager::endPointOfVector(const std::string& vectorId) const {
    return layoutModel_ ? convertPointFromRatio(layoutModel_->endPointRatioOfVector(vectorId)) : Point{0, 0};
}

Point SPXCollagePropertyManager::pointInFrame_atIndex(const std::string& frameId, std::size_t index) const {
    return layoutModel_ ? convertPointFromRatio(layoutModel_->pointRatioInFrame_atPointIndex(frameId, index))
                        : Point{0, 0};
}

// Expects grid canvas coordinates, the space that point() answers in. Without a layout the call
// does nothing.
void SPXCollagePropertyManager::applyPoint_toPosition(const std::string& pointId, Point position) {
    if (layoutModel_) layoutModel_->setPointRatio_forPoint(convertToRatioFromPoint(position), pointId);
}

std::string SPXCollagePropertyManager::frameIdAtIndex(std::size_t index) const {
    if (!layoutModel_ || index >= layoutModel_->frameIdList().size()) return {};
    return layoutModel_->frameIdList()[index];
}

platform::graphics::Rect SPXCollagePropertyManager::rectOfFrame_scale(const std::string& frameId, Size scale) const {
    // The minimum starts at the largest float so that the first corner replaces it; the maximum
    // can start at 0 because ratios run from 0 to 1. Corners at ratios (0, 0), (0.5, 0), (0.5, 1)
    // and (0, 1) with a scale of 200 x 100 give the box 0, 0, 100, 100.
    constexpr CGFloat kLargest = std::numeric_limits<float>::max();
    CGFloat minX = kLargest, minY = kLargest, maxX = 0, maxY = 0;
    const auto frame = layoutModel_ ? layoutModel_->frame(frameId) : nullptr;
    if (frame) {
        for (std::size_t i = 0; i < frame->pointCount(); ++i) {
            const Point ratio = layoutModel_->pointRatio(frame->pointIdAtIndex(i));
            const Point p{ratio.x * scale.width, ratio.y * scale.height};
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

platform::graphics::Rect SPXCollagePropertyManager::rectOfFrame(const std::string& frameId) const {
    return rectOfFrame_scale(frameId, gridCanvasSize());
}

platform::graphics::Rect SPXCollagePropertyManager::rectOfFrameOnCollageCanvas(const std::string& frameId) const {
    return rectOfFrame_scale(frameId, collageCanvasSize_);
}

// The mean of the corners, which can differ from the middle of the bounding box: corners (0, 0),
// (60, 0) and (0, 60) give (20, 20), while the box's middle is (30, 30). The count test also
// prevents a division by zero.
Point SPXCollagePropertyManager::centerPointOfFrame(const std::string& frameId) const {
    const auto frame = layoutModel_ ? layoutModel_->frame(frameId) : nullptr;
    if (!frame || frame->pointCount() == 0) return {0, 0};
    Point sum{0, 0};
    for (std::size_t i = 0; i < frame->pointCount(); ++i) {
        const Point p = pointInFrame_atIndex(frameId, i);
        sum.x += p.x;
        sum.y += p.y;
    }
    const auto n = static_cast<CGFloat>(frame->pointCount());
    return {sum.x / n, sum.y / n};
}

platform::graphics::Path SPXCollagePropertyManager::newPathOfFrame(const std::string& frameId) const {
    Path path;
    const auto frame = layoutModel_ ? layoutModel_->frame(frameId) : nullptr;
    const std::size_t n = frame ? frame->pointCount() : 0;
    if (n == 0) return path;
    std::vector<Point> corners;
    for (std::size_t i = 0; i < n; ++i) corners.push_back(pointInFrame_atIndex(frameId, i));

    // Starting in the middle of an edge leaves every corner, the first included, between two
    // straight stretches, so each can be rounded in the same way.
    const Point start = midpoint(corners[0], corners[n - 1]);
    path.moveTo(start);
    Point previous = start;
    for (std::size_t i = 1; i < n; ++i) {
        const Point mid = midpoint(corners[i - 1], corners[i]);
        // Each corner is given only the halves of its edges that lie next to it, up to the
        // midpoints. The radius is limited to fit those halves, so the arcs of neighbouring
        // corners cannot overlap.
        path.addArcToPoint(corners[i - 1], mid, maxRoundnessWithPoint1_point2_point3(previous, corners[i - 1], mid));
        previous = mid;
    }
    // The loop stops one corner short: with four corners it rounds 0 to 2, and this call rounds
    // corner 3, ending at the start point.
    path.addArcToPoint(corners[n - 1], start, maxRoundnessWithPoint1_point2_point3(previous, corners[n - 1], start));
    path.closePath();
    return path;
}

// Cross and dot product of the two edges give the angle at p2, and the absolute value makes the
// winding direction irrelevant. For a right angle with midpoints 50 away, half is pi/4 and its
// tangent 1: a roundness of 20 gives radius 20, and a roundness of 80 is cut to 50.
CGFloat SPXCollagePropertyManager::maxRoundnessWithPoint1_point2_point3(Point p1, Point p2, Point p3) const {
    const float cross = (p2.x - p1.x) * (p2.y - p3.y) - (p2.y - p1.y) * (p2.x - p3.x);
    const float dot = (p2.x - p1.x) * (p2.x - p3.x) + (p2.y - p1.y) * (p2.y - p3.y);
    const float half = std::fabs(std::atan2(cross, dot)) * 0.5f;
    // Corners sharper than a right angle get less than the full roundness: at 60 degrees the
    // factor is tan(30), about 0.58. Wider corners stop at a factor of 1.
    const float byRoundness = std::tan(std::min(half, static_cast<float>(M_PI) / 4)) * gridRoundness_;
    // Distance times tan(half) is the largest radius whose arc still touches both edges within
    // that distance. At a straight corner half is about pi/2, where the float tangent is huge and
    // may be negative, hence the absolute value and the cap of 1000.
    const float byEdges = std::min(length(p1, p2), length(p3, p2)) * std::min(std::fabs(std::tan(half)), 1000.0f);
    return std::min(byRoundness, byEdges);
}

// Collects slot corners only; a point used solely as the end of a vector is left out.
std::set<std::string> SPXCollagePropertyManager::pointNameSetOnlyContains() const {
    std::set<std::string> names;
    if (!layoutModel_) return names;
    for (const auto& [id, frame] : layoutModel_->frameDic())
        names.insert(frame->polygonList().begin(), frame->polygonList().end());
    return names;
}

std::set<std::string> SPXCollagePropertyManager::connectedPoints(const std::string& pointId) const {
    std::set<std::string> connected;
    if (!layoutModel_) return connected;
    for (const auto& [id, frame] : layoutModel_->frameDic()) {
        const auto& polygon = frame->polygonList();
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The search goes on after a match, because a slot may list the point more than once.
            if (polygon[i] != pointId) continue;
            connected.insert(polygon[(i + 1) % n]);
            // Adding n before subtracting keeps the unsigned index from wrapping below zero: with
            // n = 4 and i = 0 the neighbours are 1 and 3.
            connected.insert(polygon[(i + n - 1) % n]);
        }
    }
    for (const auto& [id, vector] : layoutModel_->vectorDic()) {
        if (vector->start() == pointId) connected.insert(vector->end());
        if (vector->end() == pointId) connected.insert(vector->start());
    }
    return connected;
}

// Both argument orders give the same name, "a>b" for (a, b) and for (b, a); pathNamePairSet relies
// on this to merge an edge shared by two slots.
std::string SPXCollagePropertyManager::orderedPathNameWith_other(const std::string& name, const std::string& other) {
    return localizedCompare(name, other) < 0 ? name + ">" + other : other + ">" + name;
}

std::set<std::string> SPXCollagePropertyManager::pathNamePairSet() const {
    std::set<std::string> names;
    if (!layoutModel_) return names;
    // The modulo also adds the closing edge from last corner to first. Slots a, b, c, d and b, e,
    // f, c have eight edges but give seven names, as b>c is shared.
    for (const auto& [id, frame] : layoutModel_->frameDic()) {
        const auto& polygon = frame->polygonList();
        for (std::size_t i = 0; i < polygon.size(); ++i)
            names.insert(orderedPathNameWith_other(polygon[i], polygon[(i + 1) % polygon.size()]));
    }
    return names;
}

platform::graphics::Path SPXCollagePropertyManager::newAllSeparatedPath() const {
    Path path;
    for (const auto& name : pathNamePairSet()) {
        // The name is split at the first '>', so point ids must not contain that character.
        const auto separator = name.find('>');
        path.moveTo(point(name.substr(0, separator)));
        path.lineTo(point(name.substr(separator + 1)));
    }
    return path;
}

// Layout, canvas size, images and the modified flag keep a new manager's defaults, so the result
// serves for style comparison and restoring, not for geometry. The fields copied here are those
// isEqualCommonProperty compares; keep the two in step.
std::shared_ptr<SPXCollagePropertyManager> SPXCollagePropertyManager::copyCommonProperty() const {
    auto copy = std::make_shared<SPXCollagePropertyManager>();
    copy->gridBorderColor_ = gridBorderColor_;
    copy->gridImageBorderColor_ = gridImageBorderColor_;
    copy->freeBackgroundColor_ = freeBackgroundColor_;
    copy->freeBorderColor_ = freeBorderColor_;
    copy->freeShadowColor_ = freeShadowColor_;
    copy->gridBorderColorIndex_ = gridBorderColorIndex_;
    copy->gridBorderWidth_ = gridBorderWidth_;
    copy->gridOutsideBorderWidth_ = gridOutsideBorderWidth_;
    copy->gridImageBorderColorIndex_ = gridImageBorderColorIndex_;
    copy->gridImageBorderWidth_ = gridImageBorderWidth_;
    copy->gridRoundness_ = gridRoundness_;
    copy->freeBackgroundColorIndex_ = freeBackgroundColorIndex_;
    copy->freeBorderColorIndex_ = freeBorderColorIndex_;
    copy->freeBorderWidth_ = freeBorderWidth_;
    copy->freeRoundness_ = freeRoundness_;
    copy->freeShadowOffset_ = freeShadowOffset_;
    copy->freeShadowOpacity_ = freeShadowOpacity_;
    copy->freeShadowRadius_ = freeShadowRadius_;
    return copy;
}

bool SPXCollagePropertyManager::isEqualCommonProperty(const SPXCollagePropertyManager& other) const {
    if (!sameColourChoice(gridBorderColorIndex_, other.gridBorderColorIndex_, gridBorderColor_, other.gridBorderColor_))
        return false;
    if (!sameColourChoice(gridImageBorderColorIndex_, other.gridImageBorderColorIndex_, gridImageBorderColor_,
                          other.gridImageBorderColor_))
        return false;
    // Floats are compared exactly, which works for snapshots because copying does not alter them;
    // any small change counts as a difference.
    if (gridBorderWidth_ != other.gridBorderWidth_ || gridOutsideBorderWidth_ != other.gridOutsideBorderWidth_ ||
        gridRoundness_ != other.gridRoundness_ || gridImageBorderWidth_ != other.gridImageBorderWidth_)
        return false;
    if (!sameColourChoice(freeBackgroundColorIndex_, other.freeBackgroundColorIndex_, freeBackgroundColor_,
                          other.freeBackgroundColor_))
        return false;
    if (!sameColourChoice(freeBorderColorIndex_, other.freeBorderColorIndex_, freeBorderColor_, other.freeBorderColor_))
        return false;
    if (freeBorderWidth_ != other.freeBorderWidth_ || freeRoundness_ != other.freeRoundness_) return false;
    // The shadow has no colour index, so its colour is always compared. Checking presence first
    // ensures that the other colour exists when it is dereferenced below.
    if (freeShadowColor_.has_value() != other.freeShadowColor_.has_value()) return false;
    if (freeShadowColor_ && !UIColorColorSpaces::isEqualToColor(*freeShadowColor_, *other.freeShadowColor_))
        return false;
    return freeShadowOffset_.width == other.freeShadowOffset_.width &&
           freeShadowOffset_.height == other.freeShadowOffset_.height &&
           freeShadowOpacity_ == other.freeShadowOpacity_ && freeShadowRadius_ == other.freeShadowRadius_;
}
