// SPXAlbumManager: the process-wide service of the older assets-library interface. It owns the
// one assets library the whole system shares (the older photo writer and the gallery's older
// loader take it), asks for photo-library access at the first launch, keeps the metadata of
// the photo being prepared for editing (through its SPXImageMetadataHelper), and holds a weak
// delegate for save notices.
//
// getSharedInstance() is safe from any thread; the library is made lazily under the manager's
// own lock. The background-task bookkeeping runs on the main thread: on the application's
// did-enter-background notification, while isSaving is YES and no task runs, the manager would
// begin a background task of the application object; the platform offers none yet, and nothing
// in use sets isSaving, so no task is ever begun.
// Left out: the older save road, its resize helpers and the category's save operations (no
// screen calls them; they need the decoration preloader), the never-set camera-manager delegate
// and picker controller.
// Tests: tests/foundation/SPXAlbumManagerTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::capture {
class SampleBuffer;
}
namespace platform::photos {
class AssetsLibrary;
}
class SPXAlbumManager;
class SPXImageMetadataHelper;

// SPXAlbumManagerDelegate: save notices of the album manager. All optional. Only the older save
// road sends them, and it is not built (the photo writer is the save road in use); the root
// router implements the edited-image pair.
class SPXAlbumManagerDelegate {
public:
    virtual ~SPXAlbumManagerDelegate() = default;
    virtual void albumManagerWillAddAsset(SPXAlbumManager&) {}
    virtual void albumManager_didFinishOnlyCapturedImageSaved(SPXAlbumManager&, const platform::foundation::Value&) {}
    virtual void albumManager_didFailEditedImageSaved(SPXAlbumManager&, const platform::foundation::Dictionary&) {}
    virtual void albumManager_didFinishEditedImageSaved(SPXAlbumManager&, const platform::foundation::Dictionary&) {}
};

class SPXAlbumManager : public platform::foundation::Object {
public:
    using Dictionary = platform::foundation::Dictionary;

    // The platform's invalid background-task identifier.
    static constexpr unsigned long kInvalidBackgroundTask = 0;
    static constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";

    static std::shared_ptr<SPXAlbumManager> getSharedInstance();
    // Allocation answers the one instance too, and copying answers the receiver: the type has
    // exactly one instance however it is asked for.
    static std::shared_ptr<SPXAlbumManager> allocWithZone(void* zone = nullptr);
    std::shared_ptr<SPXAlbumManager> copyWithZone(void* zone = nullptr);
    // Drops the shared instance; the next getSharedInstance() makes a new one.
    static void resetForTesting();

    // The shared assets library, made on first use under the manager's lock.
    std::shared_ptr<platform::photos::AssetsLibrary> assetsLibrary();
    void setAssetsLibrary(std::shared_ptr<platform::photos::AssetsLibrary> library);
    std::shared_ptr<SPXImageMetadataHelper> imageMetadataHelper() const;
    void setImageMetadataHelper(std::shared_ptr<SPXImageMetadataHelper> helper);
    std::shared_ptr<SPXAlbumManagerDelegate> albumManagerDelegate() const;
    void setAlbumManagerDelegate(const std::shared_ptr<SPXAlbumManagerDelegate>& delegate);
    bool isSaving() const;
    void setIsSaving(bool saving);
    bool isStopRequested() const;
    void setIsStopRequested(bool requested);
    unsigned long bgTaskID() const;

    // Enumerates the album groups of the shared library with no callbacks: the platform shows
    // its photo-access prompt when access is undecided.
    void promptAssetPermission();

    // Forwards to the metadata helper.
    void initializeImageMetadata();
    void extractImageMetadataFromMetadata(const std::optional<Dictionary>& metadata);
    Dictionary imageMetaDataFromOriginalImageMetaData();
    Dictionary extractImageMetadataFromSampleBuffer(const std::shared_ptr<const platform::capture::SampleBuffer>& sampleBuffer);

    void applicationDidEnterBackground(const platform::foundation::Notification& notification);
    // Ends the running background task, if any, and marks none as running.
    void stopBackgroundTask();

    ~SPXAlbumManager() override;
    SPXAlbumManager(const SPXAlbumManager&) = delete;
    SPXAlbumManager& operator=(const SPXAlbumManager&) = delete;

private:
    SPXAlbumManager();

    void observeBackground();

    mutable std::mutex mutex_;
    std::shared_ptr<SPXImageMetadataHelper> imageMetadataHelper_;
    std::shared_ptr<platform::photos::AssetsLibrary> assetsLibrary_;
    std::weak_ptr<SPXAlbumManagerDelegate> albumManagerDelegate_;
    bool isSaving_ = false;
    bool isStopRequested_ = false;
    unsigned long bgTaskID_ = kInvalidBackgroundTask;
    platform::foundation::ObserverToken backgroundObserver_;
};
