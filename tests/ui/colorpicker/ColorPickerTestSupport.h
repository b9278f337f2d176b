// Shared by the colour picker tests: a shown key window on the manual clock, a clean set of
// colour histories and click statistics held back from the network, and a delegate that records
// what the picker reports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"

namespace colorpickertest {

using platform::graphics::Color;

inline const char* const kHistoryKeys[] = {"HistoryColor",
                                           "HistoryTextStrokeColor",
                                           "ColFreeBGHistoryColor",
                                           "ColFreeBorderHistoryColor",
                                           "ColFreeShadowHistoryColor",
                                           "ColGridBorderHistoryColor",
                                           "ColGridImageBorderHistoryColor",
                                           "ShareBGColorHistory"};

class RecordingDelegate : public SPXColorMenuViewCommonDelegate {
public:
    void showColorSelView(bool show) override { shownPalette.push_back(show); }
    void showColorPickerView(bool show) override { (void)show; }
    void applySelectedColor_withIndex(const Color& color, int index) override { applied.push_back({color, index}); }
    std::optional<float> transparencyValue() override { return ownTransparency; }
    void setTransparencyValue(const Color& color) override { transparencySet.push_back(color); }

    struct Applied {
        Color color;
        int index = 0;
    };
    std::vector<Applied> applied;
    std::vector<bool> shownPalette;
    std::vector<Color> transparencySet;
    std::optional<float> ownTransparency;
};

class ColorPickerUITest : public viewtest::UITest {
protected:
    void SetUp() override {
        viewtest::UITest::SetUp();
        SPXSkinManager::resetForTesting();
        auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
        for (const char* key : kHistoryKeys) defaults.removeObjectForKey(key);
        defaults.synchronize();
        // Clicks queued by an earlier test of this process are not this test's.
        TapsyTracker::resetForTesting();
        std::error_code ignored;
        std::filesystem::remove(TapsyTracker::talloFilePath(), ignored);
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
    }

    void TearDown() override {
        TapsyTracker::resetForTesting();
        viewtest::UITest::TearDown();
    }

    // The click reports of the picker's area so far ("history", "picker", ...), oldest first.
    std::vector<std::string> pickerClicks() {
        auto tracker = TapsyTracker::sharedInstance();
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        std::vector<std::string> actions;
        const std::string marker = "a=cmr_tcm.";
        for (const auto& line : tracker->clickArray()) {
            auto at = line.find(marker);
            if (at == std::string::npos) continue;
            auto start = at + marker.size();
            actions.push_back(line.substr(start, line.find('&', start) - start));
        }
        return actions;
    }
};

}  // namespace colorpickertest
