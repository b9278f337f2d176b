// The touch tools through the apply call: warps on the live state with their step back, and the
// blemish and dark-circle brushes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "BeautyTestSupport.h"

using namespace beautytest;

namespace beauty_engine_touch_test {

_Operation touchOperation(int type, const std::vector<_Touch>& touches) {
    _Operation op{};
    op.touchParamsType = type;
    op.touchCount = static_cast<std::int32_t>(touches.size());
    op.touches = static_cast<_Touch*>(std::malloc(touches.size() * sizeof(_Touch)));
    int i = 0;
    for (const _Touch& t : touches) op.touches[i++] = t;
    return op;
}

class BeautyEngineTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        image = gradient(160, 120);
        // Stripes make any warp visible.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if ((x / 4) % 2) image.at(x, y)[1] = 20;
        ASSERT_EQ(BeautyEngineSetImage(image.bytes.data(), image.width, image.height, image.width * 4, 0, 0), 0);
    }
    void TearDown() override { resetEngine(); }

    Pixels image;
};

double localVariance(const std::vector<std::uint8_t>& bytes, int width, int cx, int cy, int r) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            const int v = bytes[(y * width + x) * 4 + 1];
            sum += v, sq += double(v) * v, ++n;
        }
    return sq / n - (sum / n) * (sum / n);
}

}  // namespace beauty_engine_touch_test
using namespace beauty_engine_touch_test;

TEST_F(BeautyEngineTouchTest, SlimTouchesGoInPairsAndAnOddLastOneIsIgnored) {
    const auto pair = render(touchOperation(1, {{60, 60, 20, 100, 0}, {70, 60, 20, 100, 0}}), image, 1);
    EXPECT_NE(pair, image.bytes);
    resetEngine();
    ASSERT_EQ(BeautyEngineSetImage(image.bytes.data(), image.width, image.height, image.width * 4, 0, 0), 0);
    const auto odd = render(touchOperation(1, {{60, 60, 20, 100, 0}, {70, 60, 20, 100, 0}, {10, 10, 20, 100, 0}}),
                            image, 1);
    EXPECT_EQ(odd, pair);
}

TEST_F(BeautyEngineTouchTest, ZeroPushAndZeroPowerLeaveThePicture) {
    // An equal pair makes one dab with no push; enlarge at power 0 one dab of zero offsets.
    EXPECT_EQ(render(touchOperation(1, {{60, 60, 20, 100, 0}, {60, 60, 20, 100, 0}}), image, 1), image.bytes);
    resetEngine();
    ASSERT_EQ(BeautyEngineSetImage(image.bytes.data(), image.width, image.height, image.width * 4, 0, 0), 0);
    EXPECT_EQ(render(touchOperation(3, {{60, 60, 20, 0, 0}}), image, 1), image.bytes);
}

TEST_F(BeautyEngineTouchTest, TouchesOutsideThePictureDoNothing) {
    for (int type : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(type);
        resetEngine();
        ASSERT_EQ(BeautyEngineSetImage(image.bytes.data(), image.width, image.height, image.width * 4, 0, 0), 0);
        EXPECT_EQ(render(touchOperation(type, {{-500, -500, 20, 100, 0}, {-480, -500, 20, 100, 0}}), image, 1),
                  image.bytes);
    }
}

TEST_F(BeautyEngineTouchTest, AStepBackTakesBackAWholeSlimStroke) {
    // A long drag at a small radius is several dabs; going back to the first stroke alone must
    // give exactly what the first stroke gave.
    const auto first = render(touchOperation(1, {{40, 60, 6, 100, 0}, {60, 60, 6, 100, 0}}), image, 1);
    const auto both = render(touchOperation(1, {{100, 40, 6, 100, 1}, {100, 70, 6, 100, 1}}), image, 1, first);
    EXPECT_NE(both, first);
    const auto back = render(touchOperation(1, {{40, 60, 6, 100, 0}, {60, 60, 6, 100, 0}}), image, 0, both);
    EXPECT_EQ(back, first);
}

TEST_F(BeautyEngineTouchTest, BlemishDabSmoothsItsSpotOnly) {
    // Noise in a flat picture: one dab lowers the variance under it and leaves far pixels.
    Pixels noisy = gradient(160, 120);
    unsigned seed = 3;
    for (auto& v : noisy.bytes) {
        seed = seed * 1103515245u + 12345u;
        if ((&v - noisy.bytes.data()) % 4 != 3) v = static_cast<std::uint8_t>(100 + (seed >> 16) % 40);
    }
    ASSERT_EQ(BeautyEngineSetImage(noisy.bytes.data(), noisy.width, noisy.height, noisy.width * 4, 0, 0), 0);
    const auto out = render(touchOperation(5, {{80, 60, 12, 100, 0}}), noisy, 1);
    EXPECT_LT(localVariance(out, 160, 80, 60, 4), localVariance(noisy.bytes, 160, 80, 60, 4) * 0.5);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (std::abs(x - 80) > 13 || std::abs(y - 60) > 13) {
                ASSERT_EQ(out[(y * 160 + x) * 4 + 1], noisy.at(x, y)[1]);
            }
}

TEST_F(BeautyEngineTouchTest, DarkCircleStrokeIsCappedAndRadiusHeldTo256) {
    // On black, the capped mask (33 on a first stamp, kept for the stroke) screened at opacity
    // 117 lifts no pixel above (33 x 117) >> 8 = 15, however many stamps and however strong.
    Pixels black{300, 300, std::vector<std::uint8_t>(300 * 300 * 4, 0)};
    for (int i = 0; i < 300 * 300; ++i) black.bytes[i * 4 + 3] = 255;
    ASSERT_EQ(BeautyEngineSetImage(black.bytes.data(), 300, 300, 1200, 0, 0), 0);
    const auto out = render(touchOperation(2, {{150, 150, 30, 100, 0}, {150, 150, 30, 100, 0}, {152, 150, 30, 100, 0},
                                               {150, 152, 30, 100, 0}, {151, 151, 30, 100, 0}}),
                            black, 1);
    int brightest = 0;
    for (std::size_t i = 0; i < out.size(); i += 4) brightest = std::max(brightest, int(out[i + 1]));
    EXPECT_GT(brightest, 0);
    EXPECT_LE(brightest, 15);
    // Enough stamps of a wide brush fill the mask up to the cap around the middle, so the middle
    // is lifted by what the capped mask gives after its box blur: 14 on black (a cap of 36 lifts
    // it further).
    const std::vector<_Touch> many(40, _Touch{150, 150, 60, 100, 0});
    const auto full = render(touchOperation(2, many), black, 1);
    EXPECT_EQ(full[(150 * 300 + 150) * 4 + 1], 14);
    const auto r256 = render(touchOperation(2, {{150, 150, 256, 100, 0}}), black, 1);
    const auto r300 = render(touchOperation(2, {{150, 150, 300, 100, 0}}), black, 1);
    EXPECT_EQ(r256, r300);
}

TEST_F(BeautyEngineTouchTest, BrushesRestartFromTheLevelResultWhenNotCached) {
    const auto once = render(touchOperation(5, {{80, 60, 10, 100, 0}}), image, 1);
    // Not cached: the same touch painted on an unrelated previous picture gives the same result.
    std::vector<std::uint8_t> other(image.bytes.size(), 90);
    EXPECT_EQ(render(touchOperation(5, {{80, 60, 10, 100, 0}}), image, 0, other), once);
    // With no touches and not cached: the level result.
    EXPECT_EQ(render(emptyOperation(), image, 0, once), image.bytes);
}
