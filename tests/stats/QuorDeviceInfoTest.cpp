/*
 * Checks how device models are turned into type numbers and names, and how sizes and the preferred
 * language are reported. Each table row goes through both lookups, model to type and type to name.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/QuorDeviceInfo.h"
#include "stats/QuorPhoneInfo.h"

TEST(QuorDeviceInfoTest, ModelNamesByPrefix) {
    struct Row {
        const char* model;
        float screenWidth;
        int type;
        const char* name;
    };
    // Matching goes by the start of the model name, so iPad11,1 gets the same answer as an iPad1
    // model. For the simulator names the screen width decides: 320 gives the iPhone one, 1024 the
    // iPad one.
    const Row rows[] = {
        {"iPhone7,2", 320, 24, "Unknown iPhone"}, {"iPhone5,3", 320, 11, "iPhone 5C"},  {"iPad4,1", 768, 20, "iPad 4G"},
        {"iPad11,1", 768, 17, "iPad 1G"},          {"iPhone1,2", 320, 6, "iPhone 3G"},   {"x86_64", 320, 2, "iPhone Simulator"},
        {"i386", 1024, 3, "iPad Simulator"},       {"iFPGA", 320, 28, "iFPGA"},          {"AppleTV5,3", 0, 27, "Unknown Apple TV"},
        {"", 320, 0, "Unknown iOS device"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QuorDeviceInfo::platformTypeForModel(row.model, row.screenWidth), row.type) << row.model;
        EXPECT_EQ(QuorDeviceInfo::platformStringForType(row.type), row.name) << row.model;
    }
    // A type number past the last row's 28 falls back to the same name as type 0.
    EXPECT_EQ(QuorDeviceInfo::platformStringForType(29), "Unknown iOS device");
    EXPECT_EQ(QuorDeviceInfo::getInstance()->platformString(), "Unknown iPhone");  // the default profile's iPhone7,2
}

TEST(QuorPhoneInfoTest, SizesAndLanguage) {
    // Bytes are divided by 1024: 4096000 gives 4000.
    EXPECT_EQ(QuorPhoneInfo::kilobytesText(1000 * 4096), "4000 kB");
    EXPECT_EQ(QuorPhoneInfo::kilobytesText(8ull << 30), "8388608 kB");  // beyond 32 bits
    const auto phone = QuorPhoneInfo::sharedInstance();
    ASSERT_TRUE(phone->freeMemory());
    EXPECT_TRUE(phone->freeMemory()->ends_with(" kB"));
    ASSERT_TRUE(phone->freeSpace());
    EXPECT_NE(*phone->freeSpace(), "0 kB");

    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    defaults.setObject(platform::foundation::Array{"ja", "en"}, "AppleLanguages");
    EXPECT_EQ(phone->preferedLanguage(), "ja");
    // With an empty language list there is no first entry, so the answer is unset.
    defaults.setObject(platform::foundation::Array{}, "AppleLanguages");
    EXPECT_FALSE(phone->preferedLanguage());
}
