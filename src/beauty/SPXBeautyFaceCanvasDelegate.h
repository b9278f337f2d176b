// SPXBeautyFaceCanvasDelegate: what the face canvas tells the beauty screen about the hand-placed
// face marks: a long press or pan taking hold of a mark (or of none), its end, and, after an end,
// that the marks differ from the layout the canvas was set up with. Every method is optional.
// Main thread.
#pragma once

class SPXBeautyFaceCanvas;
class SPXBeautyFaceCanvasTargetLayer;

class SPXBeautyFaceCanvasDelegate {
public:
    virtual ~SPXBeautyFaceCanvasDelegate() = default;
    virtual void beautyFaceCanvas_didBeginHandlingLayer(SPXBeautyFaceCanvas& canvas, SPXBeautyFaceCanvasTargetLayer* layer) {
        (void)canvas, (void)layer;
    }
    virtual void beautyFaceCanvas_didEndHandlingLayer(SPXBeautyFaceCanvas& canvas, SPXBeautyFaceCanvasTargetLayer* layer) {
        (void)canvas, (void)layer;
    }
    virtual void beautyFaceCanvas_didChangeLayer(SPXBeautyFaceCanvas& canvas, SPXBeautyFaceCanvasTargetLayer* layer) {
        (void)canvas, (void)layer;
    }
};
