// SPXStaticFXMenuView: the editor's out-focus step menu: vignetting, circle and linear out-focus
// toggles with a divider, and a random vignetting look that never repeats on the next switch-on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class SPXStaticFXMenuView;

// The menu's delegate: the editor's filter tool or the camera's effect controller.
class SPXStaticFXMenuViewDelegate {
public:
    virtual ~SPXStaticFXMenuViewDelegate() = default;
    virtual void staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuView* menu) = 0;
    virtual void staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuView* menu) = 0;
    virtual void staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuView* menu,
                                                         const std::shared_ptr<platform::ui::Button>& button) = 0;
    virtual void liveFXMenuView_didTapOutFocusAutoButton(SPXStaticFXMenuView* menu,
                                                         const std::shared_ptr<platform::ui::Button>& button) {
        (void)menu, (void)button;
    }
};


// A button's selected state is its on state. Out-focus: 0 circle, 1 linear, -1 none (circle and
// linear are exclusive). Vignetting: -1 off, else the look 1 to 10 drawn at each switch-on. Only
// taps report to the delegate; the setters and resets do not. Main thread.
class SPXStaticFXMenuView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    static std::shared_ptr<SPXStaticFXMenuView> create(const Rect& frame);
    explicit SPXStaticFXMenuView(const Rect& frame);
    std::string className() const override { return "SPXStaticFXMenuView"; }

    void setDelegate(const std::shared_ptr<SPXStaticFXMenuViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStaticFXMenuViewDelegate> delegate() const { return delegate_.lock(); }

    const ButtonPtr& vignettingButton() const { return vignettingButton_; }
    const ButtonPtr& outFocusCircleButton() const { return outFocusCircleButton_; }
    const ButtonPtr& outFocusLinearButton() const { return outFocusLinearButton_; }
    const std::shared_ptr<platform::ui::ImageView>& vignettingDivider() const { return vignettingDivider_; }
    std::int32_t previousVignettingType() const { return previousVignettingType_; }

    // The view holding the buttons: the menu itself here.
    virtual std::shared_ptr<platform::ui::View> menuContainerView();
    // Gap g = (W - 142) / 6, top (H - 59) / 2; 47 x 59 buttons at g, 3g + 47.5 and 5g + 95, the
    // 0.5-point divider at 2g + 47. A frame under 142 points wide overlaps them.
    void alignButtonsWithFrame(const Rect& frame);
    void updateMenuText();

    std::int32_t vignettingType() const { return vignettingType_; }
    void setVignettingType(std::int32_t type);
    // NO: off (the previous look kept); YES: a new look 1 to 10 other than the previous one.
    void setRandomVignettingType(bool on);
    std::int32_t outFocusingType() const;
    void setOutFocusingType(std::int32_t type);
    void resetVignetting();
    void resetOutFocus();
    bool isVignetteOutFocusApplied() const;

    void handleVignettingButton();
    void handleOutFocusCircleButton();
    void handleOutFocusLinearButton();

protected:
    void init();
    virtual void setupButtons();

private:
    std::weak_ptr<SPXStaticFXMenuViewDelegate> delegate_;
    ButtonPtr vignettingButton_;
    ButtonPtr outFocusCircleButton_;
    ButtonPtr outFocusLinearButton_;
    std::shared_ptr<platform::ui::ImageView> vignettingDivider_;
    std::int32_t vignettingType_ = -1;
    std::int32_t previousVignettingType_ = -1;
};
