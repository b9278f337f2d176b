// SPXGalleryAssetsSelectionManager: the one selection of the gallery's picker, across every
// album of a pick: ticks within the configured limit (a collage's photos already in place count
// against it), check marks of freshly made photo objects, photos that left the library dropped,
// and the finished pick handed to the door as media infos (a collage's photos first).
// A photo that cannot be opened (SPXGalleryHelper::canOpenAsset, the grid's own judgement) is
// never taken: a tick or a single pick of it answers NO and the alert says it cannot be opened.
// A photo whose verdict is not known yet is never taken unjudged and never judged on the main
// thread: the toggle answers NO at once, the photo is decoded on a background queue, and once
// the verdict arrives (main queue) the toggle is made and the caller's `judged` block hears its
// answer; a tap on a photo whose judgement is on its way is ignored.
// The photos a collage already holds are its chosen photos: a fresh photo object of one of them
// (the same library photo, from whichever album it is shown) is marked ticked, ticking it adds
// nothing, and unticking it takes it out of the collage's list, so the collage lets it go when
// the pick is finished. A collage's camera shots have no library photo and match none.
// Threads: screens use it on the main thread, data controllers drop photos from their fetch
// queues; one lock guards the list, and no delegate is called while it is held.
// Tests: tests/gallery/SPXGallerySelectionTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    // Tests of the selection's rules on photos that exist only in memory (no file to decode) say
    // how those photos open; nullptr restores the real check.
    static void setOpenCheckForTesting(std::function<bool(const SPXAsset&)> check);

    std::string className() const override { return "SPXGalleryAssetsSelectionManager"; }

    void resetSelectedAssets();
    bool canSelectAsset_fromPicker(const std::shared_ptr<SPXAsset>& asset, Picker* picker) const;
    bool toggleSelectionOfAsset_fromPicker(const std::shared_ptr<SPXAsset>& asset, Picker* picker,
                                           std::function<void(bool accepted)> judged = {});
    // Whether a toggle of this photo waits for its verdict.
    bool isJudgingAsset(const SPXAsset& asset) const;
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
    // The verdict when it is known (or a test says it), else nullopt with the judgement started.
    std::optional<bool> openVerdict(const std::shared_ptr<SPXAsset>& asset, Picker* picker,
                                    std::function<void(bool accepted)> judged);
    bool toggleJudged(const std::shared_ptr<SPXAsset>& asset, Picker* picker, bool openable);
    // The collage's photo of the same library photo, if any (called with the lock held).
    bool isCollagePhotoLocked(const SPXAsset& asset) const;

    mutable std::mutex mutex_;
    Assets selected_;
    std::vector<std::string> judging_;  // photo identifiers whose verdict is on its way
    std::shared_ptr<SPXGalleryCollageInfo> collageInfo_;
};
