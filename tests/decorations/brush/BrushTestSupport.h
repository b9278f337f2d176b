// Helpers of the brush tests: drawing strokes into a bitmap and reading its pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

namespace brushtest {

// Draws into a transparent width x height context at scale 1 and answers its pixels.
inline std::shared_ptr<const platform::graphics::Bitmap> render(int width, int height, const std::function<void()>& draw) {
    platform::graphics::ImageContextScope scope({static_cast<float>(width), static_cast<float>(height)}, false, 1);
    draw();
    auto image = scope.image();
    return image ? image->CGImage() : nullptr;
}

inline unsigned alphaOf(std::uint32_t argb) { return argb >> 24; }
inline unsigned redOf(std::uint32_t argb) { return (argb >> 16) & 0xFF; }
inline unsigned greenOf(std::uint32_t argb) { return (argb >> 8) & 0xFF; }
inline unsigned blueOf(std::uint32_t argb) { return argb & 0xFF; }

// A solid colour image of the given size (points at scale 1).
inline std::shared_ptr<platform::graphics::Image> solidImage(int width, int height, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, argb);
    auto bitmap = platform::graphics::Bitmap::createWithPixels(
        width, height, platform::graphics::Bitmap::Format::ARGB32, reinterpret_cast<const std::uint8_t*>(pixels.data()),
        static_cast<std::size_t>(width) * 4);
    return platform::graphics::Image::imageWithCGImage(bitmap, 1);
}

}  // namespace brushtest
