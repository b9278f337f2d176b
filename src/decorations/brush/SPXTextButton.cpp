/*
 * Lays out a button title under the button's picture area and shrinks titles that are too wide.
 * The constructor sets the normal look, bold 10-point text pushed down by a 39-point top inset,
 * and setting a title picks font and insets again from the measured width. Enabling or disabling
 * touches only the title's opacity before the base class takes over. The fit reads the bounds at
 * the moment the title is set, so the button needs its final width by then.
 */
#include "decorations/brush/SPXTextButton.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Font;

SPXTextButton::SPXTextButton(const platform::graphics::Rect& frame) : Button(frame) {
    const auto& label = titleLabel();
    label->setAlpha(0.75f);
    label->setNumberOfLines(2);
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setLineBreakMode(platform::ui::LineBreakMode::WordWrapping);
    setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
    setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Top);
    setTitleEdgeInsets(EdgeInsets{39, 1, 0, 0});
    label->setFont(Font::boldSystemFontOfSize(10));
    setTitleColor_forState(UIColorSPXAdditions::colorWithRGB_WithAlpha(0xD7D8D9, 0.75f), platform::ui::kControlStateNormal);
    setTitleShadowColor_forState(platform::graphics::Color::black(), platform::ui::kControlStateNormal);
    label->setShadowOffset({0, 1});
}

void SPXTextButton::setEnabled(bool enabled) {
    titleLabel()->setAlpha(enabled ? 0.75f : 0.25f);
    Button::setEnabled(enabled);
}

void SPXTextButton::setTitle_forState(std::optional<std::string> title, unsigned state) {
    Button::setTitle_forState(title, state);
    const auto& label = titleLabel();
    // Measured at 10 points whatever font the label has now, so the result does not depend on the
    // previous title. No title counts as width 0.
    const float w = title ? NSStringSPXAdditions::compatibleSizeWithFont(*title, Font::boldSystemFontOfSize(10)).width : 0;
    // In a button 40 points wide the limit is 39: a title measuring 45 gets 7.5 points and inset
    // 41, one measuring 60 gets 7 points and inset 42.
    if (w > bounds().size.width - 1) {
        label->setNumberOfLines(1);
        if (w < 50) {
            setTitleEdgeInsets(EdgeInsets{41, 1, 0, 0});
            label->setFont(Font::boldSystemFontOfSize(7.5f));
        } else if (w < 70) {
            setTitleEdgeInsets(EdgeInsets{42, 1, 0, 0});
            label->setFont(Font::boldSystemFontOfSize(7));
        } else {
            setTitleEdgeInsets(EdgeInsets{42, 0, 0, 0});
            label->setFont(Font::boldSystemFontOfSize(5));
        }
    } else {
        setTitleEdgeInsets(EdgeInsets{39, 1, 0, 0});
        label->setFont(Font::boldSystemFontOfSize(10));
    }
}
