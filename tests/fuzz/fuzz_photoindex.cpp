// Feeds arbitrary bytes as the photo library's index (an SQLite file a killed run or another
// program may have left damaged) beside one photo: the store reads or rebuilds it, never
// crashes, and the photo in the folder is listed. An index it sets aside as not the library's is
// kept byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/PhotoStore.h"

using namespace platform;

namespace {
std::filesystem::path gFolder;
std::vector<std::uint8_t> gPhoto;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-photoindex-" + std::to_string(::getpid()));
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    auto bitmap = graphics::Bitmap::create(8, 8, graphics::Bitmap::Format::ARGB32, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF));
    gPhoto = *graphics::JpegCodec::encode(*bitmap, 0.8f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    std::filesystem::create_directories(gFolder);
    std::ofstream(gFolder / "a.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(gPhoto.data()), static_cast<std::streamsize>(gPhoto.size()));
    std::ofstream(gFolder / photos::PhotoStore::kIndexFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    photos::PhotoStore store(gFolder);
    const auto assets = store.assets();
    if (assets.size() != 1 || assets[0].relativePath != "a.jpg") std::abort();
    (void)store.albums();
    const std::string aside = std::string(photos::PhotoStore::kIndexFileName) + ".foreign-";
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : std::filesystem::directory_iterator(gFolder)) {
        const std::string name = entry.path().filename().string();
        const bool sideFile = name.ends_with("-journal") || name.ends_with("-wal") || name.ends_with("-shm");
        if (name.rfind(aside, 0) != 0 || sideFile) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        if (std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) != input) std::abort();
    }
    return 0;
}
