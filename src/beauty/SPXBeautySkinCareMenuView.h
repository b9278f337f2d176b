// SPXBeautySkinCareMenuView: the skin-care panel's menu: the blemishes (tag 104) and dark circle
// (tag 105) tool buttons, 47 x 59 at y 24, centred in thirds of the width, their titles spread
// past the buttons in every language. A tap tells the delegate the tool's mode (4 or 5); no click
// is recorded here. Made with create(). Main thread only.
// Tests: tests/beauty/SPXBeautyTouchMenusTest.cpp
#pragma once

#include <array>
#include <memory>

#include "beauty/SPXBeautyTouchCorrectionMenuView.h"

class SPXBeautySkinCareMenuView : public SPXBeautyBaseMenuView {
public:
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    using SPXBeautyBaseMenuView::SPXBeautyBaseMenuView;
    static std::shared_ptr<SPXBeautySkinCareMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautySkinCareMenuView"; }

    void setDelegate(std::weak_ptr<SPXBeautyTouchCorrectionMenuDelegate> delegate) { delegate_ = std::move(delegate); }
    void initView();
    void updateMenuText() override;
    void tapButton(int tag);

    const ButtonPtr& blemishesButton() const { return buttons_[0]; }
    const ButtonPtr& darkCircleButton() const { return buttons_[1]; }
    const std::array<ButtonPtr, 2>& buttons() const { return buttons_; }

private:
    std::weak_ptr<SPXBeautyTouchCorrectionMenuDelegate> delegate_;
    std::array<ButtonPtr, 2> buttons_;
};
