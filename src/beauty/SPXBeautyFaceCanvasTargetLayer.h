// SPXBeautyFaceCanvasTargetLayer: one face mark on the face canvas (0 an eye, 1 the mouth, 2 the
// chin) as a touch target. It holds the marked rectangle (its position is the rectangle's
// centre, its transform only ever a rotation), a hit area padded around the mark and never
// smaller than 50 screen points on its shorter side (the chin's is always 85 x 50), and the
// drawing layer centred in it. Handle drags and pinches scale it within bounds (at most 3 times,
// never under 7 points); a handle drag also turns it towards the finger.
// Lengths are canvas points; the zoom z maps one canvas point to z screen points.
// Main thread. Tests: tests/beauty/SPXBeautyFaceCanvasTest.cpp
#pragma once

#include <memory>

#include "beauty/SPXBeautyFaceCanvasObjectLayer.h"
#include "platform/ui/Layer.h"

class SPXBeautyFaceCanvasTargetLayer : public platform::ui::Layer {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;

    enum ObjectType { Eye = 0, Mouth = 1, Chin = 2 };

    // initWithType:. Use create(): the drawing layer is added once the marker is owned.
    explicit SPXBeautyFaceCanvasTargetLayer(int type);
    static std::shared_ptr<SPXBeautyFaceCanvasTargetLayer> create(int type);
    std::string className() const override { return "SPXBeautyFaceCanvasTargetLayer"; }

    // Switches a layer's implicit animations off; answers the same layer.
    static const std::shared_ptr<platform::ui::Layer>& disableLayerActions(const std::shared_ptr<platform::ui::Layer>& layer);

    // Places the mark on a rectangle of the canvas; one under 7 points on a side (or not a
    // number) is refused and the marker keeps its place.
    void setObjectRect(const Rect& rect) { setObjectRect_withZoomScale(rect, 1); }
    void setObjectRect_withZoomScale(const Rect& rect, float zoomScale);
    // The mark's rectangle, unrotated: the drawing's size centred on the marker's position.
    Rect objectRect() const;
    void setZoomScale(float zoomScale);
    // Makes this marker a copy of another at a given zoom (the canvas's magnifier).
    void copyFromTargetLayer_withZoomScale(const SPXBeautyFaceCanvasTargetLayer& other, float zoomScale);

    // A handle drag: the first point, then each move (only while handlingMode is 2).
    void touchesBegan(Point point);
    void touchesMoved(Point point);
    // Multiplies the scale by a ratio, within (padding + 7) / padded width and 3.
    void applyScaleWithRatioThenPrevious(float ratio);
    // The scale half of a handle drag: the distance from the centre grows by b's over a's; a
    // start within 14 screen points of the centre gives no ratio.
    void applyScaleForTouchMovedFrom_to(Point from, Point to);
    // The rotate half: the padded size's top-right corner turns to point at the finger.
    void applyRotateForTouchMoved(Point point);

    int objectType() const { return objectType_; }
    int handlingMode() const { return handlingMode_; }
    void setHandlingMode(int mode) { handlingMode_ = mode; }
    float objectRadian() const { return objectRadian_; }
    void setObjectRadian(float radian) { objectRadian_ = radian; }
    float targetScale() const { return targetScale_; }
    void setTargetScale(float scale) { targetScale_ = scale; }
    Rect initTargetBounds() const { return initTargetBounds_; }
    void setInitTargetBounds(const Rect& bounds) { initTargetBounds_ = bounds; }
    const std::shared_ptr<SPXBeautyFaceCanvasObjectLayer>& objectLayer() const { return objectLayer_; }
    float zoomScale() const { return zoomScale_; }

    // The steps of placing and zooming.
    void applyZoomScale_forPadding(float zoomScale, const Rect& rect);
    void adjustSize();
    void initObjectLayer(const Rect& rect);

private:
    void setup();

    int objectType_;
    std::shared_ptr<SPXBeautyFaceCanvasObjectLayer> objectLayer_;
    int handlingMode_ = 0;
    Size layerMinSize_{};
    float minBorderWidth_ = 50;
    float objectPaddingWidth_ = 15;
    float objectPaddingHeight_ = 0;
    Rect initTargetBounds_{};
    Rect initBounds_{};
    Point prevTouchPoint_{};
    float targetScale_ = 1;
    float objectRadian_ = 0;
    float zoomScale_ = 1;
};
