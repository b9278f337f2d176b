/*
 * Checks a filter that blends two inputs, both in its pixels and in when it decides to render.
 * Still or timed frames are pushed from test image sources whose order of attachment gives them
 * input 0 or 1, and the result is read back as a captured bitmap or as a log of render times. The
 * filter keeps state between frames, namely which inputs it holds and at which index, so the order
 * of attaching and sending frames is part of what the tests check.
 */
#include "gpu/RastelTwoInputFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"

using namespace gputest;
using Size = platform::graphics::Size;

namespace rastel_two_input_filter_test {

// The alpha blend formula: rgb = mix(first, second, second.a x mixturePercent), alpha = first's.
const char* const kAlphaBlendShader = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform lowp float mixturePercent;
void main()
{
    lowp vec4 c1 = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 c2 = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(mix(c1.rgb, c2.rgb, c2.a * mixturePercent), c1.a);
}
)";

// Bytes go in as blue, green, red, alpha. Alpha varies by column and blue and red by row, so a
// swapped axis or channel shows up. At width 4 the alphas are 40, 90, 140 and 190; from column 5
// on, 40 + 50 * 5 = 290 would wrap in the byte cast, so keep cards small.
std::shared_ptr<Bitmap> makeTranslucentCard(int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = 40 + 50 * x;  // premultiplication does not matter: the shader reads bytes
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(200 - 30 * y), static_cast<std::uint8_t>(60 * x),
                                       static_cast<std::uint8_t>(90 + 20 * y), static_cast<std::uint8_t>(alpha)});
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// The fraction is not reduced, so 2/30 stays "2/30" and the expected strings must be written with
// the same timescale the frames were sent with.
std::string timeText(MediaTime time) {
    if (time.isIndefinite()) return "indefinite";
    return std::to_string(time.value) + "/" + std::to_string(time.timescale);
}

// Counts the filter's renders and the time each passed on.
std::shared_ptr<std::vector<std::string>> recordRenders(RastelOutput& filter) {
    // The callback holds its own reference to the list, so the list stays valid for as long as the
    // filter keeps the callback, even if the test has let go of it.
    auto renders = std::make_shared<std::vector<std::string>>();
    filter.setFrameProcessingCompletionBlock(
        [renders](const std::shared_ptr<RastelOutput>&, MediaTime time) { renders->push_back(timeText(time)); });
    return renders;
}

class RastelTwoInputFilterTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so the bodies can use GL without
    // checking for it.
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_two_input_filter_test
using namespace rastel_two_input_filter_test;

TEST_F(RastelTwoInputFilterTest, AlphaBlendMatchesTheCpuFormula) {
    auto first = makeTestCard(4, 3);
    auto second = makeTranslucentCard(4, 3);
    auto firstSource = RastelMake<TestImageSource>(first);
    auto secondSource = RastelMake<TestImageSource>(second);
    auto blend = RastelMake<RastelTwoInputFilter>(kAlphaBlendShader);
    blend->setFloat_forUniformName(0.6f, "mixturePercent");
    firstSource->addTarget(blend);
    secondSource->addTarget(blend);

    // The second image goes in first as a still, which does not render on its own. The capture
    // request therefore applies to the render that the first source's frame sets off.
    secondSource->processFrame(MediaTime::indefinite());
    blend->useNextFrameForImageCapture();
    firstSource->processFrame(MediaTime::make(1, 30));
    auto image = blend->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(image);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Pixel c1 = pixelOf(*first, x, y), c2 = pixelOf(*second, x, y), out = pixelOf(*image, x, y);
            // The CPU repeats the shader's mix. In column 3 the second card has alpha 190 and, in
            // green, 180, so m = 190 / 255 * 0.6 = 0.447; a first green of 100 would give 100 + 80
            // * 0.447 = 135.8, and 135 or 136 passes.
            const double m = c2.a / 255.0 * 0.6;
            auto blended = [m](int a, int b) { return a + (b - a) * m; };
            // 8-bit inputs and output: one step of rounding either way.
            EXPECT_NEAR(out.r, blended(c1.r, c2.r), 1.0);
            EXPECT_NEAR(out.g, blended(c1.g, c2.g), 1.0);
            EXPECT_NEAR(out.b, blended(c1.b, c2.b), 1.0);
            EXPECT_EQ(out.a, c1.a);
        }
    }
}

// Frames are (input, time); a time of 0 stands for a still image (indefinite).
TEST_F(RastelTwoInputFilterTest, RendersWhenItHoldsAFrameFromEachInput) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> frames;
        bool disableSecondCheck;
        std::vector<std::string> renders;
    };
    // In the first row the frame at 2/30 replaces the one at 1/30 while input 1 is empty, and the
    // render carries input 0's time, not the 3/30 that completed the pair. A still stays held
    // after a render, which is why one still serves both 4/30 and 5/30. When input 0 is the still,
    // its indefinite time gives way to the time from input 1.
    const Case cases[] = {
        {"two videos, 0 0 1: once, with the later first time", {{0, 1}, {0, 2}, {1, 3}}, false, {"2/30"}},
        {"still on 1, then video on 0: every frame", {{1, 0}, {0, 4}, {0, 5}}, false, {"4/30", "5/30"}},
        {"video on 0 before the still: waits for it", {{0, 4}, {1, 0}, {0, 5}}, false, {"4/30", "5/30"}},
        {"still on 0, video on 1: the video time", {{0, 0}, {1, 7}}, false, {"7/30"}},
        {"second check disabled: every first frame", {{0, 1}, {0, 2}}, true, {"1/30", "2/30"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Sources and filter are made anew for each row, because held frames and the disabled
        // check would otherwise carry over into the next case.
        auto firstSource = RastelMake<TestImageSource>(makeSolid(2, 2, 10, 10, 10));
        auto secondSource = RastelMake<TestImageSource>(makeSolid(2, 2, 20, 20, 20));
        auto filter = RastelMake<RastelTwoInputFilter>(kAlphaBlendShader);
        if (row.disableSecondCheck) filter->disableSecondFrameCheck();
        firstSource->addTarget(filter);
        secondSource->addTarget(filter);
        auto renders = recordRenders(*filter);
        for (const auto& [input, time] : row.frames) {
            const MediaTime frameTime = time == 0 ? MediaTime::indefinite() : MediaTime::make(time, 30);
            (input == 0 ? firstSource : secondSource)->processFrame(frameTime);
        }
        EXPECT_EQ(*renders, row.renders);
    }
}

// The three sources are 2, 4 and 6 wide, so the final size tells which of them sits at index 0.
TEST_F(RastelTwoInputFilterTest, AProducerAttachedAfterTheFirstLeftTakesIndexZero) {
    auto filter = RastelMake<RastelTwoInputFilter>(kAlphaBlendShader);
    auto a = RastelMake<TestImageSource>(makeSolid(2, 2, 1, 1, 1));
    auto b = RastelMake<TestImageSource>(makeSolid(4, 2, 2, 2, 2));
    a->addTarget(filter);
    b->addTarget(filter);
    EXPECT_EQ(filter->nextAvailableTextureIndex(), 1);
    // Removing a frees index 0 while b keeps index 1, so the indices do not close up when a
    // producer leaves.
    a->removeTarget(filter);
    EXPECT_EQ(filter->nextAvailableTextureIndex(), 0);

    auto c = RastelMake<TestImageSource>(makeSolid(6, 2, 3, 3, 3));
    c->addTarget(filter);
    auto renders = recordRenders(*filter);
    // The frame from b is held as the second input and c completes the pair, giving one render.
    b->processFrame(MediaTime::make(1, 30));
    c->processFrame(MediaTime::make(2, 30));
    ASSERT_EQ(renders->size(), 1u);
    // The processing size follows index 0 (c), not the second input.
    Size size;
    // The size is read on the processing queue, and the call is synchronous, so the local captured
    // by reference is filled in before the comparison.
    RastelRunOnProcessingQueueSync([&] { size = filter->sizeOfFBO(); });
    EXPECT_EQ(size, (Size{6, 2}));
}

namespace rastel_two_input_filter_test {

// Sends every frame it receives straight back into the filter's first input, as a loop would.
class FeedbackTarget : public RecordingTarget {
public:
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override {
        RecordingTarget::newFrameReadyAtTime_atIndex(frameTime, textureIndex);
        // The frame re-enters the filter while the filter is still passing on its own result. The
        // weak pointer keeps this target from owning the filter it is attached to, and once the
        // filter is gone nothing is sent back.
        if (auto filter = loopTo.lock()) filter->newFrameReadyAtTime_atIndex(frameTime, 0);
    }
    std::weak_ptr<RastelTwoInputFilter> loopTo;
};

}  // namespace rastel_two_input_filter_test

TEST_F(RastelTwoInputFilterTest, AFrameArrivingDuringItsOwnRenderIsDropped) {
    auto firstSource = RastelMake<TestImageSource>(makeSolid(2, 2, 10, 10, 10));
    auto secondSource = RastelMake<TestImageSource>(makeSolid(2, 2, 20, 20, 20));
    auto filter = RastelMake<RastelTwoInputFilter>(kAlphaBlendShader);
    firstSource->addTarget(filter);
    secondSource->addTarget(filter);
    auto loop = std::make_shared<FeedbackTarget>();
    loop->loopTo = filter;
    filter->addTarget(loop);
    auto renders = recordRenders(*filter);

    firstSource->processFrame(MediaTime::make(1, 30));
    // This completes the pair and starts the render, during which the loop target sends the frame
    // back to input 0. Had that frame been kept, the next one on input 1, at 2/30, would complete
    // another pair and add a second entry to the log.
    secondSource->processFrame(MediaTime::make(1, 30));
    // One render; the frame fed back during it did not count as a new first frame either.
    secondSource->processFrame(MediaTime::make(2, 30));
    EXPECT_EQ(*renders, (std::vector<std::string>{"1/30"}));
}
