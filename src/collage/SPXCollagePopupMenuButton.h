// SPXCollagePopupMenuButton: one row of a collage pop-up menu: an icon on the left and the row's
// text label (menuText) beside it. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"

namespace platform::ui {
class Label;
}

class SPXCollagePopupMenuButton : public platform::ui::Button {
public:
    using Rect = platform::graphics::Rect;
    explicit SPXCollagePopupMenuButton(const Rect& frame);
    // Constructs and adds the text label (x 37, y 10, 70 x 15, font key 10, colour key 71).
    static std::shared_ptr<SPXCollagePopupMenuButton> create(const Rect& frame);
    std::string className() const override { return "SPXCollagePopupMenuButton"; }
    const std::shared_ptr<platform::ui::Label>& menuText() const { return menuText_; }

private:
    std::shared_ptr<platform::ui::Label> menuText_;
};
