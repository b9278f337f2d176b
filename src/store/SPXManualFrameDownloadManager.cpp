#include "store/SPXManualFrameDownloadManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "decorations/SPXDecoClock.h"
#include "decorations/SPXPostDecoList.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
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
    return URL::URLWithString(SPXClient::getBaseResURL() + "/frame/" + std::to_string(sectionId) + "/" + path);
}

std::optional<std::string> SPXManualFrameDownloadManager::tempFileName(std::int64_t sectionId) {
    return "frame_" + std::to_string(sectionId) + ".zip";
}

void SPXManualFrameDownloadManager::addStatusUserInfo(platform::foundation::Dictionary& userInfo) const {
    userInfo[kSPXProductTypeKey] = Value(std::string("Frame"));
}

void SPXManualFrameDownloadManager::startDownload_resId(const std::optional<URL>& url, std::int64_t sectionId) {
    auto operation = makeOperation(url, sectionId, nullptr);
    stateOf(sectionId)->isDownloading = true;
    postDownloadStatusNotification_status_error(sectionId, SPXZipDownloadStatusDownloading, std::nullopt);
    enqueue(operation);
}

void SPXManualFrameDownloadManager::cancelDownload(std::int64_t sectionId) {
    dropRetry(sectionId);
    cancelFirstOperation(sectionId);
    auto state = stateOf(sectionId);
    // An installed set keeps its status: its files are in the cache.
    if (state->downloadStatus != SPXZipDownloadStatusDownloaded) state->downloadStatus = SPXZipDownloadStatusNone;
    state->isDownloading = false;
    postDownloadStatusNotification_status_error(sectionId, state->downloadStatus, std::nullopt);
    removeProgress(sectionId);
}

void SPXManualFrameDownloadManager::retry(std::int64_t sectionId) {
    const auto detail = detailOf(sectionId);
    if (!detail || !detail->frameZIPURL()) {
        platform::foundation::log("-[SPXManualFrameDownloadManager retry:] - no detail for section " +
                                  std::to_string(sectionId));
        markRecord_downloaded_downloading(sectionId, false, false);
        postDownloadStatusNotification_status_error(sectionId, SPXZipDownloadStatusNone, std::nullopt);
        return;
    }
    startDownload_resId(detail->frameZIPURL(), detail->sectionId);
}

void SPXManualFrameDownloadManager::operation_didFinishLoadingData_filePath_error(
    SPXZipDownloadOperation& operation, const std::optional<Data>& data, const std::optional<std::string>& filePath,
    const std::optional<Error>& error) {
    completeDownload(operation, data, filePath, error);
}

bool SPXManualFrameDownloadManager::cacheFiles_resId(const std::string& folder, std::int64_t sectionId) {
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
                platform::foundation::log("-[SPXManualFrameDownloadManager cacheFiles:resId:] - not stored: " + entry.string());
                stored = false;
            }
        }
        if (url) urls.push_back(*url);
    }
    // The package's files were written without a flush each: one flush makes them all durable
    // before the set is reported installed.
    if (!cache->syncScope(std::string(kScope))) stored = false;
    SPXPostDecoList::sharedObject()->restoreFrameFromDelete(urls);
    return stored;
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
    const unsigned days = detail ? detail->availableDays : 0;
    if (days == 0) {
        state->useValidDate = NSDateStampDownload::unlimitedDate();
    } else {
        const platform::foundation::Calendar calendar("gregorian");
        state->useValidDate = NSDateStampDownload::calculateTomorrowMidnight_date(
            calendar, calendar.dateByAddingUnit(platform::foundation::CalendarUnit::Day, static_cast<int>(days),
                                                SPXDecoClock::now()));
    }
    return true;
}

SPXManualDownloadManager::FailureQuestion SPXManualFrameDownloadManager::failureQuestion_context(std::int64_t resId,
                                                                                                const Context&) {
    const auto detail = detailOf(resId);
    return {"Failed to download frames", detail && detail->name ? *detail->name : std::string(), "cmr_fdf"};
}

void SPXManualFrameDownloadManager::postCancelNotification(std::int64_t resId) {
    platform::foundation::NotificationCenter::defaultCenter().post(
        ZipDownloadCancelNotification, nullptr,
        platform::foundation::Dictionary{{kSPXSectionIdKey, Value(static_cast<std::int64_t>(resId))}});
}
