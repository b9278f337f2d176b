/*
 * Lists a photo library's albums in two steps and counts photos in between. A load asks the
 * library for the regular albums; the answer replaces assetGroups_, queues a count for each album
 * that has none yet and, behind those, a request for the lazy albums, whose answer replaces
 * lazyAssetGroups_. A live delegate is told before and after each replacement. isDirty_ decides
 * whether a reload does any work, and haveAssetGroups_ keeps the queue from being resumed before
 * the first listing has arrived.
 */
#include "gallery/legacy/KXAlbumsDataController.h"

#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXLogger.h"
#include "platform/dispatch/DispatchQueue.h"

using platform::dispatch::DispatchQueue;

std::shared_ptr<KXAlbumsDataController> KXAlbumsDataController::initWithAssetsLibrary_delegate(
    std::shared_ptr<KXAssetsLibrary> library, std::weak_ptr<KXAlbumsDataControllerDelegate> delegate) {
    auto controller = std::make_shared<KXAlbumsDataController>();
    controller->library_ = library;
    controller->delegate_ = std::move(delegate);
    // The library's change notices, handled on the main thread.
    std::weak_ptr<KXAlbumsDataController> weak = controller;
    // The block holds the controller weakly: the controller keeps the token while the notification
    // centre keeps the block, so a strong capture would stop the controller from ever being freed.
    controller->changeToken_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::photos::kAssetsLibraryChangedNotification, library.get(),
        [weak](const platform::foundation::Notification&) {
            if (auto self = weak.lock()) self->updateLastPhotoThumbnail();
        },
        DispatchQueue::main());
    return controller;
}

// Running one operation at a time makes queue order the order of completion, which the closing
// operation in loadLazyAssetGroupsAfterLoadingNumberOfAssets relies on.
KXAlbumsDataController::KXAlbumsDataController() : albumsQueue_(std::make_shared<platform::dispatch::OperationQueue>()) {
    albumsQueue_->setMaxConcurrentOperationCount(1);
    albumsQueue_->setSuspended(true);
}

KXAlbumsDataController::~KXAlbumsDataController() {
    // Cancelling comes before resuming; the other way round, waiting counts could start while the
    // controller is being destroyed.
    albumsQueue_->cancelAllOperations();
    albumsQueue_->setSuspended(false);
}

// The delegate's library wins over the one given at creation, which is only held weakly. The
// result is null when neither is available.
std::shared_ptr<KXAssetsLibrary> KXAlbumsDataController::library() const {
    if (auto delegate = delegate_.lock())
        if (auto library = delegate->assetsLibrary()) return library;
    return library_.lock();
}

void KXAlbumsDataController::loadAssetGroups() {
    if (auto lib = library())
        lib->loadAllAssetGroups(std::static_pointer_cast<KXAlbumsDataController>(shared_from_this()));
}

void KXAlbumsDataController::reloadGalleryData() {
    KXLogger::log(KXLogger::kDebug, "KXAlbumsDataController reloadGalleryData");
    if (!isDirty_) return;
    // Cleared before the load, so that a change arriving while the listing is under way can mark
    // the data dirty again.
    isDirty_ = false;
    // Counts queued for the old list are dropped, and the queue stays suspended until the new
    // listing has queued its own counts and resumed it.
    albumsQueue_->cancelAllOperations();
    albumsQueue_->setSuspended(true);
    loadAssetGroups();
}

// The dirty flag is tested when the timer fires, not here. Two calls 0.5 seconds apart or less
// therefore cost one load: the first clears the flag and the second returns at once.
void KXAlbumsDataController::reloadGalleryDataAfterDelay(double seconds) {
    std::weak_ptr<KXAlbumsDataController> weakSelf = std::static_pointer_cast<KXAlbumsDataController>(shared_from_this());
    DispatchQueue::main()->after(seconds, [weakSelf] {
        if (auto self = weakSelf.lock()) self->reloadGalleryData();
    });
}

void KXAlbumsDataController::kxAssetsLibraryDidLoadAssetGroups(const Groups& groups) {
    auto delegate = delegate_.lock();
    if (delegate) delegate->willChangeAssetGroups();
    mergeNewlyAssetGroups_toLazyAssetGroupsOrNot(groups, false);
    // Must be set before the last call of this method, which resumes the queue through
    // setAlbumQueueSuspended, and that refuses while this flag is false.
    haveAssetGroups_ = true;
    if (delegate) delegate->didChangeAssetGroups();
    loadLazyAssetGroupsAfterLoadingNumberOfAssets();
}

void KXAlbumsDataController::kxAssetsLibraryDidLoadLazyAssetGroups(const Groups& groups) {
    auto delegate = delegate_.lock();
    if (delegate) delegate->willChangeLazyAssetGroups();
    mergeNewlyAssetGroups_toLazyAssetGroupsOrNot(groups, true);
    if (delegate) delegate->didChangeLazyAssetGroups();
}

// Albums are matched by persistent ID, within the same wave only. With A at 12 and B at 5 in the
// old list and A and C in the new one, A gets 12 as its earlier count, C is left as it is and B
// disappears.
void KXAlbumsDataController::mergeNewlyAssetGroups_toLazyAssetGroupsOrNot(const Groups& groups, bool lazy) {
    Groups& current = lazy ? lazyAssetGroups_ : assetGroups_;
    for (const auto& group : groups) {
        for (const auto& old : current) {
            if (old->persistentID() == group->persistentID()) {
                group->setBeforeAssetsCount(old->assetsCount());
                break;
            }
        }
    }
    current = groups;
}

void KXAlbumsDataController::loadLazyAssetGroupsAfterLoadingNumberOfAssets() {
    std::weak_ptr<KXAlbumsDataController> weakSelf = std::static_pointer_cast<KXAlbumsDataController>(shared_from_this());
    auto lib = library();
    for (const auto& group : assetGroups_) {
        // A negative count means not counted yet. With counts of -1 and 7, one counting operation
        // is queued, then the closing one; with nothing to count, the closing one still runs and
        // the lazy albums still load.
        if (group->assetsCount() >= 0) continue;
        std::weak_ptr<KXAssetGroup> weakGroup = group;
        std::weak_ptr<KXAssetsLibrary> weakLibrary = lib;
        albumsQueue_->addOperationWithBlock([weakSelf, weakGroup, weakLibrary] {
            auto group = weakGroup.lock();
            auto library = weakLibrary.lock();
            if (!group || !library) return;
            KXLogger::log(KXLogger::kDebug, "setNumberOfAssets: // " + group->name());
            // Tested again because this method can run twice before the queue gets here, leaving
            // two operations for one album; the second skips the count but still tells the
            // delegate, on this queue and not on the main one.
            if (group->assetsCount() < 0) library->numberOfAssetsForGalleryGroup(*group);
            if (auto self = weakSelf.lock())
                if (auto delegate = self->delegate_.lock()) delegate->didLoadNumberOfAssets(group);
        });
    }
    // The counting queue runs one operation at a time, so this one follows the last count
    // instead of a thread waiting for them.
    albumsQueue_->addOperationWithBlock([weakSelf] {
        DispatchQueue::main()->async([weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (auto lib = self->library()) lib->loadLazyAssetGroupsWhenAssetExist(self);
        });
    });
    setAlbumQueueSuspended(false);
}

// Suspending takes effect at once, but resuming is ignored until a first listing has arrived.
void KXAlbumsDataController::setAlbumQueueSuspended(bool suspended) {
    if (suspended) {
        albumsQueue_->setSuspended(true);
    } else if (albumsQueue_->isSuspended() && haveAssetGroups_) {
        albumsQueue_->setSuspended(false);
    }
}

void KXAlbumsDataController::setAlbumQueueSuspended_afterDelay(bool suspended, double seconds) {
    std::weak_ptr<KXAlbumsDataController> weakSelf = std::static_pointer_cast<KXAlbumsDataController>(shared_from_this());
    DispatchQueue::main()->after(seconds, [weakSelf, suspended] {
        if (auto self = weakSelf.lock()) self->setAlbumQueueSuspended(suspended);
    });
}

// Goes through the counting queue so that it waits behind the counts already there. A reload or
// the controller's end cancels it if it is still waiting.
void KXAlbumsDataController::loadCameraRollLastAssetsAndCallback() {
    std::weak_ptr<KXAlbumsDataControllerDelegate> weakDelegate = delegate_;
    albumsQueue_->addOperationWithBlock([weakDelegate] {
        DispatchQueue::main()->async([weakDelegate] {
            if (auto delegate = weakDelegate.lock()) delegate->loadCameraRollLastAssetsAndCallbackOnDelegate();
        });
    });
}

void KXAlbumsDataController::updateLastPhotoThumbnail() {
    KXLogger::log(KXLogger::kDebug, "albums updateLastPhotoThumbnail:");
    auto delegate = delegate_.lock();
    auto lib = library();
    const bool alone = delegate && delegate->countOfViewControllers() == 1;
    if (lib && lib->pickerConfig() && lib->pickerConfig()->disableUpdatingForALAssetsDidChangedNotification()) {
        // With automatic updating disabled, a first notice only sets the flag, even when the list
        // is alone. A second notice finds it set and reloads, unless a reload has cleared it in
        // the meantime.
        if (isDirty_ && alone) {
            reloadGalleryData();
        } else {
            isDirty_ = true;
        }
        return;
    }
    // Set before the reload, because reloadGalleryData returns without loading when the flag is
    // false.
    isDirty_ = true;
    if (alone) {
        reloadGalleryData();
    } else {
        KXLogger::log(KXLogger::kDebug, "isDirty = YES");
    }
}
