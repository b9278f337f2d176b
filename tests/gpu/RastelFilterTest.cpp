/*
 * Tests the single filter: what it draws, in which order it tells its targets, and when it gives
 * framebuffers back. A frame goes from a test source through the filter either to a captured
 * image, compared pixel by pixel, or to recording targets, whose calls and lock counts are
 * compared. Rendering happens on the processing queue, so tests drain it or run a synchronous
 * block there before they look at results. The framebuffer cache is shared by all filters, and
 * tests that count idle framebuffers rely on the purge in the fixture.
 */
#include "gpu/RastelFilter.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "support/TestSupport.h"

using namespace gputest;
using Size = platform::graphics::Size;
using Calls = std::vector<std::string>;

namespace rastel_filter_test {

// Paints its uniform "level" into red, whatever the input.
const char* const kLevelShader = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float level;
void main() { gl_FragColor = vec4(level, texture2D(inputImageTexture, textureCoordinate).g * 0.0, 0.0, 1.0); }
)";

// Where an output pixel samples the input, by the rotation table (normalised coordinates).
std::pair<float, float> sampledPoint(int code, float x, float y) {
    // Takes and returns points in 0-1. Even codes keep the axes and at most mirror them; odd codes
    // exchange x and y, which is why their output has width and height swapped. Code 1 maps (0.25,
    // 0.25) to (0.25, 0.75).
    switch (code) {
    case 0: return {x, y};
    case 1: return {y, 1 - x};
    case 2: return {1 - x, 1 - y};
    case 3: return {1 - y, x};
    case 4: return {1 - x, y};
    case 5: return {1 - y, 1 - x};
    case 6: return {x, 1 - y};
    // Stands for code 7, the last one the test loops over.
    default: return {y, x};
    }
}

class RastelFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_GL();
        // Counts of idle framebuffers below start from an empty cache.
        RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers();
    }
};

}  // namespace rastel_filter_test
using namespace rastel_filter_test;

// Every output pixel samples an input texel at its centre, so linear filtering adds nothing:
// pass-through gives the bytes back exactly. The rotations allow a difference of 1, for
// coordinates that land a rounding step off a texel centre.
TEST_F(RastelFilterTest, PassThroughReturnsTheInputBytesExactly) {
    auto card = makeTestCard(7, 5);
    auto source = RastelMake<TestImageSource>(card);
    auto filter = RastelMake<RastelFilter>();
    source->addTarget(filter);
    auto image = captureFrame(*filter, *source);
    ASSERT_TRUE(image);
    EXPECT_EQ(maxDifference(*image, *card), 0);
}

TEST_F(RastelFilterTest, EachRotationCodeSamplesWhereItsTableSays) {
    // Unequal sides make an unwanted or missing exchange of axes visible in the output size.
    const int width = 6, height = 4;
    auto card = makeTestCard(width, height);
    auto source = RastelMake<TestImageSource>(card);
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(::testing::Message() << "rotation " << code);
        auto filter = RastelMake<RastelFilter>();
        // Takes off the filter of the previous code, so that the source feeds just the one under
        // test.
        source->removeAllTargets();
        source->addTarget(filter);
        RastelRunOnProcessingQueueSync([&] { filter->setInputRotation_atIndex(static_cast<RastelRotationMode>(code), 0); });
        auto image = captureFrame(*filter, *source);
        ASSERT_TRUE(image);
        const bool swapped = code % 2 == 1;
        ASSERT_EQ(image->width(), swapped ? height : width);
        ASSERT_EQ(image->height(), swapped ? width : height);
        int worst = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                // The half pixel aims at the pixel's centre. For code 1 the output is 4x6, and
                // pixel (0, 0) lies at (0.125, 0.083). It samples (0.083, 0.875), which times 6
                // and 4 is (0.5, 3.5), so card pixel (0, 3) is expected.
                const auto [s, t] = sampledPoint(code, (x + 0.5f) / image->width(), (y + 0.5f) / image->height());
                const Pixel expected = pixelOf(*card, static_cast<int>(s * width), static_cast<int>(t * height));
                const Pixel actual = pixelOf(*image, x, y);
                worst = std::max({worst, std::abs(expected.r - actual.r), std::abs(expected.g - actual.g),
                                  std::abs(expected.b - actual.b)});
            }
        }
        // Checking the largest difference gives one failure per code instead of one per pixel.
        EXPECT_LE(worst, 1);
    }
}

TEST_F(RastelFilterTest, TwoTargetsShareTheFrameAndItReturnsAfterBoth) {
    std::vector<std::string> order;  // outlives the filter, whose end still tells the targets
    auto source = RastelMake<TestImageSource>(makeSolid(4, 2, 10, 20, 30));
    auto filter = RastelMake<RastelFilter>();
    source->addTarget(filter);
    auto first = std::make_shared<RecordingTarget>(0, &order);
    auto second = std::make_shared<RecordingTarget>(1, &order);
    filter->addTarget(first);
    filter->addTarget(second);
    // Starts the log afresh, so that the comparison below covers this frame alone.
    order.clear();
    MediaTime seen;
    filter->setFrameProcessingCompletionBlock([&](const std::shared_ptr<RastelOutput>&, MediaTime time) {
        seen = time;
        order.push_back("completion");
    });

    source->processFrame(MediaTime::make(7, 600));
    drainProcessingQueue();
    // Completion first; then framebuffer and size to each target; then the frames.
    EXPECT_EQ(order, (Calls{"completion", "framebuffer 0", "size 0 4x2", "framebuffer 1", "size 1 4x2",
                            "frame 0 7/600", "frame 1 7/600"}));
    EXPECT_EQ(seen, MediaTime::make(7, 600));
    ASSERT_TRUE(first->lastFramebuffer);
    // Both targets get the same object, not a copy each.
    EXPECT_EQ(first->lastFramebuffer, second->lastFramebuffer);
    // When the first frame call came, the producer had let go: the two targets held it.
    EXPECT_EQ(first->locksWhenFrameArrived, 2u);
    // The first target had released its lock by the time the second was called, so the count runs
    // 2, 1, 0 and the framebuffer goes back to the cache.
    EXPECT_EQ(second->locksWhenFrameArrived, 1u);
    EXPECT_EQ(first->lastFramebuffer->referenceCount(), 0u);
    EXPECT_EQ(RastelContext::sharedFramebufferCache()->idleFramebufferCountForTesting(), 1u);
}

TEST_F(RastelFilterTest, WithoutTargetsTheOutputGoesStraightBack) {
    auto source = RastelMake<TestImageSource>(makeSolid(4, 2, 10, 20, 30));
    auto filter = RastelMake<RastelFilter>();
    source->addTarget(filter);
    source->processFrame();
    drainProcessingQueue();
    // With no target to take a lock, the filter keeps no output after the frame, and the
    // framebuffer is idle again at once.
    EXPECT_EQ(filter->framebufferForOutput(), nullptr);
    EXPECT_EQ(RastelContext::sharedFramebufferCache()->idleFramebufferCountForTesting(), 1u);
}

TEST_F(RastelFilterTest, EachFilterDrawsWithItsOwnUniformsOnASharedProgram) {
    auto source = RastelMake<TestImageSource>(makeSolid(2, 2, 0, 0, 0));
    auto low = RastelMake<RastelFilter>(kLevelShader);
    auto high = RastelMake<RastelFilter>(kLevelShader);
    // The test depends on this: with a program each, the two filters could not disturb one
    // another's uniform values.
    ASSERT_EQ(low->program(), high->program());
    source->addTarget(low);
    source->addTarget(high);

    // Set twice before a frame: the second value holds.
    low->setFloat_forUniformName(0.9f, "level");
    low->setFloat_forUniformName(0.2f, "level");
    high->setFloat_forUniformName(0.8f, "level");

    // Both captures are requested before the one frame that serves them.
    low->useNextFrameForImageCapture();
    high->useNextFrameForImageCapture();
    source->processFrame();
    auto lowImage = low->newCGImageFromCurrentlyProcessedOutput();
    auto highImage = high->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(lowImage && highImage);
    // 8-bit rounding of level x 255.
    EXPECT_NEAR(pixelOf(*lowImage, 0, 0).r, 51, 1);
    EXPECT_NEAR(pixelOf(*highImage, 1, 1).r, 204, 1);
}

TEST_F(RastelFilterTest, ProcessingSizesFollowForcingAndRotation) {
    auto filter = RastelMake<RastelFilter>();
    Size size;
    RastelRunOnProcessingQueueSync([&] {
        filter->forceProcessingAtSizeRespectingAspectRatio({100, 100});
        filter->setInputSize_atIndex({640, 480}, 0);
        size = filter->sizeOfFBO();
    });
    // The input's shape is kept within the forced box: 100 wide gives 100 x 480 / 640 = 75 high.
    EXPECT_EQ(size, (Size{100, 75}));

    auto rotated = RastelMake<RastelFilter>();
    RastelRunOnProcessingQueueSync([&] {
        rotated->setInputRotation_atIndex(kRastelRotateClockwise, 0);
        rotated->setInputSize_atIndex({640, 480}, 0);
        size = rotated->sizeOfFBO();
    });
    // A quarter turn exchanges the sides of the 640x480 input.
    EXPECT_EQ(size, (Size{480, 640}));

    RastelRunOnProcessingQueueSync([&] {
        rotated->forceProcessingAtSize({30, 20});
        // A new input size does not undo the forced one, and the quarter turn does not exchange
        // the forced sides.
        rotated->setInputSize_atIndex({640, 480}, 0);
        size = rotated->sizeOfFBO();
    });
    EXPECT_EQ(size, (Size{30, 20}));
    // The expected point is (1 - y, x) = (1 - 0.75, 0.25). The opposite turn, (y, 1 - x), would
    // give (0.75, 0.75). These fractions are exact in binary, so plain equality works.
    EXPECT_EQ(rotated->rotatedPoint_forRotation({0.25f, 0.75f}, kRastelRotateCounterClockwise),
              (platform::graphics::Point{0.25f, 0.25f}));
}

TEST_F(RastelFilterTest, ACaptureWithoutARequestAnswersNothingAtOnce) {
    auto source = RastelMake<TestImageSource>(makeSolid(2, 2, 1, 2, 3));
    auto filter = RastelMake<RastelFilter>();
    source->addTarget(filter);
    // A frame has been drawn by now, so the null below comes from the missing request and not from
    // a missing frame.
    source->processFrame();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(filter->newCGImageFromCurrentlyProcessedOutput(), nullptr);
    // Not after the capture's three-second wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(RastelFilterTest, ACapturedImageIsOrientedAndOutlivesLaterFrames) {
    auto card = makeTestCard(3, 2);
    auto source = RastelMake<TestImageSource>(card);
    auto filter = RastelMake<RastelFilter>();
    source->addTarget(filter);

    RastelOutput::setDeviceOrientationSource([] { return 5; });  // face up
    filter->useNextFrameForImageCapture();
    source->processFrame();
    auto faceUp = filter->imageFromCurrentFramebuffer();
    ASSERT_TRUE(faceUp);
    EXPECT_EQ(faceUp->imageOrientation(), platform::graphics::ImageOrientation::Up);

    RastelOutput::setDeviceOrientationSource([] { return 3; });  // landscape left
    // The capture is requested again for the second image.
    filter->useNextFrameForImageCapture();
    source->processFrame();
    auto left = filter->imageFromCurrentFramebuffer();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->imageOrientation(), platform::graphics::ImageOrientation::Left);
    // The source is set on the class and not on one filter, so it would otherwise stay in force
    // for later tests.
    RastelOutput::setDeviceOrientationSource(nullptr);

    // Later frames do not touch the pixels of an image already taken.
    source->processFrame();
    source->processFrame();
    // Orientation travels beside the pixels: the bytes still match the card unrotated.
    EXPECT_LE(maxDifference(*faceUp->CGImage(), *card), 1);
}

TEST_F(RastelFilterTest, SkippedRendersAndReplacedInputsReleaseTheirLocks) {
    auto filter = RastelMake<RastelFilter>();
    auto cache = RastelContext::sharedFramebufferCache();
    // Each fetch comes with one lock, which this test holds to the end; counts above 1 are the
    // filter's.
    auto first = cache->fetchFramebufferForSize_onlyTexture({4, 4}, false);
    auto second = cache->fetchFramebufferForSize_onlyTexture({4, 4}, false);
    auto target = std::make_shared<RecordingTarget>();
    filter->addTarget(target);
    target->calls.clear();

    RastelRunOnProcessingQueueSync([&] {
        filter->setInputSize_atIndex({4, 4}, 0);
        filter->setInputFramebuffer_atIndex(first, 0);
        EXPECT_EQ(first->referenceCount(), 2u);
        // Replaced before it was drawn: its lock is given back.
        filter->setInputFramebuffer_atIndex(second, 0);
        EXPECT_EQ(first->referenceCount(), 1u);
        EXPECT_EQ(second->referenceCount(), 2u);

        filter->setPreventRendering(true);
        filter->newFrameReadyAtTime_atIndex(MediaTime::make(1, 30), 0);
        // Nothing was drawn, yet the filter gave up its input lock, leaving the fetch's.
        EXPECT_EQ(second->referenceCount(), 1u);
    });
    // The frame still went on to the target, without a framebuffer.
    EXPECT_EQ(target->calls, (Calls{"framebuffer 0 nil", "size 0 4x4", "frame 0 1/30"}));
}

TEST_F(RastelFilterTest, AZeroSizedInputLogsAndPassesNothingUsable) {
    auto filter = RastelMake<RastelFilter>();
    auto target = std::make_shared<RecordingTarget>();
    filter->addTarget(target);
    // Capturing starts before the input is set, so the message from the failed frame is caught.
    snapora::testing::LogCapture log;
    auto cache = RastelContext::sharedFramebufferCache();
    auto input = cache->fetchFramebufferForSize_onlyTexture({4, 4}, false);
    // With a capture requested, the null answer below comes from the empty frame rather than from
    // a missing request.
    filter->useNextFrameForImageCapture();
    RastelRunOnProcessingQueueSync([&] {
        filter->setInputSize_atIndex({0, 0}, 0);
        filter->setInputFramebuffer_atIndex(input, 0);
        filter->newFrameReadyAtTime_atIndex(MediaTime::make(1, 30), 0);
    });
    EXPECT_TRUE(log.contains("FBO size: 0.000000, 0.000000"));
    EXPECT_EQ(filter->newCGImageFromCurrentlyProcessedOutput(), nullptr);
    EXPECT_EQ(input->referenceCount(), 1u);  // only the fetch's lock is left
    // The target still hears of the frame, so a chain is not left waiting for it.
    EXPECT_EQ(target->calls.back(), "frame 0 1/30");
}
