// SPXEraserSizeMenuView: the menu that unfolds above the brush bar with seven eraser sizes and a
// tab that folds it to its tab row. Like the brush size menu it only shows the choice, and
// touches beside the tab pass through. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXEraserSizeMenuView : public platform::ui::View {
public:
    explicit SPXEraserSizeMenuView(const platform::graphics::Rect& frame);
    // initWithFrame: (construct, then lay out).
    static std::shared_ptr<SPXEraserSizeMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXEraserSizeMenuView"; }

    const std::shared_ptr<platform::ui::Button>& menuCloseButton() const { return menuCloseButton_; }
    const std::shared_ptr<platform::ui::Button>& eraserSizeButton(int index) const { return sizeButtons_.at(index); }
    int selectedEraserSize() const { return selectedEraserSize_; }
    // Selects the button of the index; an index outside 0-6 selects none.
    void setSelectedEraserSize(int index);
    void setMenuBarImage(bool reverse);
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;

private:
    void init();

    std::shared_ptr<platform::ui::Button> menuCloseButton_;
    std::array<std::shared_ptr<platform::ui::Button>, 7> sizeButtons_;
    int selectedEraserSize_ = 0;
};
