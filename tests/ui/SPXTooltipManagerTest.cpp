/*
 * Checks the full reset of the stored hints and its two switches: whether to reset at all and
 * whether to synchronise afterwards. Each test prepares or inspects values in the user defaults,
 * then drops their memory so that the next read shows what reached the file. The frozen clock is
 * needed for this, since a timed write could hide a missing synchronisation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/SPXTooltipManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

class SPXTooltipManagerTest : public ::testing::Test {
protected:
    // A frozen clock: only explicit synchronisation reaches the disk.
    // Every test starts from empty defaults, also when the tests share one process.
    void SetUp() override {
        platform::dispatch::Clock::setClock(std::make_shared<platform::dispatch::ManualClock>());
        std::filesystem::remove(platform::foundation::UserDefaults::standardUserDefaults().filePath());
        // Follows the removal of the file, since looking up the path may have loaded the old
        // values into memory.
        platform::foundation::UserDefaults::resetForTesting();
    }
    void TearDown() override { platform::dispatch::Clock::resetForTesting(); }
};

}  // namespace

TEST_F(SPXTooltipManagerTest, FullResetEnablesEveryHintWithItsStartCount) {
    // Three values that differ from the start state. The reset must put the count of 7 back to 0
    // but leave both false flags as they are.
    defaults().setBool(false, "SPXBeautyTooltipOnetime_3");
    defaults().setBool(false, "SPXSmartTooltipCameraFilterSwipeKey");
    defaults().setInteger(7, "SPXSmartTooltipStampDetailCountKey");
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    UserDefaults::resetForTesting();  // what follows was read from disk

    // Common mode types run from 0 to 13 and beauty ones from 0 to 8. The first number past each
    // range must stay unwritten.
    for (int n = 0; n < 14; ++n) EXPECT_EQ(defaults().objectForKey("SPXCommonTooltip_" + std::to_string(n)), Value(true)) << n;
    EXPECT_FALSE(defaults().objectForKey("SPXCommonTooltip_14"));
    for (int n = 0; n < 9; ++n) EXPECT_EQ(defaults().objectForKey("SPXBeautyTooltip_" + std::to_string(n)), Value(true)) << n;
    EXPECT_FALSE(defaults().objectForKey("SPXBeautyTooltip_9"));
    EXPECT_EQ(defaults().objectForKey("SPXBeautyTooltipImageEditCount"), Value(0));

    // CameraFilterSwipe is not in this table because its flag is expected to stay false, so it is
    // checked on its own below.
    const std::pair<const char*, int> starts[] = {
        {"AlbumSlide", 0},  {"KeepCamera", 0},   {"StampDetail", 0},   {"FilterDetail", 0},
        {"FrameDetail", 0}, {"StampLongpress", 0}, {"StampLongpressFor2F", 0}, {"ReturnHome", -100},
        {"HomeSetting", 0}, {"CollagePlus", -100}, {"CollageShadow", -100}, {"StampAdjustment", 0},
    };
    for (const auto& [name, count] : starts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(defaults().objectForKey(std::string("SPXSmartTooltip") + name + "Key"), Value(true));
        EXPECT_EQ(defaults().objectForKey(std::string("SPXSmartTooltip") + name + "CountKey"), Value(count));
    }
    EXPECT_EQ(defaults().objectForKey("SPXSmartTooltipCameraFilterSwipeCountKey"), Value(0));
    EXPECT_EQ(defaults().objectForKey("SPXSmartTooltipCameraFilterSwipeKey"), Value(false))
        << "only the swipe hint's count is reset, not its flag";
    EXPECT_EQ(defaults().objectForKey("SPXBeautyTooltipOnetime_3"), Value(false)) << "one-time hints are never reset";
}

TEST_F(SPXTooltipManagerTest, ResetNoWritesNothingAndDoesNotSynchronise) {
    defaults().setInteger(5, "pending");
    // Synchronising is requested, but the first argument turns the whole call off. The pending
    // value would be in the file if the second one still had an effect.
    SPXTooltipManager::resetTooltipManager_isSync(false, true);
    EXPECT_FALSE(defaults().objectForKey("SPXCommonTooltip_0"));
    UserDefaults::resetForTesting();
    EXPECT_FALSE(defaults().objectForKey("pending")) << "nothing was synchronised";
}

TEST_F(SPXTooltipManagerTest, ResetWithoutSyncStaysInMemory) {
    SPXTooltipManager::resetTooltipManager_isSync(true, false);
    // Reading -100 first shows that the reset really ran. Once the memory is dropped the key is
    // missing, as nothing wrote it to the file.
    EXPECT_EQ(defaults().objectForKey("SPXSmartTooltipCollageShadowCountKey"), Value(-100));
    UserDefaults::resetForTesting();
    EXPECT_FALSE(defaults().objectForKey("SPXSmartTooltipCollageShadowCountKey"));
}
