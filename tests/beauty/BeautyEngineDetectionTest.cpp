// Face detection on the project's photos with the build's cascades, and its rules on
// hand-made rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BeautyTestSupport.h"
#include "beauty/engine/BeautyEngineState.h"

using namespace beautytest;

namespace beauty_engine_detection_test {

// Runs the engine's face detection on real pictures and checks its rectangle rules on made-up
// numbers. The engine keeps its picture, cascades and results in shared state that the calls reach
// without a handle, so the fixture resets it around each test. The photo tests go through detect,
// which sets the picture, loads the cascades and searches, and then read the rectangles with
// position. The rule tests call the eye, chin, scale and path functions directly, and one test
// drives the detector through the effect table. The last test renders the portrait twice to see
// that the eyes found are really changed.
class BeautyEngineDetectionTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }

    // Returns 0 when a face was found and another value when not. The row length is width * 4, as
    // the pixels have four bytes each. The steps use EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    int detect(const Pixels& p) {
        EXPECT_EQ(BeautyEngineSetImage(p.bytes.data(), p.width, p.height, p.width * 4, 0, 0), 0);
        EXPECT_EQ(BeautyEngineInitFaceDetect(cascadeDirectory().c_str()), 0);
        return BeautyEngineRecognizeFace();
    }

    // The right eye comes before the left, in the order BeautyEngineFacePosition takes its
    // arguments.
    struct Face {
        _tagCOEFFECTRect face, right, left, chin, mouth;
    };
    // Call it only after detect has returned 0. Without a face the engine answers 12 and the check
    // in here fails.
    Face position() {
        Face f{};
        EXPECT_EQ(BeautyEngineFacePosition(&f.face, &f.right, &f.left, &f.chin, &f.mouth), 0);
        return f;
    }
};

// Shared edges count as inside, so a rectangle is inside itself.
bool inside(const _tagCOEFFECTRect& r, const _tagCOEFFECTRect& outer) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
}

// The picture turned by `degrees` about its centre (bilinear, black outside).
Pixels turned(const Pixels& p, double degrees) {
    // Starts as all zeros, so a skipped pixel keeps zero in its fourth byte too.
    Pixels out{p.width, p.height, std::vector<std::uint8_t>(p.bytes.size(), 0)};
    const double a = degrees * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
    const double cx = p.width * 0.5, cy = p.height * 0.5;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Works backwards, from each output pixel to its place in the source, so the result
            // has no holes. At 30 degrees the pixel 100 to the right of the centre is read from
            // 86.6 right and 50 up, which turns the picture clockwise.
            const double sx = c * (x - cx) + s * (y - cy) + cx, sy = -s * (x - cx) + c * (y - cy) + cy;
            // floor and not a plain cast: -0.3 has to become -1 and be skipped, where a cast would
            // make it 0.
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            // The blend also reads the neighbours to the right and below, so these must lie in the
            // picture as well.
            if (ix < 0 || iy < 0 || ix + 1 >= p.width || iy + 1 >= p.height) continue;
            // The four weights add up to 1. With u = 0.25 and v = 0.5 they are 0.375, 0.125, 0.375
            // and 0.125.
            const double u = sx - ix, v = sy - iy;
            for (int k = 0; k < 4; ++k)
                out.at(x, y)[k] = static_cast<std::uint8_t>((1 - u) * (1 - v) * p.at(ix, iy)[k] + u * (1 - v) * p.at(ix + 1, iy)[k] +
                                                            (1 - u) * v * p.at(ix, iy + 1)[k] + u * v * p.at(ix + 1, iy + 1)[k]);
        }
    return out;
}

}  // namespace beauty_engine_detection_test
using namespace beauty_engine_detection_test;

TEST_F(BeautyEngineDetectionTest, ThePortraitHasAFaceWithEyesMouthAndChinInPlace) {
    const Pixels p = portrait();
    ASSERT_EQ(p.width, 512);
    ASSERT_EQ(detect(p), 0);
    const Face f = position();
    EXPECT_GT(f.face.width, 40);
    // The right-eye slot holds the eye on the image's right.
    EXPECT_GT(f.right.x, f.left.x);
    for (const auto* eye : {&f.right, &f.left}) {
        EXPECT_TRUE(inside(*eye, f.face));
        // y grows downwards, so this puts the middle of each eye in the upper half of the face.
        EXPECT_LT(eye->y + eye->height / 2, f.face.y + f.face.height / 2);
    }
    // The mouth starts below the lower edge of both eyes, whichever of them reaches further down.
    EXPECT_GT(f.mouth.y, std::max(f.right.y + f.right.height, f.left.y + f.left.height));
    EXPECT_GT(f.chin.y, f.mouth.y);
    EXPECT_EQ(f.chin.width, f.mouth.width);
}

TEST_F(BeautyEngineDetectionTest, APictureWithoutAFaceReportsNone) {
    const Pixels coffee = loadFixture("camera/coffee.png");
    // A picture that failed to load could also give a non-zero result, so loading is checked
    // first.
    ASSERT_GT(coffee.width, 0);
    EXPECT_NE(detect(coffee), 0);
    _tagCOEFFECTRect r{};
    // The same rectangle serves for all five results, as only the return code matters.
    EXPECT_EQ(BeautyEngineFacePosition(&r, &r, &r, &r, &r), 12);
}

TEST_F(BeautyEngineDetectionTest, AFaceTurnedThirtyDegreesIsReportedUpright) {
    const Pixels p = turned(portrait(), 30);
    ASSERT_EQ(detect(p), 0);
    const Face f = position();
    // The eyes of a face turned by 30 degrees are tilted: mouth and chin come from their midpoint.
    const double tilt = std::atan2(double(f.right.y - f.left.y), double(f.right.x - f.left.x)) * 180 / 3.141592653589793;
    // Up to 5 degrees the eyes count as level, so a larger tilt shows that the rule for tilted
    // eyes was used.
    EXPECT_GT(std::abs(tilt), 5);
    // Every rectangle lies in the upright picture, around the face.
    for (const auto* r : {&f.right, &f.left, &f.mouth}) {
        // The bounds are loose on purpose of the rule: a part may stick out of the face by up to
        // its own size, but has to touch it.
        EXPECT_GE(r->x, f.face.x - r->width);
        EXPECT_LE(r->x, f.face.x + f.face.width);
        EXPECT_GE(r->y, f.face.y - r->height);
        EXPECT_LE(r->y, f.face.y + f.face.height);
    }
}

TEST_F(BeautyEngineDetectionTest, ReductionScaleAndCascadePaths) {
    EXPECT_DOUBLE_EQ(BeautyEngineReductionScale(1600, 1200), 4.0);
    EXPECT_DOUBLE_EQ(BeautyEngineReductionScale(300, 200), 1.0);
    // At 400 by 400 the scale is still 1.0, so a picture of this size is not reduced.
    EXPECT_DOUBLE_EQ(BeautyEngineReductionScale(400, 400), 1.0);
    // A slash at the end of the directory must not be doubled.
    EXPECT_EQ(BeautyEngineCascadePath("/res/harr_files/", "snapora_face_v1"),
              BeautyEngineCascadePath("/res/harr_files", "snapora_face_v1"));
    EXPECT_EQ(BeautyEngineCascadePath("/res/harr_files", "snapora_face_v1"), "/res/harr_files/snapora_face_v1");
    // No fixed-size buffer: a long directory is kept whole.
    const std::string deep = "/" + std::string(1500, 'd');
    // The two extra characters are the slash and the "x": 1501 + 2 = 1503.
    EXPECT_EQ(BeautyEngineCascadePath(deep, "x").size(), deep.size() + 2);
}

TEST_F(BeautyEngineDetectionTest, AnEyeKeepsTheLowerSixtyPercentOfItsHit) {
    // `found` is in the reduced picture and `eye` in the full one. The lower edge stays where it
    // was: in the first row 64 + 36 = 100, which is (20 + 30) * 2. Sizes are differences of
    // truncated edges, so the second row is 54 - 16 = 38 wide, where 25 * 1.5 truncated would give
    // 37. A hit with no height keeps its place and stays empty.
    struct Case {
        _tagCOEFFECTRect found;
        double scale;
        _tagCOEFFECTRect eye;
    } cases[] = {
        // 60 high at scale 2: the top 24 (0.4) go, from 40 down to 64.
        {{10, 20, 30, 30}, 2.0, {20, 64, 60, 36}},
        // Edges truncated first (16.5, 31.5, 54, 69), then the new top (31 + 15.2).
        {{11, 21, 25, 25}, 1.5, {16, 46, 38, 23}},
        {{5, 5, 10, 0}, 1.0, {5, 5, 10, 0}},
    };
    for (const Case& c : cases) {
        const _tagCOEFFECTRect r = BeautyEngineEyeRule(c.found, c.scale);
        EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}),
                  std::vector<int>({c.eye.x, c.eye.y, c.eye.width, c.eye.height}));
    }
}

TEST_F(BeautyEngineDetectionTest, ChinAndMouthFromEyesLevelOrTilted) {
    // With level eyes the chin is centred below them. The eyes span 80 to 170, the middle is 125,
    // and half the mouth width less gives 105. Its top is 170 + 0.9 * 20 = 188 and its height is
    // half the mouth's. In the second row the eyes differ by 5 over 60, about 4.8 degrees, so the
    // same rule applies.
    struct Row {
        const char* name;
        _tagCOEFFECTRect right, left, mouth;
        _tagCOEFFECTRect chin, mouthAfter;
    } rows[] = {
        {"level eyes: chin at 0.9 of the mouth height below its top",
         {140, 100, 30, 12}, {80, 102, 30, 12}, {100, 170, 40, 20}, {(140 + 80 + 30 - 40) / 2, 188, 40, 10},
         {100, 170, 40, 20}},
        {"eyes within 5 degrees count as level",
         {140, 105, 30, 12}, {80, 100, 30, 12}, {100, 170, 40, 20}, {105, 188, 40, 10}, {100, 170, 40, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Slot 0 is the face, 1 and 2 the right and left eye, 3 the mouth and 7 the chin, which is
        // the result.
        _tagCOEFFECTRect g[8] = {};
        g[0] = {60, 60, 140, 200};
        g[1] = row.right;
        g[2] = row.left;
        g[3] = row.mouth;
        BeautyEngineDeriveChin(g, 300, 300);
        EXPECT_EQ(g[7].x, row.chin.x);
        EXPECT_EQ(g[7].y, row.chin.y);
        EXPECT_EQ(g[7].width, row.chin.width);
        EXPECT_EQ(g[7].height, row.chin.height);
        // Level eyes leave the mouth where it was detected. Only tilted ones move it.
        EXPECT_EQ(g[3].x, row.mouthAfter.x);
        EXPECT_EQ(g[3].y, row.mouthAfter.y);
    }
    // Tilted by 45 degrees: mouth 0.3 and chin 0.5 face heights from the eye midpoint.
    _tagCOEFFECTRect g[8] = {};
    g[0] = {60, 60, 140, 200};
    // The eyes are 60 apart both across and down, which makes the 45 degrees. Their midpoint, 110
    // and 130, is taken between the top left corners, not the centres.
    g[1] = {140, 160, 30, 12};
    g[2] = {80, 100, 30, 12};
    g[3] = {100, 170, 40, 20};
    BeautyEngineDeriveChin(g, 300, 300);
    const double a = 45 * 3.141592653589793 / 180;
    // The mouth lies 100 degrees and the chin 95 degrees round from the eye line. That is 145 and
    // 140 degrees here, so the mouth lands at (60, 164) and the chin at (33, 194).
    const double m = a + 100 * 3.141592653589793 / 180, c = a + 95 * 3.141592653589793 / 180;
    EXPECT_EQ(g[3].x, static_cast<int>(110 + 0.3 * 200 * std::cos(m)));
    EXPECT_EQ(g[3].y, static_cast<int>(130 + 0.3 * 200 * std::sin(m)));
    EXPECT_EQ(g[7].x, static_cast<int>(110 + 0.5 * 200 * std::cos(c)));
    EXPECT_EQ(g[7].y, static_cast<int>(130 + 0.5 * 200 * std::sin(c)));
    // The mouth is moved but not resized.
    EXPECT_EQ(g[3].width, 40);
}

TEST_F(BeautyEngineDetectionTest, DetectorEntriesOfTheEffectTable) {
    const Pixels p = portrait();
    std::vector<std::uint8_t> packed(std::size_t(p.width) * p.height * 3), out(packed.size(), 0);
    // Drops the fourth byte of each pixel, as the table entries below are given rows of width * 3
    // bytes.
    BeautyEnginePackPixels(packed.data(), p.bytes.data(), p.width, p.height, p.width * 3, p.width * 4, 3);
    // Fills in the arguments that stay the same, so each call shows only the operation, the
    // buffers and the room for rectangles.
    auto entry = [&](int op, const std::uint8_t* source, std::uint8_t* destination, std::int32_t* capacity,
                     _tagCOEFFECTRect* rects) {
        return BeautyEngineEffectTable[op](destination, source, p.width, p.height, p.width * 3, p.width * 3, 0, 0, 0, 0,
                                           0, 0, capacity, rects, nullptr, nullptr);
    };
    // Counted in bytes: a rectangle takes 16, so 32 is room for two and the 16 used for the mouth
    // is room for one.
    std::int32_t capacity = 32;
    _tagCOEFFECTRect rects[2] = {};
    // Nothing loaded: the missing cascades by role.
    EXPECT_EQ(entry(BeautyEngineOpCheckDetector, nullptr, nullptr, &capacity, rects), 3);
    EXPECT_EQ(entry(BeautyEngineOpFindMouth, nullptr, nullptr, &capacity, rects), 5);
    ASSERT_EQ(BeautyEngineInitFaceDetect(cascadeDirectory().c_str()), 0);
    EXPECT_EQ(entry(BeautyEngineOpCheckDetector, nullptr, nullptr, &capacity, rects), 9);  // no picture yet
    // A picture without a destination is refused with 10. The same call with one succeeds next.
    EXPECT_EQ(entry(BeautyEngineOpFindEyes, packed.data(), nullptr, &capacity, rects), 10);
    // With a picture and room for two rectangles: both eyes, image right first, and the picture.
    ASSERT_EQ(entry(BeautyEngineOpFindEyes, packed.data(), out.data(), &capacity, rects), 0);
    EXPECT_EQ(capacity, 32);
    EXPECT_GT(rects[0].x, rects[1].x);
    // The picture is passed on unchanged, with nothing drawn on it.
    EXPECT_EQ(out, packed);
    capacity = 16;
    _tagCOEFFECTRect mouth{};
    // No source is given, so the mouth is searched in the picture left by the eye call. The two
    // calls cannot change places.
    ASSERT_EQ(entry(BeautyEngineOpFindMouth, nullptr, out.data(), &capacity, &mouth), 0);
    EXPECT_EQ(capacity, 16);
    EXPECT_GT(mouth.y, rects[0].y);
    // The check that gave 3 without cascades and 9 without a picture now passes.
    EXPECT_EQ(entry(BeautyEngineOpCheckDetector, nullptr, nullptr, &capacity, rects), 0);
}

TEST_F(BeautyEngineDetectionTest, TheDetectedPortraitsEyesAreEnlarged) {
    const Pixels p = portrait();
    ASSERT_EQ(detect(p), 0);
    const Face f = position();
    _Operation smoothed = emptyOperation();
    smoothed.leftLevels[1] = smoothed.rightLevels[1] = 100;
    // A copy, so the two operations differ only in level 2 and any change in the result comes from
    // it.
    _Operation enlarged = smoothed;
    enlarged.leftLevels[2] = enlarged.rightLevels[2] = 70;
    const auto before = render(smoothed, p), after = render(enlarged, p);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // Each eye's rectangle changes, not a pixel or two of it.
    for (const auto* eye : {&f.right, &f.left}) {
        int changed = 0;
        // Counts pixels whose first three bytes differ and ignores the fourth. An eye of 40 by 24
        // has 960 pixels and needs more than 240 changed.
        for (int y = eye->y; y < eye->y + eye->height; ++y)
            for (int x = eye->x; x < eye->x + eye->width; ++x)
                changed += std::memcmp(&before[(std::size_t(y) * p.width + x) * 4], &after[(std::size_t(y) * p.width + x) * 4], 3) != 0;
        EXPECT_GT(changed, eye->width * eye->height / 4) << "eye at " << eye->x << "," << eye->y << " " << eye->width << "x" << eye->height;
    }
}
