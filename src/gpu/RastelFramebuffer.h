#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/gl/GLTypes.h"
#include "platform/graphics/Geometry.h"

namespace platform::gl {
class CacheTexture;
class PixelBuffer;
}  // namespace platform::gl
namespace platform::graphics {
class Bitmap;
}

// The texture options of a framebuffer: seven GL enum values in this order. The defaults
// (linear, linear, clamp to edge, clamp to edge, RGBA, BGRA, unsigned byte) are what every stage
// uses unless it says otherwise.
struct GPUTextureOptions {
    GLenum minFilter = platform::gl::kGL_LINEAR;
    GLenum magFilter = platform::gl::kGL_LINEAR;
    GLenum wrapS = platform::gl::kGL_CLAMP_TO_EDGE;
    GLenum wrapT = platform::gl::kGL_CLAMP_TO_EDGE;
    GLenum internalFormat = platform::gl::kGL_RGBA;
    GLenum format = platform::gl::kGL_BGRA_EXT;
    GLenum type = platform::gl::kGL_UNSIGNED_BYTE;

    friend bool operator==(const GPUTextureOptions&, const GPUTextureOptions&) = default;
};

// RastelFramebuffer: a GL framebuffer whose colour attachment is a texture that later stages
// sample, backed by a BGRA pixel buffer the CPU can read. Framebuffers come from the shared
// RastelFramebufferCache locked once and go back to it when their lock count returns to zero.
//
// Lock protocol: a fetch hands the framebuffer out locked once for its producer; each consumer
// locks it when it is handed over and unlocks it after drawing from it (or when it skips the
// draw); the producer unlocks after handing it to all its targets. At zero it returns to the
// cache. An unlock at zero is a logged no-op: a framebuffer never goes back to the cache twice.
// With reference counting disabled, lock and unlock do nothing and it never returns.
//
// Sizes are pixels as floats; GL uses them truncated. A framebuffer whose pixel buffer cannot be
// made (a side of zero, or larger than the largest texture side) logs "FBO size: %f, %f" and has
// no usable texture: drawing into it does nothing and reading it answers nullptr.
//
// GL objects are made and deleted synchronously on the processing queue (from any thread);
// lock, unlock and the CPU read lock are meant for the processing queue.
class RastelFramebuffer : public platform::foundation::Object {
public:
    using CGSize = platform::graphics::Size;

    // initWithSize:textureOptions:onlyTexture: lock count 0. A texture-only framebuffer has a
    // texture and no GL framebuffer or pixel storage (its owner uploads pixels).
    RastelFramebuffer(CGSize framebufferSize, const GPUTextureOptions& textureOptions, bool onlyTexture);
    // initWithSize: default options, a full framebuffer.
    explicit RastelFramebuffer(CGSize framebufferSize);
    // initWithSize:overriddenTexture: wraps a texture owned by someone else (never deleted here):
    // default options, reference counting disabled, no GL framebuffer, no pixel buffer.
    RastelFramebuffer(CGSize framebufferSize, GLuint inputTexture);
    ~RastelFramebuffer() override;

    CGSize size() const { return size_; }
    const GPUTextureOptions& textureOptions() const { return textureOptions_; }
    GLuint texture() const { return texture_; }
    GLuint framebufferName() const { return framebuffer; }
    bool missingFramebuffer() const { return missingFramebuffer_; }

    // Binds the framebuffer and sets the viewport to its size.
    void activateFramebuffer();

    void lock();
    void unlock();
    void clearAllLocks();
    void disableReferenceCounting();
    void enableReferenceCounting();
    unsigned referenceCount() const { return framebufferReferenceCount.load(); }
    bool isReferenceCountingDisabled() const { return referenceCountingDisabled.load(); }

    // The current pixels as a bitmap (BGRA bytes exactly as rendered, first row first). The
    // framebuffer stays locked, and out of the cache, until the last holder of the bitmap lets it
    // go. nullptr (and the lock released at once) when the framebuffer has no pixel buffer.
    std::shared_ptr<const platform::graphics::Bitmap> newCGImageFromFramebufferContents();

    // Nestable CPU read lock: the first brings the rendered pixels into the pixel buffer and locks
    // its base address; the last unlocks it.
    void lockForReading();
    void unlockAfterReading();
    // Ends a read-back's CPU read lock (the bitmap's holder keeps the pixel buffer alive).
    void restoreRenderTarget();
    // The pixel buffer's bytes per row, or width x 4 without one.
    std::size_t bytesPerRow() const;
    // The pixel buffer's bytes (valid between lockForReading and unlockAfterReading); nullptr
    // without a pixel buffer.
    std::uint8_t* byteBuffer() const;

    // Internal steps, run on the processing queue.
    void generateTexture();
    void generateFramebuffer();
    void destroyFramebuffer();

private:
    CGSize size_;
    GPUTextureOptions textureOptions_;
    GLuint texture_ = 0;
    GLuint framebuffer = 0;
    std::shared_ptr<platform::gl::PixelBuffer> renderTarget;
    std::shared_ptr<platform::gl::CacheTexture> renderTexture;
    std::atomic<unsigned> framebufferReferenceCount{0};
    std::atomic<bool> referenceCountingDisabled{false};
    bool missingFramebuffer_ = false;
    bool ownsTexture_ = true;
    unsigned readLockCount = 0;
};
