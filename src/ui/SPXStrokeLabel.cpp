/*
 * Paints the label's text as glyph outlines, so that one pass can both fill and stroke them.
 * drawRect measures the text, centres it, turns it into paths and paints these piece by piece in
 * the current context.
 */
#include "ui/SPXStrokeLabel.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/StringDrawing.h"

using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Saves the context's state for the scope.
class SavedGState {
public:
    explicit SavedGState(BitmapContext& context) : context_(context) { context_.saveGState(); }
    // Restoring in the destructor undoes the colour changes on every way out of the scope.
    ~SavedGState() { context_.restoreGState(); }
    SavedGState(const SavedGState&) = delete;
    SavedGState& operator=(const SavedGState&) = delete;

private:
    BitmapContext& context_;
};

}  // namespace

void SPXStrokeLabel::setStrokeColor(std::optional<Color> color) {
    strokeColor_ = color;
    // The colour is only read while drawing, so a change needs a new pass to show.
    setNeedsDisplay();
}

void SPXStrokeLabel::drawRect(const Rect& rect) {
    auto context = platform::graphics::getCurrentContext();
    if (!context || text().empty()) return;

    // Centre the one-line text in the rectangle.
    const Size textSize = NSStringSPXAdditions::compatibleSizeWithFont(text(), font());
    // Text of 60 x 20 in a 100 x 30 rectangle starts at (20, 5). Text wider than the rectangle
    // gets a negative x and overhangs equally on both sides.
    const Point origin{(rect.size.width - textSize.width) / 2, (rect.size.height - textSize.height) / 2};

    // The glyph outlines, filled in the text colour and stroked in the stroke colour: the text
    // drawing mode "fill and stroke".
    platform::graphics::TextAttributes attributes;
    attributes.font = font();
    // The fallback to black also guarantees a value for the dereference that sets the fill colour.
    attributes.foregroundColor = textColor().value_or(Color::black());
    const auto outline = platform::graphics::StringDrawing::outline(
        text(), Rect(origin, Size{0, 0}), platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes);

    SavedGState saved(*context);
    context->setFillColor(*attributes.foregroundColor);
    if (strokeColor_) context->setStrokeColor(*strokeColor_);
    for (const auto& glyphs : outline.pieces) {
        context->addPath(glyphs.path);
        context->drawPath(strokeColor_ ? platform::graphics::PathDrawingMode::FillStroke
                                       : platform::graphics::PathDrawingMode::Fill);
    }
}
