#include "gallery/SPXGalleryAlbumsDataController.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/photos/Asset.h"
#include "platform/photos/CollectionList.h"
#include "platform/photos/ImageManager.h"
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
        self->fetchResults_ = {
            AssetCollection::fetchAssetCollectionsWithType_subtype_options(
                AssetCollectionType::SmartAlbum, platform::photos::kAssetCollectionSubtypeAny, nullptr),
            AssetCollection::fetchAssetCollectionsWithType_subtype_options(
                AssetCollectionType::Album, platform::photos::kAssetCollectionSubtypeAny, nullptr)};
        self->setupSPXAssetCollections();
        self->countAndThumbnailPass();
    });
}

void SPXGalleryAlbumsDataController::setupSPXAssetCollections() {
    const auto options = SPXAsset::defaultFetchOptions();
    Collections list{std::make_shared<SPXAssetCollection>()};
    for (const auto& result : fetchResults_) {
        if (!result) continue;
        for (const auto& collection : *result) {
            if (collection->assetCollectionSubtype() == platform::photos::kAssetCollectionSubtypeSmartAlbumRecentlyDeleted)
                continue;
            auto photos = Asset::fetchAssetsInAssetCollection_options(*collection, &options);
            if (!photos || photos->countOfAssetsWithMediaType(platform::photos::MediaType::Image) == 0) continue;
            list.push_back(std::make_shared<SPXAssetCollection>(collection));
        }
    }
    queueList_ = list;
    noticeToDelegateWithAssetCollections(std::move(list));
}

void SPXGalleryAlbumsDataController::fetchAssetsAndUpdateVisibleAssetCollections() {
    std::weak_ptr<SPXGalleryAlbumsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAlbumsDataController>(shared_from_this());
    queue_->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->countAndThumbnailPass();
    });
}

void SPXGalleryAlbumsDataController::countAndThumbnailPass() {
    Collections sorted;
    std::shared_ptr<SPXAssetCollection> roll;
    for (const auto& entry : queueList_) {
        fetchRecentAssetsInAssetCollection(*entry);
        if (!entry->originalAssetCollection()) {
            roll = entry;
        } else if (entry->assetsCount() > 0) {
            sorted.push_back(entry);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->assetsCount() > b->assetsCount(); });
    if (roll) sorted.insert(sorted.begin(), roll);
    queueList_ = sorted;
    noticeToDelegateWithAssetCollections(std::move(sorted));
}

void SPXGalleryAlbumsDataController::fetchRecentAssetsInAssetCollection(SPXAssetCollection& collection) {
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
                collection.setThumbnail(std::move(cover));
                return true;
            }
        }
        return false;
    };
    if (!collection.originalAssetCollection()) {
        // The camera roll: the last photo of the last moment that holds one.
        auto lists = platform::photos::CollectionList::fetchMomentListsWithSubtype_options(
            platform::photos::kCollectionListSubtypeMomentListCluster, nullptr);
        for (auto list = lists->objects().rbegin(); list != lists->objects().rend(); ++list) {
            auto moments = AssetCollection::fetchMomentsInMomentList_options(**list, nullptr);
            for (auto moment = moments->objects().rbegin(); moment != moments->objects().rend(); ++moment) {
                auto photos = Asset::fetchAssetsInAssetCollection_options(**moment, &options);
                if (photos && coverFrom(*photos)) return;
            }
        }
    } else {
        auto photos = Asset::fetchAssetsInAssetCollection_options(*collection.originalAssetCollection(), &options);
        collection.setAssetsCount(photos ? static_cast<std::uint32_t>(photos->count()) : 0);
        if (photos) coverFrom(*photos);
    }
}

void SPXGalleryAlbumsDataController::noticeToDelegateWithAssetCollections(Collections collections) {
    std::weak_ptr<SPXGalleryAlbumsDataController> weakSelf =
        std::static_pointer_cast<SPXGalleryAlbumsDataController>(shared_from_this());
    ++pendingHandOvers_;
    platform::dispatch::DispatchQueue::main()->async([weakSelf, collections = std::move(collections)]() mutable {
        auto self = weakSelf.lock();
        if (!self) return;
        auto delegate = self->delegate_.lock();
        if (delegate) delegate->albumsDataControllerWillChangeVisibleAssetCollections();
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
