// Curve files and the tone curve filter: the reader against hand-made files, the spline table
// against a textbook natural spline, and the shader against that table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GpuTestSupport.h"
#include "gpu/RastelACVFile.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelToneCurveFilter.h"
#include "platform/foundation/URL.h"
#include "support/TestSupport.h"

using namespace gputest;
using platform::foundation::Data;
using Points = RastelToneCurveFilter::Points;

namespace {

Data fixtureData(const char* name) {
    const std::string text = snapora::testing::readFile(snapora::testing::fixturePath(std::string("gpu/") + name));
    return Data(text.begin(), text.end());
}

// One curve in level units (0-255) as a function of the input level.
using Curve = std::function<double(double)>;

// The natural cubic spline through three points (second derivative 0 at both ends).
Curve naturalSpline3(double x0, double y0, double x1, double y1, double x2, double y2) {
    const double h0 = x1 - x0, h1 = x2 - x1;
    const double m1 = 3.0 * ((y2 - y1) / h1 - (y1 - y0) / h0) / (h0 + h1);
    return [=](double x) {
        const bool left = x < x1;
        const double xa = left ? x0 : x1, xb = left ? x1 : x2, ya = left ? y0 : y1, yb = left ? y1 : y2;
        const double ma = left ? 0.0 : m1, mb = left ? m1 : 0.0, h = xb - xa;
        const double t = (x - xa) / h, a = 1.0 - t;
        return a * ya + t * yb + h * h / 6.0 * ((a * a * a - a) * ma + (t * t * t - t) * mb);
    };
}

Curve line(double x0, double y0, double x1, double y1) {
    return [=](double x) {
        if (x < x0) return 0.0;
        return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    };
}

// The whole output level of each input level, clamped to 0-255.
std::vector<int> tableOf(const Curve& curve) {
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<int>(std::floor(std::clamp(curve(i), 0.0, 255.0)));
    return table;
}

// The channel c (0 blue, 1 green, 2 red) of the filter's table.
std::vector<int> channelOf(const std::vector<std::uint8_t>& bytes, int channel) {
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) table[i] = bytes[i * 4 + channel];
    return table;
}

int worstDifference(const std::vector<int>& a, const std::vector<int>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Every level once in each channel: red = level, green = 255 - level, blue = 7 x level mod 256.
std::shared_ptr<Bitmap> everyLevelCard() {
    std::vector<std::uint8_t> bytes;
    for (int level = 0; level < 256; ++level) {
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>((7 * level) % 256), static_cast<std::uint8_t>(255 - level),
                                   static_cast<std::uint8_t>(level), 255});
    }
    return Bitmap::create(16, 16, Bitmap::Format::ARGB32, std::move(bytes));
}

// What the shader reads from a 256-texel table at the coordinate level / 255: the linear
// filtering between the two nearest texel centres.
double sampled(const std::vector<int>& table, int level) {
    const double position = std::clamp(level / 255.0 * 256.0 - 0.5, 0.0, 255.0);
    const int below = static_cast<int>(std::floor(position));
    const int above = std::min(below + 1, 255);
    const double fraction = position - below;
    return table[below] * (1.0 - fraction) + table[above] * fraction;
}

}  // namespace

// ---- Curve files ----

TEST(RastelACVFileTest, ReadsPointsAsInputOverOutputInUnitLevels) {
    const RastelACVFile straight(fixtureData("straight.acv"));
    EXPECT_EQ(straight.version(), 4);
    EXPECT_EQ(straight.totalCurves(), 4);
    ASSERT_TRUE(straight.rgbCompositeCurvePoints());
    ASSERT_EQ(straight.rgbCompositeCurvePoints()->size(), 2u);
    EXPECT_FLOAT_EQ(straight.rgbCompositeCurvePoints()->at(1).x, 1.0f);
    EXPECT_FLOAT_EQ(straight.rgbCompositeCurvePoints()->at(1).y, 1.0f);

    const RastelACVFile bent(fixtureData("bent.acv"));
    // Pairs are stored (output, input): the red curve's first pair (77, 51) is the point (51, 77).
    ASSERT_TRUE(bent.redCurvePoints());
    EXPECT_FLOAT_EQ(bent.redCurvePoints()->at(0).x, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(bent.redCurvePoints()->at(0).y, 77.0f / 255.0f);
    ASSERT_TRUE(bent.greenCurvePoints());
    EXPECT_EQ(bent.greenCurvePoints()->size(), 3u);
    ASSERT_TRUE(bent.blueCurvePoints());
    EXPECT_FLOAT_EQ(bent.blueCurvePoints()->at(0).y, 1.0f);
    EXPECT_FLOAT_EQ(bent.blueCurvePoints()->at(1).y, 0.0f);
}

TEST(RastelACVFileTest, MalformedFilesGiveNoCurvesAndALogLine) {
    struct Case {
        const char* name;
        Data data;
        const char* logged;
    };
    const Case cases[] = {
        {"empty", {}, "failed to init ACVFile with data:<>"},
        {"shorter than its header", {0x00, 0x04, 0x00}, "too few for its header"},
        {"negative curve count", {0x00, 0x04, 0xff, 0xff}, "at least 4"},
        {"two curves", fixtureData("two-curves.acv"), "at least 4"},
        {"four curves announced, none present", {0x00, 0x04, 0x00, 0x04}, "cut off"},
        {"cut inside the last curve", fixtureData("truncated.acv"), "cut off at byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        snapora::testing::LogCapture log;
        const RastelACVFile file(c.data);
        EXPECT_FALSE(file.rgbCompositeCurvePoints());
        EXPECT_FALSE(file.redCurvePoints());
        EXPECT_FALSE(file.greenCurvePoints());
        EXPECT_FALSE(file.blueCurvePoints());
        EXPECT_TRUE(log.contains(c.logged));
    }
}

// ---- Preparing curves ----

TEST(RastelToneCurveFilterTest, PreparedCurvesPadBelowTheFirstAndAboveTheLastPoint) {
    // Two points: no bend, the identity.
    auto identity = RastelToneCurveFilter::getPreparedSplineCurve({{0, 0}, {1, 1}});
    ASSERT_EQ(identity.size(), 256u);
    for (float entry : identity) ASSERT_NEAR(entry, 0.0f, 1e-3f);

    // (0.2, 0.3) to (1, 1): levels 0-50 map to 0, level 51 onward follow the line from 76.5.
    auto raised = RastelToneCurveFilter::getPreparedSplineCurve({{0.2f, 0.3f}, {1, 1}});
    ASSERT_EQ(raised.size(), 256u);
    for (int i = 0; i <= 50; ++i) ASSERT_NEAR(i + raised[i], 0.0f, 1e-3f) << "level " << i;
    EXPECT_NEAR(51 + raised[51], 76.5f, 1e-3f);
    EXPECT_NEAR(153 + raised[153], 76.5f + 102.0f * 178.5f / 204.0f, 1e-3f);

    // (0, 0) to (0.8, 1): 204 through the last point, 205-255 through the padding, all 255.
    auto clipped = RastelToneCurveFilter::getPreparedSplineCurve({{0.8f, 1.0f}, {0, 0}});  // unsorted on purpose
    ASSERT_EQ(clipped.size(), 256u);
    for (int i = 204; i < 256; ++i) ASSERT_NEAR(i + clipped[i], 255.0f, 1e-3f) << "level " << i;

    EXPECT_TRUE(RastelToneCurveFilter::getPreparedSplineCurve({}).empty());
    EXPECT_TRUE(RastelToneCurveFilter::getPreparedSplineCurve({{0.5f, 0.5f}}).empty());

    // Points sharing an input level would divide by zero: the first of them counts.
    auto shared = RastelToneCurveFilter::getPreparedSplineCurve({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.9f}, {1, 1}});
    ASSERT_EQ(shared.size(), 256u);
    for (float entry : shared) ASSERT_TRUE(std::isfinite(entry));
    EXPECT_NEAR(127 + shared[127], 0.2f * 255.0f, 2.0f);
}

TEST(RastelToneCurveFilterTest, TableAppliesEachChannelCurveThenTheComposite) {
    auto filter = RastelMake<RastelToneCurveFilter>();
    auto bytes = filter->toneCurveBytesForTesting();
    ASSERT_EQ(bytes.size(), 1024u);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(bytes[i * 4 + 0], i);
        ASSERT_EQ(bytes[i * 4 + 1], i);
        ASSERT_EQ(bytes[i * 4 + 2], i);
        ASSERT_EQ(bytes[i * 4 + 3], 255);
    }

    // Red flat at 0.5 (level 127), then the composite inverts it: 255 - 127 = 128 everywhere.
    filter->setRedControlPoints({{0, 0.5f}, {1, 0.5f}});
    filter->setRgbCompositeControlPoints({{0, 1}, {1, 0}});
    bytes = filter->toneCurveBytesForTesting();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(bytes[i * 4 + 2], 128) << "level " << i;
        ASSERT_NEAR(bytes[i * 4 + 1], 255 - i, 1) << "level " << i;  // green: straight, then inverted
    }

    // A single-point curve cannot be prepared: the table stays as it was.
    filter->setBlueControlPoints({{0.5f, 0.5f}});
    EXPECT_EQ(filter->toneCurveBytesForTesting(), bytes);
}

TEST(RastelToneCurveFilterTest, CurveFileTableMatchesANaturalSpline) {
    auto filter = RastelMake<RastelToneCurveFilter>(fixtureData("bent.acv"));
    const auto bytes = filter->toneCurveBytesForTesting();
    // A level can land a hair below a whole number in single precision: one level of slack.
    EXPECT_LE(worstDifference(channelOf(bytes, 2), tableOf(line(51, 77, 255, 255))), 1);
    EXPECT_LE(worstDifference(channelOf(bytes, 1), tableOf(naturalSpline3(0, 0, 128, 180, 255, 255))), 1);
    EXPECT_LE(worstDifference(channelOf(bytes, 0), tableOf(line(0, 255, 255, 0))), 1);
    // The green bend is real: the middle rises well above the straight line.
    EXPECT_GT(bytes[64 * 4 + 1], 64 + 30);
}

// ---- Through the shader ----

class RastelToneCurveShaderTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }

    std::shared_ptr<const Bitmap> render(const std::shared_ptr<RastelToneCurveFilter>& filter) {
        auto source = RastelMake<TestImageSource>(card);
        source->addTarget(filter);
        return captureFrame(*filter, *source);
    }

    std::shared_ptr<Bitmap> card = everyLevelCard();
};

// Tolerance 1: the shader's linear filtering between table texels and the 8-bit output each
// round once.
TEST_F(RastelToneCurveShaderTest, EachChannelReadsItsOwnCurve) {
    auto filter = RastelMake<RastelToneCurveFilter>(fixtureData("bent.acv"));
    const auto image = render(filter);
    ASSERT_TRUE(image);
    const auto red = tableOf(line(51, 77, 255, 255));
    const auto green = tableOf(naturalSpline3(0, 0, 128, 180, 255, 255));
    const auto blue = tableOf(line(0, 255, 255, 0));
    double worst = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Pixel in = pixelOf(*card, x, y), out = pixelOf(*image, x, y);
            worst = std::max({worst, std::abs(out.r - sampled(red, in.r)), std::abs(out.g - sampled(green, in.g)),
                              std::abs(out.b - sampled(blue, in.b))});
            ASSERT_EQ(out.a, 255);
        }
    }
    EXPECT_LE(worst, 1.5);
}

TEST_F(RastelToneCurveShaderTest, UnusableCurveFilesLeaveTheImageUnchanged) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RastelToneCurveFilter>()> make;
        const char* logged;
    };
    const Case cases[] = {
        {"straight curves", [] { return RastelMake<RastelToneCurveFilter>(fixtureData("straight.acv")); }, nullptr},
        {"truncated file", [] { return RastelMake<RastelToneCurveFilter>(fixtureData("truncated.acv")); },
         "cut off at byte"},
        {"missing file",
         [] {
             return RastelToneCurveFilter::initWithACVURL(
                 platform::foundation::URL::fileURLWithPath("/nonexistent/curve.acv"));
         },
         "failed to init ACVFile with data:<>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        snapora::testing::LogCapture log;
        const auto image = render(c.make());
        ASSERT_TRUE(image);
        EXPECT_LE(maxDifference(*image, *card), 1);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}
