// SPXTextMenuView: the text tool's bottom menu as a plain view: Text, Color, Font, Undo and
// Delete buttons laid out in one row (x = g + 3 + i x (g + 47), g = floor((width - 242) / 6)),
// skinned, titled in the current language. Color and Font start disabled, each over a plain
// "wrap" button that is enabled exactly while it is disabled (so a tap on it can explain why);
// Undo and Delete start disabled. SPXStaticTextMenuView does the work behind the buttons.
// Main thread only.
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <memory>

#include <string>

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
    virtual ButtonPtr undoButton() const { return nullptr; }
    virtual ButtonPtr trashButton() const { return nullptr; }
    virtual void setTrashOpen(bool open) { (void)open; }
    virtual ButtonPtr colorButton() const { return nullptr; }
    virtual ButtonPtr colorButtonWrap() const { return nullptr; }
    virtual ButtonPtr fontButton() const { return nullptr; }
    virtual ButtonPtr fontButtonWrap() const { return nullptr; }
};


class SPXTextMenuView : public SPXTextMenuViewContract {
public:
    explicit SPXTextMenuView(const platform::graphics::Rect& frame);
    // initWithFrame: (construct, then init).
    virtual void init();

    ButtonPtr textButton() const { return textButton_; }
    ButtonPtr colorButton() const override { return colorButton_; }
    ButtonPtr colorButtonWrap() const override { return colorButtonWrap_; }
    ButtonPtr fontButton() const override { return fontButton_; }
    ButtonPtr fontButtonWrap() const override { return fontButtonWrap_; }
    ButtonPtr undoButton() const override { return undoButton_; }
    ButtonPtr trashButton() const override { return trashButton_; }

    void updateMenuText();
    void setTrashOpen(bool open) override;
    bool isTrashOpen() const { return trashOpen_; }
    // Whether the Delete button takes touches; setting it sets every button's.
    bool isEnabled() const;
    void setEnabled(bool enabled);

protected:
    ButtonPtr textButton_, colorButton_, colorButtonWrap_, fontButton_, fontButtonWrap_, undoButton_, trashButton_;
    bool trashOpen_ = false;
};
