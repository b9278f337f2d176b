// SPXCollageGridCanvas: the grid collage canvas that the collage editor puts in the edit record.
// The canvas itself is collage/canvas/SPXCollageGridCanvas.h; the editor's record and tests that
// only hold the canvas use this base.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class GestureRecognizer;
}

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
    // The position (canvas coordinates) of the slot under the recogniser's location when that
    // slot holds a photo; nothing otherwise. The sticker tools compare it with their own layers
    // to hand a press over to the grid.
    virtual std::optional<platform::graphics::Point> photoSlotPositionFromGestureRecognizer(
        const platform::ui::GestureRecognizer& recognizer) const {
        (void)recognizer;
        return std::nullopt;
    }
    // A long press or pan begun on another view (the sticker canvas above the grid).
    virtual void handleLongpressGesture(platform::ui::GestureRecognizer& recognizer) { (void)recognizer; }
    virtual void handlePanGesture(platform::ui::GestureRecognizer& recognizer) { (void)recognizer; }
};
