// SPXBeautySkinController: the skin tab (whitening and smoothing). It builds and owns the skin
// menu view; opening the tab is counted and tells the screen to present the skin panel (edit
// mode 1). The levels themselves go from the menu view to its delegate, the beauty controller.
// Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include "beauty/SPXBeautyBaseController.h"

class SPXBeautySkinMenuView;

class SPXBeautySkinController : public SPXBeautyBaseController {
public:
    using SPXBeautyBaseController::SPXBeautyBaseController;
    std::string className() const override { return "SPXBeautySkinController"; }

    void setupView(const ViewPtr& container) override;
    void handleEditMenuChanged() override;
    void updateMenuText() override;
    const std::shared_ptr<SPXBeautySkinMenuView>& skinMenuView() const { return skinMenuView_; }

private:
    std::shared_ptr<SPXBeautySkinMenuView> skinMenuView_;
};
