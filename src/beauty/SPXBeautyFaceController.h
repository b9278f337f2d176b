// SPXBeautyFaceController: the face tab (slimming). It owns the face menu view and the chosen
// face areas (head, cheekbone, cheek, chin; cheek and chin at first), and opens and closes the
// area chooser over the panel: it rises from behind the bottom menu in 0.4 s; closing it with a
// changed choice reports the change before the close. With no face known the recognition-fail
// view covers the panel. Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include <array>

#include "beauty/SPXBeautyBaseController.h"
#include "beauty/SPXBeautyFaceMenuFaceSlimSelectView.h"
#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"

class SPXBeautyFaceController;

class SPXBeautyFaceControllerDelegate {
public:
    virtual ~SPXBeautyFaceControllerDelegate() = default;
    virtual void beautyFaceControllerWillOpenMenu(SPXBeautyFaceController& controller) {}
    virtual void beautyFaceControllerDidCloseMenu(SPXBeautyFaceController& controller) {}
    virtual void beautyFaceControllerDidChangeSlimmingFaceArea(SPXBeautyFaceController& controller) {}
};

class SPXBeautyFaceController : public SPXBeautyBaseController,
                                public SPXBeautyFaceMenuViewUIDelegate,
                                public SPXBeautyFaceMenuFaceSlimSelectViewDelegate,
                                public SPXBeautyFaceRecognitionFailViewDelegate {
public:
    using SPXBeautyBaseController::SPXBeautyBaseController;
    std::string className() const override { return "SPXBeautyFaceController"; }

    void setDelegate(std::weak_ptr<SPXBeautyFaceControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setupView(const ViewPtr& container) override;
    // Another tab: the chooser closes at once, its unconfirmed choice dropped.
    void handleEditMenuPreprocessing() override;
    void handleEditMenuChanged() override;
    void updateMenuText() override;
    void setFaceRecognition(bool recognized);

    void showFaceslimSelectMenuView_animated(bool show, bool animated);
    void showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(bool show, bool animated, bool changed);
    void updateSlimmingAreaForSelect(const std::array<bool, 4>& selection);
    const std::array<bool, 4>& faceSlimSelection() const { return selection_; }
    bool isFaceSlimSelectViewShown() const { return faceSlimSelectView_ != nullptr; }

    void beautyFaceMenuView_didTapFaceslimSelectBtn(SPXBeautyFaceMenuView& view, platform::ui::Button& button) override;
    // While the chooser is open a slider touch confirms it first; an empty choice holds the slider.
    bool beautyFaceMenuView_willSliderMove(SPXBeautyFaceMenuView& view, platform::ui::Slider& slider) override;
    void beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(SPXBeautyFaceMenuFaceSlimSelectView& view,
                                                                    const std::array<bool, 4>& selection) override;
    void beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(SPXBeautyFaceMenuFaceSlimSelectView& view,
                                                                              platform::ui::Button* button,
                                                                              bool changed) override;
    void faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView& view,
                                                        platform::ui::Button& button) override;

    const std::shared_ptr<SPXBeautyFaceMenuView>& faceMenuView() const { return faceMenuView_; }
    // Nil while the chooser is closed (or closing).
    const std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView>& faceSlimSelectView() const { return faceSlimSelectView_; }

private:
    std::weak_ptr<SPXBeautyFaceControllerDelegate> delegate_;
    std::shared_ptr<SPXBeautyFaceMenuView> faceMenuView_;
    std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView> faceSlimSelectView_;
    std::array<bool, 4> selection_{false, false, true, true};
};
