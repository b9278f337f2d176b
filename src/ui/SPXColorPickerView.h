#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"
#include "ui/SPXHueWheelViewDelegate.h"
#include "ui/SPXPinSliderDelegate.h"

class SPXHueWheelView;
class SPXPinSlider;

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

// One swatch of a colour history: hue, saturation, brightness and alpha ("transparency"), each
// 0..1. An empty slot holds -1 in all four.
struct SPXColorHistoryEntry {
    double hue = -1;
    double saturation = -1;
    double brightness = -1;
    double transparency = -1;

    static SPXColorHistoryEntry empty() { return {}; }
    static SPXColorHistoryEntry withColor(const platform::graphics::Color& color);
    // An entry read from the user defaults; anything that is not a dictionary of four numbers
    // reads as an empty slot.
    static SPXColorHistoryEntry fromValue(const platform::foundation::Value& value);

    bool isEmpty() const { return hue < 0; }
    platform::graphics::Color color() const;
    // {"hue", "saturation", "brightness", "transparency"} as real numbers.
    platform::foundation::Value toValue() const;
};

// SPXColorPickerView: the free-colour panel that opens from a colour palette. A hue and saturation
// wheel (SPXHueWheelView), a brightness slider (-100..100), for some modes a transparency slider
// (0..100 per cent), a button back to the palette, and eight swatches of the colours last used.
// Every change is reported at once to the owner through SPXColorMenuViewCommonDelegate as the
// colour (wheel hue, wheel saturation, slider brightness, slider alpha) with index 1.
//
// Colour modes name the panel's use; each keeps its own history in the user defaults:
//   0 "HistoryColor" (text fill), 1 "HistoryColor", 2 "HistoryTextStrokeColor" (text outline),
//   3 "HistoryTextStrokeColor", 4 "ColFreeBGHistoryColor", 5 "ColFreeBorderHistoryColor",
//   6 "ColFreeShadowHistoryColor", 7 "ColGridBorderHistoryColor", 8 "ColGridImageBorderHistoryColor",
//   9 and 10 "ShareBGColorHistory"; any other mode uses "HistoryTextStrokeColor".
// A history is an array of 8 entries (SPXColorHistoryEntry as dictionaries), most recent first,
// read and written whole; it is written after every recorded colour that is not fully transparent.
//
// Swatch i is four views found by tag: colour view 10 + i, button 100 + i, background 200 + i,
// frame 300 + i. Cell origin: x = 157 + 39 (i mod 4), y = row top + 30 (i div 4).
//
// Layout at creation follows the mode table (transparency slider for modes other than 0, 2, 4, 6,
// 7 and 10; brightness row at y 10 with it and 26 without; row top 79, or 70 for modes 4, 6, 7
// and 10). A later changeColorMode shows the transparency widgets only for modes 3 and 8 (row
// top 79, brightness y 10), and hides them otherwise (row top 70, brightness y 26). While the
// transparency widgets are hidden the panel composes opaque colours.
//
// Made with std::make_shared, then init() (which builds the panel). The delegate is held weakly;
// the panel is the wheel's delegate and the transparency slider's data source. Main thread only.
class SPXColorPickerView : public platform::ui::View,
                           public SPXHueWheelViewDelegate,
                           public SPXPinSliderDataSource {
public:
    using Color = platform::graphics::Color;
    using Rect = platform::graphics::Rect;
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;

    static constexpr std::size_t kHistoryCount = 8;
    // Tag bases of a swatch's four views.
    static constexpr std::int64_t kColorViewTagBase = 10;
    static constexpr std::int64_t kButtonTagBase = 100;
    static constexpr std::int64_t kBackgroundTagBase = 200;
    static constexpr std::int64_t kFrameTagBase = 300;
    // The click statistics area of the panel.
    static constexpr const char* kClickAreaId = "cmr_tcm";

    // `initWithFrame:colorMode:` up to the platform's part; init() builds the panel.
    SPXColorPickerView(const Rect& frame, std::int32_t colorMode);
    ~SPXColorPickerView() override;
    std::string className() const override { return "SPXColorPickerView"; }

    // Builds the panel (initView): wheel, back button, brightness row, transparency row where the
    // mode has one, the history (8 empty entries written at once when the defaults hold none) and
    // the swatches. Call once after construction.
    void init();

    // ---- Properties ----
    std::int32_t colorMode() const { return colorMode_; }
    std::weak_ptr<SPXColorMenuViewCommonDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SPXColorMenuViewCommonDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<SPXColorHistoryEntry>& rgbColors() const { return rgbColors_; }
    const std::shared_ptr<SPXHueWheelView>& colorWheelView() const { return colorWheelView_; }
    const ButtonPtr& backToColorSelectButton() const { return backToColorSelectButton_; }
    const ImageViewPtr& brightnessGradientView() const { return brightnessGradientView_; }
    const std::shared_ptr<SPXPinSlider>& brightnessSlider() const { return brightnessSlider_; }
    // The transparency widgets; nullptr until a mode needs them.
    const ImageViewPtr& transBackgroundView() const { return transBackgroundView_; }
    const ImageViewPtr& transparencyGradientView() const { return transparencyGradientView_; }
    const std::shared_ptr<SPXPinSlider>& transparencySlider() const { return transparencySlider_; }

    // ---- Showing and recording colours ----

    // Shows a colour: the wheel takes its hue and saturation, the sliders move to it (animated),
    // the matching swatch is selected and the delegate's setTransparencyValue gets the colour.
    void selectPickerColor(const Color& color);
    // updateRGBColors_updateView with YES.
    void updateRGBColors(const Color& color);
    // Puts the colour at the front of the history: an equal entry (three decimals) moves to the
    // front, else the last entry drops out. Swatches are restyled when `updateView`. The history
    // is stored unless the colour is fully transparent. A pattern colour (no hue to keep) is not
    // recorded.
    void updateRGBColors_updateView(const Color& color, bool updateView);
    // Records the collage grid's two colours in their own histories (modes 7 and 8 only; any
    // other mode does nothing). The panel switches its mode to the history it recorded last,
    // without relayout; the next changeColorMode lays it out even for that same mode.
    void updateRGBColorsWithBorderColor_imageBorderColor(const std::optional<Color>& borderColor,
                                                          const std::optional<Color>& imageBorderColor);
    // Switches to another mode: transparency widgets, rows and the history of that mode.
    void changeColorMode(std::int32_t mode);

    // ---- Modes ----
    static std::string getColorHistoryKey(std::int32_t mode);
    std::string getColorHistoryKey() const { return getColorHistoryKey(colorMode_); }
    // YES for modes 0, 1, 4, 6, 7, 9 and 10 (filled swatches); outlined swatches otherwise.
    bool isFillMode() const { return isFillMode(colorMode_); }
    static bool isFillMode(std::int32_t mode);
    // Whether a panel created in the mode has a transparency slider, and its swatch row top.
    static bool modeHasTransparencyAtCreation(std::int32_t mode);
    static CGFloat rowTopAtCreation(std::int32_t mode);

    // ---- Gradients (146 x 20 points, left to right) ----
    static ImagePtr getBrightnessGradientImage_saturation(CGFloat hue, CGFloat saturation);
    static ImagePtr getTransparencyGradientImage_saturation_brightness(CGFloat hue, CGFloat saturation,
                                                                       CGFloat brightness);
    static ImagePtr getGraidentImage_endColor(const Color& startColor, const Color& endColor);

    // ---- Slider values ----
    // (brightness slider value + 100) / 200.
    CGFloat getBrightneesFromSliderValue() const;
    // 1 - transparency slider value / 100; 1 without a transparency slider or while it is hidden.
    CGFloat getTransparencyFromSliderValue() const;
    // Animates (0.3 s) the brightness slider to 200 x brightness - 100 and redraws its gradient.
    void setBrightneesSliderValue(const Color& color);
    // Animates (0.3 s) the transparency slider to 100 - 100 x alpha and redraws a visible gradient.
    void setTransparencySliderValue(const Color& color);
    // Selects each swatch showing the colour (three decimals) and un-selects the others.
    void selectColorHistory(const Color& color);
    // The colour the panel shows now: wheel hue and saturation, slider brightness and alpha.
    Color composedColor() const;

    // ---- Actions ----
    void handleBackToColorSelectButton(platform::ui::Button& sender);
    void handleColorButton(platform::ui::Button& sender);
    void changeBrightness();
    void endUpdateBrightness();
    void changeTransparency();
    void endUpdateTransparency();

    // ---- Swatches ----
    // Re-applies the background and frame looks of the current style and restyles every swatch.
    void updateColorButton();
    void setImageForColorButton_effectView_index(const ButtonPtr& button,
                                                 const std::shared_ptr<platform::ui::View>& effectView,
                                                 std::size_t index);
    // The button / colour view of swatch i, found by tag; nullptr out of range.
    ButtonPtr colorButtonAtIndex(std::size_t index);
    std::shared_ptr<platform::ui::View> colorViewAtIndex(std::size_t index);

    // ---- SPXHueWheelViewDelegate ----
    void colorWheelView_didChangeColor(SPXHueWheelView& wheel, const Color& color) override;
    // ---- SPXPinSliderDataSource ----
    // The transparency slider's pin: its value truncated toward zero.
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;

protected:
    // The steps of init(); a subclass may extend them.
    virtual void setupTransparencySlider();
    virtual void setupRgbColors();
    virtual void setupColorButton();

private:
    // The stored history of a mode, made exactly 8 entries long; nullopt when the defaults hold
    // no array under its key.
    static std::optional<std::vector<SPXColorHistoryEntry>> loadHistory(std::int32_t mode);
    static std::vector<SPXColorHistoryEntry> emptyHistory();
    void saveHistory() const;
    // Loads the current mode's history; `writeWhenMissing` stores the empty one it makes.
    void loadCurrentHistory(bool writeWhenMissing);

    std::shared_ptr<SPXPinSlider> makeColorSlider(const Rect& frame, float minimum, float maximum);
    bool isTransparencyVisible() const;
    void layoutRows(CGFloat brightnessY, CGFloat rowTop);
    void applySwatchFrameLooks(std::size_t index);
    void notifySelectedColor();
    std::shared_ptr<SPXColorMenuViewCommonDelegate> lockedDelegate() const { return delegate_.lock(); }

    std::int32_t colorMode_ = 0;
    // Set when the mode changed without relayout (the collage grid's two histories): the rows
    // and swatches still show the previous mode.
    bool layoutIsStale_ = false;
    std::weak_ptr<SPXColorMenuViewCommonDelegate> delegate_;
    std::vector<SPXColorHistoryEntry> rgbColors_;
    std::shared_ptr<SPXHueWheelView> colorWheelView_;
    ButtonPtr backToColorSelectButton_;
    ImageViewPtr brightnessGradientView_;
    std::shared_ptr<SPXPinSlider> brightnessSlider_;
    ImageViewPtr transBackgroundView_;
    ImageViewPtr transparencyGradientView_;
    std::shared_ptr<SPXPinSlider> transparencySlider_;
};
