// platform::capture::YCbCrConverter: turns the camera stand-in's BGRA frames into the pixel
// buffers a phone camera delivers, and back.
// Encoding (pixelBufferFromBitmap): Y'CbCr with the BT.601 (Kr 0.299, Kb 0.114) or BT.709
//   (Kr 0.2126, Kb 0.0722) weights; video range puts luma on 16-235 and chroma on 16-240,
//   full range luma on 0-255 and chroma on 0-255 around 128; chroma is the average of each
//   2 x 2 block (4:2:0), the last column or row of an odd size averaging what exists.
//   Premultiplied pixels are taken as they are, that is composited over black.
//   The buffer carries the matrix attachment ("ITU_R_601_4" or "ITU_R_709_2") when a matrix is
//   named, plus BT.709 colour primaries and transfer function, all propagating, as a camera's
//   frames do. Without a named matrix the values follow BT.601 and no matrix is attached (a
//   reader then assumes BT.601, as the pipeline does).
// Decoding (bitmapFromPixelBuffer): the exact inverse of the encoding with the buffer's range and
//   matrix attachment (BT.601 when absent); chroma is taken from the pixel's 2 x 2 block.
// Stateless; any thread. Tests: tests/platform/capture/YCbCrConverterTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/gl/PixelBuffer.h"

namespace platform::graphics {
class Bitmap;
}

namespace platform::capture {

enum class YCbCrMatrix { ITU_R_601_4, ITU_R_709_2 };

class YCbCrConverter {
public:
    // The matrix an attachment value names; nullopt for any other value.
    static std::optional<YCbCrMatrix> matrixFromAttachmentValue(std::string_view value);
    static const char* attachmentValue(YCbCrMatrix matrix);

    // A buffer of format (NV12 in either range, or BGRA: a copy of the pixels) from a bitmap.
    // nullptr when the bitmap cannot be held (see PixelBuffer::create).
    static std::shared_ptr<gl::PixelBuffer> pixelBufferFromBitmap(const graphics::Bitmap& bitmap,
                                                                  gl::PixelFormat format,
                                                                  std::optional<YCbCrMatrix> matrix);

    // An opaque ARGB32 bitmap of the buffer's pixels.
    static std::shared_ptr<graphics::Bitmap> bitmapFromPixelBuffer(const gl::PixelBuffer& buffer);
};

}  // namespace platform::capture
