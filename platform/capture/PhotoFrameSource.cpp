/*
 * Turns one photo or a folder of photos into camera scenes and reports the faces in them.
 * prepare() builds the list of readable photos, renderScene picks one by time and draws it, and
 * facesAt picks by the same rule and maps the photo's faces through the same crop. The list, the
 * last frame with its key and the face cache are shared under one mutex, which is released around
 * file reading, decoding and detection. Slot arithmetic and crop offsets appear in both the
 * drawing and the face path and have to stay equal.
 */
#include "platform/capture/PhotoFrameSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/capture/CaptureError.h"
#include "platform/capture/FaceDetector.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageSource.h"

namespace platform::capture {

namespace {

bool hasPhotoExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative char values, which
    // bytes of non-ASCII names can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

// The file's bytes when they start like a JPEG or PNG file (no decoder is asked, so nothing is
// logged for files that are plainly no photo).
std::optional<foundation::Data> readPhotoBytes(const std::filesystem::path& file) {
    auto read = graphics::ImageSource::readImageFile(file, "PhotoFrameSource");
    if (!read) return std::nullopt;
    foundation::Data data = std::move(*read);
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    // The size test comes first, so that an empty or tiny file is rejected before its bytes are
    // indexed.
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

// The size a photo of the given aspect is scaled to so that it covers width x height; the frame is
// the centre of it, offset by half the excess (whole pixels, as the crop takes them).
void coverSize(double aspect, int width, int height, int& scaledW, int& scaledH) {
    // The larger of the two candidate heights covers both sides. A photo of aspect 1.5 for a 1080
    // x 1920 frame needs 720 rows for the width but 1920 for the height, so it is scaled to 2880 x
    // 1920 and 900 columns are cut on each side.
    const double coverHeight = std::max<double>(height, width / aspect);
    // Rounding up, with the frame's side as the lower limit, keeps the crop inside the scaled
    // photo despite floating-point error.
    scaledW = std::max(width, static_cast<int>(std::ceil(coverHeight * aspect)));
    scaledH = std::max(height, static_cast<int>(std::ceil(coverHeight)));
}

// The largest side a photo is decoded at for face detection: enough for faces of 24 pixels in
// frames of the usual presets, small enough to detect in a fraction of a second.
constexpr int kDetectionPixelSize = 1024;

}  // namespace

// Zero, negative and NaN durations all fail the comparison and become 2 seconds, so the slot
// division never divides by zero.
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

// Collects into a local list and takes the lock only at the end: readers aren't held up by the
// decoding, and a failed call leaves the earlier photos in place.
std::optional<foundation::Error> PhotoFrameSource::prepare() {
    std::error_code ec;
    std::vector<Photo> found;
    if (std::filesystem::is_directory(path_, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
            if (entry.is_regular_file(ec) && hasPhotoExtension(entry.path())) files.push_back(entry.path());
        }
        // Directory iteration has no defined order; sorting makes the showing order repeatable.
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
    // The cached frame is keyed by index, which may now mean another photo. lastKey_ stays, so
    // facesAt still knows the last frame size.
    lastFrame_ = nullptr;
    // Faces are cached by path, and the file behind a path may have changed since the last search.
    faces_.clear();
    return std::nullopt;
}

// The photo scaled to cover width x height, cropped to its centre.
std::shared_ptr<const graphics::Bitmap> PhotoFrameSource::draw(const Photo& photo, int width, int height) const {
    int scaledW = 0, scaledH = 0;
    coverSize(photo.aspect, width, height, scaledW, scaledH);
    auto data = readPhotoBytes(photo.path);
    if (!data) return nullptr;
    // Decoding is limited to the larger side needed, which spares the full-size decode; the resize
    // below then sets the exact size.
    auto decoded = decodeUpright(*data, std::max(scaledW, scaledH));
    if (!decoded) return nullptr;
    auto scaled = graphics::resizeBitmap(*decoded, scaledW, scaledH);
    if (!scaled) return nullptr;
    // Integer division drops the half pixel of an odd excess; facesAt computes its offsets the
    // same way.
    return scaled->croppedToRect(graphics::Rect((scaledW - width) / 2, (scaledH - height) / 2, width, height));
}

std::shared_ptr<const graphics::Bitmap> PhotoFrameSource::renderScene(double sceneTime, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_lock lock(mutex_);
    if (!prepared_) {
        // prepare() locks the same non-recursive mutex, so holding it here would deadlock.
        lock.unlock();
        if (auto error = prepare()) return nullptr;
        lock.lock();
    }
    // Each failed draw removes its photo and the slot is worked out again on the shorter list, so
    // the loop ends with a frame or an empty list.
    while (!photos_.empty()) {
        // With 2 seconds per photo, time 5.3 falls in slot 2, which for two photos is index 0
        // again. Times before zero show the first photo.
        const auto slot = static_cast<std::size_t>(std::max(0.0, std::floor(sceneTime / secondsPerPhoto_)));
        const std::size_t index = slot % photos_.size();
        const std::tuple<std::size_t, int, int> key{index, width, height};
        if (key == lastKey_ && lastFrame_) return lastFrame_;
        // A copy, because photos_ can change once the lock is released for drawing.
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
        // Removal goes by path, not index, since another thread may have altered the list during
        // the draw.
        std::erase_if(photos_, [&](const Photo& p) { return p.path == photo.path; });
        lastFrame_ = nullptr;
    }
    return nullptr;
}

// The faces of one photo, found once: normalised to the upright photo; nullopt when no detector
// is available (then the source knows nothing of faces).
std::optional<std::vector<FaceRecord>> PhotoFrameSource::photoFaces(const std::filesystem::path& file) const {
    {
        std::lock_guard lock(mutex_);
        if (auto it = faces_.find(file); it != faces_.end()) return it->second;
    }
    auto& detector = FaceDetector::shared();
    // This result isn't cached, so the detector is asked again next time.
    if (!detector.isAvailable()) return std::nullopt;
    std::vector<FaceRecord> found;
    auto data = readPhotoBytes(file);
    auto decoded = data ? decodeUpright(*data, kDetectionPixelSize) : nullptr;
    if (decoded) {
        const auto w = static_cast<graphics::CGFloat>(decoded->width());
        const auto h = static_cast<graphics::CGFloat>(decoded->height());
        int id = 1;
        for (const auto& face : detector.detectFaces(*decoded)) {
            FaceRecord record;
            record.faceID = id++;
            // Dividing by the decoded size makes the bounds independent of the detection scale, so
            // they fit whatever size a frame is drawn at.
            record.bounds = graphics::Rect(face.bounds.origin.x / w, face.bounds.origin.y / h, face.bounds.size.width / w,
                                           face.bounds.size.height / h);
            record.rollAngle = face.rollAngle;
            found.push_back(record);
        }
    } else {
        foundation::log("PhotoFrameSource: " + file.string() + " could not be decoded to look for faces");
    }
    std::lock_guard lock(mutex_);
    // A photo that could not be decoded is stored with an empty list too, so it isn't read again
    // until prepare() clears the cache.
    faces_[file] = found;
    return found;
}

std::optional<std::vector<FaceRecord>> PhotoFrameSource::facesAt(double sceneTime) const {
    Photo photo;
    std::size_t index = 0;
    int width = 0, height = 0;
    {
        // This lock must end before photoFaces is called, which takes the same mutex.
        std::lock_guard lock(mutex_);
        if (photos_.empty()) return std::nullopt;
        const auto slot = static_cast<std::size_t>(std::max(0.0, std::floor(sceneTime / secondsPerPhoto_)));
        index = slot % photos_.size();
        photo = photos_[index];
        // The crop of the frames drawn last; before any frame, the whole photo.
        if (std::get<1>(lastKey_) > 0 && std::get<2>(lastKey_) > 0) {
            width = std::get<1>(lastKey_);
            height = std::get<2>(lastKey_);
        }
    }
    auto faces = photoFaces(photo.path);
    if (!faces) return std::nullopt;
    if (width <= 0 || height <= 0) {
        height = 1000;
        width = std::max(1, static_cast<int>(std::lround(1000 * photo.aspect)));
    }
    int scaledW = 0, scaledH = 0;
    coverSize(photo.aspect, width, height, scaledW, scaledH);
    // The divisions are between ints on purpose, to match the whole-pixel crop in draw.
    const double offsetX = (scaledW - width) / 2, offsetY = (scaledH - height) / 2;

    // Each face through the crop: kept when its centre lies in the frame, clipped to it.
    std::vector<FaceRecord> result;
    for (const auto& face : *faces) {
        // With the photo scaled to 2880 wide and a 1080 wide frame, offset 900, a face at x 0.5
        // starts at (1440 - 900) / 1080 = 0.5, while one at 0.2 starts at -0.3.
        const double x0 = (face.bounds.origin.x * scaledW - offsetX) / width;
        const double y0 = (face.bounds.origin.y * scaledH - offsetY) / height;
        const double x1 = x0 + face.bounds.size.width * scaledW / width;
        const double y1 = y0 + face.bounds.size.height * scaledH / height;
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        if (cx < 0 || cx >= 1 || cy < 0 || cy >= 1) continue;
        const double left = std::max(0.0, x0), top = std::max(0.0, y0);
        const double right = std::min(1.0, x1), bottom = std::min(1.0, y1);
        FaceRecord record = face;
        // Identifiers within a photo start at 1, so steps of 64 keep photos apart for up to 64
        // faces each: face 3 of index 2 becomes 131.
        record.faceID = static_cast<int>(index) * 64 + face.faceID;
        record.bounds = graphics::Rect(static_cast<graphics::CGFloat>(left), static_cast<graphics::CGFloat>(top),
                                       static_cast<graphics::CGFloat>(right - left),
                                       static_cast<graphics::CGFloat>(bottom - top));
        result.push_back(record);
    }
    return result;
}

}  // namespace platform::capture
