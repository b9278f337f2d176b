// Morphology, the 3 x 3 neighbourhood filters and resampling through the real context, against
// OpenCV where it computes the same thing (dilate, erode, medianBlur, filter2D) and CPU
// computations of the formulas elsewhere.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <random>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/filters/RastelBoxBlurFilter.h"
#include "gpu/filters/RastelClosingFilter.h"
#include "gpu/filters/RastelColorPackingFilter.h"
#include "gpu/filters/RastelDilationFilter.h"
#include "gpu/filters/RastelErosionFilter.h"
#include "gpu/filters/RastelLanczosResamplingFilter.h"
#include "gpu/filters/RastelLaplacianFilter.h"
#include "gpu/filters/RastelLocalBinaryPatternFilter.h"
#include "gpu/filters/RastelMedianFilter.h"
#include "gpu/filters/RastelOpeningFilter.h"
#include "gpu/filters/RastelRGBClosingFilter.h"
#include "gpu/filters/RastelRGBDilationFilter.h"
#include "gpu/filters/RastelRGBErosionFilter.h"
#include "gpu/filters/RastelRGBOpeningFilter.h"
#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"

using namespace gputest;

namespace rastel_neighbourhood_filters_test {

// Noise in every channel (alpha too), the same for every run.
std::shared_ptr<Bitmap> noise(int width, int height, unsigned seed, bool opaque = true) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (opaque && i % 4 == 3) ? 255 : static_cast<std::uint8_t>(random() % 256);
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

cv::Mat asMat(const Bitmap& bitmap) {
    return cv::Mat(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap.data()), bitmap.bytesPerRow()).clone();
}

// The largest difference between a filter output and a BGRA reference, over the channels given.
int worstAgainst(const Bitmap& output, const cv::Mat& reference, std::initializer_list<int> channels) {
    int worst = 0;
    for (int y = 0; y < reference.rows; ++y)
        for (int x = 0; x < reference.cols; ++x) {
            const cv::Vec4b want = reference.at<cv::Vec4b>(y, x);
            const std::uint8_t* got = output.data() + y * output.bytesPerRow() + x * 4;
            for (int c : channels) worst = std::max(worst, std::abs(int(got[c]) - int(want[c])));
        }
    return worst;
}

// The red channel spread to (r, r, r, 255), as the grey filters write it.
cv::Mat greyFromRed(const cv::Mat& red) {
    cv::Mat out(red.rows, red.cols, CV_8UC4);
    for (int y = 0; y < red.rows; ++y)
        for (int x = 0; x < red.cols; ++x) {
            const std::uint8_t v = red.at<std::uint8_t>(y, x);
            out.at<cv::Vec4b>(y, x) = {v, v, v, 255};
        }
    return out;
}

std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelOutput>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(std::dynamic_pointer_cast<RastelInput>(filter));
    filter->useNextFrameForImageCapture();
    source->processFrame();
    return filter->newCGImageFromCurrentlyProcessedOutput();
}

class RastelNeighbourhoodFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_neighbourhood_filters_test
using namespace rastel_neighbourhood_filters_test;

// Grey morphology works on red (BGRA channel 2) and writes (v, v, v, 1); the RGB forms work on
// all four channels. Borders repeat the edge texel, as OpenCV's BORDER_REPLICATE.
TEST_F(RastelNeighbourhoodFiltersTest, MorphologyMatchesOpenCV) {
    auto input = noise(29, 21, 7, false);
    const cv::Mat bgra = asMat(*input);
    cv::Mat red;
    cv::extractChannel(bgra, red, 2);
    auto square = [](int radius) { return cv::getStructuringElement(cv::MORPH_RECT, {2 * radius + 1, 2 * radius + 1}); };
    auto op = [&](const cv::Mat& in, int morph, int radius) {
        cv::Mat out;
        cv::morphologyEx(in, out, morph, square(radius), {-1, -1}, 1, cv::BORDER_REPLICATE);
        return out;
    };
    struct Case {
        const char* name;
        std::shared_ptr<RastelOutput> filter;
        cv::Mat expected;
        std::initializer_list<int> channels;
    };
    const Case cases[] = {
        {"dilation 1", RastelMake<RastelDilationFilter>(1u), greyFromRed(op(red, cv::MORPH_DILATE, 1)), {0, 1, 2, 3}},
        {"dilation 0 acts as 1", RastelMake<RastelDilationFilter>(0u), greyFromRed(op(red, cv::MORPH_DILATE, 1)), {0, 1, 2, 3}},
        {"dilation 2", RastelMake<RastelDilationFilter>(2u), greyFromRed(op(red, cv::MORPH_DILATE, 2)), {0, 1, 2, 3}},
        {"dilation 9 acts as 4", RastelMake<RastelDilationFilter>(9u), greyFromRed(op(red, cv::MORPH_DILATE, 4)), {0, 1, 2, 3}},
        {"erosion 3", RastelMake<RastelErosionFilter>(3u), greyFromRed(op(red, cv::MORPH_ERODE, 3)), {0, 1, 2, 3}},
        {"RGB dilation 2", RastelMake<RastelRGBDilationFilter>(2u), op(bgra, cv::MORPH_DILATE, 2), {0, 1, 2, 3}},
        {"RGB erosion 1", RastelMake<RastelRGBErosionFilter>(1u), op(bgra, cv::MORPH_ERODE, 1), {0, 1, 2, 3}},
        {"opening 1", RastelMake<RastelOpeningFilter>(1u), greyFromRed(op(red, cv::MORPH_OPEN, 1)), {0, 1, 2, 3}},
        {"closing 2", RastelMake<RastelClosingFilter>(2u), greyFromRed(op(red, cv::MORPH_CLOSE, 2)), {0, 1, 2, 3}},
        {"RGB opening 1", RastelMake<RastelRGBOpeningFilter>(1u), op(bgra, cv::MORPH_OPEN, 1), {0, 1, 2, 3}},
        {"RGB closing 1", RastelMake<RastelRGBClosingFilter>(1u), op(bgra, cv::MORPH_CLOSE, 1), {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto output = render(c.filter, input);
        ASSERT_TRUE(output) << c.name;
        EXPECT_EQ(worstAgainst(*output, c.expected, c.channels), 0) << c.name;
    }
}

// Filters reading only texel centres sample their input nearest, for their own draw only: a
// later reader of the same frame that samples between texels (a 2x enlargement of a black and
// white step) still gets blends at the step, and the neighbourhood filters still match OpenCV.
TEST_F(RastelNeighbourhoodFiltersTest, NearestSamplingIsTheCentreReadersOwn) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t v = x < 4 ? 0 : 255;
            bytes.insert(bytes.end(), {v, v, v, 255});
        }
    auto source = RastelMake<TestImageSource>(Bitmap::create(8, 4, Bitmap::Format::ARGB32, std::move(bytes)));
    struct Case {
        const char* name;
        std::shared_ptr<RastelFilter> first;
    };
    const Case cases[] = {
        {"median", RastelMake<RastelMedianFilter>()},
        {"dilation", RastelMake<RastelDilationFilter>(1u)},
        {"Laplacian", RastelMake<RastelLaplacianFilter>()},
    };
    for (const Case& c : cases) {
        auto enlarge = RastelMake<RastelFilter>();
        enlarge->forceProcessingAtSize({16, 8});
        source->removeAllTargets();
        source->addTarget(c.first);
        source->addTarget(enlarge);
        auto output = captureFrame(*enlarge, *source);
        ASSERT_TRUE(output) << c.name;
        int blends = 0;
        for (int x = 0; x < 16; ++x) {
            const int v = pixelOf(*output, x, 4).r;
            blends += v > 10 && v < 245;
        }
        EXPECT_GE(blends, 2) << c.name;
    }
}

// Where the context takes GLSL ES 3.00, the median, morphology, box blur and Sobel filters read
// their input's texels by position: the same picture as their sampled programs, edges included
// (odd sizes, radii up to the largest), and only for a draw at the input's own size, unturned.
// The box blur and Sobel may differ by a few levels: their sampled programs add in lowp and
// mediump, which llvmpipe computes in 16-bit floats, the texel-fetch ones in full precision.
TEST_F(RastelNeighbourhoodFiltersTest, TexelFetchDrawsWhatTheSampledProgramsDraw) {
    if (!RastelContext::deviceSupportsTexelFetch()) GTEST_SKIP() << "the context takes no GLSL ES 3.00 shaders";
    auto box = [](float radius) {
        auto filter = RastelMake<RastelBoxBlurFilter>();
        filter->setBlurRadiusInPixels(radius);
        return std::static_pointer_cast<RastelFilter>(filter);
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RastelFilter>()> make;
        int passes, tolerance;
    };
    const Case cases[] = {
        {"median", [] { return RastelMake<RastelMedianFilter>(); }, 1, 0},
        {"dilation 2", [] { return RastelMake<RastelDilationFilter>(2u); }, 2, 0},
        {"erosion 4", [] { return RastelMake<RastelErosionFilter>(4u); }, 2, 0},
        {"RGB dilation 1", [] { return RastelMake<RastelRGBDilationFilter>(1u); }, 2, 0},
        {"RGB erosion 3", [] { return RastelMake<RastelRGBErosionFilter>(3u); }, 2, 0},
        {"box 4", [&] { return box(4); }, 2, 1},
        {"box 8", [&] { return box(8); }, 2, 1},
        {"box 20 (past the varyings)", [&] { return box(20); }, 2, 1},
        {"Sobel", [] { return RastelMake<RastelSobelEdgeDetectionFilter>(); }, 2, 4},
    };
    const auto input = noise(37, 23, 11, false);
    for (const Case& c : cases) {
        const auto before = RastelFilter::texelFetchPassCount();
        const auto fetched = render(c.make(), input);
        EXPECT_EQ(RastelFilter::texelFetchPassCount() - before, static_cast<std::uint64_t>(c.passes)) << c.name;
        RastelContext::setTexelFetchDisabledForTesting(true);
        const auto sampled = render(c.make(), input);
        RastelContext::setTexelFetchDisabledForTesting(false);
        ASSERT_TRUE(fetched && sampled) << c.name;
        EXPECT_LE(maxDifference(*fetched, *sampled), c.tolerance) << c.name;
    }

    // Turned, enlarged or spaced by a fraction of a texel, the sampled programs draw.
    const auto before = RastelFilter::texelFetchPassCount();
    auto turned = RastelMake<RastelMedianFilter>();
    turned->setInputRotation_atIndex(kRastelRotateClockwise, 0);
    auto enlarged = RastelMake<RastelDilationFilter>(1u);
    enlarged->forceProcessingAtSize({74, 46});
    auto spaced = RastelMake<RastelErosionFilter>(1u);
    spaced->setVerticalTexelSpacing(1.5f);
    spaced->setHorizontalTexelSpacing(1.5f);
    for (const auto& filter : {std::static_pointer_cast<RastelFilter>(turned), std::static_pointer_cast<RastelFilter>(enlarged),
                               std::static_pointer_cast<RastelFilter>(spaced)}) {
        EXPECT_TRUE(render(filter, input));
    }
    // The enlarged dilation's second pass reads its own intermediate at the output's size.
    EXPECT_EQ(RastelFilter::texelFetchPassCount() - before, 1u);
}

TEST_F(RastelNeighbourhoodFiltersTest, OneWhitePixel) {
    std::vector<std::uint8_t> bytes(9 * 9 * 4, 0);
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    const std::size_t centre = (4 * 9 + 4) * 4;
    bytes[centre] = bytes[centre + 1] = bytes[centre + 2] = 255;
    auto dot = Bitmap::create(9, 9, Bitmap::Format::ARGB32, std::move(bytes));
    auto count = [](const Bitmap& bitmap) {
        int lit = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) lit += pixelOf(bitmap, x, y).r > 128;
        return lit;
    };
    EXPECT_EQ(count(*render(RastelMake<RastelDilationFilter>(1u), dot)), 9);
    EXPECT_EQ(count(*render(RastelMake<RastelErosionFilter>(1u), dot)), 0);
    EXPECT_EQ(count(*render(RastelMake<RastelOpeningFilter>(1u), dot)), 0);
    EXPECT_EQ(count(*render(RastelMake<RastelClosingFilter>(1u), dot)), 1);
}

TEST_F(RastelNeighbourhoodFiltersTest, ColourPackingPutsA2x2BlockInOnePixel) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {0, 0, static_cast<std::uint8_t>(10 + 15 * i), 255});
    auto packing = RastelMake<RastelColorPackingFilter>();
    auto output = render(packing, Bitmap::create(4, 4, Bitmap::Format::ARGB32, std::move(bytes)));
    ASSERT_TRUE(output);
    ASSERT_EQ(output->width(), 2);
    const Pixel p = pixelOf(*output, 0, 0);
    // Texels (0,0), (1,0), (0,1), (1,1) are numbers 0, 1, 4, 5.
    EXPECT_EQ((std::array<int, 4>{p.r, p.g, p.b, p.a}), (std::array<int, 4>{10, 25, 70, 85}));

}

TEST_F(RastelNeighbourhoodFiltersTest, NeighbourhoodFiltersMatchTheirReferences) {
    auto input = noise(23, 17, 11);
    const cv::Mat bgra = asMat(*input);
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);

    cv::Mat median;
    cv::medianBlur(bgr, median, 3);
    cv::Mat medianBGRA;
    cv::cvtColor(median, medianBGRA, cv::COLOR_BGR2BGRA);
    auto medianOut = render(RastelMake<RastelMedianFilter>(), input);
    EXPECT_EQ(worstAgainst(*medianOut, medianBGRA, {0, 1, 2, 3}), 0) << "median";

    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0.5f, 1, 0.5f, 1, -6, 1, 0.5f, 1, 0.5f);
    cv::Mat laplacian;
    cv::filter2D(bgra, laplacian, -1, kernel, {-1, -1}, 127.5, cv::BORDER_REPLICATE);
    auto laplacianOut = render(RastelMake<RastelLaplacianFilter>(), input);
    EXPECT_LE(worstAgainst(*laplacianOut, laplacian, {0, 1, 2}), 1) << "laplacian";
    auto flat = render(RastelMake<RastelLaplacianFilter>(), makeSolid(8, 8, 90, 90, 90));
    EXPECT_NEAR(pixelOf(*flat, 4, 4).r, 128, 1) << "a flat image gives 0.5";

    // Local binary pattern from the red values.
    cv::Mat red;
    cv::extractChannel(bgra, red, 2);
    cv::Mat padded;
    cv::copyMakeBorder(red, padded, 1, 1, 1, 1, cv::BORDER_REPLICATE);
    cv::Mat codes(red.rows, red.cols, CV_8UC4);
    const int dx[] = {1, 0, -1, -1, -1, 0, 1, 1}, dy[] = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (int y = 0; y < red.rows; ++y)
        for (int x = 0; x < red.cols; ++x) {
            int code = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (padded.at<std::uint8_t>(y + 1 + dy[bit], x + 1 + dx[bit]) >= padded.at<std::uint8_t>(y + 1, x + 1)) code |= 1 << bit;
            codes.at<cv::Vec4b>(y, x) = {std::uint8_t(code), std::uint8_t(code), std::uint8_t(code), 255};
        }
    auto patternOut = render(RastelMake<RastelLocalBinaryPatternFilter>(), input);
    EXPECT_EQ(worstAgainst(*patternOut, codes, {0, 1, 2, 3}), 0) << "local binary pattern";
    auto flatPattern = render(RastelMake<RastelLocalBinaryPatternFilter>(), makeSolid(6, 6, 40, 40, 40));
    EXPECT_EQ(pixelOf(*flatPattern, 3, 3).r, 255);
}

// Lanczos: the passes' sizes and steps, and a down-sampling that keeps a smooth picture's values.
TEST_F(RastelNeighbourhoodFiltersTest, LanczosPassSizes) {
    auto lanczos = RastelMake<RastelLanczosResamplingFilter>();
    lanczos->forceProcessingAtSize({320, 240});
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(y / 2), 80, static_cast<std::uint8_t>(x * 255 / 639), 255});
    auto source = RastelMake<TestImageSource>(Bitmap::create(640, 480, Bitmap::Format::ARGB32, std::move(bytes)));
    source->addTarget(lanczos);
    lanczos->useNextFrameForImageCapture();
    source->processFrame();
    auto output = lanczos->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->width(), 320);
    EXPECT_EQ(output->height(), 240);
    EXPECT_EQ(lanczos->intermediateSize(), platform::graphics::Size(640, 240));
    EXPECT_FLOAT_EQ(lanczos->verticalPassTexelHeightOffsetValue(), 1.0f / 480);
    EXPECT_FLOAT_EQ(lanczos->horizontalPassTexelWidthOffsetValue(), 1.0f / 640);
    // A ramp stays a ramp (the weights add up to 0.99998).
    EXPECT_NEAR(pixelOf(*output, 160, 120).r, 128, 2);
    EXPECT_NEAR(pixelOf(*output, 160, 120).b, 120, 2);
}
