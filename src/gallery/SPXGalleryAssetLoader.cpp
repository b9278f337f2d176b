/*
 * Finds the newest photo on a private serial queue, hands it to the delegate on the main queue,
 * and serves its thumbnail on request. The factory sets the delegate before it schedules the first
 * delayed load. Queued work holds the loader weakly, so a pending load does not keep it alive.
 * Thumbnail callers share one waiting list, which the image request also holds and empties when it
 * answers.
 */
#include "gallery/SPXGalleryAssetLoader.h"

#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryHelper.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/ImageManager.h"
#include "platform/ui/Screen.h"

using platform::photos::Asset;
using platform::photos::AssetCollection;

std::optional<std::string> SPXGalleryRecentAsset::identifier() const {
    if (phAsset_) return phAsset_->localIdentifier();
    if (url_) return url_->absoluteString();
    return std::nullopt;
}

// Prefers the opposite source to identifier(): a stored URL wins, and the photo is converted only
// without one.
std::optional<platform::foundation::URL> SPXGalleryRecentAsset::ALAssetURL() const {
    if (url_) return url_;
    if (phAsset_) return SPXGalleryHelper::ALAssetURLFromAsset(phAsset_);
    return std::nullopt;
}

void SPXGalleryRecentAsset::getThumbnail(const std::function<void(ImagePtr)>& block) {
    if (!block) return;
    if (thumbnail_) {
        block(thumbnail_);
        return;
    }
    if (!phAsset_) {
        block(nullptr);
        return;
    }
    // The photo is decoded on a background queue and the answer comes back on the main queue:
    // a huge newest photo never holds the main thread (the camera asks at every launch). Calls
    // made while a request is out wait for its answer instead of decoding again.
    waiting_->push_back(block);
    // More than one waiting block means a request is already out, and its answer will run this
    // block too.
    if (waiting_->size() > 1) return;
    ++requests_;
    // The request is sized in pixels: 56 points at scale 2 ask for 112 by 112.
    const float side = kThumbnailSide * platform::ui::Screen::mainScreen()->scale();
    platform::photos::ImageRequestOptions options;
    options.deliveryMode = platform::photos::ImageRequestOptionsDeliveryMode::HighQualityFormat;
    std::weak_ptr<SPXGalleryRecentAsset> weakSelf = std::static_pointer_cast<SPXGalleryRecentAsset>(shared_from_this());
    platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *phAsset_, {side, side}, platform::photos::ImageContentMode::AspectFill, options,
        [weakSelf, waiting = waiting_](ImagePtr image, const platform::foundation::Dictionary&) {
            // A null image leaves nothing stored, so a later call sends a new request.
            if (auto self = weakSelf.lock()) self->thumbnail_ = image;
            // The list is emptied before the blocks run, so a block may call getThumbnail again
            // without changing the vector being looped over.
            const auto blocks = std::move(*waiting);
            waiting->clear();
            for (const auto& each : blocks) each(image);
        });
}

std::shared_ptr<SPXGalleryAssetLoader> SPXGalleryAssetLoader::assetLoaderWithDelegate(
    std::weak_ptr<SPXGalleryAssetLoaderDelegate> delegate) {
    auto loader = std::make_shared<SPXGalleryPHAssetLoader>();
    loader->setDelegate(std::move(delegate));
    // Scheduling uses shared_from_this, so it must wait until make_shared has given the loader an
    // owner; the constructor could not do it.
    loader->scheduleAutoLoad();
    return loader;
}

void SPXGalleryAssetLoader::scheduleAutoLoad() {
    std::weak_ptr<SPXGalleryAssetLoader> weakSelf = std::static_pointer_cast<SPXGalleryAssetLoader>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kAutoLoadDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadRecentAssets();
    });
}

SPXGalleryPHAssetLoader::SPXGalleryPHAssetLoader()
    : fetchQueue_(platform::dispatch::DispatchQueue::createSerial("gallery.recentasset")) {}

std::shared_ptr<Asset> SPXGalleryPHAssetLoader::newestPhoto(std::string* momentIdentifier) {
    platform::photos::FetchOptions momentOptions;
    momentOptions.sortByStartDateAscending = true;
    auto moments = AssetCollection::fetchMomentsWithOptions(&momentOptions);
    auto last = moments ? moments->lastObject() : nullptr;
    if (!last) return nullptr;
    // Written before the photo fetch, so the caller can get an identifier together with a null
    // photo. Without moments it stays untouched.
    if (momentIdentifier) *momentIdentifier = last->localIdentifier();
    auto options = SPXAsset::defaultFetchOptions();
    options.sortByCreationDateAscending = true;
    auto photos = Asset::fetchAssetsInAssetCollection_options(*last, &options);
    return photos ? photos->lastObject() : nullptr;
}

void SPXGalleryPHAssetLoader::loadRecentAssets() {
    std::weak_ptr<SPXGalleryPHAssetLoader> weakSelf = std::static_pointer_cast<SPXGalleryPHAssetLoader>(shared_from_this());
    fetchQueue_->async([weakSelf] {
        // This check keeps no strong reference during the fetch; the loader is looked up again on
        // the main queue before reporting.
        if (!weakSelf.lock()) return;
        std::vector<std::shared_ptr<SPXGalleryRecentAsset>> assets;
        if (auto photo = newestPhoto()) {
            auto recent = std::make_shared<SPXGalleryRecentAsset>();
            recent->setPhAsset(std::move(photo));
            assets.push_back(std::move(recent));
        }
        platform::dispatch::DispatchQueue::main()->async([weakSelf, assets] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (auto delegate = self->delegate()) delegate->galleryAssetsLoader_didLoadRecentAssets_forceLoad(*self, assets, true);
        });
    });
}
