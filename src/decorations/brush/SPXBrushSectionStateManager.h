// SPXBrushSectionStateManager: per section of the brush picker (key: the section's name, or
// "History"), whether it is folded and in which app version its new mark was last seen. One
// shared store, backed by "brush_section_info/brush_section_state.plist" in Documents
// ({"sections": [{"sectionKey", "foldStatus", "checkedVersion"}]}); the application delegate saves
// it on entering the background and at termination, the picker after recording versions.
// Callers change the state object they were given; it is written at the next save. States are
// never removed. A missing or unreadable file means no states, overwritten by the next save.
// Threads: one lock guards the table (the catalogue's new-brush test reads it off the main
// thread); saves are serialised.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

// The fold state and checked version of one section (a small record of the manager).
class SPXBrushSectionState : public platform::foundation::Object {
public:
    // initWithSectionKey: not folded, no checked version.
    explicit SPXBrushSectionState(std::string sectionKey) : sectionKey_(std::move(sectionKey)) {}
    // initWithDictionary: "sectionKey", "foldStatus" (absent reads NO), "checkedVersion".
    explicit SPXBrushSectionState(const platform::foundation::Value& entry);
    std::string className() const override { return "SPXBrushSectionState"; }
    // The file's entry; an absent version is left out.
    platform::foundation::Dictionary dictionaryFromObject() const;

    const std::string& sectionKey() const { return sectionKey_; }
    void setSectionKey(std::string key) { sectionKey_ = std::move(key); }
    bool isFolded() const { return isFolded_; }
    void setIsFolded(bool folded) { isFolded_ = folded; }
    const std::optional<std::string>& checkedVersion() const { return checkedVersion_; }
    void setCheckedVersion(std::optional<std::string> version) { checkedVersion_ = std::move(version); }

private:
    std::string sectionKey_;
    bool isFolded_ = false;
    std::optional<std::string> checkedVersion_;
};

class SPXBrushSectionStateManager : public platform::foundation::Object {
public:
    using StatePtr = std::shared_ptr<SPXBrushSectionState>;

    static std::shared_ptr<SPXBrushSectionStateManager> sharedObject();
    static void resetSharedObjectForTesting();

    // Loads the file (construct with the sandbox in place).
    SPXBrushSectionStateManager();
    std::string className() const override { return "SPXBrushSectionStateManager"; }

    // The key's state; a new one is made and kept when there is none.
    StatePtr sectionStateInfoWithSectionKey(const std::string& key);
    // Stores a state under its own key (nullptr or an empty key is ignored).
    void setSectionStateInfo(const StatePtr& state);
    virtual void saveSectionState();
    void loadSectionState();
    platform::foundation::Dictionary encodeSectionStateData() const;
    // Entries without "sectionKey" are dropped; a later entry of a key replaces an earlier one.
    void decodeSectionStateData(const platform::foundation::Value& root);

    static std::string stateFilePath();

private:
    mutable std::mutex lock_;
    std::mutex saveLock_;
    std::map<std::string, StatePtr> states_;
};
