/*
 * Checks that outlined text drawn through StringDrawing looks the same whether its picture is
 * being made or reused, and that the cache of those pictures keeps and drops the right entries.
 * The drawing tests paint one canvas by filling and stroking glyph paths by hand and another
 * through StringDrawing, then compare them channel by channel. The cache is one shared object, so
 * the fixture empties it around each test, and the expected counts rely on that. The last test
 * bypasses drawing and inserts bitmaps of known size, so that the byte limit can be worked out
 * exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextPictureCache.h"
#include "support/TestSupport.h"

using namespace platform::graphics;

namespace text_picture_cache_test {

// With this option text is laid out in lines inside the rect; without it, it is one line measured
// from its baseline. The direct and the cached drawing must pass the same value or their glyphs
// would not line up.
constexpr unsigned kFragment = kStringDrawingUsesLineFragmentOrigin;

// An image context of 160 x 60 points at the scale, translated by a fraction of a point.
std::shared_ptr<BitmapContext> canvas(CGFloat scale, Point shift) {
    auto context = BitmapContext::createImageContext(Size{160, 60}, false, scale);
    context->setFillColor(Color::rgb(0.2f, 0.6f, 0.9f));
    // Filled before the translation, so the background covers the whole canvas whatever the shift.
    // In the other order a shift of {7, 3} would leave strips bare at the left and top.
    context->fillRect(Rect(0, 0, 160, 60));
    context->translateCTM(shift.x, shift.y);
    return context;
}

// The text drawn the way outlined text is specified: each colour's glyphs filled (for a negative
// stroke width), then stroked with round joins at the width's share of the point size.
void drawDirectly(BitmapContext& context, const std::string& text, const Rect& rect, const TextAttributes& attributes) {
    const TextOutline shape = StringDrawing::outline(text, rect, kFragment, attributes);
    // The sign only chooses between filling and not filling, so the magnitude is used here: -8 at
    // 18 points gives 8 / 100 * 18 = 1.44 points.
    const CGFloat width = std::abs(attributes.strokeWidth) / 100 * attributes.font->pointSize();
    for (const auto& piece : shape.pieces) {
        if (attributes.strokeWidth < 0) {
            context.setFillColor(piece.color);
            context.fillPath(piece.path, FillRule::NonZero);
        }
        // The pieces are const, so the line width and join are set on a copy.
        Path edge = piece.path;
        edge.setLineWidth(width);
        edge.setLineJoinStyle(LineJoin::Round);
        // Without a stroke colour each piece is stroked in its own colour, so a colour run would
        // colour its outline too.
        context.setStrokeColor(attributes.strokeColor.value_or(piece.color));
        context.strokePath(edge);
    }
}

struct Difference {
    int largest = 0;  // over the channels of every pixel
};

// Both contexts must have the same pixel size, because the loops take their bounds from the first
// alone.
Difference compare(BitmapContext& a, BitmapContext& b) {
    auto x = a.makeImage(), y = b.makeImage();
    Difference d;
    for (int row = 0; row < x->height(); ++row) {
        for (int col = 0; col < x->width(); ++col) {
            const std::uint32_t p = x->pixelAt(col, row), q = y->pixelAt(col, row);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // The channels are converted to int before subtracting: 0x10 - 0x12 must give 2
                // after abs, not wrap around as unsigned values would.
                worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            }
            d.largest = std::max(d.largest, worst);
        }
    }
    return d;
}

TextAttributes outlined(CGFloat size, Color fill, Color outline, CGFloat strokeWidth) {
    TextAttributes attributes;
    attributes.font = Font::boldSystemFontOfSize(size);
    attributes.foregroundColor = fill;
    attributes.strokeColor = outline;
    attributes.strokeWidth = strokeWidth;
    attributes.alignment = TextAlignment::Center;
    return attributes;
}

class TextPictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override { TextPictureCache::shared().removeAll(); }
    // The limit is restored as well as the contents, since the eviction test lowers it on the
    // shared cache and later tests would inherit that.
    void TearDown() override {
        TextPictureCache::shared().removeAll();
        TextPictureCache::shared().setByteLimit(TextPictureCache::kDefaultByteLimit);
    }
};

}  // namespace text_picture_cache_test
using namespace text_picture_cache_test;

// Each case is drawn twice through StringDrawing (the first makes the picture, the second lays
// the kept one over) after the cases before it: a key that missed anything the pixels depend on
// would lay an earlier case's picture over this one.
TEST_F(TextPictureCacheTest, OutlinedTextFromItsPictureLooksAsDrawnDirectly) {
    struct Case {
        const char* name;
        std::string text;
        CGFloat scale;
        Point shift;
        Rect rect;
        TextAttributes attributes;
    };
    // The outline colour is translucent, so the fill shows through it and a wrong order or a
    // doubled stroke changes the pixels.
    const Color white = Color::whiteColor(), black = Color::rgb(0, 0, 0, 0.25f);
    TextAttributes runs = outlined(18, white, black, -8);
    // Two characters starting at index 1: the "am" of "Camera".
    runs.colorRuns.push_back({1, 2, Color::rgb(1, 0, 0)});
    TextAttributes left = outlined(18, white, black, -8);
    left.alignment = TextAlignment::Left;
    const std::vector<Case> cases = {
        {"fill and outline at scale 2", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), outlined(18, white, black, -8)},
        {"the same moved by whole points", "Camera", 2, {7, 3}, Rect(10, 10, 140, 30), outlined(18, white, black, -8)},
        {"moved by a quarter point", "Camera", 2, {0.25f, 0.125f}, Rect(10, 10, 140, 30), outlined(18, white, black, -8)},
        {"another text", "Album", 2, {0, 0}, Rect(10, 10, 140, 30), outlined(18, white, black, -8)},
        {"another fill", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), outlined(18, Color::rgb(1, 1, 0), black, -8)},
        {"another outline colour", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30),
         outlined(18, white, Color::rgb(0, 0.5f, 0), -8)},
        {"a wider outline", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), outlined(18, white, black, -20)},
        {"outline only", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), outlined(18, white, black, 8)},
        {"a larger font", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), outlined(24, white, black, -8)},
        {"scale 1", "Camera", 1, {0, 0}, Rect(10, 10, 140, 30), outlined(18, white, black, -8)},
        {"a narrower box wraps", "Camera roll", 2, {0, 0}, Rect(10, 5, 70, 50), outlined(18, white, black, -8)},
        {"left aligned", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), left},
        {"a colour run", "Camera", 2, {0, 0}, Rect(10, 10, 140, 30), runs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = canvas(c.scale, c.shift);
        drawDirectly(*expected, c.text, c.rect, c.attributes);
        const std::size_t before = TextPictureCache::shared().count();
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "made" : "kept");
            // Each pass gets a fresh canvas; drawing twice on one would lay the translucent
            // outline over itself and darken it.
            auto drawn = canvas(c.scale, c.shift);
            StringDrawing::drawWithRect(*drawn, c.text, c.rect, kFragment, c.attributes);
            // Laying a picture over rounds once more than drawing fill and stroke in place: the
            // translucent outline's edge pixels may differ by that rounding, nothing more.
            EXPECT_LE(compare(*drawn, *expected).largest, 2);
        }
        // Whole-point moves reuse the picture; every other change makes a new one.
        EXPECT_EQ(TextPictureCache::shared().count(), before + (std::string(c.name).find("whole") == std::string::npos ? 1 : 0));
    }
}

TEST_F(TextPictureCacheTest, StatesAPictureCannotReproduceDrawTheTextDirectly) {
    const TextAttributes attributes = outlined(18, Color::whiteColor(), Color::rgb(0, 0, 0, 0.5f), -10);
    const Rect rect(10, 10, 140, 30);
    struct Case {
        const char* name;
        void (*set)(BitmapContext&);
    };
    // These states act on the fill and the stroke separately. At half alpha, for instance, the
    // fill shows through the stroke, which a finished picture blended once would not reproduce.
    const Case cases[] = {
        {"half alpha", [](BitmapContext& c) { c.setAlpha(0.5f); }},
        {"multiply", [](BitmapContext& c) { c.setBlendMode(BlendMode::Multiply); }},
        {"shadow", [](BitmapContext& c) { c.setShadowWithColor(Size{2, 2}, 1, Color::rgb(1, 0, 0)); }},
        {"no antialiasing", [](BitmapContext& c) { c.setShouldAntialias(false); }},
        {"turned", [](BitmapContext& c) { c.rotateCTM(0.2f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = canvas(2, {0, 0});
        c.set(*expected);
        drawDirectly(*expected, "Draw", rect, attributes);
        auto drawn = canvas(2, {0, 0});
        c.set(*drawn);
        StringDrawing::drawWithRect(*drawn, "Draw", rect, kFragment, attributes);
        // No rounding allowance here, unlike the comparison of kept pictures: both canvases should
        // go through the same fills and strokes.
        EXPECT_EQ(compare(*drawn, *expected).largest, 0);
        EXPECT_EQ(TextPictureCache::shared().count(), 0u);
    }
    // Plain text is never kept.
    auto plain = canvas(2, {0, 0});
    TextAttributes filled = attributes;
    // The stroke colour stays set, so a zero width alone must be enough to bypass the cache.
    filled.strokeWidth = 0;
    StringDrawing::drawWithRect(*plain, "Draw", rect, kFragment, filled);
    EXPECT_EQ(TextPictureCache::shared().count(), 0u);
}

TEST_F(TextPictureCacheTest, ARegisteredFontFileMakesNewPictures) {
    const TextAttributes attributes = outlined(18, Color::whiteColor(), Color::black(), -8);
    auto context = canvas(2, {0, 0});
    StringDrawing::drawWithRect(*context, "Shop", Rect(10, 10, 140, 30), kFragment, attributes);
    ASSERT_EQ(TextPictureCache::shared().count(), 1u);
    const std::string file = snapora::testing::fixturePath("fonts/Comfortaa-Regular.ttf").string();
    ASSERT_TRUE(Font::registerFontFile(file).has_value());
    StringDrawing::drawWithRect(*context, "Shop", Rect(10, 10, 140, 30), kFragment, attributes);
    // The text and attributes are unchanged, so only the registration can account for the second
    // entry. This is an EXPECT so that a failure still reaches the unregistering below.
    EXPECT_EQ(TextPictureCache::shared().count(), 2u);
    EXPECT_TRUE(Font::unregisterFontFile(file));
}

TEST_F(TextPictureCacheTest, TheLeastRecentlyUsedPicturesLeaveFirstWithinTheByteLimit) {
    TextPictureCache& cache = TextPictureCache::shared();
    auto picture = [](int rows) {
        return TextPictureCache::Picture{Bitmap::create(16, rows, Bitmap::Format::ARGB32,
                                                        std::vector<std::uint8_t>(16u * 4u * rows, 0)),
                                         -1, 2};
    };
    // 4 * 64 * 16 + 64 = 4160 bytes. Four pictures take 4096, and the 64 left cannot hold a fifth
    // of 1024.
    cache.setByteLimit(4 * 64 * 16 + 64);  // four pictures of 16 rows of 64 bytes, with their keys
    for (const char* key : {"a", "b", "c", "d"}) cache.insert(key, picture(16));
    ASSERT_EQ(cache.count(), 4u);
    const auto found = cache.find("a");  // now the most recently used
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offsetX, -1);
    EXPECT_EQ(found->offsetY, 2);
    // Finding "a" left "b" as the oldest, so "b" makes room.
    cache.insert("e", picture(16));
    EXPECT_TRUE(cache.find("a"));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_TRUE(cache.find("e"));
    EXPECT_LE(cache.byteCount(), cache.byteLimit());

    // 17 * 64 = 1088 bytes against 4160 / 4 = 1040; the 16-row pictures, at 1024, stay under.
    cache.insert("large", picture(17));  // over a quarter of the limit: not kept
    EXPECT_FALSE(cache.find("large"));
    // 2080 bytes hold two pictures, and lowering the limit must evict at once. The finds above
    // made "a" and "e" the most recent. A quarter of the new limit is 520 bytes, less than either,
    // so the quarter rule applies to insertion and not to pictures already kept.
    cache.setByteLimit(2 * 64 * 16 + 32);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_TRUE(cache.find("e"));

    // The memory warning takes every picture.
    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.byteCount(), 0u);
}
