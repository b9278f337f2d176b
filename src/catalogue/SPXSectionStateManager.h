// The per-pack state records (installed, folded, seen new mark, order, valid-until, item count,
// missions) and the shared store that keeps them in Documents/stamp_section_info/section_state.plist.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

enum SPXSectionDownloadStatus : int { SPXSectionDownloadStatusNone = 0, SPXSectionDownloadStatusDownloaded = 2 };

// SPXStampSectionState: one pack's record. Its dictionary form uses the keys "sectionId",
// "downloadStatus", "foldStatus", "expiredConfirmed", "useValidDate", "sectionNewMarkDate",
// "sectionRow", "selectedRow", "numberOfItems", "isMustSeeDone", "isMustReviewDone" (absent dates
// leave their keys out). A new record has sectionRow -1, selectedRow 0 and numberOfItems -1; a
// stored one missing those keys reads -1 for each. Negative ids are the history tab's sections.
// Records are shared and changed by their callers without a lock.
class SPXStampSectionState {
public:
    explicit SPXStampSectionState(std::int64_t sectionId);
    explicit SPXStampSectionState(const platform::foundation::Value& dictionary);
    virtual ~SPXStampSectionState() = default;

    std::int64_t sectionId() const { return sectionId_; }
    int downloadStatus = SPXSectionDownloadStatusNone;
    bool fold = false;
    bool isExpiredConfirmed = false;
    std::optional<platform::foundation::Date> useValidDate;
    std::optional<platform::foundation::Date> sectionNewMarkDate;
    int sectionRow = -1;
    int selectedRow = 0;
    bool isMustSeeDone = false;
    bool isMustReviewDone = false;
    bool isDownloading = false;  // never stored

    // The stored count; the item downloads set it on install. Still -1 for an installed pack, it
    // is counted from the pack's detail and kept. Without a detail the answer is 0 and nothing is
    // kept, so that the count is taken once the detail can be read.
    virtual int numberOfItemsInSection();
    int storedNumberOfItems() const { return numberOfItems_; }
    void setNumberOfItemsInSection(int count) { numberOfItems_ = count; }

    platform::foundation::Dictionary dictionaryFromObject() const;
    // Past useValidDate (a record without one counts as past it) and not yet confirmed; the
    // moment is SPXDecoClock's.
    bool isWaitingForConfirmation() const;
    int getSectionRow(int defaultRow) const { return sectionRow == -1 ? defaultRow : sectionRow; }

private:
    std::int64_t sectionId_ = 0;
    int numberOfItems_ = -1;
};

// SPXSectionStateManager: the shared store of stamp pack records. A lock guards the record table
// (lookups, inserts, removals, saves); saves are also serialised against each other. A state file
// that cannot be read is logged and read as empty; the next save rewrites it. The legacy file
// "section_state_<locale country>.plist" of the same folder is read only while
// "section_state.plist" does not exist, and never written.
// Tests: tests/decorations/SPXSectionStateManagerTest.cpp
class SPXSectionStateManager {
public:
    using StatePtr = std::shared_ptr<SPXStampSectionState>;

    static std::shared_ptr<SPXSectionStateManager> sharedObject();
    // Forgets the shared store (the next sharedObject() loads the file again).
    static void resetSharedObjectForTesting();

    SPXSectionStateManager();  // empty, then loadStampSectionState
    virtual ~SPXSectionStateManager() = default;

    // NO when neither file exists.
    bool loadStampSectionState();
    // Writes every record; answers whether the file was written (saveStampSectionState of the
    // contract is the same without the answer).
    bool writeStampSectionState();
    virtual void saveStampSectionState() { writeStampSectionState(); }

    // The stored record; a new one with the defaults is stored and answered when there is none.
    StatePtr sectionStateInfo(std::int64_t sectionId);
    void setSectionStateInfo(const StatePtr& state);
    void removeSectionStateInfo(std::int64_t sectionId);
    std::size_t count() const;

    // sectionStateInfo(sectionId) (made and stored when missing), then setSectionNewMarkDate on it.
    virtual void sectionStateInfo_setSectionNewMarkDate(std::int64_t sectionId, const platform::foundation::Date& date);

    static std::string stateFolderPath();
    static std::string stateFilePath();

private:
    void decodeStampSectionStateData(const platform::foundation::Value& data);

    mutable std::mutex arrayLock_;
    std::mutex saveLock_;
    std::map<std::int64_t, StatePtr> stampSectionStateData_;
};
