// SPXImageBeautyHelper: the editor's bridge to the beauty engine, made for the canvas size and
// handed to the beauty screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class SPXImageBeautyHelperContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXImageBeautyHelper"; }

    // initWithCanvasSize:
    using Maker = std::function<std::shared_ptr<SPXImageBeautyHelperContract>(platform::graphics::Size canvasSize)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
