// SPXGalleryBaseAssetsDataController: owns the photo list of one thumbnail screen: fetches on a
// serial queue of its own, follows the library's changes and hands each new list, with a change
// record, to its delegate on the main thread. This base answers for a flat list (one section);
// SPXGalleryAssetsDataController fills it for one album.
// Every list is replaced on the main thread, where the screen reads it. A hand-over diffs the
// list on screen against the new one by photo, so the record names exactly what the list
// underwent (a photo the viewer already removed is not removed twice) and the list always ends
// equal to the library's fetch; objects that stayed are kept (with their marks). When the photos
// that stayed changed order, the record is nil: the screen reloads.
// Tests: tests/gallery/SPXGalleryDataControllerTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gallery/SPXAssetCollection.h"
#include "gallery/SPXAssetsChange.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/IndexPath.h"

class SPXGalleryBaseAssetsDataControllerDelegate {
public:
    virtual ~SPXGalleryBaseAssetsDataControllerDelegate() = default;
    // Main thread, just before the list is replaced.
    virtual void assetsDataControllerWillChangeAssets() = 0;
    // Main thread, just after; nullptr: reload everything.
    virtual void assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>& change) = 0;
    // Asked on the fetch queue: NO defers a change (the controller marks itself dirty).
    virtual bool isAssetListAvailable() = 0;
};

class SPXGalleryBaseAssetsDataController : public platform::foundation::Object,
                                           public platform::photos::PhotoLibraryChangeObserver {
public:
    using Assets = SPXAssetCollection::Assets;
    using IndexPath = platform::ui::IndexPath;

    explicit SPXGalleryBaseAssetsDataController(std::shared_ptr<SPXAssetCollection> collection,
                                                const char* queueLabel = "gallery.galleryasset");
    ~SPXGalleryBaseAssetsDataController() override;
    // Registers as the library's change observer (after construction: it hands itself out).
    void startObservingLibrary();

    std::shared_ptr<SPXGalleryBaseAssetsDataControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXGalleryBaseAssetsDataControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<SPXAssetCollection>& assetCollection() const { return collection_; }
    bool isDirty() const { return dirty_; }
    void setCurrentAssetOnPhotoVC(std::shared_ptr<SPXAsset> asset);
    bool shouldNotice() const { return shouldNotice_; }
    void setShouldNotice(bool flag) { shouldNotice_ = flag; }
    const std::shared_ptr<platform::dispatch::DispatchQueue>& fetchQueue() const { return fetchQueue_; }

    void fetch();
    virtual void fetchAssets() {}

    virtual std::size_t numberOfSections() const;
    virtual std::size_t numberOfAssetsInsection(std::size_t section) const;
    virtual std::size_t numberOfAssets() const;
    virtual std::optional<platform::foundation::Dictionary> infoOfSection(std::size_t section) const;
    virtual std::shared_ptr<SPXAsset> assetAtIndexPath(const IndexPath& indexPath) const;
    virtual std::shared_ptr<SPXAsset> assetAtIndex(std::size_t index) const;
    virtual std::size_t indexOfAssetAtIndexPath(const IndexPath& indexPath) const;
    virtual std::optional<IndexPath> indexPathOfAssetAtIndex(std::size_t index) const;
    std::vector<std::shared_ptr<platform::photos::Asset>> originalAssetsAtIndexPaths(
        const std::vector<IndexPath>& indexPaths) const;
    bool isMoments() const { return collection_->isMoments(); }
    // The viewer removes the photo it deleted; nobody is told.
    virtual void removeAssetAtIndex(std::size_t index);
    // The flat index of the list's photo with the same identifier; nullopt when the list does
    // not hold it. A binary search by the library's order (creation date, then path), in which
    // every list is kept, so a lookup costs the logarithm of the list.
    std::optional<std::size_t> indexOfAsset(const SPXAsset& asset) const;

    void photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) override { (void)change; }

    // A record carrying the new index of the viewer's photo when asset is that photo (which is
    // then forgotten); nullptr otherwise.
    std::shared_ptr<SPXAssetsChange> createChangeIfMatchesAssetOnPhotoVC_inFetchResult(
        const platform::photos::Asset& asset, const platform::photos::FetchResult<platform::photos::Asset>& result);
    static std::vector<IndexPath> indexPathsFromIndexes_withSection(const std::vector<std::size_t>& indexes,
                                                                    std::int64_t section);

    // The record turning `before` into `after` (photos compared by identifier); changed holds the
    // identifiers whose content changed. nullptr when photos that stayed changed their order.
    static std::shared_ptr<SPXAssetsChange> diff(const Assets& before, const Assets& after,
                                                 const std::set<std::string>& changed, std::int64_t section);

    // Waits (real seconds) until the fetch queue and the main queue have handed everything over.
    bool waitUntilIdleForTesting(double seconds);

protected:
    void markDirty() { dirty_ = true; }
    // Asked by a pass on the fetch queue, which holds the controller while it runs: true when
    // nobody else does any more (its screen went), so that the pass stops instead of running on.
    bool abandoned() const { return weak_from_this().use_count() <= 1; }
    // Whether the delegate can take a change now (asked on the fetch queue).
    bool delegateTakesChanges() const;
    // Hands a full list over on the main queue (a full fetch: the record is only the viewer's).
    void handOverFullList(Assets assets, std::shared_ptr<SPXAssetsChange> change);
    // Hands a changed list over on the main queue, diffed against the list on screen; the
    // photos the library removed leave the selection there.
    void handOverChangedList(Assets assets, std::set<std::string> changedIdentifiers, Assets removedFromLibrary);
    // Wrappers of a fetch, the objects of `reuse` kept where the photo and its content stayed.
    Assets wrap(const platform::photos::FetchResult<platform::photos::Asset>& result, const Assets& reuse,
                const std::set<std::string>& changed) const;

    std::shared_ptr<SPXAssetCollection> collection_;
    std::shared_ptr<platform::dispatch::DispatchQueue> fetchQueue_;
    std::atomic<int> pendingHandOvers_{0};

private:
    std::weak_ptr<SPXGalleryBaseAssetsDataControllerDelegate> delegate_;
    std::atomic<bool> dirty_{true};
    std::atomic<bool> shouldNotice_{true};
    std::mutex currentMutex_;
    std::shared_ptr<SPXAsset> currentAssetOnPhotoVC_;
    bool observing_ = false;
};
