#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/WordBreaks.h"

namespace platform::ui {

using graphics::StringDrawing;
using graphics::TextAttributes;

namespace {

constexpr CGFloat kDefaultFontSize = 17;
// A disabled label draws its text at this share of the colour's alpha.
constexpr CGFloat kDisabledAlpha = 0.44f;

bool isTruncating(LineBreakMode mode) {
    return mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingMiddle ||
           mode == LineBreakMode::TruncatingTail;
}

std::string_view firstLine(std::string_view text) {
    std::size_t end = text.find('\n');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

Size ceilSize(Size size) { return {std::ceil(size.width), std::ceil(size.height)}; }

// The same face at the same size: a label given it again keeps its drawing.
bool sameFont(const std::shared_ptr<const Font>& a, const std::shared_ptr<const Font>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->fontName() == b->fontName() && a->renderFamily() == b->renderFamily() && a->weight() == b->weight() &&
           a->isItalic() == b->isItalic() && a->pointSize() == b->pointSize();
}

// Text partly drawn in a face whose line box is taller than the label's own font's (Thai, whose
// face sets its upper marks high in a tall line) can be taller than a label sized for its font;
// its line box, centred, would put the marks above the label's top. Such text is moved, by the
// least amount, until no ink falls outside area (the bounds less the label's fallback ink insets;
// ink taller than the area is centred on it and drawn just small enough to fill it). Text in the label's own font is never moved: its
// line box is that font's.
struct InkFit {
    CGFloat shift = 0;
    // Ink taller than the area is drawn smaller, by this factor about anchor, to fill it.
    CGFloat scale = 1;
    Point anchor;
};

InkFit inkShift(std::string_view text, const TextAttributes& attributes, unsigned options, Size size, int lines,
                const Rect& rect, const Rect& area, const Rect& target) {
    if (lines <= 0) return {};
    // A line box inside the area keeps its ink there too.
    if (size.height <= rect.size.height + 0.01f && rect == area) return {};
    TextAttributes own = attributes;
    own.colorRuns.clear();
    const CGFloat ownLine = StringDrawing::sizeWithAttributes("Hg", own).height;
    if (size.height <= ownLine * static_cast<CGFloat>(lines) + 0.01f) return {};
    const graphics::TextOutline shape = StringDrawing::outline(text, target, options, attributes);
    Rect ink = Rect::null();
    for (const auto& piece : shape.pieces) ink = ink.unionWith(piece.path.boundingBox());
    for (const auto& glyphs : shape.colorGlyphs) ink = ink.unionWith(glyphs.rect);
    if (ink.isNull() || ink.isEmpty()) return {};
    const CGFloat pointSize = attributes.font ? attributes.font->pointSize() : 0;
    const CGFloat stroke = std::fabs(attributes.strokeWidth) / 100 * pointSize / 2;
    const CGFloat top = ink.minY() - stroke, bottom = ink.maxY() + stroke;
    if (bottom - top > area.size.height)
        return {area.midY() - (top + bottom) / 2, area.size.height / (bottom - top), Point{ink.midX(), area.midY()}};
    if (top < area.minY()) return {area.minY() - top, 1, {}};
    if (bottom > area.maxY()) return {area.maxY() - bottom, 1, {}};
    return {};
}

}  // namespace

// How the text lies in a given size: its used size, what to draw and the limits to draw it with.
struct Label::TextBox {
    Size size;
    std::string_view text;
    TextAttributes attributes;
    unsigned options = graphics::kStringDrawingUsesLineFragmentOrigin;
    CGFloat drawHeight = 0;     // 0: no height limit
    bool unwrapped = false;     // one line at its natural width, placed by the label
    int lines = 0;
    CGFloat ascender = 0;
};

Label::Label() : Label(Rect()) {}

Label::Label(const Rect& frame) : View(frame), font_(Font::systemFontOfSize(kDefaultFontSize)) {
    View::setUserInteractionEnabled(false);
    View::setContentMode(ContentMode::Redraw);
}

Label::~Label() = default;

// ---- Properties ----

// Setting what a label already shows changes nothing: its picture is kept (screens that restyle
// themselves set every text and colour again on each change).
void Label::setText(std::string text) {
    if (text == text_ && colorRuns_.empty()) return;
    text_ = std::move(text);
    colorRuns_.clear();
    textChanged();
}

void Label::setAttributedText(std::string text, std::vector<TextColorRun> colorRuns) {
    text_ = std::move(text);
    colorRuns_ = std::move(colorRuns);
    textChanged();
}

void Label::setFont(std::shared_ptr<const Font> font) {
    if (!font) font = Font::systemFontOfSize(kDefaultFontSize);
    if (sameFont(font, font_)) return;
    font_ = std::move(font);
    textChanged();
}

void Label::setTextColor(std::optional<Color> color) {
    if (color == textColor_) return;
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(lines, 0);
    textChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(CGFloat factor) {
    minimumScaleFactor_ = std::clamp<CGFloat>(std::isfinite(factor) ? factor : 0, 0, 1);
    setNeedsDisplay();
}

void Label::setBaselineAdjustment(BaselineAdjustment adjustment) {
    baselineAdjustment_ = adjustment;
    setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> color) {
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void Label::setFallbackInkInsets(const graphics::EdgeInsets& insets) {
    fallbackInkInsets_ = insets;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
    highlightedTextColor_ = std::move(color);
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void Label::textChanged() {
    setNeedsDisplay();
    if (auto parent = superview()) parent->setNeedsLayout();
}

// ---- Layout ----

TextAttributes Label::textAttributes(std::shared_ptr<const Font> font) const {
    TextAttributes attributes;
    attributes.font = std::move(font);
    Color color = textColor_.value_or(Color::black());
    if (highlighted_ && highlightedTextColor_) color = *highlightedTextColor_;
    if (!enabled_) color = color.withAlpha(color.alpha() * kDisabledAlpha);
    attributes.foregroundColor = color;
    attributes.alignment = alignment_;
    attributes.lineBreakMode = lineBreakMode_;
    attributes.colorRuns = colorRuns_;
    return attributes;
}

Label::TextBox Label::layoutText(Size limit, int lines, const std::shared_ptr<const Font>& font) const {
    TextBox box;
    box.attributes = textAttributes(font);
    box.ascender = font->ascender();
    if (text_.empty()) return box;

    if (lines == 1) {
        // One line: the first line of the text, at its natural width when it fits, else cut to
        // the width by the line-break mode (wrapping modes keep the first wrapped line).
        box.text = firstLine(text_);
        TextAttributes natural = box.attributes;
        natural.lineBreakMode = LineBreakMode::Clipping;
        Size size = StringDrawing::sizeWithAttributes(box.text, natural);
        box.lines = 1;
        if (limit.width <= 0 || size.width <= limit.width + 0.01f || lineBreakMode_ == LineBreakMode::Clipping) {
            box.unwrapped = true;
            box.attributes = natural;
            box.size = {limit.width > 0 ? std::min(size.width, limit.width) : size.width, size.height};
        } else {
            box.size = {limit.width, size.height};
            box.drawHeight = size.height * 1.5f;
        }
        return box;
    }

    // Several lines: wrapped by words (or characters); a truncating mode truncates the last line
    // that is shown at its tail.
    box.text = text_;
    const bool truncating = isTruncating(lineBreakMode_);
    box.attributes.lineBreakMode =
        lineBreakMode_ == LineBreakMode::CharWrapping ? LineBreakMode::CharWrapping : LineBreakMode::WordWrapping;
    const CGFloat width = limit.width > 0 ? limit.width : 0;
    Rect full = StringDrawing::boundingRectWithSize(box.text, {width, 0}, box.options, box.attributes);
    int total = std::max(1, StringDrawing::numberOfLines(box.text, width, box.attributes));
    CGFloat lineHeight = full.size.height / static_cast<CGFloat>(total);
    int shown = total;
    if (lines > 0) shown = std::min(shown, lines);
    if (limit.height > 0 && lineHeight > 0) {
        shown = std::min(shown, std::max(1, static_cast<int>(std::floor((limit.height + 0.01f) / lineHeight))));
    }
    box.lines = shown;
    if (shown == total) {
        box.size = full.size;
        return box;
    }
    box.drawHeight = lineHeight * (static_cast<CGFloat>(shown) + 0.5f);
    if (truncating) box.options |= graphics::kStringDrawingTruncatesLastVisibleLine;
    box.size = StringDrawing::boundingRectWithSize(box.text, {width, box.drawHeight}, box.options, box.attributes).size;
    return box;
}

std::shared_ptr<const Font> Label::fontFitting(Size size) const {
    if (!adjustsFontSize_ || text_.empty() || size.width <= 0 || minimumScaleFactor_ <= 0 ||
        minimumScaleFactor_ >= 1) {
        return font_;
    }
    TextAttributes attributes = textAttributes(font_);
    attributes.lineBreakMode = LineBreakMode::Clipping;
    const std::string_view line = firstLine(text_);
    auto fits = [&](const std::shared_ptr<const Font>& font) {
        attributes.font = font;
        if (numberOfLines_ == 1) return StringDrawing::sizeWithAttributes(line, attributes).width <= size.width + 0.01f;
        TextAttributes wrapped = attributes;
        wrapped.lineBreakMode = LineBreakMode::WordWrapping;
        Rect used = StringDrawing::boundingRectWithSize(text_, {size.width, 0},
                                                        graphics::kStringDrawingUsesLineFragmentOrigin, wrapped);
        int lines = StringDrawing::numberOfLines(text_, size.width, wrapped);
        bool linesFit = numberOfLines_ == 0 || lines <= numberOfLines_;
        bool heightFits = size.height <= 0 || used.size.height <= size.height + 0.01f;
        // Wrapping by words, the text fits only with every word whole on its line.
        bool wordsWhole = lineBreakMode_ == LineBreakMode::CharWrapping ||
                          graphics::wordBreaksInside(text_, size.width, wrapped, numberOfLines_).empty();
        return linesFit && heightFits && wordsWhole;
    };
    if (fits(font_)) return font_;

    const CGFloat pointSize = font_->pointSize();
    const CGFloat smallest = pointSize * minimumScaleFactor_;
    const CGFloat step = std::max<CGFloat>(0.25f, pointSize / 64);
    CGFloat start = pointSize - step;
    if (numberOfLines_ == 1) {
        // Widths scale almost linearly with the size: start just above the proportional guess.
        attributes.font = font_;
        CGFloat natural = StringDrawing::sizeWithAttributes(line, attributes).width;
        if (natural > 0) start = std::min(start, pointSize * size.width / natural + step);
    }
    for (CGFloat candidate = start; candidate > smallest; candidate -= step) {
        auto font = font_->fontWithSize(candidate);
        if (fits(font)) return font;
    }
    return font_->fontWithSize(smallest);
}

std::shared_ptr<const Font> Label::fittedFont() const { return fontFitting(bounds().size); }

int Label::displayedLineCount() const {
    Rect b = bounds();
    return layoutText(b.size, numberOfLines_, fontFitting(b.size)).lines;
}

Rect Label::textRectForBounds_limitedToNumberOfLines(const Rect& bounds, int lines) const {
    TextBox box = layoutText(bounds.size, lines, fontFitting(bounds.size));
    return Rect(bounds.origin, ceilSize(box.size));
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return {0, 0};
    Size limit{numberOfLines_ == 1 ? 0 : std::max<CGFloat>(size.width, 0), 0};
    // Several lines at a width: as large as the text the label shows there, shrunk if it shrinks.
    const auto font = numberOfLines_ != 1 && limit.width > 0 ? fontFitting(limit) : font_;
    return ceilSize(layoutText(limit, numberOfLines_, font).size);
}

// ---- Drawing ----

void Label::drawRect(const Rect& rect) {
    (void)rect;
    drawTextInRect(bounds());
}

void Label::drawTextInRect(const Rect& rect) {
    if (text_.empty()) return;
    auto font = fontFitting(rect.size);
    TextBox box = layoutText(rect.size, numberOfLines_, font);

    // Vertically centred; shrunk single-line text keeps its baseline (or top) where the full-size
    // text would have it when the baseline adjustment asks for that.
    CGFloat y = rect.origin.y + (rect.size.height - box.size.height) / 2;
    if (font != font_ && numberOfLines_ == 1 && baselineAdjustment_ != BaselineAdjustment::AlignCenters) {
        TextBox full = layoutText({0, 0}, 1, font_);
        CGFloat fullTop = rect.origin.y + (rect.size.height - full.size.height) / 2;
        y = baselineAdjustment_ == BaselineAdjustment::AlignBaselines ? fullTop + full.ascender - box.ascender
                                                                        : fullTop;
    }

    Rect target;
    if (box.unwrapped) {
        CGFloat x = rect.origin.x;
        if (alignment_ == TextAlignment::Center) x += (rect.size.width - box.size.width) / 2;
        if (alignment_ == TextAlignment::Right) x += rect.size.width - box.size.width;
        target = Rect(x, y, 0, 0);
    } else {
        target = Rect(rect.origin.x, y, rect.size.width, box.drawHeight);
    }
    const InkFit fit = inkShift(box.text, box.attributes, box.options, box.size, box.lines, rect,
                                graphics::insetRect(rect, fallbackInkInsets_), target);
    target = target.offsetBy(0, fit.shift);

    auto context = graphics::getCurrentContext();
    if (!context) return;
    const bool scaled = fit.scale < 1;
    if (scaled) {
        context->saveGState();
        context->translateCTM(fit.anchor.x, fit.anchor.y);
        context->scaleCTM(fit.scale, fit.scale);
        context->translateCTM(-fit.anchor.x, -fit.anchor.y);
    }
    if (shadowColor_) {
        TextAttributes shadow = box.attributes;
        shadow.foregroundColor = *shadowColor_;
        shadow.strokeColor.reset();
        shadow.colorRuns.clear();
        StringDrawing::drawWithRect(*context, box.text, target.offsetBy(shadowOffset_.width, shadowOffset_.height),
                                    box.options, shadow);
    }
    StringDrawing::drawWithRect(*context, box.text, target, box.options, box.attributes);
    if (scaled) context->restoreGState();
}

}  // namespace platform::ui
