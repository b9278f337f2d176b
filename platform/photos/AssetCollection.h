// platform::photos::AssetCollection: stands in for the newer photo framework's asset collection
// (PHAssetCollection): the smart albums (the camera roll, holding every asset; recently added,
// what came into the library in the last 30 days; recently deleted, always empty, as deleted
// files leave the folder), one album per folder directly inside the library, and the moments
// (runs of assets split where more than an hour passes, see LibrarySnapshot.h).
// Reproduced: local identifier, localised title (the folder's name; "Camera Roll", "Recently
//   Added", "Recently Deleted"; a moment's first place name, else none), type and subtype,
//   estimated asset count, a moment's start and end dates, approximate place and place names,
//   and the fetches by type and subtype, by identifiers, of moments and of the moments of a
//   moment list. Every fetch keeps its query for change details; a collection's content
//   changed when its title, dates or assets did (for albums: title and folder only, so adding
//   a photo to an album changes the album's asset fetches, not the album list).
// Tests: tests/platform/photos/PhotoLibraryTest.cpp, PhotoChangeTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/photos/FetchResult.h"

namespace platform::photos {

class CollectionList;

enum class AssetCollectionType { Album = 1, SmartAlbum = 2, Moment = 3 };

// The subtypes this library has; kAssetCollectionSubtypeAny matches every one.
inline constexpr long kAssetCollectionSubtypeAlbumRegular = 2;
inline constexpr long kAssetCollectionSubtypeSmartAlbumRecentlyAdded = 206;
inline constexpr long kAssetCollectionSubtypeSmartAlbumUserLibrary = 209;
inline constexpr long kAssetCollectionSubtypeSmartAlbumRecentlyDeleted = 1000000201;
inline constexpr long kAssetCollectionSubtypeMoment = 0;
inline constexpr long kAssetCollectionSubtypeAny = 0x7fffffffL;
// The estimate of a collection that does not know its count (NSNotFound).
inline constexpr long kEstimatedAssetCountUnknown = 0x7fffffffL;

class AssetCollection : public foundation::Object {
public:
    static constexpr const char* kCameraRollIdentifier = "CAMERA-ROLL-0000-0000-0000-000000000000/L0/040";
    static constexpr const char* kRecentlyAddedIdentifier = "RECENTLY-ADDED-0000-0000-000000000000/L0/040";
    static constexpr const char* kRecentlyDeletedIdentifier = "RECENTLY-DELETED-000-0000-000000000000/L0/040";

    AssetCollection(std::string localIdentifier, std::string title, AssetCollectionType type, long subtype,
                    std::string albumFolder, long estimatedAssetCount);

    std::string className() const override {
        return type_ == AssetCollectionType::Moment ? "PHMoment" : "PHAssetCollection";
    }

    const std::string& localIdentifier() const { return localIdentifier_; }
    const std::string& localizedTitle() const { return title_; }
    AssetCollectionType assetCollectionType() const { return type_; }
    long assetCollectionSubtype() const { return subtype_; }
    long estimatedAssetCount() const { return estimatedAssetCount_; }
    // The album's folder relative to the library; "" for smart albums and moments.
    const std::string& albumFolder() const { return albumFolder_; }
    bool isCameraRoll() const { return localIdentifier_ == kCameraRollIdentifier; }
    bool isMoment() const { return type_ == AssetCollectionType::Moment; }

    // Moments only (nullopt or empty otherwise).
    std::optional<foundation::Date> startDate() const { return startDate_; }
    std::optional<foundation::Date> endDate() const { return endDate_; }
    std::optional<Location> approximateLocation() const { return approximateLocation_; }
    const std::vector<std::string>& localizedLocationNames() const { return locationNames_; }
    // The identifiers of a moment's assets, oldest first, as fetched.
    const std::vector<std::string>& assetIdentifiers() const { return assetIdentifiers_; }

    bool hasSameContent(const AssetCollection& other) const;

    static std::shared_ptr<FetchResult<AssetCollection>> fetchAssetCollectionsWithType_subtype_options(
        AssetCollectionType type, long subtype, const FetchOptions* options);
    // The same answered from a given state of the library (so that several fetches of one pass
    // see the same state); the result keeps its query for change details.
    static std::shared_ptr<FetchResult<AssetCollection>> fetchAssetCollectionsWithType_subtype_options(
        AssetCollectionType type, long subtype, const FetchOptions* options, const LibrarySnapshot& state);
    static std::shared_ptr<FetchResult<AssetCollection>> fetchAssetCollectionsWithLocalIdentifiers_options(
        const std::vector<std::string>& identifiers, const FetchOptions* options);
    static std::shared_ptr<FetchResult<AssetCollection>> fetchMomentsWithOptions(const FetchOptions* options);
    static std::shared_ptr<FetchResult<AssetCollection>> fetchMomentsInMomentList_options(const CollectionList& momentList,
                                                                                          const FetchOptions* options);

    // Every collection of a state of the library, smart albums first, then albums, then moments;
    // only those of one type when `only` is given.
    static std::vector<std::shared_ptr<AssetCollection>> collectionsOf(const LibrarySnapshot& snapshot,
                                                                       std::optional<AssetCollectionType> only = {});
    static std::shared_ptr<AssetCollection> momentOf(const LibrarySnapshot& snapshot, std::size_t momentIndex);

    // Fills in a moment's facts (used when collections are made from a snapshot).
    void setMomentFacts(foundation::Date start, foundation::Date end, std::optional<Location> place,
                        std::vector<std::string> names, std::vector<std::string> assetIdentifiers);

private:
    std::string localIdentifier_;
    std::string title_;
    AssetCollectionType type_;
    long subtype_;
    std::string albumFolder_;
    long estimatedAssetCount_;
    std::optional<foundation::Date> startDate_;
    std::optional<foundation::Date> endDate_;
    std::optional<Location> approximateLocation_;
    std::vector<std::string> locationNames_;
    std::vector<std::string> assetIdentifiers_;
    std::uint64_t contentStamp_ = 0;  // a moment's files' sizes and times
};

}  // namespace platform::photos
