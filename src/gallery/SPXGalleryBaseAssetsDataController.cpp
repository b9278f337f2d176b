/*
 * Holds a flat photo list behind index lookups and swaps in new lists on the main queue. fetch()
 * runs the overridable fetchAssets() while the list is dirty; wrap() turns a library result into
 * SPXAsset objects, and the two hand-over methods post such a list to the main queue, where
 * collection_ is replaced between the delegate's will and did calls. The lookups read collection_
 * without a lock, so they belong on that queue too. Observing and handing over both use
 * shared_from_this(), so the object must already be owned by a shared_ptr.
 */
#include "gallery/SPXGalleryBaseAssetsDataController.h"

#include <unordered_map>
#include <unordered_set>

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "platform/dispatch/RunLoop.h"

using platform::photos::Asset;
using platform::photos::FetchResult;

namespace {
// An asset that is null or has no original gives an empty identifier, so diff() and wrap() treat
// all such entries as one photo.
std::string identifierOf(const std::shared_ptr<SPXAsset>& asset) {
    return asset && asset->originalAsset() ? asset->originalAsset()->localIdentifier() : std::string();
}
}  // namespace

// A null collection is replaced by a new empty one, which lets the other methods use collection_
// without a null check.
SPXGalleryBaseAssetsDataController::SPXGalleryBaseAssetsDataController(std::shared_ptr<SPXAssetCollection> collection,
                                                                       const char* queueLabel)
    : collection_(collection ? std::move(collection) : std::make_shared<SPXAssetCollection>()),
      fetchQueue_(platform::dispatch::DispatchQueue::createSerial(queueLabel)) {}

// Unregisters with the raw pointer, since shared_from_this() no longer works during destruction.
// The list is also dropped from the collection, which other owners may still hold.
SPXGalleryBaseAssetsDataController::~SPXGalleryBaseAssetsDataController() {
    if (observing_) platform::photos::PhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(this);
    collection_->setAssets(std::nullopt);
}

// A repeated call returns early, so the single unregister in the destructor is enough.
void SPXGalleryBaseAssetsDataController::startObservingLibrary() {
    if (observing_) return;
    auto self = std::dynamic_pointer_cast<SPXGalleryBaseAssetsDataController>(shared_from_this());
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(self);
    observing_ = true;
}

// Takes the same lock as createChangeIfMatchesAssetOnPhotoVC_inFetchResult(), so a new photo
// cannot be set halfway through its compare-and-forget.
void SPXGalleryBaseAssetsDataController::setCurrentAssetOnPhotoVC(std::shared_ptr<SPXAsset> asset) {
    std::lock_guard lock(currentMutex_);
    currentAssetOnPhotoVC_ = std::move(asset);
}

void SPXGalleryBaseAssetsDataController::fetch() {
    if (dirty_) fetchAssets();
    dirty_ = false;
}

// An empty list has no section at all, rather than one section with no rows.
std::size_t SPXGalleryBaseAssetsDataController::numberOfSections() const { return numberOfAssets() > 0 ? 1 : 0; }

std::size_t SPXGalleryBaseAssetsDataController::numberOfAssetsInsection(std::size_t section) const {
    (void)section;
    return numberOfAssets();
}

std::size_t SPXGalleryBaseAssetsDataController::numberOfAssets() const { return collection_->listedCount(); }

// Finds the first listed photo that does not sort before the wanted one, then checks that it is
// the same photo. This relies on the list being sorted by exactly the order that before() defines.
std::optional<std::size_t> SPXGalleryBaseAssetsDataController::indexOfAsset(const SPXAsset& asset) const {
    const auto& wanted = asset.originalAsset();
    if (!wanted) return std::nullopt;
    // Every list is the library's order, oldest first: creation date, then path (unique).
    const auto before = [](const Asset& a, const Asset& b) {
        if (a.creationDate() != b.creationDate()) return a.creationDate() < b.creationDate();
        return a.record().relativePath < b.record().relativePath;
    };
    // The answer stays within low..high, with high exclusive. With 5 photos and the wanted one at
    // 3: middle 2 sorts before it, so low = 3; middle 4 does not, so high = 4; middle 3 does not,
    // so high = 3 and the loop ends at 3.
    std::size_t low = 0, high = numberOfAssets();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        auto listed = assetAtIndex(middle);
        // An entry without an original has no sort key, so the search gives up instead of guessing
        // a direction.
        if (!listed || !listed->originalAsset()) return std::nullopt;
        if (before(*listed->originalAsset(), *wanted)) low = middle + 1; else high = middle;
    }
    auto found = low < numberOfAssets() ? assetAtIndex(low) : nullptr;
    // The position found is only where the photo would belong: low may equal the count, or point
    // at a different photo when the wanted one is absent. Hence the bounds check and the
    // identifier comparison.
    if (found && found->originalAsset() && found->originalAsset()->localIdentifier() == wanted->localIdentifier()) return low;
    return std::nullopt;
}

std::optional<platform::foundation::Dictionary> SPXGalleryBaseAssetsDataController::infoOfSection(std::size_t section) const {
    (void)section;
    return std::nullopt;
}

std::shared_ptr<SPXAsset> SPXGalleryBaseAssetsDataController::assetAtIndexPath(const IndexPath& indexPath) const {
    return collection_->assetAtIndex(indexPath.row());
}

std::shared_ptr<SPXAsset> SPXGalleryBaseAssetsDataController::assetAtIndex(std::size_t index) const {
    return collection_->assetAtIndex(static_cast<std::int64_t>(index));
}

// With a single section the row already is the flat index; a subclass with more sections has to
// override this together with its inverse below.
std::size_t SPXGalleryBaseAssetsDataController::indexOfAssetAtIndexPath(const IndexPath& indexPath) const {
    return static_cast<std::size_t>(indexPath.row());
}

// The index is not checked against the list, so a path comes back even for a position past the
// end.
std::optional<platform::ui::IndexPath> SPXGalleryBaseAssetsDataController::indexPathOfAssetAtIndex(
    std::size_t index) const {
    return IndexPath(0, static_cast<std::int64_t>(index));
}

// Paths without a photo or an original are skipped, so the result can be shorter than the input
// and its positions need not line up with indexPaths.
std::vector<std::shared_ptr<Asset>> SPXGalleryBaseAssetsDataController::originalAssetsAtIndexPaths(
    const std::vector<IndexPath>& indexPaths) const {
    std::vector<std::shared_ptr<Asset>> assets;
    for (const auto& path : indexPaths) {
        auto asset = assetAtIndexPath(path);
        if (asset && asset->originalAsset()) assets.push_back(asset->originalAsset());
    }
    return assets;
}

void SPXGalleryBaseAssetsDataController::removeAssetAtIndex(std::size_t index) { collection_->removeAssetAtIndex(index); }

std::shared_ptr<SPXAssetsChange> SPXGalleryBaseAssetsDataController::createChangeIfMatchesAssetOnPhotoVC_inFetchResult(
    const Asset& asset, const FetchResult<Asset>& result) {
    std::lock_guard lock(currentMutex_);
    if (!currentAssetOnPhotoVC_ || !currentAssetOnPhotoVC_->originalAsset() ||
        currentAssetOnPhotoVC_->originalAsset()->localIdentifier() != asset.localIdentifier())
        return nullptr;
    auto change = std::make_shared<SPXAssetsChange>();
    // A photo that is no longer in the result gets kNotFound, so the record still tells that the
    // viewer's photo is gone.
    change->newIndexOfCurrentAsset = result.indexOfObject(asset).value_or(SPXAssetsChange::kNotFound);
    // Forgetting the photo makes the match one-shot: a further call returns nullptr until a new
    // photo is set.
    currentAssetOnPhotoVC_.reset();
    return change;
}

std::vector<platform::ui::IndexPath> SPXGalleryBaseAssetsDataController::indexPathsFromIndexes_withSection(
    const std::vector<std::size_t>& indexes, std::int64_t section) {
    std::vector<IndexPath> paths;
    for (std::size_t index : indexes) paths.emplace_back(section, static_cast<std::int64_t>(index));
    return paths;
}

// Removed paths count in the old list, inserted and changed paths in the new one. From [A, B, C]
// to [A, C, D] with C changed: removed 1, inserted 2, changed 1. An inserted photo is never also
// listed as changed.
std::shared_ptr<SPXAssetsChange> SPXGalleryBaseAssetsDataController::diff(const Assets& before, const Assets& after,
                                                                          const std::set<std::string>& changed,
                                                                          std::int64_t section) {
    std::unordered_set<std::string> beforeIds, afterIds;
    for (const auto& a : before) beforeIds.insert(identifierOf(a));
    for (const auto& a : after) afterIds.insert(identifierOf(a));
    auto change = std::make_shared<SPXAssetsChange>();
    std::vector<std::string> keptBefore, keptAfter;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto id = identifierOf(before[i]);
        if (afterIds.count(id)) {
            keptBefore.push_back(id);
        } else {
            change->removedIndexPaths.emplace_back(section, static_cast<std::int64_t>(i));
        }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto id = identifierOf(after[i]);
        if (!beforeIds.count(id)) {
            change->insertedIndexPaths.emplace_back(section, static_cast<std::int64_t>(i));
            continue;
        }
        keptAfter.push_back(id);
        if (changed.count(id)) change->changedIndexPaths.emplace_back(section, static_cast<std::int64_t>(i));
    }
    // Both sequences hold the photos common to the two lists, each in its own list's order. For
    // [A, B] to [B, A] nothing is inserted or removed, yet the sequences differ, and a record of
    // paths could not express the move.
    if (keptBefore != keptAfter) return nullptr;
    return change;
}

// Without a living delegate the answer is false as well.
bool SPXGalleryBaseAssetsDataController::delegateTakesChanges() const {
    auto delegate = delegate_.lock();
    return delegate && delegate->isAssetListAvailable();
}

// The result follows the order of the fetch, not that of reuse. A photo whose content changed gets
// a new wrapper, so state kept on its old object does not carry over.
SPXGalleryBaseAssetsDataController::Assets SPXGalleryBaseAssetsDataController::wrap(
    const FetchResult<Asset>& result, const Assets& reuse, const std::set<std::string>& changed) const {
    std::unordered_map<std::string, std::shared_ptr<SPXAsset>> kept;
    for (const auto& a : reuse) kept.emplace(identifierOf(a), a);
    const auto album = collection_->isMoments() ? std::nullopt : collection_->localIdentifier();
    Assets assets;
    assets.reserve(result.count());
    for (const auto& photo : result) {
        auto it = kept.find(photo->localIdentifier());
        if (it != kept.end() && !changed.count(photo->localIdentifier())) {
            assets.push_back(it->second);
        } else {
            assets.push_back(std::make_shared<SPXAsset>(photo, album));
        }
    }
    return assets;
}

// The change record is passed on as given, with no diff against the current list.
void SPXGalleryBaseAssetsDataController::handOverFullList(Assets assets, std::shared_ptr<SPXAssetsChange> change) {
    std::weak_ptr<SPXGalleryBaseAssetsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryBaseAssetsDataController>(shared_from_this());
    // Counted before posting, so waitUntilIdleForTesting() cannot see zero while the block is
    // still queued.
    ++pendingHandOvers_;
    platform::dispatch::DispatchQueue::main()->async([weakSelf, assets = std::move(assets), change]() mutable {
        // The block holds only a weak reference while queued, so a waiting hand-over does not keep
        // the controller alive; once locked, self lasts through both delegate calls.
        auto self = weakSelf.lock();
        if (!self) return;
        // The delegate is looked up once, so the will and did calls reach the same object even if
        // the delegate is replaced in between. The list itself is replaced with or without a
        // delegate.
        auto delegate = self->shouldNotice_ ? self->delegate_.lock() : nullptr;
        if (delegate) delegate->assetsDataControllerWillChangeAssets();
        self->collection_->setAssets(std::move(assets));
        if (delegate) delegate->assetsDataControllerDidChangeAssetsWithInfo(change);
        --self->pendingHandOvers_;
    });
}

void SPXGalleryBaseAssetsDataController::handOverChangedList(Assets assets, std::set<std::string> changedIdentifiers,
                                                             Assets removedFromLibrary) {
    std::weak_ptr<SPXGalleryBaseAssetsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryBaseAssetsDataController>(shared_from_this());
    ++pendingHandOvers_;
    platform::dispatch::DispatchQueue::main()->async([weakSelf, assets = std::move(assets),
                                                      changedIdentifiers = std::move(changedIdentifiers),
                                                      removed = std::move(removedFromLibrary)]() mutable {
        auto self = weakSelf.lock();
        if (!self) return;
        // Read when the block runs, not when it was posted, so earlier hand-overs and
        // removeAssetAtIndex() are already reflected. The diff must precede setAssets(), which
        // moves the new list away.
        const Assets before = self->collection_->assets().value_or(Assets{});
        auto change = diff(before, assets, changedIdentifiers, 0);
        // Photos that left the library leave the selection too, also one the list had already
        // lost (the viewer's own deletion).
        auto selection = SPXGalleryAssetsSelectionManager::sharedInstance();
        // Deselecting comes before the delegate calls, so the delegate already sees the reduced
        // selection.
        for (const auto& asset : removed) selection->deselectAsset_inAssetCollection(asset, *self->collection_);
        auto delegate = self->shouldNotice_ ? self->delegate_.lock() : nullptr;
        if (delegate) delegate->assetsDataControllerWillChangeAssets();
        self->collection_->setAssets(std::move(assets));
        if (delegate) delegate->assetsDataControllerDidChangeAssetsWithInfo(change);
        --self->pendingHandOvers_;
    });
}

bool SPXGalleryBaseAssetsDataController::waitUntilIdleForTesting(double seconds) {
    // Work queued on the fetch queue first, then the hand-overs it posted to the main queue.
    return platform::dispatch::RunLoop::main().runUntil(
        [this] {
            // The empty sync returns after the blocks queued before it have run, so the counter
            // read next includes the hand-overs they posted.
            fetchQueue_->sync([] {});
            return pendingHandOvers_ == 0;
        },
        seconds);
}
