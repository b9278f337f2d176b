/*
 * Drives systemLanguage() from two sources, the preferred languages set for testing and the list
 * stored under "AppleLanguages", and expects the first entry of the one that applies.
 */
#include "foundation/NSUserDefaultsTQAdditions.h"

#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::Array;
using platform::foundation::Locale;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

TEST(NSUserDefaultsTQAdditionsTest, SystemLanguageIsTheFirstPreferredLanguage) {
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP", "en"});
    EXPECT_EQ(NSUserDefaultsTQAdditions::systemLanguage(), "ja-JP");

    // The application's own list, when it has one, comes first.
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(Value(Array{Value("fr"), Value("de")}), "AppleLanguages");
    EXPECT_EQ(NSUserDefaultsTQAdditions::systemLanguage(), "fr");

    // An empty stored list still overrides the preferred languages: the result is no language, not
    // "ja-JP".
    defaults.setObject(Value(Array{}), "AppleLanguages");
    EXPECT_FALSE(NSUserDefaultsTQAdditions::systemLanguage());
    Locale::setPreferredLanguagesForTesting(std::nullopt);
}
