// SPXCollageGridCanvas: the grid collage canvas that the collage editor puts in the edit record.
// The canvas itself is collage/canvas/SPXCollageGridCanvas.h; the editor's record and tests that
// only hold the canvas use this base.
#pragma once

#include <string>

#include "platform/ui/View.h"

class SPXImageEditChangeManager;

class SPXCollageGridCanvasContract : public platform::ui::View {
public:
    explicit SPXCollageGridCanvasContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXCollageGridCanvas"; }
    // Compares each photo of the snapshot's collageImageModelList with the grid's layers.
    virtual bool isImageChanged(const SPXImageEditChangeManager& changeManager) {
        (void)changeManager;
        return false;
    }
};
