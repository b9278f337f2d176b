// SPXVignetteOutFocusIntensityView: the editor filter tool's small pop-up with the vignette and
// out-focus strength sliders (0 to 100, default 80), a reset and a close button.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

class SPXPinSlider;
class SPXVignetteOutFocusIntensityView;
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

class SPXVignetteOutFocusIntensityViewDelegate {
public:
    virtual ~SPXVignetteOutFocusIntensityViewDelegate() = default;
    virtual void vignetteOutFocusIntensityViewDidTapCloseButton(SPXVignetteOutFocusIntensityView& view) { (void)view; }
    virtual void vignetteOutFocusIntensityViewDidChangeSlider(SPXVignetteOutFocusIntensityView& view) { (void)view; }
    virtual void vignetteOutFocusIntensityViewDidFinishChangingSlider(SPXVignetteOutFocusIntensityView& view) {
        (void)view;
    }
};

// Layout for the portrait screen width W: reset at (5, 0, text + 27, 30), close at (W - 63, 0, 63,
// 34), a 2-point top line and a 116-point body under y 34; the vignette row (label at x 10, 69
// wide; slider at x 86, W - 96 wide) at y 50.5 and the out-focus row 39 points below. The panel
// only reports; its owner reads the slider values. Main thread.
class SPXVignetteOutFocusIntensityView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    static constexpr float kDefaultIntensity = 80;

    static std::shared_ptr<SPXVignetteOutFocusIntensityView> create(const Rect& frame);
    explicit SPXVignetteOutFocusIntensityView(const Rect& frame);
    std::string className() const override { return "SPXVignetteOutFocusIntensityView"; }

    const std::shared_ptr<platform::ui::Button>& resetButton() const { return resetButton_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Label>& vignetteLabel() const { return vignetteLabel_; }
    const std::shared_ptr<platform::ui::Label>& outFocusLabel() const { return outFocusLabel_; }
    const std::shared_ptr<SPXPinSlider>& vignetteSlider() const { return vignetteSlider_; }
    const std::shared_ptr<SPXPinSlider>& outFocusSlider() const { return outFocusSlider_; }
    std::shared_ptr<SPXVignetteOutFocusIntensityViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXVignetteOutFocusIntensityViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Texts for the current language; the reset button keeps its origin and height and takes the
    // title's width + 27.
    void updateMenuText();
    // YES when either slider, rounded to the nearest integer, is off the default.
    bool isSliderValueChanged() const;
    // The close button as a confirm button while changed, else as a close button.
    void updateDetailMenuCloseButton();

    void handleResetButton();
    void handleCloseButton();
    void changeSlider();
    void finishChangingSlider();

private:
    void init();
    template <typename F>
    void tellDelegate(F&& call) {
        if (auto d = delegate_.lock()) call(*d);
    }

    std::shared_ptr<platform::ui::Button> resetButton_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Label> vignetteLabel_;
    std::shared_ptr<platform::ui::Label> outFocusLabel_;
    std::shared_ptr<SPXPinSlider> vignetteSlider_;
    std::shared_ptr<SPXPinSlider> outFocusSlider_;
    std::weak_ptr<SPXVignetteOutFocusIntensityViewDelegate> delegate_;
};
