// The bridges between the pipeline and the rest of the process: raw bytes in and out, foreign
// textures in and out, and a layer drawn into a frame.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <vector>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebuffer.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/RastelRawDataOutput.h"
#include "gpu/RastelTextureInput.h"
#include "gpu/RastelTextureOutput.h"
#include "gpu/RastelUIElement.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "support/Waits.h"

using namespace gputest;
using platform::graphics::Size;

namespace rastel_bridges_test {

class RastelBridgesTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
    // One test installs a manual clock. Resetting it here, and not at the end of that test, also
    // covers a test that stops early on a failed assertion.
    void TearDown() override { platform::dispatch::Clock::resetForTesting(); }
};

// RGBA bytes of a width x height card in which every pixel differs: r = x, g = y, b = x + y.
std::vector<std::uint8_t> rgbaCard(int width, int height) {
    // Pixels differ as long as neither side exceeds 256; beyond that red and green wrap. Because
    // red is the column and green the row, a colour read back tells which pixel it came from.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>((x + y) & 0xFF), 255});
    return bytes;
}

// Holds the processing queue until released, so queued work waits behind it.
struct QueueBlocker {
    platform::dispatch::DispatchSemaphore entered{0}, release{0};
    // Returns once the block is running on the queue, so whatever the test queues next waits
    // behind it. Both waits have a limit, so a stuck queue cannot hang the test run for ever.
    QueueBlocker() {
        RastelRunOnProcessingQueueAsync([this] {
            entered.signal();
            (void)release.wait(snapora::testing::kHangLimit);
        });
        (void)entered.wait(snapora::testing::kHangLimit);
    }
    void open() { release.signal(); }
    // The blocking block reads both semaphores until it returns: it must end before they go.
    ~QueueBlocker() {
        // A second signal after an explicit open() is harmless, since no one waits for it. The
        // empty synchronous block then returns only after the blocking one has ended.
        open();
        RastelRunOnProcessingQueueSync([] {});
    }
};

}  // namespace rastel_bridges_test
using namespace rastel_bridges_test;

TEST_F(RastelBridgesTest, RawDataInputDropsASecondDeliveryWhileOneIsQueued) {
    auto bytes = rgbaCard(4, 2);
    auto input = RastelMake<RastelRawDataInput>(bytes.data(), Size(4, 2), GL_RGBA);
    auto target = std::make_shared<RecordingTarget>();
    input->addTarget(target);
    target->calls.clear();  // the hand-over made on adding

    QueueBlocker blocker;
    // The first delivery is accepted but cannot run while the queue is held; the second finds it
    // still pending and is refused.
    EXPECT_TRUE(input->processDataForTimestamp(MediaTime::make(7, 30)));
    EXPECT_FALSE(input->processData());
    blocker.open();
    drainProcessingQueue();
    // The target sees one delivery in the order size, framebuffer, frame, with the time of the
    // accepted call.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"size 0 4x2", "framebuffer 0", "frame 0 7/30"}));

    // Once the first ran, the next delivery goes through, with the invalid time.
    EXPECT_TRUE(input->processData());
    drainProcessingQueue();
    EXPECT_FALSE(target->lastFrameTime.isValid());
    // Three calls for each delivery that ran; the refused one added none.
    EXPECT_EQ(target->calls.size(), 6u);
}

TEST_F(RastelBridgesTest, RawDataInputRefusesBytesItCannotUpload) {
    auto bytes = rgbaCard(2, 2);
    // The buffer holds 2 * 2 * 4 = 16 bytes, so the oversized case has to be refused before its
    // bytes are read.
    const struct {
        const char* name;
        const std::uint8_t* data;
        Size size;
        GLenum format;
    } cases[] = {
        {"null bytes", nullptr, Size(2, 2), GL_RGBA},
        {"zero width", bytes.data(), Size(0, 2), GL_RGBA},
        {"negative height", bytes.data(), Size(2, -1), GL_RGBA},
        {"beyond the largest texture", bytes.data(), Size(1e6f, 1), GL_RGBA},
        {"unknown format", bytes.data(), Size(2, 2), 0x1234},
    };
    for (const auto& c : cases) {
        // Each case starts with a new input, so a refusal in one case cannot affect the next.
        auto input = RastelMake<RastelRawDataInput>(bytes.data(), Size(2, 2), GL_RGBA);
        auto before = input->framebufferForOutput();
        ASSERT_TRUE(before) << c.name;
        // The format is set before the update, which is the call expected to refuse it. For the
        // first four cases this sets the same format again.
        input->setPixelFormat(c.format);
        EXPECT_FALSE(input->updateDataFromBytes_size(c.data, c.size)) << c.name;
        EXPECT_EQ(input->framebufferForOutput(), before) << c.name << ": the earlier texture stays";
    }
}

// Bytes go up as RGBA and come back as BGRA or RGBA unchanged; the colour lookup reads row
// height - y of the buffer, clamped.
TEST_F(RastelBridgesTest, RawDataRoundTripAndColourLookup) {
    // At 100 pixels a side the sum x + y reaches at most 198, so no channel wraps.
    const int side = 100;
    auto bytes = rgbaCard(side, side);
    auto input = RastelMake<RastelRawDataInput>(bytes.data(), Size(side, side), GL_RGBA);
    for (const bool bgra : {true, false}) {
        SCOPED_TRACE(bgra ? "BGRA output" : "RGBA output");
        auto output = std::make_shared<RastelRawDataOutput>(Size(side, side), bgra);
        // The counter is atomic because the block may run on the processing queue's thread while
        // the test reads it.
        std::atomic<int> announced{0};
        output->setNewFrameAvailableBlock([&] { ++announced; });
        input->addTarget(output);
        ASSERT_TRUE(input->processData());
        drainProcessingQueue();
        EXPECT_EQ(announced.load(), 1);

        const std::uint8_t* raw = output->rawBytesForImage();
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(output->rawBytesForImage(), raw) << "one read-back per frame";
        // Rows are stepped by the reported stride, which need not be 4 * side.
        const std::size_t stride = output->bytesPerRowInOutput();
        int worst = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const std::uint8_t* got = raw + y * stride + x * 4;
                const std::uint8_t* want = &bytes[(y * side + x) * 4];
                // Gives, for each channel of the RGBA source, its byte position in the output. In
                // BGRA red sits at 2 and blue at 0; green and alpha do not move.
                const int order[4] = {bgra ? 2 : 0, 1, bgra ? 0 : 2, 3};
                for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(got[order[c]] - want[c]));
            }
        }
        EXPECT_EQ(worst, 0);

        const struct {
            float x, y;
            int column, row;
        } lookups[] = {{0, 0, 0, 99}, {0, 99, 0, 1}, {500, -20, 99, 99}, {30, 60, 30, 40}};
        for (const auto& l : lookups) {
            const GPUByteColorVector colour = output->colorAtLocation({l.x, l.y});
            EXPECT_EQ(colour.red, l.column) << l.x << "," << l.y;
            EXPECT_EQ(colour.green, l.row) << l.x << "," << l.y;
            EXPECT_EQ(colour.blue, (l.column + l.row) & 0xFF) << l.x << "," << l.y;
            EXPECT_EQ(colour.alpha, 255);
        }
        // The input outlives this loop body, while the output's block refers to the counter made
        // in it. The output is therefore detached before the counter goes.
        input->removeTarget(output);
    }
}

TEST_F(RastelBridgesTest, RawDataOutputKeepsALockedFrameAcrossLaterFrames) {
    auto first = rgbaCard(8, 8);
    std::vector<std::uint8_t> second(8 * 8 * 4, 200);
    auto input = RastelMake<RastelRawDataInput>(first.data(), Size(8, 8), GL_RGBA);
    auto output = std::make_shared<RastelRawDataOutput>(Size(8, 8), false);
    input->addTarget(output);
    // The lock is taken before the frame arrives, so the framebuffer read first is the one that is
    // kept.
    output->lockFramebufferForReading();
    input->processData();
    drainProcessingQueue();
    const std::uint8_t* kept = output->rawBytesForImage();
    ASSERT_NE(kept, nullptr);
    // Copied by value, so that a later write into the kept memory would show up as a difference.
    // In the card red equals the column, hence 5.
    const std::uint8_t keptPixel = kept[4 * 5 + 0];  // red of (5, 0)

    input->updateDataFromBytes_size(second.data(), Size(8, 8));
    input->processData();
    drainProcessingQueue();
    const std::uint8_t* later = output->rawBytesForImage();
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, kept) << "a kept framebuffer is not drawn into again";
    EXPECT_EQ(kept[4 * 5], keptPixel);
    EXPECT_EQ(keptPixel, 5);
    EXPECT_EQ(later[0], 200);
    // Pairs with the lock taken at the start.
    output->unlockFramebufferAfterReading();
}

TEST_F(RastelBridgesTest, TextureInputQueuesEveryDeliveryOfTheCallersTexture) {
    GLuint texture = 0;
    // Texture calls need the context to be current, so they run on the processing queue after it
    // is selected. The pixels are left undefined, as the test checks identity and not content.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    });
    {
        // The enclosing block ends the input's life before the texture is checked below, so a
        // texture deleted by the input would be noticed.
        auto input = RastelMake<RastelTextureInput>(texture, Size(16, 8));
        auto target = std::make_shared<RecordingTarget>();
        input->addTarget(target);
        target->calls.clear();
        {
            QueueBlocker blocker;
            // Both deliveries are made while the queue is held and both must arrive, in order; the
            // raw data input above refuses the second in the same situation.
            input->processTextureWithFrameTime(MediaTime::make(1, 30));
            input->processTextureWithFrameTime(MediaTime::make(2, 30));
            blocker.open();
        }
        drainProcessingQueue();
        EXPECT_EQ(target->calls, (std::vector<std::string>{"size 0 16x8", "framebuffer 0", "frame 0 1/30",
                                                           "size 0 16x8", "framebuffer 0", "frame 0 2/30"}));
        ASSERT_TRUE(target->lastFramebuffer);
        // The framebuffer handed on wraps the caller's texture itself, not a copy.
        EXPECT_EQ(target->lastFramebuffer->texture(), texture);
    }
    // The caller's texture outlives the input.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        EXPECT_TRUE(glIsTexture(texture));
        // The caller made the texture, so the caller deletes it, with the context current.
        glDeleteTextures(1, &texture);
    });
}

namespace rastel_bridges_test {
struct DoneDelegate : RastelTextureOutputDelegate {
    std::vector<GLuint> textures;
    std::vector<unsigned> locks;
    std::shared_ptr<RastelFramebuffer> watched;
    bool callDone = true;
    // Notes the texture of each frame and, unless told otherwise, gives it back within the same
    // call; with callDone off the frame stays held until the test releases it.
    void newFrameReadyFromTextureOutput(const std::shared_ptr<RastelTextureOutput>& output) override {
        textures.push_back(output->texture());
        if (callDone) output->doneWithTexture();
    }
};
}  // namespace rastel_bridges_test

TEST_F(RastelBridgesTest, TextureOutputHoldsEachFrameUntilTheDelegateIsDone) {
    auto source = RastelMake<TestImageSource>(makeSolid(8, 8, 10, 20, 30));
    auto filter = RastelMake<RastelFilter>();
    auto output = std::make_shared<RastelTextureOutput>();
    auto delegate = std::make_shared<DoneDelegate>();
    output->setDelegate(delegate);
    source->addTarget(filter);
    filter->addTarget(output);

    delegate->callDone = false;
    auto cache = RastelContext::sharedFramebufferCache();
    source->processFrame();
    drainProcessingQueue();
    ASSERT_EQ(delegate->textures.size(), 1u);
    EXPECT_NE(delegate->textures[0], 0u);
    // The cache is shared, so its absolute count may depend on what ran before; the checks compare
    // it with an earlier reading.
    const auto idleWhileHeld = cache->idleFramebufferCountForTesting();
    output->doneWithTexture();
    EXPECT_EQ(cache->idleFramebufferCountForTesting(), idleWhileHeld + 1) << "done sends the frame back";
    output->doneWithTexture();  // a second done changes nothing
    EXPECT_EQ(cache->idleFramebufferCountForTesting(), idleWhileHeld + 1);

    delegate->callDone = true;
    // Read after the first frame has been through, so the framebuffers this chain needs already
    // exist. Three more frames that are all given back then leave the count as it was.
    const auto idleBefore = cache->idleFramebufferCountForTesting();
    for (int i = 0; i < 3; ++i) source->processFrame();
    drainProcessingQueue();
    // One frame from the held part and three from the loop.
    EXPECT_EQ(delegate->textures.size(), 4u);
    EXPECT_EQ(cache->idleFramebufferCountForTesting(), idleBefore)
        << "every frame went back to the cache";
}

TEST_F(RastelBridgesTest, UIElementDrawsTheLayerAtItsScaleAndSkipsTheIgnoredTarget) {
    using platform::graphics::Color;
    using platform::graphics::Rect;
    auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 100, 50));
    view->layer()->setContentsScale(2);
    view->layer()->setBackgroundColor(Color::rgb(1, 0, 0));
    // Covers the lower half in points, 25 to 50, which is rows 50 to 99 of the frame at scale 2.
    auto bottom = platform::ui::Layer::layer();
    bottom->setFrame(Rect(0, 25, 100, 25));
    bottom->setBackgroundColor(Color::rgb(0, 0, 1));
    view->layer()->addSublayer(bottom);

    auto element = RastelMake<RastelUIElement>(view);
    // 100 x 50 points at a contents scale of 2.
    EXPECT_EQ(element->layerSizeInPixels(), Size(200, 100));
    auto target = std::make_shared<RecordingTarget>();
    auto ignored = std::make_shared<RecordingTarget>();
    auto output = std::make_shared<RastelRawDataOutput>(Size(200, 100), false);
    element->addTarget(target);
    element->addTarget(output);
    element->addTarget(ignored);
    element->setTargetToIgnoreForUpdates(ignored);
    // Adding a target makes calls of its own; clearing them leaves just what the updates cause.
    target->calls.clear();
    ignored->calls.clear();

    // The clock starts at 50 and not at 0, so the first time of 0 / 600 shows that frame times
    // count from the first update.
    auto clock = std::make_shared<platform::dispatch::ManualClock>(50.0);
    platform::dispatch::Clock::setClock(clock);
    element->updateUsingCurrentTime();
    EXPECT_EQ(target->lastFrameTime, MediaTime::make(0, 600));
    clock->advance(0.5);
    element->updateUsingCurrentTime();
    // Half a second at a timescale of 600 is 300.
    EXPECT_EQ(target->lastFrameTime.value, 300);
    EXPECT_EQ(target->lastFrameTime.timescale, 600);
    EXPECT_EQ(target->calls.front(), "size 0 200x100");
    EXPECT_TRUE(ignored->calls.empty());

    // The layer's top is the frame's first row.
    const GPUByteColorVector top = output->colorAtLocation({100, 90});  // row 10
    const GPUByteColorVector low = output->colorAtLocation({100, 10});  // row 90
    EXPECT_EQ((std::array<int, 3>{top.red, top.green, top.blue}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{low.red, low.green, low.blue}), (std::array<int, 3>{0, 0, 255}));
}
