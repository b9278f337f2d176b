// SPXBrushSizeMenuView: the menu that unfolds above the brush bar with seven brush sizes and the
// fill check box, and a tab at its top right that folds it to its tab row. It only shows choices;
// the bar wires its buttons, moves it between its places and applies the choices. Touches in the
// empty strip beside the tab pass through to the canvas below. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}
class SPXTextButton;

class SPXBrushSizeMenuView : public platform::ui::View {
public:
    explicit SPXBrushSizeMenuView(const platform::graphics::Rect& frame);
    // initWithFrame: (construct, then lay out).
    static std::shared_ptr<SPXBrushSizeMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBrushSizeMenuView"; }

    const std::shared_ptr<platform::ui::Button>& menuCloseButton() const { return menuCloseButton_; }
    const std::shared_ptr<SPXTextButton>& brushFillButton() const { return brushFillButton_; }
    const std::shared_ptr<platform::ui::Button>& brushSizeButton(int index) const { return sizeButtons_.at(index); }

    int selectedBrushSize() const { return selectedBrushSize_; }
    // Selects the button of the index; an index outside 0-6 selects none.
    void setSelectedBrushSize(int index);
    bool isBrushFill() const { return isBrushFill_; }
    // Checks the box; turning it on shows the fill tooltip when the menu is on screen.
    void setIsBrushFill(bool fill);
    bool isDisableFill() const { return isDisableFill_; }
    void setIsDisableFill(bool disable);
    // The mirrored top bar while the tab sits at the left edge.
    void setMenuBarImage(bool reverse);
    void updateMenuText() {}
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;

private:
    void init();

    std::shared_ptr<platform::ui::Button> menuCloseButton_;
    std::shared_ptr<SPXTextButton> brushFillButton_;
    std::array<std::shared_ptr<platform::ui::Button>, 7> sizeButtons_;
    int selectedBrushSize_ = 2;
    bool isBrushFill_ = false;
    bool isDisableFill_ = false;
};
