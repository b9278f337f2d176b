/*
 * Builds collection objects from a library snapshot and answers fetches over them. Each fetch puts
 * its conditions into a query, a function from a snapshot to a list, runs it once for the first
 * answer and hands both to the FetchResult, so the same question can be put to a later snapshot.
 * Queries therefore capture copies and take library data only from the snapshot they are given.
 * The objects are made anew on each run, so two of them for one collection are matched by
 * hasSameContent, not by address.
 */
#include "platform/photos/AssetCollection.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "platform/photos/Asset.h"
#include "platform/photos/CollectionList.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

namespace {

std::shared_ptr<const LibrarySnapshot> sharedSnapshot() {
    return PhotoLibrary::sharedPhotoLibrary()->store()->snapshot();
}

using Collections = std::vector<std::shared_ptr<AssetCollection>>;
using Query = FetchResult<AssetCollection>::Query;

// Runs the query in a statement of its own, before it is moved into the result: within one call
// the order of running and moving would not be fixed. The temporary snapshot pointer lives until
// the query has returned.
std::shared_ptr<FetchResult<AssetCollection>> fetch(Query query) {
    auto objects = query(*sharedSnapshot());
    return std::make_shared<FetchResult<AssetCollection>>(std::move(objects), std::move(query));
}

// Without a sort wish the snapshot's order stays. The sort is stable, so moments with equal start
// dates keep that order in both directions. Call it for moments only: the dates are dereferenced
// unchecked, and only setMomentFacts fills them in.
void sortMoments(Collections& moments, const FetchOptions* options) {
    if (!options || !options->sortByStartDateAscending) return;
    bool ascending = *options->sortByStartDateAscending;
    std::stable_sort(moments.begin(), moments.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? *a->startDate() < *b->startDate() : *b->startDate() < *a->startDate();
    });
}

}  // namespace

AssetCollection::AssetCollection(std::string localIdentifier, std::string title, AssetCollectionType type, long subtype,
                                 std::string albumFolder, long estimatedAssetCount)
    : localIdentifier_(std::move(localIdentifier)),
      title_(std::move(title)),
      type_(type),
      subtype_(subtype),
      albumFolder_(std::move(albumFolder)),
      estimatedAssetCount_(estimatedAssetCount) {}

void AssetCollection::setMomentFacts(foundation::Date start, foundation::Date end, std::optional<Location> place,
                                     std::vector<std::string> names, std::vector<std::string> assetIdentifiers) {
    startDate_ = start;
    endDate_ = end;
    approximateLocation_ = place;
    locationNames_ = std::move(names);
    assetIdentifiers_ = std::move(assetIdentifiers);
    // Reads the member, since the parameter has been moved from by now. This replaces the title
    // given to the constructor, and a moment without place names gets an empty one.
    title_ = locationNames_.empty() ? "" : locationNames_.front();
}

// The estimated count is left out on purpose of the comparison: an album going from 3 to 4 photos
// still compares equal. For a moment the identifier list and the stamp show such a change.
bool AssetCollection::hasSameContent(const AssetCollection& other) const {
    return localIdentifier_ == other.localIdentifier_ && title_ == other.title_ && type_ == other.type_ &&
           subtype_ == other.subtype_ && albumFolder_ == other.albumFolder_ && startDate_ == other.startDate_ &&
           endDate_ == other.endDate_ && approximateLocation_ == other.approximateLocation_ &&
           locationNames_ == other.locationNames_ && assetIdentifiers_ == other.assetIdentifiers_ &&
           contentStamp_ == other.contentStamp_;
}

// An index past the last moment throws std::out_of_range from at(). The object is made with an
// empty title, which setMomentFacts then fills in.
std::shared_ptr<AssetCollection> AssetCollection::momentOf(const LibrarySnapshot& snapshot, std::size_t momentIndex) {
    const MomentRecord& m = snapshot.moments.at(momentIndex);
    auto moment = std::make_shared<AssetCollection>(m.localIdentifier, "", AssetCollectionType::Moment,
                                                    kAssetCollectionSubtypeMoment, "",
                                                    static_cast<long>(m.assetIdentifiers.size()));
    moment->setMomentFacts(m.startDate, m.endDate, m.approximateLocation, m.locationNames, m.assetIdentifiers);
    // A moment changes when one of its files does, so that its photo list is looked at again.
    std::uint64_t stamp = 1469598103934665603ull;
    // The running value is multiplied after each xor, so the order of the values matters as well
    // as the values themselves. The arithmetic is unsigned and wraps on overflow.
    auto mix = [&stamp](std::uint64_t v) { stamp = (stamp ^ v) * 1099511628211ull; };
    for (const auto& id : m.assetIdentifiers) {
        // An identifier without a record in this snapshot adds nothing to the stamp.
        if (const AssetRecord* r = snapshot.asset(id)) {
            mix(r->fileSize);
            // Packs both sides into one value, width in the upper 32 bits and height in the lower:
            // 4000 by 3000 becomes 4000 * 2^32 + 3000. Swapping the sides thus gives a different
            // value, and the 32-bit cast keeps the height out of the width's half.
            mix(static_cast<std::uint64_t>(r->storedWidth) << 32 | static_cast<std::uint32_t>(r->storedHeight));
            mix(static_cast<std::uint64_t>(r->exifOrientation));
            mix(static_cast<std::uint64_t>(r->modificationDate.value_or(foundation::Date()).timeIntervalSinceReferenceDate() * 1000));
        }
    }
    moment->contentStamp_ = stamp;
    return moment;
}

std::vector<std::shared_ptr<AssetCollection>> AssetCollection::collectionsOf(const LibrarySnapshot& snapshot,
                                                                            std::optional<AssetCollectionType> only) {
    const auto wanted = [&](AssetCollectionType type) { return !only || *only == type; };
    Collections result;
    if (wanted(AssetCollectionType::SmartAlbum)) {
        // Counted back from when the snapshot was made, not from the current time, so one snapshot
        // gives the same count however late the query runs. The modification date goes before the
        // creation date, and an asset dated exactly at the limit still counts.
        const foundation::Date since = snapshot.madeAt.addingTimeInterval(-LibrarySnapshot::kRecentlyAddedSpan);
        const long recent = static_cast<long>(std::count_if(snapshot.assets.begin(), snapshot.assets.end(), [&](const auto& r) {
            return r.modificationDate.value_or(r.creationDate) >= since;
        }));
        auto smart = [&](const char* id, const char* title, long subtype, long count) {
            result.push_back(std::make_shared<AssetCollection>(id, title, AssetCollectionType::SmartAlbum, subtype, "", count));
        };
        smart(kCameraRollIdentifier, "Camera Roll", kAssetCollectionSubtypeSmartAlbumUserLibrary,
              static_cast<long>(snapshot.assets.size()));
        smart(kRecentlyAddedIdentifier, "Recently Added", kAssetCollectionSubtypeSmartAlbumRecentlyAdded, recent);
        smart(kRecentlyDeletedIdentifier, "Recently Deleted", kAssetCollectionSubtypeSmartAlbumRecentlyDeleted, 0);
    }
    if (wanted(AssetCollectionType::Album)) {
        for (const auto& album : snapshot.albums) {
            // A null answer counts as no assets, so the album is still listed, with a count of 0.
            const auto* places = snapshot.assetsOfAlbum(album.localIdentifier);
            result.push_back(std::make_shared<AssetCollection>(album.localIdentifier, album.title, AssetCollectionType::Album,
                                                               kAssetCollectionSubtypeAlbumRegular, album.relativePath,
                                                               places ? static_cast<long>(places->size()) : 0));
        }
    }
    if (wanted(AssetCollectionType::Moment)) {
        for (std::size_t i = 0; i < snapshot.moments.size(); ++i) result.push_back(momentOf(snapshot, i));
    }
    return result;
}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchAssetCollectionsWithType_subtype_options(
    AssetCollectionType type, long subtype, const FetchOptions* options) {
    return fetchAssetCollectionsWithType_subtype_options(type, subtype, options, *sharedSnapshot());
}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchAssetCollectionsWithType_subtype_options(
    AssetCollectionType type, long subtype, const FetchOptions* options, const LibrarySnapshot& state) {
    // The options belong to the caller and may be gone when the query runs again, so a copy is
    // kept; no options stays distinct from default ones.
    std::optional<FetchOptions> kept;
    if (options) kept = *options;
    Query query = [type, subtype, kept](const LibrarySnapshot& s) {
        auto collections = collectionsOf(s, type);
        // The type has already narrowed the list, so the subtype only picks within it: SmartAlbum
        // with 209 leaves the camera roll, SmartAlbum with kAssetCollectionSubtypeAny leaves all
        // three, and Album with 209 leaves nothing.
        std::erase_if(collections, [&](const auto& c) {
            return subtype != kAssetCollectionSubtypeAny && c->assetCollectionSubtype() != subtype;
        });
        // Other types have no start date to sort by, so their order ignores the options.
        if (type == AssetCollectionType::Moment) sortMoments(collections, kept ? &*kept : nullptr);
        return collections;
    };
    // Runs on the state passed in, which is why the fetch helper, with its newly taken snapshot,
    // is not used here.
    auto objects = query(state);
    return std::make_shared<FetchResult<AssetCollection>>(std::move(objects), std::move(query));
}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchAssetCollectionsWithLocalIdentifiers_options(
    const std::vector<std::string>& identifiers, const FetchOptions*) {
    // As a set, the identifiers lose their order and repeats. The answer follows collectionsOf, so
    // asking for an album and then the camera roll gives the camera roll first; unknown
    // identifiers are left out without an error.
    std::unordered_set<std::string> wanted(identifiers.begin(), identifiers.end());
    return fetch([wanted](const LibrarySnapshot& s) {
        auto collections = collectionsOf(s);
        std::erase_if(collections, [&](const auto& c) { return !wanted.count(c->localIdentifier()); });
        return collections;
    });
}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchMomentsWithOptions(const FetchOptions* options) {
    return fetchAssetCollectionsWithType_subtype_options(AssetCollectionType::Moment, kAssetCollectionSubtypeAny, options);
}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchMomentsInMomentList_options(
    const CollectionList& momentList, const FetchOptions* options) {
    std::optional<FetchOptions> kept;
    if (options) kept = *options;
    // Only the identifier is kept, so membership is looked up afresh in each snapshot. A list that
    // is no longer there gives an empty result.
    const std::string listId = momentList.localIdentifier();
    return fetch([listId, kept](const LibrarySnapshot& s) {
        Collections moments;
        const MomentListRecord* list = s.momentList(listId);
        if (!list) return moments;
        std::unordered_set<std::string> members(list->momentIdentifiers.begin(), list->momentIdentifiers.end());
        // Walks the snapshot's moments rather than the list's identifiers: momentOf needs an
        // index, and the result takes the snapshot's order before any sorting.
        for (std::size_t i = 0; i < s.moments.size(); ++i) {
            if (members.count(s.moments[i].localIdentifier)) moments.push_back(momentOf(s, i));
        }
        sortMoments(moments, kept ? &*kept : nullptr);
        return moments;
    });
}

std::shared_ptr<FetchResult<CollectionList>> CollectionList::fetchMomentListsWithSubtype_options(
    long subtype, const FetchOptions* options) {
    std::optional<FetchOptions> kept;
    if (options) kept = *options;
    FetchResult<CollectionList>::Query query = [subtype, kept](const LibrarySnapshot& s) {
        std::vector<std::shared_ptr<CollectionList>> lists;
        // Any subtype other than the year one is answered with the clusters.
        const auto& records = subtype == kCollectionListSubtypeMomentListYear ? s.years : s.clusters;
        for (const auto& r : records) lists.push_back(std::make_shared<CollectionList>(r));
        // Follows the rule of sortMoments: without a sort wish the snapshot's order stays, and
        // equal dates keep it.
        if (kept && kept->sortByStartDateAscending) {
            bool ascending = *kept->sortByStartDateAscending;
            std::stable_sort(lists.begin(), lists.end(), [ascending](const auto& a, const auto& b) {
                return ascending ? a->startDate() < b->startDate() : b->startDate() < a->startDate();
            });
        }
        return lists;
    };
    auto objects = query(*sharedSnapshot());
    return std::make_shared<FetchResult<CollectionList>>(std::move(objects), std::move(query));
}

}  // namespace platform::photos
