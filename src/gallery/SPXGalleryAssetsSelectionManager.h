// SPXGalleryAssetsSelectionManager: the one selection of the gallery's picker, across every
// album of a pick: ticks within the configured limit (a collage's photos already in place count
// against it), check marks of freshly made photo objects, photos that left the library dropped,
// and the finished pick handed to the door as media infos (a collage's photos first).
// Threads: screens use it on the main thread, data controllers drop photos from their fetch
// queues; one lock guards the list, and no delegate is called while it is held.
// Tests: tests/gallery/SPXGallerySelectionTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gallery/SPXAsset.h"
#include "gallery/SPXAssetCollection.h"
#include "gallery/SPXGalleryCollageInfo.h"
#include "platform/ui/NavigationController.h"

class SPXGalleryAssetsSelectionManager : public platform::foundation::Object {
public:
    using Picker = platform::ui::NavigationController;
    using Assets = std::vector<std::shared_ptr<SPXAsset>>;

    static std::shared_ptr<SPXGalleryAssetsSelectionManager> sharedInstance();
    static void resetForTesting();

    std::string className() const override { return "SPXGalleryAssetsSelectionManager"; }

    void resetSelectedAssets();
    bool canSelectAsset_fromPicker(const std::shared_ptr<SPXAsset>& asset, Picker* picker) const;
    bool toggleSelectionOfAsset_fromPicker(const std::shared_ptr<SPXAsset>& asset, Picker* picker);
    void fixStateOfAsset(const std::shared_ptr<SPXAsset>& asset) const;
    std::uint32_t numberOfSelectedAssetsInAssetCollection(const SPXAssetCollection& collection) const;
    bool finishPickingFromPicker(Picker* picker);
    void deselectAllAssetsInAssetCollection(const SPXAssetCollection& collection);
    void deselectAsset_inAssetCollection(const std::shared_ptr<SPXAsset>& asset, const SPXAssetCollection& collection);
    void deselectAssetsIfNeededWithCurrentAssets_inAssetCollection(const Assets& current,
                                                                   const SPXAssetCollection& collection);

    Assets selectedAssets() const;
    std::shared_ptr<SPXGalleryCollageInfo> collageInfo() const;
    void setCollageInfo(std::shared_ptr<SPXGalleryCollageInfo> info);

private:
    mutable std::mutex mutex_;
    Assets selected_;
    std::shared_ptr<SPXGalleryCollageInfo> collageInfo_;
};
