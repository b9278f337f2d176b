// SPXStaticStageController: the editor's transform tool (segment 3): crop ratio, quarter turn,
// mirror, fit or fill and reset, and its part of the change snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editkit/SPXStaticControllerProtocol.h"
#include "editor/SPXStaticStageCropRatioMenuView.h"
#include "editor/SPXStaticStageMenuView.h"

class SPXImageEditViewDelegate;

// The hub creates it with the edit record and itself; the menu bar goes into the hub's menu
// container (hidden until the hub shows it), the pop-up onto the editor screen's root view.
// Rotate, flip and reset are the editor's (through the record's editViewDelegate); fit and fill go
// straight to the stage. Main thread. Tests: tests/editor/SPXStaticStageControllerTest.cpp
class SPXStaticStageController : public SPXStaticControllerProtocol,
                                 public SPXStaticStageMenuViewDelegate,
                                 public SPXStaticStageCropRatioMenuViewDelegate {
public:
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    std::string className() const override { return "SPXStaticStageController"; }

    const std::shared_ptr<SPXStaticStageMenuView>& menuView() const { return menuView_; }
    const std::shared_ptr<SPXStaticStageCropRatioMenuView>& cropRatioMenuView() const { return cropRatioMenuView_; }

    // The crop mode of a pop-up row: 0 -> 0, 1 -> 1, 2 -> 2, 3 -> 4, 4 -> 7, any other -> 5.
    static std::int32_t cropModeForButtonTag(std::int64_t tag);

    // ---- SPXStaticControllerProtocol ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    void updateMenuText() override;
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) override;
    // NO only when the crop rectangle (0.5 point each), the photo's position (0.001) and its
    // transform (to two decimals) all match the snapshot.
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) override;

    void shouldHideCropRatioPopupView(bool hide);
    // The menu shows the mode and offers fit; the grid takes the mode; the pop-up hides.
    void changeCropMode_isForce(std::int32_t mode, bool force);

    // ---- Menu and pop-up delegates ----
    void staticStageMenuViewDidTapRatioButton(SPXStaticStageMenuView& menu) override;
    void staticStageMenuViewDidTapFitButton(SPXStaticStageMenuView& menu) override;
    void staticStageMenuViewDidTapFillButton(SPXStaticStageMenuView& menu) override;
    void staticStageMenuViewDidTapRotateButton(SPXStaticStageMenuView& menu) override;
    void staticStageMenuViewDidTapFlipButton(SPXStaticStageMenuView& menu) override;
    void staticStageMenuViewDidTapResetButton(SPXStaticStageMenuView& menu) override;
    void staticStageMenuViewShouldSetCropRatioPopupView_posX(SPXStaticStageMenuView& menu,
                                                             platform::graphics::CGFloat x) override;
    void staticStageCropRatioMenuViewDidChangeCropRatio_buttonTag(SPXStaticStageCropRatioMenuView& menu,
                                                                  std::int64_t tag) override;

private:
    std::shared_ptr<SPXImageEditViewDelegate> editor() const;
    std::shared_ptr<platform::ui::View> editorRootView() const;

    std::shared_ptr<SPXStaticStageMenuView> menuView_;
    std::shared_ptr<SPXStaticStageCropRatioMenuView> cropRatioMenuView_;
};
