// The seventeen brush styles: presets and widths, their drawing checked against plain pixel
// expectations (a straight stroke's width and colour, Cairo's own stroke of the same path), the
// image styles' transparency and animal outlines, the roller's placing and the eraser.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "BrushTestSupport.h"
#include "decorations/brush/SPXAnimalPatternBrush.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXDashBrush.h"
#include "decorations/brush/SPXDefaultBrush.h"
#include "decorations/brush/SPXDoubleBrush.h"
#include "decorations/brush/SPXEraserBrush.h"
#include "decorations/brush/SPXGlitterBrush.h"
#include "decorations/brush/SPXPatternBrush.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSeeThroughBrush.h"
#include "decorations/brush/SPXShadowBrush.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"

using namespace brushtest;
using platform::graphics::Color;
using platform::graphics::LineCap;
using platform::graphics::LineJoin;

namespace {

// Each channel is rounded, not truncated, because a byte divided by 255 and multiplied back can
// land just under the whole number. Alpha is dropped, so two colours that differ just in opacity
// compare equal here, and tests that care about opacity read alpha() on its own.
unsigned hexOf(const Color& color) {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255)); };
    return byte(color.red()) << 16 | byte(color.green()) << 8 | byte(color.blue());
}

// sizeIndex is a position in the style's size table, not a width in points: index 3 gives the
// default brush 9 points. Round caps and joins matter to the pixel checks below, since the Cairo
// comparison uses the same ones and the dash test counts on caps reaching into the gaps.
std::shared_ptr<SPXSplinePath> makeStroke(const char* className, int brushIndex, int sizeIndex) {
    auto stroke = SPXBrushClass::make(className);
    stroke->setLineCapStyle(LineCap::Round);
    stroke->setLineJoinStyle(LineJoin::Round);
    stroke->setWidth(sizeIndex);
    stroke->setBrushIndex(brushIndex);
    return stroke;
}

// Sets the line curve type before the first point goes in, so the two points make a straight
// segment whose band edges can be worked out by hand.
void addLine(SPXSplinePath& stroke, float x0, float y0, float x1, float y1) {
    stroke.setCurveType(SPXSplineCurveTypeLine);
    stroke.moveToPoint({x0, y0});
    stroke.addPoint({x1, y1});
}

}  // namespace

TEST(SPXBrushStylesTest, PresetsAndWidthsFollowTheTablesWithFallbacks) {
    struct Case {
        const char* style;
        int brushIndex, sizeIndex;
        unsigned firstColour;
        float width;
    };
    // A firstColour of 0 means the colour is not checked, as for the glitter and eraser rows, so a
    // preset that is pure black cannot be tested through this table.
    const Case cases[] = {
        {"SPXDefaultBrush", 3, 0, 0xF93DAC, 1.5f},
        {"SPXDefaultBrush", 12, 7, 0xFFFFFF, 9},   // outside the presets and sizes: preset 0, size 3
        {"SPXDefaultBrush", -1, -1, 0xFFFFFF, 9},
        {"SPXSeeThroughBrush", 0, 0, 0xFFFFFF, 2},
        {"SPXDashBrush", 7, 6, 0xAB8ACC, 14},       // the dash palette differs at 7
        {"SPXDoubleBrush", 1, 3, 0xFFFFFF, 13},     // outer white, then the inner colour
        {"SPXNeonBrush", 11, 4, 0x222222, 14},
        {"SPXInOutBrush", 2, 5, 0xFFB9B9, 26},
        {"SPXGlitterBrush", 0, 7, 0, 9},
        {"SPXEraserBrush", 0, 6, 0, 50},
        {"SPXEraserBrush", 0, 9, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.brushIndex) + "/" + std::to_string(c.sizeIndex));
        auto stroke = makeStroke(c.style, c.brushIndex, c.sizeIndex);
        EXPECT_FLOAT_EQ(stroke->strokeWidth(), c.width);
        const auto colours = stroke->getBrushSourceColors();
        // The list must be known to hold something before colours[0] is read, hence the ASSERT
        // rather than an EXPECT.
        if (c.firstColour) {
            ASSERT_FALSE(colours.empty());
            EXPECT_EQ(hexOf(colours[0]), c.firstColour);
        }
    }
    // hexOf ignores alpha, so the 0.6 that makes this style see-through needs a check of its own.
    auto seeThrough = makeStroke("SPXSeeThroughBrush", 4, 3);
    EXPECT_FLOAT_EQ(seeThrough->getBrushSourceColors()[0].alpha(), 0.6f);
    auto dbl = std::static_pointer_cast<SPXDoubleBrush>(makeStroke("SPXDoubleBrush", 1, 3));
    EXPECT_EQ(hexOf(dbl->innerColor()), 0xEFE833u);
    EXPECT_FLOAT_EQ(dbl->innerWidth(), 9);
}

// Neon's whole table: the line and its glow colour for each of the twelve presets, and both widths
// for each of the seven sizes.
TEST(SPXBrushStylesTest, NeonPresetsGiveTheLineAndGlowColoursOfTheirTable) {
    const unsigned line[12] = {0xFFFFFF, 0xFFFB99, 0xF0BDAA, 0xEF7FC2, 0xFF534B, 0xEA6531,
                               0x7D5728, 0x854CBD, 0x19FFB6, 0x0077E5, 0x80C9F3, 0x222222};
    const unsigned glow[12] = {0xF7FF73, 0xF3FF30, 0xFF7A29, 0xFF0099, 0xC00000, 0xA62B01,
                               0x885000, 0x6510BA, 0x02B87E, 0x0071DA, 0x0072FF, 0xF6FF65};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // The stroke is a temporary that dies at the end of this statement; auto makes colours a
        // copy, so it stays valid for the checks below.
        const auto colours = makeStroke("SPXNeonBrush", i, 3)->getBrushSourceColors();
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_EQ(hexOf(colours[0]), line[i]);
        EXPECT_EQ(hexOf(colours[1]), glow[i]);
    }
    const float widths[7] = {2, 3, 6, 9, 14, 18, 23};
    // The glow is near half the line's width but not exactly (9 goes with 5, 14 with 8), so the
    // values are written out instead of computed.
    const float glowWidths[7] = {1, 1.5f, 3, 5, 8, 10, 12};
    for (int size = 0; size < 7; ++size) {
        auto neon = makeStroke("SPXNeonBrush", 0, size);
        EXPECT_FLOAT_EQ(neon->strokeWidth(), widths[size]) << size;
        EXPECT_FLOAT_EQ(neon->strokeShadowWidth(), glowWidths[size]) << size;
    }
}

TEST(SPXBrushStylesTest, DefaultBrushPaintsItsWidthAndMatchesCairosStroke) {
    auto stroke = makeStroke("SPXDefaultBrush", 4, 3);  // F93333, 9 points
    stroke->moveToPoint({20, 50});
    // The first point added repeats the touch-down point. The path then runs level to x = 100 and
    // bends down at 45 degrees through (120, 70) to (140, 90), so the comparison with Cairo covers
    // a bend as well as a straight run.
    for (float x : {20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 120.0f, 140.0f}) stroke->addPoint({x, 50 + (x > 100 ? (x - 100) : 0)});
    auto bitmap = render(160, 100, [&] { stroke->draw(); });
    ASSERT_TRUE(bitmap);
    // Straight part: a band 9 points wide in the preset colour.
    const auto centre = bitmap->pixelAt(60, 50);
    EXPECT_EQ(alphaOf(centre), 255u);
    EXPECT_EQ(redOf(centre), 0xF9u);
    EXPECT_EQ(greenOf(centre), 0x33u);
    EXPECT_EQ(alphaOf(bitmap->pixelAt(60, 46)), 255u);  // 3.5 points off the line: inside
    EXPECT_EQ(alphaOf(bitmap->pixelAt(60, 53)), 255u);
    // The band covers y from 45.5 to 54.5. Rows 45 and 54 are half covered and depend on
    // antialiasing, so the checks use rows clearly inside or clearly outside.
    EXPECT_EQ(alphaOf(bitmap->pixelAt(60, 44)), 0u);    // beyond 4.5 points: outside
    EXPECT_EQ(alphaOf(bitmap->pixelAt(60, 56)), 0u);

    // The same path stroked by Cairo itself, round caps and joins, same width and colour.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 100);
    cairo_t* cr = cairo_create(surface);
    // Replays the brush's own finished path, curves included, so any difference found below comes
    // from the stroking and not from how the points were joined. A curve element holds two control
    // points and then its end, the order cairo_curve_to expects.
    for (const auto& element : stroke->path().elements()) {
        using T = platform::graphics::PathElement::Type;
        const auto& p = element.points;
        if (element.type == T::MoveTo) cairo_move_to(cr, p[0].x, p[0].y);
        if (element.type == T::LineTo) cairo_line_to(cr, p[0].x, p[0].y);
        if (element.type == T::CurveTo) cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    }
    cairo_set_line_width(cr, 9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0xF9 / 255.0, 0x33 / 255.0, 0x33 / 255.0);
    cairo_stroke(cr);
    // Cairo may hold back drawing, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may be larger than four times the width, so rows are stepped by
    // it.
    const int stride = cairo_image_surface_get_stride(surface);
    int worst = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 160; ++x) {
            const std::uint32_t expected = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            const std::uint32_t actual = bitmap->pixelAt(x, y);
            // Channels are compared one by one, since a difference between whole pixel words would
            // say nothing about how far the colours are apart. A band 10 points wide instead of 9
            // would fill row 45 completely, moving its alpha from about 128 to 255, far over the
            // limit of 40.
            for (int shift : {0, 8, 16, 24}) {
                worst = std::max(worst, std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF)));
            }
        }
    }
    // data points into the surface's own memory, so the surface is released after the last pixel
    // has been read.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_LE(worst, 40) << "edge antialiasing may differ a little, the band may not";
}

TEST(SPXBrushStylesTest, SeeThroughCrossingIsNotDarkerAndDashesDoNotStayOnThePath) {
    auto loop = makeStroke("SPXSeeThroughBrush", 11, 4);  // black at 0.6, 14 points
    loop->setCurveType(SPXSplineCurveTypeLine);
    loop->moveToPoint({10, 50});
    // The last leg runs down x = 50 from y = 10 to 90 and crosses the first leg at (50, 50).
    for (auto p : {platform::graphics::Point{90, 50}, {50, 10}, {50, 90}}) loop->addPoint(p);
    auto bitmap = render(100, 100, [&] { loop->draw(); });
    const unsigned single = alphaOf(bitmap->pixelAt(25, 50));
    // 0.6 of 255 is 153. If the legs were blended one over the other, the crossing would reach 1 -
    // 0.4 * 0.4 = 0.84, or about 214, so equal alpha shows that the stroke is laid down as one
    // shape.
    EXPECT_NEAR(single, 153u, 2u);
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 50)), single);  // where the stroke crosses itself

    auto dash = makeStroke("SPXDashBrush", 0, 6);  // 14 wide, dash = gap = 21
    addLine(*dash, 10, 20, 190, 20);
    auto once = render(200, 40, [&] { dash->draw(); });
    // Checked between the two drawings: a dash pattern left on the path by the first would be
    // there for whatever uses the path next.
    EXPECT_TRUE(dash->path().lineDash().empty());
    auto twice = render(200, 40, [&] { dash->draw(); });
    int painted = 0, gaps = 0;
    for (int x = 10; x < 190; ++x) {
        EXPECT_EQ(once->pixelAt(x, 20), twice->pixelAt(x, 20));
        (alphaOf(once->pixelAt(x, 20)) > 200 ? painted : gaps) += 1;
    }
    // Dashes and gaps repeat every 42 points. With caps, a dash covers 35 of them and leaves 7
    // clear, so the 180-point line has about four clear stretches, some 28 columns in all.
    EXPECT_GT(painted, 40);
    EXPECT_GT(gaps, 20);  // round caps eat 7 points of each 21-point gap
}

TEST(SPXBrushStylesTest, ShadowKeepsItsBlackGlowWhenTheLineIsRecoloured) {
    auto shadow = makeStroke("SPXShadowBrush", 0, 6);  // 23 wide, glow 12
    // One colour replaces the line's colour, and the list then holds just that one: the glow is
    // not part of it and must stay black.
    shadow->setBrushSourceColors({Color::rgb(1, 0, 0)});
    ASSERT_EQ(shadow->getBrushSourceColors().size(), 1u);
    addLine(*shadow, 20, 50, 180, 50);
    auto bitmap = render(200, 100, [&] { shadow->draw(); });
    const auto line = bitmap->pixelAt(100, 50);
    EXPECT_EQ(redOf(line), 255u);
    // This pixel's centre is 14.5 points off the line, past the 11.5-point half width yet within
    // reach of the 12-point glow. A colour sum of zero shows that no red got into the glow.
    const auto glow = bitmap->pixelAt(100, 64);  // beyond the line's 11.5 points
    EXPECT_GT(alphaOf(glow), 10u);
    EXPECT_EQ(redOf(glow) + greenOf(glow) + blueOf(glow), 0u);
}

TEST(SPXBrushStylesTest, ImageStylesTurnTransparencyIntoOpacity) {
    // The tile is fully opaque, so the alpha measured below comes from the transparency setting
    // alone.
    const auto tile = solidImage(8, 8, 0xFF00C000);
    struct Case {
        float transparency;
        unsigned alpha;
    };
    // Transparency is a percentage: 30 leaves 0.7 * 255 = 178.5, which the tolerance of 2 allows
    // to round either way.
    for (const Case c : {Case{0, 255}, Case{30, 178}, Case{100, 0}}) {
        auto stroke = makeStroke("SPXPatternBrush", 0, 3);
        stroke->setBrushSourceImages({tile});
        stroke->setPathBlendHue_Saturation_Brightness_Alpha(0, 0, 0, c.transparency);
        addLine(*stroke, 10, 20, 90, 20);
        auto bitmap = render(100, 40, [&] { stroke->draw(); });
        EXPECT_NEAR(alphaOf(bitmap->pixelAt(50, 20)), c.alpha, 2u) << c.transparency;
    }
    // A missing pattern image paints nothing; the animal outline still draws.
    auto missing = makeStroke("SPXPatternBrush", 0, 3);
    missing->setBrushSourceImages({nullptr});
    addLine(*missing, 10, 20, 90, 20);
    EXPECT_EQ(alphaOf(render(100, 40, [&] { missing->draw(); })->pixelAt(50, 20)), 0u);
}

// The seven image brushes each paint a pattern of their own: inside the stroke, every two of them
// differ over a large part of the band.
TEST(SPXBrushStylesTest, TheSevenImageBrushesPaintDifferentPatterns) {
    struct Brush {
        const char* name;
        const char* style;
        int index;
    };
    // The animal style holds its patterns in runs of twelve, so indices 0, 12 and 24 are the first
    // of each set.
    const Brush brushes[] = {{"Pattern", "SPXPatternBrush", 0},   {"Small Dot", "SPXPinDotBrush", 0},
                             {"Medium Dot", "SPXPolkaDotBrush", 0}, {"Glitter", "SPXGlitterBrush", 0},
                             {"Leopard", "SPXAnimalPatternBrush", 0}, {"Giraffe", "SPXAnimalPatternBrush", 12},
                             {"Zebra", "SPXAnimalPatternBrush", 24}};
    std::vector<std::shared_ptr<const platform::graphics::Bitmap>> strokes;
    for (const auto& brush : brushes) {
        auto stroke = makeStroke(brush.style, brush.index, 6);
        addLine(*stroke, 10, 40, 190, 40);
        strokes.push_back(render(200, 80, [&] { stroke->draw(); }));
        ASSERT_TRUE(strokes.back()) << brush.name;
    }
    for (std::size_t i = 0; i < strokes.size(); ++i)
        for (std::size_t j = i + 1; j < strokes.size(); ++j) {
            int differing = 0, total = 0;
            // These rows stay near the line's centre and the columns keep off its round ends, so
            // the patterns are compared and not the stroke shapes. The area is 13 * 140 = 1820
            // pixels, of which more than 364 must differ.
            for (int y = 34; y <= 46; ++y)
                for (int x = 30; x < 170; ++x, ++total) {
                    const auto p = strokes[i]->pixelAt(x, y), q = strokes[j]->pixelAt(x, y);
                    for (int shift : {0, 8, 16, 24})
                        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 24) {
                            // A pixel counts once, however many of its channels differ.
                            ++differing;
                            break;
                        }
                }
            EXPECT_GT(differing, total / 5) << brushes[i].name << " and " << brushes[j].name << " paint alike";
        }
}

TEST(SPXBrushStylesTest, AnimalPatternsPickSetImageAndOutline) {
    struct Case {
        int index;
        const char* image;
        unsigned outline;
    };
    // Twelve indices make a set and file numbers start at 1: 35 is 2 * 12 + 11, the twelfth image
    // of the third set. Indices past 35 or below 0 fall back to the first image of the first set.
    const Case cases[] = {
        {12, "brush/pattern_img/pattern_F_01.png", 0x332F27},
        {35, "brush/pattern_img/pattern_G_12.png", 0xFFFFFF},
        {36, "brush/pattern_img/pattern_E_01.png", 0x1D2124},
        {-4, "brush/pattern_img/pattern_E_01.png", 0x1D2124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        SPXAnimalPatternBrush brush;
        brush.setBrushIndex(c.index);
        EXPECT_EQ(hexOf(brush.outerColor()), c.outline);
        auto expected = SPXSkinManager::classicImageWithName(std::string(c.image));
        ASSERT_TRUE(expected && brush.sourceImage());
        // Compares a sample pixel instead of pointers, so the test does not depend on both lookups
        // returning the same image object.
        EXPECT_EQ(brush.sourceImage()->CGImage()->pixelAt(3, 3), expected->CGImage()->pixelAt(3, 3));
    }
    // 13 lies past the set's twelve patterns, and the answer is a clear colour, so alpha is what
    // is checked.
    EXPECT_EQ(SPXAnimalPatternBrush::getOutterColorWithPatternG(13).alpha(), 0);

    // Fully transparent: only the outline shows, 1.222 times as wide as the stroke (9 -> 11).
    auto animal = makeStroke("SPXAnimalPatternBrush", 0, 3);
    animal->setPathBlendHue_Saturation_Brightness_Alpha(0, 0, 0, 100);
    addLine(*animal, 10, 50, 90, 50);
    auto bitmap = render(100, 100, [&] { animal->draw(); });
    // The centre is opaque although the image is fully transparent, so the outline is painted
    // across the whole stroke and not just as a rim.
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 50)), 255u);
    EXPECT_EQ(hexOf(Color::rgb(redOf(bitmap->pixelAt(50, 50)) / 255.0f, greenOf(bitmap->pixelAt(50, 50)) / 255.0f,
                               blueOf(bitmap->pixelAt(50, 50)) / 255.0f)),
              0x1D2124u);
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 45)), 255u);  // 5 points off: inside 5.5
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 43)), 0u);
}

TEST(SPXBrushStylesTest, RollerPlacesFramesAlongTheStrokeAtItsScaledSpacing) {
    // Moves in 1-point steps, as a slow finger would. The step size matters to the counts below,
    // because it decides where a frame can land.
    auto feed = [](SPXRollerStampBrush& roller, float length) {
        roller.moveToPoint({0, 50});
        for (float x = 1; x <= length; x += 1) roller.addPoint({x, 50});
    };
    // Footprints (index 36): in order 1, 2, 3, 4, 1, 2; never turned; 30-point frames at size 4.
    auto steps = std::static_pointer_cast<SPXRollerStampBrush>(makeStroke("SPXRollerStampBrush", 36, 4));
    ASSERT_EQ(steps->imageSet().size(), 4u);
    EXPECT_FLOAT_EQ(steps->strokeWidth(), 120);
    feed(*steps, 150);
    ASSERT_EQ(steps->points().size(), 6u);
    const int order[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(steps->points()[i]->image, steps->imageSet()[order[i]]);
        EXPECT_FLOAT_EQ(steps->points()[i]->position.x, 30.0f * i);
        EXPECT_EQ(steps->points()[i]->angle, 0);
    }

    // Sizes 6 and 0 scale both the images and the spacing.
    struct Case {
        int size;
        float scale;
        std::size_t items;
    };
    // Spacing is 30 points times the scale. Size 6 gives 60, so frames at 0, 60 and 120; size 9
    // falls back to 0.8, or 24 points and six frames. Size 0 gives 6.6: exact spacing would fit 19
    // frames in 120 points, while 18 matches frames landing on the first whole-point step past it,
    // at 0, 7, 14 and on to 119.
    for (const Case c : {Case{6, 2.0f, 3}, Case{0, 0.22f, 18}, Case{9, 0.8f, 6}}) {
        auto roller = std::static_pointer_cast<SPXRollerStampBrush>(makeStroke("SPXRollerStampBrush", 36, c.size));
        EXPECT_FLOAT_EQ(roller->brushSize(), c.scale);
        feed(*roller, 120);
        EXPECT_EQ(roller->points().size(), c.items) << c.size;
        EXPECT_NEAR(roller->points()[0]->layer->bounds().size.width, 30 * c.scale, 1e-3);
    }

    // A finger that stays places one image, at the touch-down point.
    auto still = std::static_pointer_cast<SPXRollerStampBrush>(makeStroke("SPXRollerStampBrush", 0, 3));
    still->moveToPoint({40, 40});
    for (int i = 0; i < 5; ++i) still->addPoint({40.5f, 40});
    ASSERT_EQ(still->points().size(), 1u);
    EXPECT_FLOAT_EQ(still->points()[0]->position.x, 40);

    // Hearts 2 (index 1): in order, each turned at random; transparency 40 gives opacity 0.6.
    platform::foundation::RandomSource::seed(7);
    auto hearts = std::static_pointer_cast<SPXRollerStampBrush>(makeStroke("SPXRollerStampBrush", 1, 4));
    EXPECT_TRUE(hearts->isOrdered());
    EXPECT_TRUE(hearts->isAutoRotate());
    hearts->setPathBlendHue_Saturation_Brightness_Alpha(0, 0, 0, 40);
    feed(*hearts, 150);
    std::set<float> angles;
    for (const auto& item : hearts->points()) angles.insert(item->angle);
    EXPECT_GT(angles.size(), 3u);
    EXPECT_FLOAT_EQ(hearts->points()[0]->layer->opacity(), 0.6f);

    // Outside the sets: nothing to place.
    auto none = std::static_pointer_cast<SPXRollerStampBrush>(makeStroke("SPXRollerStampBrush", 60, 3));
    feed(*none, 100);
    EXPECT_TRUE(none->points().empty());
    EXPECT_FALSE(none->hasVisibleContent());
}

TEST(SPXBrushStylesTest, RollerReplayMatchesItsPlacementsAndTheLiveLayersLeaveWithTheStroke) {
    auto canvasLayer = platform::ui::Layer::layer();
    auto roller = std::static_pointer_cast<SPXRollerStampBrush>(makeStroke("SPXRollerStampBrush", 36, 4));
    // The images are replaced before the first point because each placement keeps the image it was
    // given. Two alternating plain colours make it visible which frame landed where.
    roller->setBrushSourceImages({solidImage(30, 30, 0xFF0000FF), solidImage(30, 30, 0xFFFF0000),
                                  solidImage(30, 30, 0xFF0000FF), solidImage(30, 30, 0xFFFF0000)});
    roller->moveToPoint({20, 20});
    roller->addPoint({50, 20});
    auto copy = roller->mutableCopy();
    ASSERT_EQ(copy->points().size(), 2u);
    // The copy draws from its recorded placements without being fed any points. It draws into the
    // current context, so the call has to be made inside render.
    auto bitmap = render(100, 40, [&] { copy->draw(*platform::graphics::getCurrentContext()); });
    EXPECT_EQ(bitmap->pixelAt(20, 20), 0xFF0000FFu);  // first frame, centred at the touch-down
    EXPECT_EQ(bitmap->pixelAt(50, 20), 0xFFFF0000u);  // second frame, 30 points on
    // Row 37 lies below the frame's lower edge at y = 35, and x = 80 in the next check lies right
    // of the second frame, which ends at 65.
    EXPECT_EQ(alphaOf(bitmap->pixelAt(20, 37)), 0u);  // 15 points tall each way, no more
    EXPECT_EQ(alphaOf(bitmap->pixelAt(80, 20)), 0u);
}

TEST(SPXBrushStylesTest, EraserClearsUnderItsStrokeAndPreviewsFaintly) {
    auto red = makeStroke("SPXDefaultBrush", 4, 6);
    addLine(*red, 10, 50, 90, 50);
    auto eraser = makeStroke("SPXEraserBrush", 3, 5);  // 23 wide
    addLine(*eraser, 50, 10, 50, 90);
    // The order counts: the eraser clears what is already on the canvas, so the red line has to be
    // drawn first. The pixel at x = 20 is well outside the eraser's 11.5-point half width and must
    // stay opaque.
    auto bitmap = render(100, 100, [&] {
        red->draw();
        eraser->draw();
    });
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 50)), 0u);
    EXPECT_EQ(alphaOf(bitmap->pixelAt(20, 50)), 255u);
    // Drawn alone on an empty canvas, where clearing would leave nothing to see; the preview
    // paints a visible trace instead, at a fifth of full opacity (0.2 * 255 = 51).
    auto preview = render(100, 100, [&] { eraser->drawUgly(); });
    EXPECT_NEAR(alphaOf(preview->pixelAt(50, 30)), 51u, 2u);
    EXPECT_TRUE(eraser->getBrushSourceColors().empty());
}
