// SPXSkinSettingViewController: the home design screen's class, here with the class-level
// operations through which every reader gets the stored skin and home background.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "home/SPXSkinSettingViewControllerContract.h"
#include "platform/graphics/Color.h"

namespace platform::ui {
class View;
}

// The home-background record's keys under QBHomeSettingBgDicKey.
inline constexpr const char* QBHomeSettingBgIndexKey = "QBHomeSettingBgIndexKey";
inline constexpr const char* QBHomeSettingBgBlurKey = "QBHomeSettingBgBlurKey";
inline constexpr const char* QBHomeSettingBgBrightnessKey = "QBHomeSettingBgBrightnessKey";
inline constexpr const char* QBHomeSettingBgIsDarkKey = "QBHomeSettingBgIsDarkKey";

// SPXSkinSettingViewController (class-level part): reads the home-background record that the
// home design screen and the welcome write (SPXSettings' QBHomeSettingBgDicKey) and decides
// whether a picture or colour counts as dark in the current skin, and which text colour goes
// with it. Nothing is cached: every call reads the record and the current skin's colours 30 and
// 57 again. A missing record or key reads as the defaults below.
// Main thread (isViewDark renders a view). Tests: tests/home/SPXHomeBackgroundRecordTest.cpp
class SPXSkinSettingViewController : public SPXSkinSettingViewControllerContract {
public:
    using Color = platform::graphics::Color;

    // The background id (SPXHomeBackgroundId): -3 skin colour (also without record or key),
    // -1 photo, 4 simple picture, 5 to 53 colours and patterns.
    static std::int64_t getSkinSettingHomeBackgroundIndex();
    // 0 to 100; 0 without record or key.
    static std::int64_t getSkinSettingHomeBackgroundBlurIndex();
    // -100 to 100; 0 without record or key.
    static std::int64_t getSkinSettingHomeBackgroundBrightnessIndex();
    // 1 dark, 0 light; -1 without record, 0 for a record without the key.
    static std::int64_t getSkinSettingHomeBackgroundIsDark();

    // YES when the view's picture (drawn at scale 1 at its bounds size) has a dominant colour
    // that counts as dark. A nil or empty view is not dark.
    static bool isViewDark(const std::shared_ptr<platform::ui::View>& view);
    // YES when the colour lies nearer (by brightness) to the darker of the skin's colours 30 and
    // 57; a tie counts as nearer to 30; two equally bright keys never give dark.
    static bool isColorDark(const Color& color);
    // Of colours 30 and 57: the lighter for a dark background, the darker for a light one; with
    // equal brightness 30 counts as the lighter.
    static Color getSkinTextColorWithBackgroundDark(bool isDark);
};
