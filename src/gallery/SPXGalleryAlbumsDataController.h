// SPXGalleryAlbumsDataController: the albums screen's list: the camera roll (shown by moments)
// first, then every album and smart album holding at least one still photo (never "recently
// deleted"), each with its count of still photos and a 69-point thumbnail of its last photo that
// can be shown (one that cannot be decoded is passed over), sorted by count, larger first. Fetches
// on its own queue, every fetch of one pass answered from one state of the library (so a pass
// costs the library once, not once an album), and hands a list over only once it is whole:
// sorted, with its counts of still photos (never the library's estimate, which counts videos
// too) and its covers. A library change that touches the album fetches rebuilds the list while
// the screen is on top (else the next fetch does); any other change refreshes counts and
// thumbnails only; the screen keeps the list it shows meanwhile. Counts and thumbnails are
// written into the entries, and lists replaced and the delegate told, together on the main
// thread. A pass whose screen went (nobody else holds the controller) stops where it is.
// Tests: tests/gallery/SPXGalleryAlbumsDataControllerTest.cpp
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "gallery/SPXAssetCollection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/IndexPath.h"

class SPXGalleryAlbumsDataControllerDelegate {
public:
    virtual ~SPXGalleryAlbumsDataControllerDelegate() = default;
    virtual void albumsDataControllerWillChangeVisibleAssetCollections() = 0;
    virtual void albumsDataControllerDidChangeVisibleAssetCollections() = 0;
    // Asked on the albums queue; NO defers a change that touches the album fetches.
    virtual bool isAlbumListOnTop() = 0;
};

class SPXGalleryAlbumsDataController : public platform::foundation::Object,
                                       public platform::photos::PhotoLibraryChangeObserver {
public:
    using Collections = std::vector<std::shared_ptr<SPXAssetCollection>>;
    static constexpr float kThumbnailSide = 69;

    // init (observing the library from the start).
    static std::shared_ptr<SPXGalleryAlbumsDataController> create();
    SPXGalleryAlbumsDataController();
    ~SPXGalleryAlbumsDataController() override;

    void setDelegate(std::weak_ptr<SPXGalleryAlbumsDataControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isDirty() const { return dirty_; }

    void fetch();
    void fetchAssetCollections();
    void fetchAssetsAndUpdateVisibleAssetCollections();

    std::size_t numberOfAssetCollectionsArray() const;
    std::size_t numberOfAssetCollectionsInSection(std::size_t section) const;
    std::shared_ptr<SPXAssetCollection> assetCollectionAtIndexPath(const platform::ui::IndexPath& indexPath) const;
    Collections visibleAssetCollections() const;

    void photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) override;

    // Waits (real seconds) until the queue and the main-queue hand-overs are done.
    bool waitUntilIdleForTesting(double seconds);

private:
    using CollectionResult = platform::photos::FetchResult<platform::photos::AssetCollection>;

    // What the count and thumbnail pass read for one entry, written into it at the hand-over.
    struct RecentAssets {
        std::shared_ptr<SPXAssetCollection> entry;
        std::uint32_t count = 0;  // still photos; 0 for the camera roll
        std::shared_ptr<platform::graphics::Image> thumbnail;
    };

    void setupSPXAssetCollections();
    void countAndThumbnailPass();
    static RecentAssets fetchRecentAssetsInAssetCollection(const std::shared_ptr<SPXAssetCollection>& collection,
                                                          const platform::photos::LibrarySnapshot& state);
    // True when the pass running on the queue holds the controller alone: its screen went.
    bool abandoned() const { return weak_from_this().use_count() <= 1; }
    void noticeToDelegateWithAssetCollections(Collections collections, std::vector<RecentAssets> readings = {});
    void updateSPXAssetCollectionsWithChange(const platform::photos::PhotoLibraryChange& change);

    std::weak_ptr<SPXGalleryAlbumsDataControllerDelegate> delegate_;
    std::atomic<bool> dirty_{true};
    std::shared_ptr<platform::dispatch::DispatchQueue> queue_;
    std::atomic<int> pendingHandOvers_{0};
    // Queue only.
    std::vector<std::shared_ptr<CollectionResult>> fetchResults_;
    Collections queueList_;
    // Main thread (read under the lock by other threads).
    mutable std::mutex visibleMutex_;
    Collections visible_;
    bool observing_ = false;
};
