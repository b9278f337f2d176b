// The blend family through the real context, each against a CPU computation of its formula over
// two cards whose colours and alphas all differ; the edge cases of the modes as their own table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "GpuTestSupport.h"
#include "gpu/filters/RastelAddBlendFilter.h"
#include "gpu/filters/RastelChromaKeyBlendFilter.h"
#include "gpu/filters/RastelColorBlendFilter.h"
#include "gpu/filters/RastelColorBurnBlendFilter.h"
#include "gpu/filters/RastelColorDodgeBlendFilter.h"
#include "gpu/filters/RastelDarkenBlendFilter.h"
#include "gpu/filters/RastelDifferenceBlendFilter.h"
#include "gpu/filters/RastelDissolveBlendFilter.h"
#include "gpu/filters/RastelDivideBlendFilter.h"
#include "gpu/filters/RastelExclusionBlendFilter.h"
#include "gpu/filters/RastelHardLightBlendFilter.h"
#include "gpu/filters/RastelHueBlendFilter.h"
#include "gpu/filters/RastelLightenBlendFilter.h"
#include "gpu/filters/RastelLinearBurnBlendFilter.h"
#include "gpu/filters/RastelLuminosityBlendFilter.h"
#include "gpu/filters/RastelMaskFilter.h"
#include "gpu/filters/RastelMultiplyBlendFilter.h"
#include "gpu/filters/RastelNormalBlendFilter.h"
#include "gpu/filters/RastelOverlayBlendFilter.h"
#include "gpu/filters/RastelPoissonBlendFilter.h"
#include "gpu/filters/RastelSaturationBlendFilter.h"
#include "gpu/filters/RastelScreenBlendFilter.h"
#include "gpu/filters/RastelSoftLightBlendFilter.h"
#include "gpu/filters/RastelSourceOverBlendFilter.h"
#include "gpu/filters/RastelSubtractBlendFilter.h"

using namespace gputest;

namespace rastel_blend_filters_test {

// Channels are fractions of 255, normally 0 to 1, but a formula may leave that range; toByte
// clamps them when they are compared. The order is r, g, b, a, while bitmap bytes run b, g, r, a.
struct C {
    double r, g, b, a;
};
using Blend = std::function<C(C base, C overlay)>;

// A card whose pixels differ in colour and alpha (straight, not premultiplied).
std::shared_ptr<Bitmap> card(int width, int height, int seed) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The seed only shifts the pixel number: pixel 0 of a card with seed 7 equals pixel 7
            // of one with seed 0. Two seeds therefore pair different colours and alphas at the
            // same place.
            const int n = y * width + x + seed;
            bytes.push_back(static_cast<std::uint8_t>(15 + (37 * n) % 225));   // blue
            bytes.push_back(static_cast<std::uint8_t>(15 + (53 * n + 90) % 225));  // green
            bytes.push_back(static_cast<std::uint8_t>(15 + (71 * n + 40) % 225));  // red
            // Alpha runs from 40 to 255 and the colours from 15 to 239, so no channel is 0 and
            // formulas that divide by the overlay stay finite. Pixel 0 with seed 0 is red 55,
            // green 105, blue 15, alpha 40.
            bytes.push_back(static_cast<std::uint8_t>(40 + (29 * n) % 216));   // alpha
        }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// Makes one row with a pixel per colour. Values must lie in 0 to 1, since the cast to a byte has
// no clamp; 0.5 becomes 127.5 and rounds to 128.
std::shared_ptr<Bitmap> pixels(std::initializer_list<C> colours) {
    std::vector<std::uint8_t> bytes;
    for (const C& c : colours)
        for (double v : {c.b, c.g, c.r, c.a}) bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
    return Bitmap::create(static_cast<int>(colours.size()), 1, Bitmap::Format::ARGB32, std::move(bytes));
}

C colourAt(const Bitmap& bitmap, int x, int y) {
    const Pixel p = pixelOf(bitmap, x, y);
    return {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0};
}

// Clamping before rounding copies what an 8-bit framebuffer does: a subtraction that gives -0.4 is
// compared as 0, and a sum of 1.1 as 255.
int toByte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

std::shared_ptr<const Bitmap> blendCards(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> base,
                                         std::shared_ptr<Bitmap> overlay) {
    auto first = RastelMake<TestImageSource>(std::move(base));
    auto second = RastelMake<TestImageSource>(std::move(overlay));
    // The order of these two calls makes the base the first input and the overlay the second.
    // Swapped, the modes that are not symmetric would no longer match their formulas.
    first->addTarget(filter);
    second->addTarget(filter);
    // Requested before either input arrives, since the output is drawn from the pair. Both frames
    // carry the same time, 1/30. The result can be null, which callers assert on before they read
    // pixels.
    filter->useNextFrameForImageCapture();
    first->processFrame(MediaTime::make(1, 30));
    second->processFrame(MediaTime::make(1, 30));
    return filter->newCGImageFromCurrentlyProcessedOutput();
}

// The worst channel difference between the filter and the formula.
int worst(const Bitmap& base, const Bitmap& overlay, const Bitmap& output, const Blend& formula) {
    // The loops follow the base's size, so overlay and output must be at least as large. The
    // formula's result is rounded to a byte first, so the difference is counted in framebuffer
    // steps.
    int result = 0;
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) {
            const C want = formula(colourAt(base, x, y), colourAt(overlay, x, y));
            const Pixel got = pixelOf(output, x, y);
            result = std::max({result, std::abs(toByte(want.r) - got.r), std::abs(toByte(want.g) - got.g),
                               std::abs(toByte(want.b) - got.b), std::abs(toByte(want.a) - got.a)});
        }
    return result;
}

// The weights add up to 1, so adding d to all three channels raises the result by exactly d.
// setlum relies on this.
double lum(C c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
// Pulls channels outside 0 to 1 back in by shrinking their distance from the luminosity, which
// stays the same. For example (-0.2, 0.4, 0.4) has luminosity 0.22 and becomes (0, 0.314, 0.314),
// still 0.22. The values l, n and x are measured once, before either step changes c.
C clipcolor(C c) {
    const double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    auto each = [&](auto f) { c.r = f(c.r), c.g = f(c.g), c.b = f(c.b); };
    if (n < 0) each([&](double v) { return l + (v - l) * l / (l - n); });
    if (x > 1) each([&](double v) { return l + (v - l) * (1 - l) / (x - l); });
    return c;
}
// Shifts all channels equally to reach luminosity l, then lets clipcolor repair any overshoot
// without losing l. Alpha is carried through.
C setlum(C c, double l) {
    const double d = l - lum(c);
    return clipcolor({c.r + d, c.g + d, c.b + d, c.a});
}
double sat(C c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
C setsat(C c, double s) {
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    // A grey has no spread to stretch, so it turns black here, which also avoids dividing by zero.
    // Otherwise the smallest channel goes to 0 and the largest to s.
    if (!(mx > mn)) return {0, 0, 0, c.a};
    return {(c.r - mn) * s / (mx - mn), (c.g - mn) * s / (mx - mn), (c.b - mn) * s / (mx - mn), c.a};
}
// Mixes the blended colour X over the base by the overlay's alpha and keeps the base's alpha. With
// base 0.2, X 0.6 and overlay alpha 0.25, the channel is 0.15 + 0.15 = 0.3.
C nonSeparable(C B, C O, C X) {
    return {B.r * (1 - O.a) + X.r * O.a, B.g * (1 - O.a) + X.g * O.a, B.b * (1 - O.a) + X.b * O.a, B.a};
}
// Per colour channel f(o, b, oa, ba), alpha given.
C perChannel(C B, C O, const std::function<double(double, double, double, double)>& f, double alpha) {
    // Here f takes the overlay first: o, b, oa, ba. all4 passes the base first, so a lambda moved
    // from one helper to the other must have its parameters reordered; the compiler would not
    // notice.
    return {f(O.r, B.r, O.a, B.a), f(O.g, B.g, O.a, B.a), f(O.b, B.b, O.a, B.a), alpha};
}
// Alpha goes through f as a fourth channel, with b equal to ba and o equal to oa. Use this only
// for modes whose alpha follows the colour rule.
C all4(C B, C O, const std::function<double(double, double, double, double)>& f) {
    return {f(B.r, O.r, B.a, O.a), f(B.g, O.g, B.a, O.a), f(B.b, O.b, B.a, O.a), f(B.a, O.a, B.a, O.a)};
}

struct Case {
    const char* name;
    // A factory rather than a filter, so the table can be built without creating GPU objects and
    // each use starts with a fresh filter.
    std::function<std::shared_ptr<RastelFilter>()> make;
    Blend formula;
};

// Pairs each filter with its formula on the CPU. Parameters not set in make are the filter's
// defaults, so constants in a formula have to agree with those.
std::vector<Case> blendCases() {
    return {
        {"add", [] { return RastelMake<RastelAddBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 // The test asks whether o/oa + b/ba reaches 1, written without division. With
                 // both alphas 0.8, two channels of 0.6 give 0.96 >= 0.64 and so 0.64 + 0.12 +
                 // 0.12 = 0.88; two of 0.2 give 0.32 and simply add to 0.4.
                 return o * ba + b * oa >= oa * ba ? oa * ba + o * (1 - ba) + b * (1 - oa) : o + b;
             }, O.a + B.a - O.a * B.a);
         }},
        {"colour", [] { return RastelMake<RastelColorBlendFilter>(); },
         [](C B, C O) { return nonSeparable(B, O, setlum(O, lum(B))); }},
        {"colour burn", [] { return RastelMake<RastelColorBurnBlendFilter>(); },
         [](C B, C O) { return all4(B, O, [](double b, double o, double, double) { return 1 - (1 - b) / o; }); }},
        {"colour dodge", [] { return RastelMake<RastelColorDodgeBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 const double P = oa * ba, R = o * (1 - ba) + b * (1 - oa);
                 // The floor of 0.01 avoids division by a zero alpha, and the cap of 0.99 keeps 1
                 // - od at 0.01 or more. With o and b 0.2 and both alphas 0.8, od is 0.25 and the
                 // result is 0.16 / 0.75 + 0.08, about 0.293.
                 const double od = std::clamp(o / std::clamp(oa, 0.01, 1.0), 0.0, 0.99);
                 return o * ba + b * oa <= P ? (b * oa) / (1 - od) + R : P + R;
             }, 1.0);
         }},
        {"darken", [] { return RastelMake<RastelDarkenBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 // Each colour is weighted by the other's alpha before the comparison, then the
                 // uncovered parts are added. With o 0.4, b 0.6, oa 1 and ba 0.5, that is min(0.2,
                 // 0.6) + 0.2 + 0 = 0.4.
                 return std::min(o * ba, b * oa) + o * (1 - ba) + b * (1 - oa);
             }, 1.0);
         }},
        {"difference", [] { return RastelMake<RastelDifferenceBlendFilter>(); },
         [](C B, C O) { return C{std::abs(O.r - B.r), std::abs(O.g - B.g), std::abs(O.b - B.b), B.a}; }},
        {"dissolve 0.3", [] {
             auto f = RastelMake<RastelDissolveBlendFilter>();
             // The formula below has 0.7 and 0.3 written out, so a new mix must be changed there
             // too. Alpha is mixed in the same way.
             f->setMix(0.3f);
             return f;
         },
         [](C B, C O) { return all4(B, O, [](double b, double o, double, double) { return b * 0.7 + o * 0.3; }); }},
        {"divide", [] { return RastelMake<RastelDivideBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 // Testing oa first keeps ba / oa from dividing by zero. The two branches meet at
                 // b / o == ba / oa, where both give oa * ba for the covered part, so a rounding
                 // error at the border does no harm.
                 if (oa == 0 || b / o > ba / oa) return oa * ba + o * (1 - ba) + b * (1 - oa);
                 return b * oa * oa / o + o * (1 - ba) + b * (1 - oa);
             }, O.a + B.a - O.a * B.a);
         }},
        {"exclusion", [] { return RastelMake<RastelExclusionBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 // The alphas cancel out, leaving o + b - 2 * o * b: two channels of 0.5 give 0.5
                 // whatever their alphas.
                 return o * ba + b * oa - 2 * o * b + o * (1 - ba) + b * (1 - oa);
             }, B.a);
         }},
        {"hard light", [] { return RastelMake<RastelHardLightBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 // The overlay picks the branch here; the overlay mode further down has the same
                 // two branches but lets the base pick. At 2 * o == oa both give oa * b for the
                 // covered part, so there is no jump.
                 if (2 * o < oa) return 2 * o * b + o * (1 - ba) + b * (1 - oa);
                 return oa * ba - 2 * (ba - b) * (oa - o) + o * (1 - ba) + b * (1 - oa);
             }, 1.0);
         }},
        {"hue", [] { return RastelMake<RastelHueBlendFilter>(); },
         [](C B, C O) { return nonSeparable(B, O, setlum(setsat(O, sat(B)), lum(B))); }},
        {"lighten", [] { return RastelMake<RastelLightenBlendFilter>(); },
         [](C B, C O) { return all4(B, O, [](double b, double o, double, double) { return std::max(b, o); }); }},
        {"linear burn", [] { return RastelMake<RastelLinearBurnBlendFilter>(); },
         [](C B, C O) {
             return C{std::clamp(B.r + O.r - 1, 0.0, 1.0), std::clamp(B.g + O.g - 1, 0.0, 1.0),
                      std::clamp(B.b + O.b - 1, 0.0, 1.0), B.a};
         }},
        {"luminosity", [] { return RastelMake<RastelLuminosityBlendFilter>(); },
         [](C B, C O) { return nonSeparable(B, O, setlum(B, lum(O))); }},
        {"multiply", [] { return RastelMake<RastelMultiplyBlendFilter>(); },
         [](C B, C O) {
             // For alpha this works out to oa + ba - oa * ba, so two alphas of 0.5 give 0.75.
             return all4(B, O, [](double b, double o, double ba, double oa) { return o * b + o * (1 - ba) + b * (1 - oa); });
         }},
        {"normal", [] { return RastelMake<RastelNormalBlendFilter>(); },
         [](C B, C O) {
             // Colours are weighted by alpha and divided by the total again. With both alphas 0.5,
             // overlay 1 over base 0 gives 0.5 / 0.75, about 0.667. The divisor of 1 turns the
             // fully transparent case into 0 instead of 0/0.
             const double a = O.a + B.a * (1 - O.a), d = a > 0 ? a : 1;
             auto c = [&](double o, double b) { return (o * O.a + b * B.a * (1 - O.a)) / d; };
             return C{c(O.r, B.r), c(O.g, B.g), c(O.b, B.b), a};
         }},
        {"overlay", [] { return RastelMake<RastelOverlayBlendFilter>(); },
         [](C B, C O) {
             return perChannel(B, O, [](double o, double b, double oa, double ba) {
                 if (2 * b < ba) return 2 * o * b + o * (1 - ba) + b * (1 - oa);
                 return oa * ba - 2 * (ba - b) * (oa - o) + o * (1 - ba) + b * (1 - oa);
             }, 1.0);
         }},
        {"saturation", [] { return RastelMake<RastelSaturationBlendFilter>(); },
         [](C B, C O) { return nonSeparable(B, O, setlum(setsat(B, sat(O)), lum(B))); }},
        {"screen", [] { return RastelMake<RastelScreenBlendFilter>(); },
         [](C B, C O) { return all4(B, O, [](double b, double o, double, double) { return 1 - (1 - o) * (1 - b); }); }},
        {"soft light", [] { return RastelMake<RastelSoftLightBlendFilter>(); },
         [](C B, C O) {
             // Replaces a zero base alpha as divisor. It is taken once from the base pixel, so all
             // four channels use the same one.
             const double d = B.a > 0 ? B.a : 1;
             return all4(B, O, [&](double b, double o, double ba, double oa) {
                 const double q = b / d;
                 return b * (oa * q + 2 * o * (1 - q)) + o * (1 - ba) + b * (1 - oa);
             });
         }},
        {"source over", [] { return RastelMake<RastelSourceOverBlendFilter>(); },
         [](C B, C O) { return all4(B, O, [&](double b, double o, double, double) { return b * (1 - O.a) + o * O.a; }); }},
        {"subtract", [] { return RastelMake<RastelSubtractBlendFilter>(); },
         [](C B, C O) { return C{B.r - O.r, B.g - O.g, B.b - O.b, B.a}; }},
        {"chroma key", [] { return RastelMake<RastelChromaKeyBlendFilter>(); },
         [](C B, C O) {
             auto chroma = [](double r, double g, double b) {
                 const double Y = 0.2989 * r + 0.5866 * g + 0.1145 * b;
                 return std::array<double, 2>{0.7132 * (r - Y), 0.5647 * (b - Y)};
             };
             // The key is pure green, and only chroma is compared, so brightness plays no direct
             // part in the distance.
             const auto k = chroma(0, 1, 0), p = chroma(B.r, B.g, B.b);
             const double d = std::hypot(p[0] - k[0], p[1] - k[1]);
             // Up to a distance of 0.4 the overlay replaces the base fully, and from 0.5 on the
             // base stays. Between them the change is smooth: at 0.45, t is 0.5 and w is 0.5.
             const double t = std::clamp((d - 0.4) / 0.1, 0.0, 1.0);
             const double w = 1 - t * t * (3 - 2 * t);
             return all4(B, O, [&](double b, double o, double, double) { return b * (1 - w) + o * w; });
         }},
    };
}

class RastelBlendFiltersTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests here need no check of their
    // own.
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_blend_filters_test
using namespace rastel_blend_filters_test;

// The shaders run in single precision and the framebuffer rounds to 8 bits: 2 steps of 255 are
// allowed (the colour dodge's medium precision and divisions near its 0.99 limit: 3).
TEST_F(RastelBlendFiltersTest, EveryBlendMatchesItsFormula) {
    auto base = card(12, 10, 0), overlay = card(12, 10, 7);
    for (const Case& c : blendCases()) {
        auto output = blendCards(c.make(), base, overlay);
        // A missing output ends the whole test, as there is nothing to sample. A mismatch below is
        // only noted, so the remaining modes still run.
        ASSERT_TRUE(output) << c.name;
        EXPECT_LE(worst(*base, *overlay, *output, c.formula), 2) << c.name;
    }
}

TEST_F(RastelBlendFiltersTest, EdgeCasesOfTheModes) {
    // The colours are not zero although the alpha is, so the cases show whether a mode keeps or
    // drops the colour of a transparent pixel. In the add case blue sums to 1.1 and is expected as
    // 1.
    const C clear0{0.2, 0.4, 0.6, 0}, clear1{0.3, 0.1, 0.5, 0};
    const C green{0, 1, 0, 1}, blue{0, 0, 1, 1}, overlayRed{1, 0, 0, 1};
    struct Edge {
        const char* name;
        std::function<std::shared_ptr<RastelFilter>()> make;
        C base, overlay, expected;
    };
    // Blue lies about 0.9 from green in chroma, far beyond 0.5, so the key leaves it alone. In the
    // difference case alpha stays 0.8 because it comes from the base and is not subtracted.
    const Edge edges[] = {
        // Both alphas 0: rule 1 holds (0 >= 0), so the covered parts are added.
        {"add, both transparent", [] { return RastelMake<RastelAddBlendFilter>(); }, clear0, clear1, {0.5, 0.5, 1.0, 0}},
        {"normal, both transparent", [] { return RastelMake<RastelNormalBlendFilter>(); }, clear0, clear1, {0, 0, 0, 0}},
        {"dissolve 0", [] { auto f = RastelMake<RastelDissolveBlendFilter>(); f->setMix(0); return f; },
         {0.2, 0.4, 0.6, 1}, overlayRed, {0.2, 0.4, 0.6, 1}},
        {"dissolve 1", [] { auto f = RastelMake<RastelDissolveBlendFilter>(); f->setMix(1); return f; },
         {0.2, 0.4, 0.6, 1}, overlayRed, overlayRed},
        {"chroma key replaces pure green", [] { return RastelMake<RastelChromaKeyBlendFilter>(); }, green, overlayRed, overlayRed},
        {"chroma key keeps far chroma", [] { return RastelMake<RastelChromaKeyBlendFilter>(); }, blue, overlayRed, blue},
        {"difference with itself", [] { return RastelMake<RastelDifferenceBlendFilter>(); },
         {0.2, 0.4, 0.6, 0.8}, {0.2, 0.4, 0.6, 0.8}, {0, 0, 0, 0.8}},
    };
    for (const Edge& e : edges) {
        auto output = blendCards(e.make(), pixels({e.base}), pixels({e.overlay}));
        ASSERT_TRUE(output) << e.name;
        const Pixel p = pixelOf(*output, 0, 0);
        // One step of 255 is allowed for rounding on the way through the textures.
        EXPECT_NEAR(p.r, toByte(e.expected.r), 1) << e.name;
        EXPECT_NEAR(p.g, toByte(e.expected.g), 1) << e.name;
        EXPECT_NEAR(p.b, toByte(e.expected.b), 1) << e.name;
        EXPECT_NEAR(p.a, toByte(e.expected.a), 1) << e.name;
    }
    // The saturation examples, checked on the CPU form the shaders share.
    const C a = setsat({0.2, 0.5, 0.5, 1}, 0.3), b = setsat({0.5, 0.2, 0.8, 1}, 0.3), grey = setsat({0.4, 0.4, 0.4, 1}, 0.3);
    // The minimum 0.2 drops to 0, and the two channels that tie for the maximum both reach 0.3.
    EXPECT_NEAR(a.r, 0, 1e-9);
    EXPECT_NEAR(a.g, 0.3, 1e-9);
    EXPECT_NEAR(a.b, 0.3, 1e-9);
    // The middle channel keeps its relative place: (0.5 - 0.2) * 0.3 / 0.6 = 0.15.
    EXPECT_NEAR(b.r, 0.15, 1e-9);
    EXPECT_NEAR(b.g, 0, 1e-9);
    EXPECT_NEAR(b.b, 0.3, 1e-9);
    // An exact comparison works because a grey returns literal zeros with no arithmetic.
    EXPECT_EQ(grey.r + grey.g + grey.b, 0);
}

TEST_F(RastelBlendFiltersTest, MaskLaysTheBaseOverTheBackgroundThroughTheOverlaysGrey) {
    // White and black are the two ends of the mask: white must show the base, black the
    // background. Both overlays are opaque, so only their grey can make the difference.
    for (const auto& [overlay, expectBase] : {std::pair{C{1, 1, 1, 1}, true}, std::pair{C{0, 0, 0, 1}, false}}) {
        auto mask = RastelMake<RastelMaskFilter>();
        // Blue does not occur in the orange base, so the red and blue channels tell clearly which
        // of the two came through.
        mask->setBackgroundColorRed_green_blue_alpha(0, 0, 1, 1);
        auto output = blendCards(mask, pixels({{1, 0.5, 0, 1}}), pixels({overlay}));
        ASSERT_TRUE(output);
        const Pixel p = pixelOf(*output, 0, 0);
        if (expectBase) {
            EXPECT_NEAR(p.r, 255, 1);
            EXPECT_NEAR(p.g, 128, 1);
            EXPECT_NEAR(p.b, 0, 1);
        } else {
            EXPECT_NEAR(p.r, 0, 1);
            EXPECT_NEAR(p.b, 255, 1);
        }
    }
}

// One pass against the neighbour formula; more passes feed the output back as the base, each
// input released once (the framebuffers all return to the cache).
TEST_F(RastelBlendFiltersTest, PoissonBlendPassesFeedTheirOutput) {
    auto base = card(8, 8, 0), overlay = card(8, 8, 3);
    auto one = RastelMake<RastelPoissonBlendFilter>();
    // A single pass reads only the original cards, so it can be checked against a formula without
    // simulating any feedback.
    one->setNumIterations(1);
    auto output = blendCards(one, base, overlay);
    ASSERT_TRUE(output);
    auto at = [](const Bitmap& bitmap, int x, int y) {
        // Coordinates past the edge repeat the border pixel, as clamped texture sampling does.
        // Without it, the neighbours of edge pixels would be read outside the bitmap.
        return colourAt(bitmap, std::clamp(x, 0, bitmap.width() - 1), std::clamp(y, 0, bitmap.height() - 1));
    };
    int worstOne = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const C B = at(*base, x, y), O = at(*overlay, x, y);
            const C bl = at(*base, x - 1, y), br = at(*base, x + 1, y), bt = at(*base, x, y - 1), bb = at(*base, x, y + 1);
            const C ol = at(*overlay, x - 1, y), orr = at(*overlay, x + 1, y), ot = at(*overlay, x, y - 1),
                    ob = at(*overlay, x, y + 1);
            // The 0.5 stands for the filter's mix, which this test leaves unset. Even an opaque
            // overlay therefore moves the base only halfway.
            const double k = O.a * 0.5;
            auto channel = [&](double C::*m) {
                // The average of the base's neighbours plus the overlay's difference from its own
                // neighbours. With averages 0.4 and 0.5 and an overlay of 0.6, g is 0.5; a base of
                // 0.3 with k 0.4 then becomes 0.18 + 0.2 = 0.38.
                const double g = (bl.*m + br.*m + bt.*m + bb.*m) / 4 + (O.*m - (ol.*m + orr.*m + ot.*m + ob.*m) / 4);
                return B.*m * (1 - k) + g * k;
            };
            const Pixel p = pixelOf(*output, x, y);
            // Alpha is expected unchanged from the base, so it skips the channel formula.
            worstOne = std::max({worstOne, std::abs(toByte(channel(&C::r)) - p.r), std::abs(toByte(channel(&C::g)) - p.g),
                                 std::abs(toByte(channel(&C::b)) - p.b), std::abs(toByte(B.a) - p.a)});
        }
    EXPECT_LE(worstOne, 2);

    auto many = RastelMake<RastelPoissonBlendFilter>();
    // Only a difference from the single pass is checked, not the exact values. If the later passes
    // were ignored, both outputs would be the same.
    many->setNumIterations(4);
    auto repeated = blendCards(many, base, overlay);
    ASSERT_TRUE(repeated);
    // Being above 0 also rules out the -1 that maxDifference gives for unequal sizes.
    EXPECT_GT(maxDifference(*repeated, *output), 0) << "further passes change the result";
}
