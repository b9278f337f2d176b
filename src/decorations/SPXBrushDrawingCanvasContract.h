// SPXBrushDrawingCanvas: the view that captures the stroke being drawn; it takes touches only
// when the editor enables it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

class SPXBrushDrawingCanvasContract : public platform::ui::View {
public:
    explicit SPXBrushDrawingCanvasContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXBrushDrawingCanvas"; }

    // initWithFrame:
    using Maker = std::function<std::shared_ptr<SPXBrushDrawingCanvasContract>(const platform::graphics::Rect& frame)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
