// SPXKeyedSectionStateStore: the one home of the brush and font pickers' section stores, which
// keep one small record per section name in a property list in Documents
// ({"sections": [entry...]}): a table of shared records guarded by a lock, made on first ask and
// never removed, read from the file at construction and written back whole by the save.
//
// Manager is the derived store (for its shared instance); State is its record, built from the
// section name or from a file entry (a Value) and answering sectionKey() and
// dictionaryFromObject(). An entry without a string "sectionKey" and a record with an empty key
// are not kept. A missing or unreadable file means no records; the next save overwrites it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Value.h"

// Where a store keeps its file and how its log lines name it.
struct SPXSectionStateFile {
    const char* folderName;  // under Documents
    const char* fileName;
    const char* storeName;   // "SPXBrushSectionStateManager": the unreadable-file line
    const char* saveName;    // "saveBrushSectionState": the save's error line
};

template <class Manager, class State, const SPXSectionStateFile& File>
class SPXKeyedSectionStateStore : public platform::foundation::Object {
public:
    using StatePtr = std::shared_ptr<State>;

    static std::shared_ptr<Manager> sharedObject() {
        std::lock_guard<std::mutex> guard(sharedLock());
        if (!sharedInstance()) sharedInstance() = std::make_shared<Manager>();
        return sharedInstance();
    }
    // Forgets the shared store (the next sharedObject() reads the file again).
    static void resetSharedObjectForTesting() {
        std::lock_guard<std::mutex> guard(sharedLock());
        sharedInstance().reset();
    }

    static std::string stateFilePath() {
        return platform::foundation::stringByAppendingPathComponent(stateFolderPath(), File.fileName);
    }

    // The key's state; a new one is made and kept when there is none.
    StatePtr sectionStateInfoWithSectionKey(const std::string& key) {
        std::lock_guard<std::mutex> guard(lock_);
        auto& state = states_[key];
        if (!state) state = std::make_shared<State>(key);
        return state;
    }

    // Stores a state under its own key (nullptr or an empty key is ignored).
    void setSectionStateInfo(const StatePtr& state) {
        if (!state || state->sectionKey().empty()) return;
        std::lock_guard<std::mutex> guard(lock_);
        states_[state->sectionKey()] = state;
    }

    virtual void saveSectionState() {
        std::lock_guard<std::mutex> saving(saveLock_);
        platform::foundation::Error error;
        if (!platform::foundation::FileManager::defaultManager().createDirectoryAtPath(stateFolderPath(), true,
                                                                                      &error)) {
            platform::foundation::log(std::string(File.saveName) + " - create dir error = " +
                                      error.localizedDescription());
            return;
        }
        platform::foundation::PropertyListSerialization::writeToFile_atomically(
            platform::foundation::Value(encodeSectionStateData()), stateFilePath(), true);
    }

    void loadSectionState() {
        const std::string path = stateFilePath();
        if (!platform::foundation::FileManager::defaultManager().fileExistsAtPath(path)) return;
        auto root = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
        if (!root) {
            platform::foundation::log(std::string(File.storeName) + ": unreadable " + path + " read as no states");
            return;
        }
        decodeSectionStateData(platform::foundation::Value(*root));
    }

    platform::foundation::Dictionary encodeSectionStateData() const {
        std::lock_guard<std::mutex> guard(lock_);
        platform::foundation::Array sections;
        for (const auto& [key, state] : states_) sections.emplace_back(state->dictionaryFromObject());
        return platform::foundation::Dictionary{{"sections", platform::foundation::Value(std::move(sections))}};
    }

    // Entries without "sectionKey" are dropped; a later entry of a key replaces an earlier one.
    void decodeSectionStateData(const platform::foundation::Value& root) {
        if (const auto* sections = root["sections"].asArray())
            for (const auto& entry : *sections)
                if (entry.isDictionary() && entry["sectionKey"].isString())
                    setSectionStateInfo(std::make_shared<State>(entry));
    }

protected:
    // Reads the file (construct with the sandbox in place).
    SPXKeyedSectionStateStore() { loadSectionState(); }

private:
    static std::string stateFolderPath() {
        return platform::foundation::stringByAppendingPathComponent(
            platform::foundation::Sandbox::current().documents(), File.folderName);
    }
    static std::mutex& sharedLock() {
        static std::mutex mutex;
        return mutex;
    }
    static std::shared_ptr<Manager>& sharedInstance() {
        static std::shared_ptr<Manager> instance;
        return instance;
    }

    mutable std::mutex lock_;
    std::mutex saveLock_;
    std::map<std::string, StatePtr> states_;
};
