/*
 * Passes images between screens as JPEG files and clears them away again. The source, edit and
 * beauty writers take a path from the path functions and go through writeImage, which also handles
 * a missing image or a failed write. The home background writers empty the target folder first and
 * then use the same writer. The beauty files are read back by index and leave together when their
 * folder is moved to the trash. The only state is on disk.
 */
#include "foundation/SPXUtility+TempImage.h"

#include <cstdio>

#include "foundation/SPXUtility.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"

namespace SPXUtility {

using platform::foundation::FileManager;
using platform::foundation::log;
using platform::foundation::stringByDeletingLastPathComponent;

namespace {

// Bounds the search for a free name, so a move that fails for some other reason still ends in
// deletion instead of looping.
constexpr int kTrashNameAttempts = 1000;

std::string inCaches(const std::string& relative) {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().caches(),
                                                                relative);
}

// Writes the image as JPEG at quality 1.0 into path, making its folder first. On failure the
// file is removed, so no older image stays readable under the name.
void writeImage(const ImagePtr& image, const std::string& path) {
    FileManager& files = FileManager::defaultManager();
    std::optional<platform::foundation::Data> jpeg;
    if (image) jpeg = platform::graphics::imageJPEGRepresentation(*image, 1.0f);
    platform::foundation::Error error;
    // The steps short-circuit: without JPEG data no folder is made, and without the folder nothing
    // is written. Each failure falls through to the log and the removal below.
    if (jpeg && files.createDirectoryAtPath(stringByDeletingLastPathComponent(path), true, &error) &&
        files.writeDataAtomically(path, *jpeg, &error)) {
        return;
    }
    log("SPXUtility: cannot write the image " + path + (image ? "" : " (no image)"));
    if (files.fileExistsAtPath(path)) (void)files.removeItemAtPath(path);
}

// The whole folder goes, so each path passed here needs a folder of its own; two images sharing
// one would erase each other.
void replaceHomeBackground(const ImagePtr& image, const std::string& path) {
    FileManager& files = FileManager::defaultManager();
    const std::string folder = stringByDeletingLastPathComponent(path);
    if (files.fileExistsAtPath(folder)) (void)files.removeItemAtPath(folder);
    if (image) writeImage(image, path);
}

}  // namespace

std::string createSourceImage(const ImagePtr& image) {
    const std::string path = sourceImageFullPath();
    writeImage(image, path);
    return path;
}

std::string createEditSourceImage(const ImagePtr& image) {
    // The path is asked for once and kept, because the name is time-stamped and a second call
    // could name another file. It is returned even when the write failed, so it may lead to no
    // file.
    const std::string path = editSourceImageFullPath();
    writeImage(image, path);
    return path;
}

void createBeautySourceImage_index(const ImagePtr& image, long index) {
    writeImage(image, beautySourceImageFullPath(index));
}

ImagePtr getBeautyTempImageWithIndex(long index) {
    const std::string path = beautySourceImageFullPath(index);
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(path);
}

void moveTempBeautyImageToTrash() {
    FileManager& files = FileManager::defaultManager();
    // Index 0 only serves to find the folder; that image need not exist.
    const std::string beauty = stringByDeletingLastPathComponent(beautySourceImageFullPath(0));
    if (!files.fileExistsAtPath(beauty)) return;
    const std::string trash = inCaches("tempTrash");
    if (files.createDirectoryAtPath(trash, true)) {
        char stamp[64];
        // Whole seconds only, so two moves within one second produce the same stamp. The second
        // then gets "-1" from the loop below.
        std::snprintf(stamp, sizeof stamp, "beautyTrash%.0f",
                      platform::foundation::Date::now().timeIntervalSinceReferenceDate());
        // A move never lands on an existing item, so a taken name fails and the next is tried.
        for (int attempt = 0; attempt < kTrashNameAttempts; ++attempt) {
            std::string name = stamp;
            if (attempt > 0) name += "-" + std::to_string(attempt);
            if (files.moveItemAtPath_toPath(beauty, platform::foundation::stringByAppendingPathComponent(trash, name))) {
                return;
            }
        }
    }
    // Reached when the trash folder could not be made or every attempt failed. Deleting keeps old
    // beauty images from being read back by index.
    log("SPXUtility: cannot move the beauty images to the trash; deleting them");
    (void)files.removeItemAtPath(beauty);
}

void createHomeBackgroundImage(const ImagePtr& image) { replaceHomeBackground(image, homeBackgroundImageFullPath()); }

void createHomeBackgroundFilteredImage(const ImagePtr& image) {
    replaceHomeBackground(image, homeBackgroundFilteredImageFullPath());
}

void createHomeBackgroundThumbnailImage(const ImagePtr& image) {
    replaceHomeBackground(image, homeBackgroundThumbnailImageFullPath());
}

}  // namespace SPXUtility
