// The blur variants through the real context: motion and zoom blurs against nine bilinear taps
// (OpenCV's remap) with their weights, the tilt shift's band, the unsharp mask's identity and the
// low-pass filter's memory.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>

#include "GpuTestSupport.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/filters/RastelGaussianBlurPositionFilter.h"
#include "gpu/filters/RastelLowPassFilter.h"
#include "gpu/filters/RastelMotionBlurFilter.h"
#include "gpu/filters/RastelTiltShiftFilter.h"
#include "gpu/filters/RastelUnsharpMaskFilter.h"
#include "gpu/filters/RastelZoomBlurFilter.h"

using namespace gputest;
using platform::graphics::Size;

namespace {

std::shared_ptr<Bitmap> waves(int width, int height) {
    // Blue and green swing between 8 and 248, so they fit a byte. Red is a ramp that wraps at 256,
    // which puts hard jumps in the picture besides the smooth waves.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(128 + 120 * std::sin(x * 0.4)), static_cast<std::uint8_t>(128 + 120 * std::cos(y * 0.3)),
                                       static_cast<std::uint8_t>((x * 7 + y * 3) % 256), 255});
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelOutput>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    // The parameter is typed as an output, but a source needs an input to feed, so the filter
    // passed in has to be both.
    source->addTarget(std::dynamic_pointer_cast<RastelInput>(filter));
    // The capture is asked for before the frame runs, because the request concerns the next frame;
    // the image is fetched afterwards.
    filter->useNextFrameForImageCapture();
    source->processFrame();
    return filter->newCGImageFromCurrentlyProcessedOutput();
}

// Nine taps at offset(t) x j, j = -4..4, weighted 0.05 0.09 0.12 0.15 0.18 ..., sampled bilinearly.
cv::Mat nineTaps(const Bitmap& input, const std::function<cv::Point2d(double s, double t)>& offset) {
    const int W = input.width(), H = input.height();
    // The matrix wraps the bitmap's own bytes without copying them. The const_cast is harmless as
    // long as the matrix is just read, as it is here, and the bitmap must outlive it.
    cv::Mat source(H, W, CV_8UC4, const_cast<std::uint8_t*>(input.data()), input.bytesPerRow());
    const double weights[] = {0.05, 0.09, 0.12, 0.15, 0.18, 0.15, 0.12, 0.09, 0.05};
    // The sum is kept in floating point, so the weighted taps are not rounded one by one.
    cv::Mat sum(H, W, CV_32FC4, cv::Scalar::all(0));
    for (int j = -4; j <= 4; ++j) {
        cv::Mat mapX(H, W, CV_32F), mapY(H, W, CV_32F);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Texture coordinates of the pixel's centre, hence the half. The way back below
                // subtracts it again, so with j = 0 the map returns x and y themselves.
                const double s = (x + 0.5) / W, t = (y + 0.5) / H;
                const cv::Point2d o = offset(s, t);
                mapX.at<float>(y, x) = static_cast<float>((s + j * o.x) * W - 0.5);
                mapY.at<float>(y, x) = static_cast<float>((t + j * o.y) * H - 0.5);
            }
        cv::Mat sampled, asFloat;
        // Replicating the border matches clamping to the edge. On 8-bit input remap rounds each
        // sample to a whole level and uses coarse position fractions, which is one reason the
        // callers allow a few levels of difference.
        cv::remap(source, sampled, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        sampled.convertTo(asFloat, CV_32FC4);
        // The index shift brings j = -4..4 to 0..8. The nine weights add up to 1, so the sum stays
        // on the 0 to 255 scale.
        sum += asFloat * weights[j + 4];
    }
    return sum;
}

// Compares byte by byte in the bitmap's own channel order, which nineTaps() keeps. Output rows are
// found through bytesPerRow, since they may be padded.
int worstAgainst(const Bitmap& output, const cv::Mat& expected) {
    int worst = 0;
    for (int y = 0; y < expected.rows; ++y)
        for (int x = 0; x < expected.cols; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(output.data()[y * output.bytesPerRow() + x * 4 + c]) -
                                                 static_cast<int>(std::lround(expected.at<cv::Vec4f>(y, x)[c]))));
    return worst;
}

class RastelBlurVariantsTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace

TEST_F(RastelBlurVariantsTest, MotionAndZoomBlursMatchTheirTaps) {
    constexpr int W = 48, H = 32;
    auto input = waves(W, H);
    auto motion = RastelMake<RastelMotionBlurFilter>();
    motion->setBlurSize(3.0f);
    motion->setBlurAngle(30.0f);
    const double a = 30 * M_PI / 180, aspect = double(H) / W;
    // In pixels one step is 1.73 to the right and 1 down, which is 30 degrees. Both parts are
    // divided by the width, and the aspect of 2/3 makes up for the height being smaller; without
    // it the step would be 2.6 by 1 and the angle about 21 degrees.
    EXPECT_LE(worstAgainst(*render(motion, input), nineTaps(*input, [&](double, double) {
                  return cv::Point2d(aspect * 3.0 * std::cos(a) / W, 3.0 * std::sin(a) / W);
              })), 3) << "motion";

    auto zoom = RastelMake<RastelZoomBlurFilter>();
    zoom->setBlurSize(2.0f);
    zoom->setBlurCenter({0.3f, 0.6f});
    // The step is proportional to the distance from the centre and vanishes there. At s = 0.8 it
    // is (0.3 - 0.8) * 0.02 = -0.01 of the width, about half a pixel of 48, pointing towards the
    // centre for positive j.
    EXPECT_LE(worstAgainst(*render(zoom, input), nineTaps(*input, [](double s, double t) {
                  return cv::Point2d((0.3 - s) * 2.0 / 100, (0.6 - t) * 2.0 / 100);
              })), 3) << "zoom";
}

TEST_F(RastelBlurVariantsTest, TiltShiftBandAndUnsharpIdentity) {
    constexpr int W = 40, H = 100;
    auto input = waves(W, H);
    auto blur = RastelMake<RastelGaussianBlurFilter>();
    // The outer rows of the tilt shift are compared with this picture, so the radius has to equal
    // the one the tilt shift uses as made.
    blur->setBlurRadiusInPixels(7.0f);
    auto blurred = render(blur, input);
    auto tilt = render(RastelMake<RastelTiltShiftFilter>(), input);
    ASSERT_TRUE(blurred && tilt);
    for (int x = 0; x < W; ++x) {
        const Pixel sharp = pixelOf(*input, x, 50), middle = pixelOf(*tilt, x, 50);
        EXPECT_NEAR(middle.r, sharp.r, 1) << "y = 0.5 is sharp";
        // With a height of 100 a row number reads as a percentage, so these rows lie well outside
        // the band around the middle, two on each side.
        for (int y : {5, 15, 85, 95}) EXPECT_NEAR(pixelOf(*tilt, x, y).r, pixelOf(*blurred, x, y).r, 1) << "row " << y;
    }
    EXPECT_LE(maxDifference(*render(RastelMake<RastelUnsharpMaskFilter>(), input), *input), 1);
}

TEST_F(RastelBlurVariantsTest, LowPassStrengthZeroPassesAndOneHolds) {
    for (const float strength : {0.0f, 1.0f}) {
        auto lowPass = RastelMake<RastelLowPassFilter>();
        lowPass->setFilterStrength(strength);
        // The frames are captured from this plain filter behind the low pass, so the test sees
        // what the low pass hands on to its targets.
        auto after = RastelMake<RastelFilter>();
        lowPass->addTarget(after);
        std::vector<std::uint8_t> bytes(4 * 4 * 4, 255);
        auto input = RastelMake<RastelRawDataInput>(bytes.data(), Size(4, 4));
        input->addTarget(lowPass);
        std::vector<int> reds;
        for (int n = 1; n <= 3; ++n) {
            // Byte 2 of each pixel is red, so the three frames have reds of 60, 120 and 180 while
            // the other bytes stay at 255.
            for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i + 2] = static_cast<std::uint8_t>(n * 60);
            input->updateDataFromBytes_size(bytes.data(), Size(4, 4));
            after->useNextFrameForImageCapture();
            input->processDataForTimestamp(MediaTime::make(n, 30));
            auto frame = after->newCGImageFromCurrentlyProcessedOutput();
            // A frame that could not be captured is recorded as -1, a value no red can have.
            reds.push_back(frame ? pixelOf(*frame, 1, 1).r : -1);
        }
        if (strength == 0.0f) {
            // The first frame has no earlier output to mix with: the dissolve draws its background.
            EXPECT_EQ(reds, (std::vector<int>{0, 120, 180}));
        } else {
            EXPECT_EQ(reds[1], reds[0]) << "strength 1 keeps the previous output";
            EXPECT_EQ(reds[2], reds[0]);
        }
    }
}

// The position blur: a pixel at the radius or beyond keeps its value; the centre is blurred by the
// vertical then horizontal nine taps.
TEST_F(RastelBlurVariantsTest, PositionBlurOnlyInsideItsCircle) {
    auto input = waves(64, 64);
    auto position = RastelMake<RastelGaussianBlurPositionFilter>();
    position->setBlurRadius(0.25f);
    auto output = render(position, input);
    ASSERT_TRUE(output);
    // These pixels lie about 0.63 to 0.65 from the middle in texture units, far beyond the radius
    // of 0.25; pixel (32, 32), checked below, is about 0.01 away.
    for (const auto& [x, y] : {std::pair{2, 2}, {60, 60}, {2, 60}}) {
        EXPECT_LE(std::abs(pixelOf(*output, x, y).r - pixelOf(*input, x, y).r), 1) << x << "," << y;
    }
    // Inside: vertical taps then horizontal taps, one texel apart.
    auto vertical = nineTaps(*input, [](double, double) { return cv::Point2d(0, 1.0 / 64); });
    cv::Mat vertical8;
    // Rounds the first pass to whole levels, as an 8-bit framebuffer between the passes would,
    // before the second pass reads it.
    vertical.convertTo(vertical8, CV_8UC4);
    // The copy takes 64 * 64 * 4 bytes in one run, which holds because a newly allocated matrix
    // has no padding between its rows.
    auto verticalBitmap = Bitmap::create(64, 64, Bitmap::Format::ARGB32,
                                         std::vector<std::uint8_t>(vertical8.data, vertical8.data + 64 * 64 * 4));
    auto both = nineTaps(*verticalBitmap, [](double, double) { return cv::Point2d(1.0 / 64, 0); });
    const Pixel centre = pixelOf(*output, 32, 32);
    // The matrix keeps the bitmap's byte order with blue first, so index 2 is red and index 1 is
    // green.
    EXPECT_NEAR(centre.r, both.at<cv::Vec4f>(32, 32)[2], 3);
    EXPECT_NEAR(centre.g, both.at<cv::Vec4f>(32, 32)[1], 3);
}
