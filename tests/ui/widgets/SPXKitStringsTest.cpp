// The English table holds a text for every key the shared interface kit shows, and the other
// tables parse and are read for their language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Bundle.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::foundation::Bundle;

namespace {

const fs::path kStrings = fs::path("snaporacore.bundle") / "strings";

Bundle::StringsTable readTable(const fs::path& file) {
    std::string reason;
    auto table = Bundle::parseStringsTable(snapora::testing::readFile(file), &reason);
    EXPECT_TRUE(table.has_value()) << file << ": " << reason;
    return table.value_or(Bundle::StringsTable{});
}

// Keys the kit looks up: navigation-bar buttons, panels, alerts, empty lists and the three kinds
// of tooltips (smart, camera option guides, common).
const std::vector<std::string> kKitKeys = {
    // Navigation-bar buttons and alerts
    "Close", "Cancel", "Done", "Next", "OK",
    // Progress and loading panels
    "Copied", "Network Error", "Retry", "network_error_view_text",
    // Empty lists
    "No available stamps", "No available frames", "No available fonts", "category_empty_stamp_shop",
    "category_empty_frame_shop",
    // Smart tooltips
    "camera_album_smart_tooltip", "Keep Camera Smart Tooltip", "Change Brush Menu Smart Tooltip",
    "Stamp Detail Usage Smart Tooltip", "Filter Frame Detail Usage Smart Tooltip", "Stamp Longpress Smart Tooltip",
    "home_design_smart_tooltip", "collage_shadow_smart_tooltip", "camera_randomfilter_swipe_smart_tooltip",
    // Camera option guides
    "tooltip_ratio_11", "tooltip_ratio_34", "tooltip_ratio_full", "tooltip_flash_on", "tooltip_flash_off",
    "tooltip_flash_auto", "tooltip_flash_torch", "tooltip_timer_0", "tooltip_timer_3", "tooltip_timer_5",
    "tooltip_timer_10", "tooltip_touchshot_on", "tooltip_touchshot_off", "tooltip_mute_off", "tooltip_mute_on",
    "tooltip_grid_on", "tooltip_grid_off", "tooltip_mirror_on", "tooltip_mirror_off", "tooltip_blur_circle",
    "tooltip_blur_rectangle", "tooltip_blur_auto", "tooltip_blur_off", "tooltip_vignetting_on",
    "tooltip_vignetting_off", "tooltip_camera_gallery_disabled", "camera_splitshoot_frame_smart_tooltip",
    // Common tooltips
    "Brush Fill Tooltip", "Disable Text Color Tooltip", "Disable Text Font Tooltip", "changed_start_mode_camera",
    "changed_start_mode_home", "Mirror mode Tooltip", "collage_custom_layout_tooltip", "collage_add_layer_tooltip",
    "collage_add_photo_tooltip", "filter_setting_only_edit_tooltip", "filter_setting_only_take_tooltip",
};

// The literal keys of SPXLocalizedString("...") calls in the kit's sources.
std::set<std::string> keysInSources() {
    // tests/fixtures/<name> -> the repository
    const fs::path root = snapora::testing::fixturePath("x").parent_path().parent_path().parent_path();
    const std::regex call(R"re(SPXLocalizedString\(\s*"((?:[^"\\]|\\.)*)")re");
    std::set<std::string> keys;
    for (const char* folder : {"src/ui", "src/skin", "src/foundation"}) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            const std::string text = snapora::testing::readFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) keys.insert((*it)[1]);
        }
    }
    return keys;
}

TEST(SPXKitStringsTest, EveryKeyOfTheKitHasAnEnglishText) {
    const auto english = readTable(snapora::testing::resourcesPath() / kStrings / "en.lproj" / "Localizable.strings");
    ASSERT_FALSE(english.empty());
    for (const auto& key : kKitKeys) {
        auto it = english.find(key);
        EXPECT_TRUE(it != english.end() && !it->second.empty()) << "no English text for \"" << key << "\"";
    }
    const auto used = keysInSources();
    EXPECT_FALSE(used.empty());  // the scan found the kit's calls
    for (const auto& key : used) {
        auto it = english.find(key);
        EXPECT_TRUE(it != english.end() && !it->second.empty()) << "no English text for \"" << key << "\"";
    }
}

TEST(SPXKitStringsTest, EveryLanguageTableParses) {
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(snapora::testing::resourcesPath() / kStrings)) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_FALSE(readTable(entry.path() / "Localizable.strings").empty());
        ++tables;
    }
    EXPECT_GE(tables, 5);
}

// The French table is whole: the kit's texts come from it, not from the English fallback
// (SPXLocalizedStringTest covers the fallback with tables of its own).
TEST(SPXKitStringsTest, FrenchTextsComeFromTheFrenchTable) {
    setenv("SNAPORA_RESOURCES", snapora::testing::resourcesPath().c_str(), 1);
    Bundle::resetForTesting();
    SPXLocalizedStringResetForTesting();
    SPXSettings::setUserLanguage_isSync("fr", false);
    const auto french = readTable(snapora::testing::resourcesPath() / kStrings / "fr.lproj" / "Localizable.strings");
    EXPECT_EQ(SPXLocalizedString("Done"), "Termin\xC3\xA9");
    for (const char* key : {"network_error_view_text", "Copied"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(french.count(key));
        EXPECT_FALSE(french.at(key).empty());
        EXPECT_EQ(SPXLocalizedString(key), french.at(key));
    }
    SPXSettings::setUserLanguage_isSync("en", false);
}

}  // namespace
