// The font rows and the picker's tabs: a row draws the user's text in its font (the app's text
// font for an unknown one), keeps its highlight colour, and a downloadable row hands its font on;
// the picker opens on the history or the font list and comes back where it was left.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/text/SPXPostFontCell.h"
#include "decorations/text/SPXPostManualFontCell.h"
#include "decorations/text/SPXPostTableView.h"
#include "decorations/text/SPXPostTextTableViewController.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXSegmentedControl.h"

using platform::graphics::Font;

namespace {

// One cell is reused for the three cases in turn, so each update has to overwrite the text, font
// and frames the previous case left behind.
TEST(SPXPostFontCellTest, TheSampleIsDrawnInTheNamedFontOrTheAppTextFont) {
    auto cell = SPXPostFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, "row");
    struct Case {
        const char* fontName;
        std::optional<std::string> text;
        std::string expectedFont;
    };
    // The expected fallback name is asked from the app's own font helper instead of being spelled
    // out, so the test holds whichever font that helper resolves to. The size 22 is the sample's
    // size checked below.
    const auto appFont = UIFontSPXAdditions::normalTextFontOfSize(22);
    // A font that is found, a name no font answers to, and no text at all. The last case must also
    // clear the "Hello" still standing in the reused cell.
    for (const Case& c : {Case{"DejaVuSerif", std::string("Hello"), "DejaVuSerif"},
                          Case{"NoSuchFont-Regular", std::string("Hello"), appFont->fontName()},
                          Case{"DejaVuSerif", std::nullopt, "DejaVuSerif"}}) {
        SCOPED_TRACE(c.fontName);
        cell->updateViewWithOriginalFontName_localizedFontName_textInput(c.fontName, "Shown name", c.text);
        EXPECT_EQ(cell->fontLabel()->text(), "Shown name");
        // In the second case the expected font is the app's text font, so this also rules out that
        // font for the name label.
        EXPECT_NE(cell->fontLabel()->font()->fontName(), c.expectedFont) << "the name stays in its own small type";
        EXPECT_EQ(cell->textInputLabel()->text(), c.text.value_or(""));
        // Asserted rather than expected, because the next lines dereference the font.
        ASSERT_TRUE(cell->textInputLabel()->font());
        EXPECT_EQ(cell->textInputLabel()->font()->fontName(), c.expectedFont);
        EXPECT_FLOAT_EQ(cell->textInputLabel()->font()->pointSize(), 22);
        // The height comes from the font, line height plus 5, and not from the text. A height
        // measured from the text could collapse in the case without text.
        EXPECT_FLOAT_EQ(cell->textInputLabel()->frame().size.height,
                        static_cast<float>(cell->textInputLabel()->font()->lineHeight()) + 5)
            << "an empty sample keeps the font's height";
        // The fade's height equals the sample's bottom edge: a sample starting at 30 and 40 tall
        // would need a fade of 70.
        EXPECT_FLOAT_EQ(cell->fadeImageView()->frame().size.height,
                        cell->textInputLabel()->frame().origin.y + cell->textInputLabel()->frame().size.height);
    }
    EXPECT_TRUE(cell->deleteButton()->isHidden()) << "only the deletion screen shows it";
}

// Highlighting replaces the background colour, so the cell has to remember the earlier one until
// the highlight ends. The test gives the row a colour of its own first, to tell a restored colour
// from a default one.
TEST(SPXPostFontCellTest, AHighlightShowsColourKey69AndGivesTheRowItsColourBack) {
    auto cell = SPXPostFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, "row");
    const auto recent = SPXSkinManager::colorFromColorKey(70);
    ASSERT_TRUE(recent);
    cell->cellBackgroundView()->setBackgroundColor(*recent);
    cell->setHighlighted_animated(true, false);
    // The repeated call is the point of the test. If each highlight saved the current background,
    // this one would save colour 69 as the row's own, and ending the highlight would put 69 back
    // instead of 70.
    cell->setHighlighted_animated(true, false);
    EXPECT_EQ(cell->cellBackgroundView()->backgroundColor(), SPXSkinManager::colorFromColorKey(69));
    cell->setHighlighted_animated(false, false);
    EXPECT_EQ(cell->cellBackgroundView()->backgroundColor(), recent) << "a second highlight must not lose the colour";
}

// Records each tap as a pair of font id and language code. A null font is recorded as -1, so it
// shows up as a wrong value in the comparison instead of crashing the test.
struct DownloadTaps : SPXPostManualFontCellDelegate {
    std::vector<std::pair<std::int64_t, std::string>> taps;
    void handleDownloadButton_LanguageCode(const std::shared_ptr<SPXCamFont>& font, const std::string& code) override {
        taps.emplace_back(font ? font->fontId : -1, code);
    }
};

// The same cell is filled three times: with a new font, with the same font while it downloads, and
// with no font. A row's look must follow the latest fill that had a font.
TEST(SPXPostManualFontCellTest, ADownloadingFontDisablesItsButtonAndATapHandsTheFontOnWithoutItsNewMark) {
    auto cell = SPXPostManualFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle::Subtitle, "dl");
    auto taps = std::make_shared<DownloadTaps>();
    cell->setDelegate(taps);
    auto font = std::make_shared<SPXCamFont>();
    font->fontId = 71;
    font->fileName = "Round";
    // One day, 86400 seconds, before the real current time. The date of the last look at the mark
    // is left unset here, which is what makes the mark count as unseen.
    font->newmarkDate = platform::foundation::Date::now().addingTimeInterval(-86400);
    cell->updateCellWithStampList_language(font, "ja");
    EXPECT_FALSE(cell->fontNewMark()->isHidden()) << "new since yesterday, never seen";
    EXPECT_TRUE(cell->downloadButton()->isEnabled());

    // The event goes through the button's registered actions, so the cell's own wiring from button
    // to delegate is tested too. The mark has to vanish on the tap itself, without another fill.
    cell->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(cell->fontNewMark()->isHidden());
    ASSERT_EQ(taps->taps.size(), 1u);
    EXPECT_EQ(taps->taps[0], std::make_pair(std::int64_t{71}, std::string("ja")));

    font->isDownloading = true;
    // The last look is set to exactly the mark's own date: equal dates already count as seen.
    font->lastCheckedNewMarkDate = *font->newmarkDate;
    cell->updateCellWithStampList_language(font, "ja");
    EXPECT_FALSE(cell->downloadButton()->isEnabled());
    EXPECT_TRUE(cell->fontNewMark()->isHidden()) << "a seen mark stays away";
    // The language differs on purpose. If just the font were guarded against null, the cell would
    // keep font 71 but switch its language to "en".
    cell->updateCellWithStampList_language(nullptr, "en");
    EXPECT_EQ(cell->camFont(), font) << "a nil font changes nothing";
    EXPECT_EQ(cell->languageCode(), "ja");
}

// The table's helper fills a header view handed to it. The label has to be the first subview, and
// the fold icon is found by its tag.
TEST(SPXPostTableViewTest, SectionHeadersCentreTheirTitleAboveTheFoldIcon) {
    auto table = std::make_shared<SPXPostTableView>(platform::graphics::Rect(0, 0, 320, 400));
    auto header = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 37));
    table->setupSectionTitle_inSection_title(header, 0, "History");
    ASSERT_EQ(header->subviews().size(), 2u);
    auto label = std::dynamic_pointer_cast<platform::ui::Label>(header->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "History");
    // Twice the left edge plus the width gives 320 when both margins are equal: a title 100 wide
    // would start at 110, and 220 + 100 = 320.
    EXPECT_NEAR(label->frame().origin.x * 2 + label->frame().size.width, 320, 0.01);
    // A title may take 236 points at most, which leaves 42 on either side when it is centred.
    EXPECT_LE(label->frame().size.width, 320 - 84);
    auto icon = header->viewWithTag(SPXPostTableView::kFoldIconTag);
    ASSERT_TRUE(icon);
    // The icon is centred as well: (320 - 10) / 2 = 155. It ends at 24 + 6 = 30, inside the
    // header's 37 points.
    EXPECT_EQ(icon->frame(), platform::graphics::Rect(155, 24, 10, 6));
}

// The language, the remembered table position and the history outlive a picker, so they are set
// before each test and cleared after it. Without that, the tab one test left would decide where
// the next one opens.
class PostTextPickerTabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXSettings::setUserLanguage_isSync("en", false);
        SPXPostTextTableViewController::resetTablePosition();
        SPXPostTextHistory::sharedHistory()->setUserHash("snapora");
    }
    void TearDown() override {
        SPXPostTextTableViewController::resetTablePosition();
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        SPXPostTextHistory::resetSharedHistoryForTesting();
    }
    // Builds a new picker on each call, so whatever carries over from one call to the next is kept
    // outside the picker object. The view must be loaded before the tabs and tables are looked at.
    std::shared_ptr<SPXPostTextTableViewController> open() {
        auto picker = SPXPostTextTableViewController::create();
        picker->loadViewIfNeeded();
        return picker;
    }
};

// Tab 0 is the history and tab 1 the font list. Which one a fresh picker opens on depends on
// whether the history has a used font.
TEST_F(PostTextPickerTabsTest, AnEmptyHistoryOpensTheFontListAndAUsedFontTheHistory) {
    auto picker = open();
    EXPECT_EQ(picker->tabIndex(), 1);
    EXPECT_EQ(picker->tabMenu()->numberOfSegments(), 3);
    EXPECT_EQ(picker->tabMenu()->selectedSegmentIndex(), 1);
    EXPECT_FALSE(picker->fontTableView()->isHidden());
    EXPECT_TRUE(picker->historyTableView()->isHidden());
    // English: one section of every installed font, without a header.
    EXPECT_EQ(picker->numberOfSectionsInTableView(*picker->fontTableView()), 1);
    EXPECT_EQ(picker->tableView_heightForHeaderInSection(*picker->fontTableView(), 0), 5);
    EXPECT_EQ(picker->tableView_numberOfRowsInSection(*picker->fontTableView(), 0),
              static_cast<std::int64_t>(picker->fontNames().size()));

    // The first name is the one shown, the second the one the sample is drawn with. An installed
    // font goes in with the id -1 and no URL.
    SPXPostTextHistory::sharedHistory()->addFont_englishFont_fontId_fontURL("DejaVu Serif", "DejaVuSerif", -1, std::nullopt);
    // The start tab is settled while a picker opens, so the font just added needs a new picker to
    // show its effect.
    picker = open();
    EXPECT_EQ(picker->tabIndex(), 0);
    EXPECT_FALSE(picker->historyTableView()->isHidden());
    EXPECT_EQ(picker->numberOfSectionsInTableView(*picker->historyTableView()), 1);
    auto cell = std::dynamic_pointer_cast<SPXPostFontCell>(
        picker->tableView_cellForRowAtIndexPath(*picker->historyTableView(), platform::ui::IndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->fontLabel()->text(), "DejaVu Serif");
    EXPECT_EQ(cell->textInputLabel()->font()->fontName(), "DejaVuSerif");
    // The font list's rows follow the history section in the picker's sections.
    EXPECT_EQ(picker->numberOfSectionsInTableView(*picker->fontTableView()), 1);
    // The table still asks for its own section 0. Without the shift past the history section, this
    // would count the single history row instead of the installed fonts.
    EXPECT_EQ(picker->tableView_numberOfRowsInSection(*picker->fontTableView(), 0),
              static_cast<std::int64_t>(picker->fontNames().size()));
}

// A used font is added first so that the default tab is 0. Tab 1 can then come from nothing but
// the remembered position.
TEST_F(PostTextPickerTabsTest, APickerOfTheSameLanguageReopensOnTheTabItWasLeftOn) {
    SPXPostTextHistory::sharedHistory()->addFont_englishFont_fontId_fontURL("DejaVu Serif", "DejaVuSerif", -1, std::nullopt);
    auto picker = open();
    ASSERT_EQ(picker->tabIndex(), 0);
    picker->tabChanged(1);
    // The picker is left through its cancel button before the next one opens, as a user would
    // leave it.
    picker->tapCancelButton();
    EXPECT_EQ(open()->tabIndex(), 1) << "the tab is remembered";

    SPXSettings::setUserLanguage_isSync("ja", false);
    EXPECT_EQ(open()->tabIndex(), 0) << "another language starts on the default tab";
    // The language goes back to the one whose tab was remembered, so it is the reset, and not a
    // change of language, that has to bring back tab 0.
    SPXSettings::setUserLanguage_isSync("en", false);
    SPXPostTextTableViewController::resetTablePosition();
    EXPECT_EQ(open()->tabIndex(), 0) << "a new edit starts on the default tab";
}

}  // namespace
