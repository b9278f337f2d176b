/*
 * Keeps one process-wide disk store under Application Support and moves older files there from
 * Caches. The object is built on first request and held in gShared, with gSharedMutex guarding
 * both its creation and its reset. The font move takes its source path from TQDiskCache's shared
 * object and its target path from this one, so the fonts scope has to be registered on both before
 * it runs.
 */
#include "net/SPXDiskData.h"

#include <mutex>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::FileManager;
using platform::foundation::Sandbox;

namespace {

constexpr const char* kFontsScope = "fonts";
constexpr const char* kHistoryFolder = "snapora";

std::mutex gSharedMutex;
std::shared_ptr<SPXDiskData> gShared;

}  // namespace

SPXDiskData::SPXDiskData() : TQDiskCache(Sandbox::current().applicationSupport() + "/SPXDiskData", "SPXDiskData") {}

std::shared_ptr<SPXDiskData> SPXDiskData::sharedDiskData() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        // The private constructor is out of reach of make_shared, hence the plain new. The scopes
        // are registered while the lock is still held, so no other thread gets the store before
        // they are in place.
        gShared.reset(new SPXDiskData());
        gShared->registerInitialScopes();
    }
    return gShared;
}

std::shared_ptr<SPXDiskData> SPXDiskData::allocWithZone(void*) { return sharedDiskData(); }

std::shared_ptr<SPXDiskData> SPXDiskData::copyWithZone(void*) {
    return std::static_pointer_cast<SPXDiskData>(shared_from_this());
}

// Callers that still hold the old object keep it alive; only the next sharedDiskData call builds a
// new one.
void SPXDiskData::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

void SPXDiskData::migrateHistoryData() {
    const auto& files = FileManager::defaultManager();
    const std::string source = Sandbox::current().caches() + "/" + kHistoryFolder;
    if (!files.fileExistsAtPath(source)) return;
    const std::string parent = Sandbox::current().applicationSupport();
    const std::string target = parent + "/" + kHistoryFolder;
    // A history already in Application Support is never removed to make room: the move then
    // fails and both folders stay as they are.
    files.createDirectoryAtPath(parent, true);
    files.moveItemAtPath_toPath(source, target);
}

void SPXDiskData::migrateTextData(const std::optional<URL>& url) {
    const auto source = TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(url, std::string(kFontsScope));
    const auto target = sharedDiskData()->pathForRemoteURL_scope(url, std::string(kFontsScope));
    // Without a path on both sides there is nothing to move.
    if (!source || !target) return;
    FileManager::defaultManager().moveItemAtPath_toPath(*source, *target);
}
