#include "home/SPXSkinSettingViewController.h"

#include <cmath>

#include "foundation/SPXSettings.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"

namespace {

using platform::graphics::Color;

// The record's integer under key, or nullopt when the record or the key is missing.
std::optional<std::int64_t> recordValue(const char* key) {
    auto record = SPXSettings::getHomeSettingBackgroundDictionary();
    if (!record) return std::nullopt;
    auto found = record->find(key);
    if (found == record->end() || !found->second.isNumber()) return std::nullopt;
    return found->second.integerValue();
}

Color skinColor(std::uint32_t key) { return SPXSkinManager::colorFromColorKey(key).value_or(Color::black()); }

}  // namespace

std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex() {
    return recordValue(QBHomeSettingBgIndexKey).value_or(-3);
}

std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundBlurIndex() {
    return recordValue(QBHomeSettingBgBlurKey).value_or(0);
}

std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundBrightnessIndex() {
    return recordValue(QBHomeSettingBgBrightnessKey).value_or(0);
}

std::int64_t SPXSkinSettingViewController::getSkinSettingHomeBackgroundIsDark() {
    if (!SPXSettings::getHomeSettingBackgroundDictionary()) return -1;
    return recordValue(QBHomeSettingBgIsDarkKey).value_or(0);
}

bool SPXSkinSettingViewController::isViewDark(const std::shared_ptr<platform::ui::View>& view) {
    if (!view) return false;
    const auto size = view->bounds().size;
    if (!(size.width >= 1 && size.height >= 1)) return false;
    platform::graphics::ImageContextScope scope(size, false, 1.0f);
    view->layer()->renderInContext(*scope.context());
    auto picture = scope.image();
    if (!picture) return false;
    return isColorDark(UIImageSPXAdditions::mostColor(picture));
}

bool SPXSkinSettingViewController::isColorDark(const Color& color) {
    const double b = UIColorSPXAdditions::brightness(color);
    const double b30 = UIColorSPXAdditions::brightness(skinColor(30));
    const double b57 = UIColorSPXAdditions::brightness(skinColor(57));
    if (std::fabs(b - b30) <= std::fabs(b - b57)) return b57 > b30;
    return b30 > b57;
}

platform::graphics::Color SPXSkinSettingViewController::getSkinTextColorWithBackgroundDark(bool isDark) {
    const Color c30 = skinColor(30);
    const Color c57 = skinColor(57);
    const bool thirtyLighter = UIColorSPXAdditions::brightness(c30) >= UIColorSPXAdditions::brightness(c57);
    const Color& lighter = thirtyLighter ? c30 : c57;
    const Color& darker = thirtyLighter ? c57 : c30;
    return isDark ? lighter : darker;
}
