// SPXStaticStageMenuView: the transform tool's menu bar: crop ratio, quarter turn, mirror, fit or
// fill, and reset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXStaticStageMenuView;

// The transform tool: every method is required.
class SPXStaticStageMenuViewDelegate {
public:
    virtual ~SPXStaticStageMenuViewDelegate() = default;
    virtual void staticStageMenuViewDidTapRatioButton(SPXStaticStageMenuView& menu) = 0;
    virtual void staticStageMenuViewDidTapFitButton(SPXStaticStageMenuView& menu) = 0;
    virtual void staticStageMenuViewDidTapFillButton(SPXStaticStageMenuView& menu) = 0;
    virtual void staticStageMenuViewDidTapRotateButton(SPXStaticStageMenuView& menu) = 0;
    virtual void staticStageMenuViewDidTapFlipButton(SPXStaticStageMenuView& menu) = 0;
    virtual void staticStageMenuViewDidTapResetButton(SPXStaticStageMenuView& menu) = 0;
    // Asks for the crop-ratio pop-up, its column starting at x.
    virtual void staticStageMenuViewShouldSetCropRatioPopupView_posX(SPXStaticStageMenuView& menu,
                                                                     platform::graphics::CGFloat x) = 0;
};

// Five 47 x 59 text buttons spread with six equal gaps. The scaling button always shows the
// operation it performs next: mode 0 offers fit, mode 1 fill; each tap performs it and switches.
// Every tap is counted in area "cmr_ecp" first. The reset button starts disabled (the editor
// enables it). Made with create(); main thread. Tests: tests/editor/SPXStaticStageControllerTest.cpp
class SPXStaticStageMenuView : public platform::ui::View {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    static constexpr platform::graphics::CGFloat kButtonWidth = 47;
    static constexpr platform::graphics::CGFloat kButtonHeight = 59;

    static std::shared_ptr<SPXStaticStageMenuView> create(const platform::graphics::Rect& frame);
    explicit SPXStaticStageMenuView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXStaticStageMenuView"; }

    void setDelegate(const std::shared_ptr<SPXStaticStageMenuViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStaticStageMenuViewDelegate> delegate() const { return delegate_.lock(); }

    const ButtonPtr& ratioButton() const { return ratioButton_; }
    const ButtonPtr& rotateButton() const { return rotateButton_; }
    const ButtonPtr& flipButton() const { return flipButton_; }
    const ButtonPtr& scalingButton() const { return scalingButton_; }
    const ButtonPtr& resetButton() const { return resetButton_; }
    std::int32_t cropMode() const { return cropMode_; }
    std::int32_t scalingButtonMode() const { return scalingButtonMode_; }

    // The ratio button's title for a crop mode ("1:1", "3:4", "4:3", "FULL", "VOMO Cover", "FREE").
    static std::string ratioTitleForCropMode(std::int32_t mode);

    void setupCropRatioPopupView();
    void updateMenuText();
    void updateCropMode(std::int32_t mode);
    void updateRatioButton();
    void updateRatioButtonTitle();
    void updateScalingButtonMode(std::int32_t mode);
    void updateScalingButtonTitle();
    // The scaling button's tap, as if the user had made it (the stage's double tap).
    void updateFitFillStatus();

    void handleRatioButton();
    void handleRotateButton();
    void handleFlipButton();
    void handleScalingButton();
    void handleResetButton();

private:
    void init();
    ButtonPtr makeButton(platform::graphics::CGFloat x, const char* selector, void (SPXStaticStageMenuView::*action)());

    ButtonPtr ratioButton_;
    ButtonPtr rotateButton_;
    ButtonPtr flipButton_;
    ButtonPtr scalingButton_;
    ButtonPtr resetButton_;
    std::int32_t cropMode_ = 0;
    std::int32_t scalingButtonMode_ = 0;
    std::weak_ptr<SPXStaticStageMenuViewDelegate> delegate_;
};
