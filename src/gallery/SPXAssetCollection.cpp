/*
 * Answers questions about one album from whatever is known of it so far, with one mutex around the
 * fetched list, the cached count and the cover. The list is replaced whole and handed out as a
 * copy, so a caller's copy keeps its length when a new list is set. Title and key go through
 * isMoments(), which treats a missing library collection and a library moment alike.
 */
#include "gallery/SPXAssetCollection.h"

#include "foundation/SPXLocalizedString.h"

using platform::photos::AssetCollectionType;

std::optional<SPXAssetCollection::Assets> SPXAssetCollection::assets() const {
    std::lock_guard lock(mutex_);
    return assets_;
}

void SPXAssetCollection::setAssets(std::optional<Assets> assets) {
    std::lock_guard lock(mutex_);
    assets_ = std::move(assets);
}

std::size_t SPXAssetCollection::listedCount() const {
    std::lock_guard lock(mutex_);
    return assets_ ? assets_->size() : 0;
}

std::uint32_t SPXAssetCollection::assetsCount() const {
    std::lock_guard lock(mutex_);
    if (assets_) return static_cast<std::uint32_t>(assets_->size());
    // A cached count of 0 reads as not cached, so the library's estimate is used instead.
    if (cachedCount_ != 0) return cachedCount_;
    if (!collection_) return 0;
    const long estimate = collection_->estimatedAssetCount();
    if (estimate == kNotFound || estimate < 0) return 0;
    return static_cast<std::uint32_t>(estimate);
}

void SPXAssetCollection::setAssetsCount(std::uint32_t count) {
    std::lock_guard lock(mutex_);
    cachedCount_ = count;
}

SPXAsset::ImagePtr SPXAssetCollection::thumbnail() const {
    std::lock_guard lock(mutex_);
    return thumbnail_;
}

void SPXAssetCollection::setThumbnail(SPXAsset::ImagePtr image) {
    std::lock_guard lock(mutex_);
    thumbnail_ = std::move(image);
}

// title() and key() use collection_ unchecked when this is false, so the null test has to stay
// part of it.
bool SPXAssetCollection::isMoments() const {
    return !collection_ || collection_->assetCollectionType() == AssetCollectionType::Moment;
}

bool SPXAssetCollection::isRecentlyAdded() const {
    return collection_ && collection_->assetCollectionType() == AssetCollectionType::SmartAlbum &&
           collection_->assetCollectionSubtype() == kSmartAlbumRecentlyAddedSubtype;
}

std::string SPXAssetCollection::title() const {
    if (isMoments()) return SPXLocalizedString("gallery_album_title_allphotos");
    return collection_->localizedTitle();
}

std::string SPXAssetCollection::key() const { return isMoments() ? "Moment" : collection_->localIdentifier(); }

// Unlike key(), this gives a library moment its own identifier.
std::optional<std::string> SPXAssetCollection::localIdentifier() const {
    if (!collection_) return std::nullopt;
    return collection_->localIdentifier();
}

std::shared_ptr<SPXAsset> SPXAssetCollection::assetAtIndex(std::int64_t index) const {
    std::lock_guard lock(mutex_);
    if (!assets_) return nullptr;
    // A negative index turns into a huge unsigned one (-1 becomes 2^64 - 1), so the single
    // comparison below rejects both ends.
    const auto unsignedIndex = static_cast<std::uint64_t>(index);
    if (unsignedIndex >= assets_->size()) return nullptr;
    return (*assets_)[unsignedIndex];
}

void SPXAssetCollection::removeAssetAtIndex(std::size_t index) {
    std::lock_guard lock(mutex_);
    // Removing the last photo leaves an empty list, not nullopt, so assetsCount() then gives 0 and
    // does not fall back to the cached count.
    if (!assets_ || index >= assets_->size()) return;
    // Readers take copies under the lock, so the list can change in place.
    assets_->erase(assets_->begin() + static_cast<std::ptrdiff_t>(index));
}
