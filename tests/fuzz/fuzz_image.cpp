// Feeds arbitrary bytes to the image source as a photo from outside would arrive (JPEG, PNG or
// BMP): its type, properties, orientation, full decode and an upright thumbnail. Damaged or
// oversized files must answer nullptr, never crash or read past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/ImageSource.h"

using platform::foundation::Data;
using platform::foundation::Value;
using platform::graphics::ImageSource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto source = ImageSource::createWithData(Data(data, data + size));
    if (!source) return 0;
    const int orientation = source->orientation();
    if (orientation < 1 || orientation > 8) std::abort();
    const auto properties = source->copyProperties();
    // The full decode only for what a phone photo can be; larger claims go through the thumbnail,
    // which must bound its own memory.
    if (properties) {
        const Value facts(*properties);
        const auto pixels = facts["PixelWidth"].integerValue() * facts["PixelHeight"].integerValue();
        if (pixels > 0 && pixels <= 4096 * 4096) {
            if (auto bitmap = source->createImage()) {
                if (bitmap->width() <= 0 || bitmap->height() <= 0) std::abort();
            }
        }
    }
    if (auto thumbnail = source->createThumbnail(0, {.maxPixelSize = 64, .createWithTransform = true})) {
        if (thumbnail->width() > 64 || thumbnail->height() > 64) std::abort();
    }
    return 0;
}
