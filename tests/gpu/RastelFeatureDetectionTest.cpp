// Corner and line detection through the real context: the read-back rules as tables, the
// thresholded suppression's tie rules, Harris on a square and the line detector on a drawn line,
// on both accumulation paths (framebuffer reads and additive blending).
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/filters/RastelHarrisCornerDetectionFilter.h"
#include "gpu/filters/RastelHoughTransformLineDetector.h"
#include "gpu/filters/RastelNobleCornerDetectionFilter.h"
#include "gpu/filters/RastelShiTomasiFeatureDetectionFilter.h"
#include "gpu/filters/RastelThresholdedNonMaximumSuppressionFilter.h"

using namespace gputest;

namespace rastel_feature_detection_test {

class RastelFeatureDetectionTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

std::vector<std::uint8_t> blank(int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4), 0);
    return bytes;
}

// The square runs from `from` up to but not including `to`: (64, 16, 48) lights pixels 16 to 47,
// which puts its corners at 16 / 64 = 0.25 and 48 / 64 = 0.75.
std::shared_ptr<Bitmap> squareCard(int side, int from, int to) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t v = (x >= from && x < to && y >= from && y < to) ? 230 : 25;
            bytes.insert(bytes.end(), {v, v, v, 255});
        }
    return Bitmap::create(side, side, Bitmap::Format::ARGB32, std::move(bytes));
}

}  // namespace rastel_feature_detection_test
using namespace rastel_feature_detection_test;

TEST_F(RastelFeatureDetectionTest, ReadBackRules) {
    // Room for 512 corners of two floats each; the cap of 511 checked below uses 1022 of them.
    std::vector<GLfloat> corners(1024);
    auto pixels = blank(100, 50);
    pixels[0] = 255;
    // The last pixel, column 99 of row 49. Coordinates are column / width and row / height, so it
    // reads back as 99 / 100 and 49 / 50 and never reaches 1.
    pixels[(49 * 100 + 99) * 4] = 255;
    ASSERT_EQ(RastelHarrisCornerDetectionFilter::cornersFromPixels(pixels.data(), 100, 50, corners.data()), 2u);
    EXPECT_FLOAT_EQ(corners[0], 0.0f);
    EXPECT_FLOAT_EQ(corners[1], 0.0f);
    EXPECT_FLOAT_EQ(corners[2], 0.99f);
    EXPECT_FLOAT_EQ(corners[3], 0.98f);
    auto many = blank(100, 50);
    // Eight bytes are two pixels, so every second pixel is lit, up to pixel 1198. That is 600
    // candidates, more than the cap. The value 200 shows that a corner need not be a full 255.
    for (int i = 0; i < 600; ++i) many[i * 8] = 200;
    EXPECT_EQ(RastelHarrisCornerDetectionFilter::cornersFromPixels(many.data(), 100, 50, corners.data()), 511u);
    // The last corner kept has index 510 and is pixel 1020, at column 20 of row 10, so x = 0.2.
    EXPECT_FLOAT_EQ(corners[510 * 2], (1020 % 100) / 100.0f) << "the first 511 in buffer order";

    // Columns of a 40-wide accumulator: 20 is X = 0, 19 and 21 are X = -0.05 and 0.05 exactly.
    std::vector<GLfloat> lines(2048);
    auto accumulator = blank(40, 20);
    for (int column : {20, 19, 21, 4}) accumulator[(10 * 40 + column) * 4] = 255;
    ASSERT_EQ(RastelHoughTransformLineDetector::linesFromPixels(accumulator.data(), 40, 20, lines.data()), 4u);
    const double Y = 2.0 * 10 / 20 - 1;  // 0
    // X is 2 * column / 40 - 1, and its sign picks the formula. Column 4 gives X = -0.8 and slope
    // 1.25 - 1 = 0.25; columns 19 and 21 give slopes 19 and -19. X = 0 would divide by zero, so it
    // gets the fixed slope 100000, which marks a vertical line, and Y itself as the intercept.
    const struct {
        int index;
        double X;
        double slope, intercept;
    } expected[] = {{0, -0.8, -1 / -0.8 - 1, Y / -0.8}, {1, -0.05, -1 / -0.05 - 1, Y / -0.05}, {2, 0.0, 100000.0, Y},
                    {3, 0.05, 1 - 1 / 0.05, Y / 0.05}};
    for (const auto& e : expected) {
        EXPECT_NEAR(lines[e.index * 2], e.slope, 1e-3) << "X = " << e.X;
        EXPECT_NEAR(lines[e.index * 2 + 1], e.intercept, 1e-6) << "X = " << e.X;
    }
}

TEST_F(RastelFeatureDetectionTest, ThresholdedSuppressionKeepsTheLeftOfEqualMaxima) {
    std::vector<std::uint8_t> bytes(8 * 5 * 4, 0);
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    for (int x : {3, 4}) bytes[(2 * 8 + x) * 4 + 2] = 250;  // two equal maxima side by side (red)
    auto input = Bitmap::create(8, 5, Bitmap::Format::ARGB32, std::move(bytes));
    auto suppression = RastelMake<RastelThresholdedNonMaximumSuppressionFilter>();
    // The two maxima are 250 / 255 = 0.98, well above the threshold, so only the tie rule can
    // remove one of them.
    suppression->setThreshold(0.5f);
    auto source = RastelMake<TestImageSource>(input);
    source->addTarget(suppression);
    auto output = captureFrame(*suppression, *source);
    ASSERT_TRUE(output);
    // The survivor is written as 255, not as its own 250: the output is a yes-or-no mask.
    EXPECT_EQ(pixelOf(*output, 3, 2).r, 255);
    EXPECT_EQ(pixelOf(*output, 4, 2).r, 0);
    auto zero = RastelMake<RastelThresholdedNonMaximumSuppressionFilter>();
    zero->setThreshold(0.0f);
    auto black = RastelMake<TestImageSource>(makeSolid(6, 6, 0, 0, 0));
    black->addTarget(zero);
    EXPECT_EQ(pixelOf(*captureFrame(*zero, *black), 3, 3).r, 255) << "step(0, 0) is 1";
}

TEST_F(RastelFeatureDetectionTest, CornerDetectorsFindASquaresCorners) {
    // The other two detectors derive from the Harris one, so a single pointer type and one loop
    // serve all three.
    const std::vector<std::pair<const char*, std::shared_ptr<RastelHarrisCornerDetectionFilter>>> detectors = {
        {"Harris", RastelMake<RastelHarrisCornerDetectionFilter>()},
        {"Noble", RastelMake<RastelNobleCornerDetectionFilter>()},
        {"Shi-Tomasi", RastelMake<RastelShiTomasiFeatureDetectionFilter>()},
    };
    EXPECT_FLOAT_EQ(detectors[2].second->sensitivity(), 1.5f);
    for (const auto& [name, detector] : detectors) {
        std::vector<std::pair<float, float>> found;
        // Copies the coordinates out during the call, so the pointer is not used once the block
        // returns. Clearing first means that found holds the latest report, not a sum of several.
        detector->setCornersDetectedBlock([&](const GLfloat* corners, unsigned count, MediaTime) {
            found.clear();
            for (unsigned i = 0; i < count; ++i) found.emplace_back(corners[i * 2], corners[i * 2 + 1]);
        });
        auto source = RastelMake<TestImageSource>(squareCard(64, 16, 48));
        source->addTarget(detector);
        source->processFrame();
        // The block fills found while the queue works, so the queue must be empty before the test
        // reads the vector.
        drainProcessingQueue();
        int near = 0;
        // Counts the expected corners that have at least one hit nearby; the break keeps a cluster
        // of hits from counting twice. The 0.08 allows about five of the 64 pixels.
        for (const auto& [cx, cy] : {std::pair{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}) {
            for (const auto& [x, y] : found)
                if (std::abs(x - cx) < 0.08f && std::abs(y - cy) < 0.08f) {
                    ++near;
                    break;
                }
        }
        EXPECT_EQ(near, 4) << name << " found " << found.size();
        for (const auto& [x, y] : found) EXPECT_FALSE(x > 0.4f && x < 0.6f && y > 0.4f && y < 0.6f) << name << ": nothing mid-square";
    }
}

TEST_F(RastelFeatureDetectionTest, LineDetectorFindsAVerticalLineOnBothPaths) {
    // Blending is tested on every device, framebuffer reads only where the device supports them,
    // so a missing extension shortens the test without failing it.
    std::vector<bool> paths{false};
    if (RastelContext::deviceSupportsFramebufferReads()) paths.push_back(true);
    for (const bool framebufferReads : paths) {
        SCOPED_TRACE(framebufferReads ? "framebuffer reads" : "additive blending");
        auto detector = RastelMake<RastelHoughTransformLineDetector>(framebufferReads);
        std::vector<std::pair<float, float>> found;
        detector->setLinesDetectedBlock([&](const GLfloat* lines, unsigned count, MediaTime) {
            found.clear();
            for (unsigned i = 0; i < count; ++i) found.emplace_back(lines[i * 2], lines[i * 2 + 1]);
        });
        // A bright vertical line at column 129 of 256: its edges lie at columns 128 and 130 (X = 0
        // and 0.0156), whose points meet in the accumulator's middle column. Integer columns put
        // the meeting point on pixel edges, sharing the count between neighbours: 1000 rows give
        // each of them enough to pass the threshold.
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint8_t v = x == 129 ? 255 : 0;
                bytes.insert(bytes.end(), {v, v, v, 255});
            }
        auto source = RastelMake<TestImageSource>(Bitmap::create(256, 1000, Bitmap::Format::ARGB32, std::move(bytes)));
        source->addTarget(detector);
        source->processFrame();
        drainProcessingQueue();
        bool vertical = false;
        // Comparing floats with == works here because 100000 is assigned as a constant, not
        // computed. For a vertical line the intercept holds its x position, and column 129 lies at
        // 2 * 129 / 256 - 1 = 0.0078, within 0.05 of 0. One such line is enough; others may be
        // reported too.
        for (const auto& [slope, intercept] : found) vertical |= slope == 100000.0f && std::abs(intercept) < 0.05f;
        EXPECT_TRUE(vertical) << found.size() << " lines";
        // Set after the frame has been drained, so it cannot affect the lines found; only the
        // getter is checked.
        detector->setEdgeThreshold(0.9f);
        EXPECT_EQ(detector->edgeThreshold(), 0.9f);
    }
}

