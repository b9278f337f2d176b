// SPXBeautyFaceRecognitionFailView: the panel laid over the face and eyes sliders when no face
// was found in the photo. It says so, explains what to do, and has a face-set button that it
// forwards to its delegate (which opens the manual face marks). Main thread only.
// Tests: tests/beauty/SPXBeautyImageEditViewControllerTest.cpp (the no-face opening)
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui
class SPXBeautyFaceRecognitionFailView;

class SPXBeautyFaceRecognitionFailViewDelegate {
public:
    virtual ~SPXBeautyFaceRecognitionFailViewDelegate() = default;
    virtual void faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView& view,
                                                                platform::ui::Button& button) = 0;
};

class SPXBeautyFaceRecognitionFailView : public platform::ui::View {
public:
    static constexpr int kTag = 999;
    // Use create(): the subviews are added once the view is owned.
    explicit SPXBeautyFaceRecognitionFailView(const platform::graphics::Rect& frame);
    static std::shared_ptr<SPXBeautyFaceRecognitionFailView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyFaceRecognitionFailView"; }

    void setDelegate(std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void updateMenuText();
    void tappedSetButton();

    const std::shared_ptr<platform::ui::Button>& faceSetButton() const { return faceSetButton_; }
    const std::shared_ptr<platform::ui::Label>& failTitleLabel() const { return failTitleLabel_; }
    // The "Set face" icon on the button.
    const std::shared_ptr<platform::ui::ImageView>& faceSetupIcon() const { return faceSetupIcon_; }
    const std::shared_ptr<platform::ui::Label>& failDescLabel() const { return failDescLabel_; }

private:
    void setup();

    std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> faceSetButton_;
    std::shared_ptr<platform::ui::Label> faceSelectLabel_, failTitleLabel_, failDescLabel_;
    std::shared_ptr<platform::ui::ImageView> faceSetupIcon_;
};
