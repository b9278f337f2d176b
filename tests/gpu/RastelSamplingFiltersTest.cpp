// The multi-pass and neighbourhood bases through the real context: per-pass uniform stores, the
// 3 x 3 convolution and its texel steps, the cartoon and sharpen filters against their formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "GpuTestSupport.h"
#include "gpu/GLProgram.h"
#include "gpu/Rastel3x3ConvolutionFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelSharpenFilter.h"
#include "gpu/RastelToonFilter.h"
#include "gpu/RastelTwoPassFilter.h"
#include "support/TestSupport.h"

using namespace gputest;

namespace {

// The same uniform name in both passes: scale first, then add.
const char* const kScalePass = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float amount;
void main() {
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(c.rgb * amount, c.a);
}
)";
const char* const kAddPass = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float amount;
void main() {
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(c.rgb + vec3(amount), c.a);
}
)";

// Bytes from rows of (red, green, blue, alpha).
std::shared_ptr<Bitmap> bitmapOf(int width, int height, const std::function<std::array<int, 4>(int, int)>& colour) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            bytes.insert(bytes.end(), {std::uint8_t(c[2]), std::uint8_t(c[1]), std::uint8_t(c[0]), std::uint8_t(c[3])});
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// Pixel (x, y) with coordinates clamped to the bitmap, as texture reads clamp to the edge.
Pixel clampedPixel(const Bitmap& bitmap, int x, int y) {
    return pixelOf(bitmap, std::clamp(x, 0, bitmap.width() - 1), std::clamp(y, 0, bitmap.height() - 1));
}

class RastelSamplingFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }

    std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> input,
                                         RastelRotationMode rotation = kRastelNoRotation) {
        auto source = RastelMake<TestImageSource>(std::move(input));
        source->addTarget(filter);
        RastelRunOnProcessingQueueSync([&] { filter->setInputRotation_atIndex(rotation, 0); });
        return captureFrame(*filter, *source);
    }
};

}  // namespace

TEST_F(RastelSamplingFiltersTest, EachPassReplaysItsOwnProgramsUniforms) {
    auto filter = RastelMake<RastelTwoPassFilter>(kScalePass, kAddPass);
    ASSERT_TRUE(filter->program());
    ASSERT_TRUE(filter->secondProgram());
    GLint first = -1, second = -1;
    RastelRunOnProcessingQueueSync([&] {
        first = static_cast<GLint>(filter->program()->uniformIndex("amount"));
        second = static_cast<GLint>(filter->secondProgram()->uniformIndex("amount"));
    });
    // Both programs are likely to place "amount" at the same location: one store for both would
    // let the second value overwrite the first.
    filter->setFloat_forUniform_program(0.5f, first, filter->program());
    filter->setFloat_forUniform_program(0.25f, second, filter->secondProgram());

    auto card = makeTestCard(5, 4);
    const auto image = render(filter, card);
    ASSERT_TRUE(image);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const Pixel in = pixelOf(*card, x, y), out = pixelOf(*image, x, y);
            EXPECT_NEAR(out.g, std::min(255.0, in.g * 0.5 + 63.75), 1.0) << x << "," << y;
        }
    }
}

TEST_F(RastelSamplingFiltersTest, ASecondPassThatFailsToLinkIsLoggedAndFramesStillFlow) {
    snapora::testing::LogCapture log;
    auto filter = RastelMake<RastelTwoPassFilter>(kScalePass, "void main() { this is not a shader }");
    EXPECT_TRUE(filter->program());
    EXPECT_FALSE(filter->secondProgram());
    EXPECT_TRUE(log.contains("Program link log"));
    EXPECT_TRUE(log.contains("Fragment shader compile log"));

    // The second pass draws nothing: the frame arrives, opaque black.
    const auto image = render(filter, makeTestCard(4, 3));
    ASSERT_TRUE(image);
    const Pixel p = pixelOf(*image, 1, 1);
    EXPECT_EQ(p.r + p.g + p.b, 0);
    EXPECT_EQ(p.a, 255);
}

TEST_F(RastelSamplingFiltersTest, ConvolutionRowsWeighTheNeighboursAboveCentreAndBelow) {
    struct Case {
        const char* name;
        GPUMatrix3x3 kernel;
        int dx, dy;  // the neighbour picked, in input pixels
    };
    const Case cases[] = {
        {"identity", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 0, 0},
        {"row one, middle: the pixel above", {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, 0, -1},
        {"row three, first: below and left", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, -1, 1},
        {"row two, last: the right neighbour", {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}, 1, 0},
    };
    auto card = makeTestCard(7, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto convolution = RastelMake<Rastel3x3ConvolutionFilter>();
        convolution->setConvolutionKernel(c.kernel);
        const auto image = render(convolution, card);
        ASSERT_TRUE(image);
        int worst = 0;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const Pixel expected = clampedPixel(*card, x + c.dx, y + c.dy), actual = pixelOf(*image, x, y);
                worst = std::max({worst, std::abs(expected.r - actual.r), std::abs(expected.g - actual.g),
                                  std::abs(expected.b - actual.b)});
            }
        }
        EXPECT_LE(worst, 1);
    }
}

TEST_F(RastelSamplingFiltersTest, NeighbourStepsAreTakenInTheInputsOwnTexels) {
    // Clockwise: output (x, y) reads input (y, H - 1 - x). The neighbour above in the input is
    // one input row up, whatever the output's shape.
    auto convolution = RastelMake<Rastel3x3ConvolutionFilter>();
    convolution->setConvolutionKernel({{0, 1, 0}, {0, 0, 0}, {0, 0, 0}});
    auto card = makeTestCard(7, 5);
    auto source = RastelMake<TestImageSource>(card);
    source->addTarget(convolution);
    RastelRunOnProcessingQueueSync([&] { convolution->setInputRotation_atIndex(kRastelRotateClockwise, 0); });
    const auto image = captureFrame(*convolution, *source);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 5);
    ASSERT_EQ(image->height(), 7);
    // The output size 5 x 7 gives steps 1/5 and 1/7; the program receives them exchanged.
    EXPECT_FLOAT_EQ(convolution->texelWidth(), 1.0f / 5);
    EXPECT_FLOAT_EQ(convolution->texelHeight(), 1.0f / 7);
    int worst = 0;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            const Pixel expected = clampedPixel(*card, y, 4 - x - 1), actual = pixelOf(*image, x, y);
            worst = std::max({worst, std::abs(expected.r - actual.r), std::abs(expected.b - actual.b)});
        }
    }
    EXPECT_LE(worst, 1);

    // A step set by the caller survives later sizes: two pixels to the right.
    convolution->setConvolutionKernel({{0, 0, 0}, {0, 0, 1}, {0, 0, 0}});
    convolution->setTexelWidth(2.0f / 7);
    convolution->setTexelHeight(1.0f / 5);
    const auto stepped = render(convolution, card);
    ASSERT_TRUE(stepped);
    EXPECT_FLOAT_EQ(convolution->texelWidth(), 2.0f / 7);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(pixelOf(*stepped, x, 2).b, clampedPixel(*card, x + 2, 2).b) << "x " << x;
}

// Tolerance 1 on posterised colours; edge decisions are exact because the test image keeps every
// gradient magnitude well away from the threshold (checked below).
TEST_F(RastelSamplingFiltersTest, ToonDrawsEdgesBlackAndPosterisesTheRest) {
    // Left: a red step of 64 levels (0.25) between rows 4 and 5; right: a step of 10 (0.04).
    auto input = bitmapOf(8, 10, [](int x, int y) {
        const int red = y < 5 ? 84 : (x < 4 ? 148 : 94);
        return std::array<int, 4>{red, 130 + 5 * x, 40 + 9 * y, 255};
    });
    auto toon = RastelMake<RastelToonFilter>();
    const auto image = render(toon, input);
    ASSERT_TRUE(image);

    auto red = [&](int x, int y) { return clampedPixel(*input, x, y).r / 255.0; };
    int edges = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 8; ++x) {
            const double h = -red(x - 1, y - 1) - 2 * red(x, y - 1) - red(x + 1, y - 1) + red(x - 1, y + 1) +
                             2 * red(x, y + 1) + red(x + 1, y + 1);
            const double v = -red(x - 1, y + 1) - 2 * red(x - 1, y) - red(x - 1, y - 1) + red(x + 1, y + 1) +
                             2 * red(x + 1, y) + red(x + 1, y - 1);
            const double m = std::hypot(h, v);
            ASSERT_GT(std::abs(m - 0.2), 0.02) << "fixture too close to the threshold at " << x << "," << y;
            const bool edge = m >= 0.2;
            edges += edge;
            const Pixel in = pixelOf(*input, x, y), out = pixelOf(*image, x, y);
            auto posterised = [&](int byte) {
                return edge ? 0.0 : std::floor(byte / 255.0 * 10 + 0.5) / 10 * 255;
            };
            EXPECT_NEAR(out.r, posterised(in.r), 1.0) << x << "," << y;
            EXPECT_NEAR(out.g, posterised(in.g), 1.0) << x << "," << y;
            EXPECT_NEAR(out.b, posterised(in.b), 1.0) << x << "," << y;
            EXPECT_EQ(out.a, 255);
        }
    }
    // Rows 4 and 5 on the left (m = 4 x 0.25 = 1) and the columns beside the step between the
    // halves; the 0.04 step on the right (m = 0.16) is no edge.
    EXPECT_GT(edges, 8);
    EXPECT_NE(pixelOf(*image, 7, 4).r, 0);
    EXPECT_EQ(pixelOf(*image, 0, 4).r, 0);
    EXPECT_EQ(pixelOf(*image, 0, 5).r, 0);
}

TEST_F(RastelSamplingFiltersTest, SharpenSubtractsTheFourNeighboursAndTakesAlphaFromAbove) {
    auto input = bitmapOf(6, 5, [](int x, int y) {
        return std::array<int, 4>{60 + 20 * x, 200 - 25 * y, 100 + 7 * x * y, 120 + 30 * y};
    });
    auto sharpen = RastelMake<RastelSharpenFilter>();
    sharpen->setSharpness(0.5f);
    const auto image = render(sharpen, input);
    ASSERT_TRUE(image);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const Pixel c = pixelOf(*input, x, y), l = clampedPixel(*input, x - 1, y), r = clampedPixel(*input, x + 1, y),
                        t = clampedPixel(*input, x, y - 1), b = clampedPixel(*input, x, y + 1);
            auto expected = [](int centre, int a, int b2, int c2, int d) {
                return std::clamp(centre * 3.0 - 0.5 * (a + b2 + c2 + d), 0.0, 255.0);
            };
            const Pixel out = pixelOf(*image, x, y);
            EXPECT_NEAR(out.r, expected(c.r, l.r, r.r, t.r, b.r), 1.0) << x << "," << y;
            EXPECT_NEAR(out.g, expected(c.g, l.g, r.g, t.g, b.g), 1.0) << x << "," << y;
            EXPECT_EQ(out.a, t.a) << x << "," << y;
        }
    }
}
