#include "platform/capture/PhotoFrameSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/capture/CaptureError.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageSource.h"

namespace platform::capture {

namespace {

bool hasPhotoExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

// The file's bytes when they start like a JPEG or PNG file (no decoder is asked, so nothing is
// logged for files that are plainly no photo).
std::optional<foundation::Data> readPhotoBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    foundation::Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    const bool jpeg = data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const bool png = data.size() > 8 && std::equal(std::begin(kPng), std::end(kPng), data.begin());
    if (!jpeg && !png) return std::nullopt;
    return data;
}

std::shared_ptr<graphics::Bitmap> decodeUpright(const foundation::Data& data, int maxPixelSize) {
    auto source = graphics::ImageSource::createWithData(data);
    if (!source) return nullptr;
    return source->createThumbnail(0, {maxPixelSize, true});
}

}  // namespace

PhotoFrameSource::PhotoFrameSource(std::filesystem::path path, double secondsPerPhoto)
    : path_(std::move(path)), secondsPerPhoto_(secondsPerPhoto > 0 ? secondsPerPhoto : 2.0) {}

std::vector<std::filesystem::path> PhotoFrameSource::photos() const {
    std::lock_guard lock(mutex_);
    std::vector<std::filesystem::path> result;
    for (const auto& photo : photos_) result.push_back(photo.path);
    return result;
}

// A small decode proves the photo readable and gives its upright shape.
std::optional<PhotoFrameSource::Photo> PhotoFrameSource::inspect(const std::filesystem::path& file) const {
    auto data = readPhotoBytes(file);
    if (!data) return std::nullopt;
    auto thumbnail = decodeUpright(*data, 64);
    if (!thumbnail) return std::nullopt;
    return Photo{file, static_cast<double>(thumbnail->width()) / thumbnail->height()};
}

std::optional<foundation::Error> PhotoFrameSource::prepare() {
    std::error_code ec;
    std::vector<Photo> found;
    if (std::filesystem::is_directory(path_, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
            if (entry.is_regular_file(ec) && hasPhotoExtension(entry.path())) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            if (auto photo = inspect(file)) {
                found.push_back(*photo);
            } else {
                foundation::log("PhotoFrameSource: skipping " + file.string() + ": not a readable JPEG or PNG photo");
            }
        }
        if (found.empty()) {
            return captureError(kAVErrorDeviceNotConnected, "No readable photo in the folder " + path_.string());
        }
    } else if (std::filesystem::exists(path_, ec)) {
        auto photo = inspect(path_);
        if (!photo) return captureError(kAVErrorDeviceNotConnected, path_.string() + " is not a readable JPEG or PNG photo");
        found.push_back(*photo);
    } else {
        return captureError(kAVErrorDeviceNotConnected, "No photo or folder at " + path_.string());
    }
    std::lock_guard lock(mutex_);
    photos_ = std::move(found);
    prepared_ = true;
    lastFrame_ = nullptr;
    return std::nullopt;
}

// The photo scaled to cover width x height, cropped to its centre.
std::shared_ptr<const graphics::Bitmap> PhotoFrameSource::draw(const Photo& photo, int width, int height) const {
    const double coverHeight = std::max<double>(height, width / photo.aspect);
    const int scaledW = std::max(width, static_cast<int>(std::ceil(coverHeight * photo.aspect)));
    const int scaledH = std::max(height, static_cast<int>(std::ceil(coverHeight)));
    auto data = readPhotoBytes(photo.path);
    if (!data) return nullptr;
    auto decoded = decodeUpright(*data, std::max(scaledW, scaledH));
    if (!decoded) return nullptr;
    auto scaled = graphics::resizeBitmap(*decoded, scaledW, scaledH);
    if (!scaled) return nullptr;
    return scaled->croppedToRect(graphics::Rect((scaledW - width) / 2, (scaledH - height) / 2, width, height));
}

std::shared_ptr<const graphics::Bitmap> PhotoFrameSource::renderScene(double sceneTime, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_lock lock(mutex_);
    if (!prepared_) {
        lock.unlock();
        if (auto error = prepare()) return nullptr;
        lock.lock();
    }
    while (!photos_.empty()) {
        const auto slot = static_cast<std::size_t>(std::max(0.0, std::floor(sceneTime / secondsPerPhoto_)));
        const std::size_t index = slot % photos_.size();
        const std::tuple<std::size_t, int, int> key{index, width, height};
        if (key == lastKey_ && lastFrame_) return lastFrame_;
        const Photo photo = photos_[index];
        lock.unlock();
        auto frame = draw(photo, width, height);
        lock.lock();
        if (frame) {
            lastKey_ = key;
            lastFrame_ = frame;
            return frame;
        }
        foundation::log("PhotoFrameSource: dropping " + photo.path.string() + ": it no longer decodes");
        std::erase_if(photos_, [&](const Photo& p) { return p.path == photo.path; });
        lastFrame_ = nullptr;
    }
    return nullptr;
}

}  // namespace platform::capture
