// The per-pack records of the frame packs (folded, place and last selected row, downloaded,
// valid-until, expiry confirmed, seen new mark, missions, frame count) and the shared store that
// keeps them in Documents/frame_section_info/frame_section_state.plist.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "catalogue/SPXSectionStateManager.h"

// SPXFrameSectionState: a frame pack's record: the stamp pack record, with the frame count of a
// downloaded pack taken from its detail the first time it is asked for.
class SPXFrameSectionState : public SPXStampSectionState {
public:
    using SPXStampSectionState::SPXStampSectionState;
    int numberOfItemsInSection() override;
};

// SPXFrameSectionStateManager: the shared store of frame pack records. A lock guards the table;
// saves are serialised against each other. Every record read from the file starts with
// selectedRow 0. A file that cannot be read leaves the store empty; the next save rewrites it.
// Tests: tests/frames/SPXFrameSectionStateManagerTest.cpp
class SPXFrameSectionStateManager {
public:
    using StatePtr = std::shared_ptr<SPXFrameSectionState>;

    static std::shared_ptr<SPXFrameSectionStateManager> sharedObject();
    static void resetSharedObjectForTesting();

    SPXFrameSectionStateManager();  // loads the file

    // The stored record; a new one is stored and answered when there is none.
    StatePtr sectionStateInfo(std::int64_t sectionId);
    void setSectionStateInfo(const StatePtr& state);
    void removeSectionStateInfo(std::int64_t sectionId);
    void resetFrameSelectedRow();
    // Writes every record; NO (logged when the folder cannot be made) when nothing was written.
    bool saveFrameSectionState();
    void loadFrameSectionState();
    std::size_t count() const;

    static std::string stateFilePath();

private:
    mutable std::mutex arrayLock_;
    std::mutex saveLock_;
    std::map<std::int64_t, StatePtr> frameSectionStateData_;
};
