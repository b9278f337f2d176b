#include "store/SPXManualStampDownloadManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "decorations/SPXDecoClock.h"
#include "decorations/SPXPostDecoList.h"
#include "decorations/SPXSectionStateManager.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "foundation/NSDateStampDownload.h"

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::URL;
using platform::foundation::Value;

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
    return URL::URLWithString(SPXClient::getBaseResURL() + "/stamp/" + std::to_string(sectionId) + "/" + path);
}

std::optional<std::string> SPXManualStampDownloadManager::tempFileName(std::int64_t sectionId) {
    return "section_" + std::to_string(sectionId) + ".zip";
}

// ---- Start, cancel, retry ----

void SPXManualStampDownloadManager::startDownload_resId(const std::optional<URL>& url, std::int64_t sectionId) {
    auto operation = makeOperation(url, sectionId, nullptr);
    SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId)->isDownloading = true;
    postDownloadStatusNotification_status_error(sectionId, SPXZipDownloadStatusDownloading, std::nullopt);
    enqueue(operation);
}

void SPXManualStampDownloadManager::cancelDownload(std::int64_t sectionId) {
    dropRetry(sectionId);
    cancelFirstOperation(sectionId);
    auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId);
    // An installed set keeps its status: its files are in the cache.
    if (state->downloadStatus != SPXZipDownloadStatusDownloaded) state->downloadStatus = SPXZipDownloadStatusNone;
    state->isDownloading = false;
    postDownloadStatusNotification_status_error(sectionId, state->downloadStatus, std::nullopt);
    removeProgress(sectionId);
}

void SPXManualStampDownloadManager::retry(std::int64_t sectionId) {
    const auto detail = detailOf(sectionId);
    if (!detail || !detail->stampZIPURL()) {
        // Nothing to start from: the set stays not downloaded.
        platform::foundation::log("-[SPXManualStampDownloadManager retry:] - no detail for section " +
                                  std::to_string(sectionId));
        markRecord_downloaded_downloading(sectionId, false, false);
        postDownloadStatusNotification_status_error(sectionId, SPXZipDownloadStatusNone, std::nullopt);
        return;
    }
    startDownload_resId(detail->stampZIPURL(), detail->sectionId);
}

// ---- Completion ----

void SPXManualStampDownloadManager::operation_didFinishLoadingData_filePath_error(
    SPXZipDownloadOperation& operation, const std::optional<Data>& data, const std::optional<std::string>& filePath,
    const std::optional<Error>& error) {
    completeDownload(operation, data, filePath, error);
}

bool SPXManualStampDownloadManager::cacheFiles_sectionId(const std::string& folder, std::int64_t sectionId) {
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope(std::string(kScope));
    std::vector<fs::path> entries;
    std::error_code walkError;
    for (fs::recursive_directory_iterator it(folder, walkError), end; !walkError && it != end; it.increment(walkError))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    std::vector<URL> urls;
    bool stored = !walkError;
    for (const auto& entry : entries) {
        const auto url = installURL(sectionId, fs::relative(entry, folder).generic_string());
        std::error_code ignored;
        if (!fs::is_directory(entry, ignored)) {
            const auto bytes = platform::foundation::FileManager::defaultManager().contentsAtPath(entry.string());
            if (bytes && !bytes->empty() && !cache->setDataDeferred_forRemoteURL_scope(bytes, url, std::string(kScope))) {
                platform::foundation::log("-[SPXManualStampDownloadManager cacheFiles:sectionId:] - not stored: " +
                                          entry.string());
                stored = false;
            }
        }
        if (url) urls.push_back(*url);
    }
    // The package's files were written without a flush each: one flush makes them all durable
    // before the set is reported installed.
    if (!cache->syncScope(std::string(kScope))) stored = false;
    SPXPostDecoList::sharedObject()->restoreStampFromDelete(urls);
    return stored;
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
    const unsigned days = detail ? detail->availableDays : 0;
    if (days == 0) {
        state->useValidDate = NSDateStampDownload::unlimitedDate();
    } else {
        const platform::foundation::Calendar calendar("gregorian");
        const auto later = calendar.dateByAddingUnit(platform::foundation::CalendarUnit::Day, static_cast<int>(days),
                                                     SPXDecoClock::now());
        state->useValidDate = NSDateStampDownload::calculateTomorrowMidnight_date(calendar, later);
    }
    return true;
}

SPXManualDownloadManager::FailureQuestion SPXManualStampDownloadManager::failureQuestion_context(std::int64_t resId,
                                                                                                const Context&) {
    const auto detail = detailOf(resId);
    return {"Failed to download stamps", detail && detail->name ? *detail->name : std::string(), "cmr_sde"};
}

void SPXManualStampDownloadManager::postCancelNotification(std::int64_t resId) {
    platform::foundation::NotificationCenter::defaultCenter().post(
        ZipDownloadCancelNotification, nullptr,
        platform::foundation::Dictionary{{kSPXSectionIdKey, Value(static_cast<std::int64_t>(resId))}});
}
