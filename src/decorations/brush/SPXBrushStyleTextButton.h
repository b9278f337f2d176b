// SPXBrushStyleTextButton: the brush bar's style button: a text button with the current brush's
// icon in an image view (36 x 36 at 5, 4) that dims with the button.
#pragma once

#include <memory>
#include <string>

#include "decorations/brush/SPXTextButton.h"

namespace platform::ui {
class ImageView;
}

class SPXBrushStyleTextButton : public SPXTextButton {
public:
    explicit SPXBrushStyleTextButton(const platform::graphics::Rect& frame);
    // initWithFrame: (construct, then add the image view).
    static std::shared_ptr<SPXBrushStyleTextButton> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBrushStyleTextButton"; }

    // Image alpha 1 enabled, 0.25 disabled.
    void setEnabled(bool enabled) override;
    const std::shared_ptr<platform::ui::ImageView>& styleImageView() const { return styleImageView_; }

private:
    std::shared_ptr<platform::ui::ImageView> styleImageView_;
};
