// SPXCollageGridCanvas: the grid collage canvas that the collage editor puts in the edit record.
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
