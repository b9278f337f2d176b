/*
 * Supplies the frame-specific parts of the pack download: where a set's state and catalogue detail
 * are found, which addresses its files get and which file names belong to it. The flow itself,
 * from start to retry, comes from SPXManualPackDownloadManager, which calls back into packState
 * and packDetail by section id. Catalogue data is looked up afresh on each call, so a set that is
 * missing from the catalogue shows up as a null detail.
 */
#include "store/SPXManualFrameDownloadManager.h"

#include <mutex>
#include <vector>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/Log.h"

using platform::foundation::URL;
using platform::foundation::Value;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SPXManualFrameDownloadManager> gShared;

std::shared_ptr<SPXCamFrameSectionDetail> detailOf(std::int64_t sectionId) {
    return SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId);
}

}  // namespace

std::shared_ptr<SPXManualFrameDownloadManager> SPXManualFrameDownloadManager::make() {
    auto manager = std::make_shared<SPXManualFrameDownloadManager>();
    manager->registerApplicationObservers();
    return manager;
}

std::shared_ptr<SPXManualFrameDownloadManager> SPXManualFrameDownloadManager::defaultManager() {
    std::lock_guard lock(gSharedMutex);
    // Created on first use under the lock, so concurrent first callers get the same manager and
    // its observers are registered once.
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
    // The prefix keeps ids of different kinds apart: frame set 7 uses "frame_7.zip" while font 7
    // uses "font_7.zip".
    return "frame_" + std::to_string(sectionId) + ".zip";
}

void SPXManualFrameDownloadManager::addStatusUserInfo(platform::foundation::Dictionary& userInfo) const {
    userInfo[kSPXProductTypeKey] = Value(std::string("Frame"));
}

std::shared_ptr<SPXStampSectionState> SPXManualFrameDownloadManager::packState(std::int64_t sectionId) {
    return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(sectionId);
}

std::optional<SPXManualPackDownloadManager::PackDetail> SPXManualFrameDownloadManager::packDetail(std::int64_t sectionId) {
    const auto detail = detailOf(sectionId);
    if (!detail) return std::nullopt;
    // The item count is the length of frameList, null entries included. The package address may be
    // empty even though a detail is returned, so callers test both.
    return PackDetail{detail->frameZIPURL(), static_cast<int>(detail->frameList.size()), detail->availableDays, detail->name};
}

bool SPXManualFrameDownloadManager::cacheFiles_resId(const std::string& folder, std::int64_t sectionId) {
    return cacheFilesInDiskCache(folder, sectionId, kScope, "cacheFiles:resId:");
}

void SPXManualFrameDownloadManager::restoreFromDelete(const std::vector<URL>& keys) {
    SPXPostDecoList::sharedObject()->restoreFrameFromDelete(keys);
}

void SPXManualFrameDownloadManager::saveStateStore() { SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState(); }

SPXManualDownloadManager::FailureQuestion SPXManualFrameDownloadManager::failureQuestion_context(std::int64_t resId,
                                                                                                const Context&) {
    return failureQuestion(resId, "Failed to download frames", "cmr_fdf");
}

std::optional<std::set<std::string>> SPXManualFrameDownloadManager::setFileNames(std::int64_t resId, const Context&) {
    // An unknown set gives no value, while a known set without frames gives an empty set.
    const auto detail = detailOf(resId);
    if (!detail) return std::nullopt;
    std::set<std::string> names;
    for (const auto& frame : detail->frameList) {
        if (!frame) continue;
        // The braced list needs all three calls to return the same type. Only the last path
        // component is kept, so "a/x.png" and "b/x.png" count as the single name "x.png".
        for (const auto& list : {frame->cachedImageURLs(), frame->frameSupportingOriginalImageUrls(),
                                 frame->frameSupportingThumbImageUrls()})
            for (const auto& url : list) names.insert(url.lastPathComponent());
    }
    return names;
}
