// Flat-colour part images and pixel reads for the frame composer and loader tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace frametest {

using platform::graphics::Image;
using ImagePtr = std::shared_ptr<Image>;

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00,
                        kCyan = 0xFF00FFFF, kMagenta = 0xFFFF00FF, kWhite = 0xFFFFFFFF, kGrey = 0xFF808080,
                        kBlack = 0xFF000000;

inline platform::graphics::Color colorOf(std::uint32_t argb) {
    return platform::graphics::Color::rgbHex(argb & 0xFFFFFF, ((argb >> 24) & 0xFF) / 255.0f);
}

// Rectangles in top-left pixels, each with its colour, over a transparent image of w x h.
struct Region {
    int x, y, w, h;
    std::uint32_t argb;
};
inline ImagePtr paint(int w, int h, const std::vector<Region>& regions, float scale = 1) {
    auto context = platform::graphics::BitmapContext::create(w, h);
    for (const auto& r : regions) {
        context->setFillColor(colorOf(r.argb));
        context->fillRect({static_cast<float>(r.x), static_cast<float>(h - r.y - r.h), static_cast<float>(r.w),
                           static_cast<float>(r.h)});
    }
    return Image::imageWithCGImage(context->makeImage(), scale);
}
inline ImagePtr flat(int w, int h, std::uint32_t argb) { return paint(w, h, {{0, 0, w, h, argb}}); }

// The premultiplied pixel at top-left (x, y).
inline std::uint32_t pixel(const ImagePtr& image, int x, int y) { return image->CGImage()->pixelAt(x, y); }

// Within `tolerance` levels on every channel.
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

inline std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

}  // namespace frametest
