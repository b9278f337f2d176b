#include "store/SPXManualStampDownloadManager.h"

#include <mutex>
#include <vector>

#include "decorations/SPXPostDecoList.h"
#include "decorations/SPXSectionStateManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::URL;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SPXManualStampDownloadManager> gShared;

std::shared_ptr<SPXCamStampSectionDetail> detailOf(std::int64_t sectionId) {
    return SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(sectionId);
}

}  // namespace

std::shared_ptr<SPXManualStampDownloadManager> SPXManualStampDownloadManager::make() {
    auto manager = std::make_shared<SPXManualStampDownloadManager>();
    manager->registerApplicationObservers();
    return manager;
}

std::shared_ptr<SPXManualStampDownloadManager> SPXManualStampDownloadManager::defaultManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = make();
    return gShared;
}

void SPXManualStampDownloadManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

std::optional<URL> SPXManualStampDownloadManager::installURL(std::int64_t sectionId, const std::string& path) {
    return packageEntryURL("stamp", sectionId, path);
}

std::optional<std::string> SPXManualStampDownloadManager::tempFileName(std::int64_t sectionId) {
    return "section_" + std::to_string(sectionId) + ".zip";
}

// ---- Start, cancel, retry ----

void SPXManualStampDownloadManager::startDownload_resId(const std::optional<URL>& url, std::int64_t sectionId) {
    startDownloading_resId_withContext(url, sectionId, nullptr);
}

void SPXManualStampDownloadManager::cancelDownload(std::int64_t sectionId) { cancelDownloading_withContext(sectionId, nullptr); }

void SPXManualStampDownloadManager::willStartDownloading(std::int64_t sectionId) { SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId)->isDownloading = true; }

void SPXManualStampDownloadManager::willCancelDownloading(std::int64_t sectionId) {
    auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId);
    // An installed set keeps its status: its files are in the cache.
    if (state->downloadStatus != SPXZipDownloadStatusDownloaded) state->downloadStatus = SPXZipDownloadStatusNone;
    state->isDownloading = false;
}

void SPXManualStampDownloadManager::retry(std::int64_t sectionId) {
    const auto detail = detailOf(sectionId);
    if (!detail || !detail->stampZIPURL()) {
        // Nothing to start from: the set stays not downloaded.
        giveUpRetry(sectionId, "no detail for section " + std::to_string(sectionId));
        return;
    }
    startDownload_resId(detail->stampZIPURL(), detail->sectionId);
}

// ---- Completion ----

bool SPXManualStampDownloadManager::cacheFiles_sectionId(const std::string& folder, std::int64_t sectionId) {
    return cacheFilesInDiskCache(folder, sectionId, kScope, "cacheFiles:sectionId:");
}

void SPXManualStampDownloadManager::restoreFromDelete(const std::vector<URL>& keys) {
    SPXPostDecoList::sharedObject()->restoreStampFromDelete(keys);
}

void SPXManualStampDownloadManager::markRecord_downloaded_downloading(std::int64_t resId, bool downloaded,
                                                                     bool downloading) {
    auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(resId);
    state->downloadStatus = downloaded ? SPXZipDownloadStatusDownloaded : SPXZipDownloadStatusNone;
    state->isDownloading = downloading;
}

int SPXManualStampDownloadManager::reportedStatus(std::int64_t resId) {
    return SPXSectionStateManager::sharedObject()->sectionStateInfo(resId)->downloadStatus;
}

void SPXManualStampDownloadManager::saveStateStore() { SPXSectionStateManager::sharedObject()->saveStampSectionState(); }

bool SPXManualStampDownloadManager::didInstall_context(std::int64_t resId, const Context&) {
    auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(resId);
    const auto detail = detailOf(resId);
    if (detail) state->setNumberOfItemsInSection(static_cast<int>(detail->stampList.size()));
    state->useValidDate = useValidDateAfterDays(detail ? detail->availableDays : 0);
    return true;
}

SPXManualDownloadManager::FailureQuestion SPXManualStampDownloadManager::failureQuestion_context(std::int64_t resId,
                                                                                                const Context&) {
    const auto detail = detailOf(resId);
    return {"Failed to download stamps", detail && detail->name ? *detail->name : std::string(), "cmr_sde"};
}
