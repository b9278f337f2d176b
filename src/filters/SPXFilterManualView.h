// SPXFilterManualView: the view part of the filter step's manual colour panel: brightness,
// contrast and saturation sliders (-100 to 100) under a reset and a close button, skinned and
// translated, with a reset-enabled flag that follows the app-wide reset notifications.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

class SPXPinSlider;
namespace platform::ui {
class Button;
}

// Layout for the portrait screen width w: slider area (0, 34, w, 125); titles at x 10, 69 wide,
// y 15, 54 and 92 (tags 52, 53, 54); sliders (86, y0 + 39k, w - 96, 10) with y0 16.5; reset at
// (5, 0, t + 27, 30) (tag 51) and close at (w - 63, 0, 63, 34), both hidden until a subclass shows
// them. It wires no actions. Main thread.
class SPXFilterManualView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using SliderPtr = std::shared_ptr<SPXPinSlider>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    static constexpr std::int64_t kResetButtonTag = 51;
    static constexpr std::int64_t kBrightnessTitleTag = 52;
    static constexpr std::int64_t kContrastTitleTag = 53;
    static constexpr std::int64_t kSaturationTitleTag = 54;
    static constexpr const char* kResetButtonEnabledNotification = "resetButtonEnabled";
    static constexpr const char* kResetButtonDisabledNotification = "resetButtonDisabled";

    static std::shared_ptr<SPXFilterManualView> create(const Rect& frame);
    explicit SPXFilterManualView(const Rect& frame);
    ~SPXFilterManualView() override;
    std::string className() const override { return "SPXFilterManualView"; }

    const std::shared_ptr<platform::ui::View>& bcsMenuView() const { return bcsMenuView_; }
    const SliderPtr& brightnessSlider() const { return brightnessSlider_; }
    const SliderPtr& contrastSlider() const { return contrastSlider_; }
    const SliderPtr& saturationSlider() const { return saturationSlider_; }
    const ButtonPtr& manualResetButton() const { return manualResetButton_; }
    const ButtonPtr& manualCloseButton() const { return manualCloseButton_; }
    bool isResetButtonEnabled() const { return isResetButtonEnabled_; }

    void updateMenuText();
    // Hidden, the sliders leave the slider area; shown, they return on top of the titles.
    void setHidden(bool hidden) override;
    // Sets the three values without sending events.
    void updateBcsSliderWithBirghtness_contrast_saturation(float brightness, float contrast, float saturation);
    void enableResetButton() { isResetButtonEnabled_ = true; }
    void disableResetButton() { isResetButtonEnabled_ = false; }

protected:
    void init();

private:
    void setupBcsMenuView();
    void setupBcsTitle();
    void setupBcsSlider();
    void setupResetButton();
    void setupCloseButton();
    void layoutResetButton();

    std::shared_ptr<platform::ui::View> bcsMenuView_;
    SliderPtr brightnessSlider_, contrastSlider_, saturationSlider_;
    ButtonPtr manualResetButton_, manualCloseButton_;
    bool isResetButtonEnabled_ = false;
    platform::foundation::ObserverToken enabledToken_, disabledToken_;
};
