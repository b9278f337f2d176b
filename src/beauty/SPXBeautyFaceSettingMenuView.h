// SPXBeautyFaceSettingMenuView: the beauty screen's bottom bar while the face marks are placed by
// hand: Cancel and OK (OK usable only once a mark has changed). Over the photo it can show, for
// 3 s, a popup explaining a failed face detection with a short animation.
// Main thread. Tests: tests/beauty/SPXBeautyFaceCanvasTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

class SPXBeautyCommonControlDelegate;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class SPXBeautyFaceSettingMenuView : public platform::ui::View {
public:
    // initWithFrame:imageEditContext:controlDelegate:. hostView takes the fail popup, which is
    // centred on the face canvas's size (faceCanvasFrame). Use create().
    SPXBeautyFaceSettingMenuView(const platform::graphics::Rect& frame, std::weak_ptr<platform::ui::View> hostView,
                                 platform::graphics::Rect faceCanvasFrame,
                                 std::weak_ptr<SPXBeautyCommonControlDelegate> controlDelegate);
    static std::shared_ptr<SPXBeautyFaceSettingMenuView> create(const platform::graphics::Rect& frame,
                                                                std::weak_ptr<platform::ui::View> hostView,
                                                                platform::graphics::Rect faceCanvasFrame,
                                                                std::weak_ptr<SPXBeautyCommonControlDelegate> controlDelegate);
    ~SPXBeautyFaceSettingMenuView() override;
    std::string className() const override { return "SPXBeautyFaceSettingMenuView"; }

    void updateMenuText();
    void showFaceRecognizeFailPopup();
    void hideFaceRecognizeFailPopup();
    void enableOKButton(bool enabled);
    void handleCancelButton();
    void handleOKButton();

    const std::shared_ptr<platform::ui::ImageView>& failPopupBgImageView() const { return failPopup_; }
    const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::Label>& okLabel() const { return okLabel_; }
    const std::shared_ptr<platform::ui::Label>& cancelLabel() const { return cancelLabel_; }

private:
    void setup();
    void layoutCancel();

    std::weak_ptr<platform::ui::View> hostView_;
    platform::graphics::Rect faceCanvasFrame_;
    std::weak_ptr<SPXBeautyCommonControlDelegate> controlDelegate_;
    std::shared_ptr<platform::ui::ImageView> failPopup_;
    std::shared_ptr<platform::ui::Button> cancelButton_, okButton_;
    std::shared_ptr<platform::ui::Label> okLabel_, cancelLabel_;
    // Bumped by every hide, so a scheduled hide of an earlier popup does nothing.
    std::uint64_t hideGeneration_ = 0;
};
