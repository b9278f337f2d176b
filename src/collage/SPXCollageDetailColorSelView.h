// SPXCollageDetailColorSelView: the swatch grid of the collage colour panel. A palette of 60
// entries: swatch 0 (the no-colour swatch, or the album button in fill modes), swatch 1 (opens
// the full colour picker), 26 plain colours (2-27) and 32 pattern tiles (28-59). While a stored
// background photo exists a photo swatch (tag 10000) sits in slot 1 and every swatch from 1 on
// moves one slot along. Taps go to the panel through SPXColorMenuViewCommonDelegate; the
// no-colour swatch reports index 0 with a clear colour, which the panel reads as no colour.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui
class SPXColorMenuViewCommonDelegate;

class SPXCollageDetailColorSelView : public platform::ui::View {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    static constexpr int kPaletteCount = 60;
    static constexpr int kFirstPattern = 28;
    static constexpr int kPhotoIndex = 10000;
    static constexpr std::int64_t kSwatchTagBase = 1000;
    static constexpr std::int64_t kPhotoButtonTag = 10000;
    static constexpr float kPitchX = 42;
    static constexpr float kPitchY = 41;

    // `initWithColorMode:colorMenuMode:`; init() builds the palette and the swatches.
    SPXCollageDetailColorSelView(std::int32_t colorMode, std::int32_t colorMenuMode);
    std::string className() const override { return "SPXCollageDetailColorSelView"; }
    void init();

    void setDelegate(const std::shared_ptr<SPXColorMenuViewCommonDelegate>& delegate) { delegate_ = delegate; }
    std::int32_t colorMode() const { return colorMode_; }
    std::int32_t colorMenuMode() const { return colorMenuMode_; }
    // Restyles swatch 0 for the new mode and shows or hides the photo swatch with it.
    void changeColorMode(std::int32_t colorMode);
    // Selects every palette swatch equal to the colour, else the picker swatch.
    void selectColorButton(const Color& color);
    // Selects swatch 1000 + index, or the photo swatch for 10000 and above.
    void selectColorButtonWithIndex(std::int32_t index);
    // Shows and selects the photo swatch with the image as its face.
    void updatePhotoThumb(const ImagePtr& image);
    bool isPickerButtonSelected() const;
    static bool isRGBColorIndex(std::int32_t index) { return index >= 1 && index <= 27; }
    // Fill modes: swatch 0 is the album button.
    static bool isFillColorMode(std::int32_t colorMode);
    bool isFillMode() const { return isFillColorMode(colorMode_); }
    ImagePtr getThumbnailImageAtIndex(std::int32_t index) const;
    int getMaxHeight() const;
    static int perRow();

    // The palette entry of an index (2-59); nullopt elsewhere.
    static std::optional<Color> paletteColor(std::int32_t index);
    const std::vector<Color>& rgbColors() const { return rgbColors_; }
    ButtonPtr swatchButton(std::int32_t index) const;
    const ButtonPtr& photoButton() const { return photoButton_; }
    bool isPhotoButtonShown() const;
    // Tap handling, as the swatch buttons call it.
    void handleSwatch(std::int32_t index);
    void handlePhotoButton();

private:
    void setupColorButton();
    void styleSwatch(std::int32_t index);
    void placeSwatches();
    void deselectAll();
    std::shared_ptr<SPXColorMenuViewCommonDelegate> lockedDelegate() const { return delegate_.lock(); }

    std::int32_t colorMode_;
    std::int32_t colorMenuMode_;
    std::vector<Color> rgbColors_;
    std::vector<ImagePtr> thumbImages_;
    std::vector<ButtonPtr> buttons_;
    std::vector<std::shared_ptr<platform::ui::View>> faces_;
    ButtonPtr photoButton_;
    std::shared_ptr<platform::ui::ImageView> photoImageView_;
    std::weak_ptr<SPXColorMenuViewCommonDelegate> delegate_;
};
