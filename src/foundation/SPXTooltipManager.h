#pragma once

#include <cstdint>
#include <optional>
#include <string>

// SPXTooltipManager: remembers in the standard user defaults which hints the user has seen and
// when a counted hint is due. It holds no state of its own: every operation is class-level and
// reads and writes the user defaults directly (not through SPXSettings and its cache); every
// operation that writes synchronises the defaults afterwards unless said otherwise.
//
// Counted smart hints keep a flag ("SPXSmartTooltip<Name>Key", missing reads NO) and a count
// ("SPXSmartTooltip<Name>CountKey", missing reads 0). A screen counts the occasion first, then
// asks whether the hint is due:
//   name                 shown at counts      counting limit  start count after a reset
//   StampDetail          5, 10, 20            20              0
//   FilterDetail         10, 20, 40           40              0
//   FrameDetail          10, 20, 40           40              0
//   StampLongpress       3, 6, 9              9               0
//   StampLongpressFor2F  3, 6, 12             12              0
//   ReturnHome           first, 5, 10, 20     20              -100
//   HomeSetting          5, 10, 20            20              0
//   CollagePlus          first, 5, 10, 20     20              -100
//   CollageShadow        first, 5, 10, 20     20              -100
//   StampAdjustment      3, 5, 10             10              0
//   KeepCamera           (no test)            22              0
// "first": a negative count means never shown; the first test turns it into 1 and shows it.
// Counting at or above the limit disables the hint (flag NO, count 0) until a reset.
// AlbumSlide and CameraFilterSwipe keep their own rules: shown at counts 4, 9 and 19, finished
// for good with the count 2147483647.
// Main thread; no locks: a read-then-write is not atomic against other writers of the keys.
// Tests: tests/ui/SPXTooltipManagerTest.cpp, tests/ui/SPXTooltipManagerHintsTest.cpp
class SPXTooltipManager {
public:
    SPXTooltipManager() = delete;

    // The count that marks AlbumSlide and CameraFilterSwipe as finished and stops the beauty
    // opening count (the largest 32-bit count).
    static constexpr std::int64_t kFinishedCount = 2147483647;

    // MARK: Counted smart hints
    // isAvailable...: the flag is YES and the count is one of the name's show counts (after
    //   turning a negative count into 1 for ReturnHome, CollagePlus and CollageShadow).
    // set...Count: with the flag YES, count one occasion, or disable at the limit.
    // setEnable...: flag YES, count 0. setDisable...: flag NO, count 0, only if the flag is YES.
    static void setSmartTooltipKeepCameraCount();
    static void setEnableSmartTooltipKeepCamera();
    static void setDisableSmartTooltipKeepCamera();

    static bool isAvailableSmartTooltipStampDetail();
    static void setSmartTooltipStampDetailCount();
    static void setEnableSmartTooltipStampDetail();
    static void setDisableSmartTooltipStampDetail();

    static bool isAvailableSmartTooltipFilterDetail();
    static void setSmartTooltipFilterDetailCount();
    static void setEnableSmartTooltipFilterDetail();
    static void setDisableSmartTooltipFilterDetail();

    static bool isAvailableSmartTooltipFrameDetail();
    static void setSmartTooltipFrameDetailCount();
    static void setEnableSmartTooltipFrameDetail();
    static void setDisableSmartTooltipFrameDetail();

    static bool isAvailableSmartTooltipStampLongpress();
    static void setSmartTooltipStampLongpressCount();
    static void setEnableSmartTooltipStampLongpress();
    static void setDisableSmartTooltipStampLongpress();
    // The StampLongpress flag alone, without the count test.
    static bool isEnableSmartTooltipStampLongpress();

    static bool isAvailableSmartTooltipStampLongpressFor2F();
    static void setSmartTooltipStampLongpressFor2FCount();
    static void setEnableSmartTooltipStampLongpressFor2F();
    static void setDisableSmartTooltipStampLongpressFor2F();

    static bool isAvailableSmartTooltipReturnHome();
    static void setSmartTooltipReturnHomeCount();
    static void setEnableSmartTooltipReturnHome();
    static void setDisableSmartTooltipReturnHome();

    static bool isAvailableSmartTooltipHomeSetting();
    static void setSmartTooltipHomeSettingCount();
    static void setEnableSmartTooltipHomeSetting();
    static void setDisableSmartTooltipHomeSetting();

    static bool isAvailableSmartTooltipCollagePlus();
    static void setSmartTooltipCollagePlusCount();
    static void setEnableSmartTooltipCollagePlus();
    static void setDisableSmartTooltipCollagePlus();

    static bool isAvailableSmartTooltipCollageShadow();
    static void setSmartTooltipCollageShadowCount();
    static void setEnableSmartTooltipCollageShadow();
    static void setDisableSmartTooltipCollageShadow();

    static bool isAvailableSmartTooltipStampAdjustment();
    static void setSmartTooltipStampAdjustmentCount();
    static void setEnableSmartTooltipStampAdjustment();
    static void setDisableSmartTooltipStampAdjustment();

    // MARK: AlbumSlide and CameraFilterSwipe
    // isAvailable...: the flag alone. isAvailable...Count: the count is 4, 9 or 19 (flag not
    // consulted). add...Count: nothing once finished, finish at 20 or more, else count one.
    // setDisable...: finish for good (flag NO, count 2147483647), writing nothing if already so.
    // setSmartTooltip...: clear the flag only, if it is YES.
    static bool isAvailableSmartTooltipAlbumSlide();
    static bool isAvailableSmartTooltipAlbumSlideCount();
    static void addSmartTooltipAlbumSlideCount();
    static void setDisableSmartTooltipAlbumSlide();
    static void setSmartTooltipAlbumSlide();

    static bool isAvailableSmartTooltipCameraFilterSwipe();
    static bool isAvailableSmartTooltipCameraFilterSwipeCount();
    static void addSmartTooltipCameraFilterSwipeCount();
    static void setDisableSmartTooltipCameraFilterSwipe();
    static void setSmartTooltipCameraFilterSwipe();

    // MARK: Mode-type flags ("SPXCommonTooltip_<n>", "SPXBeautyTooltip_<n>",
    // "SPXBeautyTooltipOnetime_<n>"): available unless NO is stored; disabling stores NO.
    static bool isAvailableCommonTooltipModeType(std::int64_t modeType);
    static void setDisableCommonTooltipModeType(std::int64_t modeType);
    static bool isAvailableBeautyTooltipModeType(std::int64_t modeType);
    static void setDisableBeautyTooltipModeType(std::int64_t modeType);
    static bool isAvailableBeautyTooltipOnetimeModeType(std::int64_t modeType);
    static void setDisableBeautyTooltipOnetimeModeType(std::int64_t modeType);

    // MARK: Beauty editing screen openings ("SPXBeautyTooltipImageEditCount")
    // One more opening; the count stops at 2147483647.
    static void increaseBeautyTooltipImageEditCount();
    // YES during the first, third and fifth opening (counts 1, 3 and 5).
    static bool isAvailableBeautyTooltipShowOriginal();

    // MARK: Resets
    // With reset NO nothing happens at all (not even a synchronise). With reset YES: every
    // common tooltip mode type 0-13 and beauty tooltip mode type 0-8 becomes available, the
    // beauty opening count 0, every smart tooltip enabled with its start count (-100 for
    // ReturnHome, CollagePlus and CollageShadow, 0 for the others), and the CameraFilterSwipe
    // count 0 (its flag is left alone). The one-time beauty hints are never reset. The user
    // defaults are synchronised only when isSync is YES.
    static void resetTooltipManager_isSync(bool reset, bool isSync);
    // Run at every launch with the version of the previous launch (nullopt at the first) and the
    // running version (not consulted). Coming from nothing or from below "9.0.0" (numeric
    // comparison) re-arms AlbumSlide and CameraFilterSwipe. With a previous version, every
    // counted hint except KeepCamera whose flag was never stored is enabled with its start
    // count, and the defaults are synchronised; a stored flag, YES or NO, is left alone.
    static void resetTooltipManagerWithVersion_withCurVersion(const std::optional<std::string>& previousVersion,
                                                              const std::string& currentVersion);
};
