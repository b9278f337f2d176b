#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ImageView.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// SPXImageTextView: a small panel on the stretchable skin image "take_img_box.png" (cap insets
// 11 on every side) holding an icon at the left, a text in Helvetica and a second, smaller text
// beside it, with a transparent button over the whole panel for taps. Japanese and Spanish texts
// run longer, so they get smaller fonts (see textFontSize). No screen creates it yet.
// Made with std::make_shared, then init() builds and lays out the parts (layoutSubviews keeps
// them in place when the frame changes). Main thread only. Tests: tests/ui/SPXCommonTooltipTest.cpp
class SPXImageTextView : public platform::ui::ImageView {
public:
    SPXImageTextView();
    explicit SPXImageTextView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXImageTextView"; }

    void init();
    void layoutSubviews() override;

    // The text's point size for an application language: 12 for "ja", 13 for "es", 14 otherwise.
    static platform::graphics::CGFloat textFontSize(const std::string& languageCode);

    const std::shared_ptr<platform::ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<platform::ui::Label>& subTextLabel() const { return subTextLabel_; }
    const std::shared_ptr<platform::ui::Button>& touchButton() const { return touchButton_; }

private:
    std::shared_ptr<platform::ui::ImageView> iconImageView_;
    std::shared_ptr<platform::ui::Label> textLabel_;
    std::shared_ptr<platform::ui::Label> subTextLabel_;
    std::shared_ptr<platform::ui::Button> touchButton_;
};
