/*
 * Gives the stamp histories their shared file steps: a folder per user, archives that read as
 * empty when they are missing or damaged, id lists written as numbers, and square thumbnails
 * encoded as PNG. The functions keep no state of their own, so locking is left to the history that
 * calls them.
 */
#include "catalogue/SPXHistoryFiles.h"

#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::FileManager;
using platform::foundation::Value;

namespace SPXHistoryFiles {

namespace {
constexpr float kThumbnailSide = 110;
}  // namespace

std::string join(const std::string& folder, const std::string& name) {
    return platform::foundation::stringByAppendingPathComponent(folder, name);
}

std::string userFolder(const std::string& kind, const std::string& userHash) {
    const std::string folder = join(platform::foundation::Sandbox::current().applicationSupport(), "snapora/" + kind + "/" + userHash);
    // The result of the creation is not looked at; the path is answered either way, and a folder
    // that could not be made shows up later as failing writes.
    FileManager::defaultManager().createDirectoryAtPath(folder, true);
    return folder;
}

Value readArchive(const std::string& path, const char* owner) {
    // A missing file is the normal case for a new user and is not logged, unlike an unreadable
    // one.
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return Value();
    auto value = platform::foundation::KeyedUnarchiver::unarchiveValueWithFile(path);
    if (!value) {
        platform::foundation::log(std::string(owner) + ": unreadable " + path + " read as empty");
        return Value();
    }
    return *value;
}

void writeIdArchive(const std::vector<std::int64_t>& ids, const std::string& path) {
    platform::foundation::Array array;
    // The explicit cast picks one integer type for the value, whatever std::int64_t is on the
    // platform.
    for (auto id : ids) array.emplace_back(static_cast<long long>(id));
    platform::foundation::KeyedArchiver::archiveRootObject_toFile(Value(std::move(array)), path);
}

std::optional<platform::foundation::Data> thumbnailPNG(const std::shared_ptr<platform::graphics::Image>& image) {
    auto thumbnail = UIImageSPXAdditions::resizedImageWithContentMode_bounds_interpolationQuality(
        image, UIImageSPXAdditions::ContentModeScaleAspectFill, {kThumbnailSide, kThumbnailSide},
        platform::graphics::InterpolationQuality::High);
    if (!thumbnail) return std::nullopt;
    return platform::graphics::imagePNGRepresentation(*thumbnail);
}

}  // namespace SPXHistoryFiles
