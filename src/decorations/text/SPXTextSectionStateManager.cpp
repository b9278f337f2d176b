#include "decorations/text/SPXTextSectionStateManager.h"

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
std::shared_ptr<SPXTextSectionStateManager>& sharedSlot() {
    static std::shared_ptr<SPXTextSectionStateManager> store;
    return store;
}

std::string stateFolderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "text_section_info");
}

}  // namespace

SPXTextSectionState::SPXTextSectionState(const Value& entry)
    : sectionKey_(entry["sectionKey"].stringValue()), isFolded_(entry["foldStatus"].boolValue()) {}

Dictionary SPXTextSectionState::dictionaryFromObject() const {
    return Dictionary{{"sectionKey", Value(sectionKey_)}, {"foldStatus", Value(isFolded_)}};
}

std::shared_ptr<SPXTextSectionStateManager> SPXTextSectionStateManager::sharedObject() {
    std::lock_guard<std::mutex> guard(sharedLock());
    if (!sharedSlot()) sharedSlot() = std::make_shared<SPXTextSectionStateManager>();
    return sharedSlot();
}

void SPXTextSectionStateManager::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(sharedLock());
    sharedSlot().reset();
}

SPXTextSectionStateManager::SPXTextSectionStateManager() { loadSectionState(); }

std::string SPXTextSectionStateManager::stateFilePath() {
    return platform::foundation::stringByAppendingPathComponent(stateFolderPath(), "text_section_state.plist");
}

SPXTextSectionStateManager::StatePtr SPXTextSectionStateManager::sectionStateInfoWithSectionKey(const std::string& key) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& state = states_[key];
    if (!state) state = std::make_shared<SPXTextSectionState>(key);
    return state;
}

void SPXTextSectionStateManager::setSectionStateInfo(const StatePtr& state) {
    if (!state) return;
    std::lock_guard<std::mutex> guard(lock_);
    states_[state->sectionKey()] = state;
}

Dictionary SPXTextSectionStateManager::encodeSectionStateData() const {
    std::lock_guard<std::mutex> guard(lock_);
    Array sections;
    for (const auto& [key, state] : states_) sections.emplace_back(state->dictionaryFromObject());
    return Dictionary{{"sections", Value(std::move(sections))}};
}

void SPXTextSectionStateManager::decodeSectionStateData(const Value& root) {
    if (const auto* sections = root["sections"].asArray())
        for (const auto& entry : *sections)
            if (entry.isDictionary()) setSectionStateInfo(std::make_shared<SPXTextSectionState>(entry));
}

void SPXTextSectionStateManager::loadSectionState() {
    const std::string path = stateFilePath();
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return;
    auto root = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    if (!root) {
        platform::foundation::log("SPXTextSectionStateManager: unreadable " + path + " read as no states");
        return;
    }
    decodeSectionStateData(Value(*root));
}

void SPXTextSectionStateManager::saveSectionState() {
    std::lock_guard<std::mutex> saving(saveLock_);
    platform::foundation::Error error;
    if (!FileManager::defaultManager().createDirectoryAtPath(stateFolderPath(), true, &error)) {
        platform::foundation::log("saveTextSectionState - create dir error = " + error.localizedDescription());
        return;
    }
    platform::foundation::PropertyListSerialization::writeToFile_atomically(Value(encodeSectionStateData()),
                                                                           stateFilePath(), true);
}
