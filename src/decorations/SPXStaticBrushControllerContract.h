// SPXStaticBrushController: the editor's brush tool (segment 8) and its menu, as the hub drives it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/SPXStaticControllerProtocol.h"
#include "platform/ui/View.h"

// Lets the hub hold and build the brush tool through an abstract type, with a menu view that stays
// null until a subclass supplies one and a shared factory slot that yields the concrete tool.
class SPXStaticBrushControllerContract : public SPXStaticControllerProtocol {
public:
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    std::string className() const override { return "SPXStaticBrushController"; }

    virtual std::shared_ptr<platform::ui::View> brushDrawMenuView() const { return nullptr; }

    // initWithImageEditContext:controlDelegate:
    using Maker = std::function<std::shared_ptr<SPXStaticBrushControllerContract>(
        const std::shared_ptr<SPXImageEditContext>&, const std::shared_ptr<SPXStaticCommonControlDelegate>&)>;
    // Hands out a reference, so assigning to the result registers the factory. The slot starts
    // empty, and calling an empty std::function throws std::bad_function_call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
