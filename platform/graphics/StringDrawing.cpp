#include "platform/graphics/StringDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextPictureCache.h"
#include "platform/graphics/ThaiWords.h"
#include "platform/graphics/WordBreaks.h"

namespace platform::graphics {

namespace {

constexpr double kUnit = PANGO_SCALE;

// The byte offset in UTF-8 text of a position counted in UTF-16 units.
std::size_t utf8OffsetOfUtf16(std::string_view text, std::size_t units) {
    std::size_t i = 0, counted = 0;
    while (i < text.size() && counted < units) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        counted += len == 4 ? 2 : 1;
        i = std::min(text.size(), i + len);
    }
    return i;
}

bool limited(CGFloat v) { return std::isfinite(v) && v > 0 && v < 1e7f; }

// A zero-width space: a break opportunity that draws nothing.
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";

bool hasThai(std::string_view text) {
    // Every Thai character is E0 B8 xx or E0 B9 xx in UTF-8.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xE0 &&
            (static_cast<unsigned char>(text[i + 1]) == 0xB8 || static_cast<unsigned char>(text[i + 1]) == 0xB9)) {
            return true;
        }
    }
    return false;
}

// True for a face whose glyphs are pictures (bitmap or layered colour glyphs, as emoji fonts
// have): they hold no outline, so they are drawn as images.
bool hasColorGlyphs(PangoFont* font) {
    hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
    if (!hb) return false;
    hb_face_t* face = hb_font_get_face(hb);
    return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face);
}

// The glyphs of a run drawn in colour into a bitmap covering their ink, at kColorGlyphScale.
std::optional<TextOutline::ColorGlyphs> renderColorGlyphs(PangoFont* font, PangoGlyphString* glyphs, Point origin) {
    PangoRectangle ink;
    pango_glyph_string_extents(glyphs, font, &ink, nullptr);
    if (ink.width <= 0 || ink.height <= 0) return std::nullopt;
    const double scale = TextOutline::kColorGlyphScale;
    const int width = static_cast<int>(std::ceil(ink.width / kUnit * scale));
    const int height = static_cast<int>(std::ceil(ink.height / kUnit * scale));
    if (!Bitmap::isAcceptableSize(width, height)) return std::nullopt;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_move_to(cr, -ink.x / kUnit, -ink.y / kUnit);
    cairo_set_source_rgb(cr, 0, 0, 0);
    pango_cairo_show_glyph_string(cr, font, glyphs);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto bitmap = Bitmap::createWithPixels(width, height, Bitmap::Format::ARGB32, cairo_image_surface_get_data(surface),
                                           static_cast<std::size_t>(cairo_image_surface_get_stride(surface)));
    cairo_surface_destroy(surface);
    if (!bitmap) return std::nullopt;
    Rect rect(origin.x + static_cast<CGFloat>(ink.x / kUnit), origin.y + static_cast<CGFloat>(ink.y / kUnit),
              static_cast<CGFloat>(width / scale), static_cast<CGFloat>(height / scale));
    return TextOutline::ColorGlyphs{std::move(bitmap), rect};
}

struct ByteRun {
    std::size_t start, end;
    Color color;
};

// One laid-out text: the Pango layout and which of its lines are shown.
class Layout {
public:
    Layout(std::string_view text, CGFloat width, CGFloat height, unsigned options, const TextAttributes& attributes)
        : text_(text), attributes_(attributes) {
        FontRegistry& registry = FontRegistry::shared();
        context_ = registry.createContext();
        layout_ = pango_layout_new(context_);
        std::shared_ptr<const Font> font = attributes.font ? attributes.font : Font::systemFontOfSize(12);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, font->renderFamily().c_str());
        pango_font_description_set_weight(desc, static_cast<PangoWeight>(font->weight()));
        pango_font_description_set_style(desc, font->isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(desc, std::max<double>(font->pointSize(), 0.01) * kUnit);
        pango_layout_set_font_description(layout_, desc);
        pango_font_description_free(desc);
        pointSize_ = font->pointSize();
        shown_ = text_;
        pango_layout_set_text(layout_, shown_.data(), static_cast<int>(shown_.size()));
        pango_layout_set_spacing(layout_, static_cast<int>(attributes.lineSpacing * kUnit));
        applyColorRuns();

        bool fragmentOrigin = options & kStringDrawingUsesLineFragmentOrigin;
        LineBreakMode mode = attributes.lineBreakMode;
        bool truncating = mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingTail ||
                          mode == LineBreakMode::TruncatingMiddle;
        if (fragmentOrigin && limited(width) && mode != LineBreakMode::Clipping) {
            pango_layout_set_width(layout_, static_cast<int>(width * kUnit));
            pango_layout_set_wrap(layout_, mode == LineBreakMode::CharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
            if (truncating) {
                pango_layout_set_ellipsize(layout_, mode == LineBreakMode::TruncatingHead     ? PANGO_ELLIPSIZE_START
                                                    : mode == LineBreakMode::TruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                              : PANGO_ELLIPSIZE_END);
            }
        }
        breakLongThaiWords();
        switch (attributes.alignment) {
        case TextAlignment::Center: pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER); break;
        case TextAlignment::Right: pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT); break;
        case TextAlignment::Justified: pango_layout_set_justify(layout_, TRUE); break;
        default: break;
        }
        if (!fragmentOrigin) baselineShift_ = -font->ascender();

        // Lines that do not fit the height are left out; with truncation the last shown one
        // ends in an ellipsis.
        shownLines_ = pango_layout_get_line_count(layout_);
        if (fragmentOrigin && limited(height)) {
            int fitting = fittingLines(height);
            bool truncateLast = (options & kStringDrawingTruncatesLastVisibleLine) || truncating;
            if (fitting < shownLines_ && truncateLast && pango_layout_get_width(layout_) > 0) {
                // Pango keeps n lines for a height from n to n + 1 line heights; aim between.
                // (Measured before ellipsizing, which would make each paragraph one line.)
                double limit = lineBottom(fitting - 1) + lineBottom(0) / 2;
                pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
                pango_layout_set_height(layout_, static_cast<int>(limit * kUnit));
                shownLines_ = std::min(fitting, pango_layout_get_line_count(layout_));
            } else {
                shownLines_ = fitting;
            }
        }
    }

    ~Layout() {
        g_object_unref(layout_);
        g_object_unref(context_);
    }

    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    int shownLines() const { return shownLines_; }

    // Origin (0, 0) at the first line's top left (or the baseline without line fragment origin).
    Rect usedRect() const {
        double widest = 0, bottom = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(layout_);
        for (int i = 0; i < shownLines_; ++i) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            widest = std::max(widest, logical.width / kUnit);
            bottom = (logical.y + logical.height) / kUnit;
            if (!pango_layout_iter_next_line(iter)) break;
        }
        pango_layout_iter_free(iter);
        return Rect(0, baselineShift_, static_cast<CGFloat>(widest), static_cast<CGFloat>(bottom));
    }

    TextOutline outline(Point origin) const {
        TextOutline result;
        result.usedRect = usedRect();
        result.lineCount = shownLines_;
        result.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout_);
        // An unbounded surface: cairo leaves out glyphs that fall outside a bounded target, and
        // the outline must hold every glyph wherever the text stands.
        cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
        cairo_t* cr = cairo_create(scratch);
        PangoLayoutIter* iter = pango_layout_get_iter(layout_);
        for (int i = 0; i < shownLines_; ++i) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            double baseline = pango_layout_iter_get_baseline(iter) / kUnit;
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            double x = logical.x / kUnit;
            for (GSList* node = line->runs; node; node = node->next) {
                auto* run = static_cast<PangoGlyphItem*>(node->data);
                Point runOrigin{static_cast<CGFloat>(origin.x + x),
                                static_cast<CGFloat>(origin.y + baselineShift_ + baseline)};
                x += pango_glyph_string_get_width(run->glyphs) / kUnit;
                if (hasColorGlyphs(run->item->analysis.font)) {
                    if (auto glyphs = renderColorGlyphs(run->item->analysis.font, run->glyphs, runOrigin)) {
                        result.colorGlyphs.push_back(std::move(*glyphs));
                    }
                    continue;
                }
                cairo_new_path(cr);
                cairo_move_to(cr, runOrigin.x, runOrigin.y);
                pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
                addPiece(result, cr, colorAt(static_cast<std::size_t>(run->item->offset)));
            }
            if (!pango_layout_iter_next_line(iter)) break;
        }
        pango_layout_iter_free(iter);
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
        return result;
    }

    CGFloat pointSize() const { return pointSize_; }

    // The byte offsets in the given text where one of the lines after the first starts inside a
    // word (see WordBreaks.h); only the breaks ending the first maxLines lines
    // when maxLines > 0.
    std::vector<std::size_t> wordBreaksInside(int maxLines) const {
        std::vector<std::size_t> breaks;
        const char* text = shown_.c_str();
        int index = 0;
        for (GSList* node = pango_layout_get_lines_readonly(layout_); node; node = node->next, ++index) {
            if (maxLines > 0 && index > maxLines) break;
            auto* line = static_cast<PangoLayoutLine*>(node->data);
            if (index == 0 || line->is_paragraph_start || line->start_index <= 0) continue;
            const char* at = text + line->start_index;
            const gunichar before = g_utf8_get_char(g_utf8_prev_char(at));
            const gunichar after = g_utf8_get_char(at);
            if (isWordLetter(before) && isWordLetter(after) && spacesSeparateWords(before) && spacesSeparateWords(after)) {
                breaks.push_back(givenOffset(static_cast<std::size_t>(line->start_index)));
            }
        }
        return breaks;
    }

private:
    static bool isWordLetter(gunichar c) {
        return g_unichar_isalnum(c) || g_unichar_ismark(c) || c == '\'' || c == 0x2019;
    }

    // Scripts written without spaces between words break between letters by their own rules.
    static bool spacesSeparateWords(gunichar c) {
        switch (g_unichar_get_script(c)) {
            case G_UNICODE_SCRIPT_HAN:
            case G_UNICODE_SCRIPT_HIRAGANA:
            case G_UNICODE_SCRIPT_KATAKANA:
            case G_UNICODE_SCRIPT_BOPOMOFO:
            case G_UNICODE_SCRIPT_THAI:
            case G_UNICODE_SCRIPT_LAO:
            case G_UNICODE_SCRIPT_KHMER:
            case G_UNICODE_SCRIPT_MYANMAR: return false;
            default: return true;
        }
    }

    // A byte offset in the shown text as an offset in the given text (the breaks put in Thai
    // words before it taken out).
    std::size_t givenOffset(std::size_t shown) const {
        std::size_t before = 0;
        for (std::size_t k = 0; k < spaces_.size(); ++k) before += spaces_[k] + k * kZeroWidthSpace.size() < shown ? 1 : 0;
        return shown - before * kZeroWidthSpace.size();
    }

    // A Thai word too long for its line is broken between the dictionary words it is made of
    // (ThaiWords): Pango's Thai breaker keeps a compound word whole and, with no break left in
    // it, would cut it between any two letters. A zero-width space is put at each place the word
    // may be broken; words of other scripts still break between letters when they must, as the
    // phone's do.
    void breakLongThaiWords() {
        if (pango_layout_get_width(layout_) <= 0 || pango_layout_get_wrap(layout_) == PANGO_WRAP_CHAR ||
            !hasThai(text_)) {
            return;
        }
        // Breaking one word moves the lines after it: a later word may need it in its turn.
        for (int pass = 0; pass < 4; ++pass) {
            std::vector<std::size_t> cuts = cutsInLongThaiWords();
            if (cuts.empty()) return;
            std::string shown;
            shown.reserve(shown_.size() + cuts.size() * kZeroWidthSpace.size());
            std::vector<std::size_t> spaces;
            std::size_t from = 0, earlier = 0;
            for (std::size_t cut : cuts) {
                shown.append(shown_, from, cut - from);
                shown.append(kZeroWidthSpace);
                from = cut;
                // The cut in the given text's offsets: less the spaces put in before it (the k-th
                // space of spaces_ stands at its offset plus k spaces in the shown text).
                while (earlier < spaces_.size() && spaces_[earlier] + earlier * kZeroWidthSpace.size() < cut) ++earlier;
                spaces.push_back(cut - earlier * kZeroWidthSpace.size());
            }
            shown.append(shown_, from, std::string::npos);
            spaces_.insert(spaces_.end(), spaces.begin(), spaces.end());
            std::sort(spaces_.begin(), spaces_.end());
            shown_ = std::move(shown);
            pango_layout_set_text(layout_, shown_.data(), static_cast<int>(shown_.size()));
            applyColorRuns();
        }
    }

    // The byte offsets in the shown text, in order, where a Thai word that Pango cut between
    // letters (a line starting where no break is allowed) may be broken between its words.
    std::vector<std::size_t> cutsInLongThaiWords() const {
        std::vector<std::size_t> cuts;
        int count = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
        const char* text = shown_.c_str();
        long lastStart = -1;
        for (GSList* node = pango_layout_get_lines_readonly(layout_); node; node = node->next) {
            auto* line = static_cast<PangoLayoutLine*>(node->data);
            if (line->start_index <= 0 || line->is_paragraph_start) continue;
            const long at = g_utf8_pointer_to_offset(text, text + line->start_index);
            if (at <= 0 || at >= count || attrs[at].is_line_break) continue;
            // The word around the cut: from the break before it to the break after it.
            long start = at, end = at;
            while (start > 0 && !attrs[start].is_line_break) --start;
            while (end < count - 1 && !attrs[end].is_line_break) ++end;
            if (start == lastStart) continue;
            lastStart = start;
            const char* first = g_utf8_offset_to_pointer(text, start);
            std::u32string word;
            for (const char* p = first; p < g_utf8_offset_to_pointer(text, end); p = g_utf8_next_char(p)) {
                word.push_back(static_cast<char32_t>(g_utf8_get_char(p)));
            }
            while (!word.empty() && g_unichar_isspace(static_cast<gunichar>(word.back()))) word.pop_back();
            if (word.empty() || !std::all_of(word.begin(), word.end(), ThaiWords::isThaiLetter)) continue;
            for (std::size_t inner : ThaiWords::innerBreaks(word)) {
                cuts.push_back(static_cast<std::size_t>(g_utf8_offset_to_pointer(first, static_cast<long>(inner)) - text));
            }
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        return cuts;
    }

    // A byte offset in the given text as an offset in the shown text.
    std::size_t shownOffset(std::size_t offset) const {
        std::size_t before = 0;
        for (std::size_t space : spaces_) before += space < offset ? 1 : 0;
        return offset + before * kZeroWidthSpace.size();
    }

    double lineBottom(int index) const {
        PangoLayoutIter* iter = pango_layout_get_iter(layout_);
        for (int i = 0; i < index && pango_layout_iter_next_line(iter); ++i) {
        }
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        pango_layout_iter_free(iter);
        return (logical.y + logical.height) / kUnit;
    }

    int fittingLines(double height) const {
        int total = pango_layout_get_line_count(layout_);
        int fitting = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(layout_);
        for (int i = 0; i < total; ++i) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            if ((logical.y + logical.height) / kUnit > height + 0.01) break;
            ++fitting;
            if (!pango_layout_iter_next_line(iter)) break;
        }
        pango_layout_iter_free(iter);
        return std::max(1, fitting);
    }

    void applyColorRuns() {
        byteRuns_.clear();
        Color base = attributes_.foregroundColor.value_or(Color::black());
        PangoAttrList* list = pango_attr_list_new();
        // A word too long for its line is broken between characters with no hyphen added, as the
        // phone's text does ("Vignett" + "e", not "Vignett-" + "e").
        pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
        for (const TextColorRun& run : attributes_.colorRuns) {
            std::size_t start = shownOffset(utf8OffsetOfUtf16(text_, run.location));
            std::size_t end = shownOffset(utf8OffsetOfUtf16(text_, run.location + run.length));
            if (end <= start) continue;
            byteRuns_.push_back({start, end, run.color});
            // A distinct attribute per run makes Pango split its runs at these boundaries.
            PangoAttribute* attr = pango_attr_foreground_new(static_cast<guint16>(run.color.red() * 65535),
                                                             static_cast<guint16>(run.color.green() * 65535),
                                                             static_cast<guint16>(run.color.blue() * 65535));
            attr->start_index = static_cast<guint>(start);
            attr->end_index = static_cast<guint>(end);
            pango_attr_list_insert(list, attr);
        }
        pango_layout_set_attributes(layout_, list);
        pango_attr_list_unref(list);
        baseColor_ = base;
    }

    Color colorAt(std::size_t byteOffset) const {
        Color color = baseColor_;
        for (const ByteRun& run : byteRuns_) {
            if (byteOffset >= run.start && byteOffset < run.end) color = run.color;
        }
        return color;
    }

    static void addPiece(TextOutline& outline, cairo_t* cr, const Color& color) {
        cairo_path_t* path = cairo_copy_path(cr);
        Path converted;
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            cairo_path_data_t* d = &path->data[i];
            auto pt = [&](int k) {
                return Point{static_cast<CGFloat>(d[k].point.x), static_cast<CGFloat>(d[k].point.y)};
            };
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO: converted.moveTo(pt(1)); break;
            case CAIRO_PATH_LINE_TO: converted.lineTo(pt(1)); break;
            case CAIRO_PATH_CURVE_TO: converted.curveTo(pt(3), pt(1), pt(2)); break;
            case CAIRO_PATH_CLOSE_PATH: converted.closePath(); break;
            }
        }
        cairo_path_destroy(path);
        if (converted.isEmpty()) return;
        for (auto& piece : outline.pieces) {
            if (piece.color == color) {
                piece.path.appendPath(converted);
                return;
            }
        }
        outline.pieces.push_back({std::move(converted), color});
    }

    std::string text_;
    std::string shown_;                // the text laid out: text_ with the breaks put in Thai words
    std::vector<std::size_t> spaces_;  // where those breaks stand, as byte offsets in text_
    TextAttributes attributes_;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
    std::vector<ByteRun> byteRuns_;
    Color baseColor_;
    CGFloat baselineShift_ = 0;
    CGFloat pointSize_ = 12;
    int shownLines_ = 0;
};

void drawOutline(BitmapContext& context, const TextOutline& outline, const TextAttributes& attributes,
                 CGFloat pointSize) {
    bool stroke = attributes.strokeWidth != 0;
    bool fill = attributes.strokeWidth <= 0;
    CGFloat strokeWidth = std::fabs(attributes.strokeWidth) / 100 * pointSize;
    for (const TextOutline::Piece& piece : outline.pieces) {
        context.saveGState();
        if (fill) {
            context.setFillColor(piece.color);
            context.fillPath(piece.path, FillRule::NonZero);
        }
        if (stroke && strokeWidth > 0) {
            Path edge = piece.path;
            edge.setLineWidth(strokeWidth);
            edge.setLineJoinStyle(LineJoin::Round);
            context.setStrokeColor(attributes.strokeColor.value_or(piece.color));
            context.strokePath(edge);
        }
        context.restoreGState();
    }
    if (fill) {
        StringDrawing::drawColorGlyphs(context, outline, attributes.foregroundColor.value_or(Color::black()).alpha());
    }
}

// ---- Outlined text through kept pictures ----

template <class T>
void put(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putColor(std::string& key, const Color& color) {
    put(key, color.red());
    put(key, color.green());
    put(key, color.blue());
    put(key, color.alpha());
}

void putOptionalColor(std::string& key, const std::optional<Color>& color) {
    put(key, color.has_value());
    if (color) putColor(key, *color);
}

bool hasPatternColor(const TextAttributes& attributes) {
    if (attributes.foregroundColor && attributes.foregroundColor->isPattern()) return true;
    if (attributes.strokeColor && attributes.strokeColor->isPattern()) return true;
    for (const TextColorRun& run : attributes.colorRuns) {
        if (run.color.isPattern()) return true;
    }
    return false;
}

// Everything the pixels of the text's picture depend on but the origin's whole device pixel.
std::string pictureKey(std::string_view text, const Rect& rect, unsigned options, const TextAttributes& attributes,
                       const AffineTransform& ctm, float fractionX, float fractionY) {
    std::string key;
    key.reserve(text.size() + 128);
    put(key, FontRegistry::shared().generation());
    put(key, text.size());
    key.append(text);
    put(key, rect.size.width);
    put(key, rect.size.height);
    put(key, options);
    const std::shared_ptr<const Font>& font = attributes.font;
    put(key, font != nullptr);
    if (font) {
        put(key, font->renderFamily().size());
        key.append(font->renderFamily());
        put(key, font->weight());
        put(key, font->isItalic());
        put(key, font->pointSize());
        put(key, font->ascender());
    }
    putOptionalColor(key, attributes.foregroundColor);
    putOptionalColor(key, attributes.strokeColor);
    put(key, attributes.strokeWidth);
    put(key, attributes.alignment);
    put(key, attributes.lineBreakMode);
    put(key, attributes.lineSpacing);
    put(key, attributes.colorRuns.size());
    for (const TextColorRun& run : attributes.colorRuns) {
        put(key, run.location);
        put(key, run.length);
        putColor(key, run.color);
    }
    put(key, ctm.a);
    put(key, ctm.d);
    put(key, fractionX);
    put(key, fractionY);
    return key;
}

// The outline drawn into a picture of the destination's device pixels (rows from the top; the
// destination is `height` pixels high and maps user space by ctm, read in its y-up pixels) whose
// origin pixel is (originX, originY). nullopt when nothing would be drawn or the picture would
// be unreasonably large.
std::optional<TextPictureCache::Picture> makePicture(const TextOutline& shape, const TextAttributes& attributes,
                                                     CGFloat pointSize, const AffineTransform& ctm, double height,
                                                     double originX, double originY) {
    Rect bounds = Rect::null();
    for (const TextOutline::Piece& piece : shape.pieces) bounds = bounds.unionWith(piece.path.boundingBox());
    if (bounds.isNull() || bounds.isEmpty()) return std::nullopt;
    const double grow = std::fabs(attributes.strokeWidth) / 100 * pointSize / 2;
    const double xs[] = {ctm.a * (bounds.minX() - grow) + ctm.tx, ctm.a * (bounds.maxX() + grow) + ctm.tx};
    const double ys[] = {height - (ctm.d * (bounds.minY() - grow) + ctm.ty),
                         height - (ctm.d * (bounds.maxY() + grow) + ctm.ty)};
    const double x0 = std::floor(std::min(xs[0], xs[1])) - 2, x1 = std::ceil(std::max(xs[0], xs[1])) + 2;
    const double y0 = std::floor(std::min(ys[0], ys[1])) - 2, y1 = std::ceil(std::max(ys[0], ys[1])) + 2;
    const double width = x1 - x0, tall = y1 - y0;
    if (!(width > 0 && tall > 0 && width * tall <= 4e6)) return std::nullopt;
    auto picture = BitmapContext::create(static_cast<int>(width), static_cast<int>(tall));
    if (!picture) return std::nullopt;
    // The destination's device space moved by (x0, y0) pixels, read in the picture's y-up pixels.
    picture->concatCTM(AffineTransform{ctm.a, 0, 0, ctm.d, static_cast<CGFloat>(ctm.tx - x0),
                                       static_cast<CGFloat>(ctm.ty + y0 + tall - height)});
    drawOutline(*picture, shape, attributes, pointSize);
    auto pixels = picture->makeImage();
    if (!pixels) return std::nullopt;
    return TextPictureCache::Picture{std::move(pixels), static_cast<int>(x0 - originX), static_cast<int>(y0 - originY)};
}

// Stroked text drawn through a kept picture of it; false when this context's state or the
// text's colours need the text drawn directly.
bool drawThroughPicture(BitmapContext& context, std::string_view text, const Rect& rect, unsigned options,
                        const TextAttributes& attributes) {
    if (!context.acceptsDevicePictures() || hasPatternColor(attributes)) return false;
    const AffineTransform ctm = context.getCTM();
    if (ctm.b != 0 || ctm.c != 0 || !std::isfinite(ctm.a) || !std::isfinite(ctm.d) || ctm.a == 0 || ctm.d == 0) {
        return false;
    }
    const double height = context.height();
    const double x = double(ctm.a) * rect.origin.x + ctm.tx;
    const double y = height - (double(ctm.d) * rect.origin.y + ctm.ty);
    if (!(std::fabs(x) < 1e7 && std::fabs(y) < 1e7)) return false;
    const double originX = std::floor(x), originY = std::floor(y);
    const std::string key = pictureKey(text, rect, options, attributes, ctm, static_cast<float>(x - originX),
                                       static_cast<float>(y - originY));
    TextPictureCache& cache = TextPictureCache::shared();
    std::optional<TextPictureCache::Picture> picture = cache.find(key);
    if (!picture) {
        const TextOutline shape = StringDrawing::outline(text, rect, options, attributes);
        const CGFloat pointSize = attributes.font ? attributes.font->pointSize() : 12;
        // Colour glyphs are laid over with the context's own image settings: drawn directly.
        if (shape.colorGlyphs.empty()) picture = makePicture(shape, attributes, pointSize, ctm, height, originX, originY);
        if (!picture) {
            drawOutline(context, shape, attributes, pointSize);
            return true;
        }
        cache.insert(key, *picture);
    }
    context.drawDevicePicture(*picture->pixels, static_cast<int>(originX) + picture->offsetX,
                              static_cast<int>(originY) + picture->offsetY);
    return true;
}

}  // namespace

void StringDrawing::drawColorGlyphs(BitmapContext& context, const TextOutline& outline, CGFloat alpha) {
    if (outline.colorGlyphs.empty() || !(alpha > 0)) return;
    context.saveGState();
    // A glyph picture is a rectangle: copying it would wipe whatever its transparent corners
    // cover, so a copy pass lays it over instead (under the glyph itself the two agree).
    if (context.blendMode() == BlendMode::Copy) context.setBlendMode(BlendMode::Normal);
    context.setAlpha(alpha);
    // drawImage places bitmaps upright in y-up space; text coordinates here run downwards
    // whenever the device matrix flips y (image contexts, or callers' own flips).
    const bool yDown = context.getCTM().d < 0;
    for (const TextOutline::ColorGlyphs& glyphs : outline.colorGlyphs) {
        if (!glyphs.bitmap) continue;
        if (yDown) {
            context.saveGState();
            context.translateCTM(glyphs.rect.origin.x, glyphs.rect.origin.y + glyphs.rect.size.height);
            context.scaleCTM(1, -1);
            context.drawImage(Rect(0, 0, glyphs.rect.size.width, glyphs.rect.size.height), *glyphs.bitmap);
            context.restoreGState();
        } else {
            context.drawImage(glyphs.rect, *glyphs.bitmap);
        }
    }
    context.restoreGState();
}

Size StringDrawing::sizeWithAttributes(std::string_view text, const TextAttributes& attributes) {
    auto guard = FontRegistry::shared().lock();
    Layout layout(text, 0, 0, kStringDrawingUsesLineFragmentOrigin, attributes);
    return layout.usedRect().size;
}

Rect StringDrawing::boundingRectWithSize(std::string_view text, Size size, unsigned options,
                                         const TextAttributes& attributes) {
    auto guard = FontRegistry::shared().lock();
    Layout layout(text, size.width, size.height, options, attributes);
    return layout.usedRect();
}

int StringDrawing::numberOfLines(std::string_view text, CGFloat width, const TextAttributes& attributes) {
    auto guard = FontRegistry::shared().lock();
    Layout layout(text, width, 0, kStringDrawingUsesLineFragmentOrigin, attributes);
    return layout.shownLines();
}

std::vector<std::size_t> wordBreaksInside(std::string_view text, CGFloat width, const TextAttributes& attributes,
                                          int maxLines) {
    auto guard = FontRegistry::shared().lock();
    Layout layout(text, width, 0, kStringDrawingUsesLineFragmentOrigin, attributes);
    return layout.wordBreaksInside(maxLines);
}

TextOutline StringDrawing::outline(std::string_view text, const Rect& rect, unsigned options,
                                   const TextAttributes& attributes) {
    auto guard = FontRegistry::shared().lock();
    Layout layout(text, rect.size.width, rect.size.height, options, attributes);
    return layout.outline(rect.origin);
}

void StringDrawing::drawAtPoint(std::string_view text, Point point, const TextAttributes& attributes) {
    drawWithRect(text, Rect(point, Size{0, 0}), kStringDrawingUsesLineFragmentOrigin, attributes);
}

void StringDrawing::drawInRect(std::string_view text, const Rect& rect, const TextAttributes& attributes) {
    drawWithRect(text, rect, kStringDrawingUsesLineFragmentOrigin, attributes);
}

void StringDrawing::drawWithRect(std::string_view text, const Rect& rect, unsigned options,
                                 const TextAttributes& attributes) {
    std::shared_ptr<BitmapContext> context = getCurrentContext();
    if (context) drawWithRect(*context, text, rect, options, attributes);
}

void StringDrawing::drawWithRect(BitmapContext& context, std::string_view text, const Rect& rect, unsigned options,
                                 const TextAttributes& attributes) {
    // Stroking is the costly part of outlined text; such text is drawn once and then laid over.
    if (attributes.strokeWidth != 0 && drawThroughPicture(context, text, rect, options, attributes)) return;
    TextOutline shape = outline(text, rect, options, attributes);
    CGFloat pointSize = attributes.font ? attributes.font->pointSize() : 12;
    drawOutline(context, shape, attributes, pointSize);
}

}  // namespace platform::graphics
