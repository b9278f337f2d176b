// platform::gl pixel transfer: moving pixel rows between memory and GL textures or framebuffers,
// the way the phone's drivers accept them.
// - BGRA bytes (GL_BGRA_EXT) are accepted for upload whatever the internal format asked for. A
//   driver with BGRA textures (GL_EXT_texture_format_BGRA8888, Mesa's among them) takes them as
//   they are and stores BGRA; elsewhere they are swizzled on the CPU and stored as RGBA. Either
//   way a shader's .r reads byte 2 of each pixel and the texture can be rendered into.
// - Rows may carry padding (bytesPerRow larger than the packed row). Where the driver has row
//   lengths (OpenGL ES 3, GL_EXT_unpack_subimage, GL_NV_pack_subimage) it walks the padded rows
//   itself; elsewhere they are packed before the upload and after a read.
// - Reads come from the bound framebuffer, row 0 being the framebuffer's first row (what the
//   pipeline treats as the top of the image), as RGBA or BGRA bytes; BGRA is read as it is where
//   the driver offers it (GL_EXT_read_format_bgra), else swizzled here.
// So a BGRA upload or read-back is one copy, made by the driver, on drivers like Mesa's.
// All calls need a current context on the calling thread. Formats: RGBA, BGRA_EXT, LUMINANCE,
// LUMINANCE_ALPHA, ALPHA, RED_EXT and RG_EXT with GL_UNSIGNED_BYTE; RGB with GL_UNSIGNED_BYTE.
// Tests: tests/platform/gl/TextureCacheTest.cpp
#pragma once

#include <cstddef>

#include "platform/gl/GLTypes.h"

namespace platform::gl {

// True when the current context's driver keeps BGRA textures as they are (needs a current context).
bool nativeBGRATextures();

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
