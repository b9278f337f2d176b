// The Gaussian and bilateral blurs: the generated shader text against the weight formula, the
// radius rule, and both filters through the real context against a CPU model of their taps.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "GpuTestSupport.h"
#include "gpu/RastelBilateralFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelGaussianBlurFilter.h"

using namespace gputest;

namespace {

// ---- The weight formula ----

// Normalised Gaussian weights w0 ... wR.
std::vector<double> gaussianWeights(unsigned radius, double sigma) {
    // Holds one side of the symmetric kernel: index 0 is the centre and index i stands for both
    // taps at distance i.
    std::vector<double> w(radius + 1);
    double total = 0;
    for (unsigned i = 0; i <= radius; ++i) {
        // The square-root factor is the same for every tap, so it cancels in the division by the
        // total below.
        w[i] = std::exp(-double(i * i) / (2 * sigma * sigma)) / std::sqrt(2 * M_PI * sigma * sigma);
        // The centre is one tap, but each other weight is used on both sides. After the division
        // w[0] + 2 * (w[1] + ... + w[R]) is 1.
        total += i == 0 ? w[i] : 2 * w[i];
    }
    for (double& x : w) x /= total;
    return w;
}

struct Pair {
    double offset, weight;
};

// Taps 2k + 1 and 2k + 2 merged into one linear sample.
std::vector<Pair> expectedPairs(unsigned radius, double sigma) {
    // Starts from weights that are already normalised, so the centre plus twice the pair weights
    // is 1 for an even radius. The radii used in this file are even; radius / 2 pairs then cover
    // taps 1 to R.
    const auto w = gaussianWeights(radius, sigma);
    std::vector<Pair> pairs;
    for (unsigned k = 0; k < radius / 2; ++k) {
        const unsigned a = 2 * k + 1, b = a + 1;
        // Linear filtering at the weighted mean of the two positions mixes both texels in the
        // ratio w[a] to w[b]; times the summed weight, one read replaces two. For radius 4 and
        // sigma 2, taps 1 and 2 have relative weights 0.8825 and 0.6065, so the offset is 2.0955 /
        // 1.489 = 1.4073.
        pairs.push_back({(a * w[a] + b * w[b]) / (w[a] + w[b]), w[a] + w[b]});
    }
    return pairs;
}

// What a shader text holds: the centre weight, and per pair its offset and weight, split by
// where the pair's coordinates are made.
struct ParsedShaders {
    int coordinateCount = 0;
    double centreWeight = 0;
    std::vector<Pair> varyingPairs, computedPairs;
};

// Reads the numbers back out of the generated source by regular expression, so the patterns must
// follow the generator's spelling and spacing. Text that does not match leaves the counts at zero,
// which the caller's size checks report.
ParsedShaders parse(const std::string& vertex, const std::string& fragment) {
    ParsedShaders parsed;
    std::smatch m;
    std::regex declaration(R"(varying vec2 blurCoordinates\[(\d+)\];)");
    if (std::regex_search(vertex, m, declaration)) parsed.coordinateCount = std::stoi(m[1]);

    // Vertex: entry 2k + 1 at +offset, entry 2k + 2 at -offset.
    std::vector<double> offsets;
    // Only entries with a sign and an offset match, so entry 0, the centre, adds nothing to the
    // offsets.
    std::regex entry(R"(blurCoordinates\[(\d+)\] = inputTextureCoordinate\.xy ([+-]) singleStepOffset \* ([0-9.]+);)");
    for (auto it = std::sregex_iterator(vertex.begin(), vertex.end(), entry); it != std::sregex_iterator(); ++it) {
        const int index = std::stoi((*it)[1]);
        const double value = std::stod((*it)[3]);
        EXPECT_EQ((*it)[2], index % 2 == 1 ? "+" : "-") << "entry " << index;
        // The odd entry opens a pair and stores its offset; the even one must repeat that number
        // on the opposite side. This relies on the odd entry being written before its partner.
        if (index % 2 == 1) offsets.push_back(value);
        else EXPECT_EQ(value, offsets.back()) << "entry " << index;
    }
    // Fragment: the weights of the varying entries, then the computed pairs.
    std::vector<double> weights;
    std::regex read(R"(texture2D\(inputImageTexture, blurCoordinates\[(\d+)\]\) \* ([0-9.]+);)");
    // Weights are kept for odd entries, one per pair, so that they line up with the offsets
    // gathered from the vertex shader.
    for (auto it = std::sregex_iterator(fragment.begin(), fragment.end(), read); it != std::sregex_iterator(); ++it) {
        const int index = std::stoi((*it)[1]);
        if (index == 0) parsed.centreWeight = std::stod((*it)[2]);
        else if (index % 2 == 1) weights.push_back(std::stod((*it)[2]));
    }
    // Entry k of both lists describes the same pair. With at(), too few weights throw and fail the
    // test instead of reading past the end.
    for (std::size_t k = 0; k < offsets.size(); ++k) parsed.varyingPairs.push_back({offsets[k], weights.at(k)});
    std::regex computed(
        R"(blurCoordinates\[0\] ([+-]) singleStepOffset \* ([0-9.]+)\) \* ([0-9.]+);)");
    // These reads are worked out from the centre coordinate in the fragment shader. The pattern
    // above cannot match them, because it wants the closing bracket right after the index.
    for (auto it = std::sregex_iterator(fragment.begin(), fragment.end(), computed); it != std::sregex_iterator();
         ++it) {
        // Each pair appears with a plus and a minus read; taking the plus one counts it once.
        if ((*it)[1] == "+") parsed.computedPairs.push_back({std::stod((*it)[2]), std::stod((*it)[3])});
    }
    return parsed;
}

// ---- A CPU model of the passes ----

struct Image {
    int width, height;
    std::vector<double> values;  // 4 channels, 0-255
    // Coordinates outside the image fall back to the nearest border texel, which is clamping to
    // the edge. The callers can therefore pass positions left of 0 or beyond the last column.
    double at(int x, int y, int c) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return values[(y * width + x) * 4 + c];
    }
};

// Channels are stored in the order r, g, b, a, row by row; at() and worstDifference() depend on
// that order.
Image fromBitmap(const Bitmap& bitmap) {
    Image image{bitmap.width(), bitmap.height(), {}};
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const Pixel p = pixelOf(bitmap, x, y);
            image.values.insert(image.values.end(), {double(p.r), double(p.g), double(p.b), double(p.a)});
        }
    }
    return image;
}

// The texture read at texel position (px, py) (texel centres at whole numbers), linear filtering
// and clamping to the edge, as the framebuffer textures are set up.
std::array<double, 4> sampleLinear(const Image& image, double px, double py) {
    // Floor, not a plain cast, keeps the fractions between 0 and 1 for negative positions: px =
    // -0.25 gives x0 = -1 and fx = 0.75, where a cast would give x0 = 0 and fx = -0.25.
    const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
    const double fx = px - x0, fy = py - y0;
    std::array<double, 4> out{};
    for (int c = 0; c < 4; ++c) {
        const double top = image.at(x0, y0, c) * (1 - fx) + image.at(x0 + 1, y0, c) * fx;
        const double bottom = image.at(x0, y0 + 1, c) * (1 - fx) + image.at(x0 + 1, y0 + 1, c) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
    return out;
}

// One pass over every pixel; the result is stored in 8 bits, as the framebuffer does.
template <class Kernel>
Image pass(const Image& input, Kernel kernel) {
    Image output{input.width, input.height, {}};
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const auto colour = kernel(x, y);
            // The values stay doubles but are whole numbers from 0 to 255, so a second pass reads
            // what an 8-bit texture would hold. Keeping fractions here would let the model drift
            // from the rendered result.
            for (double v : colour) output.values.push_back(std::round(std::clamp(v, 0.0, 255.0)));
        }
    }
    return output;
}

// The linear-sampling Gaussian: a vertical pass, then a horizontal one, taps spaced by spacing.
Image gaussianModel(const Image& input, unsigned radius, double sigma, double spacing) {
    const auto w = gaussianWeights(radius, sigma);
    const auto pairs = expectedPairs(radius, sigma);
    // Builds one pass along the unit step (dx, dy); the two directions share the same weights and
    // pairs.
    auto oneAxis = [&](const Image& image, double dx, double dy) {
        return pass(image, [&](int x, int y) {
            std::array<double, 4> sum{};
            const auto centre = sampleLinear(image, x, y);
            for (int c = 0; c < 4; ++c) sum[c] = centre[c] * w[0];
            for (const Pair& p : pairs) {
                // The spacing stretches the pair offset itself, as the shader does by scaling its
                // step. At spacing 2 an offset of 1.407 is read 2.81 texels away, where it is no
                // longer the exact merge of two taps, so the model follows the reads and not the
                // ideal Gaussian.
                const double d = p.offset * spacing;
                const auto plus = sampleLinear(image, x + dx * d, y + dy * d);
                const auto minus = sampleLinear(image, x - dx * d, y - dy * d);
                for (int c = 0; c < 4; ++c) sum[c] += (plus[c] + minus[c]) * p.weight;
            }
            return sum;
        });
    };
    // The inner call runs first, so the vertical pass is rounded to whole levels before the
    // horizontal one reads it. Swapping the two could change the last level.
    return oneAxis(oneAxis(input, 0, 1), 1, 0);
}

// The bilateral taps of one pass along (dx, dy).
Image bilateralPass(const Image& image, int quality, double factor, double spacing, int dx, int dy) {
    const double base[9] = {0.05, 0.09, 0.12, 0.15, 0.18, 0.15, 0.12, 0.09, 0.05};
    return pass(image, [&](int x, int y) {
        const auto centre = sampleLinear(image, x, y);
        std::array<double, 4> sum{};
        // The centre is at distance zero from itself, so its full 0.18 goes into the total before
        // the loop, which skips reach 0. It also keeps the total from reaching zero when the other
        // taps are rejected.
        double total = 0.18;
        for (int c = 0; c < 4; ++c) sum[c] = centre[c] * 0.18;
        for (int i = 0; i < 9; ++i) {
            const int reach = std::abs(i - 4);
            // Quality sets how far the taps go: 0 uses reach 1 (three taps with the centre), 1
            // adds reach 2 (five taps), and 2 uses the full nine.
            if (reach == 0 || (reach == 2 && quality < 1) || (reach > 2 && quality < 2)) continue;
            const auto tap = sampleLinear(image, x + dx * (i - 4) * spacing, y + dy * (i - 4) * spacing);
            double distance = 0;
            // The colour distance is taken over four channels on a 0 to 1 scale, alpha included.
            for (int c = 0; c < 4; ++c) distance += std::pow((tap[c] - centre[c]) / 255.0, 2);
            // A tap loses weight in proportion to its colour distance and drops out once distance
            // times factor reaches 1. With factor 12.5 that happens at a distance of 0.08, about
            // 20 levels in a single channel.
            const double weight = base[i] * (1 - std::min(std::sqrt(distance) * factor, 1.0));
            total += weight;
            for (int c = 0; c < 4; ++c) sum[c] += tap[c] * weight;
        }
        // Rejected taps lower the total, so dividing by it keeps the brightness whatever share of
        // the taps was used.
        for (double& v : sum) v /= total;
        return sum;
    });
}

int worstDifference(const Image& model, const Bitmap& bitmap) {
    int worst = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const Pixel p = pixelOf(bitmap, x, y);
            const int actual[4] = {p.r, p.g, p.b, p.a};
            // The cast loses nothing, because pass() has already rounded the model to whole
            // levels.
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(actual[c] - int(model.at(x, y, c))));
        }
    }
    return worst;
}

// A smooth gradient with a hard vertical edge, so that both smoothing and edge keeping show.
std::shared_ptr<Bitmap> gradientWithEdge(int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto blue = static_cast<std::uint8_t>(x < width / 2 ? 40 : 200);
            // The bytes go in as blue, green, red, alpha. Green and red stay within a byte up to a
            // height of 66 and a width of 83; larger images would wrap and add edges of their own.
            bytes.insert(bytes.end(), {blue, static_cast<std::uint8_t>(60 + 3 * y), static_cast<std::uint8_t>(90 + 2 * x), 255});
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(filter);
    return captureFrame(*filter, *source);
}

}  // namespace

// ---- Shader text ----

TEST(RastelGaussianBlurFilterTest, GeneratedShadersCarryTheFormulasWeightsAndOffsets) {
    struct Case {
        unsigned radius;
        float sigma;
        int varyingPairs, computedPairs;
    };
    // A radius gives radius / 2 pairs, of which up to seven travel as varyings and the rest are
    // computed in the fragment shader. Radius 14 just fills the seven; radius 36 has 18 pairs, so
    // 11 are computed.
    const Case cases[] = {{4, 2.0f, 2, 0}, {4, 1.0f, 2, 0}, {12, 5.0f, 6, 0}, {14, 6.0f, 7, 0}, {36, 20.0f, 7, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", sigma " << c.sigma);
        const auto parsed = parse(RastelGaussianBlurFilter::vertexShaderForOptimizedBlurOfRadius_sigma(c.radius, c.sigma),
                                  RastelGaussianBlurFilter::fragmentShaderForOptimizedBlurOfRadius_sigma(c.radius, c.sigma));
        // One coordinate for the centre and two for each varying pair, so seven pairs need 15.
        EXPECT_EQ(parsed.coordinateCount, 1 + 2 * c.varyingPairs);
        // These two checks stop the test on a mismatch, because the loop below indexes both lists
        // by the expected number of pairs.
        ASSERT_EQ(parsed.varyingPairs.size(), static_cast<std::size_t>(c.varyingPairs));
        ASSERT_EQ(parsed.computedPairs.size(), static_cast<std::size_t>(c.computedPairs));

        // Six decimals are written: half a unit of the last place, plus the single-precision
        // rounding of the generator (relative 1e-7, so it grows with the offset).
        const auto expected = expectedPairs(c.radius, c.sigma);
        EXPECT_NEAR(parsed.centreWeight, gaussianWeights(c.radius, c.sigma)[0], 1e-6);
        double total = parsed.centreWeight;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // The varying pairs are the ones nearest the centre and the computed ones carry on
            // outwards, so together they run in the order of the expected list.
            const Pair actual = k < parsed.varyingPairs.size() ? parsed.varyingPairs[k]
                                                               : parsed.computedPairs[k - parsed.varyingPairs.size()];
            // The last pair of radius 36 merges taps 35 and 36, so its offset lies between them
            // and its tolerance is about 8e-6, against about 1.3e-6 for the first pair.
            EXPECT_NEAR(actual.offset, expected[k].offset, 1e-6 + 2e-7 * expected[k].offset) << "pair " << k;
            EXPECT_NEAR(actual.weight, expected[k].weight, 1e-6) << "pair " << k;
            total += 2 * actual.weight;
        }
        // The weights of both sides add up to one: the blur keeps brightness.
        EXPECT_NEAR(total, 1.0, 1e-4);
    }

    // The worked example: radius 4, sigma 2.
    const auto example = parse(RastelGaussianBlurFilter::vertexShaderForOptimizedBlurOfRadius_sigma(4, 2.0f),
                               RastelGaussianBlurFilter::fragmentShaderForOptimizedBlurOfRadius_sigma(4, 2.0f));
    // Exact comparison works here because both sides are the same six printed decimals turned into
    // a double; a change in the last digit fails.
    EXPECT_DOUBLE_EQ(example.centreWeight, 0.204164);
    EXPECT_DOUBLE_EQ(example.varyingPairs.at(0).offset, 1.407333);
    EXPECT_DOUBLE_EQ(example.varyingPairs.at(0).weight, 0.304005);
    EXPECT_DOUBLE_EQ(example.varyingPairs.at(1).offset, 3.294215);
    EXPECT_DOUBLE_EQ(example.varyingPairs.at(1).weight, 0.093913);

    // Radius 0 is the pass-through pair.
    EXPECT_EQ(RastelGaussianBlurFilter::vertexShaderForOptimizedBlurOfRadius_sigma(0, 0.0f), kRastelVertexShaderString);
    EXPECT_EQ(RastelGaussianBlurFilter::fragmentShaderForOptimizedBlurOfRadius_sigma(0, 0.0f),
              kRastelPassthroughFragmentShaderString);
}

TEST(RastelGaussianBlurFilterTest, SampleRadiusFollowsThe256thRule) {
    // The expected values fit the distance at which the Gaussian density falls to 1/256, cut to a
    // whole number and raised to the next even one if odd: radius 2 gives 5.6, then 5, then 6. At
    // 103 the peak itself, about 1/258, is already below the limit, so the result is 0.
    const std::pair<float, unsigned> table[] = {{0, 0},   {1, 4},   {2, 6},   {3, 8},   {4, 10},  {5, 12},
                                                {6, 14},  {8, 18},  {12, 24}, {20, 36}, {102, 6},  {103, 0},
                                                {500, 0}};
    for (const auto& [radius, expected] : table) {
        EXPECT_EQ(RastelGaussianBlurFilter::sampleRadiusForBlurRadiusInPixels(radius), expected) << "radius " << radius;
    }
}

TEST(RastelGaussianBlurFilterTest, TexelOffsetsFollowSizeSpacingAndRotation) {
    auto blur = RastelMake<RastelGaussianBlurFilter>();
    RastelRunOnProcessingQueueSync([&] { blur->setInputSize_atIndex({640, 480}, 0); });
    EXPECT_FLOAT_EQ(blur->verticalPassTexelWidthOffsetValue(), 0.0f);
    EXPECT_FLOAT_EQ(blur->verticalPassTexelHeightOffsetValue(), 1.0f / 480);
    EXPECT_FLOAT_EQ(blur->horizontalPassTexelWidthOffsetValue(), 1.0f / 640);
    EXPECT_FLOAT_EQ(blur->horizontalPassTexelHeightOffsetValue(), 0.0f);

    // Counter-clockwise: the vertical pass steps along the input's other axis, still by 1/480.
    RastelRunOnProcessingQueueSync([&] {
        blur->setInputRotation_atIndex(kRastelRotateCounterClockwise, 0);
        blur->setInputSize_atIndex({480, 640}, 0);
    });
    EXPECT_FLOAT_EQ(blur->verticalPassTexelWidthOffsetValue(), 1.0f / 480);
    EXPECT_FLOAT_EQ(blur->verticalPassTexelHeightOffsetValue(), 0.0f);

    auto spaced = RastelMake<RastelGaussianBlurFilter>();
    RastelRunOnProcessingQueueSync([&] { spaced->setInputSize_atIndex({400, 300}, 0); });
    // The multiplier is set after the size, so the offsets have to follow a change made once the
    // size is known.
    spaced->setTexelSpacingMultiplier(2.0f);
    EXPECT_FLOAT_EQ(spaced->verticalPassTexelHeightOffsetValue(), 2.0f / 300);
    EXPECT_FLOAT_EQ(spaced->horizontalPassTexelWidthOffsetValue(), 2.0f / 400);
}

TEST(RastelGaussianBlurFilterTest, RadiusIsKeptWholeAndPassesAboveOneAreRefused) {
    auto blur = RastelMake<RastelGaussianBlurFilter>();
    // The value is rounded to a whole pixel count: 2.4 becomes 2 and 0.4 becomes 0, which the
    // pass-through test below uses to switch the blur off.
    blur->setBlurRadiusInPixels(2.4f);
    EXPECT_EQ(blur->blurRadiusInPixels(), 2.0f);
    blur->setBlurRadiusInPixels(0.4f);
    EXPECT_EQ(blur->blurRadiusInPixels(), 0.0f);
    blur->setBlurPasses(1);
    // A request for three passes leaves the count at 1.
    blur->setBlurPasses(3);
    EXPECT_EQ(blur->blurPasses(), 1u);
}

// ---- Through the context ----

class RastelBlurRenderTest : public ::testing::Test {
protected:
    // The skip sits in the fixture, so it covers just the tests that render; the plain tests above
    // are not held back by it.
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

// Tolerance 2: the model rounds where the framebuffers do, but the driver's linear filtering
// weighs texels with its own fixed-point fractions.
TEST_F(RastelBlurRenderTest, GaussianMatchesTheModelOfItsTaps) {
    struct Case {
        const char* name;
        float radius;  // 0: the filter as made
        float spacing;
        unsigned sampleRadius;
        double sigma;
    };
    // The sample radii for 1, 3 and 8 repeat the table of the rule test. A filter as made samples
    // 4 texels at sigma 2, while the rule would give 6 for a radius of 2, so the first case must
    // leave the setter alone. Radius 8 has 9 pairs, two more than the varyings hold.
    const Case cases[] = {
        {"as made (radius 4, sigma 2)", 0, 1, 4, 2},
        {"radius 1, spacing 2", 1, 2, 4, 1},
        {"radius 3", 3, 1, 8, 3},
        {"radius 8, pairs beyond the varyings", 8, 1, 18, 8},
    };
    auto card = makeTestCard(17, 13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto blur = RastelMake<RastelGaussianBlurFilter>();
        if (c.radius > 0) blur->setBlurRadiusInPixels(c.radius);
        blur->setTexelSpacingMultiplier(c.spacing);
        ASSERT_TRUE(blur->program());
        const auto image = render(blur, card);
        ASSERT_TRUE(image);
        const Image model = gaussianModel(fromBitmap(*card), c.sampleRadius, c.sigma, c.spacing);
        EXPECT_LE(worstDifference(model, *image), 2);
        // A real blur happened.
        EXPECT_GT(maxDifference(*image, *card), 10);
    }
}

TEST_F(RastelBlurRenderTest, PassThroughRadiusAndRotatedInputKeepEveryPixel) {
    auto blur = RastelMake<RastelGaussianBlurFilter>();
    blur->setBlurRadiusInPixels(0.4f);
    auto card = makeTestCard(6, 4);
    auto source = RastelMake<TestImageSource>(card);
    source->addTarget(blur);
    RastelRunOnProcessingQueueSync([&] { blur->setInputRotation_atIndex(kRastelRotateClockwise, 0); });
    const auto image = captureFrame(*blur, *source);
    ASSERT_TRUE(image);
    // The first pass turns the frame, the second copies it as it is.
    ASSERT_EQ(image->width(), 4);
    ASSERT_EQ(image->height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The card has four rows, so 3 - x counts up from its last one: output (0, 0) reads
            // card (0, 3), the bottom left corner, and output (3, 5) reads card (5, 0), the top
            // right.
            const Pixel expected = pixelOf(*card, y, 3 - x);  // clockwise: output (x, y) reads (y, 1 - x)
            const Pixel actual = pixelOf(*image, x, y);
            EXPECT_EQ(expected.r, actual.r) << x << "," << y;
            EXPECT_EQ(expected.b, actual.b) << x << "," << y;
        }
    }
}

TEST_F(RastelBlurRenderTest, BilateralMatchesTheModelAndKeepsEdges) {
    struct Case {
        int quality;
        float factor, spacing;
    };
    const Case cases[] = {{0, 12.5f, 1}, {1, 12.5f, 1}, {2, 12.5f, 1}, {2, 4.0f, 2}};
    auto input = gradientWithEdge(16, 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "quality " << c.quality << ", factor " << c.factor);
        auto bilateral = RastelMake<RastelBilateralFilter>(c.quality);
        EXPECT_FLOAT_EQ(bilateral->texelSpacingMultiplier(), 1.8f);
        // Replaces the default of 1.8 with a whole spacing, so that the taps land on texel centres
        // and the driver's filtering fractions matter little.
        bilateral->setTexelSpacingMultiplier(c.spacing);
        bilateral->setDistanceNormalizationFactor(c.factor);
        const auto image = render(bilateral, input);
        ASSERT_TRUE(image);
        const Image first = bilateralPass(fromBitmap(*input), c.quality, c.factor, c.spacing, 0, 1);
        const Image model = bilateralPass(first, c.quality, c.factor, c.spacing, 1, 0);
        EXPECT_LE(worstDifference(model, *image), 2);
        // The blue edge between columns 7 and 8 stays sharp.
        EXPECT_EQ(pixelOf(*image, 7, 6).b, 40);
        EXPECT_EQ(pixelOf(*image, 8, 6).b, 200);
    }

    // A uniform colour passes unchanged at any quality.
    auto flat = makeSolid(9, 7, 120, 30, 200);
    for (int quality = 0; quality < 3; ++quality) {
        const auto image = render(RastelMake<RastelBilateralFilter>(quality), flat);
        ASSERT_TRUE(image);
        EXPECT_LE(maxDifference(*image, *flat), 1) << "quality " << quality;
    }
}
