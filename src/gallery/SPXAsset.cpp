/*
 * Wraps one photo-library asset together with the collection it was reached through, and answers
 * for its file URL, byte size, thumbnail and identity. URL and size come from one blocking data
 * request, made when either is first needed and remembered under a mutex. The thumbnail is
 * requested anew at each call, while the full-screen image is only kept for whoever sets it. The
 * free functions at the end report through callbacks and store nothing.
 */
#include "gallery/SPXAsset.h"

#include <algorithm>
#include <cctype>

#include "gallery/SPXGalleryAssetsLayout.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/photos/ContentEditingInput.h"

using platform::photos::Asset;
using platform::photos::ImageManager;

platform::photos::FetchOptions SPXAsset::defaultFetchOptions() {
    platform::photos::FetchOptions options;
    options.predicate = [](const Asset& asset) { return asset.mediaType() == platform::photos::MediaType::Image; };
    options.includeHiddenAssets = true;
    options.includeAllBurstAssets = true;
    return options;
}

platform::photos::ImageRequestOptions SPXAsset::defaultImageRequestOptions() {
    platform::photos::ImageRequestOptions options;
    // Synchronous means the result handler has run before the request returns, which fileURL,
    // fileSize and thumbnailImage rely on. With network access allowed, that wait can include a
    // download.
    options.synchronous = true;
    options.networkAccessAllowed = true;
    return options;
}

SPXAsset::SPXAsset(AssetPtr asset, std::optional<std::string> assetCollectionLocalIdentifier)
    : originalAsset_(std::move(asset)), collectionIdentifier_(std::move(assetCollectionLocalIdentifier)) {}

// Goes by the URL's extension in any letter case, so a name ending in .gif or .Gif matches. No URL
// or no dot gives false. The first call may load the image data just to learn the URL.
bool SPXAsset::isGifImage() {
    auto url = fileURL();
    if (!url) return false;
    std::string path = url->absoluteString();
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension == "GIF";
}

std::optional<platform::foundation::URL> SPXAsset::fileURL() {
    {
        std::lock_guard lock(mutex_);
        if (fileURL_) return fileURL_;
    }
    // The lock is released before this call because the result handler takes the same mutex while
    // the call is still running.
    getFileInfo();
    std::lock_guard lock(mutex_);
    return fileURL_;
}

std::uint32_t SPXAsset::fileSize() {
    {
        std::lock_guard lock(mutex_);
        // 0 doubles as "not known yet", so an asset whose data is empty or could not be had is
        // requested again at each call.
        if (fileSize_ != 0) return fileSize_;
    }
    getFileInfo();
    std::lock_guard lock(mutex_);
    return fileSize_;
}

void SPXAsset::getFileInfo() {
    if (!originalAsset_) return;
    // shared_from_this requires that a shared_ptr already owns the object, so this cannot be used
    // from the constructor.
    std::weak_ptr<SPXAsset> weakSelf = std::static_pointer_cast<SPXAsset>(shared_from_this());
    ImageManager::defaultManager().requestImageDataForAsset_options_resultHandler(
        *originalAsset_, defaultImageRequestOptions(),
        [weakSelf](std::optional<platform::foundation::Data> data, const std::string&, platform::graphics::ImageOrientation,
                   const platform::foundation::Dictionary& info) {
            auto self = weakSelf.lock();
            if (!self) return;
            std::lock_guard lock(self->mutex_);
            // The two values are handled apart: a result without a URL keeps the earlier one,
            // while a result without data sets the size to 0.
            if (auto it = info.find(platform::photos::kImageFileURLKey); it != info.end() && it->second.isString())
                self->fileURL_ = platform::foundation::URL::URLWithString(*it->second.asString());
            self->fileSize_ = data ? static_cast<std::uint32_t>(data->size()) : 0;
        });
}

SPXAsset::ImagePtr SPXAsset::thumbnailImage() const {
    if (!originalAsset_) return nullptr;
    const float side = SPXGalleryAssetsLayout::itemSize();
    ImagePtr result;
    // The handler writes into a local by reference, which holds only while the request is
    // synchronous; an asynchronous one could write after the function has returned.
    ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *originalAsset_, {side, side}, platform::photos::ImageContentMode::AspectFill, defaultImageRequestOptions(),
        [&result](ImagePtr image, const platform::foundation::Dictionary&) { result = std::move(image); });
    return result;
}

SPXAsset::ImagePtr SPXAsset::fullScreenImage() const {
    std::lock_guard lock(mutex_);
    return fullScreenImage_;
}

void SPXAsset::setFullScreenImage(ImagePtr image) {
    std::lock_guard lock(mutex_);
    fullScreenImage_ = std::move(image);
}

// The same photo reached through two albums counts as two different assets. A missing collection
// and an empty identifier mean the same, so nil equals "" but neither equals "A". Two wrappers
// without an asset match on that part, and the exact types must agree, which keeps the comparison
// symmetric for subclasses.
bool SPXAsset::isEqual(const SPXAsset& other) const {
    if (typeid(*this) != typeid(other)) return false;
    if (!originalAsset_ || !other.originalAsset_) {
        if (originalAsset_ != other.originalAsset_) return false;
    } else if (originalAsset_->localIdentifier() != other.originalAsset_->localIdentifier()) {
        return false;
    }
    const bool mineEmpty = !collectionIdentifier_ || collectionIdentifier_->empty();
    const bool theirsEmpty = !other.collectionIdentifier_ || other.collectionIdentifier_->empty();
    if (mineEmpty || theirsEmpty) return mineEmpty && theirsEmpty;
    return *collectionIdentifier_ == *other.collectionIdentifier_;
}

bool SPXAsset::same(const std::shared_ptr<SPXAsset>& a, const std::shared_ptr<SPXAsset>& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

namespace PHAssetSPXAddition {

void requestMetadataWithCompletionBlock(const platform::photos::Asset& asset,
                                        std::function<void(std::optional<platform::foundation::Dictionary>)> block) {
    platform::photos::ContentEditingInputRequestOptions options;
    options.networkAccessAllowed = true;
    asset.requestContentEditingInputWithOptions_completionHandler(
        options, [block = std::move(block)](std::shared_ptr<platform::photos::ContentEditingInput> input,
                                            const platform::foundation::Dictionary&) {
            std::optional<platform::foundation::Dictionary> properties;
            // The metadata is read from the full-size file; without an editing input the block is
            // still called, with no dictionary.
            if (input) properties = platform::graphics::ImageMetadata::readFile(input->fullSizeImageURL().path());
            block(std::move(properties));
        });
}

void requestFileInfoWithCompletionBlock(
    const platform::photos::Asset& asset,
    std::function<void(std::optional<platform::foundation::URL> url, std::uint32_t size)> block) {
    platform::photos::ImageRequestOptions options;
    options.networkAccessAllowed = true;
    // Unlike getFileInfo this does not wait: the block may run after the function returns, so the
    // handler owns it. Missing data is reported as size 0, whether or not a URL came.
    options.synchronous = false;
    platform::photos::ImageManager::defaultManager().requestImageDataForAsset_options_resultHandler(
        asset, options,
        [block = std::move(block)](std::optional<platform::foundation::Data> data, const std::string&,
                                   platform::graphics::ImageOrientation, const platform::foundation::Dictionary& info) {
            std::optional<platform::foundation::URL> url;
            if (auto it = info.find(platform::photos::kImageFileURLKey); it != info.end() && it->second.isString())
                url = platform::foundation::URL::URLWithString(*it->second.asString());
            block(std::move(url), data ? static_cast<std::uint32_t>(data->size()) : 0);
        });
}

}  // namespace PHAssetSPXAddition
