// The colour adjustment filters through the real context, against CPU computations of their
// formulas; the crop filter's sizes and coordinates; the HSB matrix's algebra.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "GpuTestSupport.h"
#include "gpu/RastelColorMatrixFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelContrastFilter.h"
#include "gpu/RastelCropFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelHSBFilter.h"
#include "gpu/RastelLevelsFilter.h"
#include "gpu/RastelLuminanceRangeFilter.h"
#include "gpu/RastelRGBFilter.h"
#include "gpu/RastelSaturationFilter.h"
#include "gpu/RastelVignetteFilter.h"

using namespace gputest;

namespace {

// A colour in 0-1 and the texture coordinate of its pixel centre.
struct Colour {
    // Channels are not held to 0-1. A formula may return 1.13 or -0.17, and toByte clamps when the
    // colour is compared, as the 8-bit framebuffer does when the shader writes.
    double r, g, b, a;
};
using Formula = std::function<Colour(Colour, double s, double t)>;

double mixd(double a, double b, double t) { return a + (b - a) * t; }
// The Hermite step of GLSL's smoothstep. With edges 0.3 and 0.75, x = 0.525 gives t = 0.5 and the
// result 0.5. The edges must differ, because their difference is the divisor.
double smoothstepd(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
double luminance(Colour c) { return 0.2125 * c.r + 0.7154 * c.g + 0.0721 * c.b; }

// Clamping comes before scaling, so 1.2 becomes 255 and negative values become 0. lround takes
// halves away from zero: 0.5 is 127.5 and becomes 128.
int toByte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The largest channel difference between the filter's output and the formula over the card.
int worstAgainstFormula(const Bitmap& input, const Bitmap& output, const Formula& formula) {
    int worst = 0;
    // Walks the input's size and reads the output at the same positions, so the output must be at
    // least that large. Alpha counts towards the worst difference too.
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x) {
            const Pixel p = pixelOf(input, x, y), q = pixelOf(output, x, y);
            // Half a pixel is added because a fragment is shaded at its centre: column 0 of a
            // 12-wide card has s = 0.5 / 12, about 0.042. Row 0 of the bitmap corresponds to t
            // near 0.
            const Colour expected = formula({p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0},
                                            (x + 0.5) / input.width(), (y + 0.5) / input.height());
            worst = std::max({worst, std::abs(toByte(expected.r) - q.r), std::abs(toByte(expected.g) - q.g),
                              std::abs(toByte(expected.b) - q.b), std::abs(toByte(expected.a) - q.a)});
        }
    }
    return worst;
}

class RastelColorFiltersTest : public ::testing::Test {
protected:
    // The check sits in SetUp so that a skip is decided before a test body touches the context.
    void SetUp() override { SKIP_WITHOUT_GL(); }

    // Builds a new source for each call and attaches the filter as its target before capturing, so
    // that the captured frame has passed through the filter. The result may be null, so callers
    // assert on it before dereferencing.
    std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> input) {
        auto source = RastelMake<TestImageSource>(std::move(input));
        source->addTarget(filter);
        return captureFrame(*filter, *source);
    }
};

}  // namespace

// Every formula is evaluated in double precision; the shader computes in single precision and
// the framebuffer rounds to 8 bits, so one step of 255 is allowed.
TEST_F(RastelColorFiltersTest, OnePassFiltersMatchTheirFormulas) {
    // make is a factory rather than a finished filter, so building the table creates no filters.
    // Each one is created when the loop reaches its case, and no settings carry over from one case
    // to the next.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RastelFilter>()> make;
        Formula formula;
    };
    const Case cases[] = {
        {"exposure 0.5",
         [] {
             auto f = RastelMake<RastelExposureFilter>();
             f->setExposure(0.5f);
             return f;
         },
         [](Colour c, double, double) {
             // Exposure is in stops, a factor of two to its power. At 0.5 the factor is about
             // 1.414, so a channel of 0.8 becomes 1.13 and also exercises the clamp at white.
             const double k = std::pow(2.0, 0.5);
             return Colour{c.r * k, c.g * k, c.b * k, c.a};
         }},
        {"exposure -1 halves",
         [] {
             auto f = RastelMake<RastelExposureFilter>();
             f->setExposure(-1.0f);
             return f;
         },
         [](Colour c, double, double) { return Colour{c.r / 2, c.g / 2, c.b / 2, c.a}; }},
        {"contrast 1.5",
         [] {
             auto f = RastelMake<RastelContrastFilter>();
             f->setContrast(1.5f);
             return f;
         },
         [](Colour c, double, double) {
             // Mid-grey is the fixed point: 0.5 stays, 0.2 drops to 0.05, and 0.9 rises to 1.1 and
             // clamps to white.
             return Colour{(c.r - 0.5) * 1.5 + 0.5, (c.g - 0.5) * 1.5 + 0.5, (c.b - 0.5) * 1.5 + 0.5, c.a};
         }},
        {"negative contrast inverts around mid-grey",
         [] {
             auto f = RastelMake<RastelContrastFilter>();
             // With a factor of -1, (c - 0.5) * -1 + 0.5 reduces to 1 - c, the plain inversion the
             // formula below states.
             f->setContrast(-1.0f);
             return f;
         },
         [](Colour c, double, double) { return Colour{1 - c.r, 1 - c.g, 1 - c.b, c.a}; }},
        {"saturation 0 is the luminance grey",
         [] {
             auto f = RastelMake<RastelSaturationFilter>();
             f->setSaturation(0.0f);
             return f;
         },
         [](Colour c, double, double) {
             const double l = luminance(c);
             return Colour{l, l, l, c.a};
         }},
        {"saturation 1.8",
         [] {
             auto f = RastelMake<RastelSaturationFilter>();
             f->setSaturation(1.8f);
             return f;
         },
         [](Colour c, double, double) {
             const double l = luminance(c);
             // Above 1 the mix runs past the original colour, away from its grey. Pure red has
             // luminance 0.2125, so its green channel becomes 0.2125 - 0.2125 * 1.8 = -0.17 and
             // clamps to 0.
             return Colour{mixd(l, c.r, 1.8), mixd(l, c.g, 1.8), mixd(l, c.b, 1.8), c.a};
         }},
        {"rgb multipliers",
         [] {
             auto f = RastelMake<RastelRGBFilter>();
             f->setRed(0.5f);
             f->setGreen(1.2f);
             f->setBlue(0.0f);
             return f;
         },
         [](Colour c, double, double) { return Colour{c.r * 0.5, c.g * 1.2, 0.0, c.a}; }},
        {"levels 0.2-0.8 on all channels",
         [] {
             auto f = RastelMake<RastelLevelsFilter>();
             f->setMin_gamma_max(0.2f, 1.0f, 0.8f);
             return f;
         },
         [](Colour c, double, double) {
             // Input 0.2 maps to 0 and 0.8 to 1, with clamping on both sides: 0.5 gives 0.3 / 0.6
             // = 0.5, while 0.1 gives 0.
             auto v = [](double x) { return std::min(std::max(x - 0.2, 0.0) / 0.6, 1.0); };
             return Colour{v(c.r), v(c.g), v(c.b), c.a};
         }},
        {"levels on red only, gamma 2, output 0.1-0.9",
         [] {
             auto f = RastelMake<RastelLevelsFilter>();
             // The arguments run input minimum, gamma, input maximum, output minimum, output
             // maximum. Green and blue must come through untouched.
             f->setRedMin_gamma_max_minOut_maxOut(0.1f, 2.0f, 0.9f, 0.1f, 0.9f);
             return f;
         },
         [](Colour c, double, double) {
             const double v = std::min(std::max(c.r - 0.1, 0.0) / 0.8, 1.0);
             // Gamma enters as its reciprocal, hence the power 0.5 for gamma 2, and the output
             // range is applied last. Red 0.3 gives v = 0.25, then 0.5, then 0.1 + 0.8 * 0.5 =
             // 0.5. Red below 0.1 ends at 0.1, not at 0.
             return Colour{0.1 + 0.8 * std::pow(v, 0.5), c.g, c.b, c.a};
         }},
        {"colour matrix rows pick channels, intensity 0.5 averages",
         [] {
             auto f = RastelMake<RastelColorMatrixFilter>();
             // r' = g, g' = b, b' = r: row one is the dot product giving red.
             f->setColorMatrix(GPUMatrix4x4{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}});
             // Intensity mixes the original with the matrix result, so at 0.5 the new red is half
             // the old red plus half the green.
             f->setIntensity(0.5f);
             return f;
         },
         [](Colour c, double, double) { return Colour{(c.g + c.r) / 2, (c.b + c.g) / 2, (c.r + c.b) / 2, c.a}; }},
        {"hsb saturation 0 is the 0.3/0.59/0.11 grey, brightness 0.5 halves it",
         [] {
             auto f = RastelMake<RastelHSBFilter>();
             f->adjustSaturation(0.0f);
             f->adjustBrightness(0.5f);
             return f;
         },
         [](Colour c, double, double) {
             // Both adjustments act through one matrix: the grey is formed and then halved. Pure
             // red becomes 0.5 * 0.3 = 0.15 in all three channels.
             const double l = 0.5 * (0.3 * c.r + 0.59 * c.g + 0.11 * c.b);
             return Colour{l, l, l, c.a};
         }},
        {"luminance range pulls towards mid-grey",
         [] { return RastelMake<RastelLuminanceRangeFilter>(); },
         [](Colour c, double, double) {
             // One shift is added to all three channels, so the differences between them survive
             // until clamping. White has luminance 1, so its shift is -0.5 * 0.6 = -0.3 and it
             // lands on 0.7.
             const double shift = (0.5 - luminance(c)) * 0.6;
             return Colour{c.r + shift, c.g + shift, c.b + shift, c.a};
         }},
        {"vignette with its defaults",
         [] { return RastelMake<RastelVignetteFilter>(); },
         [](Colour c, double s, double t) {
             // Distance is measured in texture coordinates without correcting for the aspect
             // ratio, so on the 12 by 8 card the vignette is an ellipse. A corner pixel lies about
             // 0.63 from the centre and is mixed roughly 83 percent towards black.
             const double p = smoothstepd(0.3, 0.75, std::hypot(s - 0.5, t - 0.5));
             return Colour{mixd(c.r, 0, p), mixd(c.g, 0, p), mixd(c.b, 0, p), c.a};
         }},
        {"vignette towards white, half weight, off centre",
         [] {
             auto f = RastelMake<RastelVignetteFilter>();
             f->setVignetteColor({1, 1, 1});
             f->setVignetteWeight(0.5f);
             f->setVignetteCenter({0.25f, 0.75f});
             f->setVignetteStart(0.1f);
             f->setVignetteEnd(0.6f);
             return f;
         },
         [](Colour c, double s, double t) {
             // The weight scales the finished step, so even beyond the end radius a channel goes
             // only halfway to white: 0.2 becomes 0.6. With t = 0.75 as the centre, a vertically
             // mirrored coordinate would show up, which the centred case cannot reveal.
             const double p = 0.5 * smoothstepd(0.1, 0.6, std::hypot(s - 0.25, t - 0.75));
             return Colour{mixd(c.r, 1, p), mixd(c.g, 1, p), mixd(c.b, 1, p), c.a};
         }},
    };
    // One card serves all cases. Its unequal sides make swapped axes visible in the vignette
    // cases, which depend on position.
    auto card = makeTestCard(12, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = render(c.make(), card);
        ASSERT_TRUE(image);
        EXPECT_LE(worstAgainstFormula(*card, *image, c.formula), 1);
    }
}

// Renders filters on which no setter has been called. The luminance range and vignette filters are
// left out because their defaults change the picture, as their cases above show.
TEST_F(RastelColorFiltersTest, DefaultsAreIdentities) {
    const std::function<std::shared_ptr<RastelFilter>()> makers[] = {
        [] { return RastelMake<RastelExposureFilter>(); },    [] { return RastelMake<RastelContrastFilter>(); },
        [] { return RastelMake<RastelSaturationFilter>(); },  [] { return RastelMake<RastelRGBFilter>(); },
        [] { return RastelMake<RastelLevelsFilter>(); },      [] { return RastelMake<RastelColorMatrixFilter>(); },
        [] { return RastelMake<RastelHSBFilter>(); },         [] { return RastelMake<RastelCropFilter>(); },
    };
    auto card = makeTestCard(9, 7);
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        // The makers carry no names, so a failure is reported by position in the table, counted
        // from 0: filter 4 is the levels filter. Reordering the table changes what the number
        // refers to.
        SCOPED_TRACE(::testing::Message() << "filter " << i);
        const auto image = render(makers[i](), card);
        ASSERT_TRUE(image);
        EXPECT_LE(maxDifference(*image, *card), 1);
    }
}

// ---- HSB matrix algebra ----

namespace {

// Treats the colour as a row vector: m[0][1] is what red contributes to green, and row 3 is added
// as an offset. This is the transpose of the colour matrix filter's layout, where a row is the dot
// product for one output. Results are not clamped.
std::array<double, 3> times(const RastelHSBFilter::Matrix& m, std::array<double, 3> c) {
    std::array<double, 3> out{};
    for (int column = 0; column < 3; ++column) {
        out[column] = c[0] * m[0][column] + c[1] * m[1][column] + c[2] * m[2][column] + m[3][column];
    }
    return out;
}

double matrixDistanceFromIdentity(const RastelHSBFilter::Matrix& m) {
    double worst = 0;
    for (int row = 0; row < 4; ++row) {
        // The comparison row == column counts as 1 or 0, which is the identity's entry at that
        // place. All sixteen entries are checked, so a stray offset in the last row is noticed as
        // well.
        for (int column = 0; column < 4; ++column) worst = std::max(worst, std::abs(double(m[row][column]) - (row == column)));
    }
    return worst;
}

}  // namespace

TEST(RastelHSBFilterTest, OperationsAccumulateInCallOrderAndResetClears) {
    auto hsb = RastelMake<RastelHSBFilter>();
    hsb->rotateHue(0.0f);
    EXPECT_LT(matrixDistanceFromIdentity(hsb->matrix()), 1e-5);

    // The pair cancels, 0.5 * 2 = 1, only if the second call multiplies onto the first. Were it to
    // replace the matrix, the diagonal would hold 2 and the distance would be 1.
    hsb->adjustBrightness(0.5f);
    hsb->adjustBrightness(2.0f);
    EXPECT_LT(matrixDistanceFromIdentity(hsb->matrix()), 1e-6);

    // Three turns of 120 degrees, and a full turn, come back round.
    for (int i = 0; i < 3; ++i) hsb->rotateHue(120.0f);
    // The turns add up to 360 degrees without a reset in between. The bound is looser than for the
    // single zero turn, since rounding builds up over several matrix products.
    EXPECT_LT(matrixDistanceFromIdentity(hsb->matrix()), 1e-4);
    hsb->rotateHue(360.0f);
    EXPECT_LT(matrixDistanceFromIdentity(hsb->matrix()), 1e-4);

    // A hue turn keeps greys grey and keeps every colour's 0.3/0.59/0.11 luminance.
    hsb->reset();
    // 77 degrees is not a multiple of 120, so the checks below cannot be met by a mere exchange of
    // channels.
    hsb->rotateHue(77.0f);
    const auto grey = times(hsb->matrix(), {0.4, 0.4, 0.4});
    EXPECT_NEAR(grey[0], 0.4, 1e-4);
    EXPECT_NEAR(grey[2], 0.4, 1e-4);
    const std::array<double, 3> orange{0.9, 0.5, 0.1};
    const auto turned = times(hsb->matrix(), orange);
    // The expected luminance is 0.27 + 0.295 + 0.011 = 0.576.
    EXPECT_NEAR(0.3 * turned[0] + 0.59 * turned[1] + 0.11 * turned[2], 0.3 * 0.9 + 0.59 * 0.5 + 0.11 * 0.1, 1e-4);
    // An unchanged matrix would pass both the grey and the luminance checks, so this makes sure
    // that the hue really moved.
    EXPECT_GT(std::abs(turned[0] - orange[0]), 0.1);

    hsb->reset();
    // Exact equality is intended: reset has to leave a true identity, not one reached by undoing
    // earlier operations with rounding.
    EXPECT_EQ(matrixDistanceFromIdentity(hsb->matrix()), 0.0);
}

// ---- Crop ----

TEST(RastelCropFilterTest, WholeFrameCoordinatesAreEachRotationsOwn) {
    auto crop = RastelMake<RastelCropFilter>();
    // The same filter goes through all eight codes, so each setting must fully replace the
    // coordinates left by the one before.
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(::testing::Message() << "rotation " << code);
        // The rotation is set on the processing queue, and the call waits for it, so the
        // coordinates read below already belong to this code.
        RastelRunOnProcessingQueueSync(
            [&] { crop->setInputRotation_atIndex(static_cast<RastelRotationMode>(code), 0); });
        const GLfloat* expected = RastelFilter::textureCoordinatesForRotation(static_cast<RastelRotationMode>(code));
        // Eight entries are four vertices with an s and a t each.
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(crop->cropTextureCoordinates()[i], expected[i]) << "entry " << i;
    }
}

// The region is taken where the coordinate table puts it: for codes 0, 2, 4, 6 in the input's
// own coordinates, for codes 1, 3, 5, 7 in the clockwise-turned frame; the rotation then orients
// the result. So a mirrored camera crops the same sensor region as the plain one.
TEST_F(RastelColorFiltersTest, CropTakesTheRegionByItsCoordinateTable) {
    auto card = makeTestCard(8, 6);
    using Point = platform::graphics::Point;
    struct Case {
        const char* name;
        RastelRotationMode rotation;
        platform::graphics::Rect region;
        // Where output point (u, v), both 0-1, reads the input.
        std::function<Point(float, float)> source;
    };
    // The region sizes give whole output pixels. The centre case yields 4 by 2, and the left half
    // of the turned 6 by 8 frame yields 3 by 8. Turned clockwise, output pixel (0, 0) reads input
    // pixel (0, 5), the bottom left. The mirrored case reads the same input rows, 3 to 5, in the
    // opposite order.
    const Case cases[] = {
        // Unturned regions on whole pixels are copied rather than drawn: the same pixels.
        {"centre, unturned", kRastelNoRotation, {0.25f, 1.0f / 3.0f, 0.5f, 1.0f / 3.0f},
         [](float u, float v) { return Point{0.25f + 0.5f * u, (1 + v) / 3.0f}; }},
        {"whole frame, unturned", kRastelNoRotation, {0, 0, 1, 1}, [](float u, float v) { return Point{u, v}; }},
        {"right quarter, unturned", kRastelNoRotation, {0.75f, 0, 0.25f, 1},
         [](float u, float v) { return Point{0.75f + 0.25f * u, v}; }},
        {"whole frame turned clockwise", kRastelRotateClockwise, {0, 0, 1, 1},
         [](float u, float v) { return Point{v, 1 - u}; }},
        {"left half turned clockwise", kRastelRotateClockwise, {0, 0, 0.5f, 1},
         [](float u, float v) { return Point{v, 1 - 0.5f * u}; }},
        {"left half turned clockwise and mirrored", kRastelRotateClockwiseFlipHorizontal, {0, 0, 0.5f, 1},
         [](float u, float v) { return Point{v, 0.5f + 0.5f * u}; }},
        {"lower half, flipped", kRastelFlipVertical, {0, 0.5f, 1, 0.5f},
         [](float u, float v) { return Point{u, 1 - 0.5f * v}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto crop = RastelMake<RastelCropFilter>(c.region);
        RastelRunOnProcessingQueueSync([&] { crop->setInputRotation_atIndex(c.rotation, 0); });
        const auto image = render(crop, card);
        ASSERT_TRUE(image);
        const bool swapped = RastelRotationSwapsWidthAndHeight(c.rotation);
        // The region's fractions apply to the frame after turning, so a quarter turn exchanges the
        // card's 8 and 6 before they are multiplied.
        const float uprightWidth = swapped ? 6.0f : 8.0f, uprightHeight = swapped ? 8.0f : 6.0f;
        // The cast truncates, so a new region must cover whole pixels of the card for this
        // expectation to be meaningful. A mismatch ends the test, because the loops below map
        // pixels using these sizes.
        ASSERT_EQ(image->width(), static_cast<int>(uprightWidth * c.region.size.width));
        ASSERT_EQ(image->height(), static_cast<int>(uprightHeight * c.region.size.height));
        int worst = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                // Sampling at pixel centres keeps the truncation below away from pixel borders.
                // For the right quarter, output column 1 of 2 has u = 0.75, giving 0.9375 * 8 =
                // 7.5 and so input column 7.
                const Point point = c.source((x + 0.5f) / image->width(), (y + 0.5f) / image->height());
                const Pixel expected = pixelOf(*card, static_cast<int>(point.x * 8), static_cast<int>(point.y * 6));
                const Pixel actual = pixelOf(*image, x, y);
                worst = std::max({worst, std::abs(expected.r - actual.r), std::abs(expected.g - actual.g),
                                  std::abs(expected.b - actual.b)});
            }
        }
        EXPECT_LE(worst, 1);
    }
}

TEST_F(RastelColorFiltersTest, CropPurgesIdleFramebuffersOnlyWhenItsOutputSizeChanges) {
    auto cache = RastelContext::sharedFramebufferCache();
    auto crop = RastelMake<RastelCropFilter>(platform::graphics::Rect(0.25f, 0.25f, 0.5f, 0.5f));
    // Fetching and unlocking at once leaves a framebuffer with no holder in the cache. Its count
    // after the size is set tells whether the filter purged.
    auto idleCountAfterSize = [&](platform::graphics::Size size) {
        // One idle framebuffer in the cache, then the size.
        cache->fetchFramebufferForSize_onlyTexture({3, 3}, true)->unlock();
        RastelRunOnProcessingQueueSync([&] { crop->setInputSize_atIndex(size, 0); });
        return cache->idleFramebufferCountForTesting();
    };
    // The first size gives the filter a new output size, so the cache is emptied, including
    // anything idle from earlier tests. The exact count of 1 after the repeated size below depends
    // on that.
    EXPECT_EQ(idleCountAfterSize({640, 480}), 0u);
    RastelRunOnProcessingQueueSync([&] { EXPECT_EQ(crop->outputFrameSize(), (platform::graphics::Size{320, 240})); });
    EXPECT_EQ(idleCountAfterSize({640, 480}), 1u);

    // The whole frame of a turned input: the output is the turned size, nothing to purge.
    auto whole = RastelMake<RastelCropFilter>();
    // Starts again from an empty cache, because the previous step left an idle framebuffer that
    // would spoil the count.
    cache->purgeAllUnassignedFramebuffers();
    cache->fetchFramebufferForSize_onlyTexture({3, 3}, true)->unlock();
    RastelRunOnProcessingQueueSync([&] {
        // The rotation is set before the size so that the size is turned as it arrives, 640 by 480
        // becoming 480 by 640.
        whole->setInputRotation_atIndex(kRastelRotateClockwise, 0);
        whole->setInputSize_atIndex({640, 480}, 0);
        EXPECT_EQ(whole->outputFrameSize(), (platform::graphics::Size{480, 640}));
    });
    EXPECT_EQ(cache->idleFramebufferCountForTesting(), 1u);
}

// ---- Stages that draw nothing new ----

// Exposure 0 and a whole-frame crop hand the framebuffer they were given on undrawn; every lock
// comes back, a capture at such a stage gets the pixels, and a later exposure draws again.
TEST_F(RastelColorFiltersTest, IdentityStagesHandTheirInputOnAndGiveEveryLockBack) {
    auto card = makeTestCard(9, 7);
    auto source = RastelMake<TestImageSource>(card);
    // The test source's framebuffer counts no locks, so a drawing stage comes first.
    auto drawn = RastelMake<RastelFilter>();
    auto exposure = RastelMake<RastelExposureFilter>();
    auto crop = RastelMake<RastelCropFilter>();
    auto first = std::make_shared<RecordingTarget>();
    auto last = std::make_shared<RecordingTarget>();
    // The drawing stage feeds the first recorder directly and the second through exposure and
    // crop, so comparing the two recorders shows whether either stage in between drew.
    source->addTarget(drawn);
    drawn->addTarget(first);
    drawn->addTarget(exposure);
    exposure->addTarget(crop);
    crop->addTarget(last);
    auto cache = RastelContext::sharedFramebufferCache();

    // Repeating the frame exposes a lock that is lost or given back twice in one round and only
    // disturbs the next.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        source->processFrame();
        drainProcessingQueue();
        ASSERT_TRUE(first->lastFramebuffer && last->lastFramebuffer);
        // Compares the framebuffer objects themselves, not their pixels: a stage that drew an
        // identical copy would fail here.
        EXPECT_EQ(last->lastFramebuffer, first->lastFramebuffer);
        // The two recorders hold it when the frame reaches them; nobody does afterwards.
        EXPECT_EQ(first->locksWhenFrameArrived, 2u);
        EXPECT_EQ(last->lastFramebuffer->referenceCount(), 0u);
    }

    // A factor of one half is no longer an identity, so the exposure stage must draw into a
    // framebuffer of its own and the recorders must now differ.
    exposure->setExposure(-1.0f);
    source->processFrame();
    drainProcessingQueue();
    EXPECT_NE(last->lastFramebuffer, first->lastFramebuffer);
    EXPECT_EQ(last->lastFramebuffer->referenceCount(), 0u);

    // A capture at an identity stage keeps the frame it took, with the pixels it was given, until
    // the picture goes.
    exposure->setExposure(0.0f);
    auto captured = captureFrame(*crop, *source);
    ASSERT_TRUE(captured);
    EXPECT_LE(maxDifference(*captured, *card), 1);
    // The picture still holds the framebuffer it was captured from, which the cache counts as one
    // active capture.
    EXPECT_EQ(cache->activeImageCaptureCountForTesting(), 1u);
    captured.reset();
    // The queue is drained after the picture is dropped and before counting, so that release work
    // queued there has finished.
    drainProcessingQueue();
    EXPECT_EQ(cache->activeImageCaptureCountForTesting(), 0u);
    // One more frame confirms that the capture left the stages handing their input on, with no
    // lock outstanding.
    source->processFrame();
    drainProcessingQueue();
    EXPECT_EQ(last->lastFramebuffer, first->lastFramebuffer);
    EXPECT_EQ(last->lastFramebuffer->referenceCount(), 0u);
}
