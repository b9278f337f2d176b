// Feeds arbitrary bytes as a thumbnail cache file (the cache folder outlives runs and may hold
// what a killed run half wrote): the cache answers a bitmap or nothing, never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/photos/ThumbnailCache.h"

using namespace platform::photos;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-thumbnails-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ThumbnailKey key;
    key.localIdentifier = "fuzz/L0/001";
    key.fileSize = size;
    key.pixelWidth = 64;
    key.pixelHeight = 64;
    {
        std::ofstream out(gFolder / key.fileName(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ThumbnailCache cache(gFolder, 1u << 20, 1u << 20);
    if (auto bitmap = cache.bitmapForKey(key)) {
        if (bitmap->width() <= 0 || bitmap->height() <= 0) std::abort();
    }
    std::error_code ignored;
    std::filesystem::remove(gFolder / key.fileName(), ignored);
    return 0;
}
