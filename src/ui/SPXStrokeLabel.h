#pragma once

#include <optional>
#include <string>

#include "platform/ui/Label.h"

// SPXStrokeLabel: a label whose text is filled in the text colour and outlined in strokeColor, so
// it reads over any photo (zoom-scale labels of the beauty and drawn-stamp screens). The text is
// drawn on one line, centred in the rectangle drawRect is given, with the label's font; the
// outline is the context's default line width (1 point), half of it over the fill. Without a
// stroke colour the text is only filled. Alignment, line count and shadow of the label are not
// used by the drawing. Main thread only. Tests: tests/ui/widgets/SPXLabelsTest.cpp
class SPXStrokeLabel : public platform::ui::Label {
public:
    using platform::ui::Label::Label;
    std::string className() const override { return "SPXStrokeLabel"; }

    const std::optional<platform::graphics::Color>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<platform::graphics::Color> color);

    void drawRect(const platform::graphics::Rect& rect) override;

private:
    std::optional<platform::graphics::Color> strokeColor_;
};
