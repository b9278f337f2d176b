#include "gallery/SPXGalleryAlbumsDataController.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/photos/Asset.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/LibrarySnapshot.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Screen.h"

using platform::photos::Asset;
using platform::photos::AssetCollection;
using platform::photos::AssetCollectionType;

std::shared_ptr<SPXGalleryAlbumsDataController> SPXGalleryAlbumsDataController::create() {
    auto controller = std::make_shared<SPXGalleryAlbumsDataController>();
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(controller);
    controller->observing_ = true;
    return controller;
}

SPXGalleryAlbumsDataController::SPXGalleryAlbumsDataController()
    : queue_(platform::dispatch::DispatchQueue::createSerial("gallery.assetFetchingQueue")) {}

SPXGalleryAlbumsDataController::~SPXGalleryAlbumsDataController() {
    if (observing_) platform::photos::PhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(this);
}

void SPXGalleryAlbumsDataController::fetch() {
    if (dirty_) fetchAssetCollections();
    dirty_ = false;
}

void SPXGalleryAlbumsDataController::fetchAssetCollections() {
    std::weak_ptr<SPXGalleryAlbumsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAlbumsDataController>(shared_from_this());
    queue_->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        const auto state = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->snapshot();
        self->fetchResults_ = {
            AssetCollection::fetchAssetCollectionsWithType_subtype_options(
                AssetCollectionType::SmartAlbum, platform::photos::kAssetCollectionSubtypeAny, nullptr, *state),
            AssetCollection::fetchAssetCollectionsWithType_subtype_options(
                AssetCollectionType::Album, platform::photos::kAssetCollectionSubtypeAny, nullptr, *state)};
        self->setupSPXAssetCollections();
        self->countAndThumbnailPass();
    });
}

void SPXGalleryAlbumsDataController::setupSPXAssetCollections() {
    // The entries only: their counts and covers are read by the pass that follows, which leaves
    // out those without still photos, before anything goes to the screen.
    Collections list{std::make_shared<SPXAssetCollection>()};
    for (const auto& result : fetchResults_) {
        if (!result) continue;
        for (const auto& collection : *result) {
            if (collection->assetCollectionSubtype() == platform::photos::kAssetCollectionSubtypeSmartAlbumRecentlyDeleted)
                continue;
            list.push_back(std::make_shared<SPXAssetCollection>(collection));
        }
    }
    queueList_ = std::move(list);
}

void SPXGalleryAlbumsDataController::fetchAssetsAndUpdateVisibleAssetCollections() {
    std::weak_ptr<SPXGalleryAlbumsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAlbumsDataController>(shared_from_this());
    queue_->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->countAndThumbnailPass();
    });
}

void SPXGalleryAlbumsDataController::countAndThumbnailPass() {
    // Read into the side, not into the entries: those the screen shows change only at the
    // hand-over, all at once, on the main thread.
    // Every entry is read from one state of the library.
    const auto state = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->snapshot();
    std::vector<RecentAssets> readings;
    readings.reserve(queueList_.size());
    for (const auto& entry : queueList_) {
        if (abandoned()) return;  // the screen went: nothing more is read or handed over
        readings.push_back(fetchRecentAssetsInAssetCollection(entry, *state));
    }
    std::vector<const RecentAssets*> kept;
    const RecentAssets* roll = nullptr;
    for (const auto& reading : readings) {
        if (!reading.entry->originalAssetCollection()) roll = &reading;
        // An album whose still photos all went is no longer listed, whatever else it holds.
        else if (reading.count > 0) kept.push_back(&reading);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->count > b->count; });
    if (roll) kept.insert(kept.begin(), roll);
    Collections sorted;
    for (const auto* reading : kept) sorted.push_back(reading->entry);
    queueList_ = sorted;
    noticeToDelegateWithAssetCollections(std::move(sorted), std::move(readings));
}

SPXGalleryAlbumsDataController::RecentAssets SPXGalleryAlbumsDataController::fetchRecentAssetsInAssetCollection(
    const std::shared_ptr<SPXAssetCollection>& collection, const platform::photos::LibrarySnapshot& state) {
    RecentAssets reading{collection, 0, nullptr};
    const auto options = SPXAsset::defaultFetchOptions();
    const float side = kThumbnailSide * platform::ui::Screen::mainScreen()->scale();
    // The cover is the newest photo that can be shown: one that cannot be decoded (a file cut
    // short) is passed over for the one before it, so a broken newest photo leaves no album
    // without its cover. The requests are synchronous (the default options), on this queue.
    const auto coverFrom = [&](const platform::photos::FetchResult<Asset>& photos) {
        for (auto photo = photos.objects().rbegin(); photo != photos.objects().rend(); ++photo) {
            std::shared_ptr<platform::graphics::Image> cover;
            platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
                **photo, {side, side}, platform::photos::ImageContentMode::AspectFill,
                SPXAsset::defaultImageRequestOptions(),
                [&cover](std::shared_ptr<platform::graphics::Image> image, const platform::foundation::Dictionary&) {
                    cover = std::move(image);
                });
            if (cover) {
                reading.thumbnail = std::move(cover);
                return true;
            }
        }
        return false;
    };
    if (!collection->originalAssetCollection()) {
        // The camera roll, shown by moments: its newest photo that can be shown (the moments
        // hold every photo, oldest first, as the library lists them).
        auto photos = Asset::fetchFromSnapshot(
            state, [](const platform::photos::LibrarySnapshot& s) { return s.assets; }, &options);
        coverFrom(*photos);
    } else {
        const auto album = collection->originalAssetCollection();
        auto photos = Asset::fetchFromSnapshot(
            state, [album](const platform::photos::LibrarySnapshot& s) { return Asset::recordsInCollection(s, *album); },
            &options);
        reading.count = static_cast<std::uint32_t>(photos->count());
        coverFrom(*photos);
    }
    return reading;
}

void SPXGalleryAlbumsDataController::noticeToDelegateWithAssetCollections(Collections collections,
                                                                         std::vector<RecentAssets> readings) {
    std::weak_ptr<SPXGalleryAlbumsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAlbumsDataController>(shared_from_this());
    ++pendingHandOvers_;
    platform::dispatch::DispatchQueue::main()->async(
        [weakSelf, collections = std::move(collections), readings = std::move(readings)]() mutable {
            auto self = weakSelf.lock();
            if (!self) return;
            auto delegate = self->delegate_.lock();
            if (delegate) delegate->albumsDataControllerWillChangeVisibleAssetCollections();
            // The entries the screen may be showing take their new counts and covers here, with
            // the list, so that no reload finds a count without its cover or a half-done list.
            for (auto& reading : readings) {
                reading.entry->setAssetsCount(reading.count);
                reading.entry->setThumbnail(std::move(reading.thumbnail));
            }
            {
                std::lock_guard lock(self->visibleMutex_);
                self->visible_ = std::move(collections);
            }
            if (delegate) delegate->albumsDataControllerDidChangeVisibleAssetCollections();
            --self->pendingHandOvers_;
        });
}

void SPXGalleryAlbumsDataController::photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) {
    std::weak_ptr<SPXGalleryAlbumsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAlbumsDataController>(shared_from_this());
    auto copy = std::make_shared<platform::photos::PhotoLibraryChange>(change);
    queue_->async([weakSelf, copy] {
        if (auto self = weakSelf.lock()) self->updateSPXAssetCollectionsWithChange(*copy);
    });
}

void SPXGalleryAlbumsDataController::updateSPXAssetCollectionsWithChange(const platform::photos::PhotoLibraryChange& change) {
    if (fetchResults_.empty()) return;
    auto results = fetchResults_;
    bool replaced = false;
    for (auto& result : results) {
        auto details = change.changeDetailsForFetchResult(result);
        if (!details) continue;
        auto delegate = delegate_.lock();
        if (!delegate || !delegate->isAlbumListOnTop()) {
            dirty_ = true;
            return;
        }
        result = details->fetchResultAfterChanges();
        replaced = true;
    }
    if (replaced) {
        fetchResults_ = results;
        setupSPXAssetCollections();
    }
    countAndThumbnailPass();
}

std::size_t SPXGalleryAlbumsDataController::numberOfAssetCollectionsArray() const {
    std::lock_guard lock(visibleMutex_);
    return visible_.empty() ? 0 : 1;
}

std::size_t SPXGalleryAlbumsDataController::numberOfAssetCollectionsInSection(std::size_t section) const {
    (void)section;
    std::lock_guard lock(visibleMutex_);
    return visible_.size();
}

std::shared_ptr<SPXAssetCollection> SPXGalleryAlbumsDataController::assetCollectionAtIndexPath(
    const platform::ui::IndexPath& indexPath) const {
    std::lock_guard lock(visibleMutex_);
    const auto row = static_cast<std::size_t>(indexPath.row());
    return indexPath.row() >= 0 && row < visible_.size() ? visible_[row] : nullptr;
}

SPXGalleryAlbumsDataController::Collections SPXGalleryAlbumsDataController::visibleAssetCollections() const {
    std::lock_guard lock(visibleMutex_);
    return visible_;
}

bool SPXGalleryAlbumsDataController::waitUntilIdleForTesting(double seconds) {
    return platform::dispatch::RunLoop::main().runUntil(
        [this] {
            queue_->sync([] {});
            return pendingHandOvers_ == 0;
        },
        seconds);
}
