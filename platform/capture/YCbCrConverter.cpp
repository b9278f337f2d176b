#include "platform/capture/YCbCrConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace platform::capture {

namespace {

struct Weights {
    double kr;
    double kb;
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
    return format == gl::PixelFormat::YCbCr420BiPlanarFullRange ? Range{0.0, 255.0, 255.0} : Range{16.0, 219.0, 224.0};
}

std::uint8_t toByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Luma of one pixel from its B, G, R bytes.
double lumaOf(const std::uint8_t* bgr, const Weights& w) {
    return (w.kr * bgr[2] + w.kg() * bgr[1] + w.kb * bgr[0]) / 255.0;
}

void encodeLuma(const graphics::Bitmap& bitmap, gl::PixelBuffer& buffer, const Weights& w, const Range& range) {
    std::uint8_t* plane = buffer.baseAddressOfPlane(0);
    const std::size_t stride = buffer.bytesPerRowOfPlane(0);
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* row = bitmap.data() + y * bitmap.bytesPerRow();
        std::uint8_t* out = plane + y * stride;
        for (int x = 0; x < bitmap.width(); ++x) {
            out[x] = toByte(range.lumaOffset + range.lumaScale * lumaOf(row + 4 * x, w));
        }
    }
}

// Each chroma sample is taken from the mean colour of its 2 x 2 block.
void encodeChroma(const graphics::Bitmap& bitmap, gl::PixelBuffer& buffer, const Weights& w, const Range& range) {
    std::uint8_t* plane = buffer.baseAddressOfPlane(1);
    const std::size_t stride = buffer.bytesPerRowOfPlane(1);
    const int chromaWidth = buffer.widthOfPlane(1);
    const int chromaHeight = buffer.heightOfPlane(1);
    for (int cy = 0; cy < chromaHeight; ++cy) {
        std::uint8_t* out = plane + cy * stride;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            double sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = 2 * cy; y < std::min(2 * cy + 2, bitmap.height()); ++y) {
                const std::uint8_t* row = bitmap.data() + y * bitmap.bytesPerRow();
                for (int x = 2 * cx; x < std::min(2 * cx + 2, bitmap.width()); ++x) {
                    for (int c = 0; c < 3; ++c) sum[c] += row[4 * x + c];
                    ++count;
                }
            }
            const double b = sum[0] / count / 255.0, g = sum[1] / count / 255.0, r = sum[2] / count / 255.0;
            const double luma = w.kr * r + w.kg() * g + w.kb * b;
            const double cb = (b - luma) / (2.0 * (1.0 - w.kb));
            const double cr = (r - luma) / (2.0 * (1.0 - w.kr));
            out[2 * cx] = toByte(128.0 + range.chromaScale * cb);
            out[2 * cx + 1] = toByte(128.0 + range.chromaScale * cr);
        }
    }
}

void attachColourTags(gl::PixelBuffer& buffer, std::optional<YCbCrMatrix> matrix) {
    using gl::AttachmentMode;
    if (matrix) {
        buffer.setAttachment(gl::kCVImageBufferYCbCrMatrixKey, YCbCrConverter::attachmentValue(*matrix),
                             AttachmentMode::ShouldPropagate);
    }
    buffer.setAttachment(gl::kCVImageBufferColorPrimariesKey, gl::kCVImageBufferColorPrimaries_ITU_R_709_2,
                         AttachmentMode::ShouldPropagate);
    buffer.setAttachment(gl::kCVImageBufferTransferFunctionKey, gl::kCVImageBufferTransferFunction_ITU_R_709_2,
                         AttachmentMode::ShouldPropagate);
}

}  // namespace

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
    if (format == gl::PixelFormat::BGRA32) return gl::PixelBuffer::createWithBitmap(*bitmap);

    auto buffer = gl::PixelBuffer::create(bitmap->width(), bitmap->height(), format);
    if (!buffer) return nullptr;
    const Weights weights = weightsFor(matrix.value_or(YCbCrMatrix::ITU_R_601_4));
    const Range range = rangeFor(format);
    encodeLuma(*bitmap, *buffer, weights, range);
    encodeChroma(*bitmap, *buffer, weights, range);
    attachColourTags(*buffer, matrix);
    return buffer;
}

std::shared_ptr<graphics::Bitmap> YCbCrConverter::bitmapFromPixelBuffer(const gl::PixelBuffer& buffer) {
    if (!buffer.isPlanar()) return buffer.bitmapCopy();

    std::optional<YCbCrMatrix> matrix;
    if (auto tag = buffer.attachment(gl::kCVImageBufferYCbCrMatrixKey)) {
        matrix = matrixFromAttachmentValue(tag->first.stringValue());
    }
    const Weights w = weightsFor(matrix.value_or(YCbCrMatrix::ITU_R_601_4));
    const Range range = rangeFor(buffer.pixelFormatType());

    const int width = buffer.width(), height = buffer.height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t* lumaPlane = buffer.baseAddressOfPlane(0);
    const std::uint8_t* chromaPlane = buffer.baseAddressOfPlane(1);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* lumaRow = lumaPlane + y * buffer.bytesPerRowOfPlane(0);
        const std::uint8_t* chromaRow = chromaPlane + (y / 2) * buffer.bytesPerRowOfPlane(1);
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const double luma = (lumaRow[x] - range.lumaOffset) / range.lumaScale;
            const double cb = (chromaRow[2 * (x / 2)] - 128.0) / range.chromaScale;
            const double cr = (chromaRow[2 * (x / 2) + 1] - 128.0) / range.chromaScale;
            const double r = luma + 2.0 * (1.0 - w.kr) * cr;
            const double b = luma + 2.0 * (1.0 - w.kb) * cb;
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
