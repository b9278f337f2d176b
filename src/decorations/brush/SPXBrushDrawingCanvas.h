// SPXBrushDrawingCanvas: the transparent view over the editor's stage (and the stamp maker's
// board) that turns one finger's touches into a brush stroke. At touch-down it makes the stroke
// object of the selected brush, feeds it every touch point, redraws only the area the stroke
// has just grown into, and hands the finished stroke to its delegate when the finger lifts or
// the touches are cancelled; it never stores strokes. A gesture that starts with two fingers is
// ignored to its end. Strokes are cubic and end one point behind the last touch point. Main
// thread only; the delegate is held weakly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}

class SPXSplinePath;
class SPXBrushDrawingCanvas;

// Every message is optional.
class SPXBrushDrawingCanvasDelegate {
public:
    using Rect = platform::graphics::Rect;
    virtual ~SPXBrushDrawingCanvasDelegate() = default;
    virtual void brushDrawingCanvas_didBeginDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) {
        (void)canvas;
        (void)rect;
    }
    virtual void brushDrawingCanvas_didDrawAtPoint(SPXBrushDrawingCanvas& canvas, platform::graphics::Point point) {
        (void)canvas;
        (void)point;
    }
    virtual void brushDrawingCanvas_didDrawAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) {
        (void)canvas;
        (void)rect;
    }
    // The finished stroke is resultPath() during this call only.
    virtual void brushDrawingCanvas_didEndDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) {
        (void)canvas;
        (void)rect;
    }
    // With the union of the stroke's dirty rectangles; resultPath() is readable during the call.
    virtual void brushDrawingCanvas_didDidCancelDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) {
        (void)canvas;
        (void)rect;
    }
};

class SPXBrushDrawingCanvas : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<const platform::graphics::Image>;

    explicit SPXBrushDrawingCanvas(const Rect& frame);
    static std::shared_ptr<SPXBrushDrawingCanvas> create(const Rect& frame);
    std::string className() const override { return "SPXBrushDrawingCanvas"; }

    // Draw type and brush index of a catalogue brush id (no stroke for an id outside the bands).
    void selectCurrentBrush(int brushId);
    void setBrushWidth(int sizeIndex) { currentWidthIndex_ = sizeIndex; }
    int brushWidth() const { return currentWidthIndex_; }
    // "B", "H", "S", "T" as floats; a null value sets all four to 0.
    void setPathBlendBHST(const platform::foundation::Value& values);
    // The class name of the current draw type; nullopt when there is none.
    std::optional<std::string> getBrushClass() const;
    // A new stroke of the current brush with fill, indexes and preset colours (the bar's samples).
    std::shared_ptr<SPXSplinePath> getNewBrushPath() const;
    // 2 cubic, 1 quadratic, anything else straight lines, for the live stroke; new strokes are
    // cubic whatever it holds.
    void setCurveType(int curveType);
    int curveType() const { return curveType_; }

    void moveToPoint(Point point);
    // Feeds the live stroke (never as the last point) and answers the rectangle to redraw.
    Rect addPoint_isLast_dirtyRect(Point point, bool isLast);
    // Forgets the live stroke and its points and redraws the whole view.
    void clear();

    const std::shared_ptr<SPXSplinePath>& resultPath() const { return resultPath_; }
    int currentBrushDrawTypeIndex() const { return currentBrushDrawType_; }
    void setCurrentBrushDrawTypeIndex(int type) { currentBrushDrawType_ = type; }
    int currentBrushIndex() const { return currentBrushIndex_; }
    void setCurrentBrushIndex(int index) { currentBrushIndex_ = index; }
    bool isFillStroke() const { return isFillStroke_; }
    void setIsFillStroke(bool fill) { isFillStroke_ = fill; }
    const std::vector<Color>& brushStrokeColors() const { return brushStrokeColors_; }
    void setBrushStrokeColors(std::vector<Color> colors) { brushStrokeColors_ = std::move(colors); }
    const std::vector<ImagePtr>& brushStrokeImages() const { return brushStrokeImages_; }
    void setBrushStrokeImages(std::vector<ImagePtr> images) { brushStrokeImages_ = std::move(images); }
    float hueValue() const { return hue_; }
    float saturationValue() const { return saturation_; }
    float brightnessValue() const { return brightness_; }
    float alphaValue() const { return alpha_; }
    void setHueValue(float v) { hue_ = v; }
    void setSaturationValue(float v) { saturation_ = v; }
    void setBrightnessValue(float v) { brightness_ = v; }
    void setAlphaValue(float v) { alpha_ = v; }
    std::shared_ptr<SPXBrushDrawingCanvasDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SPXBrushDrawingCanvasDelegate>& delegate) { delegate_ = delegate; }

    void drawRect(const Rect& rect) override;
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void createBrush();
    float growth() const;
    Rect rectForDrawWithTouchRect(const Rect& rect) const;
    Rect rectForDraw() const;
    Rect rectForRedraw() const;
    bool isMultiTouch(const platform::ui::TouchSet& touches, platform::ui::Event* event) const;

    std::vector<Point> points_;
    int currentBrushDrawType_ = 0;
    int currentBrushIndex_ = 0;
    int currentWidthIndex_ = 2;
    bool isFillStroke_ = false;
    std::shared_ptr<SPXSplinePath> resultPath_;
    std::vector<Color> brushStrokeColors_;
    std::vector<ImagePtr> brushStrokeImages_;
    int curveType_ = 1;
    float hue_ = 0, saturation_ = 0, brightness_ = 0, alpha_ = 0;
    bool isMultipleTouchesBegan_ = false;
    Rect rectForDrawOnTouchBegan_ = Rect::null();
    Rect rectForClearOnTouchCancel_ = Rect::null();
    std::weak_ptr<SPXBrushDrawingCanvasDelegate> delegate_;
};
