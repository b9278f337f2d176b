// SPXBeautyFaceCanvasObjectLayer: the drawing of one face mark (an eye, the mouth or the chin),
// made of small pieces that keep their on-screen size at any zoom of the photo. Its marker
// (SPXBeautyFaceCanvasTargetLayer) fills in the pieces and the minimum drawing size; a mark
// smaller on screen than that minimum shows the minimum drawing shrunk, never squeezed.
// Main thread. Tests: tests/beauty/SPXBeautyFaceCanvasTest.cpp
#pragma once

#include <memory>
#include <mutex>

#include "platform/ui/Layer.h"

class SPXBeautyFaceCanvasObjectLayer : public platform::ui::Layer {
public:
    using Size = platform::graphics::Size;
    using Rect = platform::graphics::Rect;

    std::string className() const override { return "SPXBeautyFaceCanvasObjectLayer"; }

    // The chin's one picture; nil for eyes and mouth.
    std::shared_ptr<platform::ui::Layer> centerLayer;
    // The four pictures of an eye or the mouth; nil for the chin.
    std::shared_ptr<platform::ui::Layer> topLayer, bottomLayer, leftLayer, rightLayer;
    // The width (not the height) decides the shrink factor.
    bool isApplyScaleWidth = false;
    // Below these sizes (screen points) the drawing is shrunk by a transform.
    float minBoundsWidth = 0, minBoundsHeight = 0;
    // How the free height between the side pictures is split (eye and mouth only).
    float upperMargin = 0, upperMarginMin = 0, lowerMargin = 0;
    // The mark's size as last given to setBounds_withZoomScale.
    Size targetSize{};

    // Sizes the drawing for a mark of b's size at zoom z and lays out the pieces; a zero zoom or
    // side changes nothing.
    void setBounds_withZoomScale(const Rect& b, float zoomScale);

private:
    void layoutPieces(float zoomScale);
    std::mutex lock_;
};
