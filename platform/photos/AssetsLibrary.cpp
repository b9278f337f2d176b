/*
 * Serves an older assets-library interface from a PhotoStore. Each request copies the store
 * pointer, moves its callbacks into a block on the store's queue and checks access there before it
 * touches a record. A write then merges the metadata, imports the bytes and hands back a URL whose
 * id assetForURL can later parse and look up. Listing groups and finding a group by URL both build
 * their groups from one snapshot of the store. Change notices take a separate path, through an
 * observer that the library owns and the store calls.
 */
#include "platform/photos/AssetsLibrary.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

using foundation::Data;
using foundation::Dictionary;
using foundation::Error;

namespace {

constexpr const char* kURLScheme = "assets-library";

// The underlying error is kept as a plain dictionary of its domain and code; the rest of its user
// info is not carried over, so a caller that wants its text must pass that as the description, as
// writeError does.
Error assetsLibraryError(std::int64_t code, const std::string& description, const Error* underlying = nullptr) {
    Dictionary info{{foundation::kLocalizedDescriptionKey, description}};
    if (underlying) {
        info.emplace(foundation::kUnderlyingErrorKey, Dictionary{{"domain", underlying->domain}, {"code", underlying->code}});
    }
    return Error(kAssetsLibraryErrorDomain, code, std::move(info));
}

// Asks the user when undecided; the refusal as this interface reports it otherwise.
std::optional<Error> accessCheck() {
    // The request must come before the status is read, so that the switch judges the status as it
    // stands after asking.
    foundation::DeviceProfile::requestPhotoLibraryAccess();
    switch (PhotoLibrary::authorizationStatus()) {
    case AuthorizationStatus::Authorized:
        return std::nullopt;
    case AuthorizationStatus::Restricted:
        return assetsLibraryError(kAssetsLibraryAccessGloballyDeniedError, "Access to the photo library is restricted.");
    // Any status other than the two above counts as a refusal, one that is still undecided
    // included, so only Authorized lets a request go on.
    default:
        return assetsLibraryError(kAssetsLibraryAccessUserDeniedError, "The user denied access to the photo library.");
    }
}

// A failure of the library's store in this interface's codes.
Error writeError(const Error& underlying) {
    std::int64_t code = kAssetsLibraryWriteFailedError;
    // Domain and code are tested together because a code has meaning only within its domain. The
    // out-of-space code under the Cocoa domain becomes -3305, but the same number under another
    // domain stays at the general -3300.
    if (underlying.domain == kPhotosErrorDomain && underlying.code == kPhotosErrorInvalidResource) {
        code = kAssetsLibraryWriteInvalidDataError;
    } else if (underlying.domain == foundation::kCocoaErrorDomain && underlying.code == foundation::kFileWriteOutOfSpaceError) {
        code = kAssetsLibraryWriteDiskSpaceError;
    }
    return assetsLibraryError(code, underlying.localizedDescription(), &underlying);
}

// Each type bit is tested on its own, and the result order is fixed: camera roll, photo stream,
// albums. For example, types 18 (16 + 2) gives the camera roll and then the albums. The bits 1, 4
// and 8 add nothing, so a mask of only those gives an empty list.
std::vector<std::shared_ptr<AssetsGroup>> groupsOfTypes(const std::shared_ptr<PhotoStore>& store, unsigned types) {
    std::vector<std::shared_ptr<AssetsGroup>> groups;
    // One state of the library for every group; an album's records through its index, so the
    // groups cost the library once, not once an album.
    const auto state = store->snapshot();
    // The index holds positions in state->assets, so both must come from the same snapshot. An
    // album without an index entry gives an empty list, and its group is still made.
    const auto recordsOf = [&](const AlbumRecord& album) {
        std::vector<AssetRecord> inAlbum;
        if (const auto* places = state->assetsOfAlbum(album.localIdentifier)) {
            inAlbum.reserve(places->size());
            for (std::size_t i : *places) inAlbum.push_back(state->assets[i]);
        }
        return inAlbum;
    };
    if (types & kAssetsGroupSavedPhotos) {
        // This group takes the full asset list, so a photo that is in an album shows up here as
        // well. It is made even when the library holds no assets.
        groups.push_back(std::make_shared<AssetsGroup>(store, kAssetsGroupSavedPhotos,
                                                       AssetCollection::kCameraRollIdentifier, "Camera Roll", state->assets));
    }
    // The top-level folder "My Photo Stream" stands for the photo stream (type 32), not an album.
    if (types & kAssetsGroupPhotoStream) {
        for (const auto& album : state->albums) {
            // The whole relative path is compared, so a folder of this name inside another folder
            // does not match and counts as an ordinary album.
            if (album.relativePath != kPhotoStreamFolderName) continue;
            groups.push_back(std::make_shared<AssetsGroup>(store, kAssetsGroupPhotoStream, album.localIdentifier, album.title,
                                                           recordsOf(album)));
        }
    }
    if (types & kAssetsGroupAlbum) {
        for (const auto& album : state->albums) {
            // The exact opposite of the test above, so with both bits set no album is listed under
            // two types.
            if (album.relativePath == kPhotoStreamFolderName) continue;
            groups.push_back(std::make_shared<AssetsGroup>(store, kAssetsGroupAlbum, album.localIdentifier, album.title,
                                                           recordsOf(album)));
        }
    }
    return groups;
}

}  // namespace

// The cast passes the enum's numbers straight through, so AuthorizationStatus must keep the values
// 0 to 3 that callers of this interface expect. Unlike accessCheck, this does not ask the user.
int AssetsLibrary::authorizationStatus() { return static_cast<int>(PhotoLibrary::authorizationStatus()); }

AssetsLibrary::AssetsLibrary() : AssetsLibrary(PhotoLibrary::sharedPhotoLibrary()->store()) {}

AssetsLibrary::AssetsLibrary(std::shared_ptr<PhotoStore> store) : store_(std::move(store)) {}

// Every path ends in one call of finish, so the completion runs once whether access, the merge or
// the import fails or all succeed.
void AssetsLibrary::writeImageDataToSavedPhotosAlbum_metadata_completionBlock(Data imageData,
                                                                              std::optional<Dictionary> metadata,
                                                                              WriteCompletion completionBlock) {
    auto store = store_;
    // The block holds the store itself and not this object, so a write still completes if the
    // library object is gone by then. It is mutable so that the image bytes can be moved on
    // instead of copied.
    store->queue()->async([store, data = std::move(imageData), metadata = std::move(metadata),
                           completion = std::move(completionBlock)]() mutable {
        auto finish = [&](const std::optional<foundation::URL>& url, const std::optional<Error>& error) {
            if (completion) completion(url, error);
        };
        if (auto denied = accessCheck()) {
            foundation::log("Assets library: a write was refused: " + denied->localizedDescription());
            return finish(std::nullopt, denied);
        }
        // Without metadata the bytes skip this format check and go to the import as they are; a
        // refusal there as an invalid resource becomes -3302 in writeError.
        if (metadata && !metadata->empty()) {
            bool isImage = graphics::JpegCodec::looksLikeJpeg(data.data(), data.size()) ||
                           graphics::PngCodec::looksLikePng(data.data(), data.size());
            if (!isImage) foundation::log("Assets library: the data to write is not a JPEG or PNG image");
            auto merged = isImage ? graphics::ImageMetadata::write(data, *metadata) : std::nullopt;
            // A failed merge ends the write before the import, so a photo is not stored without
            // the metadata it was given.
            if (!merged) {
                return finish(std::nullopt, assetsLibraryError(kAssetsLibraryWriteInvalidDataError,
                                                               "The image data or its metadata cannot be written."));
            }
            data = std::move(*merged);
        }
        std::vector<AssetRecord> added;
        // An empty result means success. One item goes in, so the first added record is the new
        // photo.
        if (auto error = store->importItems({ImportItem{"", std::move(data), ""}}, &added)) {
            return finish(std::nullopt, writeError(*error));
        }
        finish(assetURLForRecord(added.front()), std::nullopt);
    });
}

void AssetsLibrary::enumerateGroupsWithTypes_usingBlock_failureBlock(unsigned types, GroupBlock usingBlock,
                                                                     FailureBlock failureBlock) {
    auto store = store_;
    store->queue()->async([store, types, usingBlock = std::move(usingBlock), failureBlock = std::move(failureBlock)] {
        if (auto denied = accessCheck()) {
            if (failureBlock) failureBlock(*denied);
            return;
        }
        bool stop = false;
        // The list is complete before the first call of the block, so changes to the library
        // during the enumeration do not alter it.
        for (const auto& group : groupsOfTypes(store, types)) {
            if (usingBlock) usingBlock(group, &stop);
            if (stop) return;
        }
        // This closing call comes even when no group matched, so a caller can rely on it as the
        // end mark as long as it did not stop early.
        if (usingBlock) usingBlock(nullptr, &stop);
    });
}

// A URL of another form and an id the store does not know both reach resultBlock as nullptr;
// failureBlock is kept for refused access.
void AssetsLibrary::assetForURL_resultBlock_failureBlock(const foundation::URL& assetURL, AssetResultBlock resultBlock,
                                                         FailureBlock failureBlock) {
    auto store = store_;
    store->queue()->async([store, assetURL, resultBlock = std::move(resultBlock), failureBlock = std::move(failureBlock)] {
        if (auto denied = accessCheck()) {
            if (failureBlock) failureBlock(*denied);
            return;
        }
        std::shared_ptr<AssetsLibraryAsset> asset;
        if (auto id = shortIdentifierFromAssetURL(assetURL)) {
            if (auto record = store->assetWithShortIdentifier(*id)) asset = std::make_shared<AssetsLibraryAsset>(store, *record);
        }
        if (resultBlock) resultBlock(asset);
    });
}

namespace {

// Posts the change notification for one library; held by it, weakly by the store.
class ChangePoster : public StoreObserver {
public:
    explicit ChangePoster(const AssetsLibrary* library) : library_(library) {}
    // The change itself is not passed on, so listeners have to read the library again to learn
    // what is different.
    void photoStoreDidChange(const StoreChange&) override {
        foundation::NotificationCenter::defaultCenter().post(kAssetsLibraryChangedNotification, library_);
    }

private:
    // Not owning, because the library owns this poster and an owning pointer back would keep both
    // alive for good.
    const AssetsLibrary* library_;
};

}  // namespace

void AssetsLibrary::observeLibraryChanges() {
    // A second poster would make each change post twice.
    if (changeObserver_) return;
    // The member must hold the poster before it is registered: the store keeps only a weak
    // reference, which would expire at once without it.
    changeObserver_ = std::make_shared<ChangePoster>(this);
    store_->addObserver(changeObserver_);
}

void AssetsLibrary::groupForURL_resultBlock_failureBlock(const foundation::URL& groupURL, GroupResultBlock resultBlock,
                                                         FailureBlock failureBlock) {
    auto store = store_;
    store->queue()->async([store, groupURL, resultBlock = std::move(resultBlock), failureBlock = std::move(failureBlock)] {
        if (auto denied = accessCheck()) {
            if (failureBlock) failureBlock(*denied);
            return;
        }
        std::shared_ptr<AssetsGroup> found;
        const std::string wanted = groupURL.absoluteString();
        // Groups are compared by the full text of their URL, so a URL with the same id but spelled
        // differently finds nothing.
        for (const auto& group : groupsOfTypes(store, kAssetsGroupAll)) {
            const auto value = group->valueForProperty(kAssetsGroupPropertyURL);
            const auto* url = value.asString();
            if (url && *url == wanted) {
                found = group;
                break;
            }
        }
        if (resultBlock) resultBlock(found);
    });
}

foundation::URL AssetsLibrary::assetURLForRecord(const AssetRecord& record) {
    std::string ext = record.urlExtension();
    std::string text = std::string(kURLScheme) + "://asset/asset." + ext + "?id=" + record.shortIdentifier() + "&ext=" + ext;
    // Text that does not parse as a URL gives the file URL of the root. Its scheme makes
    // shortIdentifierFromAssetURL turn it down, so it cannot be taken for an asset.
    return foundation::URL::URLWithString(text).value_or(foundation::URL::fileURLWithPath("/"));
}

// Walks the query pair by pair, so the id may stand anywhere in it. With "ext=JPG&id=AB12" the
// first pair has 7 characters and is no id; 8 are removed with the "&", and "id=AB12" gives
// "AB12".
std::optional<std::string> AssetsLibrary::shortIdentifierFromAssetURL(const foundation::URL& url) {
    if (url.scheme().value_or("") != kURLScheme || !url.query()) return std::nullopt;
    std::string_view query = *url.query();
    while (!query.empty()) {
        std::string_view pair = query.substr(0, query.find('&'));
        // The size test passes over an "id=" with no value, so an empty id is never returned.
        if (pair.starts_with("id=") && pair.size() > 3) return std::string(pair.substr(3));
        // The pair fills the rest of the query, so there is no "&" left; removing one character
        // more would run past the end of the view.
        if (pair.size() == query.size()) break;
        query.remove_prefix(pair.size() + 1);
    }
    return std::nullopt;
}

}  // namespace platform::photos
