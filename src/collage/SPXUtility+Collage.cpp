/*
 * Stores collage backgrounds as JPEG files under Documents and loads them again. Savers and
 * loaders build their paths through the same helpers, so a picture saved for a mode or a number is
 * found again with the same argument. Saving and loading go through writeImage and readImage, and
 * a failed save gives the caller no result. The numbered copies share one folder, which is retired
 * whole by a single move into the caches directory.
 */
#include "collage/SPXUtility+Collage.h"

#include <cstdio>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"

namespace SPXUtility {

using platform::foundation::FileManager;
using platform::foundation::stringByAppendingPathComponent;

namespace {

constexpr int kTrashNameAttempts = 1000;

std::string inDocuments(const std::string& relative) {
    return stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(), relative);
}

std::string backgroundPath(bool isFree) {
    return inDocuments(std::string("CollageBackground/") + (isFree ? "CollageFreeBG.dat" : "CollageGridBG.dat"));
}

// The folder is made first (its parent, Documents, exists); the old file stays on failure.
void writeImage(const ImagePtr& image, const std::string& folder, const std::string& path) {
    if (!image) return;
    const auto jpeg = platform::graphics::imageJPEGRepresentation(*image, 1.0f);
    if (!jpeg) return;
    FileManager& files = FileManager::defaultManager();
    platform::foundation::Error error;
    // A failed call counts as a failure only when the folder is also absent afterwards, so a
    // folder left by an earlier save does not stop the write.
    if (!files.createDirectoryAtPath(folder, false, &error) && !files.fileExistsAtPath(folder)) {
        platform::foundation::log("SPXUtility: cannot make the folder " + folder);
        return;
    }
    if (!files.writeDataAtomically(path, *jpeg, &error))
        platform::foundation::log("SPXUtility: cannot write the image " + path);
}

ImagePtr readImage(const std::string& path) {
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(path);
}

}  // namespace

void createCollageBackgroundImage_isFreeType(const ImagePtr& image, bool isFree) {
    writeImage(image, inDocuments("CollageBackground"), backgroundPath(isFree));
}

ImagePtr getCollageBackgroundImageForFreeType(bool isFree) { return readImage(backgroundPath(isFree)); }

std::string collageBackgroundImageFullPath(std::uint32_t number) {
    return inDocuments("collageTemp/collageTempImage" + std::to_string(number) + ".dat");
}

void createCollageBackgroundImage_index(const ImagePtr& image, std::uint32_t number) {
    writeImage(image, inDocuments("collageTemp"), collageBackgroundImageFullPath(number));
}

ImagePtr getCollageBackgroundTempImageWithIndex(std::uint32_t number) {
    return readImage(collageBackgroundImageFullPath(number));
}

void moveTempCollageBackgroundImageToTrash() {
    FileManager& files = FileManager::defaultManager();
    const std::string temp = inDocuments("collageTemp");
    if (!files.fileExistsAtPath(temp)) return;
    const std::string trash =
        stringByAppendingPathComponent(platform::foundation::Sandbox::current().caches(), "tempTrash");
    // If the trash folder cannot be made, the numbered copies stay where they are and can still be
    // read by number.
    if (!files.createDirectoryAtPath(trash, true)) return;
    char stamp[64];
    // The stamp has whole seconds, so two moves within one second get the same name. The loop then
    // tries collageTrash<seconds>, the same with "-1", and so on up to "-999" before it gives up.
    std::snprintf(stamp, sizeof stamp, "collageTrash%.0f",
                  platform::foundation::Date::now().timeIntervalSinceReferenceDate());
    // A move never lands on an existing item: a taken name fails and the next is tried.
    for (int attempt = 0; attempt < kTrashNameAttempts; ++attempt) {
        std::string name = stamp;
        if (attempt > 0) name += "-" + std::to_string(attempt);
        if (files.moveItemAtPath_toPath(temp, stringByAppendingPathComponent(trash, name))) return;
    }
    platform::foundation::log("SPXUtility: cannot move the collage backgrounds to the trash");
}

}  // namespace SPXUtility
