// Feeds arbitrary bytes as an image file named by path (a photo of the library, the camera's
// source picture, a script's pasteboard picture): the file checks and the decode behind them
// answer an image or nothing, never a crash, and a thumbnail keeps its limit. The first byte
// picks what stands at the path: the file, a folder or a FIFO (which must not be waited on).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics/ImageSource.h"

using platform::graphics::ImageSource;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-imagefile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = gFolder / "photo.jpg";
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    const int kind = size ? data[0] % 8 : 0;
    if (kind == 6) {
        std::filesystem::create_directory(path, ignored);
    } else if (kind == 7) {
        ::mkfifo(path.c_str(), 0600);
    } else {
        std::ofstream out(path, std::ios::binary);
        if (size > 1) out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    if (auto bytes = ImageSource::readImageFile(path, "fuzz")) {
        if (kind >= 6 || bytes->size() != (size ? size - 1 : 0)) std::abort();
    }
    if (auto source = ImageSource::createWithFile(path)) {
        if (auto thumbnail = source->createThumbnail(0, {.maxPixelSize = 48, .createWithTransform = true})) {
            if (thumbnail->width() > 48 || thumbnail->height() > 48) std::abort();
        }
    }
    return 0;
}
