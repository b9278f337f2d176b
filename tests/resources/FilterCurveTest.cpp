// The tone curves of the filter looks: the spline that makes them, the table they come from and
// the tables compiled into the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CurveTable.h"
#include "Spline.h"
#include "filters/SPXFilterCurveData.h"

using filterres::monotoneCurve;

namespace {

// Equal neighbours count as sorted, so a flat run passes and only a value lower than the one
// before it fails.
bool nonDecreasing(const filterres::Curve& curve) { return std::is_sorted(curve.begin(), curve.end()); }

}  // namespace

// Each case goes through three checks: the curve hits its points exactly, it never falls over the
// whole table, and each piece stays between the two points at its ends.
TEST(FilterCurveSpline, PassesThroughItsPointsWithoutFallingOrOvershooting) {
    struct Case {
        const char* what;
        std::vector<int> points;
    };
    // The shapes join flat pieces to steep ones, where a smooth curve is most likely to swing past
    // its points. Both accepted sizes appear, nine points and seventeen.
    const std::vector<Case> cases = {
        {"flat start", {10, 10, 59, 98, 133, 166, 197, 227, 255}},
        {"flat end after a steep rise", {0, 89, 166, 219, 245, 254, 255, 255, 255}},
        {"flat middle", {29, 29, 30, 71, 110, 146, 176, 210, 255}},
        {"long flat run", {51, 51, 51, 51, 83, 123, 173, 217, 255}},
        {"seventeen points", {0, 0, 1, 11, 24, 39, 55, 72, 90, 109, 128, 148, 170, 191, 212, 234, 255}},
        {"constant", {128, 128, 128, 128, 128, 128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto curve = monotoneCurve(c.points, &error);
        ASSERT_TRUE(curve) << error;
        // The one-list form of monotoneCurve takes values only, so the inputs they belong to come
        // from sampleInputs for the same number of points.
        const auto xs = filterres::sampleInputs(c.points.size());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ((*curve)[xs[i]], c.points[i]) << "at input " << xs[i];
        EXPECT_TRUE(nonDecreasing(*curve));
        // Between two points the curve stays within their values: no overshoot past a flat piece.
        for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            for (int x = xs[i]; x <= xs[i + 1]; ++x) {
                // Both ends of a piece are included, so an inner point is checked against the
                // piece on either side. On a flat piece the two bounds meet: between 51 and 51
                // every entry has to be exactly 51.
                EXPECT_GE((*curve)[x], c.points[i]);
                EXPECT_LE((*curve)[x], c.points[i + 1]);
            }
    }
}

TEST(FilterCurveSpline, EvenlySpacedLinePointsGiveTheLineItself) {
    // The last step is 15 rather than 16 because the last input is 255, not 256. The slope
    // therefore stays 1 up to the end.
    auto identity = monotoneCurve({0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255});
    ASSERT_TRUE(identity);
    for (int x = 0; x < 256; ++x) EXPECT_EQ((*identity)[x], x);
    // The start of a straight 6-per-16 rise rounds like the line: 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4.
    auto gentle = monotoneCurve({0, 6, 12, 18, 24, 30, 36, 43, 52, 63, 77, 95, 118, 144, 178, 216, 255});
    ASSERT_TRUE(gentle);
    // The rise is 6/16 = 0.375 per input, rounded to nearest: input 2 gives 0.75 and so 1, input 4
    // gives 1.5 and so 2, input 10 gives 3.75 and so 4. Cutting off the fraction would already
    // give 0 at input 2. The twelve entries lie inside the first piece, before the rise gets
    // steeper.
    EXPECT_EQ(std::vector<int>(gentle->begin(), gentle->begin() + 12), (std::vector<int>{0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4}));
}

TEST(FilterCurveSpline, RefusesPointsItCannotUse) {
    std::string error;
    EXPECT_FALSE(monotoneCurve({0, 64, 128, 192, 255}, &error));
    EXPECT_NE(error.find("9 or 17"), std::string::npos);
    // The two-list form takes the inputs first, then the values. The three calls here have a value
    // above 255, inputs that go back from 200 to 100, and inputs that start at 5 instead of 0.
    // Only the refusal is checked for them, not the message.
    EXPECT_FALSE(monotoneCurve({0, 128, 255}, {0, 300, 255}, &error));
    EXPECT_FALSE(monotoneCurve({0, 200, 100, 255}, {0, 1, 2, 3}, &error));
    EXPECT_FALSE(monotoneCurve({5, 255}, {0, 255}, &error));
}

TEST(FilterCurveTable, RejectsBadRowsWithTheirLine) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a.r\trow 0\t0 32 64 96 128 160 192 224 255\na.r\trow 1\t0 32 64 96 128 160 192 224 255\n", "line 2: \"a.r\" appears twice"},
        {"a.alpha\trow 0\t0 32 64 96 128 160 192 224 255\n", "line 1: \"a.alpha\" is not"},
        {"Beam.r\trow 0\t0 32 64 96 128 160 192 224 255\n", "line 1: \"Beam.r\" is not"},
        {"# note\n\na.r\trow 0\t0 32 64 96 128 160 192 224\n", "line 3: a curve has 9 or 17 points"},
        {"a.r\trow 0\t0 32 64 96 128 100 192 224 255\n", "line 1: the points fall"},
        {"a.r\trow 0\t0 32 64 96 128 160 192 224 256\n", "line 1: \"256\""},
        {"a.r 0 32 64\n", "line 1: expected names"},
        {"# only a comment\n", "no curves"},
        {"a.r\trow 0\t0:0 128 255:255\n", "line 1: \"128\": give every point its input or none"},
        {"a.r\trow 0\t0:0 x:9 255:255\n", "line 1: \"x:9\" has no input"},
        {"a.r\trow 0\t0:0 200:100 100:200 255:255\n", "line 1:"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(filterres::readCurveTable(c.text, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

// Reads the table's text at run time and holds the compiled curves against it, so a change to one
// without the other fails here.
TEST(FilterCurveData, EveryTableNameGivesACurveThroughItsPoints) {
    std::string error;
    auto rows = filterres::readCurveTableFile(FILTER_CURVE_TABLE, &error);
    ASSERT_TRUE(rows) << error;
    int names = 0;
    for (const auto& row : *rows) {
        const auto& xs = row.inputs;
        // The loop over the points uses one index for both lists, so their lengths have to agree
        // first.
        ASSERT_EQ(xs.size(), row.points.size());
        for (const auto& name : row.names) {
            SCOPED_TRACE(name);
            ++names;
            const unsigned char* curve = SPXFilterCurveDataNamed(name.c_str());
            ASSERT_NE(curve, nullptr);
            EXPECT_TRUE(std::is_sorted(curve, curve + 256));
            for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(curve[xs[i]], row.points[i]) << "at input " << xs[i];
        }
    }
    // Keeps the test from passing on a table that parsed but holds next to nothing, in which case
    // the loops above would check very little.
    EXPECT_GT(names, 100);
    // Aliases share one table; looks the table does not name have no curve.
    EXPECT_EQ(SPXFilterCurveDataNamed("flower.r"), SPXFilterCurveDataNamed("lovely.r"));
    EXPECT_EQ(SPXFilterCurveDataNamed("beam.b"), nullptr);
    EXPECT_EQ(SPXFilterCurveDataNamed("manga.rgb"), nullptr);
    // An empty name and a null one get the same answer as an unknown look: no curve.
    EXPECT_EQ(SPXFilterCurveDataNamed(""), nullptr);
    EXPECT_EQ(SPXFilterCurveDataNamed(nullptr), nullptr);
}

TEST(FilterCurveData, TheClearLooksCurvesKeepTheirFlatEnds) {
    const unsigned char* base = SPXFilterCurveDataNamed("clear.r");
    const unsigned char* overlay = SPXFilterCurveDataNamed("clear.g");
    ASSERT_TRUE(base && overlay);
    // The flat start is 1, not 0, and the curve has left it by input 12. Input 11 is left open, as
    // is 234 before the flat end at 255.
    for (int input = 0; input <= 10; ++input) EXPECT_EQ(base[input], 1) << input;
    for (int input = 235; input <= 255; ++input) EXPECT_EQ(base[input], 255) << input;
    EXPECT_GT(base[12], 1);
    EXPECT_LT(base[233], 255);
    // Here the edge is exact: 31 still gives 0 and 32 already gives 1.
    for (int input = 0; input <= 31; ++input) EXPECT_EQ(overlay[input], 0) << input;
    EXPECT_EQ(overlay[32], 1);
    // The sample values between the ends stay where they were.
    EXPECT_EQ(base[16], 8);
    EXPECT_EQ(base[128], 134);
    EXPECT_EQ(overlay[128], 90);
    EXPECT_EQ(overlay[240], 234);
}
