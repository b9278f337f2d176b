// Feeds arbitrary bytes as a webcam's frame in each format the driver may hand over (RGB24,
// YUYV, MJPEG), at a size taken from the first bytes: the conversion answers a bitmap or
// nothing, never reads past the frame and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/capture/V4L2FrameSource.h"
#include "platform/graphics/Bitmap.h"

using platform::capture::V4L2FrameSource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    static constexpr std::uint32_t kFormats[] = {
        V4L2FrameSource::fourcc('R', 'G', 'B', '3'),
        V4L2FrameSource::fourcc('Y', 'U', 'Y', 'V'),
        V4L2FrameSource::fourcc('M', 'J', 'P', 'G'),
    };
    const std::uint32_t format = kFormats[data[2] % 3];
    if (auto bitmap = V4L2FrameSource::bitmapFromFrame(format, data + 3, size - 3, width, height)) {
        if (bitmap->width() <= 0 || bitmap->height() <= 0) std::abort();
        (void)V4L2FrameSource::cropToFill(*bitmap, 16, 24);
    }
    return 0;
}
