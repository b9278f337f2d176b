// platform::gl::PixelBuffer: stands in for the phone's video frame buffer (CVPixelBuffer).
// Reproduced: 32-bit BGRA buffers (one plane, rows padded to 64 bytes unless the caller gives
//   its own bytes and stride) and bi-planar 4:2:0 YCbCr buffers (NV12: plane 0 one luma byte per
//   pixel, plane 1 interleaved Cb, Cr pairs at half width and half height, rounded up), in video
//   or full range; width, height, pixel format code, plane count, per-plane base address, bytes
//   per row, width and height; base-address lock counting; attachments with a propagation mode
//   (the YCbCr matrix, colour primaries and transfer function keys below); buffers over caller
//   memory with a release callback (run once, when the buffer is destroyed).
// Memory: the planes of buffers made here live in one block from the pixel memory pool
//   (platform/graphics/PixelMemory.h), so a buffer of a size used before maps no new memory.
// Left out: CVPixelBufferPool, IOSurface backing, other pixel formats (no caller needs them).
// Pixel layout of BGRA: bytes B, G, R, A per pixel, the layout of platform::graphics::Bitmap's
//   ARGB32, so a BGRA buffer and a Bitmap hold byte-identical rows.
// The bytes may be read and written whether the base address is locked or not; the lock count is
//   kept because callers pair their locks and tests check that they do. An unlock without a lock
//   is answered with kCVReturnError and one log line.
// Thread safety: lock counts and attachments are locked; pixel bytes are the caller's to guard.
// Tests: tests/platform/gl/PixelBufferTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/PixelMemory.h"

namespace platform::graphics {
class Bitmap;
}

namespace platform::gl {

// The phone's four-character pixel format codes.
enum class PixelFormat : std::uint32_t {
    BGRA32 = 0x42475241,               // 'BGRA', kCVPixelFormatType_32BGRA
    YCbCr420BiPlanarVideoRange = 0x34323076,  // '420v'
    YCbCr420BiPlanarFullRange = 0x34323066,   // '420f'
};

// Return codes of the pixel buffer and texture cache calls (CVReturn).
using CVReturn = std::int32_t;
inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnError = -6660;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;
inline constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
inline constexpr CVReturn kCVReturnInvalidSize = -6681;

// Base-address lock flags.
inline constexpr std::uint32_t kCVPixelBufferLock_ReadOnly = 1;

// Attachment keys and values, as the phone spells them.
inline constexpr const char* kCVImageBufferYCbCrMatrixKey = "CVImageBufferYCbCrMatrix";
inline constexpr const char* kCVImageBufferYCbCrMatrix_ITU_R_601_4 = "ITU_R_601_4";
inline constexpr const char* kCVImageBufferYCbCrMatrix_ITU_R_709_2 = "ITU_R_709_2";
inline constexpr const char* kCVImageBufferColorPrimariesKey = "CVImageBufferColorPrimaries";
inline constexpr const char* kCVImageBufferColorPrimaries_ITU_R_709_2 = "ITU_R_709_2";
inline constexpr const char* kCVImageBufferColorPrimaries_SMPTE_C = "SMPTE_C";
inline constexpr const char* kCVImageBufferTransferFunctionKey = "CVImageBufferTransferFunction";
inline constexpr const char* kCVImageBufferTransferFunction_ITU_R_709_2 = "ITU_R_709_2";

// Whether an attachment travels on to buffers derived from this one.
enum class AttachmentMode { ShouldNotPropagate = 0, ShouldPropagate = 1 };

class PixelBuffer : public foundation::Object {
    struct Token {};

public:
    using ReleaseCallback = std::function<void()>;

    // A zero-filled buffer of the format; nullptr for a size that is not positive or above the
    // bitmap pixel limit (logged).
    static std::shared_ptr<PixelBuffer> create(int width, int height, PixelFormat format);
    // A BGRA buffer whose bytes are left as they are (not cleared): for render targets, which
    // are drawn into or read back before anyone looks. nullptr like create, and when the memory
    // cannot be had (logged).
    static std::shared_ptr<PixelBuffer> createForRendering(int width, int height);
    // A BGRA buffer over caller memory (bytesPerRow >= 4 x width); release runs when the buffer
    // is destroyed. nullptr (release not run) for a bad size, stride or null bytes.
    static std::shared_ptr<PixelBuffer> createWithBytes(int width, int height, PixelFormat format,
                                                        std::uint8_t* baseAddress, std::size_t bytesPerRow,
                                                        ReleaseCallback release = nullptr);
    // A BGRA buffer holding a copy of an ARGB32 bitmap's pixels (grey bitmaps are widened).
    static std::shared_ptr<PixelBuffer> createWithBitmap(const graphics::Bitmap& bitmap);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat pixelFormatType() const { return format_; }
    bool isPlanar() const { return !planes_.empty() && format_ != PixelFormat::BGRA32; }
    // 0 for BGRA (not planar), 2 for NV12.
    std::size_t planeCount() const { return isPlanar() ? planes_.size() : 0; }
    bool isFullRange() const { return format_ == PixelFormat::YCbCr420BiPlanarFullRange; }

    // The single plane of a BGRA buffer (for NV12: plane 0).
    std::uint8_t* baseAddress() const { return planes_[0].base; }
    std::size_t bytesPerRow() const { return planes_[0].bytesPerRow; }
    // Per plane; an index past the planes answers null / 0. A BGRA buffer answers its one plane
    // at index 0.
    std::uint8_t* baseAddressOfPlane(std::size_t plane) const;
    std::size_t bytesPerRowOfPlane(std::size_t plane) const;
    int widthOfPlane(std::size_t plane) const;
    int heightOfPlane(std::size_t plane) const;
    // All bytes of all planes.
    std::size_t dataSize() const;

    // Counts nested locks; unlock without a lock answers kCVReturnError and logs.
    CVReturn lockBaseAddress(std::uint32_t flags = 0);
    CVReturn unlockBaseAddress(std::uint32_t flags = 0);
    int lockCount() const;

    // Attachments (CVBufferSetAttachment and friends).
    void setAttachment(std::string_view key, foundation::Value value, AttachmentMode mode);
    // The value and its mode, or nullopt when absent.
    std::optional<std::pair<foundation::Value, AttachmentMode>> attachment(std::string_view key) const;
    void removeAttachment(std::string_view key);
    void removeAllAttachments();
    // The attachments of one mode as a dictionary.
    foundation::Dictionary attachments(AttachmentMode mode) const;
    // Copies the propagating attachments of source onto this buffer.
    void propagateAttachmentsFrom(const PixelBuffer& source);

    // The BGRA pixels as a packed bitmap (a copy); nullptr for a planar buffer.
    std::shared_ptr<graphics::Bitmap> bitmapCopy() const;

    struct Plane {
        std::uint8_t* base = nullptr;
        std::size_t bytesPerRow = 0;
        int width = 0;
        int height = 0;
    };
    PixelBuffer(Token, int width, int height, PixelFormat format, std::vector<Plane> planes,
                graphics::PixelMemory storage, ReleaseCallback release);
    ~PixelBuffer() override;

private:
    int width_;
    int height_;
    PixelFormat format_;
    std::vector<Plane> planes_;
    graphics::PixelMemory storage_;
    ReleaseCallback release_;

    mutable std::mutex mutex_;
    int lockCount_ = 0;
    struct Attachment {
        foundation::Value value;
        AttachmentMode mode;
    };
    std::map<std::string, Attachment, std::less<>> attachments_;
};

}  // namespace platform::gl
