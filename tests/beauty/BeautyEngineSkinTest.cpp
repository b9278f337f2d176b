// Skin smoothing and whitening, through the effect table against the curves and masks.
#include <gtest/gtest.h>

#include "BeautyTestSupport.h"
#include "beauty/engine/BeautyEngineState.h"

using namespace beautytest;

namespace {

std::vector<std::uint8_t> runSkin(int op, const Pixels& src, int level, _tagCOEFFECTRect face = {}) {
    BeautyEngineFaceGeometry g{};
    g.rects[0] = face;
    std::vector<std::uint8_t> out(src.bytes);
    std::int32_t none = 0, capacity = 320;
    BeautyEngineEffectTable[op](out.data(), src.bytes.data(), src.width, src.height, src.width * 4, src.width * 4, level,
                                op == BeautyEngineOpSmoothSkin ? 1 : 2, 1, 24, 0, 0, &capacity, g.rects, &none, nullptr);
    return out;
}

// Every grey level once, with alpha 200 to see that alpha is left alone.
Pixels greyRamp() {
    Pixels p{256, 4, std::vector<std::uint8_t>(256 * 4 * 4)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* q = p.at(x, y);
            q[0] = q[1] = q[2] = static_cast<std::uint8_t>(x);
            q[3] = 200;
        }
    return p;
}

}  // namespace

TEST(BeautyEngineSkinTest, StrengthZeroCopiesTheSource) {
    const Pixels src = gradient(64, 48);
    EXPECT_EQ(runSkin(BeautyEngineOpSmoothSkin, src, 0), src.bytes);
    EXPECT_EQ(runSkin(BeautyEngineOpWhitenSkin, src, 0), src.bytes);
}

TEST(BeautyEngineSkinTest, WhiteningStrengthsThirtyNinetyAndHundredAreTheListedCurves) {
    // No face: the mask is 0, so at up to 50 every pixel gets the main curve; byte 0 then C4.
    const Pixels ramp = greyRamp();
    struct Row {
        int strength;
        int curve;
    } rows[] = {{30, 1}, {90, 2}, {100, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strength);
        const auto out = runSkin(BeautyEngineOpWhitenSkin, ramp, row.strength);
        const int* expected = BeautyEngineWhiteningCurve(row.curve);
        const int* c4 = BeautyEngineWhiteningCurve(4);
        // Above 50 a faceless picture gets the fixed curve instead (next test).
        if (row.strength <= 50) {
            for (int v = 0; v < 256; ++v) {
                ASSERT_EQ(out[v * 4 + 1], expected[v]) << v;
                ASSERT_EQ(out[v * 4 + 0], c4[expected[v]]) << v;
                ASSERT_EQ(out[v * 4 + 3], 200);
            }
        }
    }
    // With a face covering the picture the main curve rules its centre at every strength.
    const _tagCOEFFECTRect everywhere{0, 0, 256, 4};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strength);
        const auto out = runSkin(BeautyEngineOpWhitenSkin, ramp, row.strength, everywhere);
        const int* expected = BeautyEngineWhiteningCurve(row.curve);
        // Pixel 128 sits at the mask's peak (255): one 256th of the fixed curve remains.
        EXPECT_NEAR(out[(2 * 256 + 128) * 4 + 1], expected[128], 1);
    }
}

TEST(BeautyEngineSkinTest, AboveFiftyTheFixedCurveTakesTheOutsideOfTheFace) {
    const Pixels ramp = greyRamp();
    const auto at50 = runSkin(BeautyEngineOpWhitenSkin, ramp, 50);
    const auto at51 = runSkin(BeautyEngineOpWhitenSkin, ramp, 51);
    const int* c1 = BeautyEngineWhiteningCurve(1);
    const int* c2 = BeautyEngineWhiteningCurve(2);
    int differing = 0;
    for (int v = 0; v < 256; ++v) {
        // 51: N = C1 + (C2 - C1) / 3 everywhere (no face); 50: M, a third of the way too, but
        // by (50 - 30) / 60 with other rounding.
        const int fixed = static_cast<int>(c1[v] + static_cast<double>(static_cast<float>(c2[v] - c1[v])) * 0.3333333);
        ASSERT_EQ(at51[v * 4 + 1], std::min(fixed, 255)) << v;
        differing += at50[v * 4 + 1] != at51[v * 4 + 1];
    }
    EXPECT_GT(differing, 0);
}

TEST(BeautyEngineSkinTest, BlackStaysBlackAndAlphaIsKept) {
    Pixels black{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0)};
    for (int i = 0; i < 64; ++i) black.bytes[i * 4 + 3] = 255;
    for (int strength : {1, 30, 50, 51, 90, 100}) {
        SCOPED_TRACE(strength);
        EXPECT_EQ(runSkin(BeautyEngineOpWhitenSkin, black, strength, {2, 2, 4, 4}), black.bytes);
    }
}

TEST(BeautyEngineSkinTest, SmoothingChangesOnlySkinInsideTheFaceAndNeverAlpha) {
    // A skin-coloured noisy square in a blue picture: smoothing lowers its noise, changes the
    // blue far outside at most through the detail pass (opacity 10) and keeps alpha.
    const int w = 96, h = 96;
    Pixels src{w, h, std::vector<std::uint8_t>(w * h * 4)};
    unsigned seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = src.at(x, y);
            // Independent noise per channel: the skin bands need spread in every component.
            int noise[3];
            for (int& n : noise) {
                seed = seed * 1103515245u + 12345u;
                n = static_cast<int>((seed >> 16) % 9) - 4;
            }
            const bool skin = x >= 24 && x < 72 && y >= 24 && y < 72;
            p[0] = static_cast<std::uint8_t>(skin ? 130 + noise[0] : 200);
            p[1] = static_cast<std::uint8_t>(skin ? 160 + noise[1] : 60);
            p[2] = static_cast<std::uint8_t>(skin ? 210 + noise[2] : 40);
            p[3] = 255;
        }
    const auto out = runSkin(BeautyEngineOpSmoothSkin, src, 100, {24, 24, 48, 48});
    auto variance = [&](const std::vector<std::uint8_t>& bytes) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 30; y < 48; ++y)
            for (int x = 30; x < 48; ++x) {
                const int v = bytes[(y * w + x) * 4 + 1];
                sum += v, sq += double(v) * v, ++n;
            }
        return sq / n - (sum / n) * (sum / n);
    };
    EXPECT_LT(variance(out), variance(src.bytes) * 0.6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(out[(y * w + x) * 4 + 3], 255);
            if (x < 10 || y < 10) {
                // Far from the face: only the soft-light detail pass at opacity 10 may reach.
                ASSERT_NEAR(out[(y * w + x) * 4 + 1], src.at(x, y)[1], 1);
            }
        }
}
