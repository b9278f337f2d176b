// SPXBeautyEyesController: the eyes tab (enlarging). It owns the eyes menu view; opening the tab
// is counted and presents the eyes panel (edit mode 4); with no face known the recognition-fail
// view covers the panel, and the first opening after a failed detection goes straight to
// placing the marks by hand. Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include "beauty/SPXBeautyBaseController.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"

class SPXBeautyEyesMenuView;

class SPXBeautyEyesController : public SPXBeautyBaseController, public SPXBeautyFaceRecognitionFailViewDelegate {
public:
    using SPXBeautyBaseController::SPXBeautyBaseController;
    std::string className() const override { return "SPXBeautyEyesController"; }

    void setupView(const ViewPtr& container) override;
    void handleEditMenuChanged() override;
    void updateMenuText() override;
    void setFaceRecognition(bool recognized);
    void faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView& view,
                                                        platform::ui::Button& button) override;

    const std::shared_ptr<SPXBeautyEyesMenuView>& eyesMenuView() const { return eyesMenuView_; }

private:
    std::shared_ptr<SPXBeautyEyesMenuView> eyesMenuView_;
};
