/*
 * Gives callers one set of operations over two kinds of wrapped photo object. asset() picks the
 * library asset of whichever object is set, and the URL, assets-library and image methods all
 * start from that answer. The image loaders ask the gallery helper first and fall back to the
 * assets library when it has no image. The setters that take older-picker values drop the newer
 * object, because it takes precedence wherever a single object is read.
 */
#include "gallery/SPXGalleryMediaInfo.h"

#include <algorithm>

#include "foundation/SPXUtility+AssetImage.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryHelper.h"
#include "platform/ui/Screen.h"

// The new object has no library asset yet; which kind is made depends on the running system
// version.
std::shared_ptr<SPXGalleryMediaInfo> SPXGalleryMediaInfo::initWithEmptyAsset() {
    auto info = std::make_shared<SPXGalleryMediaInfo>();
    if (SPXUtility::isOSVersionOverIOS8()) {
        info->spxAsset_ = std::make_shared<SPXAsset>();
    } else {
        info->kxAsset_ = std::make_shared<KXAsset>();
    }
    return info;
}

std::shared_ptr<SPXGalleryMediaInfo> SPXGalleryMediaInfo::initWithALAsset(
    const std::shared_ptr<platform::photos::AssetsLibraryAsset>& asset) {
    auto info = std::make_shared<SPXGalleryMediaInfo>();
    auto kx = std::make_shared<KXAsset>();
    kx->setOriginalAsset(asset);
    // A null asset still yields a record with a wrapped KXAsset, only without a URL.
    if (asset) kx->setURL(asset->assetURL());
    info->kxAsset_ = std::move(kx);
    return info;
}

std::shared_ptr<platform::foundation::Object> SPXGalleryMediaInfo::asset() const {
    // The first object present decides: if spxAsset_ is set but has no library asset, kxAsset_ is
    // not tried.
    if (spxAsset_) return spxAsset_->originalAsset();
    if (kxAsset_) return kxAsset_->originalAsset();
    return nullptr;
}

std::optional<platform::foundation::URL> SPXGalleryMediaInfo::alAssetURL() const {
    return SPXGalleryHelper::ALAssetURLFromAsset(asset());
}

void SPXGalleryMediaInfo::getALAssetWithResultBlock(
    std::function<void(std::shared_ptr<platform::photos::AssetsLibraryAsset>)> block) const {
    SPXGalleryHelper::getALAssetFromAsset_resultBlock(asset(), std::move(block));
}

std::shared_ptr<platform::photos::AssetsLibraryAsset> SPXGalleryMediaInfo::ALAssetWithAssetsLibrary(
    const std::shared_ptr<platform::photos::AssetsLibrary>& library) const {
    return SPXGalleryHelper::ALAssetFromAsset_withAssetsLibrary(asset(), library);
}

// Writes to both objects when both are set, unlike the readers, which stop at the first.
void SPXGalleryMediaInfo::setFullScreenImage(ImagePtr image) {
    if (spxAsset_) spxAsset_->setFullScreenImage(image);
    if (kxAsset_) kxAsset_->setFullScreenImage(image);
}

// The last resort of both image loaders. maxSize loses its fraction in the cast, so 1334.5 asks
// for 1334. Null means no asset, no assets-library counterpart or no image.
SPXGalleryMediaInfo::ImagePtr SPXGalleryMediaInfo::imageThroughAssetsLibrary(float maxSize) const {
    if (!hasAsset()) return nullptr;
    auto al = ALAssetWithAssetsLibrary(std::make_shared<platform::photos::AssetsLibrary>());
    return al ? SPXUtility::imageWithALAsset_withMaxSize(al, static_cast<long>(maxSize)) : nullptr;
}

SPXGalleryMediaInfo::ImagePtr SPXGalleryMediaInfo::fullScreenImage() const {
    if (auto image = SPXGalleryHelper::fullscreenImageFromAsset(asset())) return image;
    const auto bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float scale = platform::ui::Screen::mainScreen()->scale();
    // The longer screen edge in pixels: a 375 by 667 point screen at scale 2 asks for 667 * 2 =
    // 1334.
    return imageThroughAssetsLibrary(std::max(bounds.size.width, bounds.size.height) * scale);
}

// Without a completion nothing is loaded, not even for the progress handler's sake.
void SPXGalleryMediaInfo::fullResolutionImageWithProgressHandler_completionBlock(Progress progress, Completion completion) {
    if (!completion) return;
    // A record without a library photo has nothing to load: it answers no image at once.
    if (!hasAsset()) {
        completion(nullptr, {});
        return;
    }
    // The callback owns the record, which must outlive the load because the fallback reads its
    // asset again.
    auto self = std::static_pointer_cast<SPXGalleryMediaInfo>(shared_from_this());
    SPXGalleryHelper::fullResolutionImageFromAsset_progressHandler_completionBlock(
        asset(), std::move(progress),
        [self, completion](ImagePtr image, const platform::foundation::Dictionary& info) {
            // The fallback replaces only the image; the caller still gets the info of the first
            // attempt.
            if (!image) image = self->imageThroughAssetsLibrary(SPXGalleryHelper::fullResolutionLength());
            completion(image, info);
        });
}

// Only a KXAsset takes a thumbnail; with an SPXAsset alone the call does nothing.
void SPXGalleryMediaInfo::setThumbnail(ImagePtr image) {
    if (kxAsset_) kxAsset_->setThumbnail(std::move(image));
}

SPXGalleryMediaInfo::ImagePtr SPXGalleryMediaInfo::thumbnail() const {
    if (spxAsset_) return spxAsset_->thumbnailImage();
    if (kxAsset_) return kxAsset_->thumbnail();
    return nullptr;
}

void SPXGalleryMediaInfo::setValuesFromKXAsset(std::shared_ptr<KXAsset> asset) {
    // Must be cleared, or asset() and thumbnail() would go on answering from the old object.
    spxAsset_.reset();
    kxAsset_ = std::move(asset);
}

void SPXGalleryMediaInfo::setValuesFromKXMediaInfo(const std::shared_ptr<platform::photos::AssetsLibraryAsset>& asset,
                                                   std::optional<platform::foundation::URL> assetURL,
                                                   std::optional<std::string> groupPersistentID) {
    spxAsset_.reset();
    auto kx = std::make_shared<KXAsset>();
    kx->setOriginalAsset(asset);
    kx->setURL(std::move(assetURL));
    kx->setGroupPersistID(std::move(groupPersistentID));
    kxAsset_ = std::move(kx);
}

// Forgets which album the photo came from; the photo itself stays.
void SPXGalleryMediaInfo::resetGroupInfo() {
    if (spxAsset_) spxAsset_->setAssetCollectionLocalIdentifier(std::nullopt);
    if (kxAsset_) kxAsset_->setGroupPersistID(std::nullopt);
}

// Compares pointers, and only for the object that takes precedence here. A record wrapping nothing
// equals no record.
bool SPXGalleryMediaInfo::isEqual(const SPXGalleryMediaInfo& other) const {
    if (spxAsset_) return other.spxAsset_ == spxAsset_;
    if (kxAsset_) return other.kxAsset_ == kxAsset_;
    return false;
}
