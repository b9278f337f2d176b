// Edge detection and the box and single-component blurs through the real context, against
// OpenCV (Sobel, filter2D, blur) and CPU computations of the formulas.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

#include "GpuTestSupport.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/filters/RastelBoxBlurFilter.h"
#include "gpu/filters/RastelCannyEdgeDetectionFilter.h"
#include "gpu/filters/RastelDirectionalNonMaximumSuppressionFilter.h"
#include "gpu/filters/RastelDirectionalSobelEdgeDetectionFilter.h"
#include "gpu/filters/RastelPrewittEdgeDetectionFilter.h"
#include "gpu/filters/RastelSingleComponentGaussianBlurFilter.h"
#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"
#include "gpu/filters/RastelThresholdEdgeDetectionFilter.h"
#include "gpu/filters/RastelWeakPixelInclusionFilter.h"
#include "gpu/filters/RastelXYDerivativeFilter.h"

using namespace gputest;

namespace {

// A smooth picture with edges: soft gradients and a bright rectangle.
std::shared_ptr<Bitmap> scene(int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For the 40 x 30 picture the rectangle covers columns 11 to 25 and rows 11 to 21.
            const bool inside = x > width / 4 && x < width * 2 / 3 && y > height / 3 && y < height * 3 / 4;
            // The ramps add at most 48, so the brightest byte is 248 and nothing wraps around.
            // Each ramp falls back to 0 at its modulus, which gives the picture small edges
            // besides the rectangle's.
            const int base = inside ? 200 : 40;
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(base + (x * 3) % 40), static_cast<std::uint8_t>(base + (y * 5) % 40),
                                       static_cast<std::uint8_t>(base + ((x + y) * 2) % 50), 255});
        }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelOutput>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    // The argument is typed as an output so that single filters and multi-pass ones can share this
    // helper; each must also be an input, or the cast yields null.
    source->addTarget(std::dynamic_pointer_cast<RastelInput>(filter));
    // Has to come before the frame is processed, so that the output is kept for the read below.
    filter->useNextFrameForImageCapture();
    source->processFrame();
    return filter->newCGImageFromCurrentlyProcessedOutput();
}

// The luminance pass as bytes (the first pass writes it to an 8-bit framebuffer).
cv::Mat luminance(const Bitmap& bitmap) {
    cv::Mat out(bitmap.height(), bitmap.width(), CV_32F);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const Pixel p = pixelOf(bitmap, x, y);
            // The weights sum to 1, so a grey of 200 gives exactly 200 / 255. Without the rounding
            // the reference would carry fractions that the first pass cannot store, and the
            // kernels would multiply the difference.
            out.at<float>(y, x) = std::round(0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b) / 255.0f;
        }
    return out;
}

// Compares red alone, after clamping the reference to 0..1 as an 8-bit target does: a gradient of
// 1.7 is expected as 255. The size comes from the reference, so the output must be at least as
// large.
int worstRed(const Bitmap& output, const cv::Mat& expected) {
    int worst = 0;
    for (int y = 0; y < expected.rows; ++y)
        for (int x = 0; x < expected.cols; ++x) {
            const int want = static_cast<int>(std::lround(std::clamp(expected.at<float>(y, x), 0.0f, 1.0f) * 255));
            worst = std::max(worst, std::abs(pixelOf(output, x, y).r - want));
        }
    return worst;
}

// filter2D correlates and does not flip the kernel, so its right column weighs the right-hand
// neighbours. The border repeats the edge pixels, as in the Sobel references.
cv::Mat filtered(const cv::Mat& in, const cv::Mat& kernel) {
    cv::Mat out;
    cv::filter2D(in, out, CV_32F, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
    return out;
}

class RastelEdgeFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace

TEST_F(RastelEdgeFiltersTest, GradientFiltersMatchOpenCV) {
    auto input = scene(40, 30);
    const cv::Mat Y = luminance(*input);
    cv::Mat dx, dy;
    // The kernel is not normalised: its positive weights 1, 2, 1 sum to 4, so a full
    // black-to-white step gives 4.
    cv::Sobel(Y, dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(Y, dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Mat sobel;
    cv::magnitude(dx, dy, sobel);
    // The luminance pass rounds to 8 bits; the kernels weigh a neighbour up to 4 times, so a step
    // there can move the result by up to 4 steps (Prewitt and the products: 3).
    EXPECT_LE(worstRed(*render(RastelMake<RastelSobelEdgeDetectionFilter>(), input), sobel), 4) << "Sobel";

    auto strong = RastelMake<RastelSobelEdgeDetectionFilter>();
    strong->setEdgeStrength(0.5f);
    // The reference is scaled before worstRed clamps it: a magnitude of 1.6 must come out as 0.8,
    // not as a clamped 1 halved to 0.5. Halving also halves the rounding error, hence 2 in place
    // of 4.
    EXPECT_LE(worstRed(*render(strong, input), sobel * 0.5), 2) << "Sobel at strength 0.5";

    // Sums the right column minus the left; the transpose gives the bottom row minus the top. A
    // side's weights total 3, which is where the tolerance of 3 comes from.
    const cv::Mat px = (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1);
    cv::Mat prewitt;
    cv::magnitude(filtered(Y, px), filtered(Y, px.t()), prewitt);
    EXPECT_LE(worstRed(*render(RastelMake<RastelPrewittEdgeDetectionFilter>(), input), prewitt), 3) << "Prewitt";

    // XY derivative: red Ix^2 (Prewitt x), green Iy^2, blue (Ix Iy + 1) / 2.
    const cv::Mat ix = filtered(Y, px), iy = filtered(Y, px.t());
    auto xy = render(RastelMake<RastelXYDerivativeFilter>(), input);
    int worst = 0;
    for (int y = 0; y < Y.rows; ++y)
        for (int x = 0; x < Y.cols; ++x) {
            const float a = ix.at<float>(y, x), b = iy.at<float>(y, x);
            const Pixel p = pixelOf(*xy, x, y);
            auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            // The product can be negative, so it is stored around the middle: -1 becomes 0, 0
            // becomes 127.5 and rounds to 128, and 1 becomes 255. The squares need no such shift.
            worst = std::max({worst, std::abs(p.r - byte(a * a)), std::abs(p.g - byte(b * b)), std::abs(p.b - byte((a * b + 1) / 2))});
        }
    EXPECT_LE(worst, 3) << "XY derivative";

    // Threshold edges: central differences of the four neighbours, then a step.
    auto threshold = RastelMake<RastelThresholdEdgeDetectionFilter>();
    threshold->setThreshold(0.1f);
    auto binary = render(threshold, input);
    cv::Mat padded;
    // One replicated pixel on each side lets the loop read neighbours without edge cases. Pixel
    // (x, y) sits at (y + 1, x + 1) in padded, so y + 2 is the row below and y the row above.
    cv::copyMakeBorder(Y, padded, 1, 1, 1, 1, cv::BORDER_REPLICATE);
    int mismatches = 0;
    for (int y = 0; y < Y.rows; ++y)
        for (int x = 0; x < Y.cols; ++x) {
            const float h = padded.at<float>(y + 2, x + 1) - padded.at<float>(y, x + 1);
            const float v = padded.at<float>(y + 1, x + 2) - padded.at<float>(y + 1, x);
            const float m = std::hypot(h, v);
            // The margin is just under one 8-bit step (1 / 255 = 0.0039). So near the threshold, a
            // rounding difference could tip the filter either way.
            if (std::abs(m - 0.1f) < 0.003f) continue;  // too close to the threshold to call
            // Counts pixels where the two verdicts differ; equality with the threshold counts as
            // an edge.
            mismatches += (pixelOf(*binary, x, y).r == 255) != (m >= 0.1f);
        }
    EXPECT_EQ(mismatches, 0) << "threshold edges";
}

TEST_F(RastelEdgeFiltersTest, FlatImagesAndThresholdEdgeCases) {
    auto flat = makeSolid(12, 10, 90, 140, 30);
    for (auto filter : std::vector<std::shared_ptr<RastelOutput>>{RastelMake<RastelSobelEdgeDetectionFilter>(),
                                                                 RastelMake<RastelPrewittEdgeDetectionFilter>(),
                                                                 RastelMake<RastelThresholdEdgeDetectionFilter>(),
                                                                 RastelMake<RastelCannyEdgeDetectionFilter>()}) {
        auto output = render(filter, flat);
        ASSERT_TRUE(output);
        EXPECT_EQ(pixelOf(*output, 6, 5).r, 0);
    }
    auto zero = RastelMake<RastelThresholdEdgeDetectionFilter>();
    zero->setThreshold(0.0f);
    EXPECT_EQ(pixelOf(*render(zero, flat), 6, 5).r, 255) << "step(0, 0) is 1";

    // A hand-set texel width stays through size changes.
    auto sobel = RastelMake<RastelSobelEdgeDetectionFilter>();
    sobel->setTexelWidth(0.25f);
    render(sobel, flat);
    EXPECT_FLOAT_EQ(sobel->texelWidth(), 0.25f);
    // Setting the width alone stops both values from following the frame: the height keeps its
    // initial 0 even after a 12 x 10 picture has been rendered.
    EXPECT_FLOAT_EQ(sobel->texelHeight(), 0.0f);
}

TEST_F(RastelEdgeFiltersTest, WeakPixelInclusionAndSuppression) {
    // Builds an opaque black 7 x 7 picture with the given pixels set to grey. The index runs row
    // by row, so 24 = 3 * 7 + 3 is pixel (3, 3) and 25 is its right-hand neighbour (4, 3).
    auto lit = [](std::initializer_list<std::pair<int, std::uint8_t>> pixels) {
        std::vector<std::uint8_t> bytes(7 * 7 * 4, 0);
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
        for (const auto& [index, value] : pixels) bytes[index * 4] = bytes[index * 4 + 1] = bytes[index * 4 + 2] = value;
        return Bitmap::create(7, 7, Bitmap::Format::ARGB32, std::move(bytes));
    };
    // One lit pixel sums to 1.0 (< 1.5): dropped; two adjacent ones sum to 2.0: kept.
    EXPECT_EQ(pixelOf(*render(RastelMake<RastelWeakPixelInclusionFilter>(), lit({{24, 255}})), 3, 3).r, 0);
    auto pair = render(RastelMake<RastelWeakPixelInclusionFilter>(), lit({{24, 255}, {25, 255}}));
    EXPECT_EQ(pixelOf(*pair, 3, 3).r, 255);
    EXPECT_EQ(pixelOf(*pair, 4, 3).r, 255);

    // Directional gradient of a vertical step edge: direction (+1, 0) stored as (1, 0.5).
    std::vector<std::uint8_t> step;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The step lies between columns 3 and 4, so both of them see the full difference: (1 +
            // 2 + 1) * 1 = 4.
            const std::uint8_t v = x < 4 ? 0 : 255;
            step.insert(step.end(), {v, v, v, 255});
        }
    auto gradient = render(RastelMake<RastelDirectionalSobelEdgeDetectionFilter>(), Bitmap::create(8, 8, Bitmap::Format::ARGB32, step));
    const Pixel g = pixelOf(*gradient, 3, 4);
    EXPECT_EQ(g.r, 255) << "magnitude 4, clamped";
    EXPECT_EQ(g.g, 255);
    // A zero y direction is stored as 0.5, that is 127.5 of 255, which may round either way.
    EXPECT_NEAR(g.b, 128, 1);
    // Suppression keeps the ridge where the magnitude ties with neither neighbour below it.
    auto suppression = RastelMake<RastelDirectionalNonMaximumSuppressionFilter>();
    // The gradient picture goes in unchanged because its green and blue tell the filter which
    // neighbours to compare. The cast is needed as the capture is const while the source takes a
    // mutable bitmap.
    auto thin = render(suppression, std::const_pointer_cast<Bitmap>(gradient));
    // Columns 3 and 4 were both clamped to 255, so comparing along (1, 0) meets an equal
    // neighbour, not a smaller one.
    EXPECT_EQ(pixelOf(*thin, 3, 4).r, 255) << "a tie with the neighbour along the direction keeps the pixel";
    EXPECT_EQ(pixelOf(*thin, 0, 4).r, 0);
}

TEST_F(RastelEdgeFiltersTest, CannyFindsTheOutlineOfASquare) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The square covers columns and rows 8 to 23.
            const std::uint8_t v = (x >= 8 && x < 24 && y >= 8 && y < 24) ? 230 : 20;
            bytes.insert(bytes.end(), {v, v, v, 255});
        }
    auto edges = render(RastelMake<RastelCannyEdgeDetectionFilter>(), Bitmap::create(32, 32, Bitmap::Format::ARGB32, std::move(bytes)));
    ASSERT_TRUE(edges);
    auto on = [&](int x, int y) { return pixelOf(*edges, x, y).r > 128; };
    int inside = 0, far = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The regions leave room for blur to move an edge: the inner one starts three pixels
            // in from the outline at 8 and 23, and the outer one four pixels out.
            if (x >= 11 && x <= 20 && y >= 11 && y <= 20) inside += on(x, y);
            if (x < 5 || x > 26 || y < 5 || y > 26) far += on(x, y);
        }
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(far, 0);
    // Each side is crossed by the middle row or column within two pixels of the step.
    auto litNear = [&](bool row, int at) {
        for (int d = -2; d <= 2; ++d)
            if (row ? on(at + d, 16) : on(16, at + d)) return true;
        return false;
    };
    EXPECT_TRUE(litNear(true, 8) && litNear(true, 23) && litNear(false, 8) && litNear(false, 23));
}

TEST_F(RastelEdgeFiltersTest, BoxBlurRadiiAndOpenCV) {
    auto box = RastelMake<RastelBoxBlurFilter>();
    EXPECT_EQ(box->blurRadiusInPixels(), 4.0f);
    // The stored radius is half the request rounded to a whole number, then doubled, so it is
    // even: 5 / 2 = 2.5 goes to 3 and gives 6, while 0.9 / 2 = 0.45 goes to 0 and means no blur.
    const struct {
        float asked, stored;
    } radii[] = {{5.0f, 6.0f}, {3.0f, 4.0f}, {0.9f, 0.0f}, {16.0f, 16.0f}};
    for (const auto& r : radii) {
        box->setBlurRadiusInPixels(r.asked);
        EXPECT_EQ(box->blurRadiusInPixels(), r.stored) << r.asked;
    }
    // One linear sample between two texels reads both, so pair n sits at 2n - 0.5 steps from the
    // centre: the eighth reads texels 15 and 16 at 15.5.
    EXPECT_NE(RastelBoxBlurFilter::fragmentShaderForOptimizedBoxBlurOfRadius(16).find("singleStepOffset * 15.500000"),
              std::string::npos) << "the eighth pair is computed in the fragment shader";
    // Radius 4 averages 2 * 4 + 1 = 9 texels, and a sample that reads two of them weighs 2 / 9 =
    // 0.222222.
    EXPECT_NE(RastelBoxBlurFilter::fragmentShaderForOptimizedBoxBlurOfRadius(4).find("0.222222"), std::string::npos);

    auto input = scene(48, 40);
    cv::Mat bgra(input->height(), input->width(), CV_8UC4, const_cast<std::uint8_t*>(input->data()), input->bytesPerRow());
    for (const int radius : {8, 16, 0}) {
        auto filter = RastelMake<RastelBoxBlurFilter>();
        filter->setBlurRadiusInPixels(static_cast<float>(radius));
        auto output = render(filter, input);
        cv::Mat expected;
        // Radius r means a window of 2r + 1 pixels, 17 for 8 and 33 for 16. Radius 0 must pass the
        // picture through, so the input itself is the reference.
        if (radius > 0) cv::blur(bgra, expected, {2 * radius + 1, 2 * radius + 1}, {-1, -1}, cv::BORDER_REPLICATE);
        else expected = bgra;
        int worst = 0;
        for (int y = 0; y < expected.rows; ++y)
            for (int x = 0; x < expected.cols; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(output->data()[y * output->bytesPerRow() + x * 4 + c]) -
                                                     int(expected.at<cv::Vec4b>(y, x)[c])));
        EXPECT_LE(worst, 2) << "radius " << radius;
    }
}

TEST_F(RastelEdgeFiltersTest, SingleComponentBlurIsTheGaussianOfRed) {
    auto input = scene(30, 24);
    auto gaussian = RastelMake<RastelGaussianBlurFilter>();
    auto single = RastelMake<RastelSingleComponentGaussianBlurFilter>();
    // The casts give both pointers one type, which the braced list needs. Equal radii matter too:
    // the comparison below holds only if both filters use the same kernel.
    for (auto* filter : {static_cast<RastelGaussianBlurFilter*>(gaussian.get()), static_cast<RastelGaussianBlurFilter*>(single.get())})
        filter->setBlurRadiusInPixels(5.0f);
    auto full = render(gaussian, input), red = render(single, input);
    int worst = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) {
            const Pixel a = pixelOf(*full, x, y), b = pixelOf(*red, x, y);
            // The single-component result must carry the blurred red in all three colour channels
            // and be opaque; 255 - b.a is never negative, so it needs no absolute value.
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.r - b.g), std::abs(a.r - b.b), 255 - b.a});
        }
    EXPECT_LE(worst, 1);
}
