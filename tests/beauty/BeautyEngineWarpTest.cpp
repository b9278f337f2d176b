// The warp engine: dabs, push strokes, the field's edges and the touch undo ring.
#include "beauty/engine/BeautyEngineWarp.h"

#include <gtest/gtest.h>

#include "BeautyTestSupport.h"

using namespace beautytest;

namespace beauty_engine_warp_test {

class BeautyEngineWarpTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        src = gradient(80, 60);
        dst = src.bytes;
    }
    void TearDown() override { BeautyEngineWarpRelease(); }

    void live(int r, int mode, bool record = false) {
        BeautyEngineWarpInit(src.bytes.data(), dst.data(), src.width, src.height, src.width * 4, src.width * 4, 4, r,
                             BeautyEngineWarpTableCosine);
        BeautyEngineWarpSetMode(mode);
        BeautyEngineWarpSetPower(1.0f);
        BeautyEngineWarpSetInterpolation(1);
        BeautyEngineWarpSetUndoRecording(record ? 1 : 0);
    }
    std::pair<int, int> cell(int x, int y) const {
        const std::int16_t* f = BeautyEngineWarpField();
        return {f[(y * src.width + x) * 2], f[(y * src.width + x) * 2 + 1]};
    }
    std::vector<std::int16_t> field() const {
        const std::int16_t* f = BeautyEngineWarpField();
        return std::vector<std::int16_t>(f, f + src.width * src.height * 2);
    }

    Pixels src;
    std::vector<std::uint8_t> dst;
};

}  // namespace beauty_engine_warp_test
using namespace beauty_engine_warp_test;

TEST_F(BeautyEngineWarpTest, ExpandPullsContentOutwardAndStaysInsideItsCircle) {
    live(10, BeautyEngineWarpModeExpand);
    BeautyEngineWarpDab(40, 30, 0, 0, BeautyEngineWarpShapeCircle);
    // Expand shows content nearer the centre: a cell right of the centre points left.
    EXPECT_LT(cell(45, 30).first, 0);
    EXPECT_EQ(cell(45, 30).second, 0);
    EXPECT_GT(cell(35, 30).first, 0);
    EXPECT_EQ(cell(40, 30), std::make_pair(0, 0));
    // Outside the radius nothing moves and no pixel is written.
    EXPECT_EQ(cell(40 + 11, 30), std::make_pair(0, 0));
    for (int x = 0; x < 80; ++x) ASSERT_EQ(dst[(5 * 80 + x) * 4], src.bytes[(5 * 80 + x) * 4]);
}

TEST_F(BeautyEngineWarpTest, ACornerDabCoversTheQuarterInsideWithNoOffsetAtTheCorner) {
    live(10, BeautyEngineWarpModePinch);
    BeautyEngineWarpDab(0, 0, 0, 0, BeautyEngineWarpShapeCircle);
    EXPECT_EQ(cell(0, 0), std::make_pair(0, 0));
    EXPECT_NE(cell(4, 4), std::make_pair(0, 0));
}

TEST_F(BeautyEngineWarpTest, AZeroLengthPushIsOneDabWithoutOffsets) {
    live(10, BeautyEngineWarpModePush);
    BeautyEngineWarpStroke(0, 40, 30, BeautyEngineWarpShapeCircle);
    BeautyEngineWarpStroke(1, 40, 30, BeautyEngineWarpShapeCircle);
    for (auto v : field()) ASSERT_EQ(v, 0);
    EXPECT_EQ(dst, src.bytes);  // resampled at zero offset: the source itself
    // A real push moves content along the stroke: cells point back toward its start.
    BeautyEngineWarpStroke(1, 46, 30, BeautyEngineWarpShapeCircle);
    EXPECT_LT(cell(43, 30).first, 0);
}

TEST_F(BeautyEngineWarpTest, UndoRingOfThreeWithTheLowWaterMark) {
    BeautyEngineSetUndoLimit(3);
    live(6, BeautyEngineWarpModeExpand, true);
    std::vector<std::vector<std::int16_t>> after;  // field after dab k
    after.push_back(field());
    for (int k = 1; k <= 5; ++k) {
        BeautyEngineWarpDab(10 + 12 * k, 30, 0, 0, BeautyEngineWarpShapeCircle);
        after.push_back(field());
    }
    const std::vector<std::uint8_t> afterTwoPixels = [&] {
        // Undo back to the state after the second dab and keep its picture.
        BeautyEngineWarpUndo();
        BeautyEngineWarpUndo();
        BeautyEngineWarpUndo();
        return dst;
    }();
    EXPECT_EQ(field(), after[2]);
    BeautyEngineWarpUndo();  // a fourth undo does nothing
    EXPECT_EQ(field(), after[2]);
    EXPECT_EQ(dst, afterTwoPixels);
    // A new dab, its undo, then nothing more: the slot of counter 2 now holds dab 5's record.
    BeautyEngineWarpDab(70, 50, 0, 0, BeautyEngineWarpShapeCircle);
    BeautyEngineWarpUndo();
    EXPECT_EQ(field(), after[2]);
    BeautyEngineWarpUndo();
    EXPECT_EQ(field(), after[2]);
}

TEST_F(BeautyEngineWarpTest, UndoRestoresThePixelsExactly) {
    live(8, BeautyEngineWarpModeExpand, true);
    BeautyEngineWarpDab(30, 30, 0, 0, BeautyEngineWarpShapeCircle);
    const auto oneDab = dst;
    BeautyEngineWarpDab(36, 30, 0, 0, BeautyEngineWarpShapeCircle);
    EXPECT_NE(dst, oneDab);
    BeautyEngineWarpUndo();
    EXPECT_EQ(dst, oneDab);
}

TEST_F(BeautyEngineWarpTest, UndoAfterInitOrClearAndRingSizesBelowOne) {
    live(6, BeautyEngineWarpModeExpand, true);
    BeautyEngineWarpDab(30, 30, 0, 0, BeautyEngineWarpShapeCircle);
    const auto withDab = field();
    BeautyEngineWarpClear();
    BeautyEngineWarpUndo();
    for (auto v : field()) ASSERT_EQ(v, 0);
    BeautyEngineWarpDab(30, 30, 0, 0, BeautyEngineWarpShapeCircle);
    // Sizes 0 and below change nothing: the dab can still be taken back.
    BeautyEngineResizeUndoRing(0);
    BeautyEngineResizeUndoRing(-2);
    BeautyEngineWarpUndo();
    for (auto v : field()) ASSERT_EQ(v, 0);
    EXPECT_NE(withDab, field());
}

TEST_F(BeautyEngineWarpTest, RepeatedLargeDabsSaturateInsteadOfWrapping) {
    const int w = 1200, h = 40;
    Pixels wide = gradient(w, h);
    std::vector<std::uint8_t> out(wide.bytes);
    BeautyEngineWarpInit(wide.bytes.data(), out.data(), w, h, w * 4, w * 4, 4, 600, BeautyEngineWarpTableProfile);
    BeautyEngineWarpSetMode(BeautyEngineWarpModePush);
    BeautyEngineWarpSetPower(1.0f);
    // Push vector of 700 px at the dab's centre: more than int16 hundredths hold.
    BeautyEngineWarpDab(1100, 20, -700, 0, BeautyEngineWarpShapeCircle);
    const std::int16_t* f = BeautyEngineWarpField();
    const int dx = f[(20 * w + 1100) * 2];
    EXPECT_LT(dx, 0);  // never wrapped to a positive value
    EXPECT_GE(dx, -32768);
}

TEST_F(BeautyEngineWarpTest, CompressRoundTripAndCorruptInput) {
    std::vector<std::uint8_t> raw(4000);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i % 7);
    std::vector<std::uint8_t> packed(8000), back(4000);
    std::size_t n = packed.size(), m = back.size();
    ASSERT_EQ(BeautyEngineCompress(raw.data(), raw.size(), packed.data(), &n), 1);
    ASSERT_EQ(BeautyEngineUncompress(packed.data(), n, back.data(), &m), 1);
    EXPECT_EQ(back, raw);
    packed[n / 2] ^= 0xFF;
    m = back.size();
    EXPECT_EQ(BeautyEngineUncompress(packed.data(), n, back.data(), &m), 0);
}

TEST_F(BeautyEngineWarpTest, AFieldReusedAfterAReleaseOrAClearStartsAtZero) {
    // The field is kept between effects and only the cells dabs reached are zeroed: a second
    // effect must see no trace of the first, whatever its layout, and repeat it exactly.
    live(12, BeautyEngineWarpModeTwirl);
    BeautyEngineWarpDab(70, 50, 0, 0, BeautyEngineWarpShapeCircle);
    BeautyEngineWarpDab(10, 10, 0, 0, BeautyEngineWarpShapeCircle);
    const std::vector<std::int16_t> first = field();
    BeautyEngineWarpClear();
    for (auto v : field()) ASSERT_EQ(v, 0);
    BeautyEngineWarpDab(70, 50, 0, 0, BeautyEngineWarpShapeCircle);
    BeautyEngineWarpDab(10, 10, 0, 0, BeautyEngineWarpShapeCircle);
    EXPECT_EQ(field(), first);
    BeautyEngineWarpRelease();

    // Same number of cells, rows of another length (60 x 80): the old dirty rows must not be
    // read in the new layout.
    std::vector<std::uint8_t> tall(src.bytes.size());
    BeautyEngineWarpInit(src.bytes.data(), tall.data(), 60, 80, 60 * 4, 60 * 4, 4, 12, BeautyEngineWarpTableCosine);
    const std::int16_t* f = BeautyEngineWarpField();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 60 * 80 * 2; ++i) ASSERT_EQ(f[i], 0) << i;
    BeautyEngineWarpRelease();
    live(12, BeautyEngineWarpModeTwirl);
    for (auto v : field()) ASSERT_EQ(v, 0);
}
