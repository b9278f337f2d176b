// The chain's stages against CPU models of their formulas, on small flat fields and ramps.
#include <gtest/gtest.h>

#include <cmath>

#include "FilterTestSupport.h"
#include "filters/FilterFioro.h"
#include "filters/FilterFioroColorTableFilter.h"
#include "filters/FilterFioroLookupFilter.h"
#include "filters/FilterFioroMaskFilter.h"
#include "filters/FilterFioroOutFocusFilterChain.h"
#include "filters/FilterFioroOutFocusMaskFilter.h"
#include "filters/FilterFioroRGBScatterFilter.h"
#include "filters/FilterFioroRectBlurFilter.h"
#include "filters/FilterFioroScreenBlendFilter.h"
#include "filters/FilterFioroVignetteFilter.h"
#include "gpu/RastelContext.h"

using namespace filtertest;
using CGRect = platform::graphics::Rect;

namespace {

// The largest difference a test accepts in one channel, in 8-bit levels. It covers the rounding
// between the GPU's stored result and the model's value, so patterns meant to expose a wrong pixel
// must step by more than 2.
constexpr int kTolerance = 2;

class FilterFioroStagesTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }

    // The same object takes the picture in and is captured, which suits a stage that is a single
    // filter. Tests whose entry and exit differ call renderThrough themselves.
    static std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelOutput>& stage, std::shared_ptr<Bitmap> input) {
        return renderThrough(stage, stage, std::move(input));
    }
};

// Entry i of a 256-entry table read as the GPU's linear filter reads it at value v.
double sampleTable(const std::vector<double>& table, double v) {
    // Texel centres sit at (i + 0.5) / 256, hence the half-entry offset. Level 128 gives 128 / 255
    // x 256 - 0.5 = 128.002, almost exactly entry 128. Levels 0 and 255 give -0.5 and 255.5, which
    // the clamp brings back to the end entries as clamp-to-edge does.
    const double position = std::clamp(v * 256.0 - 0.5, 0.0, 255.0);
    const int i = static_cast<int>(std::floor(position));
    // At entry 255 there is no right neighbour; j stays at 255 and the blend adds nothing.
    const int j = std::min(i + 1, 255);
    return table[i] + (table[j] - table[i]) * (position - i);
}

// Both edges count as inside. That makes no difference on the 16-pixel fields used here, because
// their areas end on pixel borders while s and t are pixel centres.
bool inside(double s, double t, CGRect r) {
    return s >= r.origin.x && s <= r.origin.x + r.size.width && t >= r.origin.y && t <= r.origin.y + r.size.height;
}

}  // namespace

TEST_F(FilterFioroStagesTest, VignetteMultipliesItsAreaOnly) {
    ResourceFolder resources;
    // Image 2 exists in this test's folder, image 7 is left out on purpose for the last case.
    resources.writeImage("FilterFioro.bundle/images/vignette/vignette2.jpg", *grey(32, 32, 128));
    auto record = std::make_shared<_tFiterFioroParam>();
    record->performanceDeviceType = 1;
    struct Case {
        const char* name;
        int index;
        float weight;
        CGRect area;
        double factor;  // inside the area
    };
    // The factor is the image level mixed with white by the weight: 0.4 x 128 + 0.6 x 255 = 204.2,
    // rounded to 204, gives 204 / 255 = 0.8. The order matters too: full weight follows 0.4, so a
    // lightened picture kept from the earlier case would show 204 where 128 is due.
    const Case cases[] = {
        {"grey 128 over a band", 2, 1.0f, {0, 0.25f, 1, 0.5f}, 128 / 255.0},
        {"weight 0.4 lightens", 2, 0.4f, {0, 0, 1, 1}, std::round(0.4 * 128 + 0.6 * 255) / 255.0},
        {"full weight again rebuilds", 2, 1.0f, {0, 0, 1, 1}, 128 / 255.0},
        {"index -1 copies", -1, 1.0f, {0, 0, 1, 1}, 1.0},
        {"index 0 copies", 0, 1.0f, {0, 0, 1, 1}, 1.0},
        {"a missing image means no vignette", 7, 1.0f, {0, 0, 1, 1}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vignette = RastelMake<FilterFioroVignetteFilter>(record, c.weight);
        vignette->setVignetteIndex(c.index);
        vignette->setVignetteArea(c.area);
        auto input = ramp(16, 16);
        auto output = render(vignette, input);
        ASSERT_TRUE(output);
        EXPECT_LE(worstAgainst(*input, *output,
                               [&](RGB p, double s, double t) {
                                   // For the band case t runs from 0.25 to 0.75, which is rows 4
                                   // to 11: row 3 has its centre at 0.219 and row 4 at 0.281.
                                   const double k = inside(s, t, c.area) ? c.factor : 1.0;
                                   return RGB{p.r * k, p.g * k, p.b * k};
                               }),
                  kTolerance);
    }
}

// The picture is read by nearest texel only where the draw has its size: drawn four times wider
// than its input, black and white still blend under a white vignette image.
TEST_F(FilterFioroStagesTest, VignetteDrawnLargerThanItsInputBlendsIt) {
    ResourceFolder resources;
    resources.writeImage("FilterFioro.bundle/images/vignette/vignette2.jpg", *grey(8, 8, 255));
    auto record = std::make_shared<_tFiterFioroParam>();
    record->performanceDeviceType = 1;
    auto vignette = RastelMake<FilterFioroVignetteFilter>(record, 1.0f);
    vignette->setVignetteIndex(2);
    vignette->setVignetteArea({0, 0, 1, 1});
    vignette->forceProcessingAtSize({8, 1});
    // One black and one white pixel, four bytes each with alpha last, in a row of 8 bytes.
    const std::uint8_t blackWhite[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    auto output = render(vignette, Bitmap::createWithPixels(2, 1, Bitmap::Format::ARGB32, blackWhite, 8));
    ASSERT_TRUE(output);
    ASSERT_EQ(output->width(), 8);
    // Output x lands at (x + 0.5) / 4 - 0.5 between the two input texels. For x = 2 that is 0.125,
    // so 0.125 x 255 = 32; x = 0 and 1 fall below 0 and x = 6 and 7 above 1, where the edge colour
    // holds. Nearest reading would give four zeros and four 255s instead.
    const int expected[8] = {0, 0, 32, 96, 159, 223, 255, 255};
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(output->data()[4 * x + 2], expected[x], 2) << "x " << x;
}

// The image keeps its way up over an area off the centre: its dark top half lands on the top
// half of the area, nothing below the area changes.
TEST_F(FilterFioroStagesTest, VignetteImageLiesUprightOverItsArea) {
    ResourceFolder resources;
    std::vector<std::uint8_t> pixels(32 * 32 * 4, 255);
    // The first 16 x 32 pixels are the top 16 rows. Three bytes of each are filled, so alpha keeps
    // its 255.
    for (int i = 0; i < 16 * 32; ++i) std::fill_n(pixels.begin() + 4 * i, 3, std::uint8_t{64});
    resources.writeImage("FilterFioro.bundle/images/vignette/vignette5.jpg",
                         *Bitmap::createWithPixels(32, 32, Bitmap::Format::ARGB32, pixels.data(), 32 * 4));
    auto record = std::make_shared<_tFiterFioroParam>();
    record->performanceDeviceType = 1;
    auto vignette = RastelMake<FilterFioroVignetteFilter>(record, 1.0f);
    vignette->setVignetteIndex(5);
    vignette->setVignetteArea({0, 0, 1, 0.5f});
    auto input = ramp(16, 16);
    auto output = render(vignette, input);
    ASSERT_TRUE(output);
    // Rows 0-3 lie in the image's top half, rows 4-7 in its bottom half, rows 8-15 outside.
    EXPECT_LE(worstAgainst(*input, *output,
                           [](RGB p, double, double t) {
                               // An image laid upside down would darken rows 4-7 instead. Row 3
                               // reads the image at height 14 and row 4 at 18, both clear of the
                               // edge at 16, so linear filtering does not mix the two levels.
                               const double k = t < 0.25 ? 64 / 255.0 : 1.0;
                               return RGB{p.r * k, p.g * k, p.b * k};
                           }),
              kTolerance);
}

TEST_F(FilterFioroStagesTest, MaskCoversOneAxisOutsideTheFrame) {
    auto mask = RastelMake<FilterFioroMaskFilter>();
    // Alpha 0.5 makes the strips half red and half picture, which is the mix the model computes
    // below.
    mask->setMaskColor(platform::graphics::Color::rgb(1, 0, 0, 0.5f));
    struct Case {
        CGRect area;
        bool sides;  // left and right strips, else top and bottom
    };
    // The third area is inset on both axes, and the left and right strips win: above and below the
    // area, the middle columns stay as they were. One mask object serves the three cases, so each
    // new area has to replace the strips of the one before.
    for (const Case& c : {Case{{0.25f, 0, 0.5f, 1}, true}, Case{{0, 0.25f, 1, 0.5f}, false},
                          Case{{0.25f, 0.25f, 0.5f, 0.5f}, true}}) {
        mask->setMaskArea(c.area);
        auto input = ramp(16, 16);
        auto output = render(mask, input);
        ASSERT_TRUE(output);
        EXPECT_LE(worstAgainst(*input, *output,
                               [&](RGB p, double s, double t) {
                                   const double along = c.sides ? s : t;
                                   const double lo = c.sides ? c.area.origin.x : c.area.origin.y;
                                   const double hi = lo + (c.sides ? c.area.size.width : c.area.size.height);
                                   if (along >= lo && along <= hi) return p;
                                   // With side strips at x = 3, s is 0.219 and lies outside. The
                                   // ramp's red there is 51, or 0.2, so 0.5 + 0.2 x 0.5 = 0.6 is
                                   // expected, level 153; green and blue are halved.
                                   return RGB{0.5 + p.r * 0.5, p.g * 0.5, p.b * 0.5};
                               }),
                  kTolerance);
    }
    // An area equal to the frame leaves no strip on either axis, so the filter must report that it
    // has nothing to draw.
    mask->setMaskArea({0, 0, 1, 1});
    EXPECT_FALSE(mask->needMask());
}

TEST_F(FilterFioroStagesTest, ScatterShiftsRedAndBlueApart) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 4; ++y) {
        // Neighbouring pixels differ by 6 levels in red and blue, three times the tolerance, so a
        // shift that is off by one pixel shows. The last pixel reaches 6 x 39 = 234 and stays
        // within a byte. Green is flat, so this pattern says nothing about its position.
        for (int x = 0; x < 40; ++x) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(255 - 6 * x), 100, static_cast<std::uint8_t>(6 * x), 255});
    }
    auto input = Bitmap::create(40, 4, Bitmap::Format::ARGB32, bytes);
    auto scatter = RastelMake<FilterFioroRGBScatterFilter>();
    // A face centred at (0.7, 0.7): distance 0.424 is ignored; the shift stays 0.025 (one pixel).
    scatter->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(0, {0.3f, 0.3f}, {0.5f, 0.5f}, {}, {});
    EXPECT_FLOAT_EQ(scatter->faceDistance(), 0.0f);
    // Face points run from -1 to 1. This face's centre, 0.2 on each axis, is 0.6 in picture
    // coordinates, 0.1 off the middle; 1.5 x 0.141 = 0.212 is accepted. With the 0.424 above, this
    // places the cut-off somewhere between the two.
    scatter->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(0, {0.1f, 0.1f}, {0.3f, 0.3f}, {}, {});
    EXPECT_NEAR(scatter->faceDistance(), 1.5 * std::hypot(0.1, 0.1), 1e-6);
    // Puts the face back in the middle before rendering, so that its distance is 0 and the
    // one-pixel shift is what gets measured.
    scatter->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(0, {-0.1f, -0.1f}, {0.1f, 0.1f}, {}, {});
    auto output = render(scatter, input);
    ASSERT_TRUE(output);
    EXPECT_LE(worstAgainst(*input, *output,
                           [](RGB, double s, double) {
                               const int x = static_cast<int>(s * 40);
                               // Red comes from the right neighbour and blue from the left. At x =
                               // 10 red is 66 instead of 60 and blue 201 instead of 195. The
                               // frame's ends repeat their own pixel: red at x = 39, blue at x =
                               // 0.
                               const int red = x == 39 ? x : x + 1, blue = std::max(x - 1, 0);
                               return RGB{6 * red / 255.0, 100 / 255.0, (255 - 6 * blue) / 255.0};
                           }),
              kTolerance);
}

TEST_F(FilterFioroStagesTest, ColourTablesMapEachChannelThroughItsCurve) {
    ResourceFolder resources;
    // A table is 256 triples of red, green and blue bytes, 768 in total.
    std::vector<std::uint8_t> step(768), identity(768);
    for (int i = 0; i < 256; ++i) {
        identity[3 * i] = identity[3 * i + 1] = identity[3 * i + 2] = static_cast<std::uint8_t>(i);
        // Each channel gets a different curve: red is inverted, green halved, blue switched from 0
        // to 255 at entry 128. Swapped channels or a wrong stride would therefore change the
        // result.
        step[3 * i] = static_cast<std::uint8_t>(255 - i);
        step[3 * i + 1] = static_cast<std::uint8_t>(i / 2);
        step[3 * i + 2] = i < 128 ? 0 : 255;
    }
    resources.writeBytes("FilterFioro.bundle/tbl/star.tbl", identity);
    resources.writeBytes("FilterFioro.bundle/tbl/rose.tbl", step);
    // 700 bytes fall short of 768. The fill of 200 would be visible if the bytes were used anyway.
    resources.writeBytes("FilterFioro.bundle/tbl/rose_second.tbl", std::vector<std::uint8_t>(700, 200));
    struct Case {
        const char* name;
        int index;
        std::vector<std::uint8_t> table;  // empty: all zero
    };
    // The last two cases expect black, because a table that is absent counts as zero in every
    // entry, not as identity.
    const Case cases[] = {{"identity", 14, identity}, {"step", 24, step}, {"a short table reads as none", 1024, {}},
                          {"an unknown index", 5, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> r(256, 0), g(256, 0), b(256, 0);
        for (int i = 0; i < 256 && !c.table.empty(); ++i) {
            r[i] = c.table[3 * i] / 255.0;
            g[i] = c.table[3 * i + 1] / 255.0;
            b[i] = c.table[3 * i + 2] / 255.0;
        }
        auto table = RastelMake<FilterFioroColorTableFilter>(c.index);
        // The black and white fields read the two end entries in all channels, which matters for
        // blue since the ramp holds it constant. One filter takes the three pictures in turn, so
        // it must also follow the change from 32x4 to 4x4.
        for (auto input : {ramp(32, 4), solid(4, 4, {0, 0, 0}), solid(4, 4, {1, 1, 1})}) {
            auto output = render(table, input);
            ASSERT_TRUE(output);
            EXPECT_LE(worstAgainst(*input, *output,
                                   [&](RGB p, double, double) {
                                       return RGB{sampleTable(r, p.r), sampleTable(g, p.g), sampleTable(b, p.b)};
                                   }),
                      kTolerance);
        }
    }
}

TEST_F(FilterFioroStagesTest, LookupLookWithTheIdentityImageKeepsColours) {
    ResourceFolder resources;
    // The last argument stores the file's bytes back to front, the form this test gives the look's
    // .dat image.
    resources.writeImage("ObfuscateImages.bundle/lut/natural.dat", *identityLookup(), true);
    auto source = RastelMake<RastelFilter>();
    auto record = std::make_shared<_tFiterFioroParam>();
    auto look = std::make_shared<FilterFioroLookupFilter>(record);
    // This call has to connect the look to the source: renderThrough feeds the source and captures
    // from the look, but adds no link between them.
    ASSERT_TRUE(look->applyFilterLookup_filterType(source, 12));
    auto input = ramp(32, 4);
    auto output = renderThrough(source, look, input);
    ASSERT_TRUE(output);
    EXPECT_LE(worstAgainst(*input, *output, [](RGB p, double, double) { return p; }), kTolerance);
}

TEST_F(FilterFioroStagesTest, ScreenBlendCoversTheMiddleOfTheFrame) {
    ResourceFolder resources;
    resources.writeImage("FilterFioro.bundle/images/blend/blend12.jpg", *grey(16, 16, 128));
    auto record = std::make_shared<_tFiterFioroParam>();
    // The rectangle starts at 0, yet the blend is expected from 0.25 to 0.75: its width of 0.5 is
    // centred in the frame, columns 4 to 11 of 16.
    record->vignetteRect = {0, 0, 0.5f, 1};
    auto blend = RastelMake<FilterFioroScreenBlendFilter>(record, 7, 22);
    EXPECT_EQ(blend->screenFileName(), "FilterFioro.bundle/images/blend/blend12.jpg");
    auto input = ramp(16, 16);
    auto output = render(blend, input);
    ASSERT_TRUE(output);
    const double s = 128 / 255.0;
    EXPECT_LE(worstAgainst(*input, *output,
                           [&](RGB p, double x, double) {
                               if (x < 0.25 || x > 0.75) return p;
                               // Screen blending is 1 - (1 - p)(1 - s), written out as s + p(1 -
                               // s). For p = 0.2 and s = 0.502 that is 0.602, level 153.
                               return RGB{s + p.r * (1 - s), s + p.g * (1 - s), s + p.b * (1 - s)};
                           }),
              kTolerance);
    // No blend9 image is written, as this filter is asked for its file name and not rendered.
    auto other = RastelMake<FilterFioroScreenBlendFilter>(record, -1, 22);
    EXPECT_EQ(other->screenFileName(), "FilterFioro.bundle/images/blend/blend9.jpg");
}

TEST_F(FilterFioroStagesTest, BandBlurKeepsItsBandSharp) {
    auto band = RastelMake<FilterFioroRectBlurFilter>(platform::graphics::Size{32, 32}, platform::graphics::Size{16, 16});
    EXPECT_NEAR(band->pointB().x, 0.9f, 1e-6);
    EXPECT_NEAR(band->pointB().y, 0.5f, 1e-6);
    band->setBlurRadiusInPixels(8);
    auto input = gputest::makeTestCard(32, 32);
    auto output = renderThrough(band, band, input);
    ASSERT_TRUE(output);
    int sharpWorst = 0, blurredBest = 255;
    for (int y = 0; y < 32; ++y) {
        const double t = (y + 0.5) / 32;
        int rowWorst = 0;
        for (int x = 0; x < 32; ++x) {
            const auto p = gputest::pixelOf(*input, x, y), q = gputest::pixelOf(*output, x, y);
            rowWorst = std::max({rowWorst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
        // Rows 11 to 20 must be sharp, and rows 0-5 and 26-31 blurred. The rows between are left
        // unchecked because the blur sets in there.
        if (std::abs(t - 0.5) < 0.15) sharpWorst = std::max(sharpWorst, rowWorst);
        // Keeps the least changed of the outer rows, so each of them must hold at least one pixel
        // that moved by more than 10 levels.
        if (std::abs(t - 0.5) > 0.3) blurredBest = std::min(blurredBest, rowWorst);
    }
    EXPECT_LE(sharpWorst, kTolerance);
    EXPECT_GT(blurredBest, 10);
}

TEST_F(FilterFioroStagesTest, FacesBecomeQuadsAndSetTheBlurRadius) {
    _tFiterFioroParam param;
    param.outFocusType = 2;
    param.outFocusPower = 0.7f;
    param.frameBufferSize = {720, 1280};
    param.viewMode = 1;
    param.faceCount = 1;
    param.faceRect[0] = {0.4f, 0.3f, 0.2f, 0.2f};
    // A copy, taken once the fields are set; a later change to param would not reach the chain's
    // record.
    auto record = std::make_shared<_tFiterFioroParam>(param);
    auto chain = RastelMake<FilterFioroOutFocusFilterChain>(record, platform::graphics::Size{720, 1280},
                                                            platform::graphics::Size{360, 640});
    auto scatter = RastelMake<FilterFioroRGBScatterFilter>();
    FilterFioro::setAutoFocusParam(param, chain, scatter);
    // Corners go left, right at the larger y, then left, right at the smaller. The face spans 0.4
    // on each axis in -1 to 1 coordinates, centred at (0, -0.2). Its quad is 3 times as wide (1.2)
    // and 2.8 times as high (1.12) about that centre; the body's quad is twice the face quad's
    // size.
    const GLfloat face[8] = {-0.6f, 0.36f, 0.6f, 0.36f, -0.6f, -0.76f, 0.6f, -0.76f};
    const GLfloat body[8] = {-1.2f, 1.984f, 1.2f, 1.984f, -1.2f, -0.256f, 1.2f, -0.256f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(chain->maskFilter()->faceVertices(0)[i], face[i], 1e-5) << i;
        EXPECT_NEAR(chain->maskFilter()->bodyVertices(0)[i], body[i], 1e-5) << i;
    }
    EXPECT_EQ(chain->maskFilter()->humanCount(), 1);
    // The face is centred at (0.5, 0.4): the scatter takes 1.5 x 0.1.
    EXPECT_NEAR(scatter->faceDistance(), 0.15, 1e-5);
    // Index 2 after index 0 counts three people; index 1 keeps what it had.
    chain->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(2, {0, 0}, {0.1f, 0.1f}, {}, {});
    EXPECT_EQ(chain->maskFilter()->humanCount(), 3);
    EXPECT_FLOAT_EQ(chain->maskFilter()->faceVertices(1)[0], 0.0f);
}

TEST_F(FilterFioroStagesTest, TheSmallestFaceChoosesTheBlurRadius) {
    // base = power x max(1, width / 216) = 3 x 720 / 216 = 10 pixels.
    auto record = std::make_shared<_tFiterFioroParam>();
    record->outFocusPower = 3.0f;
    record->frameBufferSize = {720, 1280};
    auto chain = RastelMake<FilterFioroOutFocusFilterChain>(record, platform::graphics::Size{720, 1280},
                                                            platform::graphics::Size{360, 640});
    // The limits belong to the smaller radius: exactly 1.0 already halves and exactly 0.7 already
    // divides by 2.5.
    const std::pair<float, float> cases[] = {
        {1.2f, 10}, {1.0f, 5}, {0.71f, 5}, {0.7f, 4}, {0.3f, 4}, {0.0f, 4},  // full, half, base / 2.5
    };
    for (const auto& [width, radius] : cases) {
        // The chain is reused, so each radius must come from the base. Halving the current value
        // instead would turn 5 into 2.5 at width 0.71.
        chain->applyMinFaceWidth(width);
        EXPECT_FLOAT_EQ(chain->blurRadiusInPixels(), radius) << "smallest face " << width;
    }
}

TEST_F(FilterFioroStagesTest, PeopleStaySharpOverTheBlur) {
    ResourceFolder resources;
    resources.writeImage("FilterFioro.bundle/images/mask/mask_face.jpg", *grey(8, 8, 255));
    // A black body mask adds no sharpness, which leaves the face mask alone to protect the person.
    resources.writeImage("FilterFioro.bundle/images/mask/mask_body.jpg", *grey(8, 8, 0));
    auto record = std::make_shared<_tFiterFioroParam>();
    record->outFocusPower = 3.0f;
    record->frameBufferSize = {32, 32};
    auto chain = RastelMake<FilterFioroOutFocusFilterChain>(record, platform::graphics::Size{32, 32},
                                                            platform::graphics::Size{16, 16});
    // At width 32 the base is 3 x max(1, 32 / 216) = 3 pixels, and a smallest face above 1.0 keeps
    // it whole.
    chain->applyMinFaceWidth(2.0f);
    // One person covering the left half with a fully opaque face mask.
    chain->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(0, {-1, -1}, {0, 1}, {0, 0}, {0, 0});
    auto input = gputest::makeTestCard(32, 32);
    auto output = renderThrough(chain, chain, input);
    ASSERT_TRUE(output);
    int leftWorst = 0, rightDiff = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const auto p = gputest::pixelOf(*input, x, y), q = gputest::pixelOf(*output, x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            // The person ends between columns 15 and 16. Columns 15 to 17 are left out, since the
            // mask's edge may mix sharp and blurred there.
            if (x < 15) leftWorst = std::max(leftWorst, d);
            if (x > 17) rightDiff = std::max(rightDiff, d);
        }
    }
    EXPECT_LE(leftWorst, kTolerance);
    EXPECT_GT(rightDiff, 10);
}
