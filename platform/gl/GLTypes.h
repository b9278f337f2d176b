// The OpenGL ES scalar types, declared exactly as <GLES2/gl2.h> declares them (a repeated typedef
// of the same type is allowed), so headers can name GL objects without pulling in the GL headers.
// The enum values that headers need are spelled here too; sources include the GL headers.
#pragma once

typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef float GLfloat;
typedef unsigned char GLboolean;

namespace platform::gl {

// Values of the GL enums used in headers and records (from the GL ES 2 headers and extensions).
inline constexpr GLenum kGL_TEXTURE_2D = 0x0DE1;
inline constexpr GLenum kGL_RENDERBUFFER = 0x8D41;
inline constexpr GLenum kGL_LINEAR = 0x2601;
inline constexpr GLenum kGL_NEAREST = 0x2600;
inline constexpr GLenum kGL_CLAMP_TO_EDGE = 0x812F;
inline constexpr GLenum kGL_RGBA = 0x1908;
inline constexpr GLenum kGL_BGRA_EXT = 0x80E1;
inline constexpr GLenum kGL_LUMINANCE = 0x1909;
inline constexpr GLenum kGL_LUMINANCE_ALPHA = 0x190A;
inline constexpr GLenum kGL_ALPHA = 0x1906;
inline constexpr GLenum kGL_UNSIGNED_BYTE = 0x1401;

}  // namespace platform::gl
