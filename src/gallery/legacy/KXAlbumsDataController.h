// KXAlbumsDataController: the albums the older picker's album list shows, listed in two waves:
// the regular albums at once, the library-wide ones (photo stream, whole library) once every
// regular album has been counted on its one-at-a-time counting queue. A new listing keeps each
// album's previous count on show until it is recounted. Library changes reload at once when the
// album list is alone on the stack, else when it is shown again.
// The counting queue starts suspended and is suspended while the album list is hidden; tearing
// the controller down cancels what is pending, so nothing waits on a screen that is gone.
// Main thread; counting runs on its queue.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gallery/legacy/KXAssetsLibrary.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

class KXAssetGroup;

class KXAlbumsDataControllerDelegate {
public:
    virtual ~KXAlbumsDataControllerDelegate() = default;
    virtual std::shared_ptr<KXAssetsLibrary> assetsLibrary() const = 0;
    virtual std::size_t countOfViewControllers() const = 0;
    virtual void didLoadNumberOfAssets(const std::shared_ptr<KXAssetGroup>&) {}
    virtual void willChangeAssetGroups() = 0;
    virtual void didChangeAssetGroups() = 0;
    virtual void willChangeLazyAssetGroups() = 0;
    virtual void didChangeLazyAssetGroups() = 0;
    virtual void loadCameraRollLastAssetsAndCallbackOnDelegate() {}
};

class KXAlbumsDataController : public platform::foundation::Object, public KXAssetsGroupsDelegate {
public:
    using Groups = std::vector<std::shared_ptr<KXAssetGroup>>;

    static std::shared_ptr<KXAlbumsDataController> initWithAssetsLibrary_delegate(
        std::shared_ptr<KXAssetsLibrary> library, std::weak_ptr<KXAlbumsDataControllerDelegate> delegate);
    KXAlbumsDataController();
    ~KXAlbumsDataController() override;
    std::string className() const override { return "KXAlbumsDataController"; }

    void loadAssetGroups();
    void reloadGalleryData();
    void reloadGalleryDataAfterDelay(double seconds);
    void kxAssetsLibraryDidLoadAssetGroups(const Groups& groups) override;
    void kxAssetsLibraryDidLoadLazyAssetGroups(const Groups& groups) override;
    // Gives each new album the count its namesake had, then replaces the list.
    void mergeNewlyAssetGroups_toLazyAssetGroupsOrNot(const Groups& groups, bool lazy);
    void loadLazyAssetGroupsAfterLoadingNumberOfAssets();
    void setAlbumQueueSuspended(bool suspended);
    void setAlbumQueueSuspended_afterDelay(bool suspended, double seconds);
    void loadCameraRollLastAssetsAndCallback();
    // The library changed (ALAssetsLibraryChangedNotification).
    void updateLastPhotoThumbnail();

    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool flag) { isDirty_ = flag; }
    const Groups& assetGroups() const { return assetGroups_; }
    const Groups& lazyAssetGroups() const { return lazyAssetGroups_; }
    const std::shared_ptr<platform::dispatch::OperationQueue>& albumsQueue() const { return albumsQueue_; }

private:
    std::shared_ptr<KXAssetsLibrary> library() const;

    bool isDirty_ = false;
    bool haveAssetGroups_ = false;
    Groups assetGroups_;
    Groups lazyAssetGroups_;
    std::weak_ptr<KXAssetsLibrary> library_;
    std::weak_ptr<KXAlbumsDataControllerDelegate> delegate_;
    std::shared_ptr<platform::dispatch::OperationQueue> albumsQueue_;
    platform::foundation::ObserverToken changeToken_;
};
