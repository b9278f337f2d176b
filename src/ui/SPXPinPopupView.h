#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// SPXPinPopupView: the pin that a pin slider shows above its thumb. It draws nothing itself: an
// image view (`sliderPin`, the balloon) holds the text label and, for the stretching style, a
// stretchable background and a pointer image view made on first use. The slider owns it and
// positions it; the popup's own job is the stretching layout (`remakePopupView`).
// Skin defaults: "filter_manual_slider_pin" (layers coloured 40 and 30) for the balloon,
// "filter_manual_slider_pin_01" (cap insets 17.5, 20.5, 17.5, 20.5) and "filter_manual_slider_pin_02"
// for the stretching style; the text in font key 11 and colour key 57.
// Made with std::make_shared, then init(). Main thread only.
class SPXPinPopupView : public platform::ui::View {
public:
    using Image = platform::graphics::Image;
    using Color = platform::graphics::Color;
    using ImageView = platform::ui::ImageView;
    using Label = platform::ui::Label;

    explicit SPXPinPopupView(const platform::graphics::Rect& frame = platform::graphics::Rect());
    ~SPXPinPopupView() override;
    std::string className() const override { return "SPXPinPopupView"; }

    // Builds the balloon and the label and skins them; call once after construction.
    void init();

    const std::shared_ptr<ImageView>& sliderPin() const { return sliderPin_; }
    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
    // nullptr until the stretching style lays the pin out for the first time.
    const std::shared_ptr<ImageView>& stretchableImageView() const { return stretchableImageView_; }
    const std::shared_ptr<ImageView>& centerImageView() const { return centerImageView_; }

    const std::shared_ptr<Image>& pinImage() const { return pinImage_; }
    // Sets the balloon's image at once (nullptr leaves the balloon without an image).
    void setPinImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& pinResizableImage() const { return pinResizableImage_; }
    // Taken by the stretchable background when it is made (not after).
    void setPinResizableImage(std::shared_ptr<Image> image) { pinResizableImage_ = std::move(image); }
    const std::shared_ptr<Image>& pinCenterImage() const { return pinCenterImage_; }
    // Taken by the pointer image view when it is made (not after).
    void setPinCenterImage(std::shared_ptr<Image> image) { pinCenterImage_ = std::move(image); }
    const std::optional<Color>& pinShadowColor() const { return pinShadowColor_; }
    // Sets the label's shadow colour at once.
    void setPinShadowColor(std::optional<Color> color);
    // The text size of the last stretching layout (origin 0, 0); the zero rectangle at first.
    const platform::graphics::Rect& frameSize() const { return frameSize_; }

    // Lays out the stretching pin around `text` (nullopt measures 0 x 0); a text whose measured
    // size equals the last one only changes the label's text.
    void remakePopupView(const std::optional<std::string>& text);

private:
    std::shared_ptr<ImageView> sliderPin_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<ImageView> stretchableImageView_;
    std::shared_ptr<ImageView> centerImageView_;
    std::shared_ptr<Image> pinImage_;
    std::shared_ptr<Image> pinResizableImage_;
    std::shared_ptr<Image> pinCenterImage_;
    std::optional<Color> pinShadowColor_;
    platform::graphics::Rect frameSize_;
};
