// The colour effect family through the real context, each against a CPU computation of its
// formula over a card of varied colours; the setters' conversions and the palette's examples.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GpuTestSupport.h"
#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "gpu/filters/RastelBrightnessFilter.h"
#include "gpu/filters/RastelDovrelleFilter.h"
#include "gpu/filters/RastelQuelbinFilter.h"
#include "gpu/filters/RastelSoftEleganceFilter.h"
#include "platform/foundation/Bundle.h"
#include "gpu/filters/RastelCGAColorspaceFilter.h"
#include "gpu/filters/RastelChromaKeyFilter.h"
#include "gpu/filters/RastelColorInvertFilter.h"
#include "gpu/filters/RastelFalseColorFilter.h"
#include "gpu/filters/RastelGammaFilter.h"
#include "gpu/filters/RastelGrayscaleFilter.h"
#include "gpu/filters/RastelHazeFilter.h"
#include "gpu/filters/RastelHighlightShadowFilter.h"
#include "gpu/filters/RastelHueFilter.h"
#include "gpu/filters/RastelMonochromeFilter.h"
#include "gpu/filters/RastelOpacityFilter.h"
#include "gpu/filters/RastelPosterizeFilter.h"
#include "gpu/filters/RastelSepiaFilter.h"
#include "gpu/filters/RastelWhiteBalanceFilter.h"

using namespace gputest;

namespace {

// Channels as fractions of 1. Formulas may leave that range on the way, as toByte clamps at the
// end.
struct C {
    double r, g, b, a;
};
using Formula = std::function<C(C, double t)>;  // t: the vertical texture coordinate

// A repeatable card without random numbers. Different multipliers make the channels vary
// independently: colours stay within 10 to 244 and alpha within 60 to 255. The first pixel is blue
// 10, green 100, red 50, alpha 60. No colour reaches 0, which the highlight and shadow formula
// relies on because it divides by the brightness.
std::shared_ptr<Bitmap> card(int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = y * width + x;
            bytes.push_back(static_cast<std::uint8_t>(10 + (37 * n) % 235));
            bytes.push_back(static_cast<std::uint8_t>(10 + (53 * n + 90) % 235));
            bytes.push_back(static_cast<std::uint8_t>(10 + (71 * n + 40) % 235));
            bytes.push_back(static_cast<std::uint8_t>(60 + (29 * n) % 196));
        }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// Clamps and rounds as an 8-bit framebuffer stores a value: 1.2 gives 255, and 0.5 gives 127.5,
// rounded up to 128.
int toByte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
// The weights add up to 1, so a grey keeps its value.
double L(C c) { return 0.2125 * c.r + 0.7154 * c.g + 0.0721 * c.b; }
// The first argument is the base and picks the branch, the second is the colour laid over it. With
// f = 0.6, t = 0.25 gives 0.3 and t = 0.75 gives 0.8; at t = 0.5 both branches meet at f.
double overlayc(double t, double f) { return t < 0.5 ? 2 * t * f : 1 - 2 * (1 - t) * (1 - f); }
C rgbMap(C c, const std::function<double(double)>& f) { return {f(c.r), f(c.g), f(c.b), c.a}; }

// Builds a new source for each call, so no target from an earlier render is still attached and one
// input card can serve many filters.
std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(filter);
    return captureFrame(*filter, *source);
}

// Returns the largest difference of any channel in any pixel, so a single wrong pixel is enough to
// fail the caller's limit.
int worst(const Bitmap& input, const Bitmap& output, const Formula& formula) {
    int result = 0;
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x) {
            const Pixel p = pixelOf(input, x, y), q = pixelOf(output, x, y);
            // The vertical coordinate is taken at the pixel's centre, where the shader samples:
            // the first of nine rows lies at 0.5 / 9, about 0.056.
            const C want = formula({p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0}, (y + 0.5) / input.height());
            result = std::max({result, std::abs(toByte(want.r) - q.r), std::abs(toByte(want.g) - q.g),
                               std::abs(toByte(want.b) - q.b), std::abs(toByte(want.a) - q.a)});
        }
    return result;
}

// Returns a factory instead of a filter, so the table can hold different filter types under one
// signature and each filter is built when its case runs. The setter is applied right after
// construction.
template <class T, class Set>
std::function<std::shared_ptr<RastelFilter>()> made(Set set) {
    return [set] {
        auto filter = RastelMake<T>();
        set(*filter);
        return std::static_pointer_cast<RastelFilter>(filter);
    };
}
// The variant without a setter leaves the filter as constructed, so its cases check the default
// values too.
template <class T>
std::function<std::shared_ptr<RastelFilter>()> made() {
    return [] { return std::static_pointer_cast<RastelFilter>(RastelMake<T>()); };
}

C hueTurn(C c, double turn) {
    const double Y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    double I = 0.595716 * c.r - 0.274453 * c.g - 0.321263 * c.b;
    double Q = 0.211456 * c.r - 0.522591 * c.g + 0.31135 * c.b;
    const double hue = std::atan2(Q, I) - turn, chroma = std::hypot(I, Q);
    Q = chroma * std::sin(hue);
    I = chroma * std::cos(hue);
    return {Y + 0.9563 * I + 0.6210 * Q, Y - 0.2721 * I - 0.6474 * Q, Y - 1.1070 * I + 1.7046 * Q, c.a};
}

C whiteBalance(C c, double temperature, double tint) {
    const double Y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b, I = 0.596 * c.r - 0.274 * c.g - 0.322 * c.b;
    double Q = 0.212 * c.r - 0.523 * c.g + 0.311 * c.b;
    // Tint shifts Q before the way back to RGB and is held within Q's range. A tint of 0.2 adds
    // 0.2 * 0.5226 * 0.1, about 0.0105.
    Q = std::clamp(Q + tint * 0.5226 * 0.1, -0.5226, 0.5226);
    const C rgb{Y + 0.956 * I + 0.621 * Q, Y - 0.272 * I - 0.647 * Q, Y - 1.105 * I + 1.702 * Q, c.a};
    const C warm{overlayc(rgb.r, 0.93), overlayc(rgb.g, 0.54), overlayc(rgb.b, 0.0), c.a};
    // Mixes towards the warm overlay by the temperature factor. At 0.12 the result goes 12 percent
    // of the way; a negative factor goes past the original in the other direction, which cools the
    // picture.
    auto mixd = [&](double a, double b) { return a + (b - a) * temperature; };
    return {mixd(rgb.r, warm.r), mixd(rgb.g, warm.g), mixd(rgb.b, warm.b), c.a};
}

class RastelColorEffectFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace

// Single precision in the shaders and 8-bit framebuffers: 2 steps of 255 (medium-precision and
// power-heavy shaders: 3).
TEST_F(RastelColorEffectFiltersTest, EveryEffectMatchesItsFormula) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RastelFilter>()> make;
        Formula formula;
        // Applies to the cases that give no number of their own.
        int tolerance = 2;
    };
    const Case cases[] = {
        {"brightness 0.2", made<RastelBrightnessFilter>([](auto& f) { f.setBrightness(0.2f); }),
         [](C c, double) { return rgbMap(c, [](double v) { return v + 0.2; }); }},
        {"gamma 1.8", made<RastelGammaFilter>([](auto& f) { f.setGamma(1.8f); }),
         [](C c, double) { return rgbMap(c, [](double v) { return std::pow(v, 1.8); }); }},
        {"hue 30 degrees", made<RastelHueFilter>([](auto& f) { f.setHue(30); }), [](C c, double) { return hueTurn(c, M_PI / 6); }},
        {"opacity 0.4", made<RastelOpacityFilter>([](auto& f) { f.setOpacity(0.4f); }),
         [](C c, double) { return C{c.r, c.g, c.b, c.a * 0.4}; }},
        {"monochrome default", made<RastelMonochromeFilter>(),
         [](C c, double) {
             // The overlay works on the pixel's brightness, not its colours, so at full intensity
             // nothing is left of the original hue.
             const double t = L(c);
             return C{overlayc(t, 0.6), overlayc(t, 0.45), overlayc(t, 0.3), c.a};
         }},
        {"monochrome 0.5", made<RastelMonochromeFilter>([](auto& f) { f.setIntensity(0.5f); }),
         [](C c, double) {
             // Intensity 0.5 is the plain average of the original and the full effect.
             const double t = L(c);
             return C{(c.r + overlayc(t, 0.6)) / 2, (c.g + overlayc(t, 0.45)) / 2, (c.b + overlayc(t, 0.3)) / 2, c.a};
         }},
        {"false colour", made<RastelFalseColorFilter>(),
         [](C c, double) {
             // Brightness blends between two colours: black becomes (0, 0, 0.5) and white becomes
             // (1, 0, 0).
             const double t = L(c);
             return C{t, 0, 0.5 * (1 - t), c.a};
         }},
        {"haze 0.1 slope 0.2", made<RastelHazeFilter>([](auto& f) { f.setDistance(0.1f); f.setSlope(0.2f); }),
         [](C c, double t) {
             // The one formula that uses the vertical coordinate. The haze grows from 0.1 at
             // coordinate 0 to 0.3 at 1 and is taken out of alpha as well. Channels below d turn
             // negative and end at 0 through the clamp in toByte.
             const double d = t * 0.2 + 0.1;
             return C{(c.r - d) / (1 - d), (c.g - d) / (1 - d), (c.b - d) / (1 - d), (c.a - d) / (1 - d)};
         }},
        {"highlight shadow defaults", made<RastelHighlightShadowFilter>(), [](C c, double) { return c; }, 3},
        {"shadows 0.6 highlights 0.5", made<RastelHighlightShadowFilter>([](auto& f) { f.setShadows(0.6f); f.setHighlights(0.5f); }),
         [](C c, double) {
             // The brightness here is 0.3 times the sum, so white gives 0.9. The clamps let the
             // shadow term only lighten and the highlight term only darken. Scaling by v / l keeps
             // the ratio between the channels.
             const double l = 0.3 * (c.r + c.g + c.b), s = 0.6, h = 0.5;
             const double shadow = std::clamp(std::pow(l, 1 / (s + 1)) - 0.76 * std::pow(l, 2 / (s + 1)) - l, 0.0, 1.0);
             const double highlight = std::clamp(1 - (std::pow(1 - l, 1 / (2 - h)) - 0.8 * std::pow(1 - l, 2 / (2 - h))) - l, -1.0, 0.0);
             return rgbMap(c, [&](double v) { return (l + shadow + highlight) * v / l; });
         }, 3},
        {"white balance 4000, tint 20", made<RastelWhiteBalanceFilter>([](auto& f) { f.setTemperature(4000); f.setTint(20); }),
         [](C c, double) { return whiteBalance(c, -0.4, 0.2); }},
        {"white balance 7000", made<RastelWhiteBalanceFilter>([](auto& f) { f.setTemperature(7000); }),
         [](C c, double) { return whiteBalance(c, 0.12, 0); }},
        {"greyscale", made<RastelGrayscaleFilter>(), [](C c, double) { return C{L(c), L(c), L(c), c.a}; }},
        {"sepia", made<RastelSepiaFilter>(),
         [](C c, double) {
             // Green is the plain luma; red is 1.2 times and blue 0.8 times that row, for example
             // 0.299 * 1.2 = 0.3588. Bright pixels therefore push red past 1 and rely on the
             // clamp.
             return C{0.3588 * c.r + 0.7044 * c.g + 0.1368 * c.b, 0.299 * c.r + 0.587 * c.g + 0.114 * c.b,
                      0.2392 * c.r + 0.4696 * c.g + 0.0912 * c.b, c.a};
         }},
        {"invert", made<RastelColorInvertFilter>(), [](C c, double) { return rgbMap(c, [](double v) { return 1 - v; }); }},
        {"posterize 4", made<RastelPosterizeFilter>([](auto& f) { f.setColorLevels(4); }),
         [](C c, double) {
             // Rounds to the nearest quarter, so four levels allow five values from 0 to 1: 0.3
             // gives floor(1.7) / 4 = 0.25. Alpha is rounded in the same way.
             auto q = [](double v) { return std::floor(v * 4 + 0.5) / 4; };
             return C{q(c.r), q(c.g), q(c.b), q(c.a)};
         }},
        {"chroma key", made<RastelChromaKeyFilter>(),
         [](C c, double) {
             // Compares chroma alone, so brightness does not affect the keying. The key colour is
             // pure green.
             auto chroma = [](double r, double g, double b) {
                 const double Y = 0.2989 * r + 0.5866 * g + 0.1145 * b;
                 return std::pair{0.7132 * (r - Y), 0.5647 * (b - Y)};
             };
             const auto [kr, kb] = chroma(0, 1, 0);
             const auto [pr, pb] = chroma(c.r, c.g, c.b);
             // A smooth step over the chroma distance: up to 0.4 alpha falls to 0, from 0.5 it is
             // kept, and at 0.45 it is halved. The colours stay untouched.
             const double t = std::clamp((std::hypot(pr - kr, pb - kb) - 0.4) / 0.1, 0.0, 1.0);
             return C{c.r, c.g, c.b, c.a * t * t * (3 - 2 * t)};
         }},
    };
    auto input = card(13, 9);
    for (const Case& c : cases) {
        // A missing image ends the test, since there would be nothing to compare; a wrong picture
        // is reported by name and the remaining cases still run.
        auto output = render(c.make(), input);
        ASSERT_TRUE(output) << c.name;
        EXPECT_LE(worst(*input, *output, c.formula), c.tolerance) << c.name;
    }
}

TEST_F(RastelColorEffectFiltersTest, SettersConvertAsTheyShould) {
    auto hue = RastelMake<RastelHueFilter>();
    // The setter takes degrees and the getter answers radians. Whole turns are removed, so 450
    // equals 90, while the sign is kept: -90 stays negative and does not become 270.
    const struct {
        float degrees;
        double radians;
    } hues[] = {{90, M_PI / 2}, {450, M_PI / 2}, {-90, -M_PI / 2}, {0, 0}};
    for (const auto& h : hues) {
        hue->setHue(h.degrees);
        EXPECT_NEAR(hue->hue(), h.radians, 1e-6) << h.degrees;
    }
    // The white balance's two slopes meet at 5000 K; checked through the picture of a grey and a
    // blue pixel, against the formula with the factor of each side.
    auto input = card(5, 3);
    // Below 5000 each kelvin counts 0.0004, above it 0.00006. So 4999 gives -0.0004 and 5001 gives
    // 0.00006, and the same slopes give the -0.4 for 4000 and the 0.12 for 7000 used in the
    // previous test.
    for (const auto& [kelvin, factor] : {std::pair{4999, -0.0004}, std::pair{5000, 0.0}, std::pair{5001, 0.00006}}) {
        auto balance = RastelMake<RastelWhiteBalanceFilter>();
        balance->setTemperature(kelvin);
        EXPECT_EQ(balance->temperature(), kelvin);
        auto output = render(balance, input);
        EXPECT_LE(worst(*input, *output, [&](C c, double) { return whiteBalance(c, factor, 0); }), 2) << kelvin;
    }
    // The tint's rgb setter reaches the shader and leaves the property alone.
    auto tint = RastelMake<RastelMonochromeFilter>();
    // The property must still read its default of 0.6 and 0.45, while the rendered picture follows
    // the new colour.
    tint->setColorRed_green_blue(0.1f, 0.9f, 0.5f);
    EXPECT_FLOAT_EQ(tint->color().one, 0.6f);
    EXPECT_FLOAT_EQ(tint->color().two, 0.45f);
    auto tinted = render(tint, input);
    EXPECT_LE(worst(*input, *tinted, [](C c, double) {
        const double t = L(c);
        return C{overlayc(t, 0.1), overlayc(t, 0.9), overlayc(t, 0.5), c.a};
    }), 2);
}

TEST_F(RastelColorEffectFiltersTest, PosterizeOneLevelAndThePalettesExamples) {
    std::vector<std::uint8_t> bytes;
    // BGRA: 0.49 grey, 0.5 grey, (0.8, 0.8, 0.8), (0.3, 0.3, 0.3), red.
    for (const auto& [b, g, r] : {std::tuple{125, 125, 125}, std::tuple{128, 128, 128}, std::tuple{204, 204, 204},
                                  std::tuple{77, 77, 77}, std::tuple{0, 0, 255}})
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255});
    auto input = Bitmap::create(5, 1, Bitmap::Format::ARGB32, std::move(bytes));

    auto posterize = RastelMake<RastelPosterizeFilter>();
    posterize->setColorLevels(1);
    auto levels = render(posterize, input);
    // One level means floor(v + 0.5): 125 / 255 is 0.49 and falls to 0, 128 / 255 is 0.502 and
    // rises to 1. The threshold lies between these two neighbours.
    EXPECT_EQ(pixelOf(*levels, 0, 0).r, 0);
    EXPECT_EQ(pixelOf(*levels, 1, 0).r, 255);

    // The palette samples at cell corners, so each colour fills a card of its own.
    const struct {
        // The grey level that fills the card, unless the red flag is set; then the card is pure
        // red and this value serves only the failure message.
        std::uint8_t in;
        int r, g, b;
        bool red;
    } expected[] = {{128, 85, 255, 255, false}, {204, 255, 255, 255, false}, {77, 0, 0, 0, false}, {0, 0, 0, 0, true}};
    for (const auto& e : expected) {
        auto solid = e.red ? makeSolid(40, 40, 255, 0, 0) : makeSolid(40, 40, e.in, e.in, e.in);
        auto palette = render(RastelMake<RastelCGAColorspaceFilter>(), solid);
        // Any pixel would do on a card of one colour; the middle one also stays clear of the
        // edges.
        const Pixel p = pixelOf(*palette, 20, 20);
        EXPECT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{e.r, e.g, e.b})) << int(e.in) << (e.red ? " red" : "");
    }
}

// The lookup groups read their images from the main bundle and give the same picture as the
// chain built by hand from those images.
TEST_F(RastelColorEffectFiltersTest, LookupGroupsApplyTheirBundleImages) {
    auto input = card(32, 24);
    const struct {
        const char* name;
        // The factory returns the output side, which the capture calls need; the input side is
        // reached by a cast when the source is attached.
        std::function<std::shared_ptr<RastelOutput>()> make;
        const char* image;
    } groups[] = {
        {"quelbin", [] { return std::static_pointer_cast<RastelOutput>(RastelMake<RastelQuelbinFilter>()); }, "lookup_quelbin"},
        {"dovrelle", [] { return std::static_pointer_cast<RastelOutput>(RastelMake<RastelDovrelleFilter>()); }, "lookup_dovrelle"},
    };
    for (const auto& g : groups) {
        auto group = g.make();
        auto source = RastelMake<TestImageSource>(input);
        source->addTarget(std::dynamic_pointer_cast<RastelInput>(group));
        // Has to precede processFrame, as the group must keep the result of this very frame for
        // reading back.
        group->useNextFrameForImageCapture();
        source->processFrame();
        auto viaGroup = group->newCGImageFromCurrentlyProcessedOutput();
        ASSERT_TRUE(viaGroup) << g.name;

        auto path = platform::foundation::Bundle::mainBundle()->pathForResource(g.image, "png");
        ASSERT_TRUE(path) << g.image;
        auto picture = RastelPicture::initWithURL(*path);
        ASSERT_TRUE(picture);
        auto lookup = RastelMake<RastelLookupFilter>();
        auto manualSource = RastelMake<TestImageSource>(input);
        manualSource->addTarget(lookup);
        // The lookup filter takes two inputs: the source's frame in the first place and the bundle
        // image at location 1. The image is processed before the source's frame is sent, so both
        // inputs are there when the filter draws.
        picture->addTarget_atTextureLocation(lookup, 1);
        picture->processImage();
        auto byHand = captureFrame(*lookup, *manualSource);
        ASSERT_TRUE(byHand);
        // Both chains should run the same lookup on the same image, so no difference at all is
        // accepted. The next check rules out that they agree merely because both pass the input
        // through.
        EXPECT_EQ(maxDifference(*viaGroup, *byHand), 0) << g.name;
        EXPECT_GT(maxDifference(*viaGroup, *input), 3) << g.name << " is a look, not the identity";
    }
    // This group has no hand-built chain to compare with; the check asks that it renders an image
    // and changes at least one channel by more than 3 steps.
    auto soft = RastelMake<RastelSoftEleganceFilter>();
    auto source = RastelMake<TestImageSource>(input);
    source->addTarget(soft);
    soft->useNextFrameForImageCapture();
    source->processFrame();
    auto softened = soft->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(softened);
    EXPECT_GT(maxDifference(*softened, *input), 3);
}
