#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"

// SPXColorButton: a button that colours another view while it is pressed (the terms and privacy
// links of the welcome screens colour their underline this way). A touch that lands applies
// `customColorHighlight` to `relativeView`'s background; moves follow the button's highlight
// (exactly highlighted: the highlight colour, otherwise the normal one); lifting or cancelling
// the touch applies `customColorNormal` again.
// The related view is held strongly, as the owner's screen holds it anyway. Main thread only.
class SPXColorButton : public platform::ui::Button {
public:
    using Color = platform::graphics::Color;

    using Button::Button;
    std::string className() const override { return "SPXColorButton"; }

    const std::optional<Color>& customColorNormal() const { return customColorNormal_; }
    void setCustomColorNormal(std::optional<Color> color) { customColorNormal_ = std::move(color); }
    const std::optional<Color>& customColorHighlight() const { return customColorHighlight_; }
    void setCustomColorHighlight(std::optional<Color> color) { customColorHighlight_ = std::move(color); }
    const std::shared_ptr<platform::ui::View>& relativeView() const { return relativeView_; }
    void setRelativeView(std::shared_ptr<platform::ui::View> view) { relativeView_ = std::move(view); }

    // Set the related view's background to the highlight / normal colour. Nothing happens when
    // that colour or the related view is nil, or when the background already is that colour.
    void colorHighlight();
    void colorNormal();

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    // A cancelled touch restores the normal colour, so the related view never stays highlighted.
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void applyToRelativeView(const std::optional<Color>& color);

    std::optional<Color> customColorNormal_;
    std::optional<Color> customColorHighlight_;
    std::shared_ptr<platform::ui::View> relativeView_;
};
