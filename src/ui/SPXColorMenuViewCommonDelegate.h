#pragma once

#include <optional>

#include "platform/graphics/Color.h"

// SPXColorMenuViewCommonDelegate: what the owner of a colour menu answers to. The colour picker
// (SPXColorPickerView) and the owner's own palette panels report through it: a colour to apply
// now, a wish to show the palette or the picker, and the owner's transparency.
// Required methods are pure; the optional ones default to doing nothing, and `transparencyValue`
// answers nullopt when the owner keeps no transparency of its own.
// Held weakly by the panels that report to it; main thread.
class SPXColorMenuViewCommonDelegate {
public:
    using Color = platform::graphics::Color;

    virtual ~SPXColorMenuViewCommonDelegate() = default;

    // Shows the palette (the picker's back button asks with YES).
    virtual void showColorSelView(bool show) = 0;
    // Shows the picker (palettes ask for it).
    virtual void showColorPickerView(bool show) = 0;
    // Applies a colour now; the picker always passes index 1.
    virtual void applySelectedColor_withIndex(const Color& color, int index) = 0;

    // Palettes that offer a photo call these; the defaults do nothing.
    virtual void showImagePickerView() {}
    virtual void applyPhotoImage() {}
    // The owner's own transparency; nullopt when the owner does not keep one.
    virtual std::optional<float> transparencyValue() { return std::nullopt; }
    // Sets the owner's transparency from the colour's alpha; the default does nothing.
    virtual void setTransparencyValue(const Color& color) { (void)color; }
};
