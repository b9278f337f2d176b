// The distortion filters through the real context, against OpenCV's remap with each formula's
// sample map; the centre's rotation and the aspect ratio's rules.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <functional>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/filters/RastelBulgeDistortionFilter.h"
#include "gpu/filters/RastelGlassSphereFilter.h"
#include "gpu/filters/RastelPinchDistortionFilter.h"
#include "gpu/filters/RastelSphereRefractionFilter.h"
#include "gpu/filters/RastelStretchDistortionFilter.h"
#include "gpu/filters/RastelSwirlFilter.h"

using namespace gputest;

namespace {

struct V2 {
    double x, y;
};
// Where an output texture coordinate samples the input; nullopt for transparent black.
using SampleMap = std::function<std::optional<V2>(V2 t)>;

// Smooth colours, so linear sampling differences stay small.
std::shared_ptr<Bitmap> smooth(int width, int height) {
    // The first byte rises from 0 to 255 across the width, the second down the height, and the
    // third swings between 28 and 228. The ramps divide by width - 1 and height - 1, so both sides
    // must be at least 2.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x * 255 / (width - 1)), static_cast<std::uint8_t>(y * 255 / (height - 1)),
                                       static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.2) * std::cos(y * 0.15)), 255});
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelFilter>& filter, std::shared_ptr<Bitmap> input) {
    auto source = RastelMake<TestImageSource>(std::move(input));
    source->addTarget(filter);
    return captureFrame(*filter, *source);
}

// The worst channel difference from cv::remap over the map (transparent pixels compared as 0).
int worstAgainstRemap(const Bitmap& input, const Bitmap& output, const SampleMap& map) {
    const int W = input.width(), H = input.height();
    // Wraps the bitmap's memory without copying it, with its own row stride. The const_cast only
    // satisfies the constructor, since remap reads its source and writes elsewhere.
    cv::Mat source(H, W, CV_8UC4, const_cast<std::uint8_t*>(input.data()), input.bytesPerRow());
    cv::Mat mapX(H, W, CV_32F), mapY(H, W, CV_32F), outside(H, W, CV_8U, cv::Scalar(0));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Texture coordinates refer to pixel centres, while remap counts from the centre of
            // pixel 0. Column 0 of 64 is t.x = 0.5 / 64, and an identity map returns 0.5 / 64 * 64
            // - 0.5 = 0. Leaving out either half would shift the reference by half a pixel.
            const auto s = map({(x + 0.5) / W, (y + 0.5) / H});
            if (!s) outside.at<std::uint8_t>(y, x) = 1;
            // The 0 for a transparent pixel is only a filler position; the outside mask replaces
            // whatever remap samples there.
            mapX.at<float>(y, x) = s ? static_cast<float>(s->x * W - 0.5) : 0;
            mapY.at<float>(y, x) = s ? static_cast<float>(s->y * H - 0.5) : 0;
        }
    cv::Mat expected;
    // Samples that fall off the image take the nearest edge pixel, so the reference stays defined
    // where a map points outside 0..1.
    cv::remap(source, expected, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c) {
                // Outside pixels must be 0 in all four channels, alpha included, so opaque black
                // counts as a difference of 255.
                const int want = outside.at<std::uint8_t>(y, x) ? 0 : expected.at<cv::Vec4b>(y, x)[c];
                worst = std::max(worst, std::abs(int(output.data()[y * output.bytesPerRow() + x * 4 + c]) - want));
            }
    return worst;
}

// The smooth step of the shading language in doubles: 0 up to e0, 1 from e1 on, and an S-curve
// between. For example, (0.25, 0.5, 0.375) gives t = 0.5 and the result 0.25 * 2 = 0.5. The two
// edges must differ.
double smoothstepd(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

class RastelDistortionFiltersTest : public ::testing::Test {
protected:
    // Skipping during set-up also keeps the test body from running, so the tests need no check of
    // their own.
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace

// Linear sampling on the GPU weighs texels with 8-bit fractions: 3 steps of 255 are allowed.
TEST_F(RastelDistortionFiltersTest, EveryDistortionMatchesItsSampleMap) {
    constexpr int W = 64, H = 48;
    const double k = double(H) / W;  // the aspect ratio the filters take from the input
    const V2 c{0.45, 0.55};
    // Shrinks y about the middle so that distances are in units of the width and a radius draws a
    // true circle. With k = 0.75, y = 1 becomes 0.75 + 0.5 - 0.375 = 0.875, while y = 0.5 stays
    // put. The centre itself is not corrected.
    auto corrected = [&](V2 t) { return V2{t.x, t.y * k + 0.5 - 0.5 * k}; };
    auto dist = [](V2 a, V2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // Each case pairs a factory for a configured filter with the map it should follow. A parameter
    // the factory does not set appears in the map as a plain number, so these cases also pin the
    // filters' defaults.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RastelFilter>()> make;
        SampleMap map;
    };
    const Case cases[] = {
        {"bulge", [&] {
             auto f = RastelMake<RastelBulgeDistortionFilter>();
             f->setCenter({0.45f, 0.55f});
             f->setRadius(0.3f);
             return f;
         },
         [&](V2 t) -> std::optional<V2> {
             const double d = dist(c, corrected(t));
             if (!(d < 0.3)) return t;
             // The 0.5 is the bulge's default scale. At the centre q is 0.5 squared = 0.25, a
             // fourfold enlargement; at d = 0.15 it is 0.75 squared = 0.5625; at the rim it is 1,
             // so the picture joins up with the untouched part.
             double q = 1 - ((0.3 - d) / 0.3) * 0.5;
             q *= q;
             return V2{c.x + (t.x - c.x) * q, c.y + (t.y - c.y) * q};
         }},
        {"pinch", [&] {
             auto f = RastelMake<RastelPinchDistortionFilter>();
             f->setCenter({0.45f, 0.55f});
             f->setRadius(0.4f);
             f->setScale(0.3f);
             return f;
         },
         [&](V2 t) -> std::optional<V2> {
             const double d = dist(c, corrected(t));
             if (!(d < 0.4)) return t;
             // The falloff is measured against 0.5, not against the radius of 0.4, so q is 1.3 at
             // the centre and still 1 + 0.2 * 0.3 = 1.06 just inside the rim. Sampling farther out
             // than the pixel itself is what shrinks the picture.
             const double q = 1 + ((0.5 - d) / 0.5) * 0.3;
             return V2{c.x + (t.x - c.x) * q, c.y + (t.y - c.y) * q};
         }},
        {"stretch", [&] {
             auto f = RastelMake<RastelStretchDistortionFilter>();
             f->setCenter({0.45f, 0.55f});
             return f;
         },
         [&](V2 t) -> std::optional<V2> {
             auto axis = [](double n, double m) {
                 const double v = n - m, a = std::abs(v);
                 // Offsets from the centre up to 0.25 are halved, those from 0.5 on are kept, and
                 // the smooth step blends between them. So 0.2 gives 0.1, 0.375 gives 0.1875 + 0.5
                 // * 0.5 * 0.375 = 0.28125, and 0.6 stays 0.6.
                 const double stretched = 0.5 * a + 0.5 * smoothstepd(0.25, 0.5, a) * a;
                 // Puts the sign lost in the absolute value back, then undoes the 2 * t - 1
                 // mapping to return to 0..1.
                 return (std::copysign(stretched, v) + m) / 2 + 0.5;
             };
             return V2{axis(2 * t.x - 1, 2 * c.x - 1), axis(2 * t.y - 1, 2 * c.y - 1)};
         }},
        {"swirl", [&] {
             auto f = RastelMake<RastelSwirlFilter>();
             f->setCenter({0.45f, 0.55f});
             f->setAngle(0.6f);
             return f;
         },
         [&](V2 t) -> std::optional<V2> {
             // Unlike the bulge, pinch and sphere maps, this one measures the distance on raw
             // coordinates, without the aspect correction.
             const double d = dist(c, t);
             if (!(d < 0.5)) return t;
             // The turn fades with the square of the distance to the rim: 0.6 * 8 = 4.8 radians at
             // the centre, 0.25 * 4.8 = 1.2 at d = 0.25 and 0 at d = 0.5.
             const double f = (0.5 - d) / 0.5, theta = f * f * 0.6 * 8.0;
             const V2 u{t.x - c.x, t.y - c.y};
             return V2{c.x + u.x * std::cos(theta) - u.y * std::sin(theta), c.y + u.x * std::sin(theta) + u.y * std::cos(theta)};
         }},
        {"sphere", [&] {
             auto f = RastelMake<RastelSphereRefractionFilter>();
             f->setCenter({0.45f, 0.55f});
             f->setRadius(0.3f);
             return f;
         },
         [&](V2 t) -> std::optional<V2> {
             const V2 p = corrected(t);
             const double d = dist(c, p);
             if (d > 0.3) return std::nullopt;
             // The height of the sphere's surface over this point. With it the vector n has length
             // 0.3 everywhere, pointing straight at the viewer at the centre and sideways at the
             // rim, where the depth is 0.
             const double e = d / 0.3, depth = 0.3 * std::sqrt(1 - e * e);
             double n[3] = {p.x - c.x, p.y - c.y, depth};
             const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
             for (double& v : n) v /= len;
             // Refraction of a ray travelling along (0, 0, -1), hence dot = -n[2]. With eta =
             // 0.71, kk is at least 1 - 0.5041 = 0.4959, so the branch below cannot be taken here;
             // it mirrors the zero vector of total reflection, which maps to (0.5, 0.5).
             const double eta = 0.71, dot = -n[2], kk = 1 - eta * eta * (1 - dot * dot);
             if (kk < 0) return V2{0.5, 0.5};
             const double s = eta * dot + std::sqrt(kk);
             // The incoming ray has no x or y part, so only the normal's term is left. At the
             // sphere's centre that term is 0 and the sample is the middle of the image, not the
             // point c.
             const double r[2] = {-s * n[0], -s * n[1]};
             return V2{(r[0] + 1) * 0.5, (r[1] + 1) * 0.5};
         }},
    };
    auto input = smooth(W, H);
    for (const Case& cs : cases) {
        auto output = render(cs.make(), input);
        ASSERT_TRUE(output) << cs.name;
        EXPECT_LE(worstAgainstRemap(*input, *output, cs.map), 3) << cs.name;
    }
    // Identities: bulge scale 0 and swirl angle 0.
    auto flatBulge = RastelMake<RastelBulgeDistortionFilter>();
    // With scale 0 the factor q is 1 at every distance, so each pixel samples itself; the swirl's
    // theta is likewise 0 for angle 0.
    flatBulge->setScale(0);
    EXPECT_LE(maxDifference(*render(flatBulge, input), *input), 1);
    auto flatSwirl = RastelMake<RastelSwirlFilter>();
    flatSwirl->setAngle(0);
    EXPECT_LE(maxDifference(*render(flatSwirl, input), *input), 1);
    // The glass sphere is opaque inside and transparent black outside.
    auto glass = render(RastelMake<RastelGlassSphereFilter>(), input);
    EXPECT_EQ(pixelOf(*glass, W / 2, H / 2).a, 255);
    EXPECT_EQ(pixelOf(*glass, 1, 1).a, 0);
}

TEST_F(RastelDistortionFiltersTest, CentreAndAspectFollowTheInput) {
    auto bulge = RastelMake<RastelBulgeDistortionFilter>();
    bulge->setCenter({0.2f, 0.3f});
    RastelRunOnProcessingQueueSync([&] {
        bulge->setInputSize_atIndex({640, 480}, 0);
    });
    // Height over width of the unrotated input: 480 / 640.
    EXPECT_FLOAT_EQ(bulge->aspectRatio(), 0.75f);
    // A value the input size would never give, so any recomputation in the next steps would show
    // as 0.75.
    bulge->setAspectRatio(0.5f);
    RastelRunOnProcessingQueueSync([&] { bulge->setInputSize_atIndex({640, 480}, 0); });
    EXPECT_FLOAT_EQ(bulge->aspectRatio(), 0.5f) << "the same size again recomputes nothing";
    // A size of zero would leave 0 / 0 as the ratio, so it must not reach the computation.
    RastelRunOnProcessingQueueSync([&] { bulge->setInputSize_atIndex({0, 0}, 0); });
    EXPECT_FLOAT_EQ(bulge->aspectRatio(), 0.5f) << "nor does a zero size";
    RastelRunOnProcessingQueueSync([&] {
        bulge->setInputSize_atIndex({640, 480}, 0);
        // The rotation follows the size because the ratio is recomputed from the size at hand: a
        // quarter turn swaps the sides and gives 640 / 480 = 1.333 in place of both 0.75 and the
        // 0.5 set by hand.
        bulge->setInputRotation_atIndex(kRastelRotateClockwise, 0);
    });
    EXPECT_NEAR(bulge->aspectRatio(), 640.0f / 480.0f, 1e-6) << "a quarter turn uses width / height";
    EXPECT_FLOAT_EQ(bulge->center().x, 0.2f) << "the centre reads as set";
    EXPECT_FLOAT_EQ(bulge->center().y, 0.3f);
}
