// platform::gl::TextureCache and CacheTexture: stand in for the phone's OpenGL ES texture cache
// (CVOpenGLESTextureCache) and its textures (CVOpenGLESTexture), which let GL sample a video
// frame or render into a buffer the CPU can read.
// Reproduced: making a texture from one plane of a pixel buffer with a target, internal format,
//   size, format and type (BGRA frames, the luminance and chrominance planes of NV12 frames,
//   BGRA render targets); the texture's target and name; releasing a texture; flushing.
// How it differs underneath: there is no shared memory between the CPU and the GPU here, so
//   making a texture uploads the plane's bytes (honouring its bytes per row), and the pixels a
//   shader rendered into a cache texture reach its pixel buffer only through readBack(), which
//   the framebuffer's CPU read lock calls. uploadFromPixelBuffer() sends CPU changes again.
// Textures are made with linear filtering and edge clamping (the phone's defaults for them);
//   callers may set other parameters.
// Threads: every call needs the cache's context (or one of its sharegroup) current on the
//   calling thread. A texture released on another thread is deleted at the next call that has a
//   context of the group current (or at flush).
// Tests: tests/platform/gl/TextureCacheTest.cpp
#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/gl/GLTypes.h"
#include "platform/gl/PixelBuffer.h"

namespace platform::gl {

class GLContext;
class TextureCache;

class CacheTexture : public foundation::Object {
public:
    GLenum target() const { return target_; }
    GLuint name() const { return name_; }
    // Textures here are never stored upside down.
    bool isFlipped() const { return false; }
    const std::shared_ptr<PixelBuffer>& pixelBuffer() const { return buffer_; }
    std::size_t planeIndex() const { return plane_; }
    GLsizei width() const { return width_; }
    GLsizei height() const { return height_; }

    // Copies what GL holds in the texture into the pixel buffer's plane (4-byte formats only).
    // Binds a framebuffer for the read and restores the previous binding. NO when the format
    // cannot be read or no context of the group is current.
    bool readBack();
    // Uploads the plane again after the CPU changed it.
    bool uploadFromPixelBuffer();

    struct Pending;
    CacheTexture(std::shared_ptr<Pending> pending, std::shared_ptr<PixelBuffer> buffer, std::size_t plane,
                 GLenum target, GLuint name, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                 GLenum type);
    ~CacheTexture() override;

private:
    std::shared_ptr<Pending> pending_;
    std::shared_ptr<PixelBuffer> buffer_;
    std::size_t plane_;
    GLenum target_;
    GLuint name_;
    GLint internalFormat_;
    GLsizei width_;
    GLsizei height_;
    GLenum format_;
    GLenum type_;
};

class TextureCache : public foundation::Object {
public:
    // A cache for textures of context's sharegroup; nullptr without a context.
    static std::shared_ptr<TextureCache> create(std::shared_ptr<GLContext> context);

    // CVOpenGLESTextureCacheCreateTextureFromImage: a texture holding plane planeIndex of image
    // (width x height pixels of format/type), bound to target on the active texture unit.
    // Errors: kCVReturnInvalidArgument for a missing buffer or out argument, a plane the buffer
    // lacks, or a size larger than the plane; kCVReturnInvalidPixelFormat for a format/type whose
    // bytes per pixel do not match the plane; kCVReturnError when no context of the group is
    // current. *texture is set only on success.
    CVReturn createTextureFromImage(const std::shared_ptr<PixelBuffer>& image, GLenum target, GLint internalFormat,
                                    GLsizei width, GLsizei height, GLenum format, GLenum type,
                                    std::size_t planeIndex, std::shared_ptr<CacheTexture>* texture);

    // The same for a render target: the texture gets storage of the size but no upload, since
    // what is drawn into it replaces whatever the plane holds (contents undefined until then).
    CVReturn createRenderTextureFromImage(const std::shared_ptr<PixelBuffer>& image, GLenum target,
                                          GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                          GLenum type, std::size_t planeIndex, std::shared_ptr<CacheTexture>* texture);

    // Deletes the GL names of released textures now (needs a context of the group current).
    void flush();

    const std::shared_ptr<GLContext>& context() const { return context_; }

    explicit TextureCache(std::shared_ptr<GLContext> context);
    ~TextureCache() override;

private:
    CVReturn makeTexture(const std::shared_ptr<PixelBuffer>& image, GLenum target, GLint internalFormat,
                         GLsizei width, GLsizei height, GLenum format, GLenum type, std::size_t planeIndex,
                         bool upload, std::shared_ptr<CacheTexture>* texture);

    std::shared_ptr<GLContext> context_;
    std::shared_ptr<CacheTexture::Pending> pending_;
};

}  // namespace platform::gl
