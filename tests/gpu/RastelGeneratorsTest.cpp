// The generators through the real context: line end points (the vertical rule at 9000, more lines
// than the first buffer holds), crosshair sprites, Perlin noise's colours.
#include <gtest/gtest.h>

#include <vector>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/filters/RastelCrosshairGenerator.h"
#include "gpu/filters/RastelLineGenerator.h"
#include "gpu/filters/RastelPerlinNoiseFilter.h"

using namespace gputest;

namespace rastel_generators_test {

class RastelGeneratorsTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

// Columns of a row (or rows of a column) whose green is lit.
std::vector<int> litAlong(const Bitmap& frame, bool row, int at) {
    std::vector<int> lit;
    const int length = row ? frame.width() : frame.height();
    for (int i = 0; i < length; ++i)
        if ((row ? pixelOf(frame, i, at) : pixelOf(frame, at, i)).g > 128) lit.push_back(i);
    return lit;
}

}  // namespace rastel_generators_test
using namespace rastel_generators_test;

TEST_F(RastelGeneratorsTest, LinesFromSlopesAndIntercepts) {
    auto lines = RastelMake<RastelLineGenerator>();
    lines->forceProcessingAtSize({64, 64});
    auto target = std::make_shared<RecordingTarget>();
    lines->addTarget(target);
    auto draw = [&](std::vector<GLfloat> pairs, std::int64_t time) {
        lines->useNextFrameForImageCapture();
        lines->renderLinesFromArray_count_frameTime(pairs.data(), static_cast<unsigned>(pairs.size() / 2), MediaTime::make(time, 30));
        return lines->newCGImageFromCurrentlyProcessedOutput();
    };
    // y = 0.5 (device coordinates, up) is the edge of row 48 of the frame's 64: half a row above
    // it runs through the row's centres.
    auto horizontal = draw({0.0f, 0.5f + 1.0f / 64}, 1);
    ASSERT_TRUE(horizontal);
    EXPECT_EQ(litAlong(*horizontal, true, 48).size(), 64u);
    EXPECT_TRUE(litAlong(*horizontal, true, 20).empty());
    EXPECT_EQ(target->lastFrameTime, MediaTime::make(1, 30));

    auto vertical = draw({9000.5f, -0.5f + 1.0f / 64}, 2);  // vertical through column 16's centres
    EXPECT_EQ(litAlong(*vertical, false, 16).size(), 64u);
    // Slope exactly 9000 is still a sloped line: with the intercept through column 16's centres a
    // vertical line would light that column, the sloped one crosses y = 0 near column 32.
    auto steep = draw({9000.0f, -0.5f + 1.0f / 64}, 3);
    EXPECT_TRUE(litAlong(*steep, false, 16).empty());
    EXPECT_FALSE(litAlong(*steep, true, 32).empty());

    // More lines than the first buffer holds: all drawn, none written past the buffer.
    std::vector<GLfloat> many;
    for (int i = 0; i < 2000; ++i) many.insert(many.end(), {9001.0f, -1.0f + 2.0f * (i % 64 + 0.5f) / 64.0f});
    auto grid = draw(many, 4);
    EXPECT_GE(lines->lineCapacity(), 2000u);
    EXPECT_EQ(litAlong(*grid, true, 10).size(), 64u) << "every column has its vertical line";

    auto cleared = draw({}, 5);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(pixelOf(*cleared, 10, 48).a, 0);
    EXPECT_EQ(target->lastFrameTime, MediaTime::make(5, 30)) << "an empty frame still goes on";

    lines->setPreventRendering(true);
    lines->renderLinesFromArray_count_frameTime(many.data(), 1, MediaTime::make(6, 30));
    drainProcessingQueue();
    EXPECT_EQ(target->lastFrameTime, MediaTime::make(5, 30)) << "prevented: targets hear nothing";
}

TEST_F(RastelGeneratorsTest, CrosshairsAndNoise) {
    auto crosshairs = RastelMake<RastelCrosshairGenerator>();
    crosshairs->forceProcessingAtSize({40, 40});
    crosshairs->setCrosshairColorRed_green_blue(0.4f, 0.0f, 0.0f);
    const GLfloat points[] = {0.5f, 0.5f};
    crosshairs->useNextFrameForImageCapture();
    crosshairs->renderCrosshairsFromArray_count_frameTime(points, 1, MediaTime::make(1, 30));
    auto frame = crosshairs->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(frame);
    int crossing = 0, single = 0;
    for (int y = 14; y < 26; ++y)
        for (int x = 14; x < 26; ++x) {
            const Pixel p = pixelOf(*frame, x, y);
            if (p.a == 255 && std::abs(p.r - 204) <= 1) ++crossing;
            if (p.a == 255 && std::abs(p.r - 102) <= 1) ++single;
        }
    EXPECT_GE(crossing, 1) << "where both bars meet the colour doubles";
    EXPECT_GE(single, 4) << "the arms";
    EXPECT_EQ(pixelOf(*frame, 2, 2).a, 0);

    auto noise = RastelMake<RastelPerlinNoiseFilter>();
    auto source = RastelMake<TestImageSource>(makeSolid(32, 32, 0, 0, 0));
    source->addTarget(noise);
    auto varied = captureFrame(*noise, *source);
    ASSERT_TRUE(varied);
    int low = 255, high = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) low = std::min(low, pixelOf(*varied, x, y).r), high = std::max(high, pixelOf(*varied, x, y).r);
    EXPECT_GT(high - low, 60) << "noise varies";
    noise->setColorStart({0.2f, 0.4f, 0.6f, 1.0f});
    noise->setColorFinish({0.2f, 0.4f, 0.6f, 1.0f});
    auto flat = captureFrame(*noise, *source);
    EXPECT_LE(maxDifference(*flat, *makeSolid(32, 32, 51, 102, 153)), 1);
}
