/*
 * Brightens a bitmap as if lit and measures how bright a bitmap is. Both functions first turn the
 * picture into premultiplied ARGB32 and work on whole numbers, one pixel word at a time, without
 * changing the input. They share no state; an unconvertible or empty picture gives nullptr from
 * one and 0 from the other.
 */
#include "platform/capture/SceneLight.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/capture/RowBands.h"
#include "platform/graphics/Bitmap.h"

namespace platform::capture {

std::shared_ptr<graphics::Bitmap> liftedByLight(const graphics::Bitmap& picture) {
    auto argb = picture.asARGB32();
    if (!argb || argb->width() <= 0 || argb->height() <= 0) return nullptr;
    const auto format = graphics::Bitmap::Format::ARGB32;
    auto memory = graphics::Bitmap::allocatePixels(argb->width(), argb->height(), format);
    if (!memory) return nullptr;
    const std::size_t stride = graphics::Bitmap::strideForWidth(argb->width(), format);
    std::uint8_t* bytes = memory.data();
    for (int y = 0; y < argb->height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(argb->data() + y * argb->bytesPerRow());
        auto* out = reinterpret_cast<std::uint32_t*>(bytes + y * stride);
        for (int x = 0; x < argb->width(); ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            std::uint32_t result = a << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t c = (p >> shift) & 0xFF;
                // Opaque 100 becomes 100 + (155 + 2) / 4 = 139, where the exact value is 138.75.
                const std::uint32_t up = c + (a - c + 2) / 4;  // c + 0.25 (a - c), rounded
                // For c up to a the sum cannot pass a. A channel above its alpha makes the
                // unsigned a - c wrap, and this cap keeps the result from spilling into the
                // neighbouring channels.
                result |= (up > a ? a : up) << shift;
            }
            out[x] = result;
        }
    }
    return graphics::Bitmap::createWithMemory(argb->width(), argb->height(), format, std::move(memory));
}

double meanLuma(const graphics::Bitmap& picture) {
    auto argb = picture.asARGB32();
    if (!argb || argb->width() <= 0 || argb->height() <= 0) return 0;
    // Whole numbers (weights in thousandths), summed per row and per band of rows: exact in any
    // order, and several times faster than a double per pixel on a still of 8 to 12 megapixels.
    std::atomic<std::uint64_t> sum{0};
    forRowBands(argb->height(), [&](int first, int end) {
        std::uint64_t bandSum = 0;
        for (int y = first; y < end; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(argb->data() + y * argb->bytesPerRow());
            std::uint64_t rowSum = 0;
            for (int x = 0; x < argb->width(); ++x) {
                const std::uint32_t p = row[x];
                // Premultiplied channels weighted by luma are the alpha-weighted unpremultiplied luma.
                rowSum += 299u * ((p >> 16) & 0xFF) + 587u * ((p >> 8) & 0xFF) + 114u * (p & 0xFF);
            }
            bandSum += rowSum;
        }
        // One atomic addition per band keeps the threads from contending on every row.
        sum += bandSum;
    });
    // An opaque white pixel adds 1000 * 255, so it counts as 1.0. Starting with a double keeps
    // width times height from overflowing an int.
    return static_cast<double>(sum.load()) / (1000.0 * 255.0 * argb->width() * argb->height());
}

}  // namespace platform::capture
