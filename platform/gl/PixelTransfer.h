// platform::gl pixel transfer: moving pixel rows between memory and GL textures or framebuffers,
// the way the phone's drivers accept them.
// - BGRA bytes (GL_BGRA_EXT) are accepted for upload whatever the internal format asked for: they
//   are swizzled on the CPU and stored as RGBA, so a shader's .r reads byte 2 of each pixel and
//   framebuffers made from such textures stay colour-renderable on every driver.
// - Rows may carry padding (bytesPerRow larger than the packed row); they are packed before the
//   upload and after a read, since OpenGL ES 2 has no row-length setting.
// - Reads come from the bound framebuffer, row 0 being the framebuffer's first row (what the
//   pipeline treats as the top of the image), as RGBA or BGRA bytes.
// All calls need a current context on the calling thread. Formats: RGBA, BGRA_EXT, LUMINANCE,
// LUMINANCE_ALPHA, ALPHA, RED_EXT and RG_EXT with GL_UNSIGNED_BYTE; RGB with GL_UNSIGNED_BYTE.
// Tests: tests/platform/gl/TextureCacheTest.cpp
#pragma once

#include <cstddef>

#include "platform/gl/GLTypes.h"

namespace platform::gl {

// Bytes per pixel of an unsigned-byte format; 0 for a format not listed above.
std::size_t bytesPerPixel(GLenum format, GLenum type);

// glTexImage2D on the texture bound to target, with the BGRA and padding rules above. pixels
// may be null (storage only). bytesPerRow 0 means packed rows. NO for a format that is not
// supported or a size that is not positive (nothing is uploaded).
bool texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                GLenum type, const void* pixels, std::size_t bytesPerRow = 0);

// glReadPixels of the bound framebuffer as RGBA or BGRA_EXT unsigned bytes into rows of
// bytesPerRow (0: packed). NO for another format or a size that is not positive.
bool readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, void* pixels,
                std::size_t bytesPerRow = 0);

}  // namespace platform::gl
