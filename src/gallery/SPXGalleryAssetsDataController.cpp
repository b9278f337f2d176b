/*
 * Fetches one album's photos on the serial fetch queue and hands them over either as a full list
 * or as an incremental change. Both public entry points only queue work with a weak reference, so
 * the fetch result and the last list handed over stay on that queue. Each library change is
 * compared with the stored fetch result, which then moves forward.
 */
#include "gallery/SPXGalleryAssetsDataController.h"

#include "platform/photos/Asset.h"

using platform::photos::Asset;

std::shared_ptr<SPXGalleryAssetsDataController> SPXGalleryAssetsDataController::initWithAssetCollection(
    std::shared_ptr<SPXAssetCollection> collection) {
    auto controller = std::make_shared<SPXGalleryAssetsDataController>(std::move(collection));
    controller->startObservingLibrary();
    return controller;
}

void SPXGalleryAssetsDataController::fetchAssets() {
    std::weak_ptr<SPXGalleryAssetsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAssetsDataController>(shared_from_this());
    fetchQueue_->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->setupSPXAssets();
    });
}

void SPXGalleryAssetsDataController::setupSPXAssets() {
    const auto options = SPXAsset::defaultFetchOptions();
    // Without a platform collection the whole library is fetched, with the same options.
    auto platformCollection = collection_->originalAssetCollection();
    assetsFetchResult_ = platformCollection ? Asset::fetchAssetsInAssetCollection_options(*platformCollection, &options)
                                            : Asset::fetchAssetsWithOptions(&options);
    auto assets = wrap(*assetsFetchResult_, {}, {});
    std::shared_ptr<SPXAssetsChange> change;
    // Stops at the first photo that yields a change; if none does, the full list goes out with a
    // null one.
    for (const auto& photo : *assetsFetchResult_) {
        change = createChangeIfMatchesAssetOnPhotoVC_inFetchResult(*photo, *assetsFetchResult_);
        if (change) break;
    }
    if (!delegateTakesChanges()) {
        markDirty();
        return;
    }
    // Copied before the move below, as the next incremental update passes this list to wrap.
    lastHandedOver_ = assets;
    handOverFullList(std::move(assets), std::move(change));
}

void SPXGalleryAssetsDataController::photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) {
    std::weak_ptr<SPXGalleryAssetsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAssetsDataController>(shared_from_this());
    // The queued block outlives this call, so it owns a copy instead of the caller's reference.
    auto copy = std::make_shared<platform::photos::PhotoLibraryChange>(change);
    fetchQueue_->async([weakSelf, copy] {
        if (auto self = weakSelf.lock()) self->updateSPXGalleryAssetsWithChange(*copy);
    });
}

void SPXGalleryAssetsDataController::updateSPXGalleryAssetsWithChange(const platform::photos::PhotoLibraryChange& change) {
    // Before the first fetch there is nothing to compare the change with.
    if (!assetsFetchResult_) return;
    auto details = change.changeDetailsForFetchResult(assetsFetchResult_);
    if (!details) return;
    if (!delegateTakesChanges()) {
        markDirty();
        return;
    }
    if (!details->hasIncrementalChanges()) {
        setupSPXAssets();
        return;
    }
    // Moved forward even when shouldNotice() then stops the hand-over, so the next change is
    // compared with the current state.
    assetsFetchResult_ = details->fetchResultAfterChanges();
    std::set<std::string> changed;
    for (const auto& photo : details->changedObjects())
        if (photo) changed.insert(photo->localIdentifier());
    if (!shouldNotice()) return;
    Assets removed;
    const auto album = collection_->localIdentifier();
    for (const auto& photo : details->removedObjects())
        if (photo) removed.push_back(std::make_shared<SPXAsset>(photo, album));
    auto assets = wrap(*assetsFetchResult_, lastHandedOver_, changed);
    lastHandedOver_ = assets;
    handOverChangedList(std::move(assets), std::move(changed), std::move(removed));
}
