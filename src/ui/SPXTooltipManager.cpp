/*
 * Writes the starting values of the hints into the standard user defaults: the common flags, the
 * beauty count and flags, then a flag and a count for each smart hint. Existing values are
 * overwritten, so a repeated reset ends in the same state.
 */
#include "ui/SPXTooltipManager.h"

#include <string>

#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;

namespace {

constexpr int kCommonTooltipModeTypes = 14;
constexpr int kBeautyTooltipModeTypes = 9;
// Starts a counter 100 below those that begin at 0.
constexpr int kNeverShownCount = -100;

// The smart tooltips a full reset enables, in the order it writes them, with their start counts.
struct SmartTooltipStart {
    const char* name;
    int startCount;
};
constexpr SmartTooltipStart kResetOrder[] = {
    {"AlbumSlide", 0},    {"KeepCamera", 0},          {"StampDetail", 0},           {"FilterDetail", 0},
    {"FrameDetail", 0},   {"StampLongpress", 0},      {"StampLongpressFor2F", 0},   {"ReturnHome", kNeverShownCount},
    {"HomeSetting", 0},   {"CollagePlus", kNeverShownCount}, {"CollageShadow", kNeverShownCount}, {"StampAdjustment", 0},
};

// The name AlbumSlide gives SPXSmartTooltipAlbumSlideKey here and
// SPXSmartTooltipAlbumSlideCountKey below. Changing either pattern would leave values already
// stored under the old keys unread.
std::string flagKey(const std::string& name) { return "SPXSmartTooltip" + name + "Key"; }
std::string countKey(const std::string& name) { return "SPXSmartTooltip" + name + "CountKey"; }

}  // namespace

void SPXTooltipManager::resetTooltipManager_isSync(bool reset, bool isSync) {
    if (!reset) return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The bound is exclusive: 14 types give the keys SPXCommonTooltip_0 to SPXCommonTooltip_13.
    for (int n = 0; n < kCommonTooltipModeTypes; ++n) defaults.setBool(true, "SPXCommonTooltip_" + std::to_string(n));
    defaults.setInteger(0, "SPXBeautyTooltipImageEditCount");
    for (int n = 0; n < kBeautyTooltipModeTypes; ++n) defaults.setBool(true, "SPXBeautyTooltip_" + std::to_string(n));
    for (const auto& tooltip : kResetOrder) {
        defaults.setBool(true, flagKey(tooltip.name));
        defaults.setInteger(tooltip.startCount, countKey(tooltip.name));
    }
    defaults.setInteger(0, countKey("CameraFilterSwipe"));
    if (isSync) defaults.synchronize();
}
