// Every tone-curve look against a CPU model of its formula, with curve tables of the test's own
// (distinct, non-decreasing per name) and flat mask and pattern images of known levels.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "FilterTestSupport.h"
#include "LookModel.h"
#include "filters/FilterFioroCurves.h"
#include "filters/SPXFilterCurveData.h"
#include "filters/FilterFioroFactory.h"
#include "filters/FilterFioroKernelLooks.h"
#include "filters/FilterFioroLookupFilter.h"
#include "filters/FilterFioroMangaFilter.h"
#include "filters/FilterFioroSoftSkinLooks.h"
#include "filters/FilterFioroToneCurveLooks.h"
#include "gpu/RastelBilateralFilter.h"

using namespace filtertest;

namespace filter_fioro_looks_test {

// Largest accepted difference in 8-bit levels, which leaves room for rounding in the curve tables
// and in the render targets.
constexpr int kTolerance = 2;

// A non-decreasing table per name: lo + (hi - lo) * x^gamma, all three from the name's hash.
const unsigned char* syntheticCurve(const char* name) {
    // The returned pointer is used after the lock is released. That works because the tables are
    // static and a std::map does not move its entries when others are added; a container that
    // moves its elements would break it.
    static std::mutex mutex;
    static std::map<std::string, std::array<unsigned char, 256>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, fresh] = tables.try_emplace(name);
    if (fresh) {
        // Gamma lies between 0.55 and 1.549, lo between 0 and 30, hi between 225 and 255. A hash
        // of 123456 gives gamma 0.55 + 0.456 = 1.006, lo = 123 % 31 = 30 and hi = 225 + 3 = 228.
        // As hi is above lo and gamma is positive, each table rises from lo at entry 0 to hi at
        // entry 255.
        const size_t h = std::hash<std::string>()(name);
        const double gamma = 0.55 + (h % 1000) / 1000.0;
        const double lo = (h / 1000) % 31, hi = 225 + (h / 31000) % 31;
        for (int i = 0; i < 256; ++i) {
            it->second[i] = static_cast<unsigned char>(std::lround(lo + (hi - lo) * std::pow(i / 255.0, gamma)));
        }
    }
    return it->second.data();
}

struct Images {
    std::map<std::string, int> grey;  // path -> level
};

// One look with the images it reads and a per-pixel model of its result. The model repeats the
// image levels through lv(), so a level changed in the images has to be changed in the model as
// well.
struct LookCase {
    const char* name;
    int filterId;
    std::map<std::string, int> images;  // path under FilterFioro.bundle/images/ -> grey level
    // A kernel also reads neighbouring pixels, which a model of a single pixel cannot follow. On a
    // flat field all neighbours are equal and the model holds, so the ramp is left out for these
    // looks.
    bool flatOnly;                      // kernels: flat fields only
    std::function<V(V src, const CurveTexture& curve, const CurveTexture& curve2)> model;
};

class FilterFioroLooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_GL();
        // The provider is global to the process, so it has to be in place before a look is made,
        // and TearDown puts the built-in curves back for later tests.
        FilterFioroSetCurveProviderForTesting(&syntheticCurve);
    }
    void TearDown() override { FilterFioroSetCurveProviderForTesting(nullptr); }

    // Uses the filter's own packing of curves into rows and channels, so that a model reads the
    // table in the same layout as the stage does.
    static CurveTexture textureOf(int rows, const std::vector<FilterFioroToneCurveFilter::CurveSlot>& slots) {
        return {FilterFioroToneCurveFilter::curveBytes(rows, slots), rows};
    }

    // Makes the look through the factory, builds the model's curve tables from the slots of that
    // very look, then renders flat colours, and a ramp where allowed, and compares every result
    // with the model. Taking the slots from the look keeps curve names out of the cases.
    void check(const LookCase& c) {
        SCOPED_TRACE(c.name);
        ResourceFolder resources;
        for (const auto& [path, level] : c.images) {
            resources.writeImage("FilterFioro.bundle/images/" + path, *grey(16, 16, level));
        }
        auto record = std::make_shared<_tFiterFioroParam>();
        record->patternSize = {16, 16};
        auto source = RastelMake<RastelFilter>();
        auto look = FilterFioroCreateBaseFilter(source, c.filterId, 16, 16, record);
        auto toneCurve = std::dynamic_pointer_cast<FilterFioroToneCurveFilter>(look);
        // Soft skin looks come as a group, and their curves belong to the tone stage inside it.
        // The rendering below still goes through the whole group.
        if (auto group = std::dynamic_pointer_cast<FilterFioroSoftSkinGroup>(look)) toneCurve = group->toneFilter();
        ASSERT_TRUE(toneCurve);
        const CurveTexture curve = textureOf(toneCurve->toneCurveHeight(), toneCurve->look().curves);
        const CurveTexture curve2 = textureOf(1, toneCurve->look().secondCurve);
        // Black and white test the ends of the curves, mid grey has no saturation for the hue
        // steps to change, and the two colours lie on the warm and the blue side of the hue
        // circle.
        std::vector<std::shared_ptr<Bitmap>> inputs = {solid(8, 8, {0, 0, 0}), solid(8, 8, {1, 1, 1}),
                                                       solid(8, 8, {0.5, 0.5, 0.5}), solid(8, 8, {0.8, 0.3, 0.1}),
                                                       solid(8, 8, {0.2, 0.45, 0.7})};
        if (!c.flatOnly) inputs.push_back(ramp(32, 2, 90));
        for (const auto& input : inputs) {
            auto output = renderThrough(source, look, input);
            ASSERT_TRUE(output);
            EXPECT_LE(worstAgainst(*input, *output,
                                   [&](RGB p, double, double) { return c.model(p, curve, curve2); }),
                      kTolerance)
                << "input " << gputest::pixelOf(*input, 0, 0).r << "," << gputest::pixelOf(*input, 0, 0).g << ","
                << gputest::pixelOf(*input, 0, 0).b;
        }
    }
};

double lv(int level) { return level / 255.0; }

// The hue band of Blackcat and Latte: saturation raised by k (30 % or 20 %).
double redBand(double h, double s, double k) {
    if (h >= 0 && h < 0.0417) return s + s * k;
    if (h > 0.958 && h <= 1) return s + s * k;
    if (h >= 0.875 && h <= 0.958) return s + s * k * (std::abs(h - 0.875) / 0.0833);
    if (h >= 0.0417 && h <= 0.125) return s + s * k * (std::abs(h - 0.125) / 0.0833);
    return s;
}

}  // namespace filter_fioro_looks_test
using namespace filter_fioro_looks_test;

TEST_F(FilterFioroLooksTest, LooksWithoutImagesMatchTheirFormulas) {
    const LookCase cases[] = {
        {"Antique", 28, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // Clamped before the next step because the result is used as a position in the curve
             // table.
             V c = clampv(desatMean(k.rgb(s, 0), 0.65));
             c = k.each(c, 0, A);
             const V t = c * V{250 / 255.0, 227 / 255.0, 193 / 255.0};
             // Only about 85 % of the tint is applied. A blue value of 1 is tinted to 193 / 255 =
             // 0.757 and ends at 1 - 0.243 x 0.851 = 0.793.
             return c + (t - c) * 0.850980;
         }},
        {"Blackcat", 17, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V hsl = rgbToHsl(k.rgb(s, 0));
             // The general gain of 1.2 comes before the red band, so the two multiply inside the
             // band: 1.2 x 1.3 = 1.56. Saturation can pass 1 this way, hence the clamp before the
             // curves.
             V c = clampv(hslToRgb({hsl.r, redBand(hsl.r, hsl.g * 1.2, 0.3), hsl.b}));
             return k.each(k.each(c, 1, R), 1, G);
         }},
        {"Cool", 36, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // A curve value of 1 becomes 1.25 - 0.1255 = 1.1245. It is not clamped here, so the
             // excess still counts in the mix with the source on the next line.
             V c = k.each(k.rgb(s, 0), 0, A) * 1.25 - all(0.12549);
             return c + (s - c) * 0.549;
         }},
        {"Emerald", 29, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V hsl = rgbToHsl(k.rgb(s, 0));
             double h = hsl.r, sat = hsl.g * 1.5;
             if (h >= 0.625 && h <= 0.708) {
                 h -= h * 0.08;
                 sat += sat * 0.15;
             } else if ((h >= 0.542 && h < 0.625) || (h > 0.708 && h <= 0.792)) {
                 // The strength grows from 0 at the outer edge of each flank, 0.542 or 0.792, to 1
                 // where the flank meets the middle band, so the saturation gain has no step
                 // there. At h = 0.5835 it is 0.0415 / 0.0833, about one half.
                 const double r = h < 0.625 ? std::abs(h - 0.542) / 0.0833 : std::abs(h - 0.792) / 0.0833;
                 h += h * 0.08 * r;
                 sat += sat * 0.15 * r;
             }
             V c = clampv(hslToRgb({h, sat, hsl.b}));
             return k.each(k.each(c, 1, R), 1, G);
         }},
        {"Evergreen", 19, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // This look takes the hue from the untouched source; the curves come only afterwards.
             // Applying them first would move colours into or out of the green band.
             V hsl = rgbToHsl(s);
             double h = hsl.r, sat = hsl.g * 1.3;
             if (h >= 0.292 && h <= 0.375) sat += sat * 0.5;
             else if (h >= 0.208 && h < 0.292) sat += sat * 0.5 * (std::abs(h - 0.208) / 0.0833);
             else if (h > 0.375 && h <= 0.458) sat += sat * 0.5 * (std::abs(h - 0.458) / 0.0833);
             V c = k.each(clampv(hslToRgb({h, sat, hsl.b})), 0, B);
             // Green passes through unchanged and blue is read from the green channel's curve, so
             // the channel letters here do not match the colours they act on.
             return V{k.at(c.r, 0, R), c.g, k.at(c.b, 0, G)};
         }},
        {"Latte", 30, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // The first overlay is worked out from the source, before any curve, and the last one
             // from the finished colour. Their strengths of 0.3 and 0.15 are therefore not
             // interchangeable.
             V c = mixv(s, overlay(s, {0.792, 0.58, 0.372}), 0.3);
             c = k.each(k.rgb(c, 0), 1, G);
             V hsl = rgbToHsl(c);
             c = clampv(hslToRgb({hsl.r, redBand(hsl.r, hsl.g * 0.6, 0.2), hsl.b}));
             V b = k.each(c, 1, R);
             return mixv(b, overlay(b, {0.792, 0.494, 0.372}), 0.15);
         }},
        {"Memory", 34, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) { return k.rgb(desatMean(s, 0.5), 0); }},
        {"Negative", 51, {}, false, [](V s, const CurveTexture&, const CurveTexture&) { return all(1) - s; }},
        {"Romance", 33, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) { return desatMean(k.rgb(screen(s, s), 0), 1.15); }},
        {"Whitecat", 16, {}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // This simplifies to s + 0.2 x (s - 2 x s x s): 0.25 rises to 0.275, 0.5 stays, and 1
             // falls to 0.8. Shadows are lifted and highlights lowered before the curves.
             V c = s + (s * 2.0 - s * s * 2.0 - s) * 0.2;
             c = k.each(k.each(k.rgb(c, 0), 1, R), 1, G);
             V hsl = rgbToHsl(c);
             c = clampv(hslToRgb({hsl.r, hsl.g * 0.65, hsl.b}));
             return mixv(c, overlay(c, {0.62, 0.6, 0.498}), 0.1);
         }},
        {"Nostalgia", 21, {}, true,
         [](V s, const CurveTexture& k, const CurveTexture& k2) {
             V c = clampv(mixv(s, clampv(screen(s, s)), 0.7));
             c = clampv(mixv(c, overlay(c, all(0)), 0.3));
             c = k.each(k.each(k.rgb(c, 0), 1, R), 1, G);
             // The second curve texture has a single row, so the coordinate 0.5 is the centre of
             // that row.
             c = k2.rgb(c, 0.5);
             return k.each(c, 1, B);
         }},
    };
    for (const LookCase& c : cases) check(c);
}

TEST_F(FilterFioroLooksTest, NegativeIsExact) {
    auto record = std::make_shared<_tFiterFioroParam>();
    auto look = RastelMake<FilterFioroNegativeFilter>(record);
    auto input = ramp(64, 2, 17);
    auto output = renderThrough(look, look, input);
    ASSERT_TRUE(output);
    // No tolerance is needed: the inverse of an 8-bit level is 255 minus that level, again a whole
    // level, and no curve takes part.
    EXPECT_EQ(worstAgainst(*input, *output, [](RGB p, double, double) { return all(1) - p; }), 0);
}

TEST_F(FilterFioroLooksTest, LooksWithMaskImagesMatchTheirFormulas) {
    const LookCase cases[] = {
        {"Calm", 25, {{"blend/calm/02_mask1.jpg", 64}, {"blend/calm/02_mask2.jpg", 191}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.rgb(desatLum(s, 0.5), 0);
             // Blue is read twice, through its own curve and then through the green one, while red
             // and green are read once. The two masks then weigh further curves at 64 / 255 = 0.25
             // and 191 / 255 = 0.75.
             V b{k.at(c.r, 0.5, R), k.at(c.g, 0.5, G), k.at(k.at(c.b, 0.5, B), 0.5, G)};
             b = mixv(b, k.each(b, 1, R), lv(64));
             return mixv(b, k.each(b, 1, G), lv(191));
         }},
        {"Sunrise", 8,
         {{"blend/amaro/amaro_mask1.jpg", 200}, {"blend/amaro/amaro_mask2.jpg", 100}, {"blend/toy/07_mask1.jpg", 50}},
         false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // The mask only scales a small effect: 200 / 255 x 0.1019 = 0.08 of the overlay. The
             // second and third masks, in contrast, are used at their full level as weights for
             // the two curve rows.
             V c = mixv(s, overlay(s, all(0)), lv(200) * 0.1019);
             c = mixv(c, exclusion(c, {0.098, 0, 0.1843}), 0.6);
             c = mixv(c, k.rgb(c, 0), lv(100));
             c = mixv(c, k.rgb(c, 1), lv(50));
             c = overlay(c, all(0.6117));
             c = mixv(c, exclusion(c, {0.113725, 0.0039, 0}), 0.3);
             c = k.each(c, 1, A);
             // Mixing in 5.1 % white lifts black to 0.051, so this look has no full black.
             return mixv(c, all(1), 0.05098);
         }},
        {"Sunset takes its curve mix from the second image", 9,
         {{"blend/sunset/sunset_mask1.jpg", 230}, {"blend/sunset/sunset_mask2.jpg", 40}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // The images are given different levels, 230 and 40, so that swapping them shows. The
             // curve mix takes 40 / 255 = 0.157 and the closing overlay 0.549 x 230 / 255 = 0.495.
             V c = mixv(s, k.rgb(s, 0), lv(40));
             c = k.each(c, 0, A);
             c = mixv(c, exclusion(c, {0.08627, 0.03529, 0.15294}), 0.6784);
             c = overlay(c, {0.6431, 0.5882, 0.5803});
             return c + (overlay(c, all(0)) - c) * all(0.549 * lv(230));
         }},
        {"Sweets (flat fields: sharpen and blur cancel)", 7, {{"blend/sweet/sweet_mask.jpg", 150}}, true,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V v = s * 1.12;
             const double i = 0.299 * v.r + 0.587 * v.g + 0.114 * v.b;
             V c = all(i) + (v - all(i)) * 1.05;
             c = k.rgb(c, 0);
             const double lum = (c.r + c.g + c.b) / 3, mx = std::max({c.r, c.g, c.b});
             // The negative factor pushes the lower channels away from the largest, which stays as
             // it is. For 0.8, 0.4, 0.3 the mean is 0.5 and a is -0.15, so 0.4 becomes 0.4 x 1.15
             // - 0.8 x 0.15 = 0.34.
             const double a = (mx - lum) * -0.5;
             c = c * (1 - a) + all(mx * a);
             return mixv(c, overlay(c, all(0)), 1 - lv(150));
         }},
        {"Tender", 32, {{"blend/bluevintage/03_mask1.jpg", 180}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.rgb(s, 0);
             c = mixv(c, exclusion(c, V{29, 43, 95} * (1 / 255.0)), 0.3);
             // The mask counts at half strength, 180 / 255 / 2 = 0.353, so even a white mask would
             // mix in only half of the overlay.
             return mixv(c, overlay(c, all(0)), lv(180) / 2);
         }},
        {"Toy", 31, {{"blend/toy/07_mask1.jpg", 60}, {"blend/toy/07_mask2.jpg", 120}, {"blend/toy/07_mask3.jpg", 240}},
         false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.each(k.rgb(s, 0), 1, R);
             // The first two masks work inverted, a dark mask giving more of the curve: 1 - 60 /
             // 255 = 0.765 and 1 - 120 / 255 = 0.529. The third multiplies instead, and at 240 it
             // leaves 1 - 0.698 x 0.059 = 0.959 of the colour.
             c = mixv(c, k.each(c, 1, G), 1 - lv(60));
             V b = mixv(c, k.each(c, 1, B), 1 - lv(120));
             return mixv(b, b * lv(240), 0.698);
         }},
        {"Toy with black masks: both curves, then dark", 31,
         {{"blend/toy/07_mask1.jpg", 0}, {"blend/toy/07_mask2.jpg", 0}, {"blend/toy/07_mask3.jpg", 0}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.each(k.each(k.each(k.rgb(s, 0), 1, R), 1, G), 1, B);
             return c * (1 - 0.698);
         }},
        {"Retro reads blended rows", 26, {{"blend/bluevintage/03_mask1.jpg", 128}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // The second argument is a coordinate across the curve rows, not a row number, so a
             // value between two row centres reads a blend of both. Red and blue go through three
             // such reads and green through two.
             const double r = k.at(k.at(k.at(s.r, 0, R), 0.25, R), 0.5, R);
             const double g = k.at(k.at(s.g, 0, G), 0.25, G);
             const double b = k.at(k.at(k.at(s.b, 0, B), 0.25, B), 0.5, B);
             V c = desatMean({r, g, b}, 0.76);
             c = mixv(c, k.rgb(c, 0.75), lv(128));
             c = mixv(c, k.each(c, 1, R), lv(128));
             return mixv(c, overlay(c, all(0)), lv(128));
         }},
        {"Warm", 35, {{"blend/warm/warm_layer.jpg", 90}, {"blend/bluevintage/03_mask1.jpg", 210}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.rgb(s, 0);
             // The inverted mask gives 1 - 210 / 255 = 0.176 of the extra curve. The screen step
             // then works on that mixed colour, and the last curve row on the result of both.
             V b = mixv(c, k.each(c, 0, A), 1 - lv(210));
             c = mixv(b, screen(b, all(lv(90))), 0.6);
             return k.rgb(c, 1);
         }},
    };
    for (const LookCase& c : cases) check(c);
}

TEST_F(FilterFioroLooksTest, PatternLooksMatchTheirFormulas) {
    const LookCase cases[] = {
        {"BW2", 39, {{"blend/bw/monochrome1.jpg", 100}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             const double f = k.at(0.299 * s.r + 0.587 * s.g + 0.114 * s.b, 0, R);
             // Contrast is raised by 1.5 around 0.5, so 0.2 becomes 0.05, while values below 1 / 6
             // or above 5 / 6 end at 0 or 1. The clamp has to come before the overlay.
             V c = clampv((all(f) - all(0.5)) * 1.5 + all(0.5));
             auto darken = [](V x) { return mixv(x, overlay(x, all(0)), 1 - lv(100)); };
             c = darken(c);
             // The darkening is applied a second time to its own result and then mixed in at half
             // strength, so it cannot be replaced by one pass with a larger weight.
             return mixv(c, darken(c), 0.5);
         }},
        {"Party", 43, {{"blend/party/14_layer1.jpg", 200}, {"blend/party/14_layer5_1.jpg", 30}}, false,
         [](V s, const CurveTexture&, const CurveTexture&) { return minv(s / all(lv(200)) + all(lv(30)), all(1)); }},
        {"Party with a black rainbow divides safely", 43,
         {{"blend/party/14_layer1.jpg", 0}, {"blend/party/14_layer5_1.jpg", 0}}, false,
         [](V s, const CurveTexture&, const CurveTexture&) { return minv(s * 255.0, all(1)); }},
        {"Lovely", 44,
         {{"blend/lovely/15_layer1.jpg", 220}, {"blend/lovely/15_layer3.jpg", 100}, {"blend/lovely/15_layer2_1.jpg", 20}},
         false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // Dividing by the image level brightens the colour, here by 255 / 220 = 1.16. The sum
             // with the pattern is limited to 1 only on the next line, before the overlay.
             V c = k.each(s, 0, G) / all(lv(220));
             return overlay(minv(c + all(lv(20)), all(1)), all(lv(100)));
         }},
        {"Flower", 45,
         {{"blend/lovely/15_layer1.jpg", 250}, {"blend/lovely/15_layer3.jpg", 160},
          {"blend/flower/flower_layer2_1.jpg", 10}},
         false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.each(s, 0, G) / all(lv(250));
             return overlay(minv(c + all(lv(10)), all(1)), all(lv(160)));
         }},
        {"Beam", 46,
         {{"blend/vomo_bokeh/bokeh_vomo_img1.jpg", 230}, {"blend/toy/07_mask1.jpg", 150},
          {"blend/vomo_bokeh/vomo_layer_1.jpg", 40}},
         false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = s / all(lv(230));
             // The same mask, 150 / 255 = 0.588, weighs both mixes, and the second curve starts
             // from the result of the first, so their order matters.
             c = mixv(c, k.each(c, 0, R), lv(150));
             c = mixv(c, k.each(c, 0, G), lv(150));
             return minv(c + all(lv(40)), all(1));
         }},
        {"Snow", 47, {{"blend/snow/snow_pattern1.jpg", 70}}, false,
         [](V s, const CurveTexture&, const CurveTexture&) { return screen(s * 1.155 - all(0.05019), all(lv(70))); }},
        {"Grunge", 48, {{"blend/grunge/08_screen1.jpg", 60}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.each(k.rgb(desatMean(s, 0.7), 0), 1, R) * V{1, 227 / 255.0, 185 / 255.0};
             c = k.each(c, 1, G);
             // The pattern is inverted, so its dark parts add the most light: at level 60 the tint
             // is scaled by 0.765. White scales it to 0, and screening with 0 changes nothing,
             // which is what the next case relies on.
             return screen(c, V{176, 166, 156} * (1 / 255.0) * (1 - lv(60)));
         }},
        {"Grunge with a white pattern adds nothing", 48, {{"blend/grunge/08_screen1.jpg", 255}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.each(k.rgb(desatMean(s, 0.7), 0), 1, R) * V{1, 227 / 255.0, 185 / 255.0};
             return k.each(c, 1, G);
         }},
        {"Paper", 49, {{"blend/paper/paper_layer1.jpg", 25}}, false,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V c = k.rgb(desatMean(s, 0.64), 0);
             c = mixv(c, exclusion(c, V{29, 45, 95} * (1 / 255.0)), 0.3);
             return c + all(lv(25));
         }},
    };
    for (const LookCase& c : cases) check(c);
}

TEST_F(FilterFioroLooksTest, PatternIdChoosesImageAndRotation) {
    using Rotation = FilterFioroToneCurveFilter::PatternRotation;
    struct Case {
        int id;
        Rotation rule;
        int image, code;
    };
    // Eight ids share one image: the image is id / 8 + 1 and the code is id % 8, so 13 gives image
    // 2 and code 5. The other rules change only the code: id 5 gets 4 instead of 5, id 10 gets 0
    // instead of 2, and id 27 gets 0 because its image is number 4.
    const Case cases[] = {{0, Rotation::IdMod8, 1, 0},        {7, Rotation::IdMod8, 1, 7},
                          {8, Rotation::IdMod8, 2, 0},        {13, Rotation::IdMod8, 2, 5},
                          {23, Rotation::IdMod8, 3, 7},       {5, Rotation::MirrorOnly, 1, 4},
                          {10, Rotation::MirrorOnly, 2, 0},   {27, Rotation::UprightFromImage4, 4, 0},
                          {21, Rotation::UprightFromImage4, 3, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(FilterFioroToneCurveFilter::patternChoice(c.id, c.rule), std::make_pair(c.image, c.code)) << c.id;
    }
    // The pattern follows the chain's record: image 2 turned by code 5 for pattern 13.
    ResourceFolder resources;
    resources.writeImage("FilterFioro.bundle/images/blend/snow/snow_pattern2.jpg", *grey(8, 8, 10));
    auto record = std::make_shared<_tFiterFioroParam>();
    record->patternId = 13;
    auto look = RastelMake<FilterFioroSnowFilter>(record);
    // The path and the rotation code are read only after a render with the record's pattern id.
    // Image 2 is the only pattern file written here.
    ASSERT_TRUE(renderThrough(look, look, solid(4, 4, {0.5, 0.5, 0.5})));
    EXPECT_EQ(look->patternPath(), "FilterFioro.bundle/images/blend/snow/snow_pattern2.jpg");
    EXPECT_EQ(look->patternRotationMode(), 5);
}

TEST_F(FilterFioroLooksTest, KernelAndSoftSkinLooksMatchTheirFormulasOnFlatFields) {
    const LookCase cases[] = {
        {"Clear", 1, {{"blend/toy/07_mask1.jpg", 100}}, true,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             const V base = k.each(s, 0, R), over = k.each(base, 0, G);
             // The mask brings back the first curve's result: level 100 keeps 0.392 of it and
             // 0.608 of the second curve.
             return over + (base - over) * lv(100);
         }},
        {"Outline on a flat picture is white", 52, {{"blend/sketch/sketch.jpg", 90}}, true,
         [](V, const CurveTexture&, const CurveTexture&) { return all(1); }},
        {"Delicious", 6, {{"blend/delicious/delicious_mask_1.jpg", 170}, {"blend/delicious/delicious_mask_2.jpg", 80}}, true,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             V colour = mixv(s, k.rgb(clampv(k.each(s, 0, R)), 1), lv(170));
             const double d = colour.r - std::max(colour.g, colour.b);
             // The saturation factor depends on how far red leads the other channels, but only
             // slightly: d runs from -1 to 1 and the factor from 1.071 to 1.079, with 1.075 for
             // grey.
             const double sat = 1 + 0.15 / (1 + std::exp(-0.1 * d));
             const V kk = V{0.2999, 0.587, 0.114} * -0.15;
             colour = clampv({colour.r * (kk.r + sat) + colour.g * kk.g + colour.b * kk.b,
                              colour.r * kk.r + colour.g * (kk.g + sat) + colour.b * kk.b,
                              colour.r * kk.r + colour.g * kk.g + colour.b * (kk.b + sat)});
             // One curve entry, read near the dark end, controls the saturation of the whole
             // picture. An entry of 20 gives 1 + 20 / 100 = 1.2, and an entry of 0 leaves the
             // colour alone.
             const double f = 1 + k.at(0.03, 0, A) * 255 / 100;
             const double mean = (colour.r + colour.g + colour.b) / 3;
             colour = all(mean * (1 - f)) + colour * f;
             colour = k.each(colour, 0, B);
             // Brightness 1.15 and contrast 1.07 joined in one step, with the contrast turning
             // around 0.5019. Black becomes -0.035 and white 1.195, so both ends pass the valid
             // range before the mask brings back 80 / 255 = 0.314 of the source.
             colour = colour * (1.15 * 1.07) + all(0.5019 * (1 - 1.07));
             return mixv(colour, s, lv(80));
         }},
        {"Beauty", 4, {}, true,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             // Half an 8-bit level, 1 / 510, is taken off after the curve. The overlay then uses
             // the source with reduced saturation and not the curved colour.
             const V v = minv(all(1), k.each(s, 0, R) - all(1 / 510.0));
             return overlay(v, desatLum(s, 0.7));
         }},
        {"Healthy", 5, {{"blend/healthy/healthy_mask_1.jpg", 140}}, true,
         [](V s, const CurveTexture& k, const CurveTexture&) {
             const V c5 = mixv(s, overlay(s, k.each(s, 0, R)), 0.15);
             V hsl = rgbToHsl(c5);
             double h = hsl.r, sat = hsl.g;
             if (h >= 0.125 && h <= 0.208) sat -= sat * 0.06;
             else if (h >= 0.208 && h < 0.292) sat -= sat * 0.06 * (std::abs(h - 0.208) / 0.0833);
             else if (h > 0.042 && h <= 0.125) sat -= sat * 0.06 * (std::abs(h - 0.125) / 0.0833);
             V c6 = hslToRgb({h, sat, hsl.b});
             c6 = mixv(c6, screen(c6, c6), 0.275);
             c6 = mixv(c6, overlay(c6, {1, 0.61176, 0.25098}), 0.04);
             // With the mask at 140 the multiplier is 0.549 x 1.01 = 0.5545. Mixed in at 0.262, it
             // leaves 1 - 0.262 x 0.4455 = 0.883 of the colour.
             c6 = mixv(c6, c6 * lv(140) * 1.01, 0.262);
             return k.each(k.each(c6, 0, R), 0, G);
         }},
    };
    for (const LookCase& c : cases) check(c);
}

TEST_F(FilterFioroLooksTest, SoftSkinGroupsSmoothOnlyAboveTheLowClass) {
    ResourceFolder resources;
    resources.writeImage("ObfuscateImages.bundle/lut/sakura.dat", *identityLookup(), true);
    struct Case {
        int id;
        int device;
        bool smoothing;
        bool lookup;
    };
    // Together the cases cover a tone stage alone, smoothing before it, and smoothing before it
    // with a lookup after it.
    for (const Case& c : {Case{4, 0, false, false}, Case{5, 2, true, false}, Case{23, 1, true, true}}) {
        auto record = std::make_shared<_tFiterFioroParam>();
        record->performanceDeviceType = c.device;
        auto source = RastelMake<RastelFilter>();
        auto group = std::dynamic_pointer_cast<FilterFioroSoftSkinGroup>(FilterFioroCreateBaseFilter(source, c.id, 8, 8, record));
        ASSERT_TRUE(group) << c.id;
        EXPECT_EQ(group->bilateralFilter() != nullptr, c.smoothing) << c.id;
        ASSERT_EQ(group->initialFilters().size(), 1u);
        // The group has to take its input at the smoothing stage when there is one; otherwise the
        // picture would enter at the tone stage and pass the smoothing by. The output end follows
        // the same rule with the lookup stage.
        EXPECT_EQ(group->initialFilters()[0].get(), c.smoothing ? static_cast<RastelInput*>(group->bilateralFilter().get())
                                                                : static_cast<RastelInput*>(group->toneFilter().get()));
        EXPECT_EQ(group->terminalFilter().get(), c.lookup ? static_cast<RastelOutput*>(group->lookupFilter().get())
                                                          : static_cast<RastelOutput*>(group->toneFilter().get()));
    }
    // Without its lookup image Sakura ends at its tone stage.
    ResourceFolder empty;
    auto record = std::make_shared<_tFiterFioroParam>();
    auto group = std::dynamic_pointer_cast<FilterFioroSoftSkinGroup>(
        FilterFioroCreateBaseFilter(RastelMake<RastelFilter>(), 23, 8, 8, record));
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->lookupFilter());
    EXPECT_EQ(group->terminalFilter().get(), static_cast<RastelOutput*>(group->toneFilter().get()));
}

TEST_F(FilterFioroLooksTest, MangaTonesFlatPicturesByTheirRedChannel) {
    EXPECT_FLOAT_EQ(FilterFioroMangaFilter::blurSizeForTargetSize({1920, 1440}), 0.75f);
    // Scaling down the 0.75 from the line above would give 0.052 by the short side or 0.078 by the
    // long side. The expected 0.1 is above both, so small targets do not simply follow the
    // proportion.
    EXPECT_FLOAT_EQ(FilterFioroMangaFilter::blurSizeForTargetSize({200, 100}), 0.1f);
    struct Case {
        const char* name;
        RGB colour;
        int pattern;
        double darkShare;  // share of dark pixels; -1: compare the level instead
        double level;
    };
    // Only the red channel decides, which is why pure blue, with red 0, comes out black. The
    // hatchings darken one pixel in three and one in five. Pattern 0 mixes the picture with white
    // instead: 0.3 x 120 + 0.7 x 255 = 214.5.
    const Case cases[] = {
        {"black below 32", {20 / 255.0, 20 / 255.0, 20 / 255.0}, 1, 1.0, 0},
        {"dense hatching below 60", {45 / 255.0, 45 / 255.0, 45 / 255.0}, 1, 1 / 3.0, 0},
        {"light hatching below 80", {70 / 255.0, 70 / 255.0, 70 / 255.0}, 1, 1 / 5.0, 0},
        {"white above", {120 / 255.0, 120 / 255.0, 120 / 255.0}, 1, 0.0, 0},
        {"pure blue is black", {0, 0, 1}, 1, 1.0, 0},
        {"pattern 0 keeps 30 % of the picture", {120 / 255.0, 120 / 255.0, 120 / 255.0}, 0, -1, 0.3 * 120 / 255.0 + 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<_tFiterFioroParam>();
        record->patternId = c.pattern;
        auto source = RastelMake<RastelFilter>();
        auto look = FilterFioroCreateBaseFilter(source, 54, 480, 320, record);
        ASSERT_TRUE(std::dynamic_pointer_cast<FilterFioroMangaFilter>(look));
        auto input = solid(480, 320, c.colour);
        auto output = renderThrough(source, look, input);
        ASSERT_TRUE(output);
        int dark = 0, grey = 0, off = 0;
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 480; ++x) {
                const int r = gputest::pixelOf(*output, x, y).r;
                // Hatched pictures must be purely dark or light, so anything from 40 to 215 counts
                // as grey and fails. The level of pattern 0 falls inside that range, so its case
                // checks only the distance from the expected level.
                dark += r < 40;
                grey += r >= 40 && r <= 215;
                off += std::abs(r - c.level * 255) > kTolerance;
            }
        }
        if (c.darkShare >= 0) {
            EXPECT_EQ(grey, 0);
            // The margin of 1 % is 1536 of the 153600 pixels, room for a hatch period that does
            // not divide the picture evenly.
            EXPECT_NEAR(dark / (480.0 * 320.0), c.darkShare, 0.01);
        } else {
            EXPECT_EQ(off, 0);
        }
    }
}

// Stays off the fixture on purpose, because its SetUp would install the synthetic curves, and
// those exist for whatever name is asked. With no test provider set, a misspelt curve name shows
// up as a null table.
TEST(FilterFioroLookCurvesTest, EveryLookFindsItsBuiltInCurves) {
    SKIP_WITHOUT_GL();
    FilterFioroSetCurveProviderForTesting(nullptr);
    int looks = 0;
    for (int id = 0; id <= 54; ++id) {
        auto record = std::make_shared<_tFiterFioroParam>();
        auto look = FilterFioroMakeClassLook(id, 16, 16, record);
        auto tone = std::dynamic_pointer_cast<FilterFioroToneCurveFilter>(look);
        if (auto group = std::dynamic_pointer_cast<FilterFioroSoftSkinGroup>(look)) tone = group->toneFilter();
        // Ids whose look is null or not built on tone curves end here, since the casts then give
        // null.
        if (!tone) continue;
        ++looks;
        // Copied so that the second curve's slots can be appended without changing the look
        // itself.
        std::vector<FilterFioroToneCurveFilter::CurveSlot> slots = tone->look().curves;
        slots.insert(slots.end(), tone->look().secondCurve.begin(), tone->look().secondCurve.end());
        for (const auto& slot : slots) EXPECT_NE(SPXFilterCurveDataNamed(slot.name.c_str()), nullptr) << id << " " << slot.name;
    }
    // Guards the loop against passing by skipping: if a cast stopped matching, the name checks
    // would silently not run. The number has to be raised when a look with tone curves is added to
    // this range of ids.
    EXPECT_EQ(looks, 33);
}
