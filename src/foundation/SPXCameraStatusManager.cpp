/*
 * Copies the camera's options from SPXSettings into plain fields, resets groups of them, and looks
 * up the picker's current asset. A camera start reloads the settings first and then overrides some
 * of the results, so that order matters. The lock covers only the shared instance pointer, not the
 * fields. The asset lookup turns the library's callbacks into a blocking call through a semaphore.
 */
#include "foundation/SPXCameraStatusManager.h"

#include <mutex>

#include "foundation/SPXSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<SPXCameraStatusManager> instance;
};

Shared& shared() {
    static Shared value;
    return value;
}

// Integer settings read 1 on, 2 off, 0 never set.
std::uint32_t onWhenOne(std::int64_t value) { return value == 1 ? 1 : 0; }

}  // namespace

std::shared_ptr<SPXCameraStatusManager> SPXCameraStatusManager::sharedInstance() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.instance) s.instance = std::make_shared<SPXCameraStatusManager>();
    return s.instance;
}

void SPXCameraStatusManager::resetForTesting() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    // Callers still holding the old instance keep it alive, with its old state.
    s.instance = std::make_shared<SPXCameraStatusManager>();
}

SPXCameraStatusManager* SPXCameraStatusManager::resetWithCameraStartType(std::int64_t startType) {
    reloadFromSetting();
    splitshootNextShootIndex_ = 0;
    // Must follow the reload, which also writes cameraRatio_: until the intro view has been
    // showed, 1 replaces the stored ratio.
    cameraRatio_ = SPXSettings::isFirstCameraIntroViewShowed() ? static_cast<std::uint32_t>(SPXSettings::getRatioMode()) : 1;
    prevCameraRatio_ = cameraRatio_;
    currentShowingToastMenuName_ = 0;
    currentDeviceOrientation_ = 1;
    isBottomSubMenuOpen_ = false;
    // Other start types keep the chosen split layout, though its series restarts at shot 0.
    if (startType == 4) splitshootIndex_ = 0;
    return this;
}

void SPXCameraStatusManager::reloadFromSetting() {
    cameraRatio_ = static_cast<std::uint32_t>(SPXSettings::getRatioMode());
    flashMode_ = getFlashModeFromSettings();
    oneTouchMode_ = onWhenOne(SPXSettings::getOneTouchMode());
    gridMode_ = onWhenOne(SPXSettings::getGridViewMode());
    muteMode_ = onWhenOne(SPXSettings::silentCameraMode());
    inclinometerMode_ = onWhenOne(SPXSettings::getInclinometerViewMode());
    shootPreviewMode_ = onWhenOne(SPXSettings::getShootPreviewMode());
    // Unset (0) counts differently here: mirroring is on unless 2 is stored, while zoom and
    // exposure need an explicit 2 to show.
    frontMirrorMode_ = SPXSettings::getSelfCameraFlipMode() == 2 ? 0 : 1;
    zoomShowMode_ = SPXSettings::zoomViewMode() == 2 ? 1 : 0;
    exposureShowMode_ = SPXSettings::exposureViewMode() == 2 ? 1 : 0;
}

std::uint32_t SPXCameraStatusManager::getFlashModeFromSettings() {
    const std::int64_t stored = SPXSettings::getFlashMode();
    // The range check precedes the narrowing cast, so 0, -1 and 7 all give 0.
    return stored >= 1 && stored <= 3 ? static_cast<std::uint32_t>(stored) : 0;
}

void SPXCameraStatusManager::resetFrameStatus() {
    selectedFrameName_.reset();
    selectedFrameCategory_ = -1;
    // The unsigned field's form of -1.
    selectedFrameSection_ = 0xFFFFFFFFu;
    selectedFrameIndex_ = -1;
}

void SPXCameraStatusManager::resetAlbumStatus() {
    currentAlbumGroupURL_.reset();
    currentAlbumAssetURL_.reset();
    currentAlbumIndex_ = -1;
    currentAlbumState_ = 2;
}

std::shared_ptr<platform::photos::AssetsLibraryAsset> SPXCameraStatusManager::currentAlbumAsset(
    const std::shared_ptr<platform::photos::AssetsLibrary>& library) const {
    if (!currentAlbumAssetURL_ || !library) return nullptr;
    const auto url = platform::foundation::URL::URLWithString(*currentAlbumAssetURL_);
    if (!url) return nullptr;
    struct Answer {
        std::mutex mutex;
        std::shared_ptr<platform::photos::AssetsLibraryAsset> asset;
        platform::dispatch::DispatchSemaphore done{0};
    };
    // Shared with both callbacks, so one that arrives after the wait timed out still writes to
    // live memory.
    auto answer = std::make_shared<Answer>();
    platform::dispatch::DispatchQueue::global()->async([library, url = *url, answer] {
        library->assetForURL_resultBlock_failureBlock(
            url,
            [answer](std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) {
                {
                    std::lock_guard lock(answer->mutex);
                    answer->asset = std::move(asset);
                }
                // Signalled only once the asset is stored, so the woken caller finds it.
                answer->done.signal();
            },
            [answer](const platform::foundation::Error&) {
                platform::foundation::log("asset load fail");
                answer->done.signal();
            });
    });
    // A failure signals too, ending the wait early with the asset still null; only silence takes
    // the full 5 s.
    if (!answer->done.wait(5.0)) return nullptr;
    std::lock_guard lock(answer->mutex);
    return answer->asset;
}
