#include "store/SPXManualFrameDownloadManager.h"

#include <mutex>
#include <vector>

#include "decorations/SPXPostDecoList.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::URL;
using platform::foundation::Value;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SPXManualFrameDownloadManager> gShared;

std::shared_ptr<SPXCamFrameSectionDetail> detailOf(std::int64_t sectionId) {
    return SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId);
}

std::shared_ptr<SPXFrameSectionState> stateOf(std::int64_t sectionId) {
    return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(sectionId);
}

}  // namespace

std::shared_ptr<SPXManualFrameDownloadManager> SPXManualFrameDownloadManager::make() {
    auto manager = std::make_shared<SPXManualFrameDownloadManager>();
    manager->registerApplicationObservers();
    return manager;
}

std::shared_ptr<SPXManualFrameDownloadManager> SPXManualFrameDownloadManager::defaultManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = make();
    return gShared;
}

void SPXManualFrameDownloadManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

std::optional<URL> SPXManualFrameDownloadManager::installURL(std::int64_t sectionId, const std::string& path) {
    return packageEntryURL("frame", sectionId, path);
}

std::optional<std::string> SPXManualFrameDownloadManager::tempFileName(std::int64_t sectionId) {
    return "frame_" + std::to_string(sectionId) + ".zip";
}

void SPXManualFrameDownloadManager::addStatusUserInfo(platform::foundation::Dictionary& userInfo) const {
    userInfo[kSPXProductTypeKey] = Value(std::string("Frame"));
}

void SPXManualFrameDownloadManager::startDownload_resId(const std::optional<URL>& url, std::int64_t sectionId) {
    startDownloading_resId_withContext(url, sectionId, nullptr);
}

void SPXManualFrameDownloadManager::cancelDownload(std::int64_t sectionId) { cancelDownloading_withContext(sectionId, nullptr); }

void SPXManualFrameDownloadManager::willStartDownloading(std::int64_t sectionId) { stateOf(sectionId)->isDownloading = true; }

void SPXManualFrameDownloadManager::willCancelDownloading(std::int64_t sectionId) {
    auto state = stateOf(sectionId);
    // An installed set keeps its status: its files are in the cache.
    if (state->downloadStatus != SPXZipDownloadStatusDownloaded) state->downloadStatus = SPXZipDownloadStatusNone;
    state->isDownloading = false;
}

void SPXManualFrameDownloadManager::retry(std::int64_t sectionId) {
    const auto detail = detailOf(sectionId);
    if (!detail || !detail->frameZIPURL()) {
        giveUpRetry(sectionId, "no detail for section " + std::to_string(sectionId));
        return;
    }
    startDownload_resId(detail->frameZIPURL(), detail->sectionId);
}

bool SPXManualFrameDownloadManager::cacheFiles_resId(const std::string& folder, std::int64_t sectionId) {
    return cacheFilesInDiskCache(folder, sectionId, kScope, "cacheFiles:resId:");
}

void SPXManualFrameDownloadManager::restoreFromDelete(const std::vector<URL>& keys) {
    SPXPostDecoList::sharedObject()->restoreFrameFromDelete(keys);
}

void SPXManualFrameDownloadManager::markRecord_downloaded_downloading(std::int64_t resId, bool downloaded, bool downloading) {
    auto state = stateOf(resId);
    state->downloadStatus = downloaded ? SPXZipDownloadStatusDownloaded : SPXZipDownloadStatusNone;
    state->isDownloading = downloading;
}

int SPXManualFrameDownloadManager::reportedStatus(std::int64_t resId) { return stateOf(resId)->downloadStatus; }

void SPXManualFrameDownloadManager::saveStateStore() { SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState(); }

bool SPXManualFrameDownloadManager::didInstall_context(std::int64_t resId, const Context&) {
    auto state = stateOf(resId);
    const auto detail = detailOf(resId);
    if (detail) state->setNumberOfItemsInSection(static_cast<int>(detail->frameList.size()));
    state->useValidDate = useValidDateAfterDays(detail ? detail->availableDays : 0);
    return true;
}

SPXManualDownloadManager::FailureQuestion SPXManualFrameDownloadManager::failureQuestion_context(std::int64_t resId,
                                                                                                const Context&) {
    const auto detail = detailOf(resId);
    return {"Failed to download frames", detail && detail->name ? *detail->name : std::string(), "cmr_fdf"};
}
