// Helpers of the tooltip tests: a shown key window on a manual clock, a 320 x 568 screen, and a
// resources folder of known skin images and texts, so that sizes can be compared exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"

namespace tooltiptest {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// An opaque PNG of width x height points at scale 2.
inline void writeSkinImage(const std::filesystem::path& path, int width, int height) {
    const int w = width * 2;
    const int h = height * 2;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFF808080u);
    auto bitmap = platform::graphics::Bitmap::createWithPixels(w, h, platform::graphics::Bitmap::Format::ARGB32,
                                                                reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                                                static_cast<std::size_t>(w) * 4);
    ASSERT_TRUE(bitmap);
    auto data = platform::graphics::imagePNGRepresentation(*platform::graphics::Image::imageWithCGImage(bitmap, 2));
    ASSERT_TRUE(data);
    std::filesystem::create_directories(path.parent_path());
    snapora::testing::writeFile(path, std::string(data->begin(), data->end()));
}

// A texts file of the given keys, escaped for the strings format.
inline void writeStrings(const std::filesystem::path& path, const std::map<std::string, std::string>& texts) {
    std::string contents;
    for (const auto& [key, text] : texts) contents += "\"" + key + "\" = \"" + text + "\";\n";
    std::filesystem::create_directories(path.parent_path());
    snapora::testing::writeFile(path, contents);
}

// A fresh window on a manual clock, a 320 x 568 screen at scale 2, the skin manager, camera
// state and tooltip defaults forgotten.
class TooltipTest : public viewtest::UITest {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
    }

    void TearDown() override {
        if (!savedResources_.empty()) {
            setenv("SNAPORA_RESOURCES", savedResources_.c_str(), 1);
            platform::foundation::Bundle::resetForTesting();
            SPXLocalizedStringResetForTesting();
            platform::graphics::Image::clearNamedImageCache();
        }
        SPXSkinManager::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
    }

    // Points the main bundle at a new resources folder holding the skin images (name -> size in
    // points, written as "<name>@2x.png") and the English texts.
    void useResources(const std::map<std::string, Size>& images, const std::map<std::string, std::string>& texts) {
        if (savedResources_.empty()) {
            const char* current = std::getenv("SNAPORA_RESOURCES");
            savedResources_ = current ? current : snapora::testing::resourcesPath().string();
        }
        auto root = snapora::testing::makeTempDir("resources");
        auto skin = root / "skin.bundle";
        std::filesystem::create_directories(skin);
        auto palettes = snapora::testing::resourcesPath() / "skin.bundle" / "skin_palettes.json";
        if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, skin / "skin_palettes.json");
        for (const auto& [name, size] : images)
            writeSkinImage(skin / (name + "@2x.png"), static_cast<int>(size.width), static_cast<int>(size.height));
        writeStrings(root / "snaporacore.bundle" / "strings" / "en.lproj" / "Localizable.strings", texts);
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        platform::graphics::Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
    }

    // A view of the whole screen in the window, as a screen's root view.
    std::shared_ptr<platform::ui::View> addScreen() {
        auto screen = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 568});
        window->addSubview(screen);
        return screen;
    }

private:
    std::string savedResources_;
};

// A long text: several lines in any of the tooltips' widths.
inline const std::string kLongText =
    "This hint is long enough to need several lines in a narrow bubble on the screen of a phone";

}  // namespace tooltiptest
