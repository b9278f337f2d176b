/*
 * Builds GL render targets whose colour texture is made from a CPU-readable pixel buffer, and
 * counts the locks that decide when one goes back to the shared cache. Creation, deletion and
 * read-back run synchronously on the processing queue with the image processing context made
 * current first. A full framebuffer is assembled as pixel buffer, cache texture, then attachment;
 * a failure on the way leaves it without texture or pixel buffer. The last unlock passes the
 * object to the cache, while a read-back bitmap carries one lock with it until it is let go. The
 * lock count is atomic; readLockCount is plain and changes only inside queue blocks.
 */
#include "gpu/RastelFramebuffer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/gl/PixelTransfer.h"
#include "platform/gl/TextureCache.h"
#include "platform/graphics/Bitmap.h"

using platform::gl::PixelBuffer;

namespace {

void logFramebufferSize(platform::graphics::Size size) {
    char text[96];
    std::snprintf(text, sizeof text, "FBO size: %f, %f", size.width, size.height);
    platform::foundation::log(text);
}

// Keeps a read-back's framebuffer locked while its bitmap is in use; the last holder of the
// bitmap releases the framebuffer on the processing queue.
struct ReadBackHolder {
    std::shared_ptr<const platform::graphics::Bitmap> bitmap;
    // Moved out by the destructor, so the queued block becomes the owner that keeps the
    // framebuffer alive.
    std::shared_ptr<RastelFramebuffer> framebuffer;

    // The last bitmap holder may let go on any thread, so this work is queued and not waited for.
    ~ReadBackHolder() {
        RastelRunOnProcessingQueueAsync([framebuffer = std::move(framebuffer)] {
            // Has no effect when no CPU read lock is held, because unlockAfterReading stops at a
            // count of zero.
            framebuffer->restoreRenderTarget();
            framebuffer->unlock();
            RastelContext::sharedFramebufferCache()->removeFramebufferFromActiveImageCaptureList(framebuffer);
        });
    }
};

}  // namespace

// missingFramebuffer_ keeps onlyTexture for later: destroyFramebuffer uses it to choose how the
// texture is freed, and the cache uses it to rebuild the type key.
RastelFramebuffer::RastelFramebuffer(CGSize framebufferSize, const GPUTextureOptions& textureOptions, bool onlyTexture)
    : size_(framebufferSize), textureOptions_(textureOptions), missingFramebuffer_(onlyTexture) {
    if (onlyTexture) {
        RastelRunOnProcessingQueueSync([this] {
            RastelContext::useImageProcessingContext();
            generateTexture();
            framebuffer = 0;
        });
    } else {
        generateFramebuffer();
    }
}

RastelFramebuffer::RastelFramebuffer(CGSize framebufferSize)
    : RastelFramebuffer(framebufferSize, GPUTextureOptions{}, false) {}

// Makes no GL call, so it does not wait for the queue. With counting disabled, an unlock cannot
// send the borrowed texture to the cache.
RastelFramebuffer::RastelFramebuffer(CGSize framebufferSize, GLuint inputTexture)
    : size_(framebufferSize), texture_(inputTexture), missingFramebuffer_(true), ownsTexture_(false) {
    referenceCountingDisabled = true;
}

RastelFramebuffer::~RastelFramebuffer() { destroyFramebuffer(); }

// Makes the name and its sampling state but no storage. Texture unit 1 stays active with the
// texture bound on return.
void RastelFramebuffer::generateTexture() {
    glActiveTexture(GL_TEXTURE1);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(textureOptions_.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(textureOptions_.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(textureOptions_.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(textureOptions_.wrapT));
}

void RastelFramebuffer::generateFramebuffer() {
    RastelRunOnProcessingQueueSync([this] {
        RastelContext::useImageProcessingContext();
        // The name is made before the size check, so a framebuffer that fails below still has a GL
        // name, but texture 0 and no pixel buffer.
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

        // Truncates toward zero: 640.9 gives 640, and 0.9 gives 0, which the check below turns
        // away.
        const int width = static_cast<int>(size_.width);
        const int height = static_cast<int>(size_.height);
        // The device cannot make a texture with a side of zero or above its largest texture side;
        // the pixel buffer is refused the same way.
        const int largest = RastelContext::maximumTextureSizeForThisDevice();
        if (width > 0 && height > 0 && width <= largest && height <= largest) {
            // Drawn into before anyone reads it: no clearing, and no upload of its bytes below.
            renderTarget = PixelBuffer::createForRendering(width, height);
        }
        if (!renderTarget) {
            logFramebufferSize(size_);
            return;
        }
        // Without a texture there are no pixels to read either: the pixel buffer goes too.
        auto textureCache = RastelContext::sharedImageProcessingContext()->coreVideoTextureCache();
        if (!textureCache) {
            renderTarget.reset();
            return;
        }
        const platform::gl::CVReturn result = textureCache->createRenderTextureFromImage(
            renderTarget, GL_TEXTURE_2D, static_cast<GLint>(textureOptions_.internalFormat), width, height,
            textureOptions_.format, textureOptions_.type, 0, &renderTexture);
        // Success is judged by the texture pointer; the result code only goes into the log.
        if (!renderTexture) {
            platform::foundation::log("RastelFramebuffer: no texture for the framebuffer (" + std::to_string(result) + ")");
            renderTarget.reset();
            return;
        }
        texture_ = renderTexture->name();
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Core GLES2 samples a texture whose sides are not powers of two only with clamp-to-edge
        // wrapping, which the default options give.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(textureOptions_.wrapS));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(textureOptions_.wrapT));
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        // Unbinding the texture does not detach it: the attachment belongs to the framebuffer
        // object, which is still bound when the block ends.
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

// Names are set to zero once freed, so a second call finds nothing left to delete.
void RastelFramebuffer::destroyFramebuffer() {
    RastelRunOnProcessingQueueSync([this] {
        RastelContext::useImageProcessingContext();
        if (framebuffer) {
            glDeleteFramebuffers(1, &framebuffer);
            framebuffer = 0;
        }
        if (!missingFramebuffer_) {
            // The cache texture deletes its GL texture when released.
            renderTexture.reset();
            renderTarget.reset();
        } else if (ownsTexture_ && texture_) {
            glDeleteTextures(1, &texture_);
        }
        texture_ = 0;
    });
}

// Does not switch contexts itself, so the image processing context must already be current.
void RastelFramebuffer::activateFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(size_.width), static_cast<GLsizei>(size_.height));
}

void RastelFramebuffer::lock() {
    if (referenceCountingDisabled) return;
    ++framebufferReferenceCount;
}

void RastelFramebuffer::unlock() {
    if (referenceCountingDisabled) return;
    unsigned count = framebufferReferenceCount.load();
    // A failed exchange reloads count, so the zero test is repeated on the fresh value and two
    // threads cannot give up the same lock. With count 2 the exchange stores 1 and the method
    // returns below; with count 1 it stores 0 and the framebuffer goes to the cache.
    do {
        if (count == 0) {
            // An unbalanced unlock: the framebuffer must not reach the cache a second time.
            platform::foundation::log("RastelFramebuffer: unlock of a framebuffer that holds no lock ignored");
            return;
        }
    } while (!framebufferReferenceCount.compare_exchange_weak(count, count - 1));
    if (count - 1 > 0) return;
    // Empty when no shared_ptr owns the object any more; nothing is cached then.
    if (auto self = std::static_pointer_cast<RastelFramebuffer>(weak_from_this().lock())) {
        RastelContext::sharedFramebufferCache()->returnFramebufferToCache(self);
    }
}

void RastelFramebuffer::clearAllLocks() { framebufferReferenceCount = 0; }

void RastelFramebuffer::disableReferenceCounting() { referenceCountingDisabled = true; }

void RastelFramebuffer::enableReferenceCounting() { referenceCountingDisabled = false; }

// Uses up one lock that the caller already holds: a failure releases it here, a success leaves it
// to ReadBackHolder.
std::shared_ptr<const platform::graphics::Bitmap> RastelFramebuffer::newCGImageFromFramebufferContents() {
    using platform::graphics::Bitmap;
    std::shared_ptr<const Bitmap> image;
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        // The bitmap's holder needs shared ownership, so an object without a shared_ptr owner is
        // treated like one without a pixel buffer.
        auto self = std::static_pointer_cast<RastelFramebuffer>(weak_from_this().lock());
        if (!renderTarget || !self) {
            unlock();
            return;
        }
        // The pixels go from GL straight into the bitmap's memory (pooled, so a second still of
        // the same size maps nothing new): one copy, made by the driver.
        const int width = renderTarget->width(), height = renderTarget->height();
        platform::graphics::PixelMemory memory = Bitmap::allocatePixels(width, height, Bitmap::Format::ARGB32);
        // The current binding is saved and put back, so a read between draws does not redirect the
        // draws that follow.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const bool read = memory && platform::gl::readPixels(0, 0, width, height, GL_BGRA_EXT, memory.data(),
                                                             Bitmap::strideForWidth(width, Bitmap::Format::ARGB32));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        auto bitmap = read ? Bitmap::createWithMemory(width, height, Bitmap::Format::ARGB32, std::move(memory)) : nullptr;
        if (!bitmap) {
            unlock();
            return;
        }
        auto holder = std::make_shared<ReadBackHolder>();
        holder->bitmap = std::move(bitmap);
        holder->framebuffer = self;
        // An aliasing pointer: it points at the bitmap but shares ownership of the holder, so the
        // last copy to go runs ~ReadBackHolder.
        image = std::shared_ptr<const Bitmap>(holder, holder->bitmap.get());
        RastelContext::sharedFramebufferCache()->addFramebufferToActiveImageCaptureList(self);
    });
    return image;
}

void RastelFramebuffer::lockForReading() {
    RastelRunOnProcessingQueueSync([this] {
        if (!renderTarget) return;
        // Only the step from 0 to 1 does the work below; nested calls just count. Drawing is
        // finished first so that the read-back sees complete pixels.
        if (readLockCount++ > 0) return;
        RastelContext::useImageProcessingContext();
        glFinish();
        if (renderTexture) renderTexture->readBack();
        renderTarget->lockBaseAddress(0);
    });
}

void RastelFramebuffer::unlockAfterReading() {
    RastelRunOnProcessingQueueSync([this] {
        // The zero test keeps the unsigned counter from wrapping round on an unmatched call.
        if (!renderTarget || readLockCount == 0) return;
        if (--readLockCount == 0) renderTarget->unlockBaseAddress(0);
    });
}

void RastelFramebuffer::restoreRenderTarget() { unlockAfterReading(); }

std::size_t RastelFramebuffer::bytesPerRow() const {
    // The width is truncated before it is multiplied: 10.9 gives 10 x 4 = 40, not 43.
    return renderTarget ? renderTarget->bytesPerRow() : static_cast<std::size_t>(static_cast<int>(size_.width)) * 4;
}

std::uint8_t* RastelFramebuffer::byteBuffer() const { return renderTarget ? renderTarget->baseAddress() : nullptr; }
