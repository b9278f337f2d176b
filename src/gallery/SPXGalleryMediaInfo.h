// SPXGalleryMediaInfo: one picked photo as the gallery hands it to its callers, wrapping either
// the gallery's photo object (SPXAsset) or the older picker's (KXAsset), with the same
// operations for both: the library asset behind it, its assets-library URL, its thumbnail, a
// screen-sized and a full-resolution image.
// Equality: the same wrapped object (not merely the same photo).
// Tests: tests/gallery/SPXGalleryMediaInfoTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gallery/SPXAsset.h"
#include "gallery/legacy/KXAsset.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibrary.h"

// asset() is the photo-library asset (platform::photos::Asset or
// platform::photos::AssetsLibraryAsset) or nullptr. The image accessors and the loading are
// virtual: the screens' tests hand in photos of their own.
class SPXGalleryMediaInfo : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Progress = std::function<void(double fraction)>;
    using Completion = std::function<void(ImagePtr image, const platform::foundation::Dictionary& info)>;

    SPXGalleryMediaInfo() = default;
    std::string className() const override { return "SPXGalleryMediaInfo"; }
    // initWithEmptyAsset: around a new, empty photo object of the running interface.
    static std::shared_ptr<SPXGalleryMediaInfo> initWithEmptyAsset();
    // initWithALAsset:
    static std::shared_ptr<SPXGalleryMediaInfo> initWithALAsset(
        const std::shared_ptr<platform::photos::AssetsLibraryAsset>& asset);

    virtual bool hasAsset() const { return asset() != nullptr; }
    virtual std::shared_ptr<platform::foundation::Object> asset() const;
    std::optional<platform::foundation::URL> alAssetURL() const;
    void getALAssetWithResultBlock(std::function<void(std::shared_ptr<platform::photos::AssetsLibraryAsset>)> block) const;
    std::shared_ptr<platform::photos::AssetsLibraryAsset> ALAssetWithAssetsLibrary(
        const std::shared_ptr<platform::photos::AssetsLibrary>& library) const;

    void setFullScreenImage(ImagePtr image);
    virtual ImagePtr fullScreenImage() const;
    // Loads the full-resolution photo; the completion's info holds "PHImageFileUTIKey".
    virtual void fullResolutionImageWithProgressHandler_completionBlock(Progress progress, Completion completion);
    void setThumbnail(ImagePtr image);
    ImagePtr thumbnail() const;

    void setValuesFromKXAsset(std::shared_ptr<KXAsset> asset);
    void setValuesFromKXMediaInfo(const std::shared_ptr<platform::photos::AssetsLibraryAsset>& asset,
                                  std::optional<platform::foundation::URL> assetURL,
                                  std::optional<std::string> groupPersistentID);
    void resetGroupInfo();
    bool isEqual(const SPXGalleryMediaInfo& other) const;

    const std::shared_ptr<SPXAsset>& spxAsset() const { return spxAsset_; }
    void setSpxAsset(std::shared_ptr<SPXAsset> asset) { spxAsset_ = std::move(asset); }
    const std::shared_ptr<KXAsset>& kxAsset() const { return kxAsset_; }
    void setKxAsset(std::shared_ptr<KXAsset> asset) { kxAsset_ = std::move(asset); }

private:
    ImagePtr imageThroughAssetsLibrary(float maxSize) const;

    std::shared_ptr<SPXAsset> spxAsset_;
    std::shared_ptr<KXAsset> kxAsset_;
};
