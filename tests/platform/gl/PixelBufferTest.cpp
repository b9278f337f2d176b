/*
 * Checks PixelBuffer, the block of pixel memory that images and textures are exchanged through.
 * The tests cover the layout of planar and packed formats, copying from and to a Bitmap, memory
 * lent by the caller, refused sizes, lock counting and attachments. Rows may be longer than their
 * pixels, so code that walks a buffer must step by bytesPerRow and not by width times pixel size.
 */
#include "platform/gl/PixelBuffer.h"

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "support/TestSupport.h"

using namespace platform::gl;
using platform::graphics::Bitmap;

TEST(PixelBufferTest, NV12PlanesHaveHalfSizedInterleavedChromaRoundedUp) {
    // Odd sizes show the rounding: 7 x 5 luma needs (7 + 1) / 2 = 4 by (5 + 1) / 2 = 3 chroma
    // pairs, and at two bytes a pair a chroma row takes 8 bytes.
    auto buffer = PixelBuffer::create(7, 5, PixelFormat::YCbCr420BiPlanarFullRange);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->isPlanar());
    EXPECT_TRUE(buffer->isFullRange());
    ASSERT_EQ(buffer->planeCount(), 2u);
    EXPECT_EQ(buffer->widthOfPlane(0), 7);
    EXPECT_EQ(buffer->heightOfPlane(0), 5);
    EXPECT_EQ(buffer->widthOfPlane(1), 4);
    EXPECT_EQ(buffer->heightOfPlane(1), 3);
    EXPECT_GE(buffer->bytesPerRowOfPlane(0), 7u);
    EXPECT_GE(buffer->bytesPerRowOfPlane(1), 8u);
    // The planes do not overlap: the chroma plane starts after the whole luma plane.
    EXPECT_GE(buffer->baseAddressOfPlane(1), buffer->baseAddressOfPlane(0) + buffer->bytesPerRowOfPlane(0) * 5);
    // A plane index past the end gives null.
    EXPECT_EQ(buffer->baseAddressOfPlane(2), nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(PixelFormat::YCbCr420BiPlanarFullRange), 875704422u);
}

TEST(PixelBufferTest, BGRARowsArePaddedAndRoundTripABitmap) {
    // 3 pixels wide: 12 bytes of pixels, padded rows; the copy back must drop the padding.
    std::vector<std::uint8_t> bytes;
    // Bytes run blue, green, red, alpha, and the blue value is the pixel's index, so a misplaced
    // pixel can be told by its value.
    for (int i = 0; i < 3 * 2; ++i) {
        bytes.insert(bytes.end(), {std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i), 255});
    }
    auto bitmap = Bitmap::create(3, 2, Bitmap::Format::ARGB32, bytes);
    ASSERT_TRUE(bitmap);
    auto buffer = PixelBuffer::createWithBitmap(*bitmap);
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->isPlanar());
    EXPECT_EQ(buffer->planeCount(), 0u);
    EXPECT_GT(buffer->bytesPerRow(), 12u);
    // Pixel 1 of row 1 has index 1 * 3 + 1 = 4. Stepping by 12 bytes instead of bytesPerRow would
    // miss it.
    EXPECT_EQ(buffer->baseAddress()[buffer->bytesPerRow() + 4], 4);  // row 1, pixel 1, blue
    auto back = buffer->bitmapCopy();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->copyData(), bytes);
}

TEST(PixelBufferTest, CallerBytesAreReleasedOnceWithTheBuffer) {
    int released = 0;
    // Two rows of 20 bytes: 16 for four pixels and 4 of padding. The storage is declared outside
    // the block below because it has to outlive the buffer that points into it.
    std::vector<std::uint8_t> storage(20 * 2);
    {
        auto buffer = PixelBuffer::createWithBytes(4, 2, PixelFormat::BGRA32, storage.data(), 20,
                                                   [&] { ++released; });
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->bytesPerRow(), 20u);
        EXPECT_EQ(released, 0);
    }
    // Dropping the last reference runs the release callback, exactly once.
    EXPECT_EQ(released, 1);
    // Rows shorter than the pixels, or no bytes: refused without running the release.
    EXPECT_FALSE(PixelBuffer::createWithBytes(4, 2, PixelFormat::BGRA32, storage.data(), 12, [&] { ++released; }));
    // A stride of 16 is just enough for four pixels, so the null pointer alone is the reason for
    // this refusal.
    EXPECT_FALSE(PixelBuffer::createWithBytes(4, 2, PixelFormat::BGRA32, nullptr, 16));
    EXPECT_EQ(released, 1);
}

TEST(PixelBufferTest, BadSizesAreRefusedWithALogLine) {
    snapora::testing::LogCapture log;
    EXPECT_FALSE(PixelBuffer::create(0, 4, PixelFormat::BGRA32));
    EXPECT_FALSE(PixelBuffer::create(4, -1, PixelFormat::YCbCr420BiPlanarVideoRange));
    // Both sides are positive here, but the pixels would take 40000000000 bytes, more than 32 bits
    // can count.
    EXPECT_FALSE(PixelBuffer::create(100000, 100000, PixelFormat::BGRA32));
    EXPECT_TRUE(log.contains("PixelBuffer: refusing"));
}

TEST(PixelBufferTest, LocksNestAndAnUnbalancedUnlockIsRefused) {
    auto buffer = PixelBuffer::create(2, 2, PixelFormat::BGRA32);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->lockBaseAddress(kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    // Locks are counted whatever their flags, so the plain unlocks below also balance the
    // read-only lock.
    EXPECT_EQ(buffer->lockBaseAddress(), kCVReturnSuccess);
    EXPECT_EQ(buffer->lockCount(), 2);
    EXPECT_EQ(buffer->unlockBaseAddress(), kCVReturnSuccess);
    EXPECT_EQ(buffer->unlockBaseAddress(), kCVReturnSuccess);
    snapora::testing::LogCapture log;
    // The extra unlock reports an error and leaves the count at 0; going to -1 would upset the
    // next lock.
    EXPECT_EQ(buffer->unlockBaseAddress(), kCVReturnError);
    EXPECT_EQ(buffer->lockCount(), 0);
    EXPECT_TRUE(log.contains("without a matching lock"));
}

TEST(PixelBufferTest, OnlyPropagatingAttachmentsTravel) {
    auto source = PixelBuffer::create(2, 2, PixelFormat::YCbCr420BiPlanarVideoRange);
    auto target = PixelBuffer::create(2, 2, PixelFormat::BGRA32);
    source->setAttachment(kCVImageBufferYCbCrMatrixKey, kCVImageBufferYCbCrMatrix_ITU_R_709_2,
                          AttachmentMode::ShouldPropagate);
    source->setAttachment("private", 7, AttachmentMode::ShouldNotPropagate);
    // Only attachments marked ShouldPropagate are copied, with their mode, so they can travel on
    // from the target. The source keeps its own.
    target->propagateAttachmentsFrom(*source);

    auto matrix = target->attachment(kCVImageBufferYCbCrMatrixKey);
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->first.stringValue(), "ITU_R_709_2");
    EXPECT_EQ(matrix->second, AttachmentMode::ShouldPropagate);
    EXPECT_FALSE(target->attachment("private"));
    EXPECT_EQ(source->attachments(AttachmentMode::ShouldNotPropagate).size(), 1u);

    source->removeAttachment(kCVImageBufferYCbCrMatrixKey);
    EXPECT_FALSE(source->attachment(kCVImageBufferYCbCrMatrixKey));
}
