// Pixellation and stylising filters through the real context: cell geometry, the one-pixel
// minimum, halftone and polka dots, emboss against OpenCV's filter2D, hatching, Kuwahara and the
// sketches on flat images.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "GpuTestSupport.h"
#include "gpu/filters/RastelCrosshatchFilter.h"
#include "gpu/filters/RastelEmbossFilter.h"
#include "gpu/filters/RastelHalftoneFilter.h"
#include "gpu/filters/RastelKuwaharaFilter.h"
#include "gpu/filters/RastelKuwaharaRadius3Filter.h"
#include "gpu/filters/RastelPixellateFilter.h"
#include "gpu/filters/RastelPolkaDotFilter.h"
#include "gpu/filters/RastelSketchFilter.h"
#include "gpu/filters/RastelThresholdSketchFilter.h"

using namespace gputest;

namespace {

class RastelStylisingFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

// Each call builds a source of its own, so one input bitmap can be passed through several filters
// in turn without their sharing targets.
std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(filter);
    return captureFrame(*filter, *source);
}

}  // namespace

TEST_F(RastelStylisingFiltersTest, PixellateCellsAreSquareAndAtLeastOnePixel) {
    // The input is deliberately not square: if the fraction were applied to each side separately,
    // cells would be 25 rows high, and the sample at row 49 would leave the first cell.
    auto input = makeTestCard(1000, 500);
    auto pixellate = RastelMake<RastelPixellateFilter>();
    auto source = RastelMake<TestImageSource>(input);
    source->addTarget(pixellate);
    auto output = captureFrame(*pixellate, *source);
    ASSERT_TRUE(output);
    // 0.05 of 1000 pixels: cells of 50 x 50, each one colour (its centre's sample).
    const Pixel first = pixelOf(*output, 0, 0);
    for (const auto& [x, y] : {std::pair{49, 49}, {25, 10}, {0, 49}}) {
        const Pixel p = pixelOf(*output, x, y);
        EXPECT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{first.r, first.g, first.b})) << x << "," << y;
    }
    EXPECT_NE(pixelOf(*output, 50, 25).b, pixelOf(*output, 49, 25).b) << "the next cell starts at 50";
    EXPECT_NE(pixelOf(*output, 25, 50).g, pixelOf(*output, 25, 49).g) << "and at row 50";
    // One pixel of the 1000-pixel width is 0.001, so the smaller request is raised to that. The
    // limit depends on the size already processed, which is why the filter without a frame is
    // tried separately below.
    pixellate->setFractionalWidthOfAPixel(0.0001f);
    EXPECT_FLOAT_EQ(pixellate->fractionalWidthOfAPixel(), 0.001f);
    auto fresh = RastelMake<RastelPixellateFilter>();
    fresh->setFractionalWidthOfAPixel(0.0001f);
    EXPECT_FLOAT_EQ(fresh->fractionalWidthOfAPixel(), 1.0f / 2048) << "no size yet: 2048 pixels";
}

TEST_F(RastelStylisingFiltersTest, DotsAndHalftone) {
    auto white = render(RastelMake<RastelHalftoneFilter>(), makeSolid(200, 200, 255, 255, 255));
    auto black = render(RastelMake<RastelHalftoneFilter>(), makeSolid(200, 200, 0, 0, 0));
    // Cells of 2 x 2 pixels: a white cell has no dot; a black one a dot of half the cell width.
    int whiteDark = 0, blackDark = 0;
    // In a 2 x 2 cell each pixel's centre is about 0.71 pixels from the middle, inside a dot of
    // radius 1, so black input should turn mostly dark. The bound of half the image leaves ample
    // slack.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) whiteDark += pixelOf(*white, x, y).r < 128, blackDark += pixelOf(*black, x, y).r < 128;
    EXPECT_LE(whiteDark, 200 * 200 / 100) << "at most a stray pixel on a cell centre";
    EXPECT_GT(blackDark, 200 * 200 / 2);

    // Pixel 2, 52 has its centre at 2.5, 52.5, exactly the middle of a cell. Pixel 0, 50 is about
    // 2.8 pixels from that middle, beyond even a dot as wide as the cell.
    auto dots = render(RastelMake<RastelPolkaDotFilter>(), makeSolid(100, 100, 200, 100, 50));
    EXPECT_EQ(pixelOf(*dots, 2, 52).r, 200) << "inside a dot (cell 5 px, centre 2.5)";
    EXPECT_EQ(pixelOf(*dots, 0, 50).r, 0) << "a cell's corner is outside its dot";
}

TEST_F(RastelStylisingFiltersTest, EmbossMatchesOpenCV) {
    auto input = makeTestCard(31, 23);
    // Shares the input's memory instead of copying it, so input has to stay alive while the matrix
    // is used.
    cv::Mat bgra(input->height(), input->width(), CV_8UC4, const_cast<std::uint8_t*>(input->data()), input->bytesPerRow());
    auto emboss = RastelMake<RastelEmbossFilter>();
    emboss->setIntensity(0.7f);
    const float e = 0.7f;
    // Opposite weights cancel and the centre is 1, so the kernel sums to 1 and flat areas keep
    // their colour. Its sign pattern is not symmetric, so a flipped axis in the shader would show.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -2 * e, -e, 0, -e, 1, e, 0, e, 2 * e);
    cv::Mat expected;
    // filter2D correlates and does not flip the kernel, so the first row weighs the pixels above.
    // Depth -1 keeps bytes, saturating out-of-range sums as an 8-bit framebuffer does.
    cv::filter2D(bgra, expected, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
    auto output = render(emboss, input);
    int worst = 0;
    for (int y = 0; y < expected.rows; ++y)
        for (int x = 0; x < expected.cols; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(output->data()[y * output->bytesPerRow() + x * 4 + c]) - int(expected.at<cv::Vec4b>(y, x)[c])));
    EXPECT_LE(worst, 1);
}

TEST_F(RastelStylisingFiltersTest, FlatImagesThroughTheStylisers) {
    auto flat = makeSolid(64, 64, 90, 160, 40);
    // Kuwahara (both orders) of a flat colour is that colour, opaque.
    for (auto filter : std::vector<std::shared_ptr<RastelFilter>>{RastelMake<RastelKuwaharaFilter>(), RastelMake<RastelKuwaharaRadius3Filter>()}) {
        EXPECT_LE(maxDifference(*render(filter, flat), *flat), 1);
    }
    EXPECT_EQ(pixelOf(*render(RastelMake<RastelSketchFilter>(), flat), 30, 30).r, 255) << "no edge: white";
    EXPECT_EQ(pixelOf(*render(RastelMake<RastelThresholdSketchFilter>(), flat), 30, 30).r, 255);
    // Hatching: white stays white; black draws lines of all four families.
    auto whiteHatch = render(RastelMake<RastelCrosshatchFilter>(), makeSolid(64, 64, 255, 255, 255));
    // Black lies below any positive luminance threshold, so it should bring out all the line
    // families at once, while white should bring out none.
    auto blackHatch = render(RastelMake<RastelCrosshatchFilter>(), makeSolid(64, 64, 0, 0, 0));
    int whiteLines = 0, blackLines = 0;
    // Lines are counted as pixels whose red is exactly 0. White must have none; black needs more
    // than 409 of the 4096, a loose bound that does not depend on the exact line spacing.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) whiteLines += pixelOf(*whiteHatch, x, y).r == 0, blackLines += pixelOf(*blackHatch, x, y).r == 0;
    EXPECT_EQ(whiteLines, 0);
    EXPECT_GT(blackLines, 64 * 64 / 10);
}
