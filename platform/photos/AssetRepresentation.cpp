/*
 * Gives access to one asset's file: its bytes, metadata and decoded bitmaps. Size, dimensions and
 * orientation come from the record handed over at construction, while the rest is read from the
 * file on each call, so the two can differ once the file changes.
 */
#include "platform/photos/AssetRepresentation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/ImageManager.h"

namespace platform::photos {

using foundation::Dictionary;
using foundation::Error;
using foundation::FileManager;

AssetRepresentation::AssetRepresentation(std::filesystem::path file, AssetRecord record, foundation::URL url)
    : file_(std::move(file)), record_(std::move(record)), url_(std::move(url)) {}

std::size_t AssetRepresentation::getBytes_fromOffset_length_error(std::uint8_t* buffer, long long offset,
                                                                  std::size_t length, Error* error) const {
    // The range is checked against the recorded size before the file is opened; a refused range
    // leaves *error untouched.
    if (!buffer || length == 0 || offset < 0 || offset >= size()) return 0;
    int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = FileManager::errorForErrno(errno, file_.string(), FileManager::Access::Read);
        return 0;
    }
    std::size_t done = 0;
    int failure = 0;
    // pread may deliver less than asked, so each round goes on at offset + done. An interrupted
    // call is repeated; 0 means the end of the file.
    while (done < length) {
        ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Saved at once, as close may overwrite errno.
        if (n < 0) failure = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Fewer bytes than the representation holds there: the file failed or changed under us.
    bool shortRead = done < length && offset + static_cast<long long>(done) < size();
    // With a recorded size of 1000, asking for 200 bytes at 900 gives 100 and no error. If the
    // file now ends at 950, only 50 arrive and EIO is reported.
    if ((failure || shortRead) && error) {
        *error = FileManager::errorForErrno(failure ? failure : EIO, file_.string(), FileManager::Access::Read);
    }
    return done;
}

graphics::Size AssetRepresentation::dimensions() const {
    return graphics::Size{static_cast<graphics::CGFloat>(record_.storedWidth),
                          static_cast<graphics::CGFloat>(record_.storedHeight)};
}

graphics::ImageOrientation AssetRepresentation::orientation() const {
    return graphics::imageOrientationFromExif(record_.exifOrientation);
}

Dictionary AssetRepresentation::metadata() const {
    // Unreadable properties become an empty dictionary, so the sidecar's text is still delivered.
    Dictionary result = graphics::ImageMetadata::readFile(file_).value_or(Dictionary{});
    std::filesystem::path sidecar = file_;
    // Appends to the full name: a.jpg gives a.jpg.xmp, not a.xmp.
    sidecar += ".xmp";
    if (auto xmp = FileManager::defaultManager().contentsAtPath(sidecar.string())) {
        result[kAdjustmentXMPKey] = std::string(xmp->begin(), xmp->end());
    }
    return result;
}

std::shared_ptr<graphics::Bitmap> AssetRepresentation::fullResolutionImage() const {
    auto source = graphics::ImageSource::createWithFile(file_);
    return source ? source->createImage(0) : nullptr;
}

std::shared_ptr<graphics::Bitmap> AssetRepresentation::fullScreenImage() const {
    auto source = graphics::ImageSource::createWithFile(file_);
    if (!source) return nullptr;
    auto profile = foundation::DeviceProfile::current();
    // Points times scale gives pixels: 320 by 480 at scale 2 is 640 by 960.
    graphics::Size screen{profile.screenWidth * profile.screenScale, profile.screenHeight * profile.screenScale};
    int limit = ImageManager::pixelLimitForTarget(record_.pixelWidth(), record_.pixelHeight(), screen,
                                                  ImageContentMode::AspectFit);
    return source->createThumbnail(0, {limit, true});
}

}  // namespace platform::photos
