// The font picker's list: language sections from the mapping file, the "All" list of installed
// fonts, the history section, and a choice recorded and handed on.
#include "decorations/text/SPXPostTextTableViewController.h"

#include <gtest/gtest.h>

#include "decorations/text/SPXPostTextHistory.h"
#include "foundation/SPXSettings.h"

namespace {

const char* kMapping =
    "Font name,Language,Display name\n"
    "NotoSansCJKjp-Regular,ja,JP Gothic\n"
    "NotoSerifCJKjp-Regular,JA,JP Mincho\n"
    "Font name,ja,Heading with data\n"
    "NotInstalled-Regular,ja,Missing\n"
    "Garuda,th,Thai One\n"
    "Kinnari,th,Thai One\n"
    "DejaVuSerif,ja,\n"
    "short,ja\n"
    "DejaVuSerif,ar,Other language\n"
    "\n"
    "NotoSansCJKsc-Regular,zh-Hans,SC Gothic\n";

struct Chosen : SPXPostTextTableViewControllerDelegate {
    std::vector<std::tuple<std::string, std::int64_t, std::optional<std::string>>> calls;
    void postTextTableViewController_fontId_fontURL(const std::string& name, std::int64_t id,
                                                    const std::optional<std::string>& url) override {
        calls.emplace_back(name, id, url);
    }
};

class PostTextPickerTest : public ::testing::Test {
protected:
    void TearDown() override {
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        SPXPostTextHistory::resetSharedHistoryForTesting();
    }
    std::shared_ptr<SPXPostTextTableViewController> pickerIn(const std::string& language) {
        SPXSettings::setUserLanguage_isSync(language, false);
        auto picker = SPXPostTextTableViewController::create();
        picker->setupLanguageCodes();
        picker->setupFontNames();
        picker->setupLanguageInfo(std::string(kMapping));
        return picker;
    }
};

TEST_F(PostTextPickerTest, LanguageSectionsComeFirstWithInstalledFontsOnly) {
    struct Row {
        const char* language;
        std::vector<std::string> titles;
        std::vector<std::string> firstNames;
    } rows[] = {
        {"ja", {"Japanese", "All"}, {"JP Gothic", "JP Mincho"}},
        {"en", {"All"}, {}},
        {"th", {"Thailand", "All"}, {"Thai One", "Thai One"}},
        {"zh-Hans", {"Chinese: Simplified", "All"}, {"SC Gothic"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        auto picker = pickerIn(row.language);
        std::vector<std::string> titles;
        for (const auto& section : picker->sections()) titles.push_back(section.title);
        EXPECT_EQ(titles, row.titles);
        if (!row.firstNames.empty()) {
            EXPECT_EQ(picker->sections().front().displayNames, row.firstNames);
        }
        EXPECT_TRUE(picker->sections().back().isAll);
        EXPECT_EQ(picker->sections().back().displayNames, picker->fontNames());
    }
    auto picker = pickerIn("th");
    // Of two lines with one display name the later font wins.
    EXPECT_EQ(picker->fontNameOfRow(0, 0), "Kinnari");
    EXPECT_EQ(picker->fontNameMapping().count("Missing"), 0u);
    EXPECT_EQ(picker->fontNameMapping().count("Heading with data"), 0u);
    EXPECT_EQ(picker->fontNameMapping().count("Other language"), 0u);
}

TEST_F(PostTextPickerTest, InstalledFontsAreSortedWithoutCaseAndIncludeTheScriptFont) {
    auto picker = pickerIn("en");
    const auto& names = picker->fontNames();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    for (const char* expected : {"Zapfino", "DejaVuSerif", "NotoSansCJKjp-Regular", "Garuda"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST_F(PostTextPickerTest, AChoiceIsRecordedFirstInTheHistoryAndHandedOnWithItsIdentity) {
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    history->addFont_englishFont_fontId_fontURL("Lobster", "Lobster-Regular", 9, std::string("http://f/9.otf"));
    history->addFont_englishFont_fontId_fontURL("JP Gothic", "NotoSansCJKjp-Regular", -1, std::nullopt);
    auto picker = pickerIn("ja");
    auto chosen = std::make_shared<Chosen>();
    picker->setDelegate(chosen);
    ASSERT_TRUE(picker->sections().front().isHistory);
    EXPECT_EQ(picker->sections().front().displayNames, (std::vector<std::string>{"JP Gothic", "Lobster"}));

    picker->selectRow(0, 1);
    ASSERT_EQ(chosen->calls.size(), 1u);
    EXPECT_EQ(chosen->calls[0], std::make_tuple(std::string("Lobster-Regular"), std::int64_t{9},
                                                std::optional<std::string>("http://f/9.otf")));
    EXPECT_EQ(history->fontList(), (std::vector<std::string>{"Lobster", "JP Gothic"}));

    picker->selectRow(1, 1);  // "JP Mincho" of the Japanese section
    ASSERT_EQ(chosen->calls.size(), 2u);
    EXPECT_EQ(std::get<0>(chosen->calls[1]), "NotoSerifCJKjp-Regular");
    EXPECT_EQ(std::get<1>(chosen->calls[1]), -1);
    EXPECT_EQ(history->fontList().front(), "JP Mincho");
    picker->selectRow(9, 0);  // no such section: nothing happens
    EXPECT_EQ(chosen->calls.size(), 2u);
}

}  // namespace
