// SPXStaticStampController: the editor's stamp tool (segment 7) and its menu, as the hub and the
// editor drive them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXStampTableState.h"
#include "editor/SPXStaticControllerProtocol.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

// The stamp tool's sub-menu.
class SPXStampMenuViewContract : public platform::ui::View {
public:
    explicit SPXStampMenuViewContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXStampMenuView"; }
    // The default is null, so a caller holding only this base type has to check the result before
    // using the button; the same goes for trashButton().
    virtual std::shared_ptr<platform::ui::Button> undoButton() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::Button> trashButton() const { return nullptr; }
    virtual void setTrashOpen(bool open) { (void)open; }
    // The frame tool, which the menu tells about stamp changes.
    virtual void setFrameDelegate(const std::shared_ptr<platform::foundation::Object>& frameTool) { (void)frameTool; }
};

// Each operation declared here has a body that does nothing or returns null, so a subclass
// overrides only what it supports and callers must expect a null menu.
class SPXStaticStampControllerContract : public SPXStaticControllerProtocol {
public:
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    std::string className() const override { return "SPXStaticStampController"; }

    virtual std::shared_ptr<SPXStampMenuViewContract> stampMenuView() const { return nullptr; }
    virtual void requestStampData() {}
    virtual void presentStampList(const SPXStampTableState& state) { (void)state; }

    // initWithImageEditContext:controlDelegate:
    using Maker = std::function<std::shared_ptr<SPXStaticStampControllerContract>(
        const std::shared_ptr<SPXImageEditContext>&, const std::shared_ptr<SPXStaticCommonControlDelegate>&)>;
    // Returns a reference to one function-local static, so an assignment through maker() is what
    // later callers get. The slot starts as an empty std::function, and calling it before a
    // factory is assigned throws std::bad_function_call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
