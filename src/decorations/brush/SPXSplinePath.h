// SPXSplinePath: the base of every brush stroke. It turns a stroke's touch points into a smooth
// path (a window of the last four points, one smoothed segment per point) and carries the
// settings of the brush that drew it; the seventeen brush styles override its drawing operations.
// Strokes are made by the live canvases, copied into brush layers when finished and drawn again
// on every redraw of that layer; stored strokes are never changed, so lists and snapshots share
// them. Drawing goes to the thread's current graphics context. Main thread only while drawn live.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {
class BitmapContext;
class Image;
}  // namespace platform::graphics

// How the window turns points into segments.
enum SPXSplineCurveType : int {
    SPXSplineCurveTypeCubic = 0,
    SPXSplineCurveTypeLine = 1,
    SPXSplineCurveTypeQuadratic = 2,
};

class SPXSplinePath : public platform::foundation::Object {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<const platform::graphics::Image>;

    SPXSplinePath();
    std::string className() const override { return "SPXSplinePath"; }

    // ---- Geometry ----
    const platform::graphics::Path& path() const { return path_; }
    // Replaces the geometry (and the stroke settings the path carries); the window is reset.
    void setPath(const platform::graphics::Path& path);
    // Adds another stroke's geometry (brush layers join runs of equal strokes this way).
    void appendPath(const platform::graphics::Path& path) { path_.appendPath(path); }
    bool isEmpty() const { return path_.isEmpty(); }

    virtual void moveToPoint(Point point);
    void addLineToPoint(Point point);
    void addCurveToPoint_controlPoint1_controlPoint2(Point end, Point control1, Point control2);
    void addQuadCurveToPoint_controlPoint(Point end, Point control);
    // Arcs are ignored: neither the path nor the window changes.
    void addArcWithCenter_radius_startAngle_endAngle_clockwise(Point center, float radius, float start, float end,
                                                                bool clockwise);
    void closePath();
    void removeAllPoints();

    // ---- Smoothing ----
    Point currentCurvePoint() const;
    // Start of the last appended segment: p[2] when the current point is p[1] (a cubic step
    // lags one point), otherwise p[1].
    Point lastCurvePoint() const;
    // Box of the last segment with the control points that shaped it.
    Rect lastCurveRect() const;
    struct ControlPoints {
        Point first;
        Point second;
    };
    // The control points of the cubic from p[2] to p[1] of a window p[0] (newest) .. p[3].
    static ControlPoints controlPointsFromSplinePoints(const Point window[4]);
    void addPoint(Point point) { addPoint_isLast(point, false); }
    virtual void addPoint_isLast(Point point, bool isLast);

    // ---- Colours ----
    virtual bool isSimilarColor(const Color& color) const;
    // Two or three of red, green and blue differ by less than 0.04 (alpha ignored).
    static bool isSimilarColor_otherColor(const Color& color, const Color& other);

    // ---- Brush operations (no-ops here; the styles override them) ----
    virtual void setBrushIndex(int index) { (void)index; }
    virtual void setWidth(int sizeIndex) { (void)sizeIndex; }
    virtual void draw() const {}
    virtual void drawUgly() const { draw(); }
    virtual void drawFill() const {}
    virtual std::vector<Color> getBrushSourceColors() const { return {}; }
    virtual void setBrushSourceColors(const std::vector<Color>& colors) { (void)colors; }
    virtual std::vector<ImagePtr> getBrushSourceImages() const { return {}; }
    virtual void setBrushSourceImages(const std::vector<ImagePtr>& images) { (void)images; }
    // Whether the stroke shows anything when drawn (a roller without placed images does not).
    virtual bool hasVisibleContent() const { return !path_.isEmpty(); }

    // ---- Blend values and path type ----
    void setPathBlendHue_Saturation_Brightness_Alpha(float hue, float saturation, float brightness, float alpha);
    bool isEqualToBlendWithPath(const SPXSplinePath& other) const;
    // Same brush, size, draw type and fill flag, and (another class or equal blend values).
    bool isEqualToPathType(const SPXSplinePath& other) const;

    // ---- Properties ----
    int curveType() const { return curveType_; }
    void setCurveType(int type) { curveType_ = type; }
    float strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(float width) { strokeWidth_ = width; }
    float strokeShadowWidth() const { return strokeShadowWidth_; }
    void setStrokeShadowWidth(float width) { strokeShadowWidth_ = width; }
    bool isFillStroke() const { return isFillStroke_; }
    void setIsFillStroke(bool fill) { isFillStroke_ = fill; }
    int brushTypeIndex() const { return brushTypeIndex_; }
    void setBrushTypeIndex(int index) { brushTypeIndex_ = index; }
    int sizeTypeIndex() const { return sizeTypeIndex_; }
    void setSizeTypeIndex(int index) { sizeTypeIndex_ = index; }
    int brushDrawingTypeIndex() const { return brushDrawingTypeIndex_; }
    void setBrushDrawingTypeIndex(int type) { brushDrawingTypeIndex_ = type; }
    float hue() const { return hue_; }
    float saturation() const { return saturation_; }
    float brightness() const { return brightness_; }
    float alpha() const { return alpha_; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    platform::graphics::LineCap lineCapStyle() const { return path_.lineCapStyle(); }
    void setLineCapStyle(platform::graphics::LineCap cap) { path_.setLineCapStyle(cap); }
    platform::graphics::LineJoin lineJoinStyle() const { return path_.lineJoinStyle(); }
    void setLineJoinStyle(platform::graphics::LineJoin join) { path_.setLineJoinStyle(join); }

protected:
    // A width table entry by size index; an index outside 0-6 takes entry 3.
    static float widthForSize(const float (&table)[7], int sizeIndex) {
        return table[(sizeIndex >= 0 && sizeIndex <= 6) ? sizeIndex : 3];
    }
    // A colour preset index; outside 0-11 the preset of index 0.
    static int presetIndex(int index) { return (index >= 0 && index <= 11) ? index : 0; }
    // The pattern colour of an image; a missing image paints nothing (clear).
    static Color patternColor(const ImagePtr& image) { return image ? Color::patternWithImage(image) : Color::clear(); }
    // Opacity of the image styles: |alpha - 100| / 100 of the transparency in percent.
    float imageOpacity() const;
    // One stroke pass of this path into the current context: colour (plain or pattern), width,
    // the path's cap and join, normal blending unless given, an optional dash, glow and opacity.
    struct StrokePass {
        Color color;
        float width = 0;
        std::vector<float> dash{};
        float glowBlur = 0;
        std::optional<Color> glowColor{};
        float opacity = 1;
        bool clear = false;
    };
    void strokePass(const StrokePass& pass) const;
    void fillWith(const Color& color) const;

private:
    void setupWithStartPoint(Point point);
    void updatePoint(Point point);

    float strokeWidth_ = 0;
    float strokeShadowWidth_ = 0;
    Point p_[4];
    Point cp_[2];
    unsigned updatedCount_ = 0;
    Point startPoint_;
    float hue_ = 0, saturation_ = 0, brightness_ = 0, alpha_ = 0;
    int curveType_ = SPXSplineCurveTypeCubic;
    bool isFillStroke_ = false;
    int brushTypeIndex_ = 0;
    int sizeTypeIndex_ = 0;
    int brushDrawingTypeIndex_ = 0;
    platform::graphics::Path path_;
};
