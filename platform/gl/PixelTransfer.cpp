#include "platform/gl/PixelTransfer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform::gl {

namespace {

// Sets the unpack or pack alignment to 1 for one call and puts the old value back afterwards.
class AlignmentScope {
public:
    explicit AlignmentScope(GLenum name) : name_(name) {
        glGetIntegerv(name_, &saved_);
        glPixelStorei(name_, 1);
    }
    ~AlignmentScope() { glPixelStorei(name_, saved_); }
    AlignmentScope(const AlignmentScope&) = delete;
    AlignmentScope& operator=(const AlignmentScope&) = delete;

private:
    GLenum name_;
    GLint saved_ = 4;
};

// Copies rows into a packed buffer, exchanging bytes 0 and 2 of each pixel when swapRedBlue.
void packRows(const std::uint8_t* source, std::size_t sourceRow, std::uint8_t* target, std::size_t targetRow,
              std::size_t packedRow, int height, bool swapRedBlue) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = source + static_cast<std::size_t>(y) * sourceRow;
        std::uint8_t* to = target + static_cast<std::size_t>(y) * targetRow;
        if (!swapRedBlue) {
            std::memcpy(to, from, packedRow);
            continue;
        }
        for (std::size_t x = 0; x < packedRow; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = from[x + 3];
        }
    }
}

// What the driver of the current context takes directly. Every context here comes from the same
// driver, so the answer is asked once.
struct DriverAbilities {
    bool bgraTextures = false;  // BGRA as internal format, sampled and rendered into
    bool bgraReads = false;     // glReadPixels with GL_BGRA_EXT
    bool unpackRowLength = false;
    bool packRowLength = false;
};

const DriverAbilities& driverAbilities() {
    static const DriverAbilities abilities = [] {
        DriverAbilities a;
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const std::string list = extensions ? std::string(" ") + extensions + " " : "";
        auto has = [&](const char* name) { return list.find(std::string(" ") + name + " ") != std::string::npos; };
        // "OpenGL ES 3.x" has the row lengths in its core.
        const bool es3 = version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
        a.bgraTextures = has("GL_EXT_texture_format_BGRA8888");
        a.bgraReads = has("GL_EXT_read_format_bgra");
        a.unpackRowLength = es3 || has("GL_EXT_unpack_subimage");
        a.packRowLength = es3 || has("GL_NV_pack_subimage");
        return a;
    }();
    return abilities;
}

constexpr GLenum kUnpackRowLength = 0x0CF2;  // GL_UNPACK_ROW_LENGTH(_EXT)
constexpr GLenum kPackRowLength = 0x0D02;    // GL_PACK_ROW_LENGTH(_NV)

// Sets a row length for one call (0 = packed rows) and puts 0 back afterwards.
class RowLengthScope {
public:
    RowLengthScope(GLenum name, GLint pixels) : name_(pixels > 0 ? name : 0) {
        if (name_) glPixelStorei(name_, pixels);
    }
    ~RowLengthScope() {
        if (name_) glPixelStorei(name_, 0);
    }
    RowLengthScope(const RowLengthScope&) = delete;
    RowLengthScope& operator=(const RowLengthScope&) = delete;

private:
    GLenum name_;
};

}  // namespace

bool nativeBGRATextures() { return driverAbilities().bgraTextures; }

std::size_t bytesPerPixel(GLenum format, GLenum type) {
    if (type != GL_UNSIGNED_BYTE) return 0;
    switch (format) {
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA:
    case GL_RG_EXT: return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED_EXT: return 1;
    default: return 0;
    }
}

bool texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                GLenum type, const void* pixels, std::size_t bytesPerRow) {
    const std::size_t pixelBytes = bytesPerPixel(format, type);
    if (pixelBytes == 0 || width <= 0 || height <= 0) return false;

    const DriverAbilities& driver = driverAbilities();
    const bool bgra = format == GL_BGRA_EXT;
    // BGRA bytes go to the driver as they are where it keeps BGRA textures; elsewhere they are
    // swizzled here and stored as RGBA. Any other internal format follows the format (GL ES 2
    // requires the two to match).
    const bool swizzle = bgra && !driver.bgraTextures;
    const GLenum uploadFormat = swizzle ? GL_RGBA : format;
    const auto uploadInternal = static_cast<GLint>(uploadFormat);

    const std::size_t packedRow = pixelBytes * static_cast<std::size_t>(width);
    const std::size_t sourceRow = bytesPerRow == 0 ? packedRow : bytesPerRow;
    if (sourceRow < packedRow) return false;

    AlignmentScope alignment(GL_UNPACK_ALIGNMENT);
    const bool padded = sourceRow != packedRow;
    if (!pixels || (!swizzle && !padded)) {
        glTexImage2D(target, level, uploadInternal, width, height, 0, uploadFormat, type, pixels);
        return true;
    }
    if (!swizzle && driver.unpackRowLength && sourceRow % pixelBytes == 0) {
        // The driver reads the padded rows itself: one copy, into its own storage.
        RowLengthScope rows(kUnpackRowLength, static_cast<GLint>(sourceRow / pixelBytes));
        glTexImage2D(target, level, uploadInternal, width, height, 0, uploadFormat, type, pixels);
        return true;
    }
    std::vector<std::uint8_t> packed(packedRow * static_cast<std::size_t>(height));
    packRows(static_cast<const std::uint8_t*>(pixels), sourceRow, packed.data(), packedRow, packedRow, height, swizzle);
    glTexImage2D(target, level, uploadInternal, width, height, 0, uploadFormat, type, packed.data());
    return true;
}

bool readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, void* pixels,
                std::size_t bytesPerRow) {
    if ((format != GL_RGBA && format != GL_BGRA_EXT) || width <= 0 || height <= 0 || !pixels) return false;
    const std::size_t packedRow = 4 * static_cast<std::size_t>(width);
    const std::size_t targetRow = bytesPerRow == 0 ? packedRow : bytesPerRow;
    if (targetRow < packedRow) return false;

    AlignmentScope alignment(GL_PACK_ALIGNMENT);
    const DriverAbilities& driver = driverAbilities();
    const bool bgra = format == GL_BGRA_EXT;
    // RGBA is the one read format every driver must take; BGRA is read as it is where the
    // driver offers it, else swizzled here.
    const bool swizzle = bgra && !driver.bgraReads;
    const GLenum readFormat = swizzle ? GL_RGBA : format;
    const bool padded = targetRow != packedRow;
    if (!swizzle && !padded) {
        glReadPixels(x, y, width, height, readFormat, GL_UNSIGNED_BYTE, pixels);
        return true;
    }
    if (!swizzle && driver.packRowLength && targetRow % 4 == 0) {
        RowLengthScope rows(kPackRowLength, static_cast<GLint>(targetRow / 4));
        glReadPixels(x, y, width, height, readFormat, GL_UNSIGNED_BYTE, pixels);
        return true;
    }
    std::vector<std::uint8_t> packed(packedRow * static_cast<std::size_t>(height));
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, packed.data());
    packRows(packed.data(), packedRow, static_cast<std::uint8_t*>(pixels), targetRow, packedRow, height, swizzle);
    return true;
}

}  // namespace platform::gl
