/*
 * Turns records of the photo library into assets and answers questions about a single one. A fetch
 * takes the shared store's snapshot, lets a selector pick records from it, and wraps them as
 * assets that are then filtered and sorted. The selector and options stay with the result as a
 * query that can run again on a later snapshot, so whatever it captures is held by value or shared
 * ownership. The editing request instead looks its asset up afresh on the store's queue.
 */
#include "platform/photos/Asset.h"

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <unordered_set>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/ContentEditingInput.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

using foundation::Dictionary;
using foundation::Error;

namespace {

std::shared_ptr<PhotoStore> sharedStore() { return PhotoLibrary::sharedPhotoLibrary()->store(); }

// The predicate takes an Asset, so each record is wrapped before it is tested and dropped if
// refused. Null options keep all records in the order given.
std::vector<std::shared_ptr<Asset>> makeAssets(std::vector<AssetRecord> records, const FetchOptions* options) {
    std::vector<std::shared_ptr<Asset>> assets;
    assets.reserve(records.size());
    for (auto& record : records) {
        auto asset = std::make_shared<Asset>(std::move(record));
        if (options && options->predicate && !options->predicate(*asset)) continue;
        assets.push_back(std::move(asset));
    }
    if (options && options->sortByCreationDateAscending) {
        bool ascending = *options->sortByCreationDateAscending;
        // Stable, so equal dates keep their record order both ways: dates A 10, B 20, C 10 give A,
        // C, B ascending and B, A, C descending. Descending swaps the operands instead of negating
        // the result, which would break the strict ordering the sort requires.
        std::stable_sort(assets.begin(), assets.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a->creationDate() < b->creationDate() : b->creationDate() < a->creationDate();
        });
    }
    return assets;
}

// Atomic so that requests from several threads get distinct ids; the increment comes before the
// read, so the first id is 1.
std::atomic<int> gLastEditingRequest{0};

}  // namespace

bool Asset::hasSameContent(const Asset& other) const {
    const AssetRecord& a = record_;
    const AssetRecord& b = other.record_;
    return a.localIdentifier == b.localIdentifier && a.relativePath == b.relativePath &&
           a.albumIdentifier == b.albumIdentifier && a.mediaType == b.mediaType && a.storedWidth == b.storedWidth &&
           a.storedHeight == b.storedHeight && a.exifOrientation == b.exifOrientation && a.uti == b.uti &&
           a.fileSize == b.fileSize && a.creationDate == b.creationDate && a.modificationDate == b.modificationDate &&
           a.location == b.location;
}

// Passes no query to the result, unlike fetchFromSnapshot: the records are all it has.
std::shared_ptr<FetchResult<Asset>> Asset::fetchFromRecords(std::vector<AssetRecord> records,
                                                             const FetchOptions* options) {
    return std::make_shared<FetchResult<Asset>>(makeAssets(std::move(records), options));
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchFromSnapshot(const LibrarySnapshot& snapshot, Selector select,
                                                              const FetchOptions* options) {
    std::optional<FetchOptions> kept;
    // The options are copied because the caller's pointer need only live through this call, while
    // the query may run later.
    if (options) kept = *options;
    FetchResult<Asset>::Query query = [select, kept](const LibrarySnapshot& state) {
        return makeAssets(select(state), kept ? &*kept : nullptr);
    };
    // The query must run before the next line moves it away.
    auto objects = query(snapshot);
    return std::make_shared<FetchResult<Asset>>(std::move(objects), std::move(query));
}

// The fixed identifiers are tested first, then moments; whatever is left is looked up as an album.
// An unknown id gives an empty list.
std::vector<AssetRecord> Asset::recordsInCollection(const LibrarySnapshot& snapshot, const AssetCollection& collection) {
    std::vector<AssetRecord> records;
    const std::string& id = collection.localIdentifier();
    if (id == AssetCollection::kCameraRollIdentifier) return snapshot.assets;
    if (id == AssetCollection::kRecentlyDeletedIdentifier) return records;
    if (id == AssetCollection::kRecentlyAddedIdentifier) {
        // Counted back from the time the snapshot was made, not from now, so the same snapshot
        // gives the same answer whenever the query runs. The limit itself is included.
        const foundation::Date since = snapshot.madeAt.addingTimeInterval(-LibrarySnapshot::kRecentlyAddedSpan);
        for (const auto& r : snapshot.assets) {
            if (r.modificationDate.value_or(r.creationDate) >= since) records.push_back(r);
        }
        return records;
    }
    if (collection.isMoment()) {
        if (const MomentRecord* moment = snapshot.moment(id)) {
            for (const auto& assetId : moment->assetIdentifiers) {
                // An identifier the snapshot no longer holds is skipped, so the list can be
                // shorter than the moment's own.
                if (const AssetRecord* r = snapshot.asset(assetId)) records.push_back(*r);
            }
        }
        return records;
    }
    // An album's assets through the state's index: a fetch costs the album, not the library.
    if (const auto* places = snapshot.assetsOfAlbum(id); places && !id.empty()) {
        records.reserve(places->size());
        // The places are positions in this snapshot's assets and mean nothing in another one.
        for (std::size_t i : *places) records.push_back(snapshot.assets[i]);
    }
    return records;
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsWithOptions(const FetchOptions* options) {
    return fetchFromSnapshot(*sharedStore()->snapshot(), [](const LibrarySnapshot& s) { return s.assets; }, options);
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsInAssetCollection_options(const AssetCollection& collection,
                                                                                 const FetchOptions* options) {
    // The query keeps its own copy of the collection, since the caller's may be gone when it runs
    // again.
    auto kept = std::make_shared<AssetCollection>(collection.localIdentifier(), collection.localizedTitle(),
                                                  collection.assetCollectionType(), collection.assetCollectionSubtype(),
                                                  collection.albumFolder(), collection.estimatedAssetCount());
    return fetchFromSnapshot(
        *sharedStore()->snapshot(), [kept](const LibrarySnapshot& s) { return recordsInCollection(s, *kept); }, options);
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsWithLocalIdentifiers_options(
    const std::vector<std::string>& identifiers, const FetchOptions* options) {
    // A set drops repeated identifiers, and the result follows the library's order, not the
    // caller's: asking for B, A, B in a library holding A, B gives A, B. Unknown identifiers are
    // left out.
    std::unordered_set<std::string> wanted(identifiers.begin(), identifiers.end());
    return fetchFromSnapshot(
        *sharedStore()->snapshot(),
        [wanted](const LibrarySnapshot& s) {
            std::vector<AssetRecord> records;
            for (const auto& r : s.assets) {
                if (wanted.count(r.localIdentifier)) records.push_back(r);
            }
            return records;
        },
        options);
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsWithALAssetURLs_options(const std::vector<foundation::URL>& urls,
                                                                               const FetchOptions* options) {
    std::unordered_set<std::string> ids;
    for (const auto& url : urls) {
        // A URL that yields no identifier is passed over; if none does, the result is empty.
        if (auto id = AssetsLibrary::shortIdentifierFromAssetURL(url)) ids.insert(*id);
    }
    return fetchFromSnapshot(
        *sharedStore()->snapshot(),
        [ids](const LibrarySnapshot& s) {
            std::vector<AssetRecord> records;
            for (const auto& r : s.assets) {
                if (ids.count(r.shortIdentifier())) records.push_back(r);
            }
            return records;
        },
        options);
}

int Asset::requestContentEditingInputWithOptions_completionHandler(const ContentEditingInputRequestOptions& options,
                                                                   ContentEditingInputHandler completionHandler) const {
    (void)options;
    const int requestID = ++gLastEditingRequest;
    auto store = sharedStore();
    // Captures the store and the identifier rather than this, so the asset may be destroyed before
    // the block runs.
    store->queue()->async([store, id = record_.localIdentifier, handler = std::move(completionHandler)] {
        auto record = store->assetWithIdentifier(id);
        std::error_code ec;
        // With the error code argument a file system failure is not thrown but counts as a missing
        // file.
        if (!record || !std::filesystem::is_regular_file(store->fileOfAsset(*record), ec)) {
            Error error(kPhotosErrorDomain, kPhotosErrorIdentifierNotFound,
                        Dictionary{{foundation::kLocalizedDescriptionKey, "The asset's file is no longer in the library."}});
            if (handler) {
                handler(nullptr, Dictionary{{kContentEditingInputErrorKey,
                                             Dictionary{{"domain", error.domain}, {"code", error.code}}}});
            }
            return;
        }
        auto url = foundation::URL::fileURLWithPath(store->fileOfAsset(*record).string());
        // Built from the record just looked up, which may be newer than the one this asset was
        // fetched with.
        if (handler) handler(std::make_shared<ContentEditingInput>(*record, std::move(url)), Dictionary{});
    });
    return requestID;
}

}  // namespace platform::photos

namespace platform::photos {

// Only deletion can be allowed, and the answer depends on the folder, not on whether the file
// still exists.
bool Asset::canPerformEditOperation(AssetEditOperation operation) const {
    if (operation != AssetEditOperation::Delete) return false;
    const auto file = PhotoStore::shared()->fileOfAsset(record_);
    // The folder's owner write bit, not access(): a root process may write anywhere, while a
    // folder made read-only is meant to keep its photos.
    std::error_code error;
    const auto status = std::filesystem::status(file.parent_path(), error);
    if (error || !std::filesystem::is_directory(status)) return false;
    // A folder with mode 0755 passes, one with 0555 does not; group and other write bits don't
    // count.
    return (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

}  // namespace platform::photos
