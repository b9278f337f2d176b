#include "foundation/SPXPHAssetWriter.h"

#include <mutex>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/ImageDestination.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/PhotoLibrary.h"

namespace {

using platform::foundation::FileManager;

// The staging names' time stamp, made once for the process (device locale and time zone).
const platform::foundation::DateFormatter& stagingFormatter() {
    static const auto* formatter = [] {
        auto* f = new platform::foundation::DateFormatter();
        f->setDateFormat("yyyyMMddHHmmss");
        return f;
    }();
    return *formatter;
}

// The photo with the metadata merged in. JPEG and PNG data keep their encoded pixels (no second
// compression, quality 1.0 stays 1.0); other types are re-encoded in their own type. nullopt for
// data that is no decodable image.
std::optional<platform::foundation::Data> encodeWithMetadata(const platform::foundation::Data& photoData,
                                                             const platform::foundation::Dictionary& metaData) {
    if (auto merged = platform::graphics::ImageMetadata::write(photoData, metaData)) return merged;
    auto source = platform::graphics::ImageSource::createWithData(photoData);
    if (!source) return std::nullopt;
    auto destination = platform::graphics::ImageDestination::createWithData(source->type(), 1);
    if (!destination) return std::nullopt;
    destination->addImageFromSource(*source, 0, metaData);
    if (!destination->finalize()) return std::nullopt;
    return destination->data();
}

// Writes the data under a "velmo<time>.JPG" name nobody holds; the name is reserved under a
// lock, so two saves within one second never pick the same file. nullopt when it cannot be
// written (nothing is left behind then).
std::optional<std::string> stageFile(const std::string& folder, const platform::foundation::Data& data) {
    static std::mutex reserveMutex;
    const FileManager& files = FileManager::defaultManager();
    std::string path;
    {
        std::lock_guard lock(reserveMutex);
        std::string stamp = stagingFormatter().stringFromDate(platform::foundation::Date::now());
        for (int n = 0;; ++n) {
            path = folder + "/velmo" + stamp + (n == 0 ? "" : "-" + std::to_string(n)) + ".JPG";
            if (!files.fileExistsAtPath(path)) break;
        }
        if (!files.createFileAtPath(path, nullptr)) return std::nullopt;
    }
    if (!files.writeDataAtomically(path, data)) {
        files.removeItemAtPath(path);
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::string SPXPHAssetWriter::stagingFolder() {
    return platform::foundation::Sandbox::current().caches() + "/velmo";
}

void SPXPHAssetWriter::savePhotoData_metaData_photoKey_completion(const Data& photoData,
                                                                  const std::optional<Dictionary>& metaData,
                                                                  const std::optional<std::string>&,
                                                                  Completion completion) {
    auto library = platform::photos::PhotoLibrary::sharedPhotoLibrary();
    // Failures before the library is asked still complete on the library's queue.
    auto failOnLibraryQueue = [&](Error error) {
        library->queue()->async([completion, error] {
            if (completion) completion(std::nullopt, error);
        });
    };

    auto encoded = encodeWithMetadata(photoData, metaData.value_or(Dictionary{}));
    if (!encoded) {
        failOnLibraryQueue(Error(platform::photos::kPhotosErrorDomain, platform::photos::kPhotosErrorInvalidResource,
                                 Dictionary{{platform::foundation::kLocalizedDescriptionKey,
                                             "The photo data is not an image that can be saved."}}));
        return;
    }

    std::string folder = stagingFolder();
    FileManager::defaultManager().createDirectoryAtPath(folder, false);
    auto staged = stageFile(folder, *encoded);
    if (!staged) {
        platform::foundation::log("SPXPHAssetWriter: cannot write the photo to stage it in " + folder);
        failOnLibraryQueue(Error(platform::foundation::kCocoaErrorDomain, platform::foundation::kFileWriteUnknownError));
        return;
    }

    // The change block finds the identifier; the completion handler, which the library runs
    // after it on the same queue, passes it on.
    auto identifier = std::make_shared<std::optional<std::string>>();
    std::weak_ptr<platform::foundation::Object> weakSelf = weak_from_this();
    auto url = platform::foundation::URL::fileURLWithPath(*staged);
    library->performChanges_completionHandler(
        [identifier, weakSelf, url] {
            auto request = platform::photos::AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(url);
            if (request) *identifier = request->placeholderForCreatedAsset()->localIdentifier();
            tellDelegate(weakSelf, *identifier);
        },
        [identifier, path = *staged, completion = std::move(completion)](bool success, const std::optional<Error>& error) {
            if (success) {
                FileManager::defaultManager().removeItemAtPath(path);
            } else {
                platform::foundation::log("SPXPHAssetWriter: the photo library refused " + path + "; it is kept");
            }
            if (completion) completion(*identifier, error);
        });
}
