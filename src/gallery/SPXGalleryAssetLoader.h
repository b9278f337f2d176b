// SPXGalleryAssetLoader: finds the newest photo of the library for the camera's recent-photo
// button and reports it to its delegate on the main queue, newest first (one entry), 0.7 s after
// it is made (a loader gone before then reports nothing) and on each loadRecentAssets.
// SPXGalleryPHAssetLoader looks on its own serial queue: the last photo of the last moment; a
// library without moments reports an empty list. SPXGalleryRecentAsset: one such photo, with its
// identifier and a 56-point square thumbnail loaded once, off the main thread.
// The older assets-library loader of systems below iOS 8 is left out: assetLoaderWithDelegate
// answers the photo-framework loader there too.
// Tests: tests/gallery/SPXGalleryAssetLoaderTest.cpp
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/photos/Asset.h"

class SPXGalleryRecentAsset : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    static constexpr float kThumbnailSide = 56;

    std::string className() const override { return "SPXGalleryRecentAsset"; }

    // The photo's local identifier, else the URL's text, else nullopt.
    std::optional<std::string> identifier() const;
    // The stored thumbnail at once; else nil at once without a photo; else the block runs later
    // on the main queue with the photo decoded on a background queue (stored for next time,
    // nil when it cannot be read). Called on the main thread.
    void getThumbnail(const std::function<void(ImagePtr)>& block);
    std::optional<platform::foundation::URL> ALAssetURL() const;
    void setALAssetURL(std::optional<platform::foundation::URL> url) { url_ = std::move(url); }
    const ImagePtr& thumbnail() const { return thumbnail_; }
    void setThumbnail(ImagePtr image) { thumbnail_ = std::move(image); }
    const std::shared_ptr<platform::photos::Asset>& phAsset() const { return phAsset_; }
    void setPhAsset(std::shared_ptr<platform::photos::Asset> asset) { phAsset_ = std::move(asset); }
    // Thumbnail requests made so far (for the camera's figures and tests).
    int thumbnailRequestCount() const { return requests_; }

private:
    std::optional<platform::foundation::URL> url_;
    ImagePtr thumbnail_;
    std::shared_ptr<platform::photos::Asset> phAsset_;
    int requests_ = 0;
    // The blocks waiting for the request that is out; held by the request's answer too, so a
    // block runs even when the recent asset is gone by then.
    std::shared_ptr<std::vector<std::function<void(ImagePtr)>>> waiting_ =
        std::make_shared<std::vector<std::function<void(ImagePtr)>>>();
};

class SPXGalleryAssetLoader;

class SPXGalleryAssetLoaderDelegate {
public:
    virtual ~SPXGalleryAssetLoaderDelegate() = default;
    virtual void galleryAssetsLoader_didLoadRecentAssets_forceLoad(
        SPXGalleryAssetLoader& loader, const std::vector<std::shared_ptr<SPXGalleryRecentAsset>>& assets,
        bool forceLoad) = 0;
    virtual unsigned numberOfAssetsForGalleryAssetsLoader(SPXGalleryAssetLoader& loader) = 0;
};

class SPXGalleryAssetLoader : public platform::foundation::Object {
public:
    static constexpr double kAutoLoadDelay = 0.7;

    // A loader of the running system's interface, reporting by itself after kAutoLoadDelay.
    static std::shared_ptr<SPXGalleryAssetLoader> assetLoaderWithDelegate(
        std::weak_ptr<SPXGalleryAssetLoaderDelegate> delegate);

    std::string className() const override { return "SPXGalleryAssetLoader"; }

    virtual void loadRecentAssets() {}
    std::shared_ptr<SPXGalleryAssetLoaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXGalleryAssetLoaderDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    // Schedules the first load on the main run loop (held weakly: a loader gone never loads).
    void scheduleAutoLoad();

private:
    std::weak_ptr<SPXGalleryAssetLoaderDelegate> delegate_;
};

class SPXGalleryPHAssetLoader : public SPXGalleryAssetLoader {
public:
    SPXGalleryPHAssetLoader();
    std::string className() const override { return "SPXGalleryPHAssetLoader"; }

    void loadRecentAssets() override;
    // The newest photo: the last of the last moment, both by date; nullptr without moments.
    // momentIdentifier, when given, receives the local identifier of that moment.
    static std::shared_ptr<platform::photos::Asset> newestPhoto(std::string* momentIdentifier = nullptr);
    const std::shared_ptr<platform::dispatch::DispatchQueue>& fetchQueue() const { return fetchQueue_; }

private:
    std::shared_ptr<platform::dispatch::DispatchQueue> fetchQueue_;
};
