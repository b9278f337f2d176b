/*
 * Turns planes of pixel buffers into GL textures and later moves pixels either way between the
 * two. Both create methods go through makeTexture, which checks the request, deletes waiting names
 * and then makes the texture with or without an upload. The cache and its textures share one
 * Pending record, so a texture can outlive the cache and still tell whether its sharegroup is
 * current. A texture destroyed without such a context leaves its GL name in that record, for the
 * next makeTexture or flush to delete.
 */
#include "platform/gl/TextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <mutex>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/PixelTransfer.h"

namespace platform::gl {

// Names of textures released while no context of the group was current, waiting for one.
struct CacheTexture::Pending {
    // Set once in TextureCache's constructor, before a texture can share the record, so
    // groupIsCurrent reads it without the lock.
    std::shared_ptr<Sharegroup> sharegroup;
    std::mutex mutex;
    std::vector<GLuint> names;

    // Compares sharegroups rather than contexts, since texture names are shared across the group;
    // without a current context the answer is false.
    bool groupIsCurrent() const {
        auto current = GLContext::currentContext();
        return current && current->sharegroup() == sharegroup;
    }
    // Callers check groupIsCurrent first, or the names would go to the wrong context. The list is
    // swapped out under the lock so that a texture released meanwhile on another thread does not
    // wait for the GL call.
    void deleteWaiting() {
        std::vector<GLuint> waiting;
        {
            std::lock_guard lock(mutex);
            waiting.swap(names);
        }
        if (!waiting.empty()) glDeleteTextures(static_cast<GLsizei>(waiting.size()), waiting.data());
    }
};

namespace {

// Bytes per pixel of one plane: BGRA 4, NV12 luma 1, NV12 interleaved chroma 2.
std::size_t planeBytesPerPixel(const PixelBuffer& buffer, std::size_t plane) {
    // 0 stands for a plane the buffer does not have, which makeTexture turns into
    // kCVReturnInvalidArgument.
    if (!buffer.isPlanar()) return plane == 0 ? 4 : 0;
    if (plane == 0) return 1;
    if (plane == 1) return 2;
    return 0;
}

}  // namespace

CacheTexture::CacheTexture(std::shared_ptr<Pending> pending, std::shared_ptr<PixelBuffer> buffer, std::size_t plane,
                           GLenum target, GLuint name, GLint internalFormat, GLsizei width, GLsizei height,
                           GLenum format, GLenum type)
    : pending_(std::move(pending)),
      buffer_(std::move(buffer)),
      plane_(plane),
      target_(target),
      name_(name),
      internalFormat_(internalFormat),
      width_(width),
      height_(height),
      format_(format),
      type_(type) {}

CacheTexture::~CacheTexture() {
    if (name_ == 0) return;
    if (pending_->groupIsCurrent()) {
        glDeleteTextures(1, &name_);
        return;
    }
    std::lock_guard lock(pending_->mutex);
    pending_->names.push_back(name_);
}

bool CacheTexture::readBack() {
    if (!pending_->groupIsCurrent()) {
        foundation::log("TextureCache: readBack needs a context of the cache's group current");
        return false;
    }
    // readPixels takes only RGBA and BGRA, the two formats that bytesPerPixel counts as 4 bytes.
    if (bytesPerPixel(format_, type_) != 4) return false;

    // Read through the bound framebuffer when its colour attachment is this texture.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint attachedType = GL_NONE, attachedName = 0;
    // Framebuffer 0 has no GL_COLOR_ATTACHMENT0, so asking about it would raise a GL error.
    if (bound != 0) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attachedType);
        // Textures and renderbuffers are numbered separately, so the name means something only
        // once the type is known to be a texture.
        if (attachedType == GL_TEXTURE) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attachedName);
        }
    }
    // Stays 0 when the bound framebuffer already serves, and so also tells the end of the method
    // whether a binding has to be restored.
    GLuint scratch = 0;
    if (attachedType != GL_TEXTURE || static_cast<GLuint>(attachedName) != name_) {
        glGenFramebuffers(1, &scratch);
        glBindFramebuffer(GL_FRAMEBUFFER, scratch);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target_, name_, 0);
    }
    const bool done = readPixels(0, 0, width_, height_, format_ == GL_RGBA ? GL_RGBA : GL_BGRA_EXT,
                                 buffer_->baseAddressOfPlane(plane_), buffer_->bytesPerRowOfPlane(plane_));
    if (scratch) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        glDeleteFramebuffers(1, &scratch);
    }
    return done;
}

bool CacheTexture::uploadFromPixelBuffer() {
    if (!pending_->groupIsCurrent()) {
        foundation::log("TextureCache: uploads need a context of the cache's group current");
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(target_, name_);
    const bool done = texImage2D(target_, 0, internalFormat_, width_, height_, format_, type_,
                                 buffer_->baseAddressOfPlane(plane_), buffer_->bytesPerRowOfPlane(plane_));
    glBindTexture(target_, static_cast<GLuint>(previous));
    return done;
}

// Dereferences the context at once, so it must not be null; create checks that before
// constructing.
TextureCache::TextureCache(std::shared_ptr<GLContext> context)
    : context_(std::move(context)), pending_(std::make_shared<CacheTexture::Pending>()) {
    pending_->sharegroup = context_->sharegroup();
}

TextureCache::~TextureCache() = default;

std::shared_ptr<TextureCache> TextureCache::create(std::shared_ptr<GLContext> context) {
    if (!context) return nullptr;
    return std::make_shared<TextureCache>(std::move(context));
}

CVReturn TextureCache::createTextureFromImage(const std::shared_ptr<PixelBuffer>& image, GLenum target,
                                              GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                              GLenum type, std::size_t planeIndex,
                                              std::shared_ptr<CacheTexture>* texture) {
    return makeTexture(image, target, internalFormat, width, height, format, type, planeIndex, true, texture);
}

CVReturn TextureCache::createRenderTextureFromImage(const std::shared_ptr<PixelBuffer>& image, GLenum target,
                                                    GLint internalFormat, GLsizei width, GLsizei height,
                                                    GLenum format, GLenum type, std::size_t planeIndex,
                                                    std::shared_ptr<CacheTexture>* texture) {
    return makeTexture(image, target, internalFormat, width, height, format, type, planeIndex, false, texture);
}

CVReturn TextureCache::makeTexture(const std::shared_ptr<PixelBuffer>& image, GLenum target, GLint internalFormat,
                                   GLsizei width, GLsizei height, GLenum format, GLenum type, std::size_t planeIndex,
                                   bool upload, std::shared_ptr<CacheTexture>* texture) {
    if (!image || !texture) return kCVReturnInvalidArgument;
    const std::size_t planeBytes = planeBytesPerPixel(*image, planeIndex);
    // A size below the plane's is allowed: the first width pixels of the first height rows are
    // taken, using the plane's own row stride.
    if (planeBytes == 0 || width <= 0 || height <= 0 || width > image->widthOfPlane(planeIndex) ||
        height > image->heightOfPlane(planeIndex)) {
        return kCVReturnInvalidArgument;
    }
    // For the NV12 chroma plane (2 bytes) LUMINANCE_ALPHA or RG_EXT pass and RGBA (4) fails. An
    // unsupported format counts 0 and fails too, because planeBytes is not 0 here.
    if (bytesPerPixel(format, type) != planeBytes) return kCVReturnInvalidPixelFormat;
    if (!pending_->groupIsCurrent()) {
        foundation::log("TextureCache: making a texture needs a context of the cache's group current");
        return kCVReturnError;
    }
    pending_->deleteWaiting();

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    // Only level 0 is filled, and GL's default minifying filter expects mipmaps, so without this
    // the texture would be incomplete. Likewise OpenGL ES 2 requires edge clamping for sizes that
    // are not powers of two.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texImage2D(target, 0, internalFormat, width, height, format, type,
               upload ? image->baseAddressOfPlane(planeIndex) : nullptr, image->bytesPerRowOfPlane(planeIndex));
    *texture = std::make_shared<CacheTexture>(pending_, image, planeIndex, target, name, internalFormat, width,
                                              height, format, type);
    return kCVReturnSuccess;
}

void TextureCache::flush() {
    // Without a context of the group the names simply stay queued.
    if (pending_->groupIsCurrent()) pending_->deleteWaiting();
}

}  // namespace platform::gl
