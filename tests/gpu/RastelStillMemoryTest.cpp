// The still path's memory: pixel buffers, read-backs and uploads come from the pixel memory
// pool, so a second still of the same size takes no new memory, and the memory warning gives
// the idle memory back.
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelCropFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelMemory.h"

using namespace gputest;
using platform::graphics::Bitmap;
using platform::graphics::PixelMemoryPool;

namespace {

TEST(RastelStillMemoryTest, ASecondStillOfTheSameSizeTakesNoNewMemoryAndAWarningGivesItBack) {
    SKIP_WITHOUT_GL();
    auto& pool = PixelMemoryPool::shared();
    pool.releaseIdleMemory();

    // 1600 x 1200, cropped to 1600 x 900: both sizes are pooled ones.
    std::shared_ptr<const Bitmap> still = Bitmap::createFilled(1600, 1200, 0xFF336699);
    auto crop = RastelMake<RastelCropFilter>(platform::graphics::Rect(0, 0.125f, 1, 0.75f));
    auto exposure = RastelMake<RastelExposureFilter>();
    crop->addTarget(exposure);
    auto filter = [&] {
        auto picture = RastelPicture::initWithCGImage(still);
        picture->addTarget(crop);
        exposure->useNextFrameForImageCapture();
        picture->processImage();
        auto out = exposure->newCGImageFromCurrentlyProcessedOutput();
        picture->removeAllTargets();
        return out;
    };

    auto first = filter();
    ASSERT_NE(first, nullptr);
    first.reset();
    drainProcessingQueue();
    const auto before = pool.statistics();

    auto second = filter();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->width(), 1600);
    EXPECT_EQ(second->height(), 900);
    // BGRA in, BGRA out, unchanged by a neutral exposure.
    EXPECT_EQ(second->pixelAt(0, 0), 0xFF336699u);
    EXPECT_EQ(second->pixelAt(1599, 899), 0xFF336699u);
    second.reset();
    drainProcessingQueue();
    const auto after = pool.statistics();
    EXPECT_EQ(after.allocated, before.allocated);
    EXPECT_GT(after.reused, before.reused);
    EXPECT_GT(after.idleBytes, 0u);

    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    drainProcessingQueue();  // the framebuffer cache's purge lets go of its buffers there
    EXPECT_EQ(pool.statistics().idleBytes, 0u);
}

TEST(RastelStillMemoryTest, AStillsFramebuffersGoWithItsImageAndWithTheCachesPurge) {
    SKIP_WITHOUT_GL();
    std::shared_ptr<const Bitmap> still = Bitmap::createFilled(64, 48, 0xFF336699);
    auto crop = RastelMake<RastelCropFilter>(platform::graphics::Rect(0, 0.125f, 1, 0.75f));
    // A stage that draws (an identity setting would hand the crop's output on as its own).
    auto exposure = RastelMake<RastelExposureFilter>();
    exposure->setExposure(1.0f);
    crop->addTarget(exposure);
    auto picture = RastelPicture::initWithCGImage(still);
    picture->addTarget(crop);
    exposure->useNextFrameForImageCapture();
    picture->processImage();
    auto image = exposure->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelAt(63, 35), 0xFF66CCFFu);  // each colour doubled
    // The captured framebuffer belongs to the image alone; the filter keeps no hold on it.
    EXPECT_EQ(exposure->framebufferForOutput(), nullptr);
    drainProcessingQueue();

    // The crop's output, drawn and given back, waits in the cache: take it to watch it.
    auto cache = RastelContext::sharedFramebufferCache();
    ASSERT_EQ(cache->idleFramebufferCountForTesting(), 1u);
    std::weak_ptr<RastelFramebuffer> cropOutput;
    {
        auto taken = cache->fetchFramebufferForSize_onlyTexture({64, 36}, false);
        ASSERT_EQ(cache->idleFramebufferCountForTesting(), 0u);
        cropOutput = taken;
        taken->unlock();
    }
    drainProcessingQueue();
    ASSERT_EQ(cache->idleFramebufferCountForTesting(), 1u);

    // A memory warning's purge ends it, though the filter that drew from it still stands.
    image.reset();
    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    drainProcessingQueue();
    EXPECT_TRUE(cropOutput.expired());
    EXPECT_EQ(cache->idleFramebufferCountForTesting(), 0u);
}

}  // namespace
