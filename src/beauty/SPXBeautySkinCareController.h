// SPXBeautySkinCareController: the skin-care panel's controller: the touch tools for the skin
// (blemishes and dark circle) with their own size and strength per tool. It is a touch correction
// controller with the skin-care menu; choosing, the size and strength page, touches, OK and
// Cancel work as there. Its tab records its own click and shows the skin-care panel (edit mode 7).
// Main thread only. Tests: tests/beauty/SPXBeautyTouchMenusTest.cpp
#pragma once

#include <memory>
#include <string>

#include "beauty/SPXBeautySkinCareMenuView.h"
#include "beauty/SPXBeautyTouchCorrectionController.h"

class SPXBeautySkinCareController : public SPXBeautyTouchCorrectionController {
public:
    using SPXBeautyTouchCorrectionController::SPXBeautyTouchCorrectionController;
    std::string className() const override { return "SPXBeautySkinCareController"; }

    void setupView(const ViewPtr& container) override;
    void handleEditMenuChanged() override;
    void updateMenuText() override;
    const std::shared_ptr<SPXBeautySkinCareMenuView>& skinCareMenuView() const { return skinCareMenuView_; }

private:
    std::shared_ptr<SPXBeautySkinCareMenuView> skinCareMenuView_;
};
