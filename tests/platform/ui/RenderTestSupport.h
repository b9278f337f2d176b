// Helpers of the layer rendering tests: draw a tree into an image context and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"

namespace uitest {

// Straight (not premultiplied) colour of a pixel, 0..255.
struct RGBA {
    // The defaults describe a clear pixel, which colorNear matches by alpha alone.
    int r = 0, g = 0, b = 0, a = 0;
};

// The pixel word holds alpha in its top byte, then red, green and blue multiplied by alpha. Each
// narrowing cast keeps just the low byte of the shifted word, and unpremultiply takes the alpha
// out again: 0x80800000 reads as alpha 128 and red 255.
inline RGBA rgbaAt(const platform::graphics::Bitmap& bitmap, int x, int y) {
    std::uint32_t p = bitmap.pixelAt(x, y);
    RGBA c;
    c.a = static_cast<int>(p >> 24);
    c.r = platform::graphics::unpremultiply(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(c.a));
    c.g = platform::graphics::unpremultiply(static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(c.a));
    c.b = platform::graphics::unpremultiply(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(c.a));
    return c;
}

// Alpha is compared in every case, the colours only if the expected alpha is above 0, since a
// clear pixel has no colour to speak of. The tolerance is inclusive: with 2, a channel of 253
// matches 255 and 252 does not.
inline ::testing::AssertionResult colorNear(const platform::graphics::Bitmap& bitmap, int x, int y, RGBA expected,
                                            int tolerance) {
    RGBA c = rgbaAt(bitmap, x, y);
    if (std::abs(c.a - expected.a) > tolerance ||
        (expected.a > 0 && (std::abs(c.r - expected.r) > tolerance || std::abs(c.g - expected.g) > tolerance ||
                            std::abs(c.b - expected.b) > tolerance)))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << c.r << ", " << c.g << ", "
                                             << c.b << ", " << c.a << "), expected (" << expected.r << ", " << expected.g
                                             << ", " << expected.b << ", " << expected.a << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}

// The tree under root drawn into a transparent image context of size points at scale.
inline std::shared_ptr<platform::graphics::Bitmap> render(
    const platform::ui::Layer& root, platform::graphics::Size size, float scale = 1,
    platform::ui::LayerValues values = platform::ui::LayerValues::Model) {
    auto context = platform::graphics::BitmapContext::createImageContext(size, false, scale);
    if (!context) return nullptr;
    // When capture gives no snapshot, nothing is drawn and the caller gets an untouched image;
    // null comes back early only if the context could not be made.
    if (auto snapshot = platform::ui::RenderSnapshot::capture(root, values)) snapshot->render(*context);
    return context->makeImage();
}

// Tests the whole pixel word, so opaque black counts as drawn. A bitmap without rows or columns is
// blank.
inline bool isBlank(const platform::graphics::Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixelAt(x, y) != 0) return false;
    return true;
}

}  // namespace uitest
