/*
 * Uploads caller-supplied pixels into a cached texture and delivers that texture to the targets on
 * request. Uploading and delivering are separate steps: uploadBytes replaces outputFramebuffer
 * synchronously, and deliver queues a block that passes on whichever framebuffer is current when
 * it runs. Both touch outputFramebuffer on the processing queue, which keeps them from
 * overlapping. Delivery needs an object owned by a shared_ptr, as it calls shared_from_this().
 */
#include "gpu/RastelRawDataInput.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelTransfer.h"

namespace {

// Gives up this source's hold (the fetch's lock): the texture returns to the cache once every
// consumer still drawing from it (a movie writer on its own queue) has let it go too.
void releaseUploadFramebuffer(const std::shared_ptr<RastelFramebuffer>& framebuffer) {
    if (framebuffer) framebuffer->unlock();
}

}  // namespace

RastelRawDataInput::RastelRawDataInput(const std::uint8_t* bytesToUpload, CGSize imageSize, GLenum pixelFormat,
                                       GLenum pixelType)
    : uploadedImageSize(imageSize), pixelFormat_(pixelFormat), pixelType_(pixelType) {
    uploadBytes(bytesToUpload);
}

RastelRawDataInput::~RastelRawDataInput() {
    RastelOutput::removeAllTargets();
    // Moved into a local, so the member is empty at once and the framebuffer stays alive until the
    // queue has unlocked it.
    auto framebuffer = std::move(outputFramebuffer);
    if (framebuffer) RastelRunOnProcessingQueueSync([&] { releaseUploadFramebuffer(framebuffer); });
}

bool RastelRawDataInput::uploadBytes(const std::uint8_t* bytesToUpload) {
    const int width = static_cast<int>(uploadedImageSize.width);
    const int height = static_cast<int>(uploadedImageSize.height);
    const int largest = RastelContext::maximumTextureSizeForThisDevice();
    if (!bytesToUpload) {
        platform::foundation::log("RastelRawDataInput: no bytes to upload");
        return false;
    }
    if (width < 1 || height < 1 || width > largest || height > largest) {
        platform::foundation::log("RastelRawDataInput: cannot upload bytes of size " + std::to_string(width) + "x" +
                                  std::to_string(height));
        return false;
    }
    // A result of 0 bytes per pixel marks a format and type pair that cannot be uploaded.
    if (platform::gl::bytesPerPixel(pixelFormat_, pixelType_) == 0) {
        platform::foundation::log("RastelRawDataInput: pixel format " + std::to_string(pixelFormat_) + " type " +
                                  std::to_string(pixelType_) + " cannot be uploaded");
        return false;
    }
    bool uploaded = false;
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        // Each upload fetches a framebuffer instead of overwriting the current one, which a
        // consumer may still be drawing from.
        auto framebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            uploadedImageSize, outputTextureOptions(), true);
        glBindTexture(GL_TEXTURE_2D, framebuffer->texture());
        const GLint internalFormat = pixelFormat_ == GL_RGB ? GL_RGB : GL_RGBA;
        uploaded = platform::gl::texImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, pixelFormat_, pixelType_,
                                            bytesToUpload);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The old framebuffer is released only after the new one was fetched, so the fetch above
        // cannot hand back the texture still in use here. On the first upload there is none and
        // the call does nothing.
        releaseUploadFramebuffer(outputFramebuffer);
        outputFramebuffer = std::move(framebuffer);
    });
    return uploaded;
}

bool RastelRawDataInput::updateDataFromBytes_size(const std::uint8_t* bytesToUpload, CGSize imageSize) {
    uploadedImageSize = imageSize;
    return uploadBytes(bytesToUpload);
}

bool RastelRawDataInput::processData() { return deliver(MediaTime::invalid()); }

bool RastelRawDataInput::processDataForTimestamp(MediaTime frameTime) { return deliver(frameTime); }

bool RastelRawDataInput::deliver(MediaTime frameTime) {
    if (!dataUpdateSemaphore.tryWait()) return false;
    // Held weakly so that a queued delivery does not prolong the source's life. If the source is
    // gone, its semaphore went with it and needs no signal.
    std::weak_ptr<RastelRawDataInput> weakSelf =
        std::static_pointer_cast<RastelRawDataInput>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakSelf, frameTime] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Read when the block runs, not when the delivery was requested, so an upload finished in
        // between is what the targets receive.
        const CGSize size = self->outputImageSize();
        if (self->outputFramebuffer) {
            for (std::size_t i = 0; i < self->targets_.size(); ++i) {
                const int index = self->targetTextureIndices[i];
                self->targets_[i]->setInputSize_atIndex(size, index);
                self->targets_[i]->setInputFramebuffer_atIndex(self->outputFramebuffer, index);
                self->targets_[i]->newFrameReadyAtTime_atIndex(frameTime, index);
            }
        }
        // Signalled even when there was no framebuffer to deliver; otherwise every later request
        // would be refused.
        self->dataUpdateSemaphore.signal();
    });
    // Means the delivery was queued, not that the targets have already processed it.
    return true;
}
