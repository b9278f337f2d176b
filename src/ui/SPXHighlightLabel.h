#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/View.h"

// SPXHighlightLabel: a view that draws an attributed string (a text with a font, a colour and
// coloured ranges) wrapped inside its bounds from the top left, with one alignment over the whole
// string. setAttributedString_alignmentType stores the string, sets the alignment and marks the
// view for redrawing. Nothing is drawn without a string. Main thread only.
// Tests: tests/ui/widgets/SPXLabelsTest.cpp
class SPXHighlightLabel : public platform::ui::View {
public:
    // The mutable attributed string the label draws: text, font (nullptr: 12-point system font),
    // colour (black when absent), colour runs over UTF-16 ranges, and the paragraph alignment.
    struct AttributedString {
        std::string string;
        std::shared_ptr<const platform::graphics::Font> font;
        std::optional<platform::graphics::Color> color;
        std::vector<platform::graphics::TextColorRun> colorRuns;
        platform::graphics::TextAlignment alignment = platform::graphics::TextAlignment::Natural;
    };

    using platform::ui::View::View;
    std::string className() const override { return "SPXHighlightLabel"; }

    const std::optional<AttributedString>& attributedString() const { return attributedString_; }
    void setAttributedString(std::optional<AttributedString> string);
    // Stores the string with the alignment over the whole of it and marks the view for redrawing.
    void setAttributedString_alignmentType(AttributedString string, platform::graphics::TextAlignment alignment);

    void drawRect(const platform::graphics::Rect& rect) override;

private:
    std::optional<AttributedString> attributedString_;
};
