// SPXBrushDrawMenuView: the five buttons of brush mode (style, colour detail, eraser, undo, all
// clear), their layout across the bar and their looks. SPXStaticBrushDrawMenuView adds what the
// buttons do. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
}
class SPXBrushStyleTextButton;

class SPXBrushDrawMenuView : public platform::ui::View {
public:
    explicit SPXBrushDrawMenuView(const platform::graphics::Rect& frame);
    // initWithFrame: lays out and skins the buttons (after construction).
    virtual void init();
    std::string className() const override { return "SPXBrushDrawMenuView"; }

    const std::shared_ptr<SPXBrushStyleTextButton>& styleButton() const { return styleButton_; }
    const std::shared_ptr<platform::ui::Button>& manualButton() const { return manualButton_; }
    const std::shared_ptr<platform::ui::Button>& eraserButton() const { return eraserButton_; }
    const std::shared_ptr<platform::ui::Button>& undoButton() const { return undoButton_; }
    const std::shared_ptr<platform::ui::Button>& allClearButton() const { return allClearButton_; }

    // "Brush", "Detail", "Eraser", "Undo", "Clear all" in the current language.
    virtual void updateMenuText();
    // The active look for YES, the normal one for NO.
    void updateManualButtonStatus(bool active);
    void updateEraserButtonStatus(bool active);
    // nullptr is ignored.
    void setBrushIconImage(const std::shared_ptr<platform::graphics::Image>& image);

protected:
    std::shared_ptr<SPXBrushStyleTextButton> styleButton_;
    std::shared_ptr<platform::ui::Button> manualButton_, eraserButton_, undoButton_, allClearButton_;
};
