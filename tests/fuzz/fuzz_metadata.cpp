// Feeds arbitrary bytes to the metadata reader (EXIF, GPS and orientation through Exiv2) and
// merges a fixed set of properties back in: no crash, no exception out, orientation always 1-8,
// and an image that reads keeps the orientation merged into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/ImageMetadata.h"

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::graphics::ImageMetadata;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool readable = ImageMetadata::read(data, size).has_value();
    const int orientation = ImageMetadata::orientation(data, size);
    if (orientation < 1 || orientation > 8) std::abort();
    static const Dictionary properties{{"{TIFF}", Dictionary{{"Make", "Snapora"}, {"Orientation", 6}}},
                                       {"{GPS}", Dictionary{{"Latitude", 35.5}, {"LatitudeRef", "N"}}}};
    // Exiv2 also rewrites images too damaged to read; for one that reads, the orientation sticks.
    if (auto written = ImageMetadata::write(Data(data, data + size), properties); written && readable) {
        if (ImageMetadata::orientation(written->data(), written->size()) != 6) std::abort();
    }
    return 0;
}
