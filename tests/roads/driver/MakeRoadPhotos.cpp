// road-photos: the library photos of the editor roads, made at build time from one of the
// project's photos. `road-photos PHOTO OUT_DIR` writes OUT_DIR/orientation-N.jpg for N = 1, 3,
// 6 and 8: the photo's pixels stored turned so that a reader applying the file's EXIF
// orientation N shows the photo upright, as a phone held in each of its positions writes them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageDestination.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/PngCodec.h"

namespace fs = std::filesystem;
using platform::graphics::Bitmap;

namespace {


// The stored pixels whose display under EXIF orientation `orientation` is `upright`.
std::shared_ptr<Bitmap> stored(const Bitmap& upright, int orientation) {
    const int w = upright.width();
    const int h = upright.height();
    const bool turned = orientation == 6 || orientation == 8;
    const int width = turned ? h : w;
    const int height = turned ? w : h;
    const std::size_t stride = Bitmap::strideForWidth(width, Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> bytes(stride * height);
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            int ux = sx, uy = sy;
            if (orientation == 3) ux = w - 1 - sx, uy = h - 1 - sy;
            if (orientation == 6) ux = w - 1 - sy, uy = sx;  // shown turned 90 degrees clockwise
            if (orientation == 8) ux = sy, uy = h - 1 - sx;  // shown turned 90 degrees anticlockwise
            const std::uint32_t argb = upright.pixelAt(ux, uy);
            std::memcpy(&bytes[sy * stride + sx * 4], &argb, 4);
        }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: road-photos PHOTO OUT_DIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto upright = platform::graphics::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!upright) {
        std::fprintf(stderr, "road-photos: %s is not a PNG photo\n", argv[1]);
        return 1;
    }
    fs::create_directories(argv[2]);
    for (int orientation : {1, 3, 6, 8}) {
        auto destination = platform::graphics::ImageDestination::createWithData("public.jpeg");
        platform::foundation::Dictionary properties;
        properties.emplace(platform::graphics::kImagePropertyOrientation, platform::foundation::Value(orientation));
        properties.emplace(platform::graphics::kImageDestinationLossyCompressionQuality, platform::foundation::Value(0.95));
        destination->addImage(stored(*upright, orientation), properties);
        const fs::path out = fs::path(argv[2]) / ("orientation-" + std::to_string(orientation) + ".jpg");
        std::ofstream file(out, std::ios::binary);
        if (!destination->finalize() ||
            !file.write(reinterpret_cast<const char*>(destination->data().data()), static_cast<std::streamsize>(destination->data().size()))) {
            std::fprintf(stderr, "road-photos: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
