// The engine's entry points, the fixed order of the apply call and its smoothing cache.
#include "beauty/engine/BeautyEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BeautyTestSupport.h"

using namespace beautytest;

namespace beauty_engine_test {

class BeautyEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        image = gradient(120, 90);
        // Some texture, so that smoothing levels make a difference.
        unsigned seed = 11;
        for (std::size_t i = 0; i < image.bytes.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            if (i % 4 != 3) image.bytes[i] = static_cast<std::uint8_t>(image.bytes[i] + (seed >> 16) % 7);
        }
        ASSERT_EQ(BeautyEngineSetImage(image.bytes.data(), image.width, image.height, image.width * 4, 0, 0), 0);
    }
    void TearDown() override { resetEngine(); }

    // A face in the middle of the gradient, set by hand.
    void setFace() {
        const _tagCOEFFECTRect face{30, 20, 60, 60}, rightEye{65, 40, 12, 6}, leftEye{42, 40, 12, 6},
            chin{48, 72, 24, 5}, mouth{48, 62, 24, 10};
        ASSERT_EQ(BeautyEngineSetFace(&face, &rightEye, &leftEye, &chin, &mouth), 0);
    }

    Pixels image;
};

}  // namespace beauty_engine_test
using namespace beauty_engine_test;

TEST_F(BeautyEngineTest, EntryPointsWithoutAnImageAnswerOne) {
    resetEngine();
    _tagCOEFFECTRect r{};
    _Operation op = emptyOperation();
    std::vector<std::uint8_t> buffer(16, 0);
    EXPECT_EQ(BeautyEngineRecognizeFace(), 1);
    EXPECT_EQ(BeautyEngineFacePosition(&r, &r, &r, &r, &r), 1);
    EXPECT_EQ(BeautyEngineSetFace(&r, &r, &r, &r, &r), 1);
    EXPECT_EQ(BeautyEngineApplyOperations(&op, buffer.data(), 0, 2, 2, 8), 1);
}

TEST_F(BeautyEngineTest, AllZeroLevelsGiveTheHeldImage) {
    std::vector<std::uint8_t> previous(image.bytes.size(), 7);
    EXPECT_EQ(render(emptyOperation(), image, 0, previous), image.bytes);
}

TEST_F(BeautyEngineTest, BuffersThatDoNotFitTheHeldImageAreRefused) {
    _Operation op = emptyOperation();
    std::vector<std::uint8_t> small(60 * 45 * 4, 0), wide(120 * 90 * 4 + 400, 0);
    EXPECT_EQ(BeautyEngineApplyOperations(&op, small.data(), 0, 60, 45, 240), 1);
    EXPECT_EQ(BeautyEngineApplyOperations(&op, wide.data(), 0, 120, 90, 100), 1);
    // Longer rows than the width needs are written row by row, the padding left alone.
    std::vector<std::uint8_t> padded(std::size_t(90) * 484, 9);
    EXPECT_EQ(BeautyEngineApplyOperations(&op, padded.data(), 0, 120, 90, 484), 0);
    EXPECT_EQ(padded[483], 9);
    EXPECT_EQ(std::memcmp(padded.data() + 484, image.bytes.data() + 480, 480), 0);
}

TEST_F(BeautyEngineTest, LevelsAreClampedToTheirRanges) {
    setFace();
    struct Row {
        const char* name;
        int type;
        int level;
        int same;
    } rows[] = {{"whitening 250 as 100", 0, 250, 100}, {"whitening -5 as 0", 0, -5, 0},
                {"face 250 as 200", 3, 250, 200},      {"face -5 as 0", 3, -5, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        _Operation asked = emptyOperation(), clamped = emptyOperation();
        asked.rightLevels[row.type] = row.level;
        clamped.rightLevels[row.type] = row.same;
        EXPECT_EQ(render(asked, image), render(clamped, image));
    }
    // The tops of the ranges are levels of their own: 100 whitens more than 90, a face slimmed at
    // 200 more than at 150 (a lower clamp would make each pair equal).
    struct Top {
        const char* name;
        int type;
        int top;
        int below;
    } tops[] = {{"whitening 100", 0, 100, 90}, {"face 200", 3, 200, 150}, {"eyes 200", 2, 200, 150}};
    for (const Top& top : tops) {
        SCOPED_TRACE(top.name);
        _Operation atTop = emptyOperation(), below = emptyOperation();
        atTop.leftLevels[top.type] = atTop.rightLevels[top.type] = top.top;
        below.leftLevels[top.type] = below.rightLevels[top.type] = top.below;
        EXPECT_NE(render(atTop, image), render(below, image));
    }
    _Operation negative = emptyOperation();
    negative.leftLevels[2] = -5;
    EXPECT_EQ(render(negative, image), image.bytes);
}

TEST_F(BeautyEngineTest, SmoothingTakesTheLeftLevelFirstAndIsCached) {
    setFace();
    _Operation rightOnly = emptyOperation(), both = emptyOperation(), thirty = emptyOperation();
    rightOnly.rightLevels[1] = 40;
    both.leftLevels[1] = 30;
    both.rightLevels[1] = 40;
    thirty.rightLevels[1] = 30;
    const int runs = BeautyEngineSmoothingRunsForTesting();
    const auto at40 = render(rightOnly, image);
    EXPECT_EQ(BeautyEngineSmoothingRunsForTesting(), runs + 1);
    EXPECT_NE(at40, image.bytes);
    // The same level again comes from the cache; 0 in between keeps it.
    EXPECT_EQ(render(rightOnly, image), at40);
    EXPECT_EQ(render(emptyOperation(), image), image.bytes);
    EXPECT_EQ(render(rightOnly, image), at40);
    EXPECT_EQ(BeautyEngineSmoothingRunsForTesting(), runs + 1);
    // Left 30 wins over right 40.
    const auto at30 = render(both, image);
    EXPECT_EQ(BeautyEngineSmoothingRunsForTesting(), runs + 2);
    EXPECT_EQ(at30, render(thirty, image));
    EXPECT_NE(at30, at40);
}

TEST_F(BeautyEngineTest, TouchesOfAnUnknownTypeAreIgnoredAndFreed) {
    _Operation op = emptyOperation();
    op.touchCount = 2;
    op.touchParamsType = 0;
    op.touches = static_cast<_Touch*>(std::malloc(2 * sizeof(_Touch)));
    op.touches[0] = {10, 10, 5, 50, 0};
    op.touches[1] = {20, 10, 5, 50, 0};
    std::vector<std::uint8_t> previous(image.bytes.size(), 3);
    EXPECT_EQ(BeautyEngineApplyOperations(&op, previous.data(), 1, image.width, image.height, image.width * 4), 0);
    EXPECT_EQ(op.touches, nullptr);  // freed (the sanitizer build reports a leak otherwise)
    EXPECT_EQ(previous, image.bytes);
}

TEST_F(BeautyEngineTest, FacePositionFollowsTheFaceFlag) {
    _tagCOEFFECTRect face{}, right{}, left{}, chin{}, mouth{};
    EXPECT_EQ(BeautyEngineFacePosition(&face, &right, &left, &chin, &mouth), 12);
    setFace();
    ASSERT_EQ(BeautyEngineFacePosition(&face, &right, &left, &chin, &mouth), 0);
    EXPECT_EQ(face.x, 30);
    EXPECT_EQ(right.x, 65);
    EXPECT_EQ(left.x, 42);
    EXPECT_EQ(chin.y, 72);
    EXPECT_EQ(mouth.y, 62);
    // A new image keeps the face as valid.
    ASSERT_EQ(BeautyEngineSetImage(image.bytes.data(), image.width, image.height, image.width * 4, 0, 0), 0);
    _tagCOEFFECTRect again{};
    ASSERT_EQ(BeautyEngineFacePosition(&again, &right, &left, &chin, &mouth), 0);
    EXPECT_EQ(again.width, 60);
    // Without a geometry block there is nothing to copy.
    BeautyEngineReleaseFaceDetect();
    EXPECT_EQ(BeautyEngineFacePosition(&again, &right, &left, &chin, &mouth), 12);
}

TEST_F(BeautyEngineTest, AFaceOfWidthZeroIsDerivedFromEyesAndMouth) {
    const _tagCOEFFECTRect face{0, 0, 0, 0}, rightEye{70, 40, 10, 6}, leftEye{40, 42, 12, 6}, chin{50, 80, 20, 5},
        mouth{48, 62, 24, 10};
    ASSERT_EQ(BeautyEngineSetFace(&face, &rightEye, &leftEye, &chin, &mouth), 0);
    _tagCOEFFECTRect out{}, r{};
    ASSERT_EQ(BeautyEngineFacePosition(&out, &r, &r, &r, &r), 0);
    // x = 40 - 12; right = 70 + 20; y = 42 - 18; height = 62 + 10 + 6 - y.
    EXPECT_EQ(out.x, 28);
    EXPECT_EQ(out.y, 24);
    EXPECT_EQ(out.width, 90 - 28 + 2);
    EXPECT_EQ(out.height, 78 - 24);
    // A face of non-zero width keeps its place; only its height is held to the image.
    const _tagCOEFFECTRect tall{10, 10, 50, 500};
    ASSERT_EQ(BeautyEngineSetFace(&tall, &rightEye, &leftEye, &chin, &mouth), 0);
    ASSERT_EQ(BeautyEngineFacePosition(&out, &r, &r, &r, &r), 0);
    EXPECT_EQ(out.height, 90);
}

TEST_F(BeautyEngineTest, DetectionNeedsTheDetectorEveryTime) {
    EXPECT_EQ(BeautyEngineRecognizeFace(), 2);
    ASSERT_EQ(BeautyEngineInitFaceDetect(cascadeDirectory().c_str()), 0);
    EXPECT_EQ(BeautyEngineRecognizeFace(), 12);  // a gradient has no face
    EXPECT_EQ(BeautyEngineRecognizeFace(), 5);   // the cascades went with the first detection
    EXPECT_EQ(BeautyEngineInitFaceDetect("/nonexistent/cascades"), 3);
}

TEST_F(BeautyEngineTest, PackAndUnpackByFormat) {
    const std::uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Row {
        int format;
        std::uint8_t first[3];
        int unkept;  // the byte the format does not carry
    } rows[] = {{1, {2, 3, 4}, 0}, {2, {4, 3, 2}, 0}, {3, {1, 2, 3}, 3}, {4, {3, 2, 1}, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        std::uint8_t packed[6] = {};
        BeautyEnginePackPixels(packed, px, 2, 1, 6, 8, row.format);
        EXPECT_EQ(packed[0], row.first[0]);
        EXPECT_EQ(packed[1], row.first[1]);
        EXPECT_EQ(packed[2], row.first[2]);
        std::uint8_t back[8];
        std::fill(back, back + 8, 0xEE);
        BeautyEngineUnpackPixels(back, packed, 2, 1, 8, 6, row.format);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(back[i], i % 4 == row.unkept ? 0xEE : px[i]) << i;
    }
    // A negative height writes the rows bottom up.
    const std::uint8_t twoRows[8] = {1, 2, 3, 0, 9, 8, 7, 0};
    std::uint8_t flipped[6] = {};
    BeautyEnginePackPixels(flipped, twoRows, 1, -2, 3, 4, 3);
    EXPECT_EQ(flipped[0], 9);
    EXPECT_EQ(flipped[3], 1);
}

TEST_F(BeautyEngineTest, DispatcherRefusesShortRowsAndRunsThreeBytePixels) {
    setFace();
    std::vector<std::uint8_t> out(image.bytes.size());
    BeautyEngineOpParams p{};
    p.op = BeautyEngineOpWhitenSkin;
    p.source = image.bytes.data();
    p.destination = out.data();
    p.width = image.width;
    p.height = image.height;
    p.sourceBytesPerRow = image.width * 4 - 4;
    p.destinationBytesPerRow = image.width * 4;
    p.format = 3;
    p.level1 = 30;
    p.level2 = 2;
    std::int32_t none = 0;
    p.touchCount = &none;
    EXPECT_EQ(BeautyEngineDispatchOp(&p), 1);
    // The copy mode packs to three bytes, runs the effect and unpacks into the destination,
    // leaving the fourth byte as the destination had it.
    p.sourceBytesPerRow = image.width * 4;
    p.mode = BeautyEngineDispatchCopy;
    std::fill(out.begin(), out.end(), 77);
    EXPECT_EQ(BeautyEngineDispatchOp(&p), 0);
    std::vector<std::uint8_t> direct(image.bytes.size());
    p.mode = BeautyEngineDispatchDirect;
    p.destination = direct.data();
    std::copy(image.bytes.begin(), image.bytes.end(), direct.begin());
    EXPECT_EQ(BeautyEngineDispatchOp(&p), 0);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        ASSERT_EQ(out[i + 1], direct[i + 1]);
        ASSERT_EQ(out[i + 3], 77);
    }
}
