/*
 * Converts BGRA bitmaps to two-plane 4:2:0 Y'CbCr pixel buffers and back. Encoding folds the
 * matrix weights and the code range into one Encoder, runs its coefficients over both planes in
 * row bands, then attaches the colour tags. Decoding picks the same weights and range again from
 * the buffer's matrix attachment and pixel format, and solves the equations for R, G and B. Both
 * directions take their constants from weightsFor and rangeFor and must agree on the default
 * matrix, or colours shift in a round trip.
 */
#include "platform/capture/YCbCrConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/capture/RowBands.h"
#include "platform/graphics/Bitmap.h"

namespace platform::capture {

namespace {

struct Weights {
    double kr;
    double kb;
    // Derived so that the three weights sum to 1, which makes the chroma of any grey come out
    // neutral.
    double kg() const { return 1.0 - kr - kb; }
};

Weights weightsFor(YCbCrMatrix matrix) {
    return matrix == YCbCrMatrix::ITU_R_709_2 ? Weights{0.2126, 0.0722} : Weights{0.299, 0.114};
}

// How code values map to normalised Y' (0..1) and chroma (-0.5..0.5).
struct Range {
    double lumaOffset;
    double lumaScale;
    double chromaScale;
};

Range rangeFor(gl::PixelFormat format) {
    // Every format other than full-range NV12 gets the video range, so a new planar format needs
    // its own case here.
    return format == gl::PixelFormat::YCbCr420BiPlanarFullRange ? Range{0.0, 255.0, 255.0} : Range{16.0, 219.0, 224.0};
}

// Decoding can land outside 0..255, so the clamp comes before the narrowing cast; otherwise 260
// would wrap to 4.
std::uint8_t toByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Rounds a code value known to be near 0..255 (float arithmetic: this runs per pixel).
inline std::uint8_t toCode(float value) {
    // Adding 0.5 and truncating rounds to nearest. The upper clamp is needed: in full range pure
    // blue gives Cb = 128 + 127.5, which rounds to 256 and must become 255.
    const int rounded = static_cast<int>(value + 0.5f);
    return static_cast<std::uint8_t>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded));
}

// Coefficients that turn B, G, R bytes straight into code values.
struct Encoder {
    float yB, yG, yR, yOffset;
    float cbB, cbG, cbR;
    float crB, crG, crR;

    Encoder(const Weights& w, const Range& range) {
        // The scales are meant for 0..1 input; dividing by 255 lets the coefficients take bytes
        // directly. In video range white becomes 16 + 219 = 235.
        const float lumaGain = static_cast<float>(range.lumaScale / 255.0);
        yR = static_cast<float>(w.kr) * lumaGain;
        yG = static_cast<float>(w.kg()) * lumaGain;
        yB = static_cast<float>(w.kb) * lumaGain;
        yOffset = static_cast<float>(range.lumaOffset);
        // Cb = (B - Y) / (2 (1 - Kb)), Cr = (R - Y) / (2 (1 - Kr)), scaled to the range's chroma.
        const double cbGain = range.chromaScale / 255.0 / (2.0 * (1.0 - w.kb));
        const double crGain = range.chromaScale / 255.0 / (2.0 * (1.0 - w.kr));
        // In each chroma row the three coefficients cancel out, so equal B, G and R leave only the
        // 128 offset. Pure red in BT.601 video range gives Y 81, Cb 90 and Cr 240.
        cbB = static_cast<float>((1.0 - w.kb) * cbGain);
        cbG = static_cast<float>(-w.kg() * cbGain);
        cbR = static_cast<float>(-w.kr * cbGain);
        crB = static_cast<float>(-w.kb * crGain);
        crG = static_cast<float>(-w.kg() * crGain);
        crR = static_cast<float>((1.0 - w.kr) * crGain);
    }
};

// Fills luma rows [first, end). Pixels are read as B, G, R and a fourth byte that is ignored; rows
// are reached through each side's own stride, which may exceed the picture's width.
void encodeLumaRows(const graphics::Bitmap& bitmap, gl::PixelBuffer& buffer, const Encoder& e, int first, int end) {
    std::uint8_t* plane = buffer.baseAddressOfPlane(0);
    const std::size_t stride = buffer.bytesPerRowOfPlane(0);
    for (int y = first; y < end; ++y) {
        const std::uint8_t* px = bitmap.data() + y * bitmap.bytesPerRow();
        std::uint8_t* out = plane + y * stride;
        for (int x = 0; x < bitmap.width(); ++x, px += 4) {
            out[x] = toCode(e.yOffset + e.yB * px[0] + e.yG * px[1] + e.yR * px[2]);
        }
    }
}

// Each chroma sample is taken from the mean colour of its 2 x 2 block; chroma rows [first, end).
void encodeChromaRows(const graphics::Bitmap& bitmap, gl::PixelBuffer& buffer, const Encoder& e, int first, int end) {
    std::uint8_t* plane = buffer.baseAddressOfPlane(1);
    const std::size_t stride = buffer.bytesPerRowOfPlane(1);
    const int chromaWidth = buffer.widthOfPlane(1);
    // Takes the channel sums of n pixels in B, G, R order and writes one interleaved pair, Cb
    // first, then Cr.
    auto encode = [&e](std::uint8_t* out, const int sum[3], float n) {
        const float b = sum[0] / n, g = sum[1] / n, r = sum[2] / n;
        out[0] = toCode(128.0f + e.cbB * b + e.cbG * g + e.cbR * r);
        out[1] = toCode(128.0f + e.crB * b + e.crG * g + e.crR * r);
    };
    for (int cy = first; cy < end; ++cy) {
        std::uint8_t* out = plane + cy * stride;
        const int y0 = 2 * cy, y1 = std::min(2 * cy + 2, bitmap.height());
        int cx = 0;
        // When an odd height leaves a single row for the last chroma row, this branch is skipped
        // and cx stays 0, so the loop below handles the entire row.
        if (y1 - y0 == 2) {
            // Whole 2 x 2 blocks, read straight from both rows.
            const std::uint8_t* top = bitmap.data() + y0 * bitmap.bytesPerRow();
            const std::uint8_t* bottom = top + bitmap.bytesPerRow();
            for (; cx < bitmap.width() / 2; ++cx, top += 8, bottom += 8) {
                const int sum[3] = {top[0] + top[4] + bottom[0] + bottom[4], top[1] + top[5] + bottom[1] + bottom[5],
                                    top[2] + top[6] + bottom[2] + bottom[6]};
                encode(out + 2 * cx, sum, 4.0f);
            }
        }
        // The blocks cut by the right or bottom edge.
        for (; cx < chromaWidth; ++cx) {
            // With width 5 the fast loop covers cx 0 and 1, and cx 2 averages column 4 alone. The
            // divisor is the number of pixels actually summed, down to 1 in a corner.
            const int x0 = 2 * cx, x1 = std::min(2 * cx + 2, bitmap.width());
            int sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* px = bitmap.data() + y * bitmap.bytesPerRow() + 4 * x0;
                for (int x = x0; x < x1; ++x, px += 4) {
                    sum[0] += px[0];
                    sum[1] += px[1];
                    sum[2] += px[2];
                }
            }
            encode(out + 2 * cx, sum, static_cast<float>((y1 - y0) * (x1 - x0)));
        }
    }
}

// Both planes in one set of bands, each band over chroma rows [first, end) and the luma rows
// they cover, so a band reads its rows of the picture while they are still in the cache.
void encodePlanes(const graphics::Bitmap& bitmap, gl::PixelBuffer& buffer, const Encoder& e) {
    // Splitting by chroma rows keeps both luma rows of a block in one band, and no two bands write
    // the same row. Chroma rows [0, 3) cover luma rows 0 to 5, cut to 0 to 4 when the height is 5.
    forRowBands(buffer.heightOfPlane(1), [&](int first, int end) {
        encodeLumaRows(bitmap, buffer, e, 2 * first, std::min(2 * end, bitmap.height()));
        encodeChromaRows(bitmap, buffer, e, first, end);
    });
}
void attachColourTags(gl::PixelBuffer& buffer, std::optional<YCbCrMatrix> matrix) {
    using gl::AttachmentMode;
    if (matrix) {
        buffer.setAttachment(gl::kCVImageBufferYCbCrMatrixKey, YCbCrConverter::attachmentValue(*matrix),
                             AttachmentMode::ShouldPropagate);
    }
    // Primaries and transfer function are tagged BT.709 even when the matrix is BT.601 or unnamed;
    // bitmapFromPixelBuffer reads only the matrix tag.
    buffer.setAttachment(gl::kCVImageBufferColorPrimariesKey, gl::kCVImageBufferColorPrimaries_ITU_R_709_2,
                         AttachmentMode::ShouldPropagate);
    buffer.setAttachment(gl::kCVImageBufferTransferFunctionKey, gl::kCVImageBufferTransferFunction_ITU_R_709_2,
                         AttachmentMode::ShouldPropagate);
}

}  // namespace

// Compares the text itself, so a value read back from a buffer matches whatever its storage.
std::optional<YCbCrMatrix> YCbCrConverter::matrixFromAttachmentValue(std::string_view value) {
    if (value == gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4) return YCbCrMatrix::ITU_R_601_4;
    if (value == gl::kCVImageBufferYCbCrMatrix_ITU_R_709_2) return YCbCrMatrix::ITU_R_709_2;
    return std::nullopt;
}

const char* YCbCrConverter::attachmentValue(YCbCrMatrix matrix) {
    return matrix == YCbCrMatrix::ITU_R_709_2 ? gl::kCVImageBufferYCbCrMatrix_ITU_R_709_2
                                              : gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4;
}

std::shared_ptr<gl::PixelBuffer> YCbCrConverter::pixelBufferFromBitmap(const graphics::Bitmap& source,
                                                                       gl::PixelFormat format,
                                                                       std::optional<YCbCrMatrix> matrix) {
    auto bitmap = source.asARGB32();
    if (!bitmap) return nullptr;
    // BGRA returns before any encoding or tagging, so the matrix argument has no effect on it.
    if (format == gl::PixelFormat::BGRA32) return gl::PixelBuffer::createWithBitmap(*bitmap);

    auto buffer = gl::PixelBuffer::create(bitmap->width(), bitmap->height(), format);
    if (!buffer) return nullptr;
    // This default must stay the same as the one in bitmapFromPixelBuffer, because a buffer
    // without a named matrix carries no tag to tell the reader.
    const Encoder encoder(weightsFor(matrix.value_or(YCbCrMatrix::ITU_R_601_4)), rangeFor(format));
    encodePlanes(*bitmap, *buffer, encoder);
    attachColourTags(*buffer, matrix);
    return buffer;
}

std::shared_ptr<graphics::Bitmap> YCbCrConverter::bitmapFromPixelBuffer(const gl::PixelBuffer& buffer) {
    if (!buffer.isPlanar()) return buffer.bitmapCopy();

    std::optional<YCbCrMatrix> matrix;
    if (auto tag = buffer.attachment(gl::kCVImageBufferYCbCrMatrixKey)) {
        // An unrecognised value leaves matrix empty, so it decodes as BT.601 just like a missing
        // tag.
        matrix = matrixFromAttachmentValue(tag->first.stringValue());
    }
    const Weights w = weightsFor(matrix.value_or(YCbCrMatrix::ITU_R_601_4));
    const Range range = rangeFor(buffer.pixelFormatType());

    const int width = buffer.width(), height = buffer.height();
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t* lumaPlane = buffer.baseAddressOfPlane(0);
    const std::uint8_t* chromaPlane = buffer.baseAddressOfPlane(1);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* lumaRow = lumaPlane + y * buffer.bytesPerRowOfPlane(0);
        const std::uint8_t* chromaRow = chromaPlane + (y / 2) * buffer.bytesPerRowOfPlane(1);
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const double luma = (lumaRow[x] - range.lumaOffset) / range.lumaScale;
            // Halving and doubling x drops its odd bit: columns 4 and 5 both read Cb at byte 4 and
            // Cr at byte 5. Rows pair up the same way through y / 2.
            const double cb = (chromaRow[2 * (x / 2)] - 128.0) / range.chromaScale;
            const double cr = (chromaRow[2 * (x / 2) + 1] - 128.0) / range.chromaScale;
            const double r = luma + 2.0 * (1.0 - w.kr) * cr;
            const double b = luma + 2.0 * (1.0 - w.kb) * cb;
            // Green is what remains of luma once red and blue are taken out, so it needs r and b
            // before they are clamped. Codes are already rounded, so small losses remain: Y 81, Cb
            // 90, Cr 240 in BT.601 video range gives red 254, not 255.
            const double g = (luma - w.kr * r - w.kb * b) / w.kg();
            out[4 * x] = toByte(255.0 * b);
            out[4 * x + 1] = toByte(255.0 * g);
            out[4 * x + 2] = toByte(255.0 * r);
            out[4 * x + 3] = 255;
        }
    }
    return graphics::Bitmap::create(width, height, graphics::Bitmap::Format::ARGB32, std::move(pixels));
}

}  // namespace platform::capture
