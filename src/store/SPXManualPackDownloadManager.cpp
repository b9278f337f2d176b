/*
 * Keeps a set's section state in step with its download. Downloads are started and cancelled with
 * a null context, so later steps find what they need by section id through packState and
 * packDetail. packState is dereferenced without a test, so an override must never return null;
 * packDetail may return nothing, and its users handle that.
 */
#include "store/SPXManualPackDownloadManager.h"

#include "catalogue/SPXSectionStateManager.h"

using platform::foundation::URL;

void SPXManualPackDownloadManager::startDownload_resId(const std::optional<URL>& url, std::int64_t sectionId) {
    startDownloading_resId_withContext(url, sectionId, nullptr);
}

void SPXManualPackDownloadManager::cancelDownload(std::int64_t sectionId) { cancelDownloading_withContext(sectionId, nullptr); }

// Only the flag changes: an installed set that is fetched again stays Downloaded meanwhile.
void SPXManualPackDownloadManager::willStartDownloading(std::int64_t sectionId) { packState(sectionId)->isDownloading = true; }

void SPXManualPackDownloadManager::willCancelDownloading(std::int64_t sectionId) {
    auto state = packState(sectionId);
    // Status alone decides here, so cancelling a repeated download of an installed set leaves it
    // Downloaded.
    if (state->downloadStatus != SPXZipDownloadStatusDownloaded) state->downloadStatus = SPXZipDownloadStatusNone;
    state->isDownloading = false;
}

void SPXManualPackDownloadManager::retry(std::int64_t sectionId) {
    const auto detail = packDetail(sectionId);
    // Both are needed: a detail may exist without a package address.
    if (!detail || !detail->packageURL) {
        giveUpRetry(sectionId, "no detail for section " + std::to_string(sectionId));
        return;
    }
    startDownload_resId(detail->packageURL, sectionId);
}

void SPXManualPackDownloadManager::markRecord_downloaded_downloading(std::int64_t resId, bool downloaded,
                                                                    bool downloading) {
    auto state = packState(resId);
    // Overwrites any earlier status, so passing downloaded as false also resets a set that was
    // installed.
    state->downloadStatus = downloaded ? SPXZipDownloadStatusDownloaded : SPXZipDownloadStatusNone;
    state->isDownloading = downloading;
}

int SPXManualPackDownloadManager::reportedStatus(std::int64_t resId) { return packState(resId)->downloadStatus; }

bool SPXManualPackDownloadManager::didInstall_context(std::int64_t resId, const Context&) {
    auto state = packState(resId);
    const auto detail = packDetail(resId);
    // Without a detail the earlier item count stays, but the validity is still set, from 0 days.
    if (detail) state->setNumberOfItemsInSection(detail->itemCount);
    state->useValidDate = useValidDateAfterDays(detail ? detail->availableDays : 0);
    return true;
}

SPXManualDownloadManager::FailureQuestion SPXManualPackDownloadManager::failureQuestion(std::int64_t resId,
                                                                                      const char* messageKey,
                                                                                      const char* areaId) {
    const auto detail = packDetail(resId);
    // A missing detail and a detail without a name both give an empty name, so the question can
    // always be built.
    return {messageKey, detail && detail->name ? *detail->name : std::string(), areaId};
}
