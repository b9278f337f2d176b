// SPXBrushSectionStateManager: per section of the brush picker (key: the section's name, or
// "History"), whether it is folded and in which app version its new mark was last seen. One
// shared store, backed by "brush_section_info/brush_section_state.plist" in Documents
// ({"sections": [{"sectionKey", "foldStatus", "checkedVersion"}]}); the application delegate saves
// it on entering the background and at termination, the picker after recording versions.
// Callers change the state object they were given; it is written at the next save. States are
// never removed. A missing or unreadable file means no states, overwritten by the next save.
// Threads: one lock guards the table (the catalogue's new-brush test reads it off the main
// thread); saves are serialised.
// The table, its file and the shared instance are SPXKeyedSectionStateStore's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "decorations/SPXKeyedSectionStateStore.h"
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

// Where the store keeps its file and how its log lines name it.
inline constexpr SPXSectionStateFile kSPXBrushSectionStateFile{"brush_section_info", "brush_section_state.plist",
                                                             "SPXBrushSectionStateManager", "saveBrushSectionState"};

class SPXBrushSectionStateManager
    : public SPXKeyedSectionStateStore<SPXBrushSectionStateManager, SPXBrushSectionState, kSPXBrushSectionStateFile> {
public:
    // Loads the file (construct with the sandbox in place).
    SPXBrushSectionStateManager() = default;
    std::string className() const override { return "SPXBrushSectionStateManager"; }
};
