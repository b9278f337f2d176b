#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

// SPXStateManager: the small remembered states of the app, kept as property lists in the
// Documents folder:
//   "filter_state.plist"      filter key -> Boolean; a key's presence means its new mark was seen
//   "frame_state.plist"       "newmark_<frame key>" -> date of the frame new mark last seen, as text
//                             "yyyy-MM-dd'T'HH:mm:ssZ"
//   "frame_fold_state.plist"  frame section key -> Boolean (YES folded); at load, the per-country
//                             "frame_fold_state_<CC>.plist" stands in when the first is missing
// It also holds, in memory only, the image mode of the editor that is open.
//
// One instance per process (`sharedInstance`); making it loads the three files. Changes stay in
// memory until a save writes the whole dictionary atomically. A damaged state file gives an empty
// state, one log line, and is renamed aside so that the next save does not destroy it.
// Thread-safe: one lock guards the dictionaries and every save.
// Tests: tests/foundation/SPXStateManagerTest.cpp
class SPXStateManager : public platform::foundation::Object {
public:
    // The one instance, made on first use (loading the three state files).
    static std::shared_ptr<SPXStateManager> sharedInstance();
    // Allocation answers the one instance as well, so the type never has a second object.
    static std::shared_ptr<SPXStateManager> allocWithZone(void* zone = nullptr);
    // Copying answers the instance itself.
    std::shared_ptr<SPXStateManager> copyWithZone(void* zone = nullptr);

    // Forgets the shared instance: the next `sharedInstance` reloads the files from disk.
    static void resetForTesting();

    // The new-mark rule: YES when the mark of an item with this new-mark date is still to be
    // shown, given the new-mark date the user last saw (nullopt or the distant past: never).
    // A mark not yet started, or (with the duration check) ended 14 days after the last
    // second of its own day, is not shown; nor is one whose very date was already seen.
    // An item without a new-mark date has no mark: NO.
    static bool checkNewMarkStatus_lastCheckedNewMarkDate(
        std::optional<platform::foundation::Date> newMarkDate,
        std::optional<platform::foundation::Date> lastCheckedNewMarkDate);
    static bool checkNewMarkStatus_lastCheckedNewMarkDate_isDurationCheck(
        std::optional<platform::foundation::Date> newMarkDate,
        std::optional<platform::foundation::Date> lastCheckedNewMarkDate, bool isDurationCheck);

    // Filter new marks. An empty key is never stored and reads NO. Storing NO still marks the
    // key as seen: only the key's presence counts.
    bool isFilterNewMarkChecked(std::string_view filterKey) const;
    void setFilterNewMarkChecked_newMark(std::string_view filterKey, bool newMark);
    bool saveFilterState();

    // Frame new marks: the date last seen per frame key, to the second.
    std::optional<platform::foundation::Date> getFrameNewMarkCheckedDate(std::string_view frameKey) const;
    void setFrameNewMarkCheckedDate_newMarkDate(std::string_view frameKey,
                                                std::optional<platform::foundation::Date> newMarkDate);

    // Frame section folding. A key never stored reads YES and is remembered as folded.
    bool isFrameFolded(std::string_view frameKey);
    void setFrameFoldState_fold(std::string_view frameKey, bool fold);
    void resetFrameFoldState();

    // Saves write their whole dictionary atomically and answer whether the write succeeded;
    // on failure the in-memory state stays as it is.
    bool saveFrameState();  // both frame files; YES when both were written
    bool saveFrameNewMarkState();
    bool saveFrameFoldState();

    // Loads replace the in-memory state from the files; they answer whether a file was found.
    bool loadFilterState();
    bool loadFrameState();
    bool loadFrameFoldState();

    std::int32_t imageEditMode() const;
    void setImageEditMode(std::int32_t mode);
    std::int32_t launchMode() const;
    void setLaunchMode(std::int32_t mode);

    SPXStateManager(const SPXStateManager&) = delete;
    SPXStateManager& operator=(const SPXStateManager&) = delete;

private:
    SPXStateManager();
    static std::shared_ptr<SPXStateManager> makeShared();

    bool saveDictionary(platform::foundation::Dictionary SPXStateManager::*member,
                        std::string_view fileName);

    mutable std::mutex mutex_;
    platform::foundation::Dictionary mFrameFoldStateDict;
    platform::foundation::Dictionary mFrameStateDict;
    platform::foundation::Dictionary mFilterStateDict;
    std::int32_t mImageEditMode = 0;
    std::int32_t mLaunchMode = 0;
};
