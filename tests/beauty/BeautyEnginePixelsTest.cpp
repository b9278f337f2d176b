/*
 * Checks the engine's pixel routines one at a time on small synthetic buffers, without loading a
 * picture or setting up an engine. Each test builds its input, calls the routine directly and
 * compares single pixels or whole buffers with values worked out by hand. Exact comparisons pin
 * down integer truncation and untouched bytes, while tolerances of one step allow for rounding.
 * Output buffers often start with a known filler, so that a value the routine wrote can be told
 * from one it left alone.
 */
#include "beauty/engine/BeautyEnginePixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(BeautyEnginePixelsTest, BlendsAtTheirAnchors) {
    struct Row {
        const char* name;
        // The blends share one signature, three channels changed in place, three targets and an
        // opacity, so one table can drive them all. Opacity acts in 256ths: screen from 100 toward
        // white at 128 adds 155 x 128 / 256 = 77.5, cut to 77, giving 177.
        void (*blend)(int*, int*, int*, int, int, int, int);
        int value, target, opacity, expected;
    } rows[] = {
        {"soft light toward mid grey keeps the value", BeautyEngineBlendSoftLight, 200, 128, 10, 200},
        {"soft light toward black darkens a little", BeautyEngineBlendSoftLight, 200, 0, 10, 198},
        {"normal at full opacity leaves a 256th", BeautyEngineBlendNormal, 0, 255, 255, 254},
        {"normal at opacity 0 keeps the value", BeautyEngineBlendNormal, 77, 255, 0, 77},
        {"screen toward black keeps the value", BeautyEngineBlendScreen, 100, 0, 117, 100},
        {"screen toward white brightens", BeautyEngineBlendScreen, 100, 255, 128, 177},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int v0 = row.value, v1 = row.value, v2 = row.value;
        row.blend(&v0, &v1, &v2, row.target, row.target, row.target, row.opacity);
        EXPECT_EQ(v0, row.expected);
        EXPECT_EQ(v1, row.expected);
        EXPECT_EQ(v2, row.expected);
    }
}

TEST(BeautyEnginePixelsTest, ScreenOnOneSlotMixesThreeTimes) {
    int once0 = 0, once1 = 0, once2 = 0;
    BeautyEngineBlendScreen(&once0, &once1, &once2, 200, 200, 200, 20);
    int shared = 0;
    // With one address for all three channels, each mix starts from the result of the one before.
    // Reading all inputs before writing any would give the same value as the separate slots and
    // fail here.
    BeautyEngineBlendScreen(&shared, &shared, &shared, 200, 200, 200, 20);
    EXPECT_GT(shared, once0);
}

TEST(BeautyEnginePixelsTest, GaussianMaskCentreAndCorner) {
    // The top-left pixel is grid point (-1, -1): 255 x exp(-4) truncates to 4.
    const int size = 240;
    std::vector<std::uint8_t> mask(size * size);
    // The braces hold bytes per pixel, width, height, bytes per row and the data. With 0.5 on both
    // axes, a grid distance of 1 adds 1 / (2 x 0.25) = 2 to the exponent per axis, hence the
    // exp(-4) at the corner.
    BeautyEngineGaussianMask({1, size, size, size, mask.data()}, 0.5f, 0.5f, 0, 0);
    EXPECT_EQ(mask[0], 4);
    // Grid point 8 (position 0) lands on pixel 8 * 4096 / 256 = 128 for a 240-pixel side.
    EXPECT_EQ(mask[128 * size + 128], 255);
    // Symmetric about the centre within a step.
    EXPECT_NEAR(mask[10 * size + 128], mask[128 * size + 10], 1);
    // The filler 9 proves that a spread of 0 on one axis makes the call write zeros, not merely
    // return early.
    std::vector<std::uint8_t> flat(16 * 16, 9);
    BeautyEngineGaussianMask({1, 16, 16, 16, flat.data()}, 0, 0.5f, 0, 0);
    for (auto v : flat) ASSERT_EQ(v, 0);
}

TEST(BeautyEnginePixelsTest, SkinMaskMarksOnlyColoursLikeTheSample) {
    const int w = 20, h = 10;
    std::vector<std::uint8_t> image(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image[(y * w + x) * 4];
            // Left half skin-like with slight variation, right half blue.
            if (x < 10) p[0] = 120 + (x + y) % 3, p[1] = 150 + (x * y) % 4, p[2] = 200 + y % 3;
            else p[0] = 220, p[1] = 40, p[2] = 30;
            p[3] = 255;
        }
    std::vector<std::uint8_t> mask(w * h, 0);
    // The sample rectangle is exactly the left half, so no blue pixel influences which colours
    // count as skin.
    BeautyEngineSkinMask(image.data(), mask.data(), w, h, w * 4, 0, 0, 10, 10);
    int skin = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= 10) {
                EXPECT_EQ(mask[y * w + x], 0);
            }
            skin += mask[y * w + x] == 255;
        }
    // More than half of the 100 skin-like pixels must be marked; the exact number is left open.
    EXPECT_GT(skin, 50);

    struct Sample {
        const char* name;
        // None of these rectangles overlaps the picture: the negative one, for instance, ends at
        // -50 + 10 = -40. With nothing to sample, no pixel may be marked.
        int x, y, width, height;
    } empties[] = {{"outside", 100, 100, 5, 5}, {"zero size", 2, 2, 0, 0}, {"negative origin", -50, -50, 10, 10}};
    for (const Sample& s : empties) {
        SCOPED_TRACE(s.name);
        std::vector<std::uint8_t> none(w * h, 0);
        BeautyEngineSkinMask(image.data(), none.data(), w, h, w * 4, s.x, s.y, s.width, s.height);
        for (auto v : none) ASSERT_EQ(v, 0);
    }
}

TEST(BeautyEnginePixelsTest, BilateralFilterTouchesOnlyItsRegion) {
    const int w = 64, h = 48, k = 13;
    std::vector<std::uint8_t> image(w * h * 4);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 37) % 251);
    // A region too narrow for the half-sizes changes nothing, alpha included.
    std::vector<std::uint8_t> out(image.size(), 0);
    // The two points are the region's start and its exclusive end. The filter gives up 2 x 13 = 26
    // columns of the width, which is all this region has.
    const BeautyEnginePoint narrow[2] = {{10, 0}, {10 + 2 * k, h}};
    EXPECT_EQ(BeautyEngineBilateralFilter(image.data(), out.data(), w, h, w * 4, 4, k, k, 20, 20, narrow, 2), 1);
    EXPECT_EQ(out, image);
    // A real region: pixels outside keep their source values exactly, inside some change.
    const BeautyEnginePoint region[2] = {{5, 5}, {60, 45}};
    BeautyEngineBilateralFilter(image.data(), out.data(), w, h, w * 4, 4, k, k, 20, 20, region, 2);
    int changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = (y * w + x) * 4 + c;
                // The lost 2k comes off the right and bottom only: columns 5 to 33 and rows 5 to
                // 18 may change, and alpha may not.
                const bool inside = x >= 5 && x < 60 - 2 * k && y >= 5 && y < 45 - 2 * k && c < 3;
                if (!inside) {
                    ASSERT_EQ(out[i], image[i]) << x << "," << y << "," << c;
                }
                changed += out[i] != image[i];
            }
    // Pixels outside were asserted equal above, so this count comes from inside the region alone.
    EXPECT_GT(changed, 0);
}

TEST(BeautyEnginePixelsTest, StackBlurKeepsFlatAreasAndAveragesSteps) {
    const int w = 40, h = 8;
    std::vector<std::uint8_t> image(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image[(y * w + x) * 4];
            p[0] = p[1] = p[2] = x < 20 ? 0 : 200;
            p[3] = 255;
        }
    std::vector<std::uint8_t> out(image.size());
    BeautyEngineStackBlur(out.data(), image.data(), w, h, 0, w * 4, 3);
    // Weighted mean over 2r + 1 samples: flat far from the step, between at it.
    EXPECT_EQ(out[(4 * w + 2) * 4], 0);
    // The window here spans columns 34 to 40, one past the last column, so this also checks that
    // the border does not darken a flat area. Column 2 does the same on the left.
    EXPECT_NEAR(out[(4 * w + 37) * 4], 200, 1);
    const int atStep = out[(4 * w + 20) * 4];
    // Weights 1..4..1 over x 17..23, values 200 from x 20: (4+3+2+1) / 16 of 200.
    EXPECT_NEAR(atStep, 125, 1);
    EXPECT_EQ(out[(4 * w + 20) * 4 + 3], 0);  // alpha is not written by the blur into a fresh buffer
    // In place gives the same.
    std::vector<std::uint8_t> inPlace(image);
    BeautyEngineStackBlur(inPlace.data(), inPlace.data(), w, h, 0, w * 4, 3);
    // Only the first channel is compared, since alpha differs by design: the fresh buffer holds 0
    // there, while the copy started with 255.
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(inPlace[i * 4], out[i * 4]);
    // A radius of 0 does nothing.
    std::vector<std::uint8_t> untouched(image);
    BeautyEngineStackBlur(untouched.data(), untouched.data(), w, h, 0, w * 4, 0);
    EXPECT_EQ(untouched, image);
}

TEST(BeautyEnginePixelsTest, BoxFilterAveragesNineByNine) {
    const int w = 20, h = 20;
    std::vector<std::uint8_t> image(w * h, 0), out(w * h);
    // Averaging all 81 pixels at once would give 81 / 81 = 1, so this single dot shows that each
    // pass truncates on its own.
    image[10 * w + 10] = 81;
    BeautyEngineBoxFilter(out.data(), image.data(), w, h, w, w, 8);
    // (81 x floor(65536 / 9)) >> 16 = 8 across, then (8 x 7281) >> 16 truncates to 0.
    EXPECT_EQ(out[10 * w + 10], 0);
    std::vector<std::uint8_t> flat(w * h, 90), flatOut(w * h);
    BeautyEngineBoxFilter(flatOut.data(), flat.data(), w, h, w, w, 8);
    // Each pass keeps (sum x floor(65536 / count)) >> 16: inside, 90 becomes 89, then 88; near
    // the border counts of 8 divide exactly.
    EXPECT_EQ(flatOut[10 * w + 10], 88);
    // The upper limit is reached where both passes count 8 samples: (720 x 8192) >> 16 = 90
    // exactly.
    for (auto v : flatOut) ASSERT_TRUE(v >= 88 && v <= 90) << int(v);
}

TEST(BeautyEnginePixelsTest, BezierRunsFromFirstToLastControlPoint) {
    const int xs[3] = {100, 110, 110}, ys[3] = {50, 50, 20};
    BeautyEnginePoint points[10];
    // Ten points over three control points, with both ends included, so the parameter advances in
    // ninths.
    BeautyEngineBezierPoints(points, sizeof(BeautyEnginePoint), xs, ys, 10, 3);
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[0].y, 50);
    EXPECT_EQ(points[9].x, 110);
    EXPECT_EQ(points[9].y, 20);
    // Equal neighbours are allowed because the curve starts level: at 1/9 its height is 50 - 30 /
    // 81, about 49.6, which may round back to 50.
    for (int i = 1; i < 10; ++i) EXPECT_LE(points[i].y, points[i - 1].y);
}

TEST(BeautyEnginePixelsTest, VectorAngleInDegrees) {
    EXPECT_DOUBLE_EQ(BeautyEngineVectorAngle(0, 0, 10, 0), 0);
    EXPECT_DOUBLE_EQ(BeautyEngineVectorAngle(0, 0, 0, 10), 90);
    // Angles are signed, so this direction reads -135 and not 225.
    EXPECT_NEAR(BeautyEngineVectorAngle(0, 0, -10, -10), -135, 1e-12);
}

TEST(BeautyEnginePixelsTest, HighPassIsCentredOnGreyAndSkipsTheBorder) {
    const int w = 5, h = 5;
    std::vector<std::uint8_t> flat(w * h * 4, 100), out(w * h * 4, 0);
    BeautyEngineHighPass({4, w, h, w * 4, flat.data()}, {4, w, h, w * 4, out.data()}, w, h, w * 4);
    EXPECT_EQ(out[(2 * w + 2) * 4], 128);
    // The 0 is the buffer's initial value; a border pixel computed from this flat input would be
    // 128.
    EXPECT_EQ(out[0], 0);
    flat[(2 * w + 2) * 4] = 110;  // centre 10 above its neighbours: 128 + 120 / 16
    BeautyEngineHighPass({4, w, h, w * 4, flat.data()}, {4, w, h, w * 4, out.data()}, w, h, w * 4);
    // 120 / 16 is 7.5, and the half is dropped: 128 + 7 = 135.
    EXPECT_EQ(out[(2 * w + 2) * 4], 135);
}
