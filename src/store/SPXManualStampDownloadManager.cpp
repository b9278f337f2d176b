/*
 * Supplies the stamp side of a pack download: where a set's detail and state are looked up, which
 * URLs and file names belong to it, and where the outcome is saved. Each lookup goes by section id
 * to the shared catalogue objects, so no copy of a set is kept here. The shared manager is the
 * only global state, and it is made on first use under a mutex.
 */
#include "store/SPXManualStampDownloadManager.h"

#include <mutex>
#include <vector>

#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::URL;

namespace {

// Guards gShared in both defaultManager and resetForTesting.
std::mutex gSharedMutex;
std::shared_ptr<SPXManualStampDownloadManager> gShared;

std::shared_ptr<SPXCamStampSectionDetail> detailOf(std::int64_t sectionId) {
    return SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(sectionId);
}

}  // namespace

// The observers are registered only after make_shared returns, because an object cannot hand out
// shared or weak references to itself while its constructor runs.
std::shared_ptr<SPXManualStampDownloadManager> SPXManualStampDownloadManager::make() {
    auto manager = std::make_shared<SPXManualStampDownloadManager>();
    manager->registerApplicationObservers();
    return manager;
}

std::shared_ptr<SPXManualStampDownloadManager> SPXManualStampDownloadManager::defaultManager() {
    // Held while make() runs, so two first callers get the same manager. The mutex is not
    // recursive: nothing reached from make() may call defaultManager.
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = make();
    return gShared;
}

void SPXManualStampDownloadManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    // Only this reference goes; callers that hold the manager keep it alive, and the next
    // defaultManager call makes a new one.
    gShared.reset();
}

std::optional<URL> SPXManualStampDownloadManager::installURL(std::int64_t sectionId, const std::string& path) {
    return packageEntryURL("stamp", sectionId, path);
}

std::optional<std::string> SPXManualStampDownloadManager::tempFileName(std::int64_t sectionId) {
    return "section_" + std::to_string(sectionId) + ".zip";
}

std::shared_ptr<SPXStampSectionState> SPXManualStampDownloadManager::packState(std::int64_t sectionId) {
    return SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId);
}

std::optional<SPXManualPackDownloadManager::PackDetail> SPXManualStampDownloadManager::packDetail(std::int64_t sectionId) {
    const auto detail = detailOf(sectionId);
    if (!detail) return std::nullopt;
    // The count is the length of stampList, null entries included, although setFileNames skips
    // those.
    return PackDetail{detail->stampZIPURL(), static_cast<int>(detail->stampList.size()), detail->availableDays, detail->name};
}

// ---- Completion ----

bool SPXManualStampDownloadManager::cacheFiles_sectionId(const std::string& folder, std::int64_t sectionId) {
    return cacheFilesInDiskCache(folder, sectionId, kScope, "cacheFiles:sectionId:");
}

void SPXManualStampDownloadManager::restoreFromDelete(const std::vector<URL>& keys) {
    SPXPostDecoList::sharedObject()->restoreStampFromDelete(keys);
}

void SPXManualStampDownloadManager::saveStateStore() { SPXSectionStateManager::sharedObject()->saveStampSectionState(); }

SPXManualDownloadManager::FailureQuestion SPXManualStampDownloadManager::failureQuestion_context(std::int64_t resId,
                                                                                                const Context&) {
    return failureQuestion(resId, "Failed to download stamps", "cmr_sde");
}

// No value means the set's detail is not known, while an empty set means it is known but names no
// URL.
std::optional<std::set<std::string>> SPXManualStampDownloadManager::setFileNames(std::int64_t resId, const Context&) {
    const auto detail = detailOf(resId);
    if (!detail) return std::nullopt;
    std::set<std::string> names;
    const auto add = [&](const std::optional<URL>& url) {
        // Only the last path component is kept, so URLs that end in the same name give one entry.
        if (url) names.insert(url->lastPathComponent());
    };
    for (const auto& stamp : detail->stampList) {
        if (!stamp) continue;
        add(stamp->thumbnailURL());
        add(stamp->originalURL());
        if (const auto glyphMaps = stamp->dateFontURLList())
            for (const auto& url : *glyphMaps) add(url);
    }
    return names;
}
