// platform::photos::AssetsLibrary: stands in for the older assets library (ALAssetsLibrary),
// over the same folder library as PhotoLibrary (PhotoStore).
// Reproduced: the authorisation status 0-3 from the device profile; writing image data with a
//   metadata dictionary to the saved photos (the metadata merged into the file without
//   re-encoding its pixels); the album groups (camera roll "Camera Roll" of type 16, one album
//   of type 2 per folder, the folder "My Photo Stream" as the photo stream of type 32)
//   enumerated with a last call for no group; the asset for an
//   assets-library URL ("assets-library://asset/asset.JPG?id=<id>&ext=JPG", the id being the
//   part of the local identifier before its first "/"), nullptr for an unknown one.
// Threads: every callback runs on the library's serial queue (PhotoStore::queue()), never on
//   the main thread, so a caller may block the main thread while it waits for one.
// Access: an undecided status asks the user first (this is the permission prompt); a denied
//   library fails with -3311, a restricted one with -3312.
// Bad input: data that is no decodable image fails with -3302, a library folder that cannot be
//   written with -3300 (-3305 when the disk is full); the underlying error is in the user info
//   under kUnderlyingErrorKey as {"domain", "code"}. Nothing is half written.
//   The group of a group URL (groupForURL).
// Change notices: after observeLibraryChanges, every committed change of the store (and every
//   change made by hand in the folder) posts kAssetsLibraryChangedNotification with this library
//   as the sender, on the store's queue.
// Left out: groups created by the app, videos written (later callers).
// Tests: tests/platform/photos/AssetsLibraryTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::photos {

class AssetsGroup;
class AssetsLibraryAsset;
class PhotoStore;
class StoreObserver;
struct AssetRecord;

// The top-level folder that holds the photo stream (a group of type 32; no album of type 2).
inline constexpr const char* kPhotoStreamFolderName = "My Photo Stream";
inline constexpr const char* kAssetsLibraryChangedNotification = "ALAssetsLibraryChangedNotification";
inline constexpr const char* kAssetsLibraryErrorDomain = "ALAssetsLibraryErrorDomain";
inline constexpr std::int64_t kAssetsLibraryWriteFailedError = -3300;
inline constexpr std::int64_t kAssetsLibraryWriteInvalidDataError = -3302;
inline constexpr std::int64_t kAssetsLibraryWriteDiskSpaceError = -3305;
inline constexpr std::int64_t kAssetsLibraryAccessUserDeniedError = -3311;
inline constexpr std::int64_t kAssetsLibraryAccessGloballyDeniedError = -3312;

// Group types, combinable.
enum AssetsGroupType : unsigned {
    kAssetsGroupLibrary = 1,
    kAssetsGroupAlbum = 2,
    kAssetsGroupEvent = 4,
    kAssetsGroupFaces = 8,
    kAssetsGroupSavedPhotos = 16,
    kAssetsGroupPhotoStream = 32,
    kAssetsGroupAll = 0xFFFFFFFFu,
};

class AssetsLibrary : public foundation::Object {
public:
    using WriteCompletion =
        std::function<void(const std::optional<foundation::URL>& assetURL, const std::optional<foundation::Error>& error)>;
    using GroupBlock = std::function<void(std::shared_ptr<AssetsGroup> group, bool* stop)>;
    using FailureBlock = std::function<void(const foundation::Error& error)>;
    using AssetResultBlock = std::function<void(std::shared_ptr<AssetsLibraryAsset> asset)>;

    // 0 undecided, 1 restricted, 2 denied, 3 authorised.
    static int authorizationStatus();

    // Over the shared library (PhotoStore::shared()), or a given one.
    AssetsLibrary();
    explicit AssetsLibrary(std::shared_ptr<PhotoStore> store);

    // Adds the photo; the completion gets the new asset's URL or the error (never both).
    void writeImageDataToSavedPhotosAlbum_metadata_completionBlock(foundation::Data imageData,
                                                                   std::optional<foundation::Dictionary> metadata,
                                                                   WriteCompletion completionBlock);

    // Calls usingBlock for each group of the given types, then once with nullptr (unless it
    // set *stop); failureBlock when access is refused. Either block may be empty.
    void enumerateGroupsWithTypes_usingBlock_failureBlock(unsigned types, GroupBlock usingBlock,
                                                          FailureBlock failureBlock);

    void assetForURL_resultBlock_failureBlock(const foundation::URL& assetURL, AssetResultBlock resultBlock,
                                              FailureBlock failureBlock);
    using GroupResultBlock = std::function<void(std::shared_ptr<AssetsGroup> group)>;
    // The group of a group URL ("assets-library://group/?id=<id>"), nullptr when no group of
    // any type has that id any more.
    void groupForURL_resultBlock_failureBlock(const foundation::URL& groupURL, GroupResultBlock resultBlock,
                                              FailureBlock failureBlock);

    const std::shared_ptr<PhotoStore>& store() const { return store_; }
    // Starts posting kAssetsLibraryChangedNotification for the store's changes (once).
    void observeLibraryChanges();

    // "assets-library://asset/asset.<EXT>?id=<short identifier>&ext=<EXT>"
    static foundation::URL assetURLForRecord(const AssetRecord& record);
    // The id of such a URL; nullopt for any other URL.
    static std::optional<std::string> shortIdentifierFromAssetURL(const foundation::URL& url);

private:
    std::shared_ptr<PhotoStore> store_;
    std::shared_ptr<StoreObserver> changeObserver_;
};

}  // namespace platform::photos
