// The outlined-text label against a reference drawn with Cairo and Pango directly, and its copy.
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/Screenshot.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::OutlinedLabel;

namespace {

// The label's bounds, the reference surface and the screenshot all use this size at scale 1, so a
// point is a pixel and the index y * kWidth + x names the same spot in both pictures.
constexpr int kWidth = 160, kHeight = 60;

// The label's text as Cairo and Pango draw it: one line centred in the bounds (by its logical
// extents), its glyph path filled in the fill colour and then stroked with the width in the
// stroke colour (round joins), on a transparent surface. Premultiplied ARGB32.
std::vector<std::uint32_t> reference(const std::string& text, const Font& font, Color fill,
                                     std::optional<Color> stroke, double strokeWidth) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    {
        // The guard is held to the end of this block, so the context, the layout, the glyph path
        // and both g_object_unref calls stay under the font registry's lock. Reading the pixels
        // needs only Cairo and happens after it is released.
        auto guard = platform::graphics::FontRegistry::shared().lock();
        PangoContext* context = platform::graphics::FontRegistry::shared().createContext();
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, font.renderFamily().c_str());
        pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.weight()));
        // An absolute size is in device units times PANGO_SCALE (1024), so 28 becomes 28672 and is
        // not scaled by the font map's resolution, as pango_font_description_set_size would be.
        pango_font_description_set_absolute_size(desc, font.pointSize() * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        // The layout has taken its own copy of the description, so it can be freed here.
        pango_font_description_free(desc);
        pango_layout_set_text(layout, text.c_str(), -1);
        PangoRectangle logical;
        // Extents come in Pango units. Dividing them as doubles keeps the fractions, so the
        // centring below is not rounded to whole pixels.
        pango_layout_get_extents(layout, nullptr, &logical);
        const double w = static_cast<double>(logical.width) / PANGO_SCALE;
        const double h = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        // The line path starts at the current point, which is the left end of the baseline and not
        // the top corner, so the baseline is added to the centred top. With h = 40 and a baseline
        // of 30, the top is (60 - 40) / 2 = 10 and y becomes 40.
        cairo_move_to(cr, (kWidth - w) / 2, (kHeight - h) / 2 + baseline);
        // The line belongs to the layout: it is not released here and must not be used after the
        // layout is unreferenced.
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        pango_cairo_layout_line_path(cr, line);
        cairo_set_source_rgba(cr, fill.red(), fill.green(), fill.blue(), fill.alpha());
        // Preserving the path lets the stroke below reuse it; plain cairo_fill would clear it and
        // leave nothing to stroke.
        cairo_fill_preserve(cr);
        if (stroke) {
            cairo_set_line_width(cr, strokeWidth);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_source_rgba(cr, stroke->red(), stroke->green(), stroke->blue(), stroke->alpha());
            // A stroke is centred on the path, so a width of 3 covers 1.5 pixels inside the glyph
            // edge and 1.5 outside. Stroking after filling puts the inner half on top of the fill.
            cairo_stroke(cr);
        }
        g_object_unref(layout);
        g_object_unref(context);
    }
    // Cairo requires a flush before the surface's memory is read directly, so that pending drawing
    // has reached it.
    cairo_surface_flush(surface);
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    // The stride counts bytes and may include padding, so rows are stepped on the byte pointer and
    // cast to 32-bit pixels only afterwards. The vector itself is packed, with kWidth pixels to a
    // row.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * kWidth + x] = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
}

// The settings mirror reference(): a clear background for its transparent surface, centred text
// and a white fill. The outline is left as constructed, so a test that compares pictures has to
// set it.
std::shared_ptr<OutlinedLabel> makeLabel(const std::string& text) {
    auto label = std::make_shared<OutlinedLabel>(Rect{0, 0, kWidth, kHeight});
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setFont(Font::boldSystemFontOfSize(28));
    label->setText(text);
    label->setTextColor(Color::whiteColor());
    return label;
}

// A small largest difference proves little if both pictures are empty, so the inked count goes
// with it to show that the reference drew something.
struct Difference {
    int largest = 0;  // of any channel, 0..255
    int inked = 0;    // pixels with any ink in the reference
};

Difference compare(const OutlinedLabel& label, const std::vector<std::uint32_t>& expected) {
    platform::ui::Screenshot::Options options;
    options.size = platform::graphics::Size{kWidth, kHeight};
    options.scale = 1;
    auto image = platform::ui::Screenshot::imageOfLayer(*label.layer(), options);
    Difference result;
    // Without an image, the result fails both checks of the fill and outline test: 255 is over the
    // tolerance and 0 is not over 200.
    if (!image) return {255, 0};
    const auto& bitmap = image->CGImage();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t got = bitmap->pixelAt(x, y), want = expected[y * kWidth + x];
            // The top byte of an ARGB32 pixel is its alpha, so even a faint antialiased edge
            // counts as ink.
            if (want >> 24) ++result.inked;
            // Shifts 0, 8, 16 and 24 pick blue, green, red and alpha. The casts to int come before
            // the subtraction because unsigned values would wrap: 0x10 - 0x20 has to give -16, and
            // so a difference of 16.
            for (int shift = 0; shift < 32; shift += 8)
                result.largest = std::max(result.largest, std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                                                   static_cast<int>((want >> shift) & 0xFF)));
        }
    return result;
}

// Tolerance: the label lays the text out through the platform's layout and moves its glyph
// outlines into the bitmap context, the reference draws Pango's path in place; both end in
// Cairo's rasteriser, so only rounding in the coordinates may differ (a few levels at edges).
constexpr int kTolerance = 24;

TEST(OutlinedLabelTest, DrawsFillThenOutlineLikeCairoAndPango) {
    struct Row {
        const char* name;
        std::optional<Color> outline;
        float width;
    } rows[] = {
        {"red outline, 3 points", Color::rgb(1, 0, 0), 3},
        {"default outline", OutlinedLabel::defaultOutlineColor(), OutlinedLabel::kDefaultOutlineWidth},
        {"no outline", std::nullopt, 0},
    };
    // Each row builds its own label and passes the same outline and width to the label and to the
    // reference, so no setting carries over from the row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto label = makeLabel("Shop Ag");
        label->setOutlineColor(row.outline);
        label->setOutlineWidth(row.width);
        // Taking the font from the label gives both drawings the same family, weight and size.
        const auto expected = reference("Shop Ag", *label->font(), Color::whiteColor(), row.outline, row.width);
        const Difference difference = compare(*label, expected);
        EXPECT_GT(difference.inked, 200);
        EXPECT_LE(difference.largest, kTolerance);
    }
}

TEST(OutlinedLabelTest, OutlineChangesThePicture) {
    // Guards the comparison above: the outlined text is not the plain text.
    auto label = makeLabel("Shop Ag");
    label->setOutlineColor(Color::rgb(1, 0, 0));
    label->setOutlineWidth(3);
    const auto plain = reference("Shop Ag", *label->font(), Color::whiteColor(), std::nullopt, 0);
    // Where the red stroke covers white fill, green and blue drop from 255 to 0, and outside the
    // glyph alpha rises from 0 to 255. The limit of 200 is far above kTolerance, so rounding at
    // the edges cannot satisfy it.
    EXPECT_GT(compare(*label, plain).largest, 200);
}

TEST(OutlinedLabelTest, CopyTakesTheLookButNotTheOutline) {
    auto label = makeLabel("Camera");
    label->setFrame({10, 20, 100, 20});
    label->setLineBreakMode(platform::ui::LineBreakMode::CharWrapping);
    label->setTextInsets({1, 2, 3, 4});
    label->setClipsToBounds(true);
    label->setBackgroundColor(Color::rgb(0, 0, 1));
    label->setContentMode(platform::ui::ContentMode::Top);
    label->setShadowColor(Color::rgb(0, 1, 0));
    label->setShadowOffset({2, 3});
    label->setShadowBlur(4);
    // The layer's shadow differs in every value from the label's own text shadow set above, such
    // as offset 5, 6 against 2, 3, so a copy that mixed up the two would fail below.
    label->layer()->setShadowColor(Color::rgb(1, 1, 0));
    label->layer()->setShadowOffset({5, 6});
    label->layer()->setShadowRadius(7);
    label->layer()->setShadowOpacity(0.5f);
    label->setOutlineColor(Color::rgb(1, 0, 0));
    label->setOutlineWidth(5);

    auto copy = OutlinedLabel::copyLabel(*label);
    // The assertion ends the test on a null copy, before the checks below dereference it.
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, label);
    EXPECT_EQ(copy->frame(), label->frame());
    EXPECT_EQ(copy->bounds(), label->bounds());
    EXPECT_EQ(copy->text(), "Camera");
    EXPECT_EQ(copy->font(), label->font());
    EXPECT_EQ(copy->textColor(), label->textColor());
    EXPECT_EQ(copy->backgroundColor(), label->backgroundColor());
    EXPECT_EQ(copy->textAlignment(), platform::ui::TextAlignment::Center);
    EXPECT_EQ(copy->lineBreakMode(), platform::ui::LineBreakMode::CharWrapping);
    EXPECT_EQ(copy->textInsets(), (platform::graphics::EdgeInsets{1, 2, 3, 4}));
    EXPECT_TRUE(copy->clipsToBounds());
    EXPECT_EQ(copy->contentMode(), platform::ui::ContentMode::Top);
    EXPECT_EQ(copy->shadowColor(), label->shadowColor());
    EXPECT_EQ(copy->shadowOffset(), label->shadowOffset());
    EXPECT_FLOAT_EQ(copy->shadowBlur(), 4);
    EXPECT_EQ(copy->layer()->shadowColor(), label->layer()->shadowColor());
    EXPECT_EQ(copy->layer()->shadowOffset(), label->layer()->shadowOffset());
    EXPECT_FLOAT_EQ(copy->layer()->shadowRadius(), 7);
    EXPECT_FLOAT_EQ(copy->layer()->shadowOpacity(), 0.5f);
    // The outline stays at the component's defaults.
    EXPECT_EQ(copy->outlineColor(), OutlinedLabel::defaultOutlineColor());
    EXPECT_FLOAT_EQ(copy->outlineWidth(), OutlinedLabel::kDefaultOutlineWidth);
}

// A screen that restyles itself sets every text, font and colour again: what is already shown
// keeps the label's picture; a real change asks for a new drawing and shows in it.
TEST(OutlinedLabelTest, SettingWhatItShowsAgainKeepsTheDrawing) {
    // For each property, `same` must repeat the value that the loop below gives the label, and
    // `changed` must set another. For the outline width these are 3 and 1. Changing the setup
    // means changing `same` with it.
    struct Case {
        const char* what;
        std::function<void(OutlinedLabel&)> same;
        std::function<void(OutlinedLabel&)> changed;
    };
    const Case cases[] = {
        {"text", [](OutlinedLabel& l) { l.setText("Camera"); }, [](OutlinedLabel& l) { l.setText("Album"); }},
        {"font", [](OutlinedLabel& l) { l.setFont(Font::boldSystemFontOfSize(40)); },
         [](OutlinedLabel& l) { l.setFont(Font::boldSystemFontOfSize(32)); }},
        {"text colour", [](OutlinedLabel& l) { l.setTextColor(Color::rgb(0.2f, 0.4f, 0.9f)); },
         [](OutlinedLabel& l) { l.setTextColor(Color::rgb(0.9f, 0.4f, 0.2f)); }},
        {"outline colour", [](OutlinedLabel& l) { l.setOutlineColor(Color::rgb(1, 1, 1)); },
         [](OutlinedLabel& l) { l.setOutlineColor(Color::rgb(0, 0, 0)); }},
        {"outline width", [](OutlinedLabel& l) { l.setOutlineWidth(3); }, [](OutlinedLabel& l) { l.setOutlineWidth(1); }},
    };
    auto draw = [](OutlinedLabel& label) {
        platform::ui::Screenshot::Options options;
        options.size = platform::graphics::Size{kWidth, kHeight};
        options.scale = 1;
        return platform::ui::Screenshot::imageOfLayer(*label.layer(), options)->CGImage();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto label = std::make_shared<OutlinedLabel>(Rect(0, 0, kWidth, kHeight));
        label->setText("Camera");
        // Stems wider than the 3-point outline, half of which lies over the fill: the fill shows.
        label->setFont(Font::boldSystemFontOfSize(40));
        label->setTextColor(Color::rgb(0.2f, 0.4f, 0.9f));
        label->setOutlineColor(Color::rgb(1, 1, 1));
        label->setOutlineWidth(3);
        auto before = draw(*label);
        // Displaying now leaves no drawing pending, so a flag seen after `same` can only come from
        // that setter.
        label->layer()->display();
        c.same(*label);
        EXPECT_FALSE(label->layer()->needsDisplay());
        // This has to follow the check of `same`: once the value has changed, setting the old one
        // again would itself be a change.
        c.changed(*label);
        EXPECT_TRUE(label->layer()->needsDisplay());
        auto after = draw(*label);
        // Both bitmaps are drawn at the same size and scale, so one data size serves for both, and
        // a single differing byte is enough.
        EXPECT_NE(std::memcmp(before->data(), after->data(), before->dataSize()), 0) << "the change shows";
    }
}

}  // namespace
