// SPXImageManualView: the bottom pop-up of a decoration's colour: four value sliders (hue,
// saturation, transparency, brightness) in a 106-point area under a 34-point strip with the
// reset, flip and close buttons. The base of the stamp, brush and frame detail panels: it builds,
// lays out and skins its controls and follows the reset notifications; every action belongs to
// the subclass, which wires the controls, unhides the buttons it uses, posts the notifications
// and keeps the edited item's state in the change fields.
//
// Layout for the portrait screen width W, column C = (W - 40) / 2: slider area (0, 34, W, 106);
// in it, titles at x 12 and C + 27 (bottom at 21 and 68), sliders C x 10 at x 9 and C + 24, y 29
// and 76 (22 and 69 before system 7.0.1). Reset at (5, 0, t + 27, 30), flip after it at
// (w + 10, 0, f + 38, 30), close at (W - 63, 0, 63, 34); t and f are the text widths in font key 11.
//
// Made with create() (or std::make_shared, then init()). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"
#include "ui/SPXPinSliderDelegate.h"

class SPXPinSlider;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class SPXImageManualView : public platform::ui::View, public SPXPinSliderDataSource {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using Transform3D = platform::ui::Transform3D;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;
    using SliderPtr = std::shared_ptr<SPXPinSlider>;

    // Tags of the flip button's label and the four slider titles.
    static constexpr std::int64_t kFlipLabelTag = 61;
    static constexpr std::int64_t kHueTitleTag = 62;
    static constexpr std::int64_t kSaturationTitleTag = 63;
    static constexpr std::int64_t kTransparencyTitleTag = 64;
    static constexpr std::int64_t kBrightnessTitleTag = 65;
    static constexpr const char* kResetButtonEnabledNotification = "resetButtonEnabled";
    static constexpr const char* kResetButtonDisabledNotification = "resetButtonDisabled";

    explicit SPXImageManualView(const Rect& frame);
    ~SPXImageManualView() override;
    std::string className() const override { return "SPXImageManualView"; }

    // initWithFrame: constructed and init() called.
    static std::shared_ptr<SPXImageManualView> create(const Rect& frame);
    // Builds the controls (slider area, titles, sliders, reset, flip, close) and starts following
    // the reset notifications. Once.
    void init();

    // ---- Controls ----
    const std::shared_ptr<platform::ui::View>& sliderView() const { return mSliderView_; }
    const SliderPtr& hueSlider() const { return mHueSlider_; }
    const SliderPtr& saturationSlider() const { return mSaturationSlider_; }
    const SliderPtr& transparencySlider() const { return mTransparencySlider_; }
    const SliderPtr& brightnessSlider() const { return mBrightnessSlider_; }
    const ButtonPtr& manualResetButton() const { return mManualResetButton_; }
    const ButtonPtr& manualCloseButton() const { return mManualCloseButton_; }
    const ButtonPtr& imageFlipButton() const { return mImageFlipButton_; }
    const ImageViewPtr& sliderViewTop() const { return sliderViewTop_; }
    const ImageViewPtr& sliderViewBottom() const { return sliderViewBottom_; }
    // NO at creation; follows the last reset notification posted by anyone.
    bool isResetButtonEnabled() const { return mIsResetButtonEnabled_; }

    // (0, 34, W, 106); a subclass without the top strip places it itself (read while building).
    virtual Rect sliderViewFrame() const;
    void updateSliderWithBrightness_hue_saturation_transparency(float brightness, float hue, float saturation,
                                                                float transparency);
    // Set the flag only; the reset button itself is left to the subclass.
    void enableResetButton();
    void disableResetButton();
    // Titles and button texts looked up again (after a language change).
    void updateMenuText();
    virtual void updateButtonText();
    // Hidden, the sliders leave the slider area; shown, they return (the same sliders).
    void setHidden(bool hidden) override;

    // ---- SPXPinSliderDataSource (the transparency slider) ----
    // The value truncated toward zero: 37.9 shows "37".
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;

    // ---- Storage for subclasses (the edited item as it was when its adjustment opened) ----
    ImagePtr changeImage;
    Rect changeBounds;
    Transform3D changeTransform;
    Transform3D changeAdjustmentTransform;
    Point changePosition;
    Point changeAnchorPoint;
    float changeZoomScale = 0;
    float changeHue = 0;
    float changeSaturation = 0;
    float changeTransparency = 0;
    float changeBrightness = 0;
    float changeOriginalScale = 0;
    bool changeFlip = false;

protected:
    virtual void setupSliderView();
    virtual void setupSliderTitle();
    virtual void setupSlider();
    virtual void setupResetButton();
    virtual void setupFlipButton();
    virtual void setupCloseButton();
    void setupSliderLabelWithText_labelFrame_tag(const std::string& textKey, const Rect& frame, std::int64_t tag);
    // For subclasses whose setup hooks make buttons of their own.
    void setManualResetButton(ButtonPtr button) { mManualResetButton_ = std::move(button); }
    void setImageFlipButton(ButtonPtr button) { mImageFlipButton_ = std::move(button); }
    void setManualCloseButton(ButtonPtr button) { mManualCloseButton_ = std::move(button); }

private:
    static float screenWidth();
    static float columnWidth();
    void layoutResetButton();
    void layoutFlipButton();
    void refreshTitle(std::int64_t tag, const char* textKey);

    std::shared_ptr<platform::ui::View> mSliderView_;
    SliderPtr mHueSlider_, mSaturationSlider_, mTransparencySlider_, mBrightnessSlider_;
    ButtonPtr mManualResetButton_, mManualCloseButton_, mImageFlipButton_;
    ImageViewPtr sliderViewTop_, sliderViewBottom_;
    ImageViewPtr flipIcon_;
    bool mIsResetButtonEnabled_ = false;
    bool built_ = false;
    platform::foundation::ObserverToken enabledToken_, disabledToken_;
};
