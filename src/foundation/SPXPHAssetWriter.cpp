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
#include "platform/graphics/JpegCodec.h"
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

// The tags the phone's image writer puts into every JPEG it writes, where the caller gave none:
// EXIF and FlashPix versions, components and colour space, the TIFF resolution and chroma siting,
// and the GPS version when a place is written; the pixel size it always writes from the image.
platform::foundation::Dictionary completedMetadata(const platform::foundation::Data& photoData,
                                                   platform::foundation::Dictionary metaData) {
    using platform::foundation::Array;
    using platform::foundation::Dictionary;
    using platform::foundation::Value;
    auto info = platform::graphics::JpegCodec::readInfo(photoData.data(), photoData.size());
    if (!info) return metaData;
    auto fill = [&metaData](const char* group, std::initializer_list<std::pair<const char*, Value>> values) {
        Dictionary part;
        if (auto it = metaData.find(group); it != metaData.end() && it->second.asDictionary()) part = *it->second.asDictionary();
        for (const auto& [key, value] : values) part.emplace(key, value);
        metaData[group] = Value(std::move(part));
    };
    fill("{Exif}", {{"ExifVersion", Value(Array{Value(2), Value(2), Value(1)})},
                    {"FlashPixVersion", Value(Array{Value(1), Value(0)})},
                    {"ComponentsConfiguration", Value(Array{Value(1), Value(2), Value(3), Value(0)})},
                    {"ColorSpace", Value(1)}});
    // The pixel size is always the written image's own, as the phone's writer does: a camera's
    // metadata carries the sensor's landscape size even when the photo was turned upright.
    {
        Dictionary exif = *metaData["{Exif}"].asDictionary();
        exif["PixelXDimension"] = Value(info->width);
        exif["PixelYDimension"] = Value(info->height);
        metaData["{Exif}"] = Value(std::move(exif));
    }
    fill("{TIFF}", {{"XResolution", Value(72.0)}, {"YResolution", Value(72.0)}, {"ResolutionUnit", Value(2)},
                    {"YCbCrPositioning", Value(1)}});
    if (metaData.count("{GPS}")) fill("{GPS}", {{"GPSVersion", Value(Array{Value(2), Value(2), Value(0), Value(0)})}});
    return metaData;
}

// The photo with the metadata merged in. JPEG and PNG data keep their encoded pixels (no second
// compression, quality 1.0 stays 1.0); other types are re-encoded in their own type. nullopt for
// data that is no decodable image.
std::optional<platform::foundation::Data> encodeWithMetadata(const platform::foundation::Data& photoData,
                                                             const platform::foundation::Dictionary& metaData) {
    if (auto merged = platform::graphics::ImageMetadata::write(photoData, completedMetadata(photoData, metaData)))
        return merged;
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
// written (nothing is left behind then). The file is not flushed to the disk: it lives only until
// the library has taken its own flushed copy, and one the library refuses is flushed then.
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
        if (!files.writeDataAtomically(path, {}, nullptr, FileManager::Durability::Deferred)) return std::nullopt;
    }
    if (!files.writeDataAtomically(path, data, nullptr, FileManager::Durability::Deferred)) {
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
                FileManager::defaultManager().syncFileSystemAtPath(path);
            }
            if (completion) completion(*identifier, error);
        });
}
