#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/capture/SyntheticFrameSource.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/graphics/Bitmap.h"

using namespace platform::capture;
using platform::gl::PixelBuffer;
using platform::gl::PixelFormat;

namespace {

// The pipeline's conversion: nine floats stored column by column (columns multiply Y, Cb, Cr),
// Y less 16/255 in video range, Cb and Cr less 0.5. Full-range BT.709 uses the full-range
// BT.709 weights.
struct Reference {
    const char* name;
    PixelFormat format;
    YCbCrMatrix matrix;
    float m[9];
};

const Reference kReferences[] = {
    {"BT.601 video range", PixelFormat::YCbCr420BiPlanarVideoRange, YCbCrMatrix::ITU_R_601_4,
     {1.164f, 1.164f, 1.164f, 0.0f, -0.392f, 2.017f, 1.596f, -0.813f, 0.0f}},
    {"BT.709 video range", PixelFormat::YCbCr420BiPlanarVideoRange, YCbCrMatrix::ITU_R_709_2,
     {1.164f, 1.164f, 1.164f, 0.0f, -0.213f, 2.112f, 1.793f, -0.533f, 0.0f}},
    {"BT.601 full range", PixelFormat::YCbCr420BiPlanarFullRange, YCbCrMatrix::ITU_R_601_4,
     {1.0f, 1.0f, 1.0f, 0.0f, -0.343f, 1.765f, 1.4f, -0.711f, 0.0f}},
    {"BT.709 full range", PixelFormat::YCbCr420BiPlanarFullRange, YCbCrMatrix::ITU_R_709_2,
     {1.0f, 1.0f, 1.0f, 0.0f, -0.1873f, 1.8556f, 1.5748f, -0.4681f, 0.0f}},
};

// Decodes one pixel with the reference formula; answers R, G, B on 0..255.
void decode(const Reference& ref, const PixelBuffer& buffer, int x, int y, double rgb[3]) {
    const double luma = buffer.baseAddressOfPlane(0)[y * buffer.bytesPerRowOfPlane(0) + x] / 255.0 -
                        (ref.format == PixelFormat::YCbCr420BiPlanarVideoRange ? 16.0 / 255.0 : 0.0);
    const std::uint8_t* chroma = buffer.baseAddressOfPlane(1) + (y / 2) * buffer.bytesPerRowOfPlane(1) + 2 * (x / 2);
    const double cb = chroma[0] / 255.0 - 0.5, cr = chroma[1] / 255.0 - 0.5;
    for (int row = 0; row < 3; ++row) {
        rgb[row] = 255.0 * (ref.m[row] * luma + ref.m[3 + row] * cb + ref.m[6 + row] * cr);
    }
}

}  // namespace

// The test card converted to NV12 and decoded with the pipeline's formulas gives the card back.
// Only 2 x 2 blocks of one colour are compared: chroma is shared by a block, so blocks that
// straddle an edge mix colours by design. Tolerance 3 of 255: one level of rounding each in Y,
// Cb and Cr times the largest gain (about 2.1), plus the 0.5-against-128/255 chroma offset of
// the pipeline and the three-decimal matrices (under one level). The taller card, of an odd
// height, is converted in several bands of rows at once: every band must be there.
TEST(YCbCrConverterTest, NV12OfTheTestCardMatchesThePipelinesConversion) {
    SyntheticFrameSource source;
    for (const auto& [width, height] : {std::pair{96, 128}, std::pair{98, 1041}})
    for (const auto& ref : kReferences) {
        SCOPED_TRACE(std::string(ref.name) + " " + std::to_string(width) + " x " + std::to_string(height));
        auto card = source.renderScene(0, width, height);
        ASSERT_TRUE(card);
        auto buffer = YCbCrConverter::pixelBufferFromBitmap(*card, ref.format, ref.matrix);
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->pixelFormatType(), ref.format);
        ASSERT_EQ(buffer->planeCount(), 2u);
        auto tag = buffer->attachment(platform::gl::kCVImageBufferYCbCrMatrixKey);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->first.stringValue(), YCbCrConverter::attachmentValue(ref.matrix));

        int compared = 0;
        double worst = 0;
        for (int by = 0; by + 1 < card->height(); by += 2) {
            for (int bx = 0; bx + 1 < card->width(); bx += 2) {
                const std::uint32_t colour = card->pixelAt(bx, by);
                if (card->pixelAt(bx + 1, by) != colour || card->pixelAt(bx, by + 1) != colour ||
                    card->pixelAt(bx + 1, by + 1) != colour) {
                    continue;
                }
                ++compared;
                double rgb[3];
                decode(ref, *buffer, bx, by, rgb);
                const int expected[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(rgb[c] - expected[c]));
            }
        }
        EXPECT_GT(compared, width * height / 4 / 2) << "most of the card is flat";
        EXPECT_LE(worst, 3.0);
    }
}

// Without a named matrix the values follow BT.601 and no matrix is attached; decoding reads
// the range and the tag back, and BGRA buffers are plain copies.
TEST(YCbCrConverterTest, DecodingFollowsTheBuffersRangeAndTag) {
    auto colour = platform::graphics::Bitmap::createFilled(6, 4, 0xFF3C8CC8);
    struct Case {
        const char* name;
        PixelFormat format;
        std::optional<YCbCrMatrix> matrix;
    } cases[] = {
        {"video range, untagged", PixelFormat::YCbCr420BiPlanarVideoRange, std::nullopt},
        {"full range, BT.709", PixelFormat::YCbCr420BiPlanarFullRange, YCbCrMatrix::ITU_R_709_2},
        {"BGRA", PixelFormat::BGRA32, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = YCbCrConverter::pixelBufferFromBitmap(*colour, c.format, c.matrix);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->attachment(platform::gl::kCVImageBufferYCbCrMatrixKey).has_value(), c.matrix.has_value());
        auto back = YCbCrConverter::bitmapFromPixelBuffer(*buffer);
        ASSERT_TRUE(back);
        const std::uint32_t pixel = back->pixelAt(5, 3);
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((0xFF3C8CC8u >> shift) & 0xFF), 2) << "shift " << shift;
        }
    }
}

// Each chroma sample is the colour of the mean of its block: 2 x 2 inside the picture, 2 x 1,
// 1 x 2 or 1 x 1 where an odd right or bottom edge cuts it. Every pixel has its own colour, so a
// pixel read twice, missed or taken from a neighbouring block moves the sample.
TEST(YCbCrConverterTest, ChromaIsTheMeanColourOfEachBlockUpToTheOddEdges) {
    const int width = 7, height = 5;
    const std::size_t stride = platform::graphics::Bitmap::strideForWidth(width, platform::graphics::Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> pixels(stride * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + y * stride + 4 * x;
            p[0] = static_cast<std::uint8_t>((x * 97 + y * 53) % 256);   // blue
            p[1] = static_cast<std::uint8_t>((x * 31 + y * 151) % 256);  // green
            p[2] = static_cast<std::uint8_t>((x * 199 + y * 71) % 256);  // red
            p[3] = 255;
        }
    }
    auto picture = platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32, pixels);
    ASSERT_TRUE(picture);
    auto buffer = YCbCrConverter::pixelBufferFromBitmap(*picture, PixelFormat::YCbCr420BiPlanarFullRange,
                                                        YCbCrMatrix::ITU_R_601_4);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->widthOfPlane(1), 4);
    ASSERT_EQ(buffer->heightOfPlane(1), 3);
    for (int cy = 0; cy < 3; ++cy) {
        for (int cx = 0; cx < 4; ++cx) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int y = 2 * cy; y < std::min(2 * cy + 2, height); ++y) {
                for (int x = 2 * cx; x < std::min(2 * cx + 2, width); ++x, ++n) {
                    const std::uint8_t* p = pixels.data() + y * stride + 4 * x;
                    b += p[0], g += p[1], r += p[2];
                }
            }
            r /= n, g /= n, b /= n;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            const std::uint8_t* sample = buffer->baseAddressOfPlane(1) + cy * buffer->bytesPerRowOfPlane(1) + 2 * cx;
            SCOPED_TRACE("block " + std::to_string(cx) + ", " + std::to_string(cy));
            EXPECT_NEAR(sample[0], 128 + (b - luma) / (2 * (1 - 0.114)), 1.0);
            EXPECT_NEAR(sample[1], 128 + (r - luma) / (2 * (1 - 0.299)), 1.0);
        }
    }
}
