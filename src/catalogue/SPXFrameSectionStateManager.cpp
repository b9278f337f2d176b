/*
 * Keeps one state record per frame pack in a map keyed by pack id and mirrors that map in a
 * property list under Documents. Building the shared store loads the file; after that callers
 * receive live shared records, change them in place and ask for a save themselves, because
 * changing a record writes nothing. One lock guards the creation of the shared store, a second the
 * map, and a third puts saves in a row. A record's frame count is filled in late, from the pack
 * detail the catalogue holds.
 */
#include "catalogue/SPXFrameSectionStateManager.h"

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

std::mutex& frameSectionStateManagerLock() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SPXFrameSectionStateManager>& frameSectionStateManagerSlot() {
    static std::shared_ptr<SPXFrameSectionStateManager> store;
    return store;
}

std::string folderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "frame_section_info");
}

}  // namespace

// A stored count of -1 means not known yet. Only then, and only for a downloaded pack, is the
// detail asked; without a detail the answer stays -1 and the next call tries again. A detail of 12
// frames turns -1 into 12. The new count reaches the file with the next save.
int SPXFrameSectionState::numberOfItemsInSection() {
    const int stored = storedNumberOfItems();
    if (stored != -1 || downloadStatus != SPXSectionDownloadStatusDownloaded) return stored;
    auto detail = SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId());
    if (!detail) return stored;
    setNumberOfItemsInSection(static_cast<int>(detail->frameList.size()));
    return storedNumberOfItems();
}

std::shared_ptr<SPXFrameSectionStateManager> SPXFrameSectionStateManager::sharedObject() {
    std::lock_guard<std::mutex> guard(frameSectionStateManagerLock());
    if (!frameSectionStateManagerSlot()) frameSectionStateManagerSlot() = std::make_shared<SPXFrameSectionStateManager>();
    return frameSectionStateManagerSlot();
}

void SPXFrameSectionStateManager::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(frameSectionStateManagerLock());
    frameSectionStateManagerSlot().reset();
}

SPXFrameSectionStateManager::SPXFrameSectionStateManager() { loadFrameSectionState(); }

std::string SPXFrameSectionStateManager::stateFilePath() {
    return platform::foundation::stringByAppendingPathComponent(folderPath(), "frame_section_state.plist");
}

// Adds to the map without clearing it first, so records already held under other ids stay. Each
// record goes in through setSectionStateInfo, which takes arrayLock_ itself, so this must not be
// called with that lock held. When the file lists an id twice, the later entry wins.
void SPXFrameSectionStateManager::loadFrameSectionState() {
    const std::string path = stateFilePath();
    if (!platform::foundation::FileManager::defaultManager().fileExistsAtPath(path)) return;
    auto data = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    if (!data) {
        platform::foundation::log("SPXFrameSectionStateManager: unreadable frame pack states in " + path + " read as none");
        return;
    }
    const Value root(*data);
    if (const auto* sections = root["sections"].asArray())
        for (const auto& entry : *sections)
            if (entry.isDictionary()) {
                auto state = std::make_shared<SPXFrameSectionState>(entry);
                state->selectedRow = 0;
                setSectionStateInfo(state);
            }
}

SPXFrameSectionStateManager::StatePtr SPXFrameSectionStateManager::sectionStateInfo(std::int64_t sectionId) {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // The lookup inserts an empty slot for an unknown id and the next line fills it. Asking about
    // a pack therefore adds a record that count() includes and the next save writes.
    auto& state = frameSectionStateData_[sectionId];
    if (!state) state = std::make_shared<SPXFrameSectionState>(sectionId);
    return state;
}

void SPXFrameSectionStateManager::setSectionStateInfo(const StatePtr& state) {
    if (!state) return;
    std::lock_guard<std::mutex> guard(arrayLock_);
    frameSectionStateData_[state->sectionId()] = state;
}

void SPXFrameSectionStateManager::removeSectionStateInfo(std::int64_t sectionId) {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Whoever still holds the record keeps a detached copy of the pointer; a later
    // sectionStateInfo call makes a fresh record.
    frameSectionStateData_.erase(sectionId);
}

void SPXFrameSectionStateManager::resetFrameSelectedRow() {
    std::lock_guard<std::mutex> guard(arrayLock_);
    for (auto& [id, state] : frameSectionStateData_) state->selectedRow = 0;
}

std::size_t SPXFrameSectionStateManager::count() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return frameSectionStateData_.size();
}

bool SPXFrameSectionStateManager::saveFrameSectionState() {
    // saveLock_ is taken before arrayLock_. Keep that order in new code that needs both, or two
    // threads can block each other.
    std::lock_guard<std::mutex> saving(saveLock_);
    platform::foundation::Error error;
    if (!platform::foundation::FileManager::defaultManager().createDirectoryAtPath(folderPath(), true, &error)) {
        platform::foundation::log("saveFrameSectionState - create dir error = " + error.localizedDescription());
        return false;
    }
    // Held until the file is written, so the map cannot change between building the array and
    // writing it. Lookups wait meanwhile.
    std::lock_guard<std::mutex> guard(arrayLock_);
    Array sections;
    for (const auto& [id, state] : frameSectionStateData_) sections.push_back(Value(state->dictionaryFromObject()));
    Dictionary root;
    root["sections"] = Value(std::move(sections));
    return platform::foundation::PropertyListSerialization::writeToFile_atomically(Value(std::move(root)), stateFilePath(), true);
}
