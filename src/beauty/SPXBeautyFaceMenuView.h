// SPXBeautyFaceMenuView: the face panel: a slimming slider (tag 11) and a balance slider (tag 12,
// centre 50) at the left, and at the right a small face figure of four pieces (head, cheekbone,
// cheek, chin) showing the areas the slimming works on; a tap on the figure asks the UI delegate
// to open the area chooser. A settled slider (see SPXBeautyBaseMenuView) snaps the balance to 50
// within three points of it and sends the left and right levels with the operation types of the
// chosen areas, in the order head 5, cheekbone 6, cheek 3, chin 7. Before a slider may move, the
// UI delegate is asked; a refused move puts both sliders back where they stood.
// Made with create(). Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "beauty/SPXBeautyBaseMenuView.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Slider;
}  // namespace platform::ui

class SPXBeautyFaceMenuView;

class SPXBeautyFaceMenuViewDelegate {
public:
    virtual ~SPXBeautyFaceMenuViewDelegate() = default;
    virtual void slimmingFaceWithLeftLevel_rightLevel_operationTypes_isSliderTouchEnded(
        int leftLevel, int rightLevel, const std::vector<int>& operationTypes, bool touchEnded) {}
};

class SPXBeautyFaceMenuViewUIDelegate {
public:
    virtual ~SPXBeautyFaceMenuViewUIDelegate() = default;
    virtual void beautyFaceMenuView_didTapFaceslimSelectBtn(SPXBeautyFaceMenuView& view, platform::ui::Button& button) {}
    // NO keeps the sliders where they are.
    virtual bool beautyFaceMenuView_willSliderMove(SPXBeautyFaceMenuView& view, platform::ui::Slider& slider) {
        return true;
    }
};

class SPXBeautyFaceMenuView : public SPXBeautyBaseMenuView {
public:
    static constexpr int kSlimmingTag = 11;
    static constexpr int kBalanceTag = 12;
    // The operation types of the areas, in area order: head, cheekbone, cheek, chin.
    static constexpr int kAreaTypes[4] = {5, 6, 3, 7};

    using SPXBeautyBaseMenuView::SPXBeautyBaseMenuView;
    static std::shared_ptr<SPXBeautyFaceMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyFaceMenuView"; }

    void setDelegate(std::weak_ptr<SPXBeautyFaceMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setUiDelegate(std::weak_ptr<SPXBeautyFaceMenuViewUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }
    void initView();
    void updateMenuText() override;
    // The chosen areas (head, cheekbone, cheek, chin); the figure's pieces follow.
    void setFaceSlimSelectStatus(const std::array<bool, 4>& selection);
    const std::array<bool, 4>& faceSlimSelectStatus() const { return selection_; }
    // The chosen areas' operation types, in the order head, cheekbone, cheek, chin.
    std::vector<int> selectedOperationTypes() const;

    // Left: s + (50 - b) when b <= 50, else s; right: s + (b - 50) when b > 50, else s; each
    // rounded half away from zero. The eyes panel shares the rule.
    static int calculateLeftLevel(float strength, float balance);
    static int calculateRightLevel(float strength, float balance);
    int calculateLeftLevel() const;
    int calculateRightLevel() const;
    // The slimming is off 0 or the balance off its centre.
    bool isSliderChanged() const;
    // Move a slider without telling the delegate.
    void updateSlimmingSliderValue(int value);
    void updateLRStrengthSlider(int value);
    void tapFaceslimSelectBtn();

    void handleTouchSlider_touchEnded(const std::shared_ptr<platform::ui::Slider>& slider, bool touchEnded) override;
    void touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) override;
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;
    // The click record of a slider whose touch ended, was cancelled or tapped its track.
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;
    // The panel's slider length: the portrait screen width less 164 (the sliders are 4 longer).
    float sliderLength() const { return sliderLength_; }

    const std::shared_ptr<platform::ui::Slider>& slimmingSlider() const { return slimmingSlider_; }
    const std::shared_ptr<platform::ui::Slider>& lRStrengthSlider() const { return lRStrengthSlider_; }
    const std::shared_ptr<platform::ui::Button>& faceslimSelectBtn() const { return faceslimSelectBtn_; }
    const std::shared_ptr<platform::ui::Label>& faceSelectLabel() const { return faceSelectLabel_; }
    const std::shared_ptr<platform::ui::Label>& lrStrengthLabel() const { return lrStrengthLabel_; }
    const std::shared_ptr<platform::ui::Label>& slimmingLabel() const { return slimmingLabel_; }
    // The marks under the balance slider: left, middle, right.
    const std::array<std::shared_ptr<platform::ui::Label>, 3>& balanceMarks() const { return marks_; }
    const std::array<std::shared_ptr<platform::ui::ImageView>, 4>& faceSlimSelectImageViews() const { return pieces_; }

private:
    void setupSlimmingSliderArea();
    void setupLRStrengthSliderArea();
    void setupFaceSlimSelectArea();
    // The figure caption's font, rows and frame for the application language.
    void layoutFaceSelectLabel();
    void rememberSliderValues();

    std::weak_ptr<SPXBeautyFaceMenuViewDelegate> delegate_;
    std::weak_ptr<SPXBeautyFaceMenuViewUIDelegate> uiDelegate_;
    std::shared_ptr<platform::ui::Slider> slimmingSlider_;
    std::shared_ptr<platform::ui::Slider> lRStrengthSlider_;
    std::shared_ptr<platform::ui::Label> slimmingLabel_;
    std::shared_ptr<platform::ui::Label> lrStrengthLabel_;
    std::shared_ptr<platform::ui::Label> faceSelectLabel_;
    std::shared_ptr<platform::ui::Button> faceslimSelectBtn_;
    std::array<std::shared_ptr<platform::ui::ImageView>, 4> pieces_;
    std::array<bool, 4> selection_{false, false, true, true};
    // Where the sliders stood before the current move: a refused move returns there.
    float restingSlimming_ = 0, restingBalance_ = 50;
    std::array<std::shared_ptr<platform::ui::Label>, 3> marks_;
    std::shared_ptr<platform::ui::ImageView> divider_;
    float sliderLength_ = 0;
};
