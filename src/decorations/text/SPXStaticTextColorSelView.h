// SPXStaticTextColorSelView: the grid of preset colour buttons the text colour panel shows for
// the fill (mode 0) and the outline (mode 2), and the share screen's square crop for its
// background (mode 9): three rows of seven 37 x 36 buttons, 42 and 41 points apart. The last
// place is not a colour but the button that opens the free colour picker; its list colour
// (0xC6B6B1) still takes part in matching. Text modes start with "no colour" (0xFFFFFE, alpha
// 0); mode 9 starts with black and has grey at index 7, and only two rows on a 2:3 screen.
// The grid marks the button of the current colour, reports taps to its delegate and counts them.
// Main thread only; delegate held weakly.
// Tests: tests/decorations/text/SPXStaticTextColorSelViewTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}
class SPXColorMenuViewCommonDelegate;

class SPXStaticTextColorSelView : public platform::ui::View {
public:
    using Color = platform::graphics::Color;
    static constexpr int kColumns = 7;
    static constexpr float kColumnStep = 42, kRowStep = 41;

    // initWithFrame:colorMode: (construct, then init).
    static std::shared_ptr<SPXStaticTextColorSelView> create(const platform::graphics::Rect& frame, int colorMode);
    SPXStaticTextColorSelView(const platform::graphics::Rect& frame, int colorMode);
    void init();
    std::string className() const override { return "SPXStaticTextColorSelView"; }

    void setDelegate(std::weak_ptr<SPXColorMenuViewCommonDelegate> delegate) { delegate_ = std::move(delegate); }
    int colorMode() const { return colorMode_; }
    const std::vector<Color>& rgbColors() const { return rgbColors_; }

    // Marks the entry equal to the colour (alpha, hue, saturation and brightness); the picker
    // button when none is.
    void selectColorButton(const Color& color);
    // The same comparing red, green and blue only.
    void selectColorButtonRGBOnly(const Color& color);
    bool isContainColor(const Color& color) const;
    // A tap on the button with that tag (100 + index).
    void tapColorButton(std::int64_t tag);
    // The button of an index, nullptr outside the grid.
    std::shared_ptr<platform::ui::Button> buttonAtIndex(std::size_t index) const;
    // The statistics document id of a tapped entry: "0x00RRGGBB" for index 0, else "0xffRRGGBB".
    static std::string documentIdForEntry(std::size_t index, const Color& color);
    // The index of the marked button, or -1.
    int selectedIndex() const;

private:
    void setupRgbColors();
    void setupColorButton();
    void selectIndex(std::size_t index);

    int colorMode_ = 0;
    std::vector<Color> rgbColors_;
    std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
    std::weak_ptr<SPXColorMenuViewCommonDelegate> delegate_;
};
