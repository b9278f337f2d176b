// SPXTextSectionStateManager: whether each section of the font picker's lists is folded, kept
// across launches. One shared store, backed by "text_section_info/text_section_state.plist" in
// Documents ({"sections": [{"sectionKey", "foldStatus"}]}); the application delegate saves it on
// entering the background and at termination.
// Callers change isFolded on the state they were given; it is written at the next save. States
// are never removed. A missing or unreadable file means every section is unfolded.
// Threads: one lock guards the states; saves are serialised. Used on the main thread.
// Tests: tests/decorations/text/SPXTextSectionStateManagerTest.cpp
// The table, its file and the shared instance are SPXKeyedSectionStateStore's.
#pragma once

#include <memory>
#include <string>

#include "decorations/SPXKeyedSectionStateStore.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

// The fold state of one section (a small record of the manager).
class SPXTextSectionState : public platform::foundation::Object {
public:
    // initWithSectionKey: not folded.
    explicit SPXTextSectionState(std::string sectionKey) : sectionKey_(std::move(sectionKey)) {}
    // initWithDictionary: "sectionKey" and "foldStatus" (absent reads NO).
    explicit SPXTextSectionState(const platform::foundation::Value& entry);
    std::string className() const override { return "SPXTextSectionState"; }
    platform::foundation::Dictionary dictionaryFromObject() const;

    const std::string& sectionKey() const { return sectionKey_; }
    void setSectionKey(std::string key) { sectionKey_ = std::move(key); }
    bool isFolded() const { return isFolded_; }
    void setIsFolded(bool folded) { isFolded_ = folded; }

private:
    std::string sectionKey_;
    bool isFolded_ = false;
};

// Where the store keeps its file and how its log lines name it.
inline constexpr SPXSectionStateFile kSPXTextSectionStateFile{"text_section_info", "text_section_state.plist",
                                                             "SPXTextSectionStateManager", "saveTextSectionState"};

class SPXTextSectionStateManager
    : public SPXKeyedSectionStateStore<SPXTextSectionStateManager, SPXTextSectionState, kSPXTextSectionStateFile> {
public:
    // Loads the file (construct with the sandbox in place).
    SPXTextSectionStateManager() = default;
    std::string className() const override { return "SPXTextSectionStateManager"; }
};
