#include "decorations/brush/SPXBrushSectionStateManager.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::Value;

namespace {

std::mutex& sharedLock() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SPXBrushSectionStateManager>& sharedSlot() {
    static std::shared_ptr<SPXBrushSectionStateManager> store;
    return store;
}

std::string stateFolderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "brush_section_info");
}

}  // namespace

SPXBrushSectionState::SPXBrushSectionState(const Value& entry)
    : sectionKey_(entry["sectionKey"].stringValue()), isFolded_(entry["foldStatus"].boolValue()) {
    if (entry["checkedVersion"].isString()) checkedVersion_ = entry["checkedVersion"].stringValue();
}

Dictionary SPXBrushSectionState::dictionaryFromObject() const {
    Dictionary entry{{"sectionKey", Value(sectionKey_)}, {"foldStatus", Value(isFolded_)}};
    if (checkedVersion_) entry["checkedVersion"] = Value(*checkedVersion_);
    return entry;
}

std::shared_ptr<SPXBrushSectionStateManager> SPXBrushSectionStateManager::sharedObject() {
    std::lock_guard<std::mutex> guard(sharedLock());
    if (!sharedSlot()) sharedSlot() = std::make_shared<SPXBrushSectionStateManager>();
    return sharedSlot();
}

void SPXBrushSectionStateManager::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(sharedLock());
    sharedSlot().reset();
}

SPXBrushSectionStateManager::SPXBrushSectionStateManager() { loadSectionState(); }

std::string SPXBrushSectionStateManager::stateFilePath() {
    return platform::foundation::stringByAppendingPathComponent(stateFolderPath(), "brush_section_state.plist");
}

SPXBrushSectionStateManager::StatePtr SPXBrushSectionStateManager::sectionStateInfoWithSectionKey(const std::string& key) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& state = states_[key];
    if (!state) state = std::make_shared<SPXBrushSectionState>(key);
    return state;
}

void SPXBrushSectionStateManager::setSectionStateInfo(const StatePtr& state) {
    if (!state || state->sectionKey().empty()) return;
    std::lock_guard<std::mutex> guard(lock_);
    states_[state->sectionKey()] = state;
}

Dictionary SPXBrushSectionStateManager::encodeSectionStateData() const {
    std::lock_guard<std::mutex> guard(lock_);
    Array sections;
    for (const auto& [key, state] : states_) sections.emplace_back(state->dictionaryFromObject());
    return Dictionary{{"sections", Value(std::move(sections))}};
}

void SPXBrushSectionStateManager::decodeSectionStateData(const Value& root) {
    if (const auto* sections = root["sections"].asArray())
        for (const auto& entry : *sections)
            if (entry.isDictionary() && entry["sectionKey"].isString()) setSectionStateInfo(std::make_shared<SPXBrushSectionState>(entry));
}

void SPXBrushSectionStateManager::loadSectionState() {
    const std::string path = stateFilePath();
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return;
    auto root = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    if (!root) {
        platform::foundation::log("SPXBrushSectionStateManager: unreadable " + path + " read as no states");
        return;
    }
    decodeSectionStateData(Value(*root));
}

void SPXBrushSectionStateManager::saveSectionState() {
    std::lock_guard<std::mutex> saving(saveLock_);
    platform::foundation::Error error;
    if (!FileManager::defaultManager().createDirectoryAtPath(stateFolderPath(), true, &error)) {
        platform::foundation::log("saveBrushSectionState - create dir error = " + error.localizedDescription());
        return;
    }
    platform::foundation::PropertyListSerialization::writeToFile_atomically(Value(encodeSectionStateData()),
                                                                           stateFilePath(), true);
}
