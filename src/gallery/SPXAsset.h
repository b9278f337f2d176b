// SPXAsset: one library photo as listed in one list of the picker (an album, or the camera roll
// shown by moments), with the selection mark the check buttons show and the option sets of the
// picker's photo requests.
// Equality: the same library photo (by local identifier) and the same album identifier, an empty
// identifier counting as none. The album identifier tells the selection from which list a photo
// was ticked, so one photo ticked in two lists is two entries.
// Threads: made on a data controller's queue, read on the main thread. fileURL(), fileSize() and
// thumbnailImage() block until the image manager answers.
// Tests: tests/gallery/SPXGalleryModelTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/photos/Asset.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/ImageManager.h"

class SPXAsset : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using AssetPtr = std::shared_ptr<platform::photos::Asset>;

    // Still images only, hidden and burst photos included, the library's own order.
    static platform::photos::FetchOptions defaultFetchOptions();
    // Synchronous, network access allowed.
    static platform::photos::ImageRequestOptions defaultImageRequestOptions();

    // initWithPHAsset:assetCollectionLocalIdentifier:
    SPXAsset(AssetPtr asset, std::optional<std::string> assetCollectionLocalIdentifier);
    // An empty photo object (a camera shot carried as a picked photo).
    SPXAsset() = default;

    std::string className() const override { return "SPXAsset"; }

    const AssetPtr& originalAsset() const { return originalAsset_; }
    const std::optional<std::string>& assetCollectionLocalIdentifier() const { return collectionIdentifier_; }
    void setAssetCollectionLocalIdentifier(std::optional<std::string> identifier) {
        collectionIdentifier_ = std::move(identifier);
    }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

    bool isFavorite() const { return originalAsset_ && originalAsset_->isFavorite(); }
    bool isPanoramaType() const { return originalAsset_ && (originalAsset_->mediaSubtypes() & 1u); }
    bool isGifImage();

    // The stored value; read from the image manager first while unknown.
    std::optional<platform::foundation::URL> fileURL();
    std::uint32_t fileSize();
    void getFileInfo();

    // A synchronous thumbnail at the grid's item size (points), aspect fill.
    ImagePtr thumbnailImage() const;

    ImagePtr fullScreenImage() const;
    void setFullScreenImage(ImagePtr image);

    bool isEqual(const SPXAsset& other) const;
    // Both set and equal, or both absent.
    static bool same(const std::shared_ptr<SPXAsset>& a, const std::shared_ptr<SPXAsset>& b);

private:
    AssetPtr originalAsset_;
    std::optional<std::string> collectionIdentifier_;
    std::atomic<bool> selected_{false};
    mutable std::mutex mutex_;
    std::optional<platform::foundation::URL> fileURL_;
    std::uint32_t fileSize_ = 0;
    ImagePtr fullScreenImage_;
};

// The photo framework's photo, read for the information panel and the router: each block is
// called exactly once, on the library's queue.
namespace PHAssetSPXAddition {
// The properties of the photo's full-size image ("{Exif}", "{TIFF}", "{GPS}", ...); nullopt when
// the image cannot be read.
void requestMetadataWithCompletionBlock(const platform::photos::Asset& asset,
                                        std::function<void(std::optional<platform::foundation::Dictionary>)> block);
// The photo's file and its length in bytes (0 when the data cannot be read).
void requestFileInfoWithCompletionBlock(
    const platform::photos::Asset& asset,
    std::function<void(std::optional<platform::foundation::URL> url, std::uint32_t size)> block);
}  // namespace PHAssetSPXAddition
