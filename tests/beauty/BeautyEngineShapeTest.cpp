// The face-shape warps on a drawn face with hand-set geometry: what moves, what fails, and the
// rules of the upright reading and the mouth-corner radii.
#include <gtest/gtest.h>

#include <cmath>

#include "BeautyTestSupport.h"
#include "beauty/engine/BeautyEngineState.h"

using namespace beautytest;

namespace {

constexpr int kW = 200, kH = 240;

// A skin ellipse (centre (100, 120), radii 60 x 80) on a dark ground, two dark irises of radius
// 12 at (75, 100) and (125, 100), a dark mouth bar.
Pixels drawnFace() {
    Pixels p{kW, kH, std::vector<std::uint8_t>(kW * kH * 4)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* q = p.at(x, y);
            const double e = std::pow((x - 100) / 60.0, 2) + std::pow((y - 120) / 80.0, 2);
            const bool face = e <= 1;
            const bool iris = std::hypot(x - 75, y - 100) <= 12 || std::hypot(x - 125, y - 100) <= 12;
            const bool mouth = x >= 85 && x < 115 && y >= 160 && y < 170;
            int b = 30, g = 30, r = 30;
            if (face) b = 150, g = 170, r = 220;
            if (iris || mouth) b = 40, g = 30, r = 50;
            q[0] = static_cast<std::uint8_t>(b), q[1] = static_cast<std::uint8_t>(g), q[2] = static_cast<std::uint8_t>(r);
            q[3] = 255;
        }
    return p;
}

struct Geometry {
    BeautyEngineFaceGeometry g{};
    Geometry() {
        g.rects[0] = {40, 40, 120, 160};
        g.rects[1] = {107, 90, 36, 20};  // the eye on the image's right
        g.rects[2] = {57, 90, 36, 20};
        g.rects[3] = {82, 155, 36, 20};
        g.rects[7] = {82, 175, 36, 10};
    }
};

int runShape(int op, const Pixels& src, BeautyEngineFaceGeometry& g, int left, int right, std::vector<std::uint8_t>& out) {
    out = src.bytes;
    std::int32_t none = 0, capacity = 320;
    return BeautyEngineEffectTable[op](out.data(), src.bytes.data(), src.width, src.height, src.width * 4, src.width * 4,
                                       left, right, 1, 24, 0, 0, &capacity, g.rects, &none, nullptr);
}

// First column from the left (or right) on a row whose green channel is skin-bright.
int edgeOnRow(const std::vector<std::uint8_t>& bytes, int row, bool fromLeft) {
    for (int i = 0; i < kW; ++i) {
        const int x = fromLeft ? i : kW - 1 - i;
        if (bytes[(row * kW + x) * 4 + 1] > 100) return x;
    }
    return -1;
}

int darkPixels(const std::vector<std::uint8_t>& bytes, const _tagCOEFFECTRect& r, int margin) {
    int n = 0;
    for (int y = r.y - margin; y < r.y + r.height + margin; ++y)
        for (int x = r.x - margin; x < r.x + r.width + margin; ++x) n += bytes[(y * kW + x) * 4 + 1] < 80;
    return n;
}

}  // namespace

class BeautyEngineShapeTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }
};

TEST_F(BeautyEngineShapeTest, FaceSlimmingMovesBothCheekEdgesInward) {
    const Pixels face = drawnFace();
    Geometry geo;
    std::vector<std::uint8_t> out;
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, geo.g, 100, 100, out), 0);
    const int row = 160;  // 0.8 x (face y + face height)
    EXPECT_GT(edgeOnRow(out, row, true), edgeOnRow(face.bytes, row, true) + 1);
    EXPECT_LT(edgeOnRow(out, row, false), edgeOnRow(face.bytes, row, false) - 1);
    // Far from both pushes (more than the radius 128 away) nothing changes.
    for (int y = 0; y < 20; ++y)
        for (int x = 180; x < kW; ++x) ASSERT_EQ(out[(y * kW + x) * 4 + 1], face.at(x, y)[1]);
    // One side only: the other edge stays.
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, geo.g, 100, 0, out), 0);
    EXPECT_EQ(edgeOnRow(out, row, false), edgeOnRow(face.bytes, row, false));
}

TEST_F(BeautyEngineShapeTest, EyeEnlargingGrowsTheDarkIrisInEachEye) {
    const Pixels face = drawnFace();
    Geometry geo;
    std::vector<std::uint8_t> out;
    ASSERT_EQ(runShape(BeautyEngineOpEnlargeEyes, face, geo.g, 100, 100, out), 0);
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        // Level 100 is power 2.0: the iris edge moves out by about 1.5 pixels across and half a
        // pixel up and down (the dab is a flat ellipse).
        EXPECT_GT(darkPixels(out, geo.g.rects[slot], 2), darkPixels(face.bytes, geo.g.rects[slot], 2) * 21 / 20);
    }
    // Level 0 on the right (image right eye) leaves that eye's iris as it was, bar sharpening.
    ASSERT_EQ(runShape(BeautyEngineOpEnlargeEyes, face, geo.g, 100, 0, out), 0);
    EXPECT_NEAR(darkPixels(out, geo.g.rects[1], 2), darkPixels(face.bytes, geo.g.rects[1], 2), 8);
}

TEST_F(BeautyEngineShapeTest, MissingGeometryFailsAndTheApplyCallLeavesThePicture) {
    const Pixels face = drawnFace();
    struct Row {
        const char* name;
        int op;
        int slot;
        int expected;
    } rows[] = {
        {"face slimming without a face", BeautyEngineOpSlimFace, 0, 12},
        {"cheekbones without a face", BeautyEngineOpSlimCheekbones, 0, 12},
        {"head without a face", BeautyEngineOpSlimHead, 0, 12},
        {"chin without a chin", BeautyEngineOpSlimChin, 7, 12},
        {"eyes without the right-slot eye", BeautyEngineOpEnlargeEyes, 1, 15},
        {"eyes without the left-slot eye", BeautyEngineOpEnlargeEyes, 2, 16},
        {"mouth lift without a mouth", BeautyEngineOpLiftMouthCorners, 3, 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Geometry geo;
        geo.g.rects[row.slot].width = 0;
        std::vector<std::uint8_t> out;
        EXPECT_EQ(runShape(row.op, face, geo.g, 100, 100, out), row.expected);
    }
    // Through the apply call the failed step changes nothing.
    ASSERT_EQ(BeautyEngineSetImage(face.bytes.data(), kW, kH, kW * 4, 0, 0), 0);
    Geometry geo;
    // A face of width 0 would be derived from the eyes: a face of height 0 fails instead.
    const _tagCOEFFECTRect flat{40, 40, 120, 0};
    ASSERT_EQ(BeautyEngineSetFace(&flat, &geo.g.rects[1], &geo.g.rects[2], &geo.g.rects[7], &geo.g.rects[3]), 0);
    _Operation op = emptyOperation();
    op.leftLevels[3] = op.rightLevels[3] = 100;
    op.leftLevels[5] = op.rightLevels[5] = 100;
    EXPECT_EQ(render(op, face), face.bytes);
}

TEST_F(BeautyEngineShapeTest, EyesWithinFiveDegreesCountAsUpright) {
    // The upright face push depends on the face rectangle only; a tilted one on the eye axis.
    const Pixels face = drawnFace();
    Geometry level, slight, tilted;
    slight.g.rects[1].y = 90 + 3;   // atan(3 / 50): about 3.4 degrees
    tilted.g.rects[1].y = 90 + 10;  // about 11.3 degrees
    std::vector<std::uint8_t> a, b, c;
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, level.g, 100, 100, a), 0);
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, slight.g, 100, 100, b), 0);
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, tilted.g, 100, 100, c), 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The boundary, as close as whole pixels come to it: eyes 103 apart and 9 lower lie at 4.994
    // degrees (upright), 80 apart and 7 lower at 5.0006 degrees (tilted). No pair of whole-pixel
    // positions lies at exactly five degrees.
    Geometry justUnder, justOver;
    justUnder.g.rects[1].x = justUnder.g.rects[2].x + 103;
    justUnder.g.rects[1].y = justUnder.g.rects[2].y + 9;
    justOver.g.rects[1].x = justOver.g.rects[2].x + 80;
    justOver.g.rects[1].y = justOver.g.rects[2].y + 7;
    Geometry levelUnder = justUnder, levelOver = justOver;
    levelUnder.g.rects[1].y = levelOver.g.rects[1].y = levelUnder.g.rects[2].y;
    std::vector<std::uint8_t> under, over, flatUnder, flatOver;
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, justUnder.g, 100, 100, under), 0);
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, levelUnder.g, 100, 100, flatUnder), 0);
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, justOver.g, 100, 100, over), 0);
    ASSERT_EQ(runShape(BeautyEngineOpSlimFace, face, levelOver.g, 100, 100, flatOver), 0);
    EXPECT_EQ(under, flatUnder) << "4.994 degrees is upright";
    EXPECT_NE(over, flatOver) << "5.0006 degrees is tilted";
}

TEST_F(BeautyEngineShapeTest, MouthLiftRadiiFromTheLevels) {
    const Pixels face = drawnFace();
    Geometry geo;  // mouth 20 high
    std::vector<std::uint8_t> out;
    // (int)(0.7 x 20 x 0.03) = 0 on both sides: nothing happens.
    ASSERT_EQ(runShape(BeautyEngineOpLiftMouthCorners, face, geo.g, 3, 3, out), 0);
    EXPECT_EQ(out, face.bytes);
    // Levels 8 and 0 give radii 1 and 0, both raised to 5: both corners move.
    ASSERT_EQ(runShape(BeautyEngineOpLiftMouthCorners, face, geo.g, 8, 0, out), 0);
    auto changedNear = [&](int cx, int cy) {
        int n = 0;
        for (int y = cy - 8; y <= cy + 8; ++y)
            for (int x = cx - 8; x <= cx + 8; ++x)
                n += out[(y * kW + x) * 4 + 1] != face.at(x, y)[1] || out[(y * kW + x) * 4] != face.at(x, y)[0];
        return n;
    };
    EXPECT_GT(changedNear(82, 160), 0);
    EXPECT_GT(changedNear(118, 160), 0);
}

TEST_F(BeautyEngineShapeTest, HeadSlimmingOfATallFaceStaysInsideItsState) {
    // Crown dab radius 160 x 0.5556 = 88 exceeds the face width 40: the state is sized for it
    // (the sanitizer build catches a patch overrun).
    const Pixels face = drawnFace();
    Geometry geo;
    geo.g.rects[0] = {80, 40, 40, 160};
    std::vector<std::uint8_t> out;
    ASSERT_EQ(runShape(BeautyEngineOpSlimHead, face, geo.g, 100, 100, out), 0);
    EXPECT_NE(out, face.bytes);
    // On that narrow face the cheekbone pushes may take 0.01 x 40 = 0 steps: nothing moves.
    ASSERT_EQ(runShape(BeautyEngineOpSlimCheekbones, face, geo.g, 100, 100, out), 0);
    EXPECT_EQ(out, face.bytes);
    // On the full face cheekbone and chin slimming move it.
    Geometry full;
    ASSERT_EQ(runShape(BeautyEngineOpSlimCheekbones, face, full.g, 100, 100, out), 0);
    EXPECT_NE(out, face.bytes);
    ASSERT_EQ(runShape(BeautyEngineOpSlimChin, face, full.g, 100, 100, out), 0);
    EXPECT_NE(out, face.bytes);
}
