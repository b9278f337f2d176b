// SPXGalleryPhotoViewDataSource: how the photo viewer reads the photos it pages through, with its
// three sources: an album's list (over a data controller), one photo (preview), and the photos
// already chosen (a snapshot: earlier collage photos first, then the selection). Main thread.
// Tests: tests/gallery/SPXGalleryPhotoViewerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryBaseAssetsDataController.h"
#include "platform/ui/IndexPath.h"

class SPXGalleryPhotoViewDataSource {
public:
    using IndexPath = platform::ui::IndexPath;
    virtual ~SPXGalleryPhotoViewDataSource() = default;

    virtual std::size_t numberOfSections() const = 0;
    virtual std::size_t numberOfAssetsInSection(std::size_t section) const = 0;
    virtual std::size_t numberOfAssets() const = 0;
    virtual std::size_t indexOfAssetByIndexPath(const IndexPath& indexPath) const = 0;
    virtual std::optional<IndexPath> indexPathOfAssetAtIndex(std::size_t index) const = 0;
    virtual std::shared_ptr<SPXAsset> assetAtIndexPath(const IndexPath& indexPath) const = 0;
    virtual std::shared_ptr<SPXAsset> assetAtIndex(std::size_t index) const = 0;
    // The album name the information panel shows; nullopt when the source has none.
    virtual std::optional<std::string> groupName() const { return std::nullopt; }
    // Whether removeAssetAtIndex and removeAsset are answered.
    virtual bool canRemoveAssets() const { return false; }
    virtual void removeAssetAtIndex(std::size_t) {}
    // Removes the library photo by its identifier when the list still holds it (the library's own
    // change report may have taken it out already); answers whether it did.
    virtual bool removeAsset(const std::shared_ptr<SPXAsset>&) { return false; }
};

class SPXGalleryPhotoViewAssetsDataSource : public SPXGalleryPhotoViewDataSource {
public:
    explicit SPXGalleryPhotoViewAssetsDataSource(std::shared_ptr<SPXGalleryBaseAssetsDataController> dataController)
        : dataController_(std::move(dataController)) {}

    const std::shared_ptr<SPXGalleryBaseAssetsDataController>& dataController() const { return dataController_; }

    std::size_t numberOfSections() const override { return dataController_->numberOfSections(); }
    std::size_t numberOfAssetsInSection(std::size_t section) const override {
        return dataController_->numberOfAssetsInsection(section);
    }
    std::size_t numberOfAssets() const override { return dataController_->numberOfAssets(); }
    std::size_t indexOfAssetByIndexPath(const IndexPath& indexPath) const override {
        return dataController_->indexOfAssetAtIndexPath(indexPath);
    }
    std::optional<IndexPath> indexPathOfAssetAtIndex(std::size_t index) const override {
        return dataController_->indexPathOfAssetAtIndex(index);
    }
    std::shared_ptr<SPXAsset> assetAtIndexPath(const IndexPath& indexPath) const override {
        return dataController_->assetAtIndexPath(indexPath);
    }
    std::shared_ptr<SPXAsset> assetAtIndex(std::size_t index) const override { return dataController_->assetAtIndex(index); }
    std::optional<std::string> groupName() const override;
    bool canRemoveAssets() const override { return true; }
    // Removes the photo the viewer deleted without the controller noticing it as a change of its own.
    void removeAssetAtIndex(std::size_t index) override;
    bool removeAsset(const std::shared_ptr<SPXAsset>& asset) override;

private:
    std::shared_ptr<SPXGalleryBaseAssetsDataController> dataController_;
};

class SPXGalleryPhotoViewPreviewDataSource : public SPXGalleryPhotoViewDataSource {
public:
    explicit SPXGalleryPhotoViewPreviewDataSource(std::shared_ptr<SPXAsset> asset) : asset_(std::move(asset)) {}
    const std::shared_ptr<SPXAsset>& asset() const { return asset_; }

    std::size_t numberOfSections() const override { return 1; }
    std::size_t numberOfAssetsInSection(std::size_t) const override { return 1; }
    std::size_t numberOfAssets() const override { return 1; }
    std::size_t indexOfAssetByIndexPath(const IndexPath&) const override { return 0; }
    std::optional<IndexPath> indexPathOfAssetAtIndex(std::size_t) const override { return IndexPath(0, 0); }
    std::shared_ptr<SPXAsset> assetAtIndexPath(const IndexPath&) const override { return asset_; }
    std::shared_ptr<SPXAsset> assetAtIndex(std::size_t) const override { return asset_; }

private:
    std::shared_ptr<SPXAsset> asset_;
};

class SPXGalleryPhotoViewSelectedAssetsDataSource : public SPXGalleryPhotoViewDataSource {
public:
    using Assets = std::vector<std::shared_ptr<SPXAsset>>;
    // Snapshot of the selection manager's selection and its collage's earlier photos.
    SPXGalleryPhotoViewSelectedAssetsDataSource();
    SPXGalleryPhotoViewSelectedAssetsDataSource(Assets selectedAssets, Assets prevSelectedAssets)
        : selectedAssets_(std::move(selectedAssets)), prevSelectedAssets_(std::move(prevSelectedAssets)) {}

    std::size_t numberOfSections() const override { return 1; }
    std::size_t numberOfAssetsInSection(std::size_t) const override { return numberOfAssets(); }
    std::size_t numberOfAssets() const override { return selectedAssets_.size() + prevSelectedAssets_.size(); }
    std::size_t indexOfAssetByIndexPath(const IndexPath& indexPath) const override {
        return static_cast<std::size_t>(indexPath.row());
    }
    std::optional<IndexPath> indexPathOfAssetAtIndex(std::size_t index) const override {
        return IndexPath(0, static_cast<std::int64_t>(index));
    }
    std::shared_ptr<SPXAsset> assetAtIndexPath(const IndexPath& indexPath) const override {
        return assetAtIndex(indexOfAssetByIndexPath(indexPath));
    }
    std::shared_ptr<SPXAsset> assetAtIndex(std::size_t index) const override;
    std::optional<std::string> groupName() const override;

private:
    Assets selectedAssets_;
    Assets prevSelectedAssets_;
};
