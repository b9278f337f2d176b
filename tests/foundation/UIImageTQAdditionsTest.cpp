/*
 * Round-trips a small PNG through the byte-based image loader, then checks that unusable input
 * gives a null image and a log line.
 */
#include <gtest/gtest.h>

#include "foundation/UIImageTQAdditions.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

TEST(UIImageTQAdditionsTest, DecodesCompiledInBytes) {
    auto png = platform::graphics::PngCodec::encode(*platform::graphics::Bitmap::createFilled(3, 2, 0xFF00FF00u));
    ASSERT_TRUE(png);
    auto image = UIImageTQAdditions::imageWithBytes_length(png->data(), png->size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (platform::graphics::Size{3, 2}));
    EXPECT_EQ(image->CGImage()->pixelAt(1, 1), 0xFF00FF00u);

    snapora::testing::LogCapture log;
    // A null pointer is refused even with a non-zero length, and half a PNG yields no partial
    // image; each failure logs exactly one line, hence two.
    EXPECT_EQ(UIImageTQAdditions::imageWithBytes_length(nullptr, 10), nullptr);
    EXPECT_EQ(UIImageTQAdditions::imageWithBytes_length(png->data(), png->size() / 2), nullptr) << "cut short";
    EXPECT_EQ(log.lines().size(), 2u);
}
