// Small photos made in memory for the photo-library tests: flat or two-coloured JPEGs with the
// metadata a test asks for, a PNG with transparent parts, and helpers to wait for callbacks of
// the library's queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"

namespace snapora::testing::photos {

using platform::foundation::Data;
using platform::foundation::Dictionary;

// The library folder lives in the process's home, so photos one test saves would show up in
// the next. Held as a fixture's first member, this starts and ends every test with an empty
// library folder and the shared library and store made afresh.
class EmptyPhotoLibrary {
public:
    EmptyPhotoLibrary() { empty(); }
    ~EmptyPhotoLibrary() { empty(); }
    EmptyPhotoLibrary(const EmptyPhotoLibrary&) = delete;
    EmptyPhotoLibrary& operator=(const EmptyPhotoLibrary&) = delete;

private:
    static void empty() {
        platform::photos::PhotoLibrary::resetForTesting();
        platform::photos::PhotoStore::resetForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(platform::photos::PhotoStore::defaultRoot(), ignored);
    }
};

// A width x height JPEG, left half red and right half blue (so a turn or crop shows), with the
// properties merged in.
inline Data makeJpeg(int width, int height, const Dictionary& properties = {}) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            bool left = x < width / 2;
            p[0] = left ? 0 : 255;  // B
            p[1] = 0;               // G
            p[2] = left ? 255 : 0;  // R
            p[3] = 255;             // A
        }
    }
    auto bitmap = platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32, pixels);
    Data jpeg = *platform::graphics::JpegCodec::encode(*bitmap, 0.95f);
    if (properties.empty()) return jpeg;
    return *platform::graphics::ImageMetadata::write(jpeg, properties);
}

// A width x height PNG with transparency: the top half clear, the bottom half pure green at half
// alpha.
inline Data makeTransparentPng(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = height / 2; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[1] = 128;  // G, premultiplied
            p[3] = 128;  // A
        }
    }
    auto bitmap = platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32, pixels);
    return *platform::graphics::PngCodec::encode(*bitmap);
}

// "{Exif}" DateTimeOriginal and a "{GPS}" position.
inline Dictionary shotProperties(const std::string& exifDate, double latitude, double longitude) {
    return Dictionary{
        {"{Exif}", Dictionary{{"DateTimeOriginal", exifDate}}},
        {"{GPS}", Dictionary{{"Latitude", latitude < 0 ? -latitude : latitude},
                             {"LatitudeRef", latitude < 0 ? "S" : "N"},
                             {"Longitude", longitude < 0 ? -longitude : longitude},
                             {"LongitudeRef", longitude < 0 ? "W" : "E"}}}};
}

inline void writeBytes(const std::filesystem::path& path, const Data& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

// The regular files below a folder, hidden ones included, relative to it.
inline std::vector<std::string> filesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) names.push_back(it->path().lexically_relative(folder).generic_string());
    }
    return names;
}

// Waits (real time, bounded) for a future a callback fulfils.
template <class T>
std::optional<T> waitFor(std::future<T>& future, double seconds = 10) {
    if (future.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return std::nullopt;
    return future.get();
}

}  // namespace snapora::testing::photos
