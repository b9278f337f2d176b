// What a test leaves behind does not reach the next test run in the same process: the test main's
// listener gives every test the resources, settings and skin the process started with, also after
// a test that pointed the resources elsewhere and put the variable back itself (so that the
// variables at its end are the ones the process started with).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "skin/SPXSkinManager.h"
#include "support/ProcessStateRestorer.h"
#include "support/TestSupport.h"

namespace {

const ::testing::TestInfo& thisTest() { return *::testing::UnitTest::GetInstance()->current_test_info(); }

snapora::testing::ProcessStateRestorer restorerOfThisProcess() {
    const std::filesystem::path home = snapora::testing::testHome();
    return snapora::testing::ProcessStateRestorer(home.parent_path(), home);
}

// A test that reads the strings and the skin from an empty resources folder and then puts the
// variable back itself, as a test of artwork missing from the resources does.
TEST(ResourcesAcrossTestsTest, ResourcesPointedElsewhereAndPutBackAreReadAfreshByTheNextTest) {
    auto restorer = restorerOfThisProcess();
    const std::string resources = std::getenv("SNAPORA_RESOURCES");
    setenv("SNAPORA_RESOURCES", snapora::testing::makeTempDir("no-art").c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    SPXSkinManager::resetForTesting();
    ASSERT_EQ(SPXLocalizedString("collage_border"), "collage_border") << "the empty folder has no strings";
    ASSERT_FALSE(SPXSkinManager::colorFromColorKey(61)) << "nor the skin's palette";
    ASSERT_FALSE(SPXSkinManager::imgForSkinWithName(std::string("collage_layout_slide_icon1_01")));
    setenv("SNAPORA_RESOURCES", resources.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    platform::graphics::Image::clearNamedImageCache();

    restorer.OnTestEnd(thisTest());

    EXPECT_EQ(SPXLocalizedString("collage_border"), "Border");
    EXPECT_TRUE(SPXSkinManager::colorFromColorKey(61));
    EXPECT_TRUE(SPXSkinManager::imgForSkinWithName(std::string("collage_layout_slide_icon1_01")));
}

// The skin chosen in the settings goes with the settings: the next test starts with the skin of a
// fresh install.
TEST(ResourcesAcrossTestsTest, ASkinChosenInATestIsNotTheNextTestsSkin) {
    auto restorer = restorerOfThisProcess();
    const auto freshSkin = SPXSkinManager::skinType();
    const std::uint32_t other = freshSkin == 5 ? 6 : 5;
    SPXSettings::setSkinColorSetting_isSync(other, true);
    SPXSkinManager::changeSkin(other);
    ASSERT_EQ(SPXSkinManager::skinType(), other);

    restorer.OnTestEnd(thisTest());

    EXPECT_EQ(SPXSkinManager::skinType(), freshSkin);
}

}  // namespace
