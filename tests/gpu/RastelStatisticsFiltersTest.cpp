// Image statistics through the real context: average colour and luminosity against OpenCV's mean,
// the histogram against counts of the pixels it samples, the thresholds against their formulas,
// and the motion detector on moving and still frames.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <random>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/filters/RastelAdaptiveThresholdFilter.h"
#include "gpu/filters/RastelAverageColor.h"
#include "gpu/filters/RastelAverageLuminanceThresholdFilter.h"
#include "gpu/filters/RastelHistogramFilter.h"
#include "gpu/filters/RastelHistogramGenerator.h"
#include "gpu/filters/RastelLuminanceThresholdFilter.h"
#include "gpu/filters/RastelLuminosity.h"
#include "gpu/filters/RastelMotionDetector.h"

using namespace gputest;
using platform::graphics::Size;

namespace {

// The engine's raw output is reduced with a modulo, without a standard distribution, so one seed
// gives the same bytes on every run. Every fourth byte is alpha and stays within 128 to 255, while
// the colour bytes use the full range.
std::shared_ptr<Bitmap> noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % 4 == 3 ? static_cast<std::uint8_t>(128 + random() % 128) : static_cast<std::uint8_t>(random() % 256);
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// Wraps the bitmap's own memory without copying, so the bitmap must outlive the matrix. The
// const_cast is there because cv::Mat takes a mutable pointer; callers may only read through it.
// Passing bytesPerRow as the step keeps rows aligned even if they are padded.
cv::Mat asMat(const Bitmap& bitmap) {
    return cv::Mat(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap.data()), bitmap.bytesPerRow());
}

// The capture has to be requested before the frame is processed, and the image is read only
// afterwards. The filter arrives as an output, so a cast finds its input side; a type that is not
// also a RastelInput would yield null here.
std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelOutput>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(std::dynamic_pointer_cast<RastelInput>(filter));
    filter->useNextFrameForImageCapture();
    source->processFrame();
    return filter->newCGImageFromCurrentlyProcessedOutput();
}

// Real results lie in 0 to 1, so a field still at -1 shows that its callback never ran and fails
// the comparison.
struct Averages {
    float r = -1, g = -1, b = -1, a = -1, luminosity = -1;
};

// Both filters hang off one source, so a single processFrame feeds them the same picture. Their
// blocks write into the local result by reference.
Averages measure(std::shared_ptr<Bitmap> input) {
    Averages result;
    auto colour = RastelMake<RastelAverageColor>();
    colour->setColorAverageProcessingFinishedBlock([&](float r, float g, float b, float a, MediaTime) {
        result.r = r, result.g = g, result.b = b, result.a = a;
    });
    auto luminosity = RastelMake<RastelLuminosity>();
    luminosity->setLuminosityProcessingFinishedBlock([&](float l, MediaTime) { result.luminosity = l; });
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(colour);
    source->addTarget(luminosity);
    source->processFrame();
    // Waits for the queued work, so that the blocks have written their values before result is
    // copied out and goes out of scope.
    drainProcessingQueue();
    return result;
}

class RastelStatisticsFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace

TEST_F(RastelStatisticsFiltersTest, AveragesMatchOpenCVsMean) {
    const struct {
        const char* name;
        std::shared_ptr<Bitmap> input;
        float tolerance;
    } cases[] = {
        {"noise 256 x 128", noise(256, 128, 3), 0.008f},
        {"grey 128", makeSolid(64, 64, 128, 128, 128), 0.001f},
        {"under 8 pixels", noise(5, 7, 9), 0.001f},
        {"1080 x 1920 stages", makeSolid(1080, 1920, 30, 160, 220), 0.002f},
    };
    for (const auto& c : cases) {
        // The mean comes back in memory order and in byte units, hence the reversed indices and
        // the division by 255 below: grey 128 is expected as about 0.502.
        const cv::Scalar mean = cv::mean(asMat(*c.input));  // B, G, R, A
        const Averages got = measure(c.input);
        EXPECT_NEAR(got.r, mean[2] / 255, c.tolerance) << c.name;
        EXPECT_NEAR(got.g, mean[1] / 255, c.tolerance) << c.name;
        EXPECT_NEAR(got.b, mean[0] / 255, c.tolerance) << c.name;
        EXPECT_NEAR(got.a, mean[3] / 255, c.tolerance) << c.name;
        // The weights add up to 1 and the sum is linear, so weighting the channel means gives the
        // same value as averaging each pixel's luminance.
        const double luminance = (0.2125 * mean[2] + 0.7154 * mean[1] + 0.0721 * mean[0]) / 255;
        EXPECT_NEAR(got.luminosity, luminance, c.tolerance + 0.002f) << c.name;
    }
    auto stages = RastelMake<RastelAverageColor>();
    render(stages, makeSolid(1080, 1920, 1, 2, 3));
    // Equal to quartering each side four times and rounding down: 1080, 270, 67, 16, 4 and 1920,
    // 480, 120, 30, 7.
    EXPECT_EQ(stages->finalStageSize(), Size(4, 7));
}

// The histogram samples pixel 0, factor - 1, 2 (factor - 1), ... (w x h / factor of them).
// Columns filled past 128 and past 255 samples (saturated) as well as noise: 64 x 150 gives 600
// samples, the first 200 of red 10, 40 of red 20, 300 of red 30, the rest of red 250, green and
// blue running through fewer values.
std::shared_ptr<Bitmap> clusteredSamples() {
    auto bitmap = noise(64, 150, 9);
    auto* bytes = const_cast<std::uint8_t*>(bitmap->data());
    for (int i = 0; i < 600; ++i) {
        // Steps of 15 pixels match a sampling factor of 16. The last sample is pixel 599 x 15 =
        // 8985, inside the 9600 available; pixels in between keep their noise, so reading a wrong
        // position would disturb the counts.
        std::uint8_t* p = bytes + static_cast<std::size_t>(i) * 15 * 4;
        p[2] = i < 200 ? 10 : i < 240 ? 20 : i < 540 ? 30 : 250;
        // Green takes 0, 100 and 200 with 200 samples each, blue takes 0 to 6 with 85 or 86 each,
        // so these columns stay below saturation.
        p[1] = static_cast<std::uint8_t>(i % 3 * 100);
        p[0] = static_cast<std::uint8_t>(i % 7);
    }
    return bitmap;
}

TEST_F(RastelStatisticsFiltersTest, HistogramCountsTheSampledPixels) {
  for (const auto& input : {noise(64, 64, 5), clusteredSamples()}) {
    const int width = input->width(), height = input->height();
    // Types 0, 1 and 2 count red, green or blue alone, 3 counts all three, and 4 counts luminance.
    // Channels a type does not select keep expected counts of zero, which checks that nothing is
    // drawn into them.
    for (int type : {0, 1, 2, 3, 4}) {
        auto histogram = RastelHistogramFilter::initWithHistogramType(type);
        ASSERT_TRUE(histogram);
        auto output = render(histogram, input);
        ASSERT_TRUE(output);
        ASSERT_EQ(output->width(), 256);
        ASSERT_EQ(output->height(), 3);
        std::array<std::array<int, 256>, 3> counts{};
        for (int i = 0; i < width * height / 16; ++i) {
            const std::uint8_t* p = input->data() + static_cast<std::size_t>(i) * 15 * 4;
            const int r = p[2], g = p[1], b = p[0];
            if (type == 4) {
                // The luminance point lands on the column of its (fractional) value.
                const int y = static_cast<int>(std::floor(0.2125 * r + 0.7154 * g + 0.0721 * b + 0.5));
                // Luminance is expected in all three channels alike. Red 10, green 100, blue 1
                // gives 73.74, which rounds to column 74; the min keeps the index inside the
                // array.
                for (auto& channel : counts) ++channel[std::min(y, 255)];
            } else {
                if (type == 0 || type == 3) ++counts[0][r];
                if (type == 1 || type == 3) ++counts[1][g];
                if (type == 2 || type == 3) ++counts[2][b];
            }
        }
        int mismatched = 0;
        std::string dump;
        // Actual and expected red counts of the first 20 columns, attached to any failure below.
        for (int v = 0; v < 20; ++v) dump += std::to_string(pixelOf(*output, v, 1).r) + "/" + std::to_string(counts[0][v]) + " ";
        SCOPED_TRACE(dump);
        for (int v = 0; v < 256; ++v) {
            const Pixel p = pixelOf(*output, v, 1);
            // A column is one byte and stops at 255, so the 300 samples of red 30 must read 255
            // while the 200 of red 10 read exactly 200.
            mismatched += p.r != std::min(counts[0][v], 255);
            mismatched += p.g != std::min(counts[1][v], 255);
            mismatched += p.b != std::min(counts[2][v], 255);
            // The rows above and below stay clear.
            mismatched += pixelOf(*output, v, 0).r + pixelOf(*output, v, 2).g != 0;
        }
        // Luminance values sitting on a column boundary may land either side.
        EXPECT_LE(mismatched, type == 4 ? 24 : 0) << "type " << type << ", " << width << " x " << height;
    }
  }
    EXPECT_FALSE(RastelHistogramFilter::initWithHistogramType(5));
    EXPECT_FALSE(RastelHistogramFilter::initWithHistogramType(-1));
}

TEST_F(RastelStatisticsFiltersTest, HistogramGeneratorDrawsBars) {
    // A histogram row: column 10 at 0.5 in red, column 20 full in green.
    std::vector<std::uint8_t> bytes(256 * 3 * 4, 0);
    // All three rows carry the same values, so the result does not depend on which row the
    // generator reads.
    for (int row = 0; row < 3; ++row) {
        bytes[(row * 256 + 10) * 4 + 2] = 128;
        bytes[(row * 256 + 20) * 4 + 1] = 255;
    }
    auto generator = RastelMake<RastelHistogramGenerator>();
    // With 256 columns, output x is histogram column x; with 100 rows, a value of 0.5 is a bar
    // about 50 rows tall. Bars rise from the bottom, so row 90 lies in the red one and row 10
    // above it.
    generator->forceProcessingAtSize({256, 100});
    generator->setBackgroundColorRed_green_blue_alpha(0, 0, 1, 1);
    auto bars = render(generator, Bitmap::create(256, 3, Bitmap::Format::ARGB32, std::move(bytes)));
    ASSERT_TRUE(bars);
    EXPECT_EQ(pixelOf(*bars, 10, 90).r, 255) << "low in the red bar";
    EXPECT_EQ(pixelOf(*bars, 10, 10).b, 255) << "above the red bar: background";
    EXPECT_EQ(pixelOf(*bars, 20, 5).g, 255);
    EXPECT_EQ(pixelOf(*bars, 100, 50).b, 255);
}

TEST_F(RastelStatisticsFiltersTest, ThresholdsFollowTheirReferences) {
    auto input = noise(48, 32, 8);
    auto luminanceOf = [&](int x, int y) {
        const Pixel p = pixelOf(*input, x, y);
        return (0.2125 * p.r + 0.7154 * p.g + 0.0721 * p.b) / 255;
    };
    auto fixed = RastelMake<RastelLuminanceThresholdFilter>();
    fixed->setThreshold(0.4f);
    auto output = render(fixed, input);
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const double l = luminanceOf(x, y);
            // Values this close to the threshold may fall on either side through shader rounding,
            // so they are not judged.
            if (std::abs(l - 0.4) < 0.002) continue;
            wrong += (pixelOf(*output, x, y).r == 255) != (l >= 0.4);
            // Thresholding replaces the colour only; the noise's varying alpha has to come through
            // unchanged.
            wrong += pixelOf(*output, x, y).a != pixelOf(*input, x, y).a;
        }
    EXPECT_EQ(wrong, 0) << "fixed threshold";

    // The average threshold uses the frame's own measured luminosity.
    const double average = measure(input).luminosity;
    auto averageThreshold = RastelMake<RastelAverageLuminanceThresholdFilter>();
    averageThreshold->setThresholdMultiplier(0.9f);
    auto averaged = render(averageThreshold, input);
    ASSERT_TRUE(averaged);
    wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const double l = luminanceOf(x, y);
            if (std::abs(l - average * 0.9) < 0.01) continue;
            wrong += (pixelOf(*averaged, x, y).r == 255) != (l >= average * 0.9);
        }
    // Goes into the failure message only: a count of 0 there would suggest that the filter was
    // using a fixed 0.5.
    int wrongAtHalf = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) wrongAtHalf += (pixelOf(*averaged, x, y).r == 255) != (luminanceOf(x, y) >= 0.5);
    EXPECT_EQ(wrong, 0) << "average threshold " << average * 0.9 << " default would give " << wrongAtHalf;

    // Adaptive: against the 9 x 9 box mean of the luminance bytes, less 0.05.
    cv::Mat lum(32, 48, CV_8U);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) lum.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(std::lround(luminanceOf(x, y) * 255));
    cv::Mat local;
    // Replicated borders repeat the edge pixels, as texture reads clamped to the edge do. The
    // anchor of -1, -1 centres the box on its pixel.
    cv::blur(lum, local, {9, 9}, {-1, -1}, cv::BORDER_REPLICATE);
    auto adaptive = render(RastelMake<RastelAdaptiveThresholdFilter>(), input);
    ASSERT_TRUE(adaptive);
    wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const double m = local.at<std::uint8_t>(y, x) / 255.0 - 0.05, l = lum.at<std::uint8_t>(y, x) / 255.0;
            // The band of 0.01 is about 2.5 byte levels, enough to absorb the rounding of the
            // luminance and of the mean to whole bytes.
            if (std::abs(l - m) < 0.01) continue;
            wrong += (pixelOf(*adaptive, x, y).r == 255) != (l >= m);
        }
    EXPECT_EQ(wrong, 0) << "adaptive threshold";
}

TEST_F(RastelStatisticsFiltersTest, MotionDetectorFindsAMovingSquareAndSettlesOnAStillScene) {
    auto detector = RastelMake<RastelMotionDetector>();
    std::vector<std::pair<platform::graphics::Point, float>> reports;
    detector->setMotionDetectionBlock([&](platform::graphics::Point centroid, float intensity, MediaTime) {
        reports.emplace_back(centroid, intensity);
    });
    std::vector<std::uint8_t> bytes(64 * 64 * 4, 0);
    auto input = RastelMake<RastelRawDataInput>(bytes.data(), Size(64, 64));
    input->addTarget(detector);
    // Draws a white 16 x 16 square on opaque black in rows 40 to 55, then uploads and processes
    // it. Draining before returning makes the last entry in reports belong to the latest frame.
    auto frame = [&](int squareX, std::int64_t time) {
        std::fill(bytes.begin(), bytes.end(), 0);
        for (int y = 40; y < 56; ++y)
            for (int x = squareX; x < squareX + 16; ++x)
                for (int c = 0; c < 4; ++c) bytes[(y * 64 + x) * 4 + c] = 255;
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
        input->updateDataFromBytes_size(bytes.data(), Size(64, 64));
        input->processDataForTimestamp(MediaTime::make(time, 30));
        drainProcessingQueue();
    };
    // Twelve identical frames let the detector settle; only the last report is checked, so earlier
    // ones may still show motion.
    for (int n = 0; n < 12; ++n) frame(8, n);
    ASSERT_FALSE(reports.empty());
    EXPECT_NEAR(reports.back().second, 0.0f, 1e-6) << "a still scene settles";
    EXPECT_EQ(reports.back().first.x, 0.0f) << "no centroid without motion";
    // The square jumps from columns 8 to 23 to columns 40 to 55. Both places change, 512 of 4096
    // pixels or 0.125, well over the 0.05 asked for. Their centres are at 0.25 and 0.75, so equal
    // weights would put the centroid near 0.5; y stays at 48 / 64.
    frame(40, 12);
    const auto [centroid, intensity] = reports.back();
    EXPECT_GT(intensity, 0.05f);
    EXPECT_GT(centroid.x, 0.35f) << "the moved square's area";
    EXPECT_NEAR(centroid.y, 48.0 / 64, 0.08);
}
