// The text stamp renderer: scale choice, re-wrapping, the three passes, the crop rule and real
// fonts (CJK, Thai, colour emoji) drawn without empty boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "decorations/text/SPXTextStampMaker.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

class SPXTextStampMakerTest : public ::testing::Test {
protected:
    // The source image size is static, shared by all makers. Zero means no photo, which puts
    // ordinary text at the 1.3 floor scale unless a test sets another size.
    void SetUp() override { SPXTextStampMaker::setSourceImageSize(Size{0, 0}); }
    void TearDown() override {
        SPXTextStampMaker::setSourceImageSize(Size{0, 0});
        // The language and the pixel limit also outlive a test. A leftover "ar" would hold the
        // next test's text at scale 1, and a leftover low limit would shrink its images.
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        Bitmap::setMaxPixelCount(100'000'000);
    }
    static std::shared_ptr<SPXTextStampMaker> make(const std::string& text, const std::string& font = "HelveticaNeue",
                                                   float size = 24) {
        return SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(text, font, size);
    }
};

// Counts pixels of a bitmap matching a predicate on (a, r, g, b), un-premultiplied.
int countPixels(const Bitmap& bitmap, const std::function<bool(int, int, int, int)>& match) {
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // A pixel packs alpha in the top byte, then red, green and blue, with the colours
            // multiplied by alpha.
            const std::uint32_t p = bitmap.pixelAt(x, y);
            const int a = p >> 24;
            // Clear pixels have no colour to recover, and skipping them keeps the division below
            // from dividing by zero.
            if (a == 0) continue;
            // Dividing by alpha restores the full colour: a channel of 64 at alpha 128 gives 64 *
            // 255 / 128 = 127. The cap holds a channel larger than its alpha to 255.
            auto un = [&](int c) { return std::min(255, c * 255 / a); };
            if (match(a, un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF))) ++count;
        }
    }
    return count;
}

TEST_F(SPXTextStampMakerTest, ExtendedScaleFollowsThePhotoAreaWithinItsBounds) {
    // The probe is made while no photo size is set. Its 1x size is the base from which the photo
    // side below is worked back.
    auto probe = make("Hi");
    const Size one = probe->originalImageSize();
    ASSERT_GT(one.width * one.height, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The source that makes the 1x area half of the photo at 2.5 x 2.5 times.
    const float side = std::sqrt(one.width * one.height * 2 * 2.5f * 2.5f);
    // If the 1x area were 1200, side squared would be 1200 * 2 * 6.25 = 15000. Half of that is
    // 7500, which is 6.25 times the text area, and the square root gives the expected scale of
    // 2.5.
    struct Row {
        const char* note;
        Size source;
        float expected;
    } rows[] = {
        {"no photo yet", {0, 0}, 1.3f},
        {"a small photo stays at the floor", {20, 20}, 1.3f},
        {"4000 x 3000 is far above the cap", {4000, 3000}, 4.0f},
        {"half the photo's area at 2.5x", {side, side}, 2.5f},
        {"not a number", {nan, 3000}, 1.3f},
        {"infinite", {inf, 3000}, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The size goes in before the maker is built, so that the maker's scale is worked out from
        // this row's photo.
        SPXTextStampMaker::setSourceImageSize(row.source);
        auto maker = make("Hi");
        EXPECT_NEAR(maker->extendedFontScale(), row.expected, 0.01f);
        // The scale is already inside the font's point size: 24 points become 31.2 at the floor
        // and 96 at the cap.
        EXPECT_NEAR(maker->font()->pointSize(), 24 * row.expected, 0.05f);
    }
}

TEST_F(SPXTextStampMakerTest, EmojiScriptFontAndArabicRenderAtNominalSize) {
    // With this photo plain text would reach the 4.0 cap, so a scale of 1 in the rows below can
    // only come from the special cases.
    SPXTextStampMaker::setSourceImageSize(Size{4000, 3000});
    struct Row {
        const char* note;
        std::string text, font;
        std::optional<std::string> language;
    } rows[] = {
        {"surrogate pair", "smile \xF0\x9F\x98\x80", "HelveticaNeue", std::nullopt},
        {"U+2764 in the BMP", "I \xE2\x9D\xA4 you", "HelveticaNeue", std::nullopt},
        {"script font", "Hello", "Zapfino", std::nullopt},
        {"Arabic interface", "Hello", "HelveticaNeue", std::string("ar")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        SPXSettings::setUserLanguage_isSync(row.language, false);
        auto maker = make(row.text, row.font);
        // The flag is also true for the Zapfino and Arabic rows, whose "Hello" has no emoji. It
        // marks text that must stay at nominal size, whatever the cause.
        EXPECT_TRUE(maker->isContainEmojiCharacters());
        EXPECT_FLOAT_EQ(maker->extendedFontScale(), 1.0f);
        EXPECT_FLOAT_EQ(maker->font()->pointSize(), 24);
    }
    // The last row left the interface in Arabic, so the language is changed before the plain case,
    // which shows the same "Hello" scaling to the cap.
    SPXSettings::setUserLanguage_isSync(std::string("en"), false);
    auto plain = make("Hello");
    EXPECT_FALSE(plain->isReverseOutline());
    EXPECT_FLOAT_EQ(plain->extendedFontScale(), 4.0f);
    EXPECT_FALSE(SPXTextStampMaker::isContainEmojiCharactersOfString(""));
    // An accented letter and a Japanese character both take several bytes in UTF-8, yet neither
    // counts as emoji.
    EXPECT_FALSE(SPXTextStampMaker::isContainEmojiCharactersOfString("caf\xC3\xA9 \xE6\x97\xA5"));
}

TEST_F(SPXTextStampMakerTest, ReWrapBreaksWithinTheBoxAndKeepsCharactersWhole) {
    auto maker = SPXTextStampMaker::getSPXTextStampMaker();
    const float box = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 10;
    // Measuring uses the same 28 points that are passed to the wrapping call. With another size
    // the fit check below would say nothing about the breaks.
    platform::graphics::TextAttributes measuring;
    measuring.font = UIFontSPXAdditions::normalNumberFontOfSize(28);

    const std::string sentence =
        "Supercalifragilisticexpialidocious words \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80 keep going "
        "well past the width of any phone screen \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD done";
    auto wrapped = maker->cutting6LineText_fontSize(sentence, 28);
    ASSERT_TRUE(wrapped);
    std::string joined;
    int lines = 0;
    std::size_t from = 0;
    // `from` may equal the size when the text ends in a line break; `substr` accepts that position
    // and yields an empty last piece.
    while (from <= wrapped->size()) {
        std::size_t to = wrapped->find('\n', from);
        std::string line = wrapped->substr(from, to == std::string::npos ? std::string::npos : to - from);
        SCOPED_TRACE(line);
        // Each piece is laid out again in the same box and must not wrap a second time, which
        // shows that the breaks were placed early enough.
        EXPECT_EQ(platform::graphics::StringDrawing::numberOfLines(line, box, measuring), 1);
        joined += line;
        ++lines;
        // Leaving here is required: npos + 1 wraps round to 0, and the walk would start again from
        // the beginning without end.
        if (to == std::string::npos) break;
        from = to + 1;
    }
    // The sentence has no line break of its own, so more than two lines means that at least two
    // were inserted.
    EXPECT_GT(lines, 2);
    // Only line breaks were added: no character lost or split (a split emoji would not join back).
    EXPECT_EQ(joined, sentence);

    // Short lines come back unchanged, with their own breaks kept, even a trailing one. Empty text
    // stays empty, while absent text stays absent.
    EXPECT_EQ(maker->cutting6LineText_fontSize(std::string("one\ntwo"), 28), "one\ntwo");
    EXPECT_EQ(maker->cutting6LineText_fontSize(std::string("a\n"), 28), "a\n");
    EXPECT_EQ(maker->cutting6LineText_fontSize(std::string(""), 28), "");
    EXPECT_FALSE(maker->cutting6LineText_fontSize(std::nullopt, 28));
    // A trailing break does not open another line, but a blank line between two others is counted,
    // and empty text has none.
    EXPECT_EQ(SPXTextStampMaker::numberOfLines("a\n"), 1);
    EXPECT_EQ(SPXTextStampMaker::numberOfLines(""), 0);
    EXPECT_EQ(SPXTextStampMaker::numberOfLines("a\n\nb"), 3);
}

TEST_F(SPXTextStampMakerTest, LineHeightIsWholePointsWithRoomForALeadinglessFont) {
    // The rule: leading 0 when negative, else rounded; ascent and descent rounded; their sum,
    // plus a fifth of it (rounded) when the rounded leading is not above 0.
    struct Case {
        const char* name;
        float size;
    } cases[] = {{"HelveticaNeue", 30}, {"DejaVuSans", 17}, {"DejaVuSerif", 13}, {"NotoSansCJKjp-Regular", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = Font::fontWithName(c.name, c.size);
        ASSERT_TRUE(font);
        // Adding 0.5 and taking the floor rounds halves upwards. Negative leading becomes 0 first,
        // so it can't pull the line height down.
        const double leading = font->leading() < 0 ? 0 : std::floor(font->leading() + 0.5);
        double expected = leading + std::floor(font->ascender() + 0.5) + std::floor(std::fabs(font->descender()) + 0.5);
        // The test is on the rounded leading, so a leading of 0.4 counts as none and the line
        // still gets the extra fifth.
        if (leading <= 0) expected += std::floor(expected * 0.2 + 0.5);
        const float height = SPXTextStampMaker::lineHeight(*font);
        EXPECT_FLOAT_EQ(height, static_cast<float>(expected));
        EXPECT_GT(height, c.size) << "a line is taller than the type";
    }
    // DejaVu Sans at 30 points: ascent 27.84 and descent 7.07 round to 28 and 7, no leading, so
    // 35 + 7 = 42.
    auto dejavu = Font::fontWithName("DejaVuSans", 30);
    ASSERT_TRUE(dejavu);
    // The figure of 42 includes the extra fifth, which a font with real leading would not get, so
    // it is checked only when the leading is small.
    if (dejavu->leading() <= 0.5f) { EXPECT_FLOAT_EQ(SPXTextStampMaker::lineHeight(*dejavu), 42); }
}

TEST_F(SPXTextStampMakerTest, DefaultColoursGiveBlackGlyphsAndNoVisibleOutline) {
    auto image = make("Ab")->getStampedTextImage();
    ASSERT_TRUE(image);
    const Bitmap& bitmap = *image->CGImage();
    EXPECT_GT(countPixels(bitmap, [](int a, int r, int g, int b) { return a > 200 && r + g + b < 60; }), 20);
    // Soft edge pixels are partly transparent black and still read as black once alpha is divided
    // out. The faintest ones are left out because the division is coarse there: at alpha 5, one
    // step of a channel is worth 51.
    EXPECT_EQ(countPixels(bitmap, [](int a, int r, int g, int b) { return a > 40 && r + g + b > 300; }), 0);
}

TEST_F(SPXTextStampMakerTest, CropRuleGrowsTheInkByTheRiseWidthAndMargins) {
    auto maker = make("Crop");
    auto full = maker->makeImage();
    ASSERT_TRUE(full);
    // The ink bounds come from the uncropped canvas, in the same coordinates as `textRect`, so the
    // two can be compared directly.
    const Rect o = UIImageSPXAdditions::opaqueRect(full);
    auto stamp = maker->getStampedTextImage();
    ASSERT_TRUE(stamp);
    // At the 1.3 floor scale r is 7.28. The left edge then moves out by 3.64 + 10.5 = 14.14 and
    // the width grows by 28.28, exactly twice that, so the ink stays centred. Vertically the
    // figures are 11.64 and 23.28.
    const float r = 5.6f * maker->extendedFontScale();
    EXPECT_NEAR(maker->textRect().origin.x, o.origin.x - r / 2 - 10.5f, 0.01f);
    EXPECT_NEAR(maker->textRect().origin.y, o.origin.y - r / 2 - 8, 0.01f);
    EXPECT_NEAR(maker->textRect().size.width, o.size.width + r + 21, 0.01f);
    EXPECT_NEAR(maker->textRect().size.height, o.size.height + r + 16, 0.01f);
    EXPECT_NEAR(stamp->size().width, maker->textRect().size.width, 1.0f);
    EXPECT_NEAR(stamp->size().height, maker->textRect().size.height, 1.0f);
}

TEST_F(SPXTextStampMakerTest, OutlineWidthFiftyWidensTheInkByItsHalfWidth) {
    // Both makers hold the same text at the same scale and differ only in the outline, so any
    // change in the ink bounds comes from the stroke.
    auto plain = make("W");
    auto outlined = make("W");
    outlined->setTextStrokeColor(Color::whiteColor());
    outlined->setTextStrokeWidth(50);
    const Rect a = UIImageSPXAdditions::opaqueRect(plain->makeImage());
    const Rect b = UIImageSPXAdditions::opaqueRect(outlined->makeImage());
    // (0 + (50 + 5) x 5 / 100) x scale = 2.75 x scale wide, half of it outside the glyph.
    const float half = 2.75f * outlined->extendedFontScale() / 2;
    // At scale 1.3 the line is 3.575 wide. The left edge moves out by about 1.79, and the width
    // gains that much on both sides.
    EXPECT_NEAR(a.origin.x - b.origin.x, half, 0.75f);
    EXPECT_NEAR(b.size.width - a.size.width, 2 * half, 1.5f);

    // Between the outline widths 0 and 100 the line grows by (105 - 5) x 5 / 100 = 5 points x
    // scale: the ink widens by that much (half on each side). "H" has straight outer edges (no
    // mitred points), and both inks share the glyph's edge, so the difference pins the rule.
    auto thin = make("H");
    auto thick = make("H");
    // The list copies the shared pointers, not the makers, so the colour set here reaches `thin`
    // and `thick` themselves.
    for (auto& maker : {thin, thick}) maker->setTextStrokeColor(Color::whiteColor());
    // Width 0 still gives a line once a stroke colour is set: (0 + 5) x 5 / 100 = 0.25 points
    // before scaling, against 5.25 for width 100.
    thin->setTextStrokeWidth(0);
    thick->setTextStrokeWidth(100);
    const Rect t0 = UIImageSPXAdditions::opaqueRect(thin->makeImage());
    const Rect t1 = UIImageSPXAdditions::opaqueRect(thick->makeImage());
    // The 5 point difference becomes 6.5 at the 1.3 floor scale.
    const float grown = 5.0f * thick->extendedFontScale();
    EXPECT_NEAR(t1.size.width - t0.size.width, grown, 0.5f);
    EXPECT_NEAR(t1.size.height - t0.size.height, grown, 0.5f);
}

TEST_F(SPXTextStampMakerTest, HollowTextKeepsTheFilledCropAndColourChangesKeepTheSize) {
    auto filled = make("O");
    filled->setTextStrokeColor(Color::rgb(1, 0, 0));
    filled->setTextStrokeWidth(50);
    auto filledImage = filled->getStampedTextImage();
    ASSERT_TRUE(filledImage);

    auto hollow = make("O");
    hollow->setTextStrokeColor(Color::rgb(1, 0, 0));
    hollow->setTextStrokeWidth(50);
    hollow->setTextFillColor(Color::black().withAlpha(0));
    auto hollowImage = hollow->getStampedTextImage();
    ASSERT_TRUE(hollowImage);
    // A clear fill removes the inside of the letter but must not move the crop, or the stamp would
    // change size when the user picks a hollow style.
    EXPECT_EQ(hollow->textRect(), filled->textRect());
    EXPECT_EQ(hollowImage->size(), filledImage->size());
    // The three counts tell the styles apart: black inside the filled letter, none in the hollow
    // one, and the red outline still drawn there.
    EXPECT_GT(countPixels(*filledImage->CGImage(), [](int a, int r, int g, int b) { return a > 200 && r + g + b < 60; }), 0);
    EXPECT_EQ(countPixels(*hollowImage->CGImage(), [](int a, int r, int g, int b) { return a > 200 && r + g + b < 60; }), 0);
    EXPECT_GT(countPixels(*hollowImage->CGImage(), [](int a, int r, int g, int b) { return a > 200 && r > 200 && g + b < 60; }), 0);

    // Only colours and widths change: the crop and so the layer's size stay.
    const Rect crop = filled->textRect();
    filled->setTextFillColor(Color::rgb(0, 0, 1));
    filled->setTextFillWidth(40);
    filled->setTextStrokeWidth(100);
    auto recoloured = filled->getStampedTextImage();
    ASSERT_TRUE(recoloured);
    // The first render fixed the crop. Doubling the stroke width from 50 to 100 would widen the
    // ink, yet the rectangle stays the same until the text is set again.
    EXPECT_EQ(filled->textRect(), crop);
    EXPECT_EQ(recoloured->size(), filledImage->size());
    // A new text resets the crop.
    filled->setText_fontName_fontSize(std::string("Another text"), "HelveticaNeue", 24);
    // The crop is cleared by the setter itself, before any new render, so the old text's rectangle
    // can't be applied to the new text.
    EXPECT_EQ(filled->textRect(), Rect());
}

TEST_F(SPXTextStampMakerTest, NoTextNoImageAndAnUnknownFontDrawsInTheSystemFont) {
    // A maker that was never given text and one given an empty string both return no image, so
    // callers must check the result.
    EXPECT_FALSE(SPXTextStampMaker::getSPXTextStampMaker()->getStampedTextImage());
    EXPECT_FALSE(make("")->getStampedTextImage());
    auto unknown = make("Text", "NoSuchFont-Regular");
    ASSERT_TRUE(unknown->font());
    // Only the names are compared, so the size of 10 asked for here has no bearing on the result.
    EXPECT_EQ(unknown->font()->fontName(), Font::systemFontOfSize(10)->fontName());
    EXPECT_TRUE(unknown->getStampedTextImage());
}

TEST_F(SPXTextStampMakerTest, ACanvasOverTheBitmapLimitRendersSmaller) {
    SPXTextStampMaker::setSourceImageSize(Size{4000, 3000});
    auto maker = make("Large text\nover lines", "HelveticaNeue", 30);
    // The limit is lowered after the maker has chosen its scale, so the reduction has to happen
    // during rendering. At the 4.0 cap the font alone is 120 points.
    Bitmap::setMaxPixelCount(200'000);
    auto image = maker->getStampedTextImage();
    ASSERT_TRUE(image);
    // The width is widened before multiplying, so the product is computed in size_t and not in
    // int.
    EXPECT_LE(static_cast<std::size_t>(image->CGImage()->width()) * image->CGImage()->height(), 200'000u);
}

TEST_F(SPXTextStampMakerTest, WorldScriptsDrawInRealFontsAndEmojiInColour) {
    auto scripts = make("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
                        "\xE4\xB8\xAD\xE6\x96\x87 \xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2");
    ASSERT_TRUE(scripts->getStampedTextImage());
    // The count belongs to the last render, so the stamp has to be drawn first. One string mixes
    // Japanese, Korean, Chinese and Thai, and no glyph may be missing.
    EXPECT_EQ(scripts->unknownGlyphsOfLastRender(), 0);

    auto emoji = make("\xF0\x9F\x98\x80");
    auto image = emoji->getStampedTextImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(emoji->unknownGlyphsOfLastRender(), 0);
    // The grinning face is yellow: colour, not a black silhouette.
    EXPECT_GT(countPixels(*image->CGImage(), [](int a, int r, int g, int b) { return a > 200 && r > 200 && g > 150 && b < 100; }), 50);

    // Hollow text leaves colour glyphs out; the outline passes draw nothing for them.
    emoji->setTextFillColor(Color::black().withAlpha(0));
    // Blue would stand out against the clear fill if an outline pass drew the emoji's shape.
    emoji->setTextStrokeColor(Color::rgb(0, 0, 1));
    auto hollow = emoji->getStampedTextImage();
    ASSERT_TRUE(hollow);
    // Any alpha above 0 counts, so the bitmap must be wholly empty. An image is still returned:
    // having no ink is not the same as having no text.
    EXPECT_EQ(countPixels(*hollow->CGImage(), [](int a, int, int, int) { return a > 0; }), 0);
}

}  // namespace
