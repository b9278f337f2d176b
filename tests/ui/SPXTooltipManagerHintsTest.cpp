/*
 * Pins down when each kind of hint is offered and what the hint manager stores for it. The state
 * under test lives in the user defaults, mostly as a flag and a count under keys built from the
 * hint's name, and the tests write these keys directly to prepare a state. Counted hints are
 * driven by counting first and asking second; slide hints, numbered mode types, the edit counter
 * and the version reset follow rules of their own. With the clock frozen, dropping the defaults'
 * memory and reading again shows whether a call synchronised its changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/SPXTooltipManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace spx_tooltip_manager_hints_test {

UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
// Stays empty when nothing is stored, which the tests tell apart from a stored false.
// "StampDetail" reads SPXSmartTooltipStampDetailKey.
std::optional<Value> flagOf(const std::string& name) { return defaults().objectForKey("SPXSmartTooltip" + name + "Key"); }
std::optional<Value> countOf(const std::string& name) {
    return defaults().objectForKey("SPXSmartTooltip" + name + "CountKey");
}

// Forgets the defaults' memory, so what is read next is what reached the file.
void rereadFromDisk() { UserDefaults::resetForTesting(); }

// A value stored without synchronising: it reaches the file only if something synchronises.
void leavePendingChange() { defaults().setInteger(5, "pending"); }
// Drops the defaults' memory as a side effect, so unsynchronised values are gone afterwards.
// Checks that need such a value have to come before this call.
bool pendingChangeWasSynchronised() {
    rereadFromDisk();
    return defaults().objectForKey("pending").has_value();
}

class SPXTooltipManagerHintsTest : public ::testing::Test {
protected:
    // A frozen clock: only explicit synchronisation reaches the disk.
    // Every test starts from empty defaults, also when the tests share one process.
    void SetUp() override {
        platform::dispatch::Clock::setClock(std::make_shared<platform::dispatch::ManualClock>());
        std::filesystem::remove(platform::foundation::UserDefaults::standardUserDefaults().filePath());
        // Comes last, because asking for the file path above creates a defaults object that may
        // already hold values from the old file.
        platform::foundation::UserDefaults::resetForTesting();
    }
    void TearDown() override { platform::dispatch::Clock::resetForTesting(); }
};

// Ties a hint's key name to its functions and its schedule. disabledOnOccasion is one past the
// last showing: StampDetail is shown for the last time on 20 and switched off on 21.
struct CountedHint {
    const char* name;
    void (*count)();
    bool (*isAvailable)();
    // Occasions are numbered from 1, and each one is counted before availability is asked.
    std::vector<int> shownOnOccasions;
    int disabledOnOccasion;
};

// The three hints that are also due on occasion 1 are the ones a reset starts at -100 instead of
// 0. KeepCamera and the two slide hints are left out because they have tests of their own.
const CountedHint kCountedHints[] = {
    {"StampDetail", SPXTooltipManager::setSmartTooltipStampDetailCount,
     SPXTooltipManager::isAvailableSmartTooltipStampDetail, {5, 10, 20}, 21},
    {"FilterDetail", SPXTooltipManager::setSmartTooltipFilterDetailCount,
     SPXTooltipManager::isAvailableSmartTooltipFilterDetail, {10, 20, 40}, 41},
    {"FrameDetail", SPXTooltipManager::setSmartTooltipFrameDetailCount,
     SPXTooltipManager::isAvailableSmartTooltipFrameDetail, {10, 20, 40}, 41},
    {"StampLongpress", SPXTooltipManager::setSmartTooltipStampLongpressCount,
     SPXTooltipManager::isAvailableSmartTooltipStampLongpress, {3, 6, 9}, 10},
    {"StampLongpressFor2F", SPXTooltipManager::setSmartTooltipStampLongpressFor2FCount,
     SPXTooltipManager::isAvailableSmartTooltipStampLongpressFor2F, {3, 6, 12}, 13},
    {"ReturnHome", SPXTooltipManager::setSmartTooltipReturnHomeCount,
     SPXTooltipManager::isAvailableSmartTooltipReturnHome, {1, 5, 10, 20}, 21},
    {"HomeSetting", SPXTooltipManager::setSmartTooltipHomeSettingCount,
     SPXTooltipManager::isAvailableSmartTooltipHomeSetting, {5, 10, 20}, 21},
    {"CollagePlus", SPXTooltipManager::setSmartTooltipCollagePlusCount,
     SPXTooltipManager::isAvailableSmartTooltipCollagePlus, {1, 5, 10, 20}, 21},
    {"CollageShadow", SPXTooltipManager::setSmartTooltipCollageShadowCount,
     SPXTooltipManager::isAvailableSmartTooltipCollageShadow, {1, 5, 10, 20}, 21},
    {"StampAdjustment", SPXTooltipManager::setSmartTooltipStampAdjustmentCount,
     SPXTooltipManager::isAvailableSmartTooltipStampAdjustment, {3, 5, 10}, 11},
};

// The version test clears the keys of these names before each of its rows. A name missing here
// would carry its values from one row into the next.
const char* const kAllSmartHints[] = {
    "AlbumSlide",  "KeepCamera", "StampDetail",  "FilterDetail",  "FrameDetail",     "StampLongpress",    "StampLongpressFor2F",
    "ReturnHome", "HomeSetting", "CollagePlus", "CollageShadow", "StampAdjustment", "CameraFilterSwipe",
};

}  // namespace spx_tooltip_manager_hints_test
using namespace spx_tooltip_manager_hints_test;

TEST_F(SPXTooltipManagerHintsTest, BeforeAnyResetSmartHintsAreOffAndModeTypesAvailable) {
    // With nothing stored, a smart hint's missing flag counts as off, whereas the missing flag of
    // a mode type counts as on.
    for (const auto& hint : kCountedHints) EXPECT_FALSE(hint.isAvailable()) << hint.name;
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipAlbumSlide());
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipCameraFilterSwipe());
    EXPECT_FALSE(SPXTooltipManager::isEnableSmartTooltipStampLongpress());
    for (int n : {0, 3, 13}) {
        EXPECT_TRUE(SPXTooltipManager::isAvailableCommonTooltipModeType(n));
        EXPECT_TRUE(SPXTooltipManager::isAvailableBeautyTooltipModeType(n));
        EXPECT_TRUE(SPXTooltipManager::isAvailableBeautyTooltipOnetimeModeType(n));
    }
}

// The way screens use a hint: count the occasion, then ask whether it is due.
TEST_F(SPXTooltipManagerHintsTest, CountedHintsShowOnTheirOccasionsAndStopAtTheirLimit) {
    // Has to synchronise: the first rereadFromDisk() in the loop drops the memory, and the hints
    // further down the table then depend on what this reset wrote to the file.
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    for (const auto& hint : kCountedHints) {
        SCOPED_TRACE(hint.name);
        std::vector<int> shown;
        // Goes three occasions past the limit. For StampDetail that is 1 to 24: shown on 5, 10 and
        // 20, switched off with count 0 on 21, and unchanged on 22 to 24.
        for (int occasion = 1; occasion <= hint.disabledOnOccasion + 3; ++occasion) {
            hint.count();
            if (hint.isAvailable()) shown.push_back(occasion);
            if (occasion == hint.disabledOnOccasion) {
                rereadFromDisk();
                EXPECT_EQ(flagOf(hint.name), Value(false)) << "disabled on occasion " << occasion;
                EXPECT_EQ(countOf(hint.name), Value(0));
            }
        }
        EXPECT_EQ(shown, hint.shownOnOccasions);
        rereadFromDisk();
        EXPECT_EQ(countOf(hint.name), Value(0)) << "counting a disabled hint changes nothing";
    }
}

TEST_F(SPXTooltipManagerHintsTest, KeepCameraCountsToTwentyTwoThenDisables) {
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    // The 22nd call still stores its number. Only the 23rd clears the flag and puts the count back
    // to 0.
    for (int i = 0; i < 22; ++i) SPXTooltipManager::setSmartTooltipKeepCameraCount();
    rereadFromDisk();
    EXPECT_EQ(countOf("KeepCamera"), Value(22));
    SPXTooltipManager::setSmartTooltipKeepCameraCount();
    rereadFromDisk();
    EXPECT_EQ(flagOf("KeepCamera"), Value(false));
    EXPECT_EQ(countOf("KeepCamera"), Value(0));
}

TEST_F(SPXTooltipManagerHintsTest, AvailabilityIsAnExactMatchOnTheShowCounts) {
    defaults().setBool(true, "SPXSmartTooltipFilterDetailKey");
    // The refused values exclude looser rules: 30 would pass a test for every tenth occasion, 41 a
    // test for at least 40, and 0 a plain test for multiples.
    const std::pair<int, bool> counts[] = {{10, true}, {20, true}, {40, true}, {5, false},
                                           {30, false}, {41, false}, {-5, false}, {0, false}};
    for (const auto& [count, due] : counts) {
        defaults().setInteger(count, "SPXSmartTooltipFilterDetailCountKey");
        EXPECT_EQ(SPXTooltipManager::isAvailableSmartTooltipFilterDetail(), due) << "count " << count;
    }
    defaults().setBool(false, "SPXSmartTooltipFilterDetailKey");
    defaults().setInteger(10, "SPXSmartTooltipFilterDetailCountKey");
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipFilterDetail()) << "a disabled hint is never due";

    // The first test of a never-shown hint shows it and stores 1 on disk.
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    // Asking has a side effect here: the reset left -100, and the first question answers true and
    // replaces it with 1. As 1 is not a due count, the second question answers false.
    EXPECT_TRUE(SPXTooltipManager::isAvailableSmartTooltipCollageShadow());
    rereadFromDisk();
    EXPECT_EQ(countOf("CollageShadow"), Value(1));
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipCollageShadow());
}

TEST_F(SPXTooltipManagerHintsTest, EnableAndDisableCountedHints) {
    SPXTooltipManager::setEnableSmartTooltipStampDetail();
    rereadFromDisk();
    EXPECT_EQ(flagOf("StampDetail"), Value(true));
    EXPECT_EQ(countOf("StampDetail"), Value(0));

    // A count other than 0 is needed to see that disabling an enabled hint also resets its count.
    defaults().setInteger(7, "SPXSmartTooltipStampDetailCountKey");
    SPXTooltipManager::setDisableSmartTooltipStampDetail();
    rereadFromDisk();
    EXPECT_EQ(flagOf("StampDetail"), Value(false));
    EXPECT_EQ(countOf("StampDetail"), Value(0));

    // Already off: the count keeps its value and nothing is written.
    defaults().setInteger(7, "SPXSmartTooltipStampDetailCountKey");
    leavePendingChange();
    SPXTooltipManager::setDisableSmartTooltipStampDetail();
    // Has to be read before the next line, which drops the memory holding the 7.
    EXPECT_EQ(countOf("StampDetail"), Value(7));
    EXPECT_FALSE(pendingChangeWasSynchronised());

    // The long-press flag alone, whatever the count.
    SPXTooltipManager::setEnableSmartTooltipStampLongpress();
    defaults().setInteger(4, "SPXSmartTooltipStampLongpressCountKey");
    // Enabled and due are separate questions: 4 is not one of 3, 6 and 9, so the hint is enabled
    // but not available.
    EXPECT_TRUE(SPXTooltipManager::isEnableSmartTooltipStampLongpress());
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipStampLongpress());
}

TEST_F(SPXTooltipManagerHintsTest, SlideHintsCountToTwentyAndFinishForGood) {
    // Both slide hints run through the same steps by way of these pointers. clearFlag is the
    // setter without "Disable" in its name: it stores false in the flag and leaves the count
    // alone.
    struct Slide {
        const char* name;
        bool (*isAvailable)();
        bool (*isCountDue)();
        void (*add)();
        void (*finish)();
        void (*clearFlag)();
    } const slides[] = {
        {"AlbumSlide", SPXTooltipManager::isAvailableSmartTooltipAlbumSlide,
         SPXTooltipManager::isAvailableSmartTooltipAlbumSlideCount, SPXTooltipManager::addSmartTooltipAlbumSlideCount,
         SPXTooltipManager::setDisableSmartTooltipAlbumSlide, SPXTooltipManager::setSmartTooltipAlbumSlide},
        {"CameraFilterSwipe", SPXTooltipManager::isAvailableSmartTooltipCameraFilterSwipe,
         SPXTooltipManager::isAvailableSmartTooltipCameraFilterSwipeCount,
         SPXTooltipManager::addSmartTooltipCameraFilterSwipeCount, SPXTooltipManager::setDisableSmartTooltipCameraFilterSwipe,
         SPXTooltipManager::setSmartTooltipCameraFilterSwipe},
    };
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.name);
        // The count is kept and tested without the flag.
        std::vector<int> due;
        // No reset has run, so the first add() starts from a missing count and gives 1. The count
        // is due at 4, 9 and 19 even though no flag is stored.
        for (int count = 1; count <= 20; ++count) {
            slide.add();
            if (slide.isCountDue()) due.push_back(count);
        }
        EXPECT_EQ(due, (std::vector<int>{4, 9, 19}));
        rereadFromDisk();
        EXPECT_EQ(countOf(slide.name), Value(20));
        EXPECT_FALSE(flagOf(slide.name)) << "counting never writes the flag";

        // Clearing the flag keeps the count.
        defaults().setBool(true, std::string("SPXSmartTooltip") + slide.name + "Key");
        // Availability of a slide hint follows its flag: the count is 20 here, which is not a due
        // count, and the answer is still true.
        EXPECT_TRUE(slide.isAvailable());
        slide.clearFlag();
        rereadFromDisk();
        EXPECT_EQ(flagOf(slide.name), Value(false));
        EXPECT_EQ(countOf(slide.name), Value(20));

        // At 20 the next occasion finishes the hint; after that nothing changes it.
        slide.add();
        // From 20 the count jumps to kFinishedCount instead of 21. The add() after this check must
        // leave it there.
        rereadFromDisk();
        EXPECT_EQ(countOf(slide.name), Value(SPXTooltipManager::kFinishedCount));
        slide.add();
        // Stored after the last add(), so only finish() could carry this value into the file.
        leavePendingChange();
        slide.finish();
        EXPECT_EQ(countOf(slide.name), Value(SPXTooltipManager::kFinishedCount));
        EXPECT_FALSE(pendingChangeWasSynchronised()) << "finishing a finished hint writes nothing";
    }
}

TEST_F(SPXTooltipManagerHintsTest, ModeTypeFlagsAreAvailableUntilDisabled) {
    // The families are alike except for their key prefix and functions, so number 3 of the first
    // one is stored as SPXCommonTooltip_3.
    struct Family {
        const char* prefix;
        bool (*isAvailable)(std::int64_t);
        void (*disable)(std::int64_t);
    } const families[] = {
        {"SPXCommonTooltip_", SPXTooltipManager::isAvailableCommonTooltipModeType,
         SPXTooltipManager::setDisableCommonTooltipModeType},
        {"SPXBeautyTooltip_", SPXTooltipManager::isAvailableBeautyTooltipModeType,
         SPXTooltipManager::setDisableBeautyTooltipModeType},
        {"SPXBeautyTooltipOnetime_", SPXTooltipManager::isAvailableBeautyTooltipOnetimeModeType,
         SPXTooltipManager::setDisableBeautyTooltipOnetimeModeType},
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.prefix);
        family.disable(3);
        rereadFromDisk();
        EXPECT_EQ(defaults().objectForKey(std::string(family.prefix) + "3"), Value(false));
        EXPECT_FALSE(family.isAvailable(3));
        // Number 4 has no stored flag, so this shows both that a missing flag means available and
        // that disabling 3 affects 3 alone.
        EXPECT_TRUE(family.isAvailable(4));
        defaults().setBool(true, std::string(family.prefix) + "3");
        EXPECT_TRUE(family.isAvailable(3));
    }
}

TEST_F(SPXTooltipManagerHintsTest, ShowOriginalHintOnFirstThirdAndFifthOpening) {
    std::vector<int> offered;
    // Without a stored edit count nothing is offered. The first increase makes the count 1, which
    // is the first due value.
    EXPECT_FALSE(SPXTooltipManager::isAvailableBeautyTooltipShowOriginal());
    for (int opening = 1; opening <= 7; ++opening) {
        SPXTooltipManager::increaseBeautyTooltipImageEditCount();
        // Asking leaves this counter alone, which is why seven openings end at exactly 7 below.
        if (SPXTooltipManager::isAvailableBeautyTooltipShowOriginal()) offered.push_back(opening);
    }
    EXPECT_EQ(offered, (std::vector<int>{1, 3, 5}));
    rereadFromDisk();
    EXPECT_EQ(defaults().objectForKey("SPXBeautyTooltipImageEditCount"), Value(7));

    defaults().setInteger(SPXTooltipManager::kFinishedCount, "SPXBeautyTooltipImageEditCount");
    SPXTooltipManager::increaseBeautyTooltipImageEditCount();
    EXPECT_EQ(defaults().integerForKey("SPXBeautyTooltipImageEditCount"), SPXTooltipManager::kFinishedCount)
        << "the count stops instead of wrapping";
}

TEST_F(SPXTooltipManagerHintsTest, VersionResetWithoutPreviousVersionArmsOnlyTheSlideHints) {
    leavePendingChange();
    SPXTooltipManager::resetTooltipManagerWithVersion_withCurVersion(std::nullopt, "11.0.0");
    for (const char* name : {"AlbumSlide", "CameraFilterSwipe"}) {
        EXPECT_EQ(flagOf(name), Value(true)) << name;
        EXPECT_EQ(countOf(name), Value(0)) << name;
    }
    EXPECT_FALSE(flagOf("StampDetail"));
    EXPECT_FALSE(flagOf("ReturnHome"));
    // Has to be the last check, because it drops the memory, the only place where this reset left
    // its values.
    EXPECT_FALSE(pendingChangeWasSynchronised());
}

TEST_F(SPXTooltipManagerHintsTest, VersionResetFillsMissingHintsAndKeepsStoredOnes) {
    struct Row {
        const char* previous;
        bool rearmsSlides;
    } const rows[] = {{"8.9.2", true}, {"8.10.1", true}, {"9.0.0", false}, {"9.1.0", false}, {"10.0.0", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.previous);
        for (const char* name : kAllSmartHints) {
            defaults().removeObjectForKey(std::string("SPXSmartTooltip") + name + "Key");
            defaults().removeObjectForKey(std::string("SPXSmartTooltip") + name + "CountKey");
        }
        // Prepares three states beside the missing hints: a slide hint that is finished, a counted
        // hint switched off at 7 and a counted hint still running at 3.
        defaults().setBool(false, "SPXSmartTooltipAlbumSlideKey");
        defaults().setInteger(SPXTooltipManager::kFinishedCount, "SPXSmartTooltipAlbumSlideCountKey");
        defaults().setBool(false, "SPXSmartTooltipStampDetailKey");  // finished by the user
        defaults().setInteger(7, "SPXSmartTooltipStampDetailCountKey");
        defaults().setBool(true, "SPXSmartTooltipHomeSettingKey");
        defaults().setInteger(3, "SPXSmartTooltipHomeSettingCountKey");

        SPXTooltipManager::resetTooltipManagerWithVersion_withCurVersion(std::string(row.previous), "11.0.0");
        // The test has synchronised nothing itself, so finding these values in the file shows that
        // the reset did, unlike the case without a previous version.
        rereadFromDisk();
        // From 8.9.2 the finished AlbumSlide goes back to true with count 0. From 9.0.0 it keeps
        // false and kFinishedCount, and the missing swipe flag is not filled in either.
        EXPECT_EQ(flagOf("AlbumSlide"), Value(row.rearmsSlides));
        EXPECT_EQ(countOf("AlbumSlide"), Value(row.rearmsSlides ? 0 : SPXTooltipManager::kFinishedCount));
        EXPECT_EQ(flagOf("CameraFilterSwipe").has_value(), row.rearmsSlides);
        EXPECT_EQ(flagOf("StampDetail"), Value(false));
        EXPECT_EQ(countOf("StampDetail"), Value(7));
        EXPECT_EQ(countOf("HomeSetting"), Value(3));
        // Missing hints get the start counts of a full reset, including -100 for the three that
        // are due on their first occasion.
        const std::pair<const char*, int> filled[] = {
            {"FilterDetail", 0}, {"FrameDetail", 0}, {"StampLongpress", 0}, {"StampLongpressFor2F", 0},
            {"ReturnHome", -100}, {"CollagePlus", -100}, {"CollageShadow", -100}, {"StampAdjustment", 0},
        };
        for (const auto& [name, start] : filled) {
            EXPECT_EQ(flagOf(name), Value(true)) << name;
            EXPECT_EQ(countOf(name), Value(start)) << name;
        }
        EXPECT_FALSE(flagOf("KeepCamera")) << "KeepCamera is not filled in";
    }
}
