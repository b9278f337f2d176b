// SPXBeautyToneController: the beauty screen's tone tab, a panel on the shared panel base (edit
// context, tool hub, beauty controller). It owns the tone menu view and the Reset button that
// floats 7 points above the 160-point bottom menu, on the screen's own view, while the tab is
// active. Tone bypasses the operation model: the menu view's delegate (the beauty controller)
// gets three ready values on every change. Made with std::make_shared (the Reset button targets
// it weakly). The controller reads them back as one record, tells whether they differ from
// neutral, and stores and compares them in the editor's change manager. Main thread only.
// Tests: tests/beauty/SPXBeautyToneControllerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "beauty/SPXBeautyBaseController.h"

namespace platform::ui {
class Button;
}  // namespace platform::ui

class SPXBeautyToneMenuView;
class SPXBeautyToneMenuViewDelegate;
class SPXImageEditChangeManager;

struct SPXBeautyToneInfo {
    float tone = 0;
    float saturation = 1;
    float contrast = 1;
};

class SPXBeautyToneController : public SPXBeautyBaseController {
public:
    using SPXBeautyBaseController::SPXBeautyBaseController;
    ~SPXBeautyToneController() override;
    std::string className() const override { return "SPXBeautyToneController"; }

    // The menu view goes into the container (hidden, at the back); the Reset button onto the view
    // of the edit context's screen, above the bottom menu.
    void setupView(const ViewPtr& container) override;
    void setMenuDelegate(std::weak_ptr<SPXBeautyToneMenuViewDelegate> delegate);
    void updateResetButtonText();
    void updateMenuText() override;
    // Leaving the tab hides Reset; choosing it shows Reset and has the screen present the tone
    // panel.
    void handleEditMenuPreprocessing() override;
    void handleEditMenuChanged() override;
    void handleResetButton();

    SPXBeautyToneInfo getBeautyToneInfo() const;
    // Any value off neutral, compared exactly.
    bool isBeautyEdited() const;
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) const;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) const;

    const std::shared_ptr<SPXBeautyToneMenuView>& toneMenuView() const { return toneMenuView_; }
    void setToneMenuView(const std::shared_ptr<SPXBeautyToneMenuView>& view) { toneMenuView_ = view; }
    const std::shared_ptr<platform::ui::Button>& resetButton() const { return resetButton_; }

private:
    std::shared_ptr<SPXBeautyToneMenuView> toneMenuView_;
    std::shared_ptr<platform::ui::Button> resetButton_;
};
