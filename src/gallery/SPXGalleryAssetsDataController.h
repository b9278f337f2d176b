// SPXGalleryAssetsDataController: the photos of one album as a flat list (one section), still
// images only, fetched on the controller's queue and kept in step with the library: a change
// that touches the album's fetch is handed over as a record of what moved; a change the library
// cannot describe incrementally, or one arriving while the screen cannot take it, makes the
// next fetch a full one.
// Tests: tests/gallery/SPXGalleryDataControllerTest.cpp
#pragma once

#include "gallery/SPXGalleryBaseAssetsDataController.h"
#include "platform/photos/FetchResult.h"

class SPXGalleryAssetsDataController : public SPXGalleryBaseAssetsDataController {
public:
    // initWithAssetCollection: (observing the library from the start).
    static std::shared_ptr<SPXGalleryAssetsDataController> initWithAssetCollection(
        std::shared_ptr<SPXAssetCollection> collection);

    explicit SPXGalleryAssetsDataController(std::shared_ptr<SPXAssetCollection> collection)
        : SPXGalleryBaseAssetsDataController(std::move(collection)) {}

    void fetchAssets() override;
    void photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) override;

private:
    void setupSPXAssets();
    void updateSPXGalleryAssetsWithChange(const platform::photos::PhotoLibraryChange& change);

    // Read and written on the fetch queue only.
    std::shared_ptr<platform::photos::FetchResult<platform::photos::Asset>> assetsFetchResult_;
    SPXAssetCollection::Assets lastHandedOver_;
};
