/*
 * Supplies the images, the producer and the consumer that GPU tests are built from. A bitmap is
 * uploaded once in init, and each processFrame then gives the targets its size and framebuffer
 * before it signals the frame. GL calls and frame delivery run synchronously on the processing
 * queue, so their effects are there when the call returns. captureFrame wraps the request,
 * delivery and read-back in the order a capture needs, and the samplers read the resulting BGRA
 * bytes on the CPU.
 */
#include "GpuTestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdlib>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/gl/PixelTransfer.h"

namespace gputest {

std::shared_ptr<Bitmap> makeTestCard(int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int n = y * width + x;
            // The modulo keeps each value within a byte, so the ramps wrap on larger cards: blue
            // climbs to 230 at column 7 and starts again from 30 at column 8.
            bytes.push_back(static_cast<std::uint8_t>(20 + (30 * x) % 230));   // blue
            bytes.push_back(static_cast<std::uint8_t>(20 + (45 * y) % 230));   // green
            bytes.push_back(static_cast<std::uint8_t>(250 - (7 * n) % 240));  // red
            bytes.push_back(255);
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<Bitmap> makeSolid(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width * height; ++i) bytes.insert(bytes.end(), {blue, green, red, 255});
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

Pixel pixelOf(const Bitmap& bitmap, int x, int y) {
    // Rows are stepped by bytesPerRow, not width * 4, as they may be padded. There is no bounds
    // check, so x and y must lie inside the bitmap.
    const std::uint8_t* p = bitmap.data() + y * bitmap.bytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

int maxDifference(const Bitmap& a, const Bitmap& b) {
    // The -1 is below every real difference, so a test that only sets an upper limit would accept
    // bitmaps of unequal size. Compare the sizes first or rule out -1.
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Pixel p = pixelOf(a, x, y), q = pixelOf(b, x, y);
            worst = std::max({worst, std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r), std::abs(p.a - q.a)});
        }
    }
    return worst;
}

TestImageSource::TestImageSource(std::shared_ptr<const Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}

TestImageSource::~TestImageSource() {
    // Undoes init: counting comes back on before the unlock, so that the unlock counts. The check
    // covers a source whose init never ran.
    if (outputFramebuffer) {
        outputFramebuffer->enableReferenceCounting();
        outputFramebuffer->unlock();
    }
}

void TestImageSource::init() {
    const CGSize size{static_cast<float>(bitmap_->width()), static_cast<float>(bitmap_->height())};
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        outputFramebuffer =
            RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture(size, true);
        // One upload serves every frame, so the locks and unlocks of the targets must not decide
        // when this framebuffer is given back.
        outputFramebuffer->disableReferenceCounting();
        glBindTexture(GL_TEXTURE_2D, outputFramebuffer->texture());
        // GL_BGRA_EXT matches the byte order of the bitmaps made here; with GL_RGBA as the source
        // format, red and blue would swap.
        platform::gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bitmap_->width(), bitmap_->height(), GL_BGRA_EXT,
                                 GL_UNSIGNED_BYTE, bitmap_->data(), bitmap_->bytesPerRow());
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

void TestImageSource::processFrame(MediaTime frameTime) {
    const CGSize size{static_cast<float>(bitmap_->width()), static_cast<float>(bitmap_->height())};
    RastelRunOnProcessingQueueSync([&] {
        // Two passes, so each target has its size and framebuffer before the first one draws. In a
        // single loop, an early target could finish with the framebuffer before a later one had
        // locked it.
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            targets_[i]->setInputSize_atIndex(size, targetTextureIndices[i]);
            targets_[i]->setInputFramebuffer_atIndex(outputFramebuffer, targetTextureIndices[i]);
        }
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            targets_[i]->newFrameReadyAtTime_atIndex(frameTime, targetTextureIndices[i]);
        }
    });
}

void RecordingTarget::record(std::string call) {
    // The shared log takes its copy first, because the next line moves the text away. Targets
    // given the same log show their calls interleaved in true order.
    if (sharedLog_) sharedLog_->push_back(call);
    calls.push_back(std::move(call));
}

void RecordingTarget::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    lastFrameTime = frameTime;
    // Read before the unlock below, so the count still includes this target's own lock.
    locksWhenFrameArrived = lastFramebuffer ? lastFramebuffer->referenceCount() : 0;
    record("frame " + std::to_string(textureIndex) + " " + std::to_string(frameTime.value) + "/" +
           std::to_string(frameTime.timescale));
    if (lastFramebuffer && holdingLock_) lastFramebuffer->unlock();
    // Cleared so that a second frame without a new framebuffer does not unlock twice.
    // lastFramebuffer stays set for the test to inspect.
    holdingLock_ = false;
}

void RecordingTarget::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> framebuffer, int textureIndex) {
    record("framebuffer " + std::to_string(textureIndex) + (framebuffer ? "" : " nil"));
    lastFramebuffer = std::move(framebuffer);
    holdingLock_ = false;
    if (lastFramebuffer) {
        lastFramebuffer->lock();
        holdingLock_ = true;
    }
}

void RecordingTarget::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    record("size " + std::to_string(textureIndex) + " " + std::to_string(static_cast<int>(newSize.width)) + "x" +
           std::to_string(static_cast<int>(newSize.height)));
}

void RecordingTarget::setInputRotation_atIndex(RastelRotationMode rotation, int textureIndex) {
    record("rotation " + std::to_string(textureIndex) + " " + std::to_string(static_cast<int>(rotation)));
}

std::shared_ptr<const Bitmap> captureFrame(RastelFilter& filter, TestImageSource& source) {
    // The request must come before the frame it is meant to catch. The filter must already be a
    // target of source, as nothing here connects them.
    filter.useNextFrameForImageCapture();
    source.processFrame();
    return filter.newCGImageFromCurrentlyProcessedOutput();
}

void drainProcessingQueue() { RastelRunOnProcessingQueueSync([] {}); }

}  // namespace gputest
