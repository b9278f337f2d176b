// Filters with more than one input and the groups built on them: the lookup and alpha blend
// filters, the selective focus groups, the three-input synchronisation, the cartoon and
// frosted-glass groups.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GpuTestSupport.h"
#include "gpu/RastelAlphaBlendFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFastSelectiveFocusingFilter.h"
#include "gpu/RastelGaussianSelectiveBlurFilter.h"
#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelSmoothToonFilter.h"
#include "gpu/RastelThreeInputFilter.h"
#include "gpu/RastelTwoInputCrossTextureSamplingFilter.h"
#include "gpu/RastelToonFilter.h"
#include "gpu/RasteliOSBlurFilter.h"

using namespace gputest;
using Size = platform::graphics::Size;

namespace rastel_multi_input_filters_test {

// A 512 x 512 lookup image: tile n (row n / 8, column n % 8) holds blue level n of 63, red along
// x and green along y; map turns each identity colour into the table's colour.
std::shared_ptr<Bitmap> lookupImage(const std::function<std::array<int, 3>(int, int, int)>& map) {
    std::vector<std::uint8_t> bytes(512 * 512 * 4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Tiles run left to right, then down, eight to a row. Pixel (70, 130) is in column 1
            // of row 2, so it belongs to tile 2 * 8 + 1 = 17.
            const int tile = (y / 64) * 8 + x / 64;
            // Adding 31 before dividing by 63 rounds to the nearest level, so 0..63 spreads over
            // the full 0..255: step 0 gives 0, step 1 gives 4, step 32 gives 130 and step 63 gives
            // exactly 255. Plain truncation would give 129 for step 32.
            const auto c = map(((x % 64) * 255 + 31) / 63, ((y % 64) * 255 + 31) / 63, (tile * 255 + 31) / 63);
            std::uint8_t* p = &bytes[(y * 512 + x) * 4];
            // The map answers red, green, blue, while the bitmap's bytes lie in memory as blue,
            // green, red, alpha, so the first and third values swap places.
            p[0] = static_cast<std::uint8_t>(c[2]);
            p[1] = static_cast<std::uint8_t>(c[1]);
            p[2] = static_cast<std::uint8_t>(c[0]);
            p[3] = 255;
        }
    }
    return Bitmap::create(512, 512, Bitmap::Format::ARGB32, std::move(bytes));
}

// Builds a picture from a function of (x, y) that answers red, green, blue, alpha. The bytes are
// appended, not indexed, so the loops must run row by row and left to right. Each value has to lie
// in 0..255, because the cast to a byte wraps anything larger.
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

// The shader function smoothstep in double precision, used to work out expected values. It is 0 up
// to e0, 1 from e1 on and an S-curve between, so 0.225 between 0.15 and 0.3 gives 0.5. The edges
// must differ, or the division has a zero divisor.
double smoothstepd(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Delivers one frame from each source in order and answers what the filter captured.
std::shared_ptr<const Bitmap> captureFrom(RastelOutput& filter, std::initializer_list<TestImageSource*> sources) {
    // The request concerns the next frame, so it has to be made before any source delivers one.
    // The result can be null, which is why the tests assert on it before reading pixels.
    filter.useNextFrameForImageCapture();
    for (auto* source : sources) source->processFrame();
    return filter.newCGImageFromCurrentlyProcessedOutput();
}

// Tests declared with TEST_F go through this SetUp, which skips them where there is no GL context.
// The radius conversion test below is a plain TEST and does not pass through it.
class RastelMultiInputFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_multi_input_filters_test
using namespace rastel_multi_input_filters_test;

// The lookup reads between texel centres of the table, so the driver's linear filtering and the
// 8-bit table values each add rounding: two steps of 255.
TEST_F(RastelMultiInputFiltersTest, LookupThroughIdentityAndInvertingTables) {
    struct Case {
        const char* name;
        std::function<std::array<int, 3>(int, int, int)> table;
        // Works on one channel at a time, which is enough because both tables treat red, green and
        // blue alike and independently.
        std::function<int(int)> expected;
    };
    const Case cases[] = {
        {"identity", [](int r, int g, int b) { return std::array<int, 3>{r, g, b}; }, [](int v) { return v; }},
        {"inversion", [](int r, int g, int b) { return std::array<int, 3>{255 - r, 255 - g, 255 - b}; },
         [](int v) { return 255 - v; }},
    };
    auto card = makeTestCard(10, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lookup = RastelMake<RastelLookupFilter>();
        auto image = RastelMake<TestImageSource>(card);
        auto table = RastelMake<TestImageSource>(lookupImage(c.table));
        // The order of attaching decides the input: the picture becomes the first and the table
        // the second. The frames are then delivered the other way round, table first, so the
        // filter must not depend on arrival order.
        image->addTarget(lookup);
        table->addTarget(lookup);
        const auto output = captureFrom(*lookup, {table.get(), image.get()});
        ASSERT_TRUE(output);
        int worst = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                const Pixel in = pixelOf(*card, x, y), out = pixelOf(*output, x, y);
                // Keeps the largest error over all pixels and channels, so a failure reports one
                // number instead of up to 240 separate messages.
                worst = std::max({worst, std::abs(out.r - c.expected(in.r)), std::abs(out.g - c.expected(in.g)),
                                  std::abs(out.b - c.expected(in.b))});
            }
        }
        EXPECT_LE(worst, 2);
    }

    // Black reads the first texel of tile 0; blue 1.0 reads tile 63 (row 7, column 7) only.
    auto marked = lookupImage([](int r, int g, int b) {
        // Red 200 sits in a single texel of the whole table and green 100 fills tile 63 alone,
        // since tile 62 already rounds to blue 251. Any blending with a neighbouring texel or tile
        // would pull the values below the exact 200 and 100 expected at the end.
        return std::array<int, 3>{r == 0 && g == 0 && b == 0 ? 200 : 0, b == 255 ? 100 : 0, 0};
    });
    auto lookup = RastelMake<RastelLookupFilter>();
    auto image = RastelMake<TestImageSource>(bitmapOf(2, 1, [](int x, int) {
        return x == 0 ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255};
    }));
    auto table = RastelMake<TestImageSource>(marked);
    image->addTarget(lookup);
    table->addTarget(lookup);
    const auto output = captureFrom(*lookup, {table.get(), image.get()});
    ASSERT_TRUE(output);
    EXPECT_EQ(pixelOf(*output, 0, 0).r, 200);
    EXPECT_EQ(pixelOf(*output, 1, 0).g, 100);
}

// The picture is read by nearest texel only where the draw has its size: at the input's size the
// identity table gives every texel back; drawn four times wider, black and white still blend.
TEST_F(RastelMultiInputFiltersTest, LookupReadsTexelsOnlyAtTheInputsSize) {
    struct Case {
        const char* name;
        int width;
        std::vector<int> expected;  // red along the row, within 2
    };
    // Output pixel x has its centre at (x + 0.5) / 4 - 0.5 in texels of the two-pixel picture. For
    // x = 2 that is 0.125, so 0.125 * 255 gives 32; x = 3 gives 0.375 and 96. Pixels 0, 1, 6 and 7
    // fall outside the two texel centres and repeat the edge colour.
    const Case cases[] = {
        {"own size", 2, {0, 255}},
        {"four times wider", 8, {0, 0, 32, 96, 159, 223, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lookup = RastelMake<RastelLookupFilter>();
        // At width 2 no size is forced, so the filter takes its size from the input, which is the
        // case where texels must come back unblended.
        if (c.width != 2) lookup->forceProcessingAtSize({static_cast<float>(c.width), 1});
        auto image = RastelMake<TestImageSource>(bitmapOf(2, 1, [](int x, int) {
            const int v = x == 0 ? 0 : 255;
            return std::array<int, 4>{v, v, v, 255};
        }));
        auto table = RastelMake<TestImageSource>(lookupImage([](int r, int g, int b) { return std::array<int, 3>{r, g, b}; }));
        image->addTarget(lookup);
        table->addTarget(lookup);
        const auto output = captureFrom(*lookup, {table.get(), image.get()});
        ASSERT_TRUE(output);
        // A wrong width stops the test here, before the loop reads pixels that the output would
        // not have.
        ASSERT_EQ(output->width(), c.width);
        for (int x = 0; x < c.width; ++x) EXPECT_NEAR(pixelOf(*output, x, 0).r, c.expected[x], 2) << "x " << x;
    }
}

TEST_F(RastelMultiInputFiltersTest, AlphaBlendMixesBySecondAlphaAndKeepsFirstAlpha) {
    auto first = makeTestCard(6, 4);
    // Alpha differs at every pixel, from 0 at (0, 0) to 40 * 5 + 5 * 3 = 215 at (5, 3), and stays
    // within a byte. The colour is not premultiplied: it is 250, 10, 128 even where alpha is 0.
    auto overlay = bitmapOf(6, 4, [](int x, int y) { return std::array<int, 4>{250, 10, 128, 40 * x + 5 * y}; });
    for (float mix : {0.5f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "mix " << mix);
        auto blend = RastelMake<RastelAlphaBlendFilter>();
        blend->setMix(mix);
        auto a = RastelMake<TestImageSource>(first);
        auto b = RastelMake<TestImageSource>(overlay);
        a->addTarget(blend);
        b->addTarget(blend);
        const auto output = captureFrom(*blend, {a.get(), b.get()});
        ASSERT_TRUE(output);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const Pixel p = pixelOf(*first, x, y), q = pixelOf(*overlay, x, y), out = pixelOf(*output, x, y);
                // The overlay's weight is its alpha times the mix. At (5, 3) with mix 0.5 it is
                // 215 / 255 * 0.5, about 0.42, so the output moves 42% of the way from the first
                // picture to the overlay. At (0, 0) it is 0 and the first picture stays.
                const double t = q.a / 255.0 * mix;
                EXPECT_NEAR(out.r, p.r + (q.r - p.r) * t, 1.0) << x << "," << y;
                EXPECT_NEAR(out.b, p.b + (q.b - p.b) * t, 1.0) << x << "," << y;
                EXPECT_EQ(out.a, p.a);
            }
        }
    }
}

// ---- Selective focus ----

TEST(RastelGaussianSelectiveBlurFilterTest, RadiusIsConvertedToTheBlurBuffer) {
    // The scale is the frame width over the blur buffer width, 1280 / 320 = 4. The setter takes
    // frame pixels but the getter answers blur buffer pixels, so setting 20 reads back as 5.
    auto focus = RastelMake<RastelGaussianSelectiveBlurFilter>(Size{1280, 960}, Size{320, 240});
    EXPECT_FLOAT_EQ(focus->blurRadiusScale(), 4.0f);
    // 5 frame pixels are 1.25 blur pixels, kept whole: 1.
    EXPECT_FLOAT_EQ(focus->blurRadiusInPixels(), 1.0f);
    focus->setBlurRadiusInPixels(20.0f);
    EXPECT_FLOAT_EQ(focus->blurRadiusInPixels(), 5.0f);

    // The aspect ratio follows the input until it is set.
    RastelRunOnProcessingQueueSync([&] { focus->setInputSize_atIndex({640, 480}, 0); });
    EXPECT_FLOAT_EQ(focus->aspectRatio(), 640.0f / 480.0f);
    // An empty size must leave the ratio as it was, since 0 / 0 is no usable number.
    RastelRunOnProcessingQueueSync([&] { focus->setInputSize_atIndex({0, 0}, 0); });
    EXPECT_FLOAT_EQ(focus->aspectRatio(), 640.0f / 480.0f);
    focus->setAspectRatio(0.75f);
    // This input alone would give a ratio of 3. Reading back 0.75 shows that a ratio set by hand
    // is no longer replaced by later inputs.
    RastelRunOnProcessingQueueSync([&] { focus->setInputSize_atIndex({300, 100}, 0); });
    EXPECT_FLOAT_EQ(focus->aspectRatio(), 0.75f);
}

// With debug mode the blurred side is white, so the output is exactly the focus formula applied
// to the sharp input: one step of 255 for rounding.
TEST_F(RastelMultiInputFiltersTest, SelectiveBlurMixesByDistanceFromTheCircle) {
    struct Case {
        const char* name;
        float aspectRatio;
        platform::graphics::Point centre;
    };
    const Case cases[] = {{"circle", 1.0f, {0.5f, 0.5f}}, {"tall ellipse off centre", 0.5f, {0.5f, 0.3f}}};
    auto card = makeTestCard(24, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto focus = RastelMake<RastelGaussianSelectiveBlurFilter>(Size{24, 20}, Size{12, 10});
        focus->setDebugMode(true);
        // Set by hand in both cases, as the 24 x 20 input would otherwise give a ratio of 1.2 and
        // the formula below would not fit.
        focus->setAspectRatio(c.aspectRatio);
        focus->setExcludeCirclePoint(c.centre);
        focus->setExcludeCircleRadius(0.3f);
        // The transition lies inside the circle: it starts at 0.3 - 0.15 = 0.15 from the centre
        // and ends at the radius 0.3. These are the two edges passed to smoothstepd below.
        focus->setExcludeBlurSize(0.15f);
        auto source = RastelMake<TestImageSource>(card);
        source->addTarget(focus);
        const auto output = captureFrom(*focus, {source.get()});
        ASSERT_TRUE(output);
        int worst = 0, sharp = 0, white = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 24; ++x) {
                const double s = (x + 0.5) / 24, t = (y + 0.5) / 20;
                // Scales the vertical distance from the centre by the aspect ratio, leaving the
                // centre in place. With ratio 0.5 and centre 0.3, t = 0.7 becomes 0.35 + 0.3 -
                // 0.15 = 0.5, a distance of 0.2 instead of 0.4, so the shape is twice as tall as
                // wide.
                const double py = t * c.aspectRatio + c.centre.y - c.centre.y * c.aspectRatio;
                const double k = smoothstepd(0.15, 0.3, std::hypot(s - c.centre.x, py - c.centre.y));
                // Counts the pixels fully inside and fully outside. Both must occur, or the
                // comparison could pass without ever testing one of the two sides.
                sharp += k == 0.0;
                white += k == 1.0;
                const Pixel in = pixelOf(*card, x, y), out = pixelOf(*output, x, y);
                worst = std::max({worst, std::abs(out.r - int(std::lround(in.r + (255 - in.r) * k))),
                                  std::abs(out.g - int(std::lround(in.g + (255 - in.g) * k)))});
            }
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(sharp, 0);
        EXPECT_GT(white, 0);
    }
}

// Without debug mode: inside the inner radius the sharp input exactly, far outside the blur of
// the down-scaled copy, which on a flat image is the same flat colour.
TEST_F(RastelMultiInputFiltersTest, SelectiveBlurKeepsTheCentreSharpAndBlursTheRest) {
    auto stripes = bitmapOf(32, 32, [](int x, int) { return std::array<int, 4>{x % 2 ? 255 : 0, 90, 40, 255}; });
    auto focus = RastelMake<RastelGaussianSelectiveBlurFilter>(Size{32, 32}, Size{16, 16});
    // The buffer is half the frame's width, so 4 frame pixels become 2 blur pixels.
    focus->setBlurRadiusInPixels(4.0f);
    // With the blur size of 0.1 set next, the picture is sharp up to 0.15 from the centre and
    // fully blurred from 0.25. Pixel (16, 16) is about 0.02 away and the corner about 0.69, so
    // both lie well clear of the transition.
    focus->setExcludeCircleRadius(0.25f);
    focus->setExcludeBlurSize(0.1f);
    auto source = RastelMake<TestImageSource>(stripes);
    source->addTarget(focus);
    const auto output = captureFrom(*focus, {source.get()});
    ASSERT_TRUE(output);
    // The centre keeps its stripes; a corner is smoothed to about mid-grey red.
    EXPECT_EQ(pixelOf(*output, 16, 16).r, 0);
    EXPECT_EQ(pixelOf(*output, 17, 16).r, 255);
    EXPECT_NEAR(pixelOf(*output, 0, 0).r, 128, 30);
    EXPECT_NEAR(pixelOf(*output, 1, 0).r, 128, 30);
    // Green is 90 everywhere, so blurring and mixing must return it exactly, while red in the same
    // pixel changes.
    EXPECT_EQ(pixelOf(*output, 0, 0).g, 90);
}

TEST_F(RastelMultiInputFiltersTest, TwoCircleFocusIsSharpInsideEitherCircle) {
    auto stripes = bitmapOf(32, 32, [](int x, int) { return std::array<int, 4>{x % 2 ? 255 : 0, 90, 40, 255}; });
    auto focus = RastelMake<RastelFastSelectiveFocusingFilter>();
    focus->setAspectRatio(1.0f);
    auto source = RastelMake<TestImageSource>(stripes);
    source->addTarget(focus);
    const auto output = captureFrom(*focus, {source.get()});
    ASSERT_TRUE(output);
    // Sharp within 0.28125 of (0.5, 0.5) or of (0.5, 1.0); blurred beyond 0.375 from both.
    auto isSharp = [&](int x, int y) {
        const Pixel p = pixelOf(*output, x, y);
        return p.r == (x % 2 ? 255 : 0);
    };
    EXPECT_TRUE(isSharp(16, 16));
    // This pixel is about 0.05 from (0.5, 1.0) but 0.49 from (0.5, 0.5), so only the second circle
    // can keep it sharp.
    EXPECT_TRUE(isSharp(17, 31));
    EXPECT_FALSE(isSharp(0, 0));
    // An odd column as well as an even one is checked, so a corner that happened to come out all
    // black or all white would not pass as blurred.
    EXPECT_FALSE(isSharp(1, 1));
    EXPECT_NEAR(pixelOf(*output, 0, 0).r, 128, 40);
}

TEST_F(RastelMultiInputFiltersTest, CrossSamplingReachesTheEdgeNeighboursOfBothInputs) {
    const char* shader = R"(
        varying highp vec2 leftTextureCoordinate;
        varying highp vec2 bottomTextureCoordinate2;
        uniform sampler2D inputImageTexture;
        uniform sampler2D inputImageTexture2;
        void main() {
            gl_FragColor = vec4(texture2D(inputImageTexture, leftTextureCoordinate).r,
                                texture2D(inputImageTexture2, bottomTextureCoordinate2).g, 0.0, 1.0);
        }
    )";
    auto filter = RastelMake<RastelTwoInputCrossTextureSamplingFilter>(shader);
    auto firstCard = makeTestCard(6, 5);
    // Each pixel has its own green value, from 20 to 185: rows are 40 apart and columns add at
    // most 5. A read from a wrong row or column therefore shows up.
    auto secondCard = bitmapOf(6, 5, [](int x, int y) { return std::array<int, 4>{0, 20 + 40 * y + x, 0, 255}; });
    auto a = RastelMake<TestImageSource>(firstCard);
    auto b = RastelMake<TestImageSource>(secondCard);
    a->addTarget(filter);
    b->addTarget(filter);
    const auto output = captureFrom(*filter, {a.get(), b.get()});
    ASSERT_TRUE(output);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const Pixel out = pixelOf(*output, x, y);
            // At the borders the neighbour is the edge texel itself. Pixel (2, 1) takes green from
            // row 2, which is 20 + 80 + 2 = 102, while (2, 4) has no row below and reads its own
            // 182.
            EXPECT_EQ(out.r, pixelOf(*firstCard, std::max(x - 1, 0), y).r) << x << "," << y;
            EXPECT_EQ(out.g, pixelOf(*secondCard, x, std::min(y + 1, 4)).g) << x << "," << y;
        }
    }
}

// ---- Three inputs ----

TEST_F(RastelMultiInputFiltersTest, ThreeInputFilterWaitsForAllThreeOrAStillOpposite) {
    // Takes one channel from each input. The three sources are plain red, green and blue, so each
    // output channel tells which input it came from, and a swapped pair would give 0.
    const char* sumShader = R"(
        varying highp vec2 textureCoordinate;
        varying highp vec2 textureCoordinate2;
        varying highp vec2 textureCoordinate3;
        uniform sampler2D inputImageTexture;
        uniform sampler2D inputImageTexture2;
        uniform sampler2D inputImageTexture3;
        void main() {
            gl_FragColor = vec4(texture2D(inputImageTexture, textureCoordinate).r,
                                texture2D(inputImageTexture2, textureCoordinate2).g,
                                texture2D(inputImageTexture3, textureCoordinate3).b, 1.0);
        }
    )";
    auto filter = RastelMake<RastelThreeInputFilter>(sumShader);
    auto a = RastelMake<TestImageSource>(makeSolid(4, 4, 200, 0, 0));
    auto b = RastelMake<TestImageSource>(makeSolid(4, 4, 0, 150, 0));
    auto c = RastelMake<TestImageSource>(makeSolid(4, 4, 0, 0, 100));
    a->addTarget(filter);
    b->addTarget(filter);
    c->addTarget(filter);
    auto target = std::make_shared<RecordingTarget>();
    filter->addTarget(target);

    auto frames = [&] {
        int count = 0;
        // rfind with position 0 can match only at the start, so this counts the recorded calls
        // that begin with "frame " and passes over the others.
        for (const auto& call : target->calls) count += call.rfind("frame ", 0) == 0;
        return count;
    };
    a->processFrame(MediaTime::make(1, 30));
    b->processFrame(MediaTime::make(1, 30));
    // Drawing may still be waiting on the processing queue, so the queue is emptied before
    // counting. Otherwise a count of 0 could just mean too early.
    drainProcessingQueue();
    EXPECT_EQ(frames(), 0);
    c->processFrame(MediaTime::make(1, 30));
    drainProcessingQueue();
    EXPECT_EQ(frames(), 1);

    // Third check disabled: the first two inputs are enough.
    filter->disableThirdFrameCheck();
    // A new time of 2/30 starts a fresh round in which the third source delivers nothing, and the
    // count must still go from 1 to 2.
    a->processFrame(MediaTime::make(2, 30));
    b->processFrame(MediaTime::make(2, 30));
    drainProcessingQueue();
    EXPECT_EQ(frames(), 2);

    // A still image on the second input: a video frame on the first draws at once.
    b->processFrame(MediaTime::indefinite());
    drainProcessingQueue();
    // Counted after the still image has been handled, so the check does not depend on whether the
    // still itself led to a draw.
    const int beforeVideo = frames();
    a->processFrame(MediaTime::make(3, 30));
    drainProcessingQueue();
    EXPECT_EQ(frames(), beforeVideo + 1);
    // The output carries the video frame's time, not the indefinite time of the still.
    EXPECT_EQ(target->lastFrameTime, MediaTime::make(3, 30));

    const auto output = captureFrom(*filter, {a.get(), b.get(), c.get()});
    ASSERT_TRUE(output);
    const Pixel p = pixelOf(*output, 2, 2);
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 150);
    EXPECT_EQ(p.b, 100);
}

// ---- Groups ----

TEST_F(RastelMultiInputFiltersTest, SmoothToonWithAPassThroughBlurIsTheToonFilter) {
    // Red jumps from 60 to 200 between rows 3 and 4 and green rises by 20 per column up to 140,
    // which gives the filters both a hard edge and a gradient.
    auto card = bitmapOf(8, 8, [](int x, int y) { return std::array<int, 4>{y < 4 ? 60 : 200, 20 * x, 100, 255}; });
    auto plain = RastelMake<RastelToonFilter>();
    auto smooth = RastelMake<RastelSmoothToonFilter>();
    EXPECT_FLOAT_EQ(smooth->blurRadiusInPixels(), 2.0f);
    // The comparison relies on so small a radius leaving the picture unchanged. At the default of
    // 2 the toon stage would get a smoothed input and an exact match could not be expected.
    smooth->setBlurRadiusInPixels(0.2f);
    auto a = RastelMake<TestImageSource>(card);
    a->addTarget(plain);
    a->addTarget(smooth);
    // Both filters are fed by the same frame, but captureFrom prepares only the smooth one. The
    // plain filter must be prepared here, before that frame is delivered, and is read afterwards.
    plain->useNextFrameForImageCapture();
    const auto smoothed = captureFrom(*smooth, {a.get()});
    const auto expected = plain->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(smoothed);
    ASSERT_TRUE(expected);
    EXPECT_EQ(maxDifference(*smoothed, *expected), 0);
}

TEST_F(RastelMultiInputFiltersTest, FrostedGlassBlursSmallAndOutputsTheInputSize) {
    auto blur = RastelMake<RasteliOSBlurFilter>();
    EXPECT_FLOAT_EQ(blur->blurRadiusInPixels(), 12.0f);
    blur->setBlurRadiusInPixels(1.0f);
    // One-pixel stripes: scaled down by 8 they average out before the blur even starts.
    auto stripes = bitmapOf(64, 32, [](int x, int) { return std::array<int, 4>{x % 2 ? 255 : 0, 90, 40, 255}; });
    auto source = RastelMake<TestImageSource>(stripes);
    source->addTarget(blur);
    const auto output = captureFrom(*blur, {source.get()});
    ASSERT_TRUE(output);
    // The blur works on a copy of about 8 x 4 pixels, so the full 64 x 32 shows that the result is
    // scaled back up.
    ASSERT_EQ(output->width(), 64);
    ASSERT_EQ(output->height(), 32);
    for (int y = 0; y < 32; ++y) {
        // The mean of 0 and 255 is 127.5, so every pixel must lie near 128, borders included. The
        // assertion ends the test at the first pixel that does not, instead of reporting up to
        // 2048 of them.
        for (int x = 0; x < 64; ++x) ASSERT_NEAR(pixelOf(*output, x, y).r, 128, 4) << x << "," << y;
    }
}
