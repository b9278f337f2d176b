/*
 * Keeps the photo library's moments as sections of still photos and tells a delegate how they
 * change. Full fetches and library changes both run on the fetch queue through setupSPXMomentList,
 * which builds new sections, and handOverMoments, which works out the differences and posts the
 * new list to the main queue. Readers take the current list under listMutex_, while
 * lastHandedOver_ remembers the sections last posted, as the base for the next comparison. A
 * change report is ignored until a first fetch has left a result to compare with.
 */
#include "gallery/SPXGalleryMomentsDataController.h"

#include <unordered_map>
#include <unordered_set>

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryDateUtil.h"
#include "platform/photos/Asset.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoStore.h"

using platform::photos::Asset;
using platform::photos::AssetCollection;

namespace {

// An empty id stands for a null moment or one without a library collection.
std::string momentId(const std::shared_ptr<SPXAssetCollection>& moment) {
    return moment && moment->originalAssetCollection() ? moment->originalAssetCollection()->localIdentifier()
                                                        : std::string();
}

std::string photoId(const std::shared_ptr<SPXAsset>& asset) {
    return asset && asset->originalAsset() ? asset->originalAsset()->localIdentifier() : std::string();
}

}  // namespace

// Observation starts only once a shared_ptr owns the controller, since photoLibraryDidChange
// relies on shared_from_this.
std::shared_ptr<SPXGalleryMomentsDataController> SPXGalleryMomentsDataController::initWithAssetCollection(
    std::shared_ptr<SPXAssetCollection> collection) {
    auto controller = std::make_shared<SPXGalleryMomentsDataController>(std::move(collection));
    controller->startObservingLibrary();
    return controller;
}

// Answers a shared pointer taken under the lock, so a reader's list stays alive through a swap.
// Two calls may answer different lists; keep one pointer when several values must agree.
std::shared_ptr<SPXMomentList> SPXGalleryMomentsDataController::momentList() const {
    std::lock_guard lock(listMutex_);
    return momentList_;
}

std::size_t SPXGalleryMomentsDataController::numberOfSections() const { return momentList()->moments().size(); }

std::size_t SPXGalleryMomentsDataController::numberOfAssetsInsection(std::size_t section) const {
    auto moment = momentList()->momentAtIndex(section);
    // A section without a moment counts no photos.
    return moment ? moment->assetsCount() : 0;
}

std::size_t SPXGalleryMomentsDataController::numberOfAssets() const { return momentList()->totalAssetsCount(); }

// The end adds only its day number, and only if that differs from the start's: a moment from the
// 3rd to the 5th gives the start's text followed by " ~ 5". Without a start date or a text for it,
// the result is empty.
std::string SPXGalleryMomentsDataController::dateTextOfMoment(const AssetCollection& moment) {
    if (!moment.startDate()) return "";
    std::string text = SPXGalleryDateUtil::stringWithMomentDate(*moment.startDate());
    if (text.empty()) return "";
    if (moment.endDate()) {
        const int endDay = SPXGalleryDateUtil::dayFromDate(*moment.endDate());
        if (endDay != SPXGalleryDateUtil::dayFromDate(*moment.startDate())) text += " ~ " + std::to_string(endDay);
    }
    return text;
}

std::optional<platform::foundation::Dictionary> SPXGalleryMomentsDataController::infoOfSection(std::size_t section) const {
    auto moment = momentList()->momentAtIndex(section);
    if (!moment || !moment->originalAssetCollection()) return std::nullopt;
    const auto& platformMoment = *moment->originalAssetCollection();
    const auto& names = platformMoment.localizedLocationNames();
    // The location is the first of the moment's names, or empty if it has none.
    return platform::foundation::Dictionary{
        {"date", dateTextOfMoment(platformMoment)},
        {"location", names.empty() ? std::string() : names.front()},
        {"count", static_cast<std::int64_t>(moment->assetsCount())},
    };
}

std::shared_ptr<SPXAsset> SPXGalleryMomentsDataController::assetAtIndexPath(const IndexPath& indexPath) const {
    return momentList()->assetAtIndexPath(indexPath);
}

std::shared_ptr<SPXAsset> SPXGalleryMomentsDataController::assetAtIndex(std::size_t index) const {
    return momentList()->assetAtIndex(index);
}

std::size_t SPXGalleryMomentsDataController::indexOfAssetAtIndexPath(const IndexPath& indexPath) const {
    return momentList()->indexOfAssetAtIndexPath(indexPath);
}

std::optional<platform::ui::IndexPath> SPXGalleryMomentsDataController::indexPathOfAssetAtIndex(std::size_t index) const {
    return momentList()->indexPathOfAssetAtIndex(index);
}

// The queued block holds the controller weakly, so a waiting fetch does not keep a closed screen's
// controller alive.
void SPXGalleryMomentsDataController::fetchAssets() {
    std::weak_ptr<SPXGalleryMomentsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryMomentsDataController>(shared_from_this());
    fetchQueue_->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->setupSPXMomentList({}, true);
    });
}

// Runs on the fetch queue. A full fetch makes new photo objects throughout; otherwise the objects
// last handed over are reused, except those whose ids are in changed.
void SPXGalleryMomentsDataController::setupSPXMomentList(const std::set<std::string>& changed, bool fullFetch) {
    const auto options = SPXAsset::defaultFetchOptions();
    // One pass over one state of the library: the moments and every still photo, both oldest
    // first, so that each moment's photos are the next run of the photo list (a moment's
    // identifiers name its videos too, which the photo list leaves out).
    const auto state = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->snapshot();
    // Kept as a member because photoLibraryDidChange tests later reports against it.
    momentsFetchResult_ = AssetCollection::fetchAssetCollectionsWithType_subtype_options(
        platform::photos::AssetCollectionType::Moment, platform::photos::kAssetCollectionSubtypeAny, nullptr, *state);
    const auto photos = Asset::fetchFromSnapshot(
        *state, [](const platform::photos::LibrarySnapshot& s) { return s.assets; }, &options);
    // Photos that stayed keep their objects (and marks), unless their content changed.
    std::unordered_map<std::string, std::shared_ptr<SPXAsset>> kept;
    if (!fullFetch)
        for (const auto& moment : lastHandedOver_)
            for (const auto& asset : moment->assets().value_or(Assets{})) kept.emplace(photoId(asset), asset);
    Moments moments;
    moments.reserve(momentsFetchResult_->count());
    std::shared_ptr<SPXAssetsChange> viewerChange;
    const auto& all = photos->objects();
    // Position in the photo list, carried across moments. With photos P1, P3 and a moment naming
    // P1, V2, P3: P1 matches and moves it to 1, V2 differs from P3 and is skipped, P3 matches and
    // moves it to 2. Both lists must share one order, or photos after a mismatch would be left
    // out.
    std::size_t next = 0;
    for (const auto& platformMoment : *momentsFetchResult_) {
        // Its screen went: the pass stops here, nothing handed over.
        if (abandoned()) return;
        Assets assets;
        for (const auto& id : platformMoment->assetIdentifiers()) {
            if (next >= all.size() || all[next]->localIdentifier() != id) continue;
            const auto& photo = all[next++];
            auto it = kept.find(photo->localIdentifier());
            assets.push_back(it != kept.end() && !changed.count(photo->localIdentifier())
                                 ? it->second
                                 : std::make_shared<SPXAsset>(photo, std::nullopt));
            // Keeps the first record found for the photo on the viewer; once there is one, later
            // photos are not tested.
            if (fullFetch && !viewerChange) viewerChange = createChangeIfMatchesAssetOnPhotoVC_inFetchResult(*photo, *photos);
        }
        auto moment = std::make_shared<SPXAssetCollection>(platformMoment);
        moment->setAssets(std::move(assets));
        // A moment with no still photo is added as well, as an empty section, so section numbers
        // match the fetched moments.
        moments.push_back(moment);
    }
    if (fullFetch) {
        // Readers see an empty list from here until the main queue installs the new one. Both are
        // emptied together so that a later comparison does not start from sections the screen no
        // longer has.
        std::lock_guard lock(listMutex_);
        momentList_ = std::make_shared<SPXMomentList>();
        lastHandedOver_.clear();  // what the screen holds now
    }
    // The sections just built are dropped and the controller is only marked dirty.
    if (!delegateTakesChanges()) {
        markDirty();
        return;
    }
    handOverMoments(std::move(moments), std::move(viewerChange), changed, fullFetch);
}

void SPXGalleryMomentsDataController::handOverMoments(Moments moments, std::shared_ptr<SPXAssetsChange> change,
                                                      std::set<std::string> changed, bool fullFetch) {
    // Everything that grows with the library is done here, on the fetch queue: the list the
    // screen holds when this hand-over reaches it is the one handed over before (hand-overs
    // reach it in order, and the viewer's deletion leaves this list to the library's report),
    // so the record is made against that one, and the main thread only swaps the lists.
    Assets removed;
    // A full fetch passes on the change it was given; an update replaces it with a record of the
    // differences, which may be null.
    if (!fullFetch) {
        change = diffMoments(lastHandedOver_, moments, changed);
        // Photos that left the library leave the selection.
        std::unordered_set<std::string> now;
        // The ids are gathered over all moments, so a photo that merely moved to another moment is
        // not taken for a removed one.
        for (const auto& moment : moments)
            for (const auto& asset : moment->assets().value_or(Assets{})) now.insert(photoId(asset));
        for (const auto& moment : lastHandedOver_)
            for (const auto& asset : moment->assets().value_or(Assets{}))
                if (!now.count(photoId(asset))) removed.push_back(asset);
    }
    std::uint32_t total = 0;
    for (const auto& moment : moments) total += moment->assetsCount();
    // Copied before the move on the next line empties moments.
    lastHandedOver_ = moments;
    auto fresh = std::make_shared<SPXMomentList>(std::move(moments));
    fresh->setTotalAssetsCount(total);

    std::weak_ptr<SPXGalleryMomentsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryMomentsDataController>(shared_from_this());
    // Raised before the block is queued and lowered at its end, after the delegate has been told,
    // so it counts hand-overs still under way.
    ++pendingHandOvers_;
    platform::dispatch::DispatchQueue::main()->async([weakSelf, fresh = std::move(fresh), change,
                                                      removed = std::move(removed)]() mutable {
        auto self = weakSelf.lock();
        if (!self) return;
        auto selection = SPXGalleryAssetsSelectionManager::sharedInstance();
        // Done before the delegate is looked up, so the selection loses removed photos even when
        // nobody is to be told.
        for (const auto& asset : removed) selection->deselectAsset_inAssetCollection(asset, *self->collection_);
        auto delegate = self->shouldNotice() ? self->delegate() : nullptr;
        // The order matters: during this call the controller still answers with the old list, and
        // by the time of the did-change call with the new one. The lock covers only the swap, so
        // the delegate can read the list from either call.
        if (delegate) delegate->assetsDataControllerWillChangeAssets();
        {
            std::lock_guard lock(self->listMutex_);
            self->momentList_ = std::move(fresh);
        }
        if (delegate) delegate->assetsDataControllerDidChangeAssetsWithInfo(change);
        --self->pendingHandOvers_;
    });
}

// Compares sections by moment id. From A, B, C to B, C, D it records section 0 removed and section
// 2 inserted, then compares the photos of B and C. Null means that no record of single steps could
// be made.
std::shared_ptr<SPXAssetsChange> SPXGalleryMomentsDataController::diffMoments(const Moments& before,
                                                                            const Moments& after,
                                                                            const std::set<std::string>& changed) {
    std::unordered_map<std::string, std::size_t> beforeIndex, afterIndex;
    for (std::size_t i = 0; i < before.size(); ++i) beforeIndex.emplace(momentId(before[i]), i);
    for (std::size_t i = 0; i < after.size(); ++i) afterIndex.emplace(momentId(after[i]), i);
    auto change = std::make_shared<SPXAssetsChange>();
    std::vector<std::string> keptBefore, keptAfter;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (afterIndex.count(momentId(before[i]))) {
            keptBefore.push_back(momentId(before[i]));
        } else {
            change->removedIndexSet.insert(static_cast<std::int64_t>(i));
        }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        auto old = beforeIndex.find(momentId(after[i]));
        if (old == beforeIndex.end()) {
            change->insertedIndexSet.insert(static_cast<std::int64_t>(i));
            continue;
        }
        keptAfter.push_back(momentId(after[i]));
        // Photos are compared within a surviving moment, under its new section number i.
        auto inner = diff(before[old->second]->assets().value_or(Assets{}), after[i]->assets().value_or(Assets{}),
                          changed, static_cast<std::int64_t>(i));
        // One moment without a usable record voids the whole change.
        if (!inner) return nullptr;
        // Removed photos are numbered by the sections before the change.
        for (auto path : inner->removedIndexPaths)
            change->removedIndexPaths.emplace_back(static_cast<std::int64_t>(old->second), path.row());
        // Inserted and changed photos keep the new section number. If a moment moved from section
        // 1 to 0, a photo removed from row 2 is recorded at (1, 2), but one inserted at row 2 at
        // (0, 2).
        change->insertedIndexPaths.insert(change->insertedIndexPaths.end(), inner->insertedIndexPaths.begin(),
                                          inner->insertedIndexPaths.end());
        change->changedIndexPaths.insert(change->changedIndexPaths.end(), inner->changedIndexPaths.begin(),
                                         inner->changedIndexPaths.end());
    }
    // The surviving moments must keep their relative order, as the record has no way to express a
    // move: B, C turning into C, B gives null.
    if (keptBefore != keptAfter) return nullptr;
    return change;
}

void SPXGalleryMomentsDataController::photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) {
    std::weak_ptr<SPXGalleryMomentsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryMomentsDataController>(shared_from_this());
    // Copied because the block runs after this call, when the caller's object may be gone.
    auto copy = std::make_shared<platform::photos::PhotoLibraryChange>(change);
    fetchQueue_->async([weakSelf, copy] {
        auto self = weakSelf.lock();
        if (!self || !self->momentsFetchResult_) return;
        // Reports that leave the fetched moments untouched end here, before the cost of a new
        // pass.
        if (!copy->changeDetailsForFetchResult(self->momentsFetchResult_)) return;
        if (!self->delegateTakesChanges()) {
            self->markDirty();
            return;
        }
        if (!self->shouldNotice()) return;
        std::set<std::string> changed(copy->changedIdentifiers().begin(), copy->changedIdentifiers().end());
        // The changed ids make the pass replace just those photos' objects; the others keep
        // theirs.
        self->setupSPXMomentList(changed, false);
    });
}
