// SPXAssetCollection: one album or moment of the photo library as the picker lists it, or, made
// without a library collection, the camera roll shown by moments ("all photos").
// - assets: the list a data controller fetched (nullopt until then), replaced whole.
// - assetsCount: the list's count when fetched; else the count the albums data controller
//   cached; else the library's estimate (a negative or not-found estimate reads as 0).
// - title: "gallery_album_title_allphotos" of the application's strings for all photos, else the
//   library's title; key: "Moment" for all photos, else the local identifier.
// Threads: lists are replaced on a data controller's queue and read on the main thread; the
// accessors copy under a lock.
// Tests: tests/gallery/SPXGalleryModelTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gallery/SPXAsset.h"
#include "platform/foundation/Object.h"
#include "platform/photos/AssetCollection.h"

class SPXAssetCollection : public platform::foundation::Object {
public:
    using CollectionPtr = std::shared_ptr<platform::photos::AssetCollection>;
    using Assets = std::vector<std::shared_ptr<SPXAsset>>;

    static constexpr long kSmartAlbumRecentlyAddedSubtype = 206;
    static constexpr long kNotFound = 0x7fffffffL;

    SPXAssetCollection() = default;
    explicit SPXAssetCollection(CollectionPtr collection) : collection_(std::move(collection)) {}

    std::string className() const override { return "SPXAssetCollection"; }

    const CollectionPtr& originalAssetCollection() const { return collection_; }
    void setOriginalAssetCollection(CollectionPtr collection) { collection_ = std::move(collection); }

    std::optional<Assets> assets() const;
    void setAssets(std::optional<Assets> assets);
    // The size of the list (0 before it is fetched), without copying it.
    std::size_t listedCount() const;

    std::uint32_t assetsCount() const;
    void setAssetsCount(std::uint32_t count);

    SPXAsset::ImagePtr thumbnail() const;
    void setThumbnail(SPXAsset::ImagePtr image);

    bool isMoments() const;
    bool isRecentlyAdded() const;
    std::string title() const;
    std::string key() const;
    // The local identifier of the library collection; nullopt for all photos.
    std::optional<std::string> localIdentifier() const;

    // nullptr when index, taken as unsigned, is not below the count.
    std::shared_ptr<SPXAsset> assetAtIndex(std::int64_t index) const;
    // The list without that element (taken out in place); an index outside leaves it as it was.
    void removeAssetAtIndex(std::size_t index);

private:
    CollectionPtr collection_;
    mutable std::mutex mutex_;
    std::optional<Assets> assets_;
    std::uint32_t cachedCount_ = 0;
    SPXAsset::ImagePtr thumbnail_;
};
