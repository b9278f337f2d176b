#include "frames/SPXImageFrameHelper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FrameTestImages.h"
#include "catalogue/SPXCamFrameModels.h"

using namespace frametest;
using platform::graphics::Size;

namespace {

constexpr const char* kName = "f1";

std::shared_ptr<SPXCamFrameV4> makeFrame(int renderingType, int type = SPXFrameTypeSingle) {
    auto frame = SPXCamFrameV4::withFrameName(kName);
    frame->sectionId = 7;
    frame->renderingType = renderingType;
    frame->type = type;
    return frame;
}

void addSticker(SPXCamFrameV4& frame, const std::string& name, std::vector<std::int32_t> positions) {
    auto sticker = std::make_shared<SPXCamFrameSticker>();
    sticker->name = name;
    sticker->positions = std::move(positions);
    if (!frame.stickerList) frame.stickerList.emplace();
    frame.stickerList->push_back(sticker);
}

std::string key(const std::optional<platform::foundation::URL>& url) { return SPXImageFrameHelper::keyForURL(*url); }

SPXImageFrameHelper::ImagePtr compose(const SPXCamFrameV4& frame, Size size, const SPXImageFrameHelper::SourceImages& images,
                                      int sizeType = 1) {
    SPXImageFrameHelper helper;
    return helper.getFrameImageWithCamFrame_sizeType_frameSize_sourceImages(frame, sizeType, size, images);
}

// Expected colours at top-left pixels.
struct Probe {
    int x, y;
    std::uint32_t argb;
};
void expectProbes(const SPXImageFrameHelper::ImagePtr& image, const std::vector<Probe>& probes, const std::string& what) {
    ASSERT_TRUE(image) << what;
    for (const auto& p : probes)
        EXPECT_TRUE(near(pixel(image, p.x, p.y), p.argb))
            << what << " at (" << p.x << ", " << p.y << "): " << hex(pixel(image, p.x, p.y)) << " expected " << hex(p.argb);
}

// A 640-square base of nine flat regions split at 64 and 576.
SPXImageFrameHelper::ImagePtr ninePatchBase(int side = 640, int margin = 64, bool clearCentre = false) {
    const int far = side - margin, mid = side - 2 * margin;
    return paint(side, side, {{0, 0, margin, margin, kRed},
                              {margin, 0, mid, margin, kGreen},
                              {far, 0, margin, margin, kBlue},
                              {0, margin, margin, mid, kYellow},
                              {margin, margin, mid, mid, clearCentre ? 0u : kGrey},
                              {far, margin, margin, mid, kCyan},
                              {0, far, margin, margin, kMagenta},
                              {margin, far, mid, margin, kWhite},
                              {far, far, margin, margin, kBlack}});
}

}  // namespace

TEST(SPXImageFrameHelperTest, StretchTakesTheFrameAspectAndScalesStickersByQ) {
    struct Case {
        Size frameSize;
        int w, h;
    };
    for (const auto& c : {Case{{3000, 4000}, 480, 640}, Case{{4000, 3000}, 640, 480}, Case{{1000, 1000}, 640, 640}}) {
        auto frame = makeFrame(SPXFrameRenderingTypeStretch);
        auto image = compose(*frame, c.frameSize, {{kName, flat(640, 640, kRed)}});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->CGImage()->width(), c.w);
        EXPECT_EQ(image->CGImage()->height(), c.h);
        EXPECT_TRUE(near(pixel(image, c.w / 2, c.h / 2), kRed));
    }

    // 4000 x 3000: q = 4/3, a 100-point sticker is drawn 75 x 75 at the canvas's corners and centre.
    auto frame = makeFrame(SPXFrameRenderingTypeStretch);
    addSticker(*frame, "s", {0, 3, 5, 2, 8});
    auto image = compose(*frame, {4000, 3000}, {{kName, flat(640, 640, kRed)}, {key(frame->stickerURL("s", false)), flat(100, 100, kBlue)}});
    expectProbes(image,
                 {{2, 2, kBlue}, {72, 72, kBlue}, {78, 2, kRed}, {2, 78, kRed},  // LT (0, 0)
                  {567, 2, kBlue}, {562, 2, kRed},                               // RT (565, 0)
                  {637, 477, kBlue}, {567, 407, kBlue}, {562, 407, kRed},        // RB (565, 405)
                  {2, 477, kBlue}, {2, 402, kRed},                               // LB (0, 405)
                  {320, 240, kBlue}, {285, 205, kBlue}, {280, 240, kRed}},       // CC (282.5, 202.5)
                 "stickers at 4000 x 3000");

    // A square frame keeps the sticker's size.
    auto square = compose(*frame, {1000, 1000}, {{kName, flat(640, 640, kRed)}, {key(frame->stickerURL("s", false)), flat(100, 100, kBlue)}});
    expectProbes(square, {{97, 97, kBlue}, {102, 50, kRed}}, "square sticker");
}

TEST(SPXImageFrameHelperTest, StickerCodesDuplicatesDrawTwiceAndUnknownCodesNothing) {
    const auto base = flat(640, 640, kRed);
    // A half-transparent blue sticker: once gives half blue, twice three quarters.
    const auto halfBlue = flat(100, 100, 0x800000FF);
    auto once = makeFrame(SPXFrameRenderingTypeStretch);
    addSticker(*once, "s", {0});
    auto twice = makeFrame(SPXFrameRenderingTypeStretch);
    addSticker(*twice, "s", {0, 0});
    auto outside = makeFrame(SPXFrameRenderingTypeStretch);
    addSticker(*outside, "s", {9, -1});
    const std::string stickerKey = key(once->stickerURL("s", false));
    auto a = compose(*once, {1000, 1000}, {{kName, base}, {stickerKey, halfBlue}});
    auto b = compose(*twice, {1000, 1000}, {{kName, base}, {stickerKey, halfBlue}});
    auto c = compose(*outside, {1000, 1000}, {{kName, base}, {stickerKey, halfBlue}});
    ASSERT_TRUE(a && b && c);
    const auto blueOf = [](std::uint32_t p) { return static_cast<int>(p & 0xFF); };
    EXPECT_NEAR(blueOf(pixel(a, 50, 50)), 128, 3);
    EXPECT_NEAR(blueOf(pixel(b, 50, 50)), 192, 3);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{50, 50}, {590, 50}, {320, 320}, {50, 590}})
        EXPECT_TRUE(near(pixel(c, x, y), kRed)) << "code 9 drew at " << x << ", " << y;
}

TEST(SPXImageFrameHelperTest, StickerAnchorsInAYUpBox) {
    const Size sticker{10, 20}, box{100, 50};
    struct Case {
        int code;
        platform::graphics::Rect rect;
    };
    for (const auto& c : {Case{0, {0, 30, 10, 20}}, Case{1, {0, 15, 10, 20}}, Case{2, {0, 0, 10, 20}}, Case{3, {90, 30, 10, 20}},
                          Case{4, {90, 15, 10, 20}}, Case{5, {90, 0, 10, 20}}, Case{6, {45, 30, 10, 20}}, Case{7, {45, 0, 10, 20}},
                          Case{8, {45, 15, 10, 20}}, Case{9, {0, 0, 0, 0}}, Case{-1, {0, 0, 0, 0}}}) {
        EXPECT_EQ(SPXImageFrameHelper::getStickerPositionRect_stickerSize_imageSize(c.code, sticker, box), c.rect) << c.code;
    }
}

TEST(SPXImageFrameHelperTest, NinePatchKeepsCornersAndStretchesEdges) {
    auto frame = makeFrame(SPXFrameRenderingTypeNinePatch);
    frame->stretchMargin = {64, 64};
    // 4000 x 3000 on a 640 base: canvas 640 x 480, k = 0.75, corners 48 x 48.
    auto image = compose(*frame, {4000, 3000}, {{kName, ninePatchBase()}});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->CGImage()->width(), 640);
    EXPECT_EQ(image->CGImage()->height(), 480);
    expectProbes(image,
                 {{20, 20, kRed}, {45, 45, kRed}, {320, 20, kGreen}, {620, 20, kBlue}, {20, 240, kYellow}, {320, 240, kGrey},
                  {620, 240, kCyan}, {20, 460, kMagenta}, {320, 460, kWhite}, {620, 460, kBlack}, {51, 20, kGreen}, {20, 51, kYellow}},
                 "nine-patch 4000 x 3000");

    // A transparent centre erases the 1-point overlap of the edges (destination-atop) but keeps
    // the band.
    auto hollow = compose(*frame, {4000, 3000}, {{kName, ninePatchBase(640, 64, true)}});
    // The seams themselves (row 47 under the top edge, column 47 beside the left edge) are
    // erased: drawn normally they would show a 1-pixel line of the edge inside the window.
    expectProbes(hollow, {{320, 240, 0}, {320, 20, kGreen}, {320, 46, kGreen}, {320, 47, 0}, {47, 240, 0}, {592, 240, 0},
                          {320, 432, 0}},
                 "hollow centre");

    // A thumbnail (sizeType 0) cuts margins of 64 x 130 / 640 = 13 from a 130 base: a red mark
    // at (20, 20, 20, 20) lies in the centre piece, stretched by 1.083 x 0.765 (with 64 it
    // would be a corner, scaled by 0.746 both ways).
    auto thumb = compose(*frame, {4000, 3000}, {{kName, paint(130, 130, {{0, 0, 130, 130, kGrey}, {20, 20, 20, 20, kRed}})}}, 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->CGImage()->height(), 97);
    expectProbes(thumb, {{34, 20, kRed}, {20, 26, kRed}, {34, 33, kGrey}, {5, 5, kGrey}}, "thumbnail margins 13");
}

TEST(SPXImageFrameHelperTest, AttachWidensOrHeightensTheBaseWithPartStrips) {
    auto frame = makeFrame(SPXFrameRenderingTypeAttach);
    addSticker(*frame, "s", {3});
    const auto base = flat(640, 640, kGrey);
    // Parts with distinct halves show which side was cut.
    const auto leftRight = paint(640, 640, {{0, 0, 320, 640, kRed}, {320, 0, 320, 640, kGreen}});
    const auto topBottom = paint(640, 640, {{0, 0, 640, 320, kBlue}, {0, 320, 640, 320, kYellow}});
    SPXImageFrameHelper::SourceImages images = {{kName, base}, {key(frame->stickerURL("s", false)), flat(100, 100, kBlack)}};
    for (int ratio : {0, 1, 2}) {
        images[key(frame->attachURL("left", ratio, false))] = leftRight;
        images[key(frame->attachURL("right", ratio, false))] = leftRight;
        images[key(frame->attachURL("top", ratio, false))] = topBottom;
        images[key(frame->attachURL("bottom", ratio, false))] = topBottom;
    }

    // Wide 4000 x 3000: 853 x 640, m = 106.5: L's right columns, the base, R's left columns; the
    // RT sticker (75 x 75) sits at the canvas's top-right corner.
    auto wide = compose(*frame, {4000, 3000}, images);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->CGImage()->width(), 853);
    EXPECT_EQ(wide->CGImage()->height(), 640);
    expectProbes(wide, {{50, 320, kGreen}, {430, 320, kGrey}, {800, 320, kRed}, {850, 2, kBlack}, {780, 72, kBlack}, {775, 40, kRed}},
                 "wide attach");

    // Tall 3000 x 4000: 640 x 853: T's bottom rows on top, B's top rows at the bottom.
    auto tall = compose(*frame, {3000, 4000}, images);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->CGImage()->width(), 640);
    EXPECT_EQ(tall->CGImage()->height(), 853);
    expectProbes(tall, {{320, 50, kYellow}, {320, 400, kGrey}, {320, 800, kBlue}}, "tall attach");

    // 1100 x 1000 (below 1.3): the original parts, canvas 704 wide, m = 32.
    SPXImageFrameHelper::SourceImages originalOnly = {{kName, base},
                                                      {key(frame->attachURL("left", 0, false)), leftRight},
                                                      {key(frame->attachURL("right", 0, false)), leftRight}};
    auto near1 = compose(*makeFrame(SPXFrameRenderingTypeAttach), {1100, 1000}, originalOnly);
    ASSERT_TRUE(near1);
    EXPECT_EQ(near1->CGImage()->width(), 704);
    expectProbes(near1, {{16, 320, kGreen}, {352, 320, kGrey}, {690, 320, kRed}}, "attach 1100 x 1000");

    // Square: the base alone, no part needed.
    auto square = compose(*makeFrame(SPXFrameRenderingTypeAttach), {1000, 1000}, {{kName, base}});
    ASSERT_TRUE(square);
    EXPECT_EQ(square->CGImage()->width(), 640);
    EXPECT_EQ(square->CGImage()->height(), 640);
}

TEST(SPXImageFrameHelperTest, PatternAndMaskingTilesABandAroundAWindow) {
    auto frame = makeFrame(SPXFrameRenderingTypePatternAndMasking);
    frame->rectMaskMargin = {40, 40, 40, 40};
    // A tile whose top 40 rows are red, the rest blue.
    const auto tile = paint(640, 640, {{0, 0, 640, 40, kRed}, {0, 40, 640, 600, kBlue}});

    // 3000 x 4000: a = 4/3, canvas 480 x 640, margins 30, tiles 480 x 480 from the top-left.
    auto tall = compose(*frame, {3000, 4000}, {{kName, tile}});
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->CGImage()->width(), 480);
    EXPECT_EQ(tall->CGImage()->height(), 640);
    expectProbes(tall,
                 {{10, 10, kRed},      // tile row 0, source y 13.3
                  {10, 40, kBlue},     // source y 53
                  {10, 500, kRed},     // second tile row, source y 26.7
                  {10, 470, kBlue},    // the end of the first tile
                  {240, 320, 0},       // the window
                  {240, 33, 0},        // just inside the window's top
                  {240, 620, kBlue},   // the bottom band
                  {465, 320, kBlue}},  // the right band
                 "pattern 3000 x 4000");

    // 4000 x 3000: a = 0.75, canvas 640 x 480, margins 30, the same 480 tile.
    auto wide = compose(*frame, {4000, 3000}, {{kName, tile}});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->CGImage()->width(), 640);
    EXPECT_EQ(wide->CGImage()->height(), 480);
    expectProbes(wide, {{320, 20, kRed}, {320, 33, 0}, {10, 240, kBlue}, {625, 240, kBlue}, {320, 240, 0}}, "pattern 4000 x 3000");
}

TEST(SPXImageFrameHelperTest, NinePatchAndPatternFillsTheSidesWithWholeTiles) {
    auto frame = makeFrame(SPXFrameRenderingTypeNinePatchAndPattern);
    frame->stretchMargin = {64, 64};
    SPXImageFrameHelper::SourceImages images = {{kName, ninePatchBase(640, 64, true)}};
    images[key(frame->patternURL("top", false))] = flat(40, 40, kGreen);
    images[key(frame->patternURL("bottom", false))] = flat(40, 40, kWhite);
    images[key(frame->patternURL("left", false))] = flat(40, 40, kYellow);
    images[key(frame->patternURL("right", false))] = flat(40, 40, kCyan);

    // 4000 x 3000: 640 x 480, k = 0.75, corners 48, strips 30 deep starting at 47.
    auto image = compose(*frame, {4000, 3000}, images);
    expectProbes(image,
                 {{20, 20, kRed}, {620, 460, kBlack}, {320, 15, kGreen}, {320, 465, kWhite}, {15, 240, kYellow}, {625, 240, kCyan},
                  {320, 35, 0}, {320, 240, 0}},
                 "nine-patch and pattern");

    // Strip depth: a scaled tile of 40.0 is extended by 0.2, 40.6 and 20.0 are not. Read as the
    // coverage of the row below the strip, square frame (k = 1), at the top edge's middle.
    struct Case {
        int pixelHeight;
        float scale;
        int row, alpha;
    };
    for (const auto& c : {Case{40, 1, 40, 51}, Case{203, 5, 40, 153}, Case{20, 1, 20, 0}}) {
        auto strips = makeFrame(SPXFrameRenderingTypeNinePatchAndPattern);
        strips->stretchMargin = {64, 64};
        SPXImageFrameHelper::SourceImages parts = {{kName, ninePatchBase(640, 64, true)}};
        parts[key(strips->patternURL("top", false))] = paint(40, c.pixelHeight, {{0, 0, 40, c.pixelHeight, kGreen}}, c.scale);
        auto result = compose(*strips, {1000, 1000}, parts);
        ASSERT_TRUE(result);
        const int alpha = static_cast<int>(pixel(result, 320, c.row) >> 24);
        EXPECT_NEAR(alpha, c.alpha, 12) << "tile height " << c.pixelHeight / c.scale;
        EXPECT_EQ(pixel(result, 320, c.row - 2) >> 24, 0xFFu) << "tile height " << c.pixelHeight / c.scale;
    }
}

TEST(SPXImageFrameHelperTest, ConvertedRatioByRenderingType) {
    struct Case {
        int renderingType, type;
        Size size;
        int original, expected;
    };
    for (const auto& c : {Case{0, 0, {1140, 1000}, 1, 0}, Case{0, 0, {1143, 1000}, 0, 2}, Case{1, 2, {1000, 1143}, 0, 1},
                          Case{1, 1, {1000, 1000}, 2, 0}, Case{2, 0, {4000, 3000}, 0, 2}, Case{2, 1, {3000, 4000}, 0, 1},
                          Case{2, 2, {1100, 1000}, 2, 0}, Case{3, 0, {4000, 3000}, 1, 1}, Case{4, 0, {4000, 3000}, 5, 5},
                          Case{7, 0, {4000, 3000}, 1, 1}}) {
        auto frame = makeFrame(c.renderingType, c.type);
        EXPECT_EQ(SPXImageFrameHelper::getConvertedFrameRatio_size_originalRatio(*frame, c.size, c.original), c.expected)
            << "rendering " << c.renderingType << " type " << c.type << " " << c.size.width << " x " << c.size.height;
    }
}

TEST(SPXImageFrameHelperTest, BadInputGivesNoOverlayOrTheBareBase) {
    const auto base = flat(640, 640, kRed);
    // An unknown rendering type answers the base itself.
    EXPECT_EQ(compose(*makeFrame(7), {4000, 3000}, {{kName, base}}), base);
    // No base, or a frame size that is not finite and positive: nothing.
    EXPECT_FALSE(compose(*makeFrame(0), {4000, 3000}, {}));
    for (Size size : {Size{0, 3000}, Size{-4000, 3000}, Size{NAN, 3000}, Size{4000, INFINITY}})
        EXPECT_FALSE(compose(*makeFrame(0), size, {{kName, base}})) << size.width << " x " << size.height;
    // Margins wider than the base draw empty pieces, without failing.
    auto wideMargins = makeFrame(SPXFrameRenderingTypeNinePatch);
    wideMargins->stretchMargin = {400, 400};
    EXPECT_TRUE(compose(*wideMargins, {4000, 3000}, {{kName, base}}));
    // Missing part images leave their pieces out.
    auto attach = makeFrame(SPXFrameRenderingTypeAttach);
    auto noParts = compose(*attach, {4000, 3000}, {{kName, base}});
    expectProbes(noParts, {{50, 320, 0}, {430, 320, kRed}}, "attach without parts");
}
