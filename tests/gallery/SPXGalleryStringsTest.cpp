// The gallery's own strings: language folders, plural keys by CLDR category, missing texts, and
// the date and number texts of its screens.
#include <gtest/gtest.h>

#include "foundation/SPXSettings.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryDateUtil.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/SPXGalleryNumberFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using Manager = SPXGalleryLocaleManager;

class SPXGalleryStringsTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        platform::foundation::UserDefaults::standardUserDefaults().setBool(false, Manager::kShowNonLocalizedStringsKey);
        reset();
    }
    static void reset() {
        SPXSettings::resetForTesting();
        SPXGalleryConfigManager::resetForTesting();
        Manager::resetForTesting();
        SPXGalleryDateUtil::resetForTesting();
    }
};

TEST_F(SPXGalleryStringsTest, TextsComeFromTheApplicationLanguagesFolder) {
    SPXSettings::setUserLanguage_isSync(std::string("ja"), true);
    EXPECT_EQ(Manager::localizedStringForKey("gallery_albums"), "アルバム");
    EXPECT_EQ(Manager::languageForPlurals("en"), "ja");
    EXPECT_EQ(Manager::localizedStringForKey("gallery_no_such_key"), "gallery_no_such_key");
    EXPECT_EQ(Manager::pluralsStringForKey_pluralValue("gallery_no_such_key_p", 1), "gallery_no_such_key_p");

    // A language without a folder changes nothing, the date locale included.
    Manager::changeLanguageCode_bundleName("ja", "");
    EXPECT_EQ(SPXGalleryDateUtil::locale().localeIdentifier(), "ja");
    Manager::sharedInstance()->changeLanguageCode("xx");
    EXPECT_EQ(Manager::localizedStringForKey("gallery_albums"), "アルバム");
    EXPECT_EQ(SPXGalleryDateUtil::locale().localeIdentifier(), "ja");

    Manager::sharedInstance()->changeLanguageCode("en");
    EXPECT_EQ(Manager::localizedStringForKey("gallery_albums"), "Albums");
    EXPECT_EQ(SPXGalleryDateUtil::locale().localeIdentifier(), "en");
}

TEST_F(SPXGalleryStringsTest, PluralKeysFollowTheCldrCategory) {
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    struct Case {
        const char* language;
        int value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"en", 1, "%d Photo"}, {"en", 0, "%d Photos"}, {"en", 2, "%d Photos"}, {"ja", 1, "%d枚の写真"}, {"ja", 2, "%d枚の写真"},
    };
    for (const auto& c : cases) {
        Manager::changeLanguageCode_bundleName(c.language, "VomoPhotos.bundle");
        EXPECT_EQ(Manager::pluralsStringForKey_pluralValue("gallery_photo_count_p", c.value), c.text)
            << c.language << " " << c.value;
    }
    EXPECT_EQ(Manager::pluralCategory("ru", 3), "few");
    EXPECT_EQ(Manager::pluralCategory("ar", 0), "zero");

    platform::foundation::UserDefaults::standardUserDefaults().setBool(true, Manager::kShowNonLocalizedStringsKey);
    EXPECT_EQ(Manager::pluralsStringForKey_pluralValue("gallery_missing_p", 2), "GALLERY_MISSING_P##{OTHER}");
}

TEST_F(SPXGalleryStringsTest, NoFolderAtAllAnswersNothing) {
    auto config = std::make_shared<SPXGalleryConfig>();
    config->setBundleName("NoSuch.bundle");
    SPXGalleryConfigManager::sharedInstance()->setConfig(config);
    EXPECT_EQ(Manager::localizationBundle(), nullptr);
    EXPECT_EQ(Manager::localizedStringForKey("gallery_albums"), std::nullopt);
    EXPECT_EQ(Manager::pluralsStringForKey_pluralValue("gallery_photo_count_p", 2), "gallery_photo_count_p");
}

TEST(SPXGalleryDateUtil, ExifAndPhotoInfoTexts) {
    EXPECT_EQ(SPXGalleryDateUtil::stringWithExifDateTimeOriginal("2014:05:01 10:20:30"), "2014/05/01 10:20:30");
    EXPECT_EQ(SPXGalleryDateUtil::stringWithExifDateTimeOriginal("2014:05:01"), std::nullopt);
    EXPECT_EQ(SPXGalleryDateUtil::stringWithExifDateTimeOriginal("2014:05:01  10:20:30"), std::nullopt);
    const auto text = SPXGalleryDateUtil::stringWithPhotoInfoDate(platform::foundation::Date::now());
    EXPECT_EQ(text.size(), 19u);
    EXPECT_EQ(text[4], '/');
    // Dates before this year show their year.
    EXPECT_EQ(SPXGalleryDateUtil::dateFormatWithDate(platform::foundation::Date::withTimeIntervalSince1970(0)),
              "yyyy. MM. dd");
    EXPECT_EQ(SPXGalleryDateUtil::dateFormatWithDate(platform::foundation::Date::now()), "MM. dd");
}

TEST(SPXGalleryNumberFormatter, GroupsAndCapsDigits) {
    platform::foundation::Locale::setCurrentLocaleForTesting("en-US");
    EXPECT_EQ(SPXGalleryNumberFormatter::stringFromInteger(1234567), "1,234,567");
    EXPECT_EQ(SPXGalleryNumberFormatter::stringFromInteger_maxCountOfDigits(999, 3), "999");
    EXPECT_EQ(SPXGalleryNumberFormatter::stringFromInteger_maxCountOfDigits(1000, 3), "999+");
    EXPECT_EQ(SPXGalleryNumberFormatter::stringFromInteger_maxCountOfDigits(-1, 3), "999+");
    EXPECT_EQ(SPXGalleryNumberFormatter::stringFromInteger_maxCountOfDigits(5000, 0), "5,000");
    platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
}

}  // namespace
