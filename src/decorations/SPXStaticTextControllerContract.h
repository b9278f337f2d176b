// SPXStaticTextController: the editor's text tool (segment 9), its menu and colour menu, as the
// hub drives them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/SPXStaticControllerProtocol.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

// The text tool's sub-menu.
class SPXTextMenuViewContract : public platform::ui::View {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    explicit SPXTextMenuViewContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXTextMenuView"; }
    // The button getters return null until a subclass overrides them, so a caller has to check
    // each result before using it.
    virtual ButtonPtr undoButton() const { return nullptr; }
    virtual ButtonPtr trashButton() const { return nullptr; }
    // Does nothing by default; the cast only silences the unused-parameter warning.
    virtual void setTrashOpen(bool open) { (void)open; }
    virtual ButtonPtr colorButton() const { return nullptr; }
    virtual ButtonPtr colorButtonWrap() const { return nullptr; }
    virtual ButtonPtr fontButton() const { return nullptr; }
    virtual ButtonPtr fontButtonWrap() const { return nullptr; }
};

class SPXStaticTextControllerContract : public SPXStaticControllerProtocol {
public:
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    std::string className() const override { return "SPXStaticTextController"; }

    // Null here means that the controller offers no such menu, which is the default for both
    // getters.
    virtual std::shared_ptr<SPXTextMenuViewContract> textMenuView() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::View> textColorMenuView() const { return nullptr; }

    // initWithImageEditContext:controlDelegate:
    using Maker = std::function<std::shared_ptr<SPXStaticTextControllerContract>(
        const std::shared_ptr<SPXImageEditContext>&, const std::shared_ptr<SPXStaticCommonControlDelegate>&)>;
    // Returns a reference to one slot shared by the whole program, created on first use, so
    // assigning to the result installs the factory. Until then the function is empty, and calling
    // it throws std::bad_function_call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
