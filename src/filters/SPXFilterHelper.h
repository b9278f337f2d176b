// SPXFilterHelper: images to and from raw pixel buffers for pixel work on the CPU: width x height
// pixels (point size x scale) of 4 bytes, blue, green, red, alpha in memory, rows packed,
// premultiplied unless converted to straight colour. Buffers are upright (the image's
// orientation applied). Base of the still-photo helpers. Stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"

class SPXFilterHelper {
public:
    using Image = platform::graphics::Image;
    using Bytes = std::vector<std::uint8_t>;

    virtual ~SPXFilterHelper() = default;

    // bitmapFromImage: straight colour.
    static Bytes bitmapFromImage(const std::shared_ptr<Image>& image);
    // With the flag, colours made straight (c * 255 / a, alpha 0 left alone); empty for no image.
    static Bytes bitmapFromImage_alphaPremultiply(const std::shared_ptr<Image>& image, bool alphaPremultiply);
    // imageWithBits:size:scale: premultiplies the buffer in place first.
    static std::shared_ptr<Image> imageWithBits_size_scale(Bytes& bits, platform::graphics::Size size, float scale);
    // With the flag the caller's buffer is premultiplied in place (a * c / 255, cut); the image
    // is a copy of size x scale pixels, scale and orientation up. nullptr for a short buffer.
    static std::shared_ptr<Image> imageWithBits_size_scale_alphaPremultiply(Bytes& bits, platform::graphics::Size size,
                                                                           float scale, bool alphaPremultiply);
    // Takes the buffer, premultiplies it and answers an image independent of it.
    static std::shared_ptr<Image> imageWithBitsForBHS_size_scale(Bytes bits, platform::graphics::Size size, float scale);
};
