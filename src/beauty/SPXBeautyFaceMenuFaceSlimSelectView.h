// SPXBeautyFaceMenuFaceSlimSelectView: the popup over the face panel in which the user chooses
// the areas the slimming works on (head, cheekbone, cheek, chin), four toggles stacked into a
// face with a close button that becomes OK once the choice differs from the one it opened with.
// An empty choice is never reported: closing then shows one alert and the popup stays.
// Main thread. Tests: tests/beauty/SPXBeautyFaceCanvasTest.cpp
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/View.h"

class SPXBeautyFaceMenuFaceSlimSelectView;
namespace platform::ui {
class Button;
}

class SPXBeautyFaceMenuFaceSlimSelectViewDelegate {
public:
    virtual ~SPXBeautyFaceMenuFaceSlimSelectViewDelegate() = default;
    virtual void beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(SPXBeautyFaceMenuFaceSlimSelectView& view,
                                                                            const std::array<bool, 4>& selection) = 0;
    virtual void beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(SPXBeautyFaceMenuFaceSlimSelectView& view,
                                                                                      platform::ui::Button* button,
                                                                                      bool changed) = 0;
};

class SPXBeautyFaceMenuFaceSlimSelectView : public platform::ui::View {
public:
    static constexpr float kHeight = 194;
    // initWithFrame:. Use create().
    explicit SPXBeautyFaceMenuFaceSlimSelectView(const platform::graphics::Rect& frame);
    static std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyFaceMenuFaceSlimSelectView"; }

    void setDelegate(std::weak_ptr<SPXBeautyFaceMenuFaceSlimSelectViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The choice it opens with (head, cheekbone, cheek, chin).
    void setFaceSlimSelectStatus(const std::array<bool, 4>& selection);
    std::array<bool, 4> selection() const;
    void tapFaceslimSelectBtn(platform::ui::Button& toggle);
    void updateCloseButton();
    bool isSlimmingAreaEmpmty() const;
    // Confirms: an alert for an empty choice, a plain close without a change, else the new
    // choice and a close with the change. Also sent (with nil) when a face slider is touched.
    void tapCloseButton(platform::ui::Button* button);
    bool isAlertViewShown() const { return alertShown_; }
    // Whether the close button shows OK (the choice differs from the opening one).
    bool isCloseButtonOK() const { return closeIsOK_; }

    // Head, cheekbone, cheek and chin, tags 1111 to 4444.
    const std::array<std::shared_ptr<platform::ui::Button>, 4>& faceSlimSelectButtons() const { return toggles_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }

private:
    void setup();

    std::weak_ptr<SPXBeautyFaceMenuFaceSlimSelectViewDelegate> delegate_;
    std::array<std::shared_ptr<platform::ui::Button>, 4> toggles_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::View> backgroundView_;
    std::array<bool, 4> original_{false, false, true, true};
    bool alertShown_ = false;
    bool closeIsOK_ = false;
};
