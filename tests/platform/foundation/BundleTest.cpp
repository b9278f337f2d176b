/*
 * Checks how Bundle parses strings tables, looks up localized texts, finds resource files and
 * reads Info.plist. The tests write small folder trees into temporary directories and open them
 * through bundleWithPath, or point SNAPORA_RESOURCES at one and ask for mainBundle. That variable,
 * the preferred languages and the state Bundle keeps are shared by the whole process, so the
 * fixture resets them around each test. A change to the variable has to be followed by
 * resetForTesting before the main bundle is asked for.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "support/TestSupport.h"

using platform::foundation::Bundle;
using platform::foundation::Locale;
namespace fs = std::filesystem;
using snapora::testing::LogCapture;
using snapora::testing::makeTempDir;
using snapora::testing::writeFile;

namespace bundle_test {

// Starts with the byte order mark and then splits each code unit into two bytes: U+9589 becomes 95
// 89 in big-endian order and 89 95 in little-endian order. The pairs are built as two-character
// strings, not C strings, because ASCII letters have a zero high byte that would otherwise end the
// text.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ = std::getenv("SNAPORA_RESOURCES");
        Bundle::resetForTesting();
    }
    void TearDown() override {
        // The variable goes back before the reset, so a main bundle made later starts from the
        // original folder and not from a test's temporary one.
        setenv("SNAPORA_RESOURCES", resources_.c_str(), 1);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
        Bundle::resetForTesting();
    }
    std::string resources_;
};

}  // namespace bundle_test
using namespace bundle_test;

TEST_F(BundleTest, StringsTablesReadThePhoneTextFormat) {
    // The input opens with a UTF-8 byte order mark, which must not become part of the first token.
    // The emoji is written as a surrogate pair: D83D and DE00 join to U+1F600, which is F0 9F 98
    // 80 in UTF-8.
    const auto table = Bundle::parseStringsTable(
        "\xEF\xBB\xBF/* block\n comment */\n"
        "\"plain\" = \"Plain\";  // line comment\n"
        "\"escapes\" = \"a\\\"b\\\\c\\nd\\te\\u00e9\\U0041\";\n"
        "\"emoji\" = \"\\ud83d\\ude00\";\n"
        "\"same\";\n"
        "bare_word = \"Bare\";\n"
        "\"k\" = \"first\"; \"k\" = \"last\";\n"
        "\"\xE6\x97\xA5\" = \"\xE6\x9C\xAC\";\n");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("plain"), "Plain");
    // The literal is split before the final A because a hex escape takes in every hex digit that
    // follows it; unsplit, \xA9A would be read as one escape.
    EXPECT_EQ(table->at("escapes"), "a\"b\\c\nd\te\xC3\xA9" "A");
    EXPECT_EQ(table->at("emoji"), "\xF0\x9F\x98\x80");
    // An entry with no equals sign uses its key as its text.
    EXPECT_EQ(table->at("same"), "same");
    EXPECT_EQ(table->at("bare_word"), "Bare");
    EXPECT_EQ(table->at("k"), "last");
    EXPECT_EQ(table->at("\xE6\x97\xA5"), "\xE6\x9C\xAC");

    // Covers both byte orders, and also the form in which braces enclose the whole table.
    for (bool bigEndian : {false, true}) {
        const auto wide = Bundle::parseStringsTable(utf16(u"{ \"Close\" = \"\u9589\u3058\u308B\"; }", bigEndian));
        ASSERT_TRUE(wide) << bigEndian;
        EXPECT_EQ(wide->at("Close"), "\xE9\x96\x89\xE3\x81\x98\xE3\x82\x8B");
    }
}

// One fault refuses the whole table, even when other entries are well formed, as in the first row.
// In the "not UTF-8" row the bytes FF FE stand inside the quotes, so they are no byte order mark.
// The odd UTF-16 row has three bytes: the mark and half a code unit.
TEST_F(BundleTest, DamagedTablesAreRefusedWithAReason) {
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"missing semicolon", "\"a\" = \"b\"\n\"c\" = \"d\";"},
        {"unterminated text", "\"a\" = \"b;"},
        {"unterminated comment", "\"a\" = \"b\"; /* never closed"},
        {"missing value", "\"a\" = ;"},
        {"bad unicode escape", "\"a\" = \"\\uZZ\";"},
        {"not UTF-8", "\"a\" = \"\xFF\xFE\xFD\";"},
        {"odd UTF-16", std::string("\xFF\xFE\x41", 3)},
        {"unclosed brace", "{ \"a\" = \"b\";"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that a reason left by one row can't satisfy the check of the
        // next.
        std::string reason;
        EXPECT_FALSE(Bundle::parseStringsTable(row.bytes, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

// The arguments are key, default value and table name. An empty table name selects Localizable,
// and an empty default counts as none, so the key itself comes back.
TEST_F(BundleTest, LookupFallsBackToTheValueThenTheKey) {
    const fs::path root = makeTempDir("strings");
    writeFile(root / "fr.lproj/Localizable.strings", "\"Close\" = \"Fermer\";\n\"Empty\" = \"\";");
    writeFile(root / "fr.lproj/Menu.strings", "\"Close\" = \"Fermer le menu\";");
    const auto french = Bundle::bundleWithPath((root / "fr.lproj").string());
    ASSERT_TRUE(french);

    EXPECT_EQ(french->localizedStringForKey("Close", "", ""), "Fermer");
    EXPECT_EQ(french->localizedStringForKey("Close", "", "Menu"), "Fermer le menu");
    EXPECT_EQ(french->localizedStringForKey("Empty", "x", ""), "") << "an empty text is a text";
    EXPECT_EQ(french->localizedStringForKey("Missing", "Default", ""), "Default");
    EXPECT_EQ(french->localizedStringForKey("Missing", "", ""), "Missing");
    EXPECT_EQ(french->localizedStringForKey("Close", "", "NoSuchTable"), "Close");
}

TEST_F(BundleTest, TablesAreReadOnceAndDamagedOnesLogOneLine) {
    const fs::path root = makeTempDir("cached");
    writeFile(root / "en.lproj/Localizable.strings", "\"a\" = \"A\";");
    writeFile(root / "en.lproj/Broken.strings", "\"a\" = \"A\"");
    const auto bundle = Bundle::bundleWithPath((root / "en.lproj").string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->localizedStringForKey("a", "", ""), "A");
    // The file changes on disk after the first lookup, so an unchanged answer shows that the table
    // is served from memory.
    writeFile(root / "en.lproj/Localizable.strings", "\"a\" = \"changed\";");
    EXPECT_EQ(bundle->localizedStringForKey("a", "", ""), "A");
    EXPECT_EQ(Bundle::bundleWithPath((root / "en.lproj/").string()), bundle) << "kept by path";

    // Capture starts just before the broken table is first asked for. Two lookups but one line
    // mean that the failed read is remembered too.
    LogCapture log;
    EXPECT_EQ(bundle->localizedStringForKey("a", "", "Broken"), "a");
    EXPECT_EQ(bundle->localizedStringForKey("a", "", "Broken"), "a");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("Broken.strings"));
}

// A language tag is shortened until a folder fits: pt-BR reaches pt.lproj and zh-Hant-TW reaches
// zh-Hant.lproj. With de-DE before pt, German has no folder, so the next preferred language is
// used.
TEST_F(BundleTest, AFolderBundleReadsTheLanguageFolderOfThePreferredLanguage) {
    const fs::path root = makeTempDir("app");
    writeFile(root / "en.lproj/Localizable.strings", "\"Close\" = \"Close\";");
    writeFile(root / "pt.lproj/Localizable.strings", "\"Close\" = \"Fechar\";");
    writeFile(root / "zh-Hant.lproj/Localizable.strings", "\"Close\" = \"\xE9\x97\x9C\xE9\x96\x89\";");
    const auto bundle = Bundle::bundleWithPath(root.string());
    ASSERT_TRUE(bundle);

    struct Row {
        std::vector<std::string> languages;
        const char* expected;
    } rows[] = {
        {{"pt-BR"}, "Fechar"},
        {{"zh-Hant-TW"}, "\xE9\x97\x9C\xE9\x96\x89"},
        {{"de-DE", "pt"}, "Fechar"},
        {{"de"}, "Close"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.languages.front());
        // The same bundle object serves every row, so the language folder can't be fixed once when
        // the bundle is made.
        Locale::setPreferredLanguagesForTesting(row.languages);
        EXPECT_EQ(bundle->localizedStringForKey("Close", "", ""), row.expected);
    }
}

TEST_F(BundleTest, ResourcesAreFoundByNameTypeAndFolder) {
    const fs::path root = makeTempDir("resources");
    writeFile(root / "skin.bundle/btn_x.png", "png");
    writeFile(root / "data/sticker.json", "{}");
    setenv("SNAPORA_RESOURCES", root.c_str(), 1);
    Bundle::resetForTesting();
    const auto main = Bundle::mainBundle();

    EXPECT_EQ(main->resourcePath(), root.string());
    // The name may carry its folder, or the folder may be the third argument. The type works with
    // or without its dot, and an empty type means that the name is already complete.
    EXPECT_EQ(main->pathForResource("skin.bundle/btn_x", "png"), (root / "skin.bundle/btn_x.png").string());
    EXPECT_EQ(main->pathForResource("btn_x", ".png", "skin.bundle"), (root / "skin.bundle/btn_x.png").string());
    EXPECT_EQ(main->pathForResource("sticker.json", "", "data"), (root / "data/sticker.json").string());
    EXPECT_EQ(main->pathForResource("skin", "bundle"), (root / "skin.bundle").string());
    // The file exists, but only inside skin.bundle: a search without a folder doesn't descend into
    // subfolders.
    EXPECT_EQ(main->pathForResource("btn_x", "png"), std::nullopt);
    EXPECT_EQ(main->pathForResource("skin.bundle/btn_y", "png"), std::nullopt);
    EXPECT_EQ(Bundle::bundleWithPath((root / "none").string()), nullptr);
    EXPECT_EQ(Bundle::bundleWithPath((root / "data/sticker.json").string()), nullptr) << "a file is no bundle";
}

TEST_F(BundleTest, TheMainBundleInformationComesFromInfoPlist) {
    const auto main = Bundle::mainBundle();
    // These values have to change together with the app's own Info.plist, for example when its
    // short version is raised.
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue(), "com.snapora.app");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue(), "11.1.0");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue(), "Snapora");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleName").stringValue(), "Snapora");
    EXPECT_FALSE(main->objectForInfoDictionaryKey("CFBundleVersion").stringValue().empty());
    EXPECT_TRUE(main->objectForInfoDictionaryKey("NoSuchKey").isNull());
}

TEST_F(BundleTest, ADamagedInfoPlistReadsEmptyWithOneLogLine) {
    const fs::path root = makeTempDir("damaged");
    writeFile(root / "Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>CFBundleName</key>");
    const auto bundle = Bundle::bundleWithPath(root.string());
    ASSERT_TRUE(bundle);
    // Capture begins after the bundle is made, so the expected line has to come from the first use
    // of the dictionary. The second access must add no further line.
    LogCapture log;
    EXPECT_TRUE(bundle->infoDictionary().empty());
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleName").isNull());
    EXPECT_EQ(log.lines().size(), 1u);
}
