// SPXStaticFXMenuView: the editor's out-focus step menu: vignetting, circle and linear out-focus
// toggles with a divider, and a random vignetting look that never repeats on the next switch-on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filters/SPXStaticFXMenuViewContract.h"

namespace platform::ui {
class ImageView;
}

// A button's selected state is its on state. Out-focus: 0 circle, 1 linear, -1 none (circle and
// linear are exclusive). Vignetting: -1 off, else the look 1 to 10 drawn at each switch-on. Only
// taps report to the delegate; the setters and resets do not. Main thread.
class SPXStaticFXMenuView : public SPXStaticFXMenuViewContract {
public:
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    static std::shared_ptr<SPXStaticFXMenuView> create(const Rect& frame);
    // Fills the filter tool's slot with this class.
    static void registerMaker();
    explicit SPXStaticFXMenuView(const Rect& frame);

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
    void updateMenuText() override;

    std::int32_t vignettingType() const override { return vignettingType_; }
    void setVignettingType(std::int32_t type) override;
    // NO: off (the previous look kept); YES: a new look 1 to 10 other than the previous one.
    void setRandomVignettingType(bool on);
    std::int32_t outFocusingType() const override;
    void setOutFocusingType(std::int32_t type) override;
    void resetVignetting() override;
    void resetOutFocus() override;
    bool isVignetteOutFocusApplied() const override;

    void handleVignettingButton();
    void handleOutFocusCircleButton();
    void handleOutFocusLinearButton();

protected:
    void init();
    virtual void setupButtons();

private:
    ButtonPtr vignettingButton_;
    ButtonPtr outFocusCircleButton_;
    ButtonPtr outFocusLinearButton_;
    std::shared_ptr<platform::ui::ImageView> vignettingDivider_;
    std::int32_t vignettingType_ = -1;
    std::int32_t previousVignettingType_ = -1;
};
