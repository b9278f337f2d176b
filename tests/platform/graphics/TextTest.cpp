#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/foundation/Locale.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/WordBreaks.h"
#include "support/TestSupport.h"

using namespace platform::graphics;

namespace {

TextAttributes withFont(std::shared_ptr<Font> font) {
    TextAttributes attributes;
    attributes.font = std::move(font);
    return attributes;
}

constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog and keeps running far away";

// Counts pixels of a bitmap for which the predicate holds, inside a rectangle of pixels.
template <class Pred>
int countPixels(const Bitmap& bitmap, int x0, int y0, int x1, int y1, Pred pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += pred(bitmap.pixelAt(x, y)) ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(TextTest, OneLineSizeGrowsWithTextFontSizeAndWeight) {
    auto regular = withFont(Font::systemFontOfSize(14));
    Size a = StringDrawing::sizeWithAttributes("Snap", regular);
    Size b = StringDrawing::sizeWithAttributes("Snapora", regular);
    EXPECT_GT(a.width, 0);
    EXPECT_GT(b.width, a.width);
    EXPECT_FLOAT_EQ(a.height, b.height);
    Size bigger = StringDrawing::sizeWithAttributes("Snap", withFont(Font::systemFontOfSize(28)));
    EXPECT_NEAR(bigger.width, 2 * a.width, 0.1f * a.width);
    EXPECT_GT(bigger.height, 1.8f * a.height);
    EXPECT_GT(StringDrawing::sizeWithAttributes("Snap", withFont(Font::boldSystemFontOfSize(14))).width, a.width);
    // A line break starts another line even when measuring "one line".
    EXPECT_NEAR(StringDrawing::sizeWithAttributes("a\nb", regular).height, 2 * a.height, 0.5f);
    EXPECT_EQ(StringDrawing::sizeWithAttributes("", regular).width, 0);
}

TEST(TextTest, BoundingBoxWrapsWithinTheWidthAndTruncatesToTheHeight) {
    auto attributes = withFont(Font::systemFontOfSize(14));
    const unsigned kFragment = kStringDrawingUsesLineFragmentOrigin;
    CGFloat lineHeight = StringDrawing::sizeWithAttributes("x", attributes).height;
    Rect oneLine = StringDrawing::boundingRectWithSize(kSentence, Size{1e9f, 1e9f}, kFragment, attributes);
    Rect wrapped = StringDrawing::boundingRectWithSize(kSentence, Size{120, 1e9f}, kFragment, attributes);
    EXPECT_LE(wrapped.size.width, 120);
    EXPECT_GT(wrapped.size.height, 2.5f * lineHeight);
    int lines = StringDrawing::numberOfLines(kSentence, 120, attributes);
    EXPECT_NEAR(wrapped.size.height, lines * lineHeight, 0.5f);
    EXPECT_GE(lines * 120, oneLine.size.width);

    // A height for two lines keeps two, with or without the truncation option.
    Rect twoLines = StringDrawing::boundingRectWithSize(kSentence, Size{120, 2.5f * lineHeight},
                                                        kFragment | kStringDrawingTruncatesLastVisibleLine, attributes);
    EXPECT_NEAR(twoLines.size.height, 2 * lineHeight, 0.5f);
    Rect clipped = StringDrawing::boundingRectWithSize(kSentence, Size{120, 2.5f * lineHeight}, kFragment, attributes);
    EXPECT_NEAR(clipped.size.height, 2 * lineHeight, 0.5f);

    // A word longer than the width breaks inside the word.
    Rect longWord = StringDrawing::boundingRectWithSize("Supercalifragilisticexpialidocious", Size{60, 1e9f},
                                                        kFragment, attributes);
    EXPECT_LE(longWord.size.width, 60);
    EXPECT_GT(longWord.size.height, 1.5f * lineHeight);

    // Without the line-fragment option the text is one line measured from its baseline.
    Rect baseline = StringDrawing::boundingRectWithSize(kSentence, Size{120, 1e9f}, 0, attributes);
    EXPECT_NEAR(baseline.size.width, oneLine.size.width, 0.5f);
    EXPECT_LT(baseline.origin.y, 0);
}

TEST(TextTest, FontsByNameMapToInstalledFamilies) {
    auto bold = Font::fontWithName("HelveticaNeue-Bold", 17);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->isBold());
    EXPECT_EQ(bold->familyName(), "Helvetica Neue");
    EXPECT_EQ(bold->fontName(), "HelveticaNeue-Bold");
    auto regular = Font::fontWithName("HelveticaNeue", 17);
    ASSERT_NE(regular, nullptr);
    EXPECT_FALSE(regular->isBold());
    EXPECT_GT(regular->ascender(), 0);
    EXPECT_LT(regular->descender(), 0);
    EXPECT_NEAR(regular->lineHeight(), regular->ascender() - regular->descender() + regular->leading(), 1e-4f);
    EXPECT_GT(regular->capHeight(), regular->xHeight());
    EXPECT_NEAR(regular->fontWithSize(34)->lineHeight(), 2 * regular->lineHeight(), 0.1f * regular->lineHeight());

    auto installed = Font::fontWithName("DejaVu Sans", 12);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->familyName(), "DejaVu Sans");
    auto byPostScript = Font::fontWithName("DejaVuSans-Bold", 12);
    ASSERT_NE(byPostScript, nullptr);
    EXPECT_TRUE(byPostScript->isBold());
    EXPECT_EQ(Font::fontWithName("NoSuchFont-Regular", 12), nullptr);
    EXPECT_EQ(Font::fontWithName("", 12), nullptr);

    auto families = Font::familyNames();
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    auto names = Font::fontNamesForFamilyName("Helvetica Neue");
    EXPECT_NE(std::find(names.begin(), names.end(), "HelveticaNeue-Bold"), names.end());
}

// The phone's labels were laid out for Helvetica's widths: the system fonts and the phone's
// sans serif names lay texts out at those widths (the sums of Helvetica's advance widths, in
// thousandths of the size), so a label that fits there fits here.
TEST(TextTest, SansSerifFontsTakeHelveticaWidths) {
    struct Row {
        const char* what;
        std::shared_ptr<Font> font;
        const char* text;
        CGFloat width;
    };
    const Row rows[] = {
        {"system 14", Font::systemFontOfSize(14), "Appareil photo", 6448 * 14 / 1000.0f},
        {"bold system 10", Font::boldSystemFontOfSize(10), "Vignette", 3945 * 10 / 1000.0f},
        {"bold system 10", Font::boldSystemFontOfSize(10), "Supprimer", 5001 * 10 / 1000.0f},
        {"HelveticaNeue", Font::fontWithName("HelveticaNeue", 20), "Camera", 3556 * 20 / 1000.0f},
        {"Helvetica-Bold", Font::fontWithName("Helvetica-Bold", 20), "Camera", 3668 * 20 / 1000.0f},
        {"ArialMT", Font::fontWithName("ArialMT", 20), "Camera", 3556 * 20 / 1000.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " " + row.text);
        ASSERT_NE(row.font, nullptr);
        EXPECT_NEAR(StringDrawing::sizeWithAttributes(row.text, withFont(row.font)).width, row.width, 0.5f);
    }
}

TEST(TextTest, FontFilesRegisterOnceAndUnregister) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Font::postScriptNameOfFontFile(file), "DejaVuSerif");
    snapora::testing::LogCapture log;
    EXPECT_EQ(Font::registerFontFile(file), "DejaVu Serif");
    EXPECT_EQ(Font::registerFontFile(file), std::nullopt);
    EXPECT_NE(Font::fontWithName("DejaVuSerif", 12), nullptr);
    EXPECT_TRUE(Font::unregisterFontFile(file));
    EXPECT_FALSE(Font::unregisterFontFile(file));

    auto notAFont = snapora::testing::makeTempDir("fonts") / "readme.ttf";
    snapora::testing::writeFile(notAFont, "not a font");
    EXPECT_EQ(Font::registerFontFile(notAFont.string()), std::nullopt);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST(TextTest, FontsOfOneFaceAndSizeMeasureAlikeUntilTheFontsChange) {
    auto a = Font::boldSystemFontOfSize(17), b = Font::boldSystemFontOfSize(17);
    EXPECT_EQ(a->ascender(), b->ascender());
    EXPECT_EQ(a->capHeight(), b->capHeight());
    EXPECT_LT(a->capHeight(), Font::boldSystemFontOfSize(30)->capHeight());

    // A family drawn from a registered file, then measured again once the file is gone: the
    // second measure is of the face that stands in for it, not the remembered one.
    const std::string file = snapora::testing::fixturePath("fonts/Lobster.otf").string();
    const auto family = Font::registerFontFile(file);
    ASSERT_TRUE(family.has_value());
    const auto registered = Font::fontWithName(*family, 40);
    ASSERT_NE(registered, nullptr);
    const Font::Face face{registered->fontName(), registered->familyName(), registered->renderFamily(),
                          registered->weight(), registered->isItalic()};
    const CGFloat withFile = Font(face, 40).xHeight();
    ASSERT_TRUE(Font::unregisterFontFile(file));
    EXPECT_NE(Font(face, 40).xHeight(), withFile);
}

// A font measures itself on the first question; threads asking one new font at once all get the
// measure a font of the same face takes alone.
TEST(TextTest, AFontAskedFromSeveralThreadsAtOnceMeasuresOnce) {
    const CGFloat size = 23.25f;  // a size no other test measures
    const auto shared = Font::systemFontOfSize(size);
    std::vector<std::array<CGFloat, 5>> answers(6);
    std::vector<std::thread> threads;
    for (auto& answer : answers) {
        threads.emplace_back([&shared, &answer] {
            answer = {shared->ascender(), shared->descender(), shared->leading(), shared->capHeight(),
                      shared->xHeight()};
        });
    }
    for (auto& thread : threads) thread.join();
    const auto alone = Font::systemFontOfSize(size);
    const std::array<CGFloat, 5> expected{alone->ascender(), alone->descender(), alone->leading(), alone->capHeight(),
                                          alone->xHeight()};
    EXPECT_GT(expected[0], 0);
    EXPECT_GT(expected[3], expected[4]);
    for (const auto& answer : answers) EXPECT_EQ(answer, expected);
}

TEST(TextTest, DrawsFilledOutlinedAndColouredTextInsideItsRect) {
    auto font = Font::systemFontOfSize(20);
    auto draw = [&](const TextAttributes& attributes) {
        ImageContextScope scope(Size{120, 40}, false, 1);
        StringDrawing::drawInRect("HHHH", Rect(10, 10, 110, 30), attributes);
        return scope.image()->CGImage();
    };
    auto isOpaqueBlack = [](std::uint32_t p) { return p == 0xFF000000u; };
    auto any = [](std::uint32_t p) { return (p >> 24) != 0; };

    auto filled = draw(withFont(font));
    EXPECT_GT(countPixels(*filled, 10, 10, 120, 40, isOpaqueBlack), 40);
    EXPECT_EQ(countPixels(*filled, 0, 0, 120, 9, any), 0);  // nothing above the rect
    EXPECT_EQ(countPixels(*filled, 0, 0, 9, 40, any), 0);   // nothing left of it

    // A positive stroke width strokes only: the letters' insides stay empty.
    TextAttributes outlined = withFont(font);
    outlined.strokeWidth = 15;  // 3 points
    outlined.strokeColor = Color::rgb(0, 1, 0);
    auto stroked = draw(outlined);
    EXPECT_GT(countPixels(*stroked, 10, 10, 120, 40, [](std::uint32_t p) { return p == 0xFF00FF00u; }), 10);
    EXPECT_EQ(countPixels(*stroked, 10, 10, 120, 40, isOpaqueBlack), 0);

    // A colour run over the last two letters (UTF-16 range {2, 2}).
    TextAttributes coloured = withFont(font);
    coloured.colorRuns.push_back({2, 2, Color::rgb(1, 0, 0)});
    auto runs = draw(coloured);
    int split = 10 + static_cast<int>(StringDrawing::sizeWithAttributes("HH", withFont(font)).width);
    auto isRed = [](std::uint32_t p) { return p == 0xFFFF0000u; };
    EXPECT_EQ(countPixels(*runs, 0, 0, split - 1, 40, isRed), 0);
    EXPECT_GT(countPixels(*runs, split, 0, 120, 40, isRed), 20);
    EXPECT_GT(countPixels(*runs, 0, 0, split - 1, 40, isOpaqueBlack), 20);
}

// A word too long for the width breaks between two characters and nothing is added: the drawing
// equals the same word with a line break at one of its places (no hyphen as Pango would add).
TEST(TextTest, AWordBrokenForItsWidthGetsNoHyphen) {
    const std::string word = "Vignette";
    auto attributes = withFont(Font::systemFontOfSize(14));
    const CGFloat width = StringDrawing::sizeWithAttributes(word, attributes).width * 0.7f;
    auto draw = [&](const std::string& text) {
        ImageContextScope scope(Size{60, 60}, false, 2);
        StringDrawing::drawInRect(text, Rect(0, 0, width, 60), attributes);
        return scope.image()->CGImage()->copyData();
    };
    ASSERT_EQ(StringDrawing::numberOfLines(word, width, attributes), 2);
    const auto broken = draw(word);
    bool matched = false;
    for (std::size_t at = 1; at < word.size() && !matched; ++at)
        matched = draw(word.substr(0, at) + "\n" + word.substr(at)) == broken;
    EXPECT_TRUE(matched) << "the broken word is not the word's two pieces alone";
}

// Thai has no spaces: Pango's Thai breaker (libthai) finds its words. A word too long for the
// width breaks between the dictionary words it is made of, never between two of its letters; a
// Latin word still breaks between letters (above).
TEST(TextTest, ThaiBreaksOnlyBetweenWords) {
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"th"});
    auto attributes = withFont(Font::boldSystemFontOfSize(10));
    attributes.alignment = TextAlignment::Center;
    struct Case {
        const char* text;
        const char* first;   // the first line as it must be
        const char* widest;  // a piece the width must hold; the whole text must not fit
    };
    const Case cases[] = {
        {"รายละเอียด", "ราย", "ละเอียด"},           // "detail": one word to the breaker, made of two
        {"ดาวน์โหลดได้ถึง", "ดาวน์โหลด", "ดาวน์โหลด"},  // "download until": three words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text, first = c.first;
        const CGFloat whole = StringDrawing::sizeWithAttributes(text, attributes).width;
        const CGFloat piece = StringDrawing::sizeWithAttributes(c.widest, attributes).width;
        ASSERT_LT(piece + 2, whole);
        const CGFloat width = piece + 1;
        auto draw = [&](const std::string& shown) {
            ImageContextScope scope(Size{80, 60}, false, 2);
            StringDrawing::drawInRect(shown, Rect(0, 0, width, 60), attributes);
            return scope.image()->CGImage()->copyData();
        };
        EXPECT_EQ(StringDrawing::numberOfLines(text, width, attributes), 2);
        EXPECT_TRUE(draw(text) == draw(first + "\n" + text.substr(first.size())))
            << "the text is not broken after " << c.first;
    }
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
}

// A line that starts inside a word of a language written with spaces is told, at the byte where
// it starts; breaks at spaces, and between the letters of Japanese or the words of Thai, are not.
TEST(TextTest, WordBreaksInsideAreFoundWhereALineStartsMidWord) {
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"th"});
    auto attributes = withFont(Font::boldSystemFontOfSize(10));
    auto widthOf = [&](const char* piece) { return StringDrawing::sizeWithAttributes(piece, attributes).width + 1; };
    struct Case {
        const char* text;
        CGFloat width;
        std::vector<std::size_t> breaks;
    } cases[] = {
        {"Réinitialiser", widthOf("Réinitiali"), {11}},     // é takes two bytes
        {"Zurücksetzen", widthOf("Zurückse"), {9}},
        {"Tout effacer", widthOf("effacer"), {}},            // broken at the space
        {"Tout effacer", widthOf("Tout effacer"), {}},       // one line
        {"실행 취소", widthOf("실행 취"), {10}},             // Korean words are kept whole too
        {"元に戻す元に戻す", widthOf("元に戻す"), {}},       // Japanese breaks between letters
        {"รายละเอียด", widthOf("ละเอียด"), {}},              // Thai between its words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wordBreaksInside(c.text, c.width, attributes), c.breaks);
    }
    // Only the lines asked for: the break that ends the first of "Réinitialiser" is the first.
    EXPECT_EQ(wordBreaksInside("Réinitialiser", widthOf("Réini"), attributes, 1).size(), 1u);
    EXPECT_GT(wordBreaksInside("Réinitialiser", widthOf("Réini"), attributes).size(), 1u);
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
}

TEST(TextTest, TextFarFromTheOriginIsDrawnWhole) {
    // Glyphs lie hundreds of points from the context's origin: every one must land.
    auto attributes = withFont(Font::systemFontOfSize(20));
    ImageContextScope scope(Size{480, 320}, false, 1);
    StringDrawing::drawInRect("HHHH", Rect(300, 260, 170, 40), attributes);
    StringDrawing::drawAtPoint("H", Point{10, 280}, attributes);
    auto bitmap = scope.image()->CGImage();
    auto isOpaqueBlack = [](std::uint32_t p) { return p == 0xFF000000u; };
    const int letterWidth = static_cast<int>(StringDrawing::sizeWithAttributes("H", attributes).width);
    for (int letter = 0; letter < 4; ++letter) {
        const int x0 = 300 + letter * letterWidth;
        EXPECT_GT(countPixels(*bitmap, x0, 260, x0 + letterWidth, 300, isOpaqueBlack), 10) << "letter " << letter;
    }
    EXPECT_GT(countPixels(*bitmap, 10, 280, 10 + letterWidth, 320, isOpaqueBlack), 10);
}

namespace {

// The outline's bounding box of a text in the system font at 40 points.
Rect outlineBox(const char* text) {
    TextAttributes attributes;
    attributes.font = Font::systemFontOfSize(40);
    const TextOutline shape = StringDrawing::outline(text, Rect(0, 0, 400, 100), kStringDrawingUsesLineFragmentOrigin, attributes);
    Path all;
    for (const auto& piece : shape.pieces) all.appendPath(piece.path);
    return all.boundingBox();
}

TEST(TextTest, HanTakesTheFormsOfTheFirstLanguageAndEmojiAreColourPictures) {
    // U+76F4 is drawn differently in Japanese and in simplified Chinese fonts.
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
    const Rect japanese = outlineBox("\xE7\x9B\xB4");
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"zh-Hans-CN"});
    const Rect chinese = outlineBox("\xE7\x9B\xB4");
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
    EXPECT_FALSE(japanese.isEmpty());
    EXPECT_NE(japanese, chinese);

    TextAttributes attributes;
    attributes.font = Font::systemFontOfSize(40);
    const TextOutline emoji = StringDrawing::outline("a\xF0\x9F\x98\x80", Rect(0, 0, 400, 100),
                                                     kStringDrawingUsesLineFragmentOrigin, attributes);
    EXPECT_EQ(emoji.unknownGlyphs, 0);
    ASSERT_EQ(emoji.colorGlyphs.size(), 1u);
    EXPECT_GT(emoji.colorGlyphs[0].rect.size.width, 20);
    EXPECT_EQ(emoji.pieces.size(), 1u);  // the "a" keeps its outline
    const TextOutline boxes = StringDrawing::outline("\xEE\x80\x80\xF4\x8F\xBF\xBD", Rect(0, 0, 400, 100),
                                                     kStringDrawingUsesLineFragmentOrigin, attributes);
    EXPECT_GT(boxes.unknownGlyphs, 0) << "private-use characters no font has";
}

}  // namespace
