/*
 * Checks TextureCache, which turns a PixelBuffer, or one of its planes, into a GL texture, and
 * CacheTexture, which can copy the texture's pixels back into that buffer. Data goes from buffer
 * rows to a texture, through a framebuffer, and out again by readPixels or readBack. Creating a
 * texture needs a context of the cache's group to be current, and deleting one does too, so a
 * release elsewhere is put off until flush. Several checks aim at the padding at the end of rows,
 * which must neither be uploaded as pixels nor be overwritten.
 */
#include "platform/gl/TextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/gl/GLContext.h"
#include "platform/gl/PixelTransfer.h"
#include "support/TestSupport.h"

using namespace platform::gl;

namespace texture_cache_test {

// Gives each test a current context, a cache made for it and a bound framebuffer. The framebuffer
// is there because OpenGL ES 2 reads pixels from a framebuffer, not from a texture.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = GLContext::unavailableReason()) GTEST_SKIP() << "OpenGL ES unavailable: " << *reason;
        context_ = GLContext::create();
        ASSERT_TRUE(context_);
        ASSERT_TRUE(GLContext::setCurrentContext(context_));
        cache_ = TextureCache::create(context_);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    void TearDown() override { GLContext::setCurrentContext(nullptr); }

    // Makes the texture the colour target of whichever framebuffer is bound, so clears and pixel
    // reads then work on its content.
    void attach(const CacheTexture& texture) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name(), 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }

    std::shared_ptr<GLContext> context_;
    std::shared_ptr<TextureCache> cache_;
    GLuint framebuffer_ = 0;
};

}  // namespace texture_cache_test
using namespace texture_cache_test;

TEST_F(TextureCacheTest, BGRARowsWithPaddingUploadSoThatRedIsByteTwo) {
    // 5 pixels wide so the buffer's rows carry padding; every pixel distinct.
    auto buffer = PixelBuffer::create(5, 3, PixelFormat::BGRA32);
    // Five pixels take 20 bytes. Without padding beyond that, the test would pass even if the
    // upload ignored bytesPerRow.
    ASSERT_GT(buffer->bytesPerRow(), 20u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = buffer->baseAddress() + y * buffer->bytesPerRow() + x * 4;
            // Pixel (3, 2), for example, holds blue 32, green 102 and red 203, and must read back
            // below as 203, 102, 32.
            p[0] = std::uint8_t(10 * x + y);   // blue
            p[1] = std::uint8_t(100 + y);      // green
            p[2] = std::uint8_t(200 + x);      // red
            p[3] = 255;
        }
    }
    std::shared_ptr<CacheTexture> texture;
    ASSERT_EQ(cache_->createTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, 5, 3, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0,
                                             &texture),
              kCVReturnSuccess);
    attach(*texture);

    // Read as RGBA: what a shader samples. Row 0 is the buffer's first row.
    std::vector<std::uint8_t> rgba(5 * 3 * 4);
    ASSERT_TRUE(readPixels(0, 0, 5, 3, GL_RGBA, rgba.data()));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
            const std::uint8_t* p = &rgba[(y * 5 + x) * 4];
            EXPECT_EQ(p[0], 200 + x);
            EXPECT_EQ(p[1], 100 + y);
            EXPECT_EQ(p[2], 10 * x + y);
        }
    }
}

TEST_F(TextureCacheTest, ReadBackFillsTheBufferRowsAndLeavesPaddingAlone) {
    auto buffer = PixelBuffer::create(5, 2, PixelFormat::BGRA32);
    // Fills pixels and padding alike with a marker, so that any byte the read-back writes can be
    // told from one it leaves alone.
    std::fill(buffer->baseAddress(), buffer->baseAddress() + buffer->dataSize(), 7);
    std::shared_ptr<CacheTexture> texture;
    ASSERT_EQ(cache_->createTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, 5, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0,
                                             &texture),
              kCVReturnSuccess);
    attach(*texture);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Bound elsewhere: the read must find its own way to the texture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(texture->readBack());
    for (int y = 0; y < 2; ++y) {
        const std::uint8_t* row = buffer->baseAddress() + y * buffer->bytesPerRow();
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(row[x * 4 + 0], 0);     // blue
            // Half of 255 is 127.5, which a driver may store as 127 or 128.
            EXPECT_NEAR(row[x * 4 + 1], 128, 1);
            EXPECT_EQ(row[x * 4 + 2], 255);  // red
            EXPECT_EQ(row[x * 4 + 3], 255);
        }
        // Byte 20 is the first one after the five pixels of 4 bytes.
        EXPECT_EQ(row[20], 7);  // padding untouched
    }
}

TEST_F(TextureCacheTest, PlanesAndFormatsMustMatch) {
    auto nv12 = PixelBuffer::create(8, 6, PixelFormat::YCbCr420BiPlanarVideoRange);
    std::shared_ptr<CacheTexture> texture;
    struct Row {
        const char* note;
        GLenum format;
        GLsizei width, height;
        std::size_t plane;
        CVReturn expected;
    };
    // The 8 x 6 luma plane has one byte per pixel, the 4 x 3 chroma plane two. A format of the
    // wrong pixel size gives InvalidPixelFormat; a size or plane index that does not fit gives
    // InvalidArgument.
    const Row rows[] = {
        {"luma as luminance", GL_LUMINANCE, 8, 6, 0, kCVReturnSuccess},
        {"chroma as luminance-alpha, half size", GL_LUMINANCE_ALPHA, 4, 3, 1, kCVReturnSuccess},
        {"luma as two-byte pixels", GL_LUMINANCE_ALPHA, 8, 6, 0, kCVReturnInvalidPixelFormat},
        {"chroma at full size", GL_LUMINANCE_ALPHA, 8, 6, 1, kCVReturnInvalidArgument},
        {"a third plane", GL_LUMINANCE, 4, 3, 2, kCVReturnInvalidArgument},
        {"no size", GL_LUMINANCE, 0, 6, 0, kCVReturnInvalidArgument},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // Cleared for each row, so that a texture from an earlier success cannot hide a failure
        // that leaves the pointer alone.
        texture.reset();
        EXPECT_EQ(cache_->createTextureFromImage(nv12, GL_TEXTURE_2D, row.format, row.width, row.height, row.format,
                                                 GL_UNSIGNED_BYTE, row.plane, &texture),
                  row.expected);
        EXPECT_EQ(texture != nullptr, row.expected == kCVReturnSuccess);
    }
    EXPECT_EQ(cache_->createTextureFromImage(nullptr, GL_TEXTURE_2D, GL_RGBA, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 0,
                                             &texture),
              kCVReturnInvalidArgument);

    // Without a context of the group current nothing is made.
    GLContext::setCurrentContext(nullptr);
    snapora::testing::LogCapture log;
    // These are the arguments of the first row above, which succeeded, so the missing context is
    // the only difference.
    EXPECT_EQ(cache_->createTextureFromImage(nv12, GL_TEXTURE_2D, GL_LUMINANCE, 8, 6, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                             0, &texture),
              kCVReturnError);
    EXPECT_TRUE(log.contains("TextureCache"));
}

TEST_F(TextureCacheTest, ATextureReleasedOnAnotherThreadIsDeletedLater) {
    auto buffer = PixelBuffer::create(2, 2, PixelFormat::BGRA32);
    std::shared_ptr<CacheTexture> texture;
    ASSERT_EQ(cache_->createTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0,
                                             &texture),
              kCVReturnSuccess);
    // Read now, because the pointer is empty once it has been moved into the thread.
    const GLuint name = texture->name();
    // The lambda takes over the test's reference and drops it on the other thread; joining makes
    // sure that has happened before the checks.
    std::thread([held = std::move(texture)]() mutable { held.reset(); }).join();
    EXPECT_TRUE(glIsTexture(name));  // no context there: the deletion waits
    // The context is current on this thread, so flush can carry out the waiting deletion.
    cache_->flush();
    EXPECT_FALSE(glIsTexture(name));
}
