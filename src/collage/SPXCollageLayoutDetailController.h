// SPXCollageLayoutDetailController: the host of the collage's customise segment (segment 1). It
// owns the grid detail menu, fills its sliders from the collage's properties when the segment
// opens on a grid collage, and shows a "Reset" button (on the editor's root view) while the
// sliders stand away from their reset positions. On a free collage it shows the free detail
// menu instead. Main thread.
#pragma once

#include <memory>

#include "collage/SPXCollageBaseController.h"

namespace platform::ui {
class Button;
class View;
}  // namespace platform::ui
class SPXCollageGridDetailMenuView;
class SPXCollageGridDetailMenuViewDelegate;
class SPXCollageFreeDetailMenuView;
class SPXCollageFreeDetailMenuViewDelegate;

class SPXCollageLayoutDetailController : public SPXCollageBaseController {
public:
    using SPXCollageBaseController::SPXCollageBaseController;
    std::string className() const override { return "SPXCollageLayoutDetailController"; }

    // Builds both menus in the container (hidden) and the reset button (hidden).
    void setupView(const std::shared_ptr<platform::ui::View>& container,
                   const std::shared_ptr<SPXCollageGridDetailMenuViewDelegate>& menuDelegate,
                   const std::shared_ptr<SPXCollageFreeDetailMenuViewDelegate>& freeMenuDelegate = nullptr);
    void handleEditMenuChanged();
    void handleEditMenuPreprocessing();
    void updateMenuText();
    std::shared_ptr<platform::ui::View> currentMenuView() const;
    void showResetButton(bool show);
    void checkResetButtonShow();
    void handleResetButton();

    const std::shared_ptr<SPXCollageGridDetailMenuView>& gridDetailMenuView() const { return gridDetailMenuView_; }
    const std::shared_ptr<SPXCollageFreeDetailMenuView>& freeDetailMenuView() const { return freeDetailMenuView_; }
    const std::shared_ptr<platform::ui::Button>& gridResetButton() const { return gridResetButton_; }

private:
    std::shared_ptr<SPXCollageGridDetailMenuView> gridDetailMenuView_;
    std::shared_ptr<SPXCollageFreeDetailMenuView> freeDetailMenuView_;
    std::shared_ptr<platform::ui::Button> gridResetButton_;
};
