/*
 * Checks that a text is looked up in the application language first, then in English, and that the
 * key itself is the last answer. Each test works on a temporary resources folder named by the
 * SNAPORA_RESOURCES variable, with small string tables written for the purpose. Whenever the
 * folder changes, the bundle and the string lookup are reset together, so that neither goes on
 * answering from the previous one. Two tests switch back to the folder that was set before, to
 * look at the shipped tables and bundle information.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/NSBundleMireloAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Bundle.h"
#include "support/TestSupport.h"

using platform::foundation::Bundle;
namespace fs = std::filesystem;
using snapora::testing::writeFile;

namespace spx_localized_string_test {

// A main bundle of its own: English, French (with an empty text) and Hindi strings; no German.
class SPXLocalizedStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::getenv("SNAPORA_RESOURCES");
        root_ = snapora::testing::makeTempDir("resources");
        const fs::path strings = root_ / "snaporacore.bundle/strings";
        // "Save" reads "Save photo" here so that a fallback to English can be told from the key
        // being answered.
        writeFile(strings / "en.lproj/Localizable.strings",
                  "\"Close\" = \"Close\";\n\"Save\" = \"Save photo\";\n\"Blank\" = \"\";\n\"Only English\" = \"English text\";");
        // "Save" exists but is empty, so finding the key is not enough to end the search.
        writeFile(strings / "fr.lproj/Localizable.strings", "\"Close\" = \"Fermer\";\n\"Save\" = \"\";");
        // The folder is hi-IN while the tests select hi, so the code has to be mapped to the
        // folder name.
        writeFile(strings / "hi-IN.lproj/Localizable.strings", "\"Close\" = \"\xE0\xA4\xAC\xE0\xA4\x82\xE0\xA4\xA6\";");
        useResources(root_);
    }
    void TearDown() override { useResources(saved_); }

    // The variable is set before the two resets, so anything loaded after them comes from the new
    // folder. The last argument of setenv lets it replace a value already there.
    static void useResources(const fs::path& folder) {
        setenv("SNAPORA_RESOURCES", folder.c_str(), 1);
        Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
    }
    static void useLanguage(const char* code) { SPXSettings::setUserLanguage_isSync(code, false); }

    // A copy, since the pointer getenv returns need not survive the setenv that follows.
    std::string saved_;
    fs::path root_;
};

}  // namespace spx_localized_string_test
using namespace spx_localized_string_test;

// With fr, "Save" meets an empty French text and goes on to "Save photo", while "Nowhere" is in
// neither table and comes back as itself. With en there is no language left behind, so the empty
// "Blank" is the answer.
TEST_F(SPXLocalizedStringTest, TextsComeFromTheApplicationLanguageWithEnglishBehind) {
    struct Row {
        const char* language;
        const char* key;
        const char* expected;
        const char* note;
    } rows[] = {
        {"fr", "Close", "Fermer", "the language's own text"},
        {"fr", "Save", "Save photo", "an empty text falls back to English"},
        {"fr", "Only English", "English text", "a missing key falls back to English"},
        {"fr", "Nowhere", "Nowhere", "a key found nowhere answers itself"},
        {"de", "Close", "Close", "a language without a folder reads English"},
        {"de", "Only English", "English text", "a language without a folder reads English"},
        {"hi", "Close", "\xE0\xA4\xAC\xE0\xA4\x82\xE0\xA4\xA6", "hi is kept in hi-IN"},
        {"hi", "Save", "Save photo", "hi falls back to English too"},
        {"en", "Blank", "", "an empty English text stays empty"},
        {"en", "Nowhere", "Nowhere", "a key found nowhere answers itself"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.language) + " " + row.key + ": " + row.note);
        useLanguage(row.language);
        EXPECT_EQ(SPXLocalizedString(row.key, "comment"), row.expected);
    }
}

// French is asked for twice with English between, so a text remembered without its language would
// show up.
TEST_F(SPXLocalizedStringTest, ALanguageChangeAppliesToTheNextLookup) {
    useLanguage("fr");
    EXPECT_EQ(SPXLocalizedString("Close"), "Fermer");
    useLanguage("en");
    EXPECT_EQ(SPXLocalizedString("Close"), "Close");
    useLanguage("fr");
    EXPECT_EQ(SPXLocalizedString("Close"), "Fermer");
}

TEST_F(SPXLocalizedStringTest, WithoutAnyStringsTheKeyIsShown) {
    fs::remove_all(root_ / "snaporacore.bundle");
    // Same folder as before, but the call drops what was loaded before the bundle was deleted.
    useResources(root_);
    useLanguage("fr");
    EXPECT_EQ(SPXLocalizedString("Close"), "Close");
    useLanguage("en");
    EXPECT_EQ(SPXLocalizedString("Close"), "Close");
}

TEST_F(SPXLocalizedStringTest, TheShippedTablesTranslateCommonButtons) {
    useResources(saved_);
    const struct {
        const char* language;
        const char* text;
    } rows[] = {
        {"en", "Cancel"},
        {"ja", "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"},
        {"ko", "\xEC\xB7\xA8\xEC\x86\x8C"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        useLanguage(row.language);
        EXPECT_EQ(SPXLocalizedString("Cancel"), row.text);
        EXPECT_EQ(SPXLocalizedString("alert_exit").empty(), false);
        // A missing key would come back as itself, so the text has to differ from it.
        EXPECT_NE(SPXLocalizedString("alert_exit"), "alert_exit");
    }
}

TEST_F(SPXLocalizedStringTest, BundleInformationAnswersNilWhenAbsent) {
    EXPECT_EQ(NSBundleMireloAdditions::appVersion(), std::nullopt);
    EXPECT_EQ(NSBundleMireloAdditions::appName(), std::nullopt);
    // The temporary folder holds nothing but strings; the version and name come from the shipped
    // bundle.
    useResources(saved_);
    EXPECT_EQ(NSBundleMireloAdditions::appVersion(), "11.1.0");
    EXPECT_EQ(NSBundleMireloAdditions::appName(), "Snapora");
}
