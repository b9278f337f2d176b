/*
 * Decides when one-off hints appear, keeping all of its state as flags and counts in the standard
 * user defaults. A counted hint has an on/off flag and an occasion count: callers report an
 * occasion, ask whether the hint is due, and the count switches the hint off once it has passed
 * its limit. The two slide hints use the same kind of key pair but answer flag and count
 * separately, and end on a sentinel count. Mode-type tooltips are plain flags that read as
 * available until switched off. The resets at the end write the starting values, without which a
 * counted hint stays silent.
 */
#include "foundation/SPXTooltipManager.h"

#include <array>
#include <string>

#include "platform/foundation/StringCompare.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;

namespace {

// The full reset rewrites mode types 0 to 13 for the common tooltips and 0 to 8 for the beauty
// ones; a flag stored under a higher number keeps its value.
constexpr int kCommonTooltipModeTypes = 14;
constexpr int kBeautyTooltipModeTypes = 9;
// What matters is the sign, since isHintDue tests only for a count below zero. Each counted
// occasion adds 1, so the hint keeps its show-first state for 99 occasions (-100 to -1) and loses
// it at the hundredth, when the count reaches 0.
constexpr int kNeverShownCount = -100;
constexpr const char* kBeautyImageEditCountKey = "SPXBeautyTooltipImageEditCount";
// Coming from a version below this one re-arms the AlbumSlide and CameraFilterSwipe hints.
constexpr const char* kRearmBelowVersion = "9.0.0";

UserDefaults& tooltipDefaults() { return UserDefaults::standardUserDefaults(); }

// The smart tooltips a full reset enables, in the order it writes them, with their start counts.
struct SmartTooltipStart {
    const char* name;
    int startCount;
};
// KeepCamera and AlbumSlide are absent from the version list below, so an update from 9.0.0 or
// later leaves both as stored. CameraFilterSwipe is in neither list; the resets handle it by name.
constexpr SmartTooltipStart kResetOrder[] = {
    {"AlbumSlide", 0},    {"KeepCamera", 0},          {"StampDetail", 0},           {"FilterDetail", 0},
    {"FrameDetail", 0},   {"StampLongpress", 0},      {"StampLongpressFor2F", 0},   {"ReturnHome", kNeverShownCount},
    {"HomeSetting", 0},   {"CollagePlus", kNeverShownCount}, {"CollageShadow", kNeverShownCount}, {"StampAdjustment", 0},
};
// The hints a version reset fills in when their flag was never stored, in that order.
constexpr SmartTooltipStart kVersionFillOrder[] = {
    {"StampDetail", 0},    {"FilterDetail", 0},          {"FrameDetail", 0},          {"StampLongpress", 0},
    {"StampLongpressFor2F", 0}, {"ReturnHome", kNeverShownCount}, {"HomeSetting", 0}, {"CollagePlus", kNeverShownCount},
    {"CollageShadow", kNeverShownCount}, {"StampAdjustment", 0},
};

// The name is the variable part of both stored keys: StampDetail gives
// "SPXSmartTooltipStampDetailKey" and "SPXSmartTooltipStampDetailCountKey". Renaming a hint would
// therefore abandon the state already stored on devices.
std::string flagKey(const std::string& name) { return "SPXSmartTooltip" + name + "Key"; }
std::string countKey(const std::string& name) { return "SPXSmartTooltip" + name + "CountKey"; }
std::string modeTypeKey(const char* prefix, std::int64_t modeType) { return prefix + std::to_string(modeType); }

// MARK: - Counted smart hints

// How one counted hint is shown and when it stops. showCounts are matched exactly.
struct CountedHint {
    const char* name;
    // Ascending, with the last entry equal to countingLimit in the hints that are tested, so the
    // final showing comes just before the occasion that switches the hint off.
    std::array<std::int64_t, 3> showCounts;
    // The hint survives the occasion that brings the count up to this value; the next one disables
    // it. From 0 with a limit of 20, that is the 21st occasion.
    std::int64_t countingLimit;
    // When set, a negative count makes the hint due at once, ahead of the exact matches in
    // showCounts.
    bool negativeCountShowsFirst;  // ReturnHome, CollagePlus, CollageShadow
};
constexpr CountedHint kKeepCamera{"KeepCamera", {-1, -1, -1}, 22, false};  // never tested
constexpr CountedHint kStampDetail{"StampDetail", {5, 10, 20}, 20, false};
constexpr CountedHint kFilterDetail{"FilterDetail", {10, 20, 40}, 40, false};
constexpr CountedHint kFrameDetail{"FrameDetail", {10, 20, 40}, 40, false};
constexpr CountedHint kStampLongpress{"StampLongpress", {3, 6, 9}, 9, false};
constexpr CountedHint kStampLongpressFor2F{"StampLongpressFor2F", {3, 6, 12}, 12, false};
constexpr CountedHint kReturnHome{"ReturnHome", {5, 10, 20}, 20, true};
constexpr CountedHint kHomeSetting{"HomeSetting", {5, 10, 20}, 20, false};
constexpr CountedHint kCollagePlus{"CollagePlus", {5, 10, 20}, 20, true};
constexpr CountedHint kCollageShadow{"CollageShadow", {5, 10, 20}, 20, true};
constexpr CountedHint kStampAdjustment{"StampAdjustment", {3, 5, 10}, 10, false};

// Clears the flag and the count together. The early return also spares a write and a synchronise
// when callers disable a hint repeatedly.
void disableHint(const char* name) {
    if (!tooltipDefaults().boolForKey(flagKey(name))) return;  // already off: the count keeps its value
    tooltipDefaults().setBool(false, flagKey(name));
    tooltipDefaults().setInteger(0, countKey(name));
    tooltipDefaults().synchronize();
}

// Starts the hint over from 0 even if it was already on. For the show-first hints this is not the
// reset's negative start: ReturnHome enabled here first becomes due at count 5.
void enableHint(const char* name) {
    tooltipDefaults().setBool(true, flagKey(name));
    tooltipDefaults().setInteger(0, countKey(name));
    tooltipDefaults().synchronize();
}

// Answers from the flag and the current count. An exact match changes nothing, so asking again
// before the next counted occasion gives the same answer.
bool isHintDue(const CountedHint& hint) {
    // A flag that was never stored reads as false, so the hint stays off until a reset or an
    // enable call writes it.
    if (!tooltipDefaults().boolForKey(flagKey(hint.name))) return false;
    const std::int64_t count = tooltipDefaults().integerForKey(countKey(hint.name));
    if (hint.negativeCountShowsFirst && count < 0) {
        // Showing first uses up the negative state: the count moves to 1, which is in no show
        // list, so a second question answers false. Counting then goes on from 1, and four more
        // occasions bring ReturnHome to its next showing at 5.
        tooltipDefaults().setInteger(1, countKey(hint.name));
        tooltipDefaults().synchronize();
        return true;
    }
    for (const std::int64_t showCount : hint.showCounts) {
        if (count == showCount) return true;
    }
    return false;
}

// Records one occasion. StampLongpress, for example, counts 0 to 9, is due at 3, 6 and 9, and on
// the occasion after 9 is disabled with its count back at 0. A disabled hint is not counted, so it
// stays off until something sets its flag again.
void countHintOccasion(const CountedHint& hint) {
    if (!tooltipDefaults().boolForKey(flagKey(hint.name))) return;
    const std::int64_t count = tooltipDefaults().integerForKey(countKey(hint.name));
    if (count >= hint.countingLimit) {
        disableHint(hint.name);
        return;
    }
    tooltipDefaults().setInteger(count + 1, countKey(hint.name));
    tooltipDefaults().synchronize();
}

// MARK: - AlbumSlide and CameraFilterSwipe

constexpr std::int64_t kSlideShowCounts[] = {4, 9, 19};
// One above the last show count, so the hint is due at 19, passes through 20 without being due,
// and is finished by the call after that.
constexpr std::int64_t kSlideFinishAtCount = 20;

// Looks at the count alone. The flag has its own query, so a caller that needs both conditions
// must ask both.
bool isSlideCountDue(const char* name) {
    const std::int64_t count = tooltipDefaults().integerForKey(countKey(name));
    for (const std::int64_t showCount : kSlideShowCounts) {
        if (count == showCount) return true;
    }
    return false;
}

// Ends the hint for good by pairing a cleared flag with the sentinel count. The write is skipped
// only when both already hold, because clearSlideFlag can leave the flag off while the count is
// still running.
void finishSlideHint(const char* name) {
    if (!tooltipDefaults().boolForKey(flagKey(name)) &&
        tooltipDefaults().integerForKey(countKey(name)) == SPXTooltipManager::kFinishedCount) {
        return;
    }
    tooltipDefaults().setBool(false, flagKey(name));
    tooltipDefaults().setInteger(SPXTooltipManager::kFinishedCount, countKey(name));
    tooltipDefaults().synchronize();
}

// Counts whether or not the flag is set, unlike countHintOccasion. The sentinel has to be tested
// before the limit: it is also above 20, and only the first test leaves a finished hint untouched
// without going through finishSlideHint.
void addSlideCount(const char* name) {
    const std::int64_t count = tooltipDefaults().integerForKey(countKey(name));
    if (count == SPXTooltipManager::kFinishedCount) return;
    if (count >= kSlideFinishAtCount) {
        finishSlideHint(name);
        return;
    }
    tooltipDefaults().setInteger(count + 1, countKey(name));
    tooltipDefaults().synchronize();
}

// Switches off the flag but keeps the count, so isSlideCountDue can still answer true and
// addSlideCount still advances. finishSlideHint is the call that stops both.
void clearSlideFlag(const char* name) {
    if (!tooltipDefaults().boolForKey(flagKey(name))) return;
    tooltipDefaults().setBool(false, flagKey(name));
    tooltipDefaults().synchronize();
}

// MARK: - Mode-type flags

bool isModeTypeAvailable(const char* prefix, std::int64_t modeType) {
    // The object is fetched instead of a Boolean so that a missing flag can be told from a stored
    // false: a mode type never written is available, while boolForKey would report it as off.
    const auto stored = tooltipDefaults().objectForKey(modeTypeKey(prefix, modeType));
    return !stored || stored->boolValue();
}

void disableModeType(const char* prefix, std::int64_t modeType) {
    tooltipDefaults().setBool(false, modeTypeKey(prefix, modeType));
    tooltipDefaults().synchronize();
}

constexpr const char* kCommonTooltipPrefix = "SPXCommonTooltip_";
constexpr const char* kBeautyTooltipPrefix = "SPXBeautyTooltip_";
// The underscore ending each prefix keeps the families apart: mode type 3 is stored as
// "SPXBeautyTooltip_3" in one and "SPXBeautyTooltipOnetime_3" in the other, so disabling one
// leaves the other available.
constexpr const char* kBeautyTooltipOnetimePrefix = "SPXBeautyTooltipOnetime_";

}  // namespace

// MARK: - Counted smart hints

void SPXTooltipManager::setSmartTooltipKeepCameraCount() { countHintOccasion(kKeepCamera); }
void SPXTooltipManager::setEnableSmartTooltipKeepCamera() { enableHint(kKeepCamera.name); }
void SPXTooltipManager::setDisableSmartTooltipKeepCamera() { disableHint(kKeepCamera.name); }

bool SPXTooltipManager::isAvailableSmartTooltipStampDetail() { return isHintDue(kStampDetail); }
void SPXTooltipManager::setSmartTooltipStampDetailCount() { countHintOccasion(kStampDetail); }
void SPXTooltipManager::setEnableSmartTooltipStampDetail() { enableHint(kStampDetail.name); }
void SPXTooltipManager::setDisableSmartTooltipStampDetail() { disableHint(kStampDetail.name); }

bool SPXTooltipManager::isAvailableSmartTooltipFilterDetail() { return isHintDue(kFilterDetail); }
void SPXTooltipManager::setSmartTooltipFilterDetailCount() { countHintOccasion(kFilterDetail); }
void SPXTooltipManager::setEnableSmartTooltipFilterDetail() { enableHint(kFilterDetail.name); }
void SPXTooltipManager::setDisableSmartTooltipFilterDetail() { disableHint(kFilterDetail.name); }

bool SPXTooltipManager::isAvailableSmartTooltipFrameDetail() { return isHintDue(kFrameDetail); }
void SPXTooltipManager::setSmartTooltipFrameDetailCount() { countHintOccasion(kFrameDetail); }
void SPXTooltipManager::setEnableSmartTooltipFrameDetail() { enableHint(kFrameDetail.name); }
void SPXTooltipManager::setDisableSmartTooltipFrameDetail() { disableHint(kFrameDetail.name); }

bool SPXTooltipManager::isAvailableSmartTooltipStampLongpress() { return isHintDue(kStampLongpress); }
void SPXTooltipManager::setSmartTooltipStampLongpressCount() { countHintOccasion(kStampLongpress); }
void SPXTooltipManager::setEnableSmartTooltipStampLongpress() { enableHint(kStampLongpress.name); }
void SPXTooltipManager::setDisableSmartTooltipStampLongpress() { disableHint(kStampLongpress.name); }

bool SPXTooltipManager::isAvailableSmartTooltipStampLongpressFor2F() { return isHintDue(kStampLongpressFor2F); }
void SPXTooltipManager::setSmartTooltipStampLongpressFor2FCount() { countHintOccasion(kStampLongpressFor2F); }
void SPXTooltipManager::setEnableSmartTooltipStampLongpressFor2F() { enableHint(kStampLongpressFor2F.name); }
void SPXTooltipManager::setDisableSmartTooltipStampLongpressFor2F() { disableHint(kStampLongpressFor2F.name); }

bool SPXTooltipManager::isAvailableSmartTooltipReturnHome() { return isHintDue(kReturnHome); }
void SPXTooltipManager::setSmartTooltipReturnHomeCount() { countHintOccasion(kReturnHome); }
void SPXTooltipManager::setEnableSmartTooltipReturnHome() { enableHint(kReturnHome.name); }
void SPXTooltipManager::setDisableSmartTooltipReturnHome() { disableHint(kReturnHome.name); }

bool SPXTooltipManager::isAvailableSmartTooltipHomeSetting() { return isHintDue(kHomeSetting); }
void SPXTooltipManager::setSmartTooltipHomeSettingCount() { countHintOccasion(kHomeSetting); }
void SPXTooltipManager::setEnableSmartTooltipHomeSetting() { enableHint(kHomeSetting.name); }
void SPXTooltipManager::setDisableSmartTooltipHomeSetting() { disableHint(kHomeSetting.name); }

bool SPXTooltipManager::isAvailableSmartTooltipCollagePlus() { return isHintDue(kCollagePlus); }
void SPXTooltipManager::setSmartTooltipCollagePlusCount() { countHintOccasion(kCollagePlus); }
void SPXTooltipManager::setEnableSmartTooltipCollagePlus() { enableHint(kCollagePlus.name); }
void SPXTooltipManager::setDisableSmartTooltipCollagePlus() { disableHint(kCollagePlus.name); }

bool SPXTooltipManager::isAvailableSmartTooltipCollageShadow() { return isHintDue(kCollageShadow); }
void SPXTooltipManager::setSmartTooltipCollageShadowCount() { countHintOccasion(kCollageShadow); }
void SPXTooltipManager::setEnableSmartTooltipCollageShadow() { enableHint(kCollageShadow.name); }
void SPXTooltipManager::setDisableSmartTooltipCollageShadow() { disableHint(kCollageShadow.name); }

bool SPXTooltipManager::isAvailableSmartTooltipStampAdjustment() { return isHintDue(kStampAdjustment); }
void SPXTooltipManager::setSmartTooltipStampAdjustmentCount() { countHintOccasion(kStampAdjustment); }
void SPXTooltipManager::setEnableSmartTooltipStampAdjustment() { enableHint(kStampAdjustment.name); }
void SPXTooltipManager::setDisableSmartTooltipStampAdjustment() { disableHint(kStampAdjustment.name); }

// Reads the flag alone, so it can be true at counts where isAvailableSmartTooltipStampLongpress
// answers false, and it never changes the stored count.
bool SPXTooltipManager::isEnableSmartTooltipStampLongpress() { return tooltipDefaults().boolForKey(flagKey(kStampLongpress.name)); }

// MARK: - AlbumSlide and CameraFilterSwipe

bool SPXTooltipManager::isAvailableSmartTooltipAlbumSlide() { return tooltipDefaults().boolForKey(flagKey("AlbumSlide")); }
bool SPXTooltipManager::isAvailableSmartTooltipAlbumSlideCount() { return isSlideCountDue("AlbumSlide"); }
void SPXTooltipManager::addSmartTooltipAlbumSlideCount() { addSlideCount("AlbumSlide"); }
// Finishes the hint permanently, whereas the next method only clears its flag and lets counting
// continue. The CameraFilterSwipe pair below differs in the same way.
void SPXTooltipManager::setDisableSmartTooltipAlbumSlide() { finishSlideHint("AlbumSlide"); }
void SPXTooltipManager::setSmartTooltipAlbumSlide() { clearSlideFlag("AlbumSlide"); }

bool SPXTooltipManager::isAvailableSmartTooltipCameraFilterSwipe() { return tooltipDefaults().boolForKey(flagKey("CameraFilterSwipe")); }
bool SPXTooltipManager::isAvailableSmartTooltipCameraFilterSwipeCount() { return isSlideCountDue("CameraFilterSwipe"); }
void SPXTooltipManager::addSmartTooltipCameraFilterSwipeCount() { addSlideCount("CameraFilterSwipe"); }
void SPXTooltipManager::setDisableSmartTooltipCameraFilterSwipe() { finishSlideHint("CameraFilterSwipe"); }
void SPXTooltipManager::setSmartTooltipCameraFilterSwipe() { clearSlideFlag("CameraFilterSwipe"); }

// MARK: - Mode-type flags

bool SPXTooltipManager::isAvailableCommonTooltipModeType(std::int64_t modeType) {
    return isModeTypeAvailable(kCommonTooltipPrefix, modeType);
}
void SPXTooltipManager::setDisableCommonTooltipModeType(std::int64_t modeType) {
    disableModeType(kCommonTooltipPrefix, modeType);
}
bool SPXTooltipManager::isAvailableBeautyTooltipModeType(std::int64_t modeType) {
    return isModeTypeAvailable(kBeautyTooltipPrefix, modeType);
}
void SPXTooltipManager::setDisableBeautyTooltipModeType(std::int64_t modeType) {
    disableModeType(kBeautyTooltipPrefix, modeType);
}
bool SPXTooltipManager::isAvailableBeautyTooltipOnetimeModeType(std::int64_t modeType) {
    return isModeTypeAvailable(kBeautyTooltipOnetimePrefix, modeType);
}
void SPXTooltipManager::setDisableBeautyTooltipOnetimeModeType(std::int64_t modeType) {
    disableModeType(kBeautyTooltipOnetimePrefix, modeType);
}

// MARK: - Beauty editing screen openings

void SPXTooltipManager::increaseBeautyTooltipImageEditCount() {
    const std::int64_t count = tooltipDefaults().integerForKey(kBeautyImageEditCountKey);
    // The count stops at the largest 32-bit count instead of wrapping to a negative one.
    if (count >= kFinishedCount) return;
    tooltipDefaults().setInteger(count + 1, kBeautyImageEditCountKey);
    tooltipDefaults().synchronize();
}

bool SPXTooltipManager::isAvailableBeautyTooltipShowOriginal() {
    const std::int64_t count = tooltipDefaults().integerForKey(kBeautyImageEditCountKey);
    // The count has to be raised before this is asked for an opening: the first opening then reads
    // 1 and is due, as are the third and fifth. A count of 0 or anything above 5 is not.
    return count == 1 || count == 3 || count == 5;
}

// MARK: - Resets

void SPXTooltipManager::resetTooltipManager_isSync(bool reset, bool isSync) {
    // Without reset nothing is written and nothing is synchronised, whatever isSync says.
    if (!reset) return;
    for (int n = 0; n < kCommonTooltipModeTypes; ++n) tooltipDefaults().setBool(true, modeTypeKey(kCommonTooltipPrefix, n));
    tooltipDefaults().setInteger(0, kBeautyImageEditCountKey);
    for (int n = 0; n < kBeautyTooltipModeTypes; ++n) tooltipDefaults().setBool(true, modeTypeKey(kBeautyTooltipPrefix, n));
    // Flag and count are written as a pair, overwriting hints the user had already finished.
    // ReturnHome, CollagePlus and CollageShadow get their negative start here, so they are due at
    // the first question.
    for (const auto& tooltip : kResetOrder) {
        tooltipDefaults().setBool(true, flagKey(tooltip.name));
        tooltipDefaults().setInteger(tooltip.startCount, countKey(tooltip.name));
    }
    // Only the count is written for this hint; its flag keeps the stored value. The one-time
    // beauty flags are not touched by this reset at all.
    tooltipDefaults().setInteger(0, countKey("CameraFilterSwipe"));
    if (isSync) tooltipDefaults().synchronize();
}

void SPXTooltipManager::resetTooltipManagerWithVersion_withCurVersion(const std::optional<std::string>& previousVersion,
                                                                       const std::string& currentVersion) {
    (void)currentVersion;  // the decision rests on the previous version alone
    // A missing previous version counts as old, so a first launch arms both slide hints too. The
    // comparison must be numeric: 10.0.0 comes after 9.0.0 by number but before it in plain text
    // order.
    if (!previousVersion || platform::foundation::compareNumeric(*previousVersion, kRearmBelowVersion) < 0) {
        for (const char* name : {"AlbumSlide", "CameraFilterSwipe"}) {
            tooltipDefaults().setBool(true, flagKey(name));
            tooltipDefaults().setInteger(0, countKey(name));
        }
    }
    if (!previousVersion) return;  // first launch: no synchronise here; start-up writes the rest
    for (const auto& tooltip : kVersionFillOrder) {
        // Tests whether the flag exists, not whether it is true. A stored false means the hint was
        // switched off, and it must stay off across updates; a stored true keeps its running
        // count.
        if (tooltipDefaults().objectForKey(flagKey(tooltip.name))) continue;
        tooltipDefaults().setBool(true, flagKey(tooltip.name));
        tooltipDefaults().setInteger(tooltip.startCount, countKey(tooltip.name));
    }
    tooltipDefaults().synchronize();
}
