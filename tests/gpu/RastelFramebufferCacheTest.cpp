/*
 * Tests the cache that lends out framebuffers and takes them back by lock count. A fetch returns a
 * framebuffer holding one lock, and when the last lock is released it goes back to the cache under
 * a key built from size, texture options and kind. That return is completed on the processing
 * queue, so tests drain the queue before counting idle framebuffers or fetching again. An image
 * read back from a framebuffer holds a lock of its own until it is released.
 */
#include "gpu/RastelFramebufferCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TestSupport.h"

using namespace gputest;
using Size = platform::graphics::Size;

namespace rastel_framebuffer_cache_test {

std::shared_ptr<RastelFramebufferCache> cache() { return RastelContext::sharedFramebufferCache(); }

std::shared_ptr<RastelFramebuffer> fetch(Size size, bool onlyTexture = false) {
    return cache()->fetchFramebufferForSize_onlyTexture(size, onlyTexture);
}

// GL cases, each starting from an empty cache.
class RastelFramebufferCacheGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_GL();
        cache()->purgeAllUnassignedFramebuffers();
    }
};

}  // namespace rastel_framebuffer_cache_test
using namespace rastel_framebuffer_cache_test;

TEST(RastelFramebufferCacheKeyTest, TypeKeysNameSizeOptionsAndKind) {
    // These are the default options; with nothing but the size set by the test, the key shows each
    // default in turn.
    GPUTextureOptions options;
    EXPECT_EQ(cache()->hashForSize_textureOptions_onlyTexture({640, 480}, options, false),
              "640.0x480.0-9729:9729:33071:33071:6408:32993:5121");
    EXPECT_EQ(cache()->hashForSize_textureOptions_onlyTexture({640, 480}, options, true),
              "640.0x480.0-9729:9729:33071:33071:6408:32993:5121-NOFB");
    // A difference after the first decimal shares the key.
    EXPECT_EQ(cache()->hashForSize_textureOptions_onlyTexture({640.04f, 480}, options, false),
              cache()->hashForSize_textureOptions_onlyTexture({640, 480}, options, false));
    // Changing the minifying filter changes the first number after the size, from 9729 to 9728.
    options.minFilter = GL_NEAREST;
    EXPECT_EQ(cache()->hashForSize_textureOptions_onlyTexture({2, 3}, options, false),
              "2.0x3.0-9728:9729:33071:33071:6408:32993:5121");
}

TEST_F(RastelFramebufferCacheGLTest, ReturnedFramebuffersAreReusedLastInFirstOut) {
    auto a = fetch({8, 6});
    EXPECT_EQ(a->referenceCount(), 1u);
    auto b = fetch({8, 6});
    EXPECT_NE(a, b);
    // The order matters: b is returned last and so must be fetched first.
    a->unlock();
    b->unlock();
    drainProcessingQueue();

    auto first = fetch({8, 6});
    auto second = fetch({8, 6});
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
    // A reused framebuffer starts again with one lock, like a new one.
    EXPECT_EQ(first->referenceCount(), 1u);

    // Another kind of the same size is another type: never mixed.
    first->unlock();
    drainProcessingQueue();
    // The returned framebuffer is idle and has the same size, so a key that ignored the kind would
    // hand it out here.
    auto textureOnly = fetch({8, 6}, true);
    EXPECT_NE(textureOnly, first);
    EXPECT_TRUE(textureOnly->missingFramebuffer());
}

TEST_F(RastelFramebufferCacheGLTest, UnlockWithoutALockIsANoOpThatNeverReturnsTwice) {
    auto framebuffer = fetch({4, 4});
    framebuffer->unlock();
    // Starts after the valid unlock, so the message can come from the surplus one alone.
    snapora::testing::LogCapture log;
    framebuffer->unlock();
    drainProcessingQueue();
    EXPECT_TRUE(log.contains("holds no lock"));
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 1u);
    // Two fetches: the one idle framebuffer, then a new one (it was not stored twice).
    auto again = fetch({4, 4});
    auto other = fetch({4, 4});
    EXPECT_EQ(again, framebuffer);
    EXPECT_NE(other, framebuffer);
}

TEST_F(RastelFramebufferCacheGLTest, DisabledCountingKeepsAFramebufferOutOfTheCache) {
    auto framebuffer = fetch({4, 4});
    framebuffer->disableReferenceCounting();
    // If counted, one lock from the fetch and one from here, less two unlocks, would reach zero
    // and send it to the cache.
    framebuffer->lock();
    framebuffer->unlock();
    framebuffer->unlock();
    drainProcessingQueue();
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 0u);
    EXPECT_NE(fetch({4, 4}), framebuffer);
}

TEST_F(RastelFramebufferCacheGLTest, APurgeOrMemoryWarningForgetsIdleFramebuffers) {
    auto framebuffer = fetch({4, 4});
    framebuffer->unlock();
    // No drain is needed before this purge: a framebuffer on its way back must be gone afterwards
    // too.
    cache()->purgeAllUnassignedFramebuffers();
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 0u);
    EXPECT_NE(fetch({4, 4}), framebuffer);

    fetch({5, 5})->unlock();
    drainProcessingQueue();
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 1u);
    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    // Read straight after the post without a drain, so the purge has to be finished when the post
    // returns.
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 0u);
}

TEST_F(RastelFramebufferCacheGLTest, AReadBackHoldsTheFramebufferUntilTheImageIsReleased) {
    auto framebuffer = fetch({3, 2});
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        // The clear goes to whichever framebuffer is bound, so this one is bound first, with the
        // context current.
        framebuffer->activateFramebuffer();
        glClearColor(1.0f, 0.0f, 0.2f, 1.0f);  // red, a little blue
        glClear(GL_COLOR_BUFFER_BIT);
    });
    // Without this second lock, releasing the image would use up the producer's.
    framebuffer->lock();  // the reader's lock, released with the image
    auto image = framebuffer->newCGImageFromFramebufferContents();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);
    const Pixel pixel = pixelOf(*image, 2, 1);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 0);
    EXPECT_NEAR(pixel.b, 51, 1);  // 0.2 x 255, rounded by the driver
    EXPECT_EQ(pixel.a, 255);

    framebuffer->unlock();  // the producer moves on
    drainProcessingQueue();
    // Of two locks one is left, the image's, which keeps the framebuffer out of the cache.
    EXPECT_EQ(framebuffer->referenceCount(), 1u);
    EXPECT_EQ(cache()->activeImageCaptureCountForTesting(), 1u);
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 0u);

    // Dropping the last reference to the image gives its lock back.
    image.reset();
    drainProcessingQueue();
    EXPECT_EQ(framebuffer->referenceCount(), 0u);
    EXPECT_EQ(cache()->activeImageCaptureCountForTesting(), 0u);
    EXPECT_EQ(cache()->idleFramebufferCountForTesting(), 1u);
}

TEST_F(RastelFramebufferCacheGLTest, EmptyOrOversizedFramebuffersLogAndReadAsNothing) {
    snapora::testing::LogCapture log;
    auto empty = fetch({0, 0});
    EXPECT_TRUE(log.contains("FBO size: 0.000000, 0.000000"));
    EXPECT_EQ(empty->newCGImageFromFramebufferContents(), nullptr);
    // No separate reader's lock was taken here, so the failed read gives back the fetch's own and
    // the count falls from 1 to 0.
    EXPECT_EQ(empty->referenceCount(), 0u);  // the failed read released its lock

    // One side over the limit is enough, even by a single texel.
    auto oversized = fetch({4097, 2});  // the default device's largest texture side is 4096
    EXPECT_TRUE(log.contains("FBO size: 4097.000000, 2.000000"));
    EXPECT_EQ(oversized->texture(), 0u);
}
