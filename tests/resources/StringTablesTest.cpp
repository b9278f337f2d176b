// Every language the language page offers has whole string tables: each key of the English table
// of each bundle the app reads, with the same format specifiers, and every plural category the
// gallery asks for in that language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "platform/foundation/Bundle.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::foundation::Bundle;

namespace {

struct StringsBundle {
    const char* folder;  // under the resources folder
    const char* table;
    bool hindiInIN;  // the application strings keep Hindi in "hi-IN.lproj"
};

// A row leads to the file <folder>/<language>.lproj/<table>.strings under the resources folder. A
// bundle added here is compared for every language, and the expected number of comparisons grows
// with it.
const StringsBundle kBundles[] = {
    {"snaporacore.bundle/strings", "Localizable", true},
    {"VomoGallery.bundle", "VomoGalleryLocalizable", false},
    {"VomoPhotos.bundle", "VomoPhotosLocalizable", false},
    {"QBNotice.bundle", "NoticeLocalizable", false},
};

// The format specifiers of a text, positional ones sorted (a translation may reorder them).
std::vector<std::string> specifiers(const std::string& text) {
    // The first group catches a position such as "2$", which decides below whether the list is
    // sorted. "%%" matches too, so a translation has to keep an escaped percent sign. The
    // expression is static so that it is built only once.
    static const std::regex specifier(R"(%(\d+\$)?[-+ #0']*\d*(\.\d+)?(hh|h|ll|l|q|z|t|j|L)?[@dDiuUxXoOfFeEgGcCsSpaA%])");
    std::vector<std::string> found;
    bool positional = false;
    for (std::sregex_iterator it(text.begin(), text.end(), specifier), end; it != end; ++it) {
        found.push_back(it->str());
        positional = positional || (*it)[1].matched;
    }
    // Without positions the arguments are taken in order, so "%@ %d" and "%d %@" must stay
    // different. With positions the order in the text is free: "%2$d件中%1$d件" gives [%1$d %2$d].
    if (positional) std::sort(found.begin(), found.end());
    return found;
}

// The brackets keep a text without specifiers visible in a message, as "[]".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : " ") + part;
    return "[" + text + "]";
}

// The plural categories the gallery computes for a language, over counts and fractions.
std::set<std::string> pluralCategories(const std::string& language) {
    std::set<std::string> categories;
    // Asks the gallery's own rule instead of keeping a list per language, so the tables are
    // checked against what the code will really look up. The large number and the fractions below
    // are there because some languages have categories that small whole counts do not reach.
    for (int n = 0; n <= 200; ++n) categories.insert(SPXGalleryLocaleManager::pluralCategory(language, static_cast<float>(n)));
    for (float value : {1000000.0f, 0.5f, 1.5f}) categories.insert(SPXGalleryLocaleManager::pluralCategory(language, value));
    return categories;
}

// A missing or unreadable file adds a fault and yields an empty table, so callers have to look at
// the faults to tell it from a file without texts.
Bundle::StringsTable readTable(const fs::path& file, std::vector<std::string>& faults) {
    if (!fs::is_regular_file(file)) {
        faults.push_back(file.string() + ": missing");
        return {};
    }
    std::string reason;
    auto table = Bundle::parseStringsTable(snapora::testing::readFile(file), &reason);
    if (!table) faults.push_back(file.string() + ": " + reason);
    return table.value_or(Bundle::StringsTable{});
}

// What a language's table lacks against the English one: missing or empty texts, specifiers that
// differ, plural categories without a text.
std::vector<std::string> compareTables(const fs::path& englishFile, const fs::path& languageFile,
                                       const std::string& language) {
    std::vector<std::string> faults;
    const auto english = readTable(englishFile, faults);
    const auto translated = readTable(languageFile, faults);
    // Both files are read before this return, so problems in both are reported. Going on with an
    // empty table would add a fault for each key and bury the real cause.
    if (!faults.empty()) return faults;
    const std::string where = languageFile.parent_path().filename().string() + " ";
    // An empty translation is a fault only if the English text is not empty. The lookup result is
    // tested against end() before it is used, and specifiers are compared only for a text that
    // exists.
    auto check = [&](const std::string& key, const std::string& englishText) {
        const auto it = translated.find(key);
        if (it == translated.end() || (it->second.empty() && !englishText.empty())) {
            faults.push_back(where + "has no text for \"" + key + "\"");
        } else if (specifiers(it->second) != specifiers(englishText)) {
            faults.push_back(where + "\"" + key + "\": " + joined(specifiers(it->second)) + " instead of " +
                             joined(specifiers(englishText)));
        }
    };
    std::set<std::string> pluralBases;
    for (const auto& [key, text] : english) {
        // A plural key is a base and a category: "n##{one}" has the base "n". Only the base is
        // kept, because languages differ in their categories and the English ones cannot serve as
        // the list of required keys.
        const auto mark = key.find("##{");
        if (mark == std::string::npos) check(key, text);
        else pluralBases.insert(key.substr(0, mark));
    }
    if (pluralBases.empty()) return faults;
    const auto categories = pluralCategories(language);
    for (const auto& base : pluralBases) {
        // The English "other" text is the model for every category, since English has no "few" or
        // "many" to compare with. Without it there is nothing to hold the translations against, so
        // the base is reported and skipped.
        const auto other = english.find(base + "##{other}");
        if (other == english.end()) {
            faults.push_back("English has no \"other\" text for \"" + base + "\"");
            continue;
        }
        // The set hands out the categories in alphabetical order, after the plain keys were
        // checked, so the order of these faults does not change between runs.
        for (const auto& category : categories) check(base + "##{" + category + "}", other->second);
    }
    return faults;
}

}  // namespace

// Walks the same language keys as the language page and collects the faults of all languages, so
// one run shows everything that is lacking.
TEST(StringTablesTest, EveryLanguageOfTheLanguagePageHasWholeTables) {
    const fs::path resources = snapora::testing::resourcesPath();
    std::vector<std::string> faults;
    int compared = 0;
    for (long key = 0; key < SPXLanguageKeyCount; ++key) {
        const std::string language = SPXUtility::languageCodeWithLanguageKey(key);
        // English is the model for the comparison and is not compared with itself.
        if (language == "en") continue;
        for (const auto& bundle : kBundles) {
            const std::string folder = bundle.hindiInIN && language == "hi" ? "hi-IN" : language;
            const std::string file = std::string(bundle.table) + ".strings";
            const auto found = compareTables(resources / bundle.folder / "en.lproj" / file,
                                             resources / bundle.folder / (folder + ".lproj") / file, language);
            faults.insert(faults.end(), found.begin(), found.end());
            ++compared;
        }
    }
    // Sixteen languages besides English times four bundles makes 64. A language added or dropped
    // changes the count and fails here until the number is adjusted.
    EXPECT_EQ(compared, 16 * static_cast<int>(std::size(kBundles)));
    std::string listing;
    // Lists at most 60 faults to keep the output readable; the message still gives the full
    // number.
    for (std::size_t n = 0; n < faults.size() && n < 60; ++n) listing += "\n  " + faults[n];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listing;
}

// The comparison finds each kind of fault in a small pair of tables.
TEST(StringTablesTest, TheComparisonFindsMissingTextsChangedSpecifiersAndMissingCategories) {
    const fs::path base = snapora::testing::makeTempDir("tables");
    const std::string english =
        "\"a\" = \"Valid until %@\";\n\"b\" = \"%d of %d\";\n\"c\" = \"Plain\";\n"
        "\"n##{one}\" = \"%@ photo\";\n\"n##{other}\" = \"%@ photos\";\n";
    // The expected faults are compared as a whole list, so their order and wording matter as well.
    // The Russian row is complete with four plural texts, and the Japanese one needs only "other".
    // The German row lacks "c" and "n##{one}" and has %d where English has %@.
    struct Row {
        const char* language;
        const char* table;
        std::vector<std::string> faults;
    } rows[] = {
        {"ru", "\"a\" = \"до %@\";\n\"b\" = \"%d из %d\";\n\"c\" = \"Просто\";\n\"n##{one}\" = \"%@ фото\";\n"
               "\"n##{few}\" = \"%@ фото\";\n\"n##{many}\" = \"%@ фото\";\n\"n##{other}\" = \"%@ фото\";\n",
         {}},
        {"ja", "\"a\" = \"%@まで\";\n\"b\" = \"%2$d件中%1$d件\";\n\"c\" = \"\";\n\"n##{other}\" = \"%@枚\";\n",
         {"ja.lproj \"b\": [%1$d %2$d] instead of [%d %d]", "ja.lproj has no text for \"c\""}},
        {"de", "\"a\" = \"bis %d\";\n\"b\" = \"%d von %d\";\n\"n##{other}\" = \"%@ Fotos\";\n",
         {"de.lproj \"a\": [%d] instead of [%@]", "de.lproj has no text for \"c\"", "de.lproj has no text for \"n##{one}\""}},
    };
    snapora::testing::writeFile(base / "en.lproj" / "T.strings", english);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        const fs::path file = base / (std::string(row.language) + ".lproj") / "T.strings";
        snapora::testing::writeFile(file, row.table);
        // The Japanese "b" is a fault although both arguments are there: positional specifiers are
        // sorted but never treated as equal to plain ones, so [%1$d %2$d] differs from [%d %d].
        EXPECT_EQ(compareTables(base / "en.lproj" / "T.strings", file, row.language), row.faults);
    }
    // A table that is missing is a fault, not a pass.
    EXPECT_EQ(compareTables(base / "en.lproj" / "T.strings", base / "fr.lproj" / "T.strings", "fr").size(), 1u);
}

// The beauty screen's tab titles are translated in every language: a title left as the English
// word reads as a fault next to its translated neighbours.
TEST(StringTablesTest, TheBeautyTabsAreTranslatedInEveryLanguage) {
    const fs::path strings = snapora::testing::resourcesPath() / "snaporacore.bundle/strings";
    std::vector<std::string> faults;
    const auto english = readTable(strings / "en.lproj/Localizable.strings", faults);
    const char* const tabs[] = {"beauty_tab_skin",  "beauty_tab_face",        "beauty_tab_eyes",
                                "beauty_tab_color", "beauty_tab_touch_shape", "beauty_tab_touch_skin"};
    for (long key = 0; key < SPXLanguageKeyCount; ++key) {
        const std::string language = SPXUtility::languageCodeWithLanguageKey(key);
        if (language == "en") continue;
        const std::string folder = language == "hi" ? "hi-IN" : language;
        // A table that cannot be read adds its own fault and comes back empty, so the tab loop
        // below finds nothing to compare for that language.
        const auto table = readTable(strings / (folder + ".lproj") / "Localizable.strings", faults);
        for (const char* tab : tabs) {
            const auto found = table.find(tab);
            const auto word = english.find(tab);
            // Guards the use of the English word in the next check, and stops the test if a tab's
            // key was renamed in the English table.
            ASSERT_NE(word, english.end()) << tab;
            // A tab absent from the translation is passed over here; the comparison of whole
            // tables reports missing keys.
            if (found != table.end() && found->second == word->second)
                faults.push_back(folder + " \"" + tab + "\" is the English \"" + word->second + "\"");
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}
