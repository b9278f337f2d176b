/*
 * Checks how Locale turns POSIX names into language tags, where it takes the preferred languages
 * from, and how it splits an identifier into its codes. The sources are environment variables, a
 * JSON config file and an override for tests, and each step of a test adds a stronger source on
 * top of the weaker ones, so the order of the steps matters. The environment and the overrides
 * belong to the whole process, so tests clear the variables first and take their overrides back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/Locale.h"
#include "support/TestSupport.h"

using platform::foundation::Locale;

namespace {

// Clears every variable the locale reads, so each test states exactly what it sets.
void clearLocaleEnvironment() {
    for (const char* name : {"SNAPORA_LANGUAGES", "SNAPORA_LOCALE", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_TIME", "LANG"}) {
        unsetenv(name);
    }
}

}  // namespace

TEST(LocaleTest, POSIXNamesBecomeThePhonesLanguageTags) {
    struct Row {
        const char* posix;
        const char* tag;
    };
    // The encoding after the dot is dropped. Chinese gains a script chosen by its territory, so TW
    // and HK give Hant and CN gives Hans. A modifier such as @latin becomes a script placed before
    // the region, and a tag that already has a hyphen passes through.
    const Row rows[] = {
        {"zh_TW.UTF-8", "zh-Hant-TW"}, {"zh_CN.UTF-8", "zh-Hans-CN"}, {"zh_HK", "zh-Hant-HK"},
        {"pt_BR.UTF-8", "pt-BR"},      {"en_GB", "en-GB"},            {"ja", "ja"},
        {"ja_JP.eucJP", "ja-JP"},      {"sr_RS@latin", "sr-Latn-RS"}, {"ko-KR", "ko-KR"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.posix);
        EXPECT_EQ(Locale::languageTagFromPOSIXName(row.posix).value_or("<none>"), row.tag);
    }
    // These names state no language, so the answer is nothing at all and not a default.
    for (const char* unset : {"C", "POSIX", "C.UTF-8", ""}) {
        EXPECT_FALSE(Locale::languageTagFromPOSIXName(unset).has_value()) << unset;
    }
}

TEST(LocaleTest, PreferredLanguagesFollowTheirSourcesInOrder) {
    clearLocaleEnvironment();
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"en-US"});

    setenv("LANG", "zh_TW.UTF-8", 1);
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"zh-Hant-TW"});

    // LANGUAGE is a list separated by colons and goes ahead of LANG, whose language is kept as the
    // last choice.
    setenv("LANGUAGE", "ja:pt_BR", 1);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"ja", "pt-BR", "zh-Hant-TW"}));

    const auto config = snapora::testing::makeTempDir("locale") / "config.json";
    // The languages of the config file replace those of the environment and are not joined with
    // them. POSIX spelling is accepted here too: en_GB becomes en-GB.
    snapora::testing::writeFile(config, R"({"languages": ["ko", "en_GB"], "locale": "ko_KR"})");
    setenv("SNAPORA_CONFIG", config.c_str(), 1);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"ko", "en-GB"}));

    // Spaces around the commas are trimmed, and a repeated language keeps only its first place.
    setenv("SNAPORA_LANGUAGES", " fr-CA , en ,fr-CA", 1);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"fr-CA", "en"}));

    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"th"});
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"th"});
    Locale::setPreferredLanguagesForTesting(std::nullopt);
    // Taking the override back uncovers the environment again, which shows that the override was
    // never written into it.
    EXPECT_EQ(Locale::preferredLanguages().front(), "fr-CA");
}

TEST(LocaleTest, CurrentLocaleAndItsCodes) {
    clearLocaleEnvironment();
    // A path with no file behind it keeps any config out of the answer, so with the variables
    // cleared only the built-in default is left.
    setenv("SNAPORA_CONFIG", "/nonexistent/config.json", 1);
    EXPECT_EQ(Locale::currentLocale().localeIdentifier(), "en_US");

    setenv("LANG", "ja_JP.UTF-8", 1);
    const Locale japan = Locale::currentLocale();
    EXPECT_EQ(japan.localeIdentifier(), "ja_JP");
    EXPECT_EQ(japan.languageCode(), "ja");
    EXPECT_EQ(japan.countryCode().value_or(""), "JP");

    Locale::setCurrentLocaleForTesting("zh-Hant-TW");
    const Locale taiwan = Locale::currentLocale();
    // The hyphens of a tag become underscores in the identifier, and the script and the country
    // are still told apart.
    EXPECT_EQ(taiwan.localeIdentifier(), "zh_Hant_TW");
    EXPECT_EQ(taiwan.scriptCode().value_or(""), "Hant");
    EXPECT_EQ(taiwan.countryCode().value_or(""), "TW");
    Locale::setCurrentLocaleForTesting(std::nullopt);

    EXPECT_FALSE(Locale("en").countryCode().has_value());
    EXPECT_EQ(Locale("en_US_POSIX").languageCode(), "en");
    EXPECT_EQ(Locale("ja_JP@calendar=japanese").localeIdentifier(), "ja_JP@calendar=japanese");
}
