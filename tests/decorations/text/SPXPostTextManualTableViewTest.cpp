// The font picker's download tab: its sections by state and language, expiry with the week of
// grace, new marks, deletions one by one, by section and on the deletion screen, and the road to
// the font download page.
#include "decorations/text/SPXPostTextManualTableView.h"

#include <functional>

#include <gtest/gtest.h>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "decorations/text/SPXFontEditTableViewController.h"
#include "decorations/text/SPXPostFontCell.h"
#include "decorations/text/SPXPostManualFontCell.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "net/SPXDiskData.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/SPXFontDownloadViewController.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"

using platform::foundation::Date;
using platform::ui::IndexPath;

namespace {

// Seconds in a day, to match the seconds the dates are counted in.
constexpr double kDay = 86400;
// 2026-06-15 12:00 UTC.
const Date kNow = Date::withTimeIntervalSince1970(1781524800.0);

// Gives the date a number of days from the fixed now, negative for the past: day(-8) is 1781524800
// - 691200 = 1780833600 seconds after 1970.
Date day(double days) { return Date::withTimeIntervalSince1970(kNow.timeIntervalSince1970() + days * kDay); }

// Records what the table tells its owner. The calls pile up over all tables a test makes, so the
// tests mostly read the latest entry. Of a chosen font it keeps the display name and the id.
struct Owner : SPXPostTextManualTableViewDelegate {
    std::vector<bool> emptyViews, tabMarks;
    std::vector<std::string> deletedHistory;
    std::vector<std::pair<std::string, std::int64_t>> chosen;
    void updateEmptyView(bool isEmpty) override { emptyViews.push_back(isEmpty); }
    void updateTabNewMark(bool isShow) override { tabMarks.push_back(isShow); }
    void finishWithFont_fontDisplayName_fontId_fontURL(const std::string&, const std::string& displayName,
                                                       std::int64_t fontId, const std::optional<std::string>&) override {
        chosen.emplace_back(displayName, fontId);
    }
    void deleteHistoryFont(const std::string& name) override { deletedHistory.push_back(name); }
};

// Builds a catalogue font together with its state in the shared manager, which is where the table
// looks for the name and the height. A font without a state would get a fresh one with no name.
std::shared_ptr<SPXCamFont> makeFont(std::int64_t id, bool downloaded, std::vector<std::string> languages) {
    auto font = std::make_shared<SPXCamFont>();
    font->fontId = id;
    font->fileName = "font" + std::to_string(id);
    font->fontPostscriptName = "Font" + std::to_string(id);
    auto state = SPXFontStateManager::sharedObject()->fontState(id);
    state->setFontPostscriptName(font->fontPostscriptName);
    // Measured already: these fonts have no files, and measuring would read (and so lose) their
    // names from the missing files.
    state->setFontHeight(20);
    font->isDownloaded = downloaded;
    // Thirty days ahead, so a font that is not downloaded is listed unless a test moves the date
    // into the past.
    font->downloadableDate = day(30);
    for (const auto& language : languages) {
        // The details are filed under the language code, and that decides which language sections
        // a font can appear in. The display name holds both parts, for example "ja name 1".
        auto detail = std::make_shared<SPXCamFontDetail>();
        detail->language = language;
        detail->name = language + " name " + std::to_string(id);
        font->details[language] = detail;
    }
    return font;
}

// Holds the table's surroundings: a fixed clock, a window with a screen that can present pages,
// and an owner that records the calls. The shared font states and folded sections are dropped
// after each test.
class PostTextManualTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock has to stand still before a table is built, because the sections are sorted
        // out by date while they are being updated.
        SPXDecoClock::setNowForTesting(kNow);
        // The screen must sit in a visible window to present the download page over itself.
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // The window lets go of the screen before the shared objects are reset, so no view on it
        // can still ask them for a state.
        window_->setRootViewController(nullptr);
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXFontStateManager::resetSharedObjectForTesting();
        // Which sections are folded is kept outside the table, and would otherwise carry over to
        // the next test.
        SPXTextSectionStateManager::resetSharedObjectForTesting();
    }
    // Makes a table for the given user language, with English as the device language. The screen
    // is needed just by tests that open the download page.
    std::shared_ptr<SPXPostTextManualTableView> tableWith(std::vector<std::shared_ptr<SPXCamFont>> fonts,
                                                          const std::string& user = "ja",
                                                          const std::shared_ptr<platform::ui::ViewController>& screen = nullptr) {
        list_ = std::make_shared<SPXCamFontList>();
        list_->list = std::move(fonts);
        auto table = SPXPostTextManualTableView::create({0, 0, 320, 0}, screen, user, "en");
        // The owner is set before the sections are built, so it also hears the calls made during
        // that first update, such as the one about the empty view.
        table->setTableDelegate(owner_);
        table->setFontList(list_);
        // Setting the list is followed by this update, which builds the sections. Expired fonts
        // are dealt with here too, so a test can check the fonts themselves as soon as the table
        // is returned.
        table->updateSectionFontList_device(user, "en");
        return table;
    }
    // Keeps the order of the section, so a comparison checks the sorting as well as the contents.
    static std::vector<std::int64_t> ids(const std::vector<std::shared_ptr<SPXCamFont>>& fonts) {
        std::vector<std::int64_t> out;
        for (const auto& font : fonts) out.push_back(font->fontId);
        return out;
    }
    // The font page the table presented over the screen (after the main queue ran), then closed.
    std::shared_ptr<SPXFontDownloadViewController> takePresentedFontPage() {
        // The page is presented from the main queue and not within the tap, so the loop has to run
        // before there is anything to find.
        platform::dispatch::RunLoop::main().runFor(0.2);
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(screen_->presentedViewController());
        // No page or an empty navigation stack gives null, which the caller asserts on.
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        auto page = std::dynamic_pointer_cast<SPXFontDownloadViewController>(navigation->viewControllers().front());
        // The page is closed after it was fetched, and the returned pointer keeps it alive.
        // Closing it leaves the screen free to present the next one.
        screen_->dismissViewControllerAnimated_completion(false);
        platform::dispatch::RunLoop::main().runFor(0.1);
        return page;
    }
    std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
    std::shared_ptr<SPXCamFontList> list_;
    std::shared_ptr<platform::ui::Window> window_ = std::make_shared<platform::ui::Window>();
    std::shared_ptr<platform::ui::ViewController> screen_ = std::make_shared<platform::ui::ViewController>();
};

// Font 2 is downloaded, the others are not. Each state gives a section for the user's language and
// one for all languages, in that order, and the downloaded pair comes first.
TEST_F(PostTextManualTableViewTest, SectionsGoByStateThenUserLanguageThenAll) {
    auto table = tableWith({makeFont(1, false, {"ja", "en"}), makeFont(2, true, {"ja", "en"}),
                            makeFont(3, false, {"ja"}), makeFont(4, false, {"en"})});
    ASSERT_EQ(table->sectionFontList().size(), 4u);
    // The section for all languages carries the code "en", which is why it appears after each
    // "ja".
    EXPECT_EQ(table->sectionLangCodeList(), (std::vector<std::string>{"ja", "en", "ja", "en"}));
    EXPECT_EQ(ids(table->sectionFontList()[0]), (std::vector<std::int64_t>{2}));
    // A font can stand in two sections at once, so the rows must not be counted as a number of
    // different fonts.
    EXPECT_EQ(ids(table->sectionFontList()[1]), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(ids(table->sectionFontList()[2]), (std::vector<std::int64_t>{1, 3}));
    // Font 3 has no English name and is still listed here, so this section does not filter by
    // language. Font 4, with English alone, is missing from the Japanese section above.
    EXPECT_EQ(ids(table->sectionFontList()[3]), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_EQ(table->sectionTitle(0), "Japanese : " + SPXLocalizedString("Download Completed"));
    EXPECT_EQ(table->sectionKey(0), "Japanese(Downloaded)");
    EXPECT_EQ(table->sectionKey(3), "ALL(Download)");
    EXPECT_EQ(owner_->emptyViews.back(), false);

    // English has no language section of its own; a mixed-case code still finds its language.
    EXPECT_EQ(tableWith({makeFont(1, false, {"en"}), makeFont(2, true, {"en"})}, "en")->sectionFontList().size(), 2u);
    // The font has its name under "zh-hans" while the user's language is "zh-Hans". An exact
    // comparison would find no font for the section.
    EXPECT_EQ(tableWith({makeFont(1, false, {"zh-hans"})}, "zh-Hans")->sectionTitle(0),
              "Chinese: Simplified : " + SPXLocalizedString("Download Available"));

    // Nothing listable: the owner shows its empty view.
    auto ended = makeFont(5, false, {"ja"});
    // Two days past its downloadable date and not downloaded, so there is neither a way to use the
    // font nor a way to get it.
    ended->downloadableDate = day(-2);
    EXPECT_TRUE(tableWith({ended})->sectionFontList().empty());
    EXPECT_EQ(owner_->emptyViews.back(), true);
}

// Section headers are the skin's: background, centred title, fold arrow (tag 99), and on
// downloaded sections a styled menu button whose menu shows an icon on each item.
TEST_F(PostTextManualTableViewTest, HeadersAreSkinnedWithTheirFoldArrowAndMenu) {
    auto table = tableWith({makeFont(1, false, {"ja"}), makeFont(2, true, {"ja"})});
    ASSERT_EQ(table->sectionFontList().size(), 4u);  // downloaded, then downloadable
    // Sections 0 and 2 are the first of each pair. The downloaded one must have a menu and the
    // downloadable one must not.
    for (std::int64_t section : {0, 2}) {
        SCOPED_TRACE(section);
        auto header = std::dynamic_pointer_cast<platform::ui::Button>(table->tableView_viewForHeaderInSection(*table, section));
        ASSERT_TRUE(header);
        // Either kind of image will do, since the skin may give the header its look through one or
        // the other.
        EXPECT_TRUE(header->imageForState(platform::ui::kControlStateNormal) ||
                    header->backgroundImageForState(platform::ui::kControlStateNormal))
            << "no header background";
        std::shared_ptr<platform::ui::Label> title;
        for (const auto& child : header->subviews())
            if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(child)) title = label;
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), table->sectionTitle(section));
        auto fold = std::dynamic_pointer_cast<platform::ui::ImageView>(header->viewWithTag(SPXPostTableView::kFoldIconTag));
        ASSERT_TRUE(fold);
        EXPECT_TRUE(fold->image()) << "no fold arrow";
        // The menu button is found by its tag, as a header has other subviews around it.
        auto menu = std::dynamic_pointer_cast<platform::ui::Button>(
            header->viewWithTag(SPXPostTextManualTableView::kSectionMenuButtonTag));
        if (section == 0) {
            ASSERT_TRUE(menu);
            EXPECT_TRUE(menu->imageForState(platform::ui::kControlStateNormal)) << "the menu button is invisible";
        } else {
            // The menu acts on downloaded fonts, so a section without any must not offer it.
            EXPECT_FALSE(menu);
        }
    }
    ASSERT_TRUE(table->sectionMenu());
    // The menu has two items, and each must come with its icon.
    ASSERT_EQ(table->sectionMenu()->icons().size(), 2u);
    EXPECT_TRUE(table->sectionMenu()->icons()[0]);
    EXPECT_TRUE(table->sectionMenu()->icons()[1]);
}

// The two fonts lie on either side of the limit of seven days: one day past its validity a font
// waits for the user, eight days past it is removed without asking.
TEST_F(PostTextManualTableViewTest, ExpiredDownloadsWaitForConfirmationAWeekAtMost) {
    auto waiting = makeFont(1, true, {"ja"});
    waiting->useValidDate = day(-1);
    auto overdue = makeFont(2, true, {"ja"});
    overdue->useValidDate = day(-8);
    auto table = tableWith({waiting, overdue});

    // One day past: still listed, as an expiry row, but its stamps already left the history.
    EXPECT_TRUE(waiting->isDownloaded);
    // Guards the index 2 used below. The waiting font fills the two downloaded sections, the
    // overdue one the sections after them.
    ASSERT_GE(table->sectionFontList().size(), 3u);
    EXPECT_EQ(ids(table->sectionFontList()[0]), (std::vector<std::int64_t>{1}));
    // The history is told by PostScript name. The list is searched, not compared, because the
    // overdue font may have been reported as well.
    EXPECT_NE(std::find(owner_->deletedHistory.begin(), owner_->deletedHistory.end(), "Font1"), owner_->deletedHistory.end());
    // An expiry row has a fixed height, since it shows no sample whose font would need room.
    EXPECT_EQ(table->tableView_heightForRowAtIndexPath(*table, IndexPath(0, 0)), SPXPostTextManualTableView::kPlainRowHeight);
    // Eight days past: removed without asking and downloadable again.
    EXPECT_FALSE(overdue->isDownloaded);
    // The validity goes back to unlimited. With the old date left in place, a new download of the
    // font would count as expired at once.
    EXPECT_EQ(overdue->useValidDate, SPXFontState::kUnlimitedDate);
    EXPECT_EQ(ids(table->sectionFontList()[2]), (std::vector<std::int64_t>{2}));

    // Confirming the expiry row deletes the font.
    table->handleExpiredFontConfirm(IndexPath(0, 0));
    EXPECT_FALSE(waiting->isDownloaded);
    EXPECT_TRUE(waiting->isExpiredConfirmed);
    // With nothing downloaded any more, the downloaded pair of sections disappears and the
    // downloadable one moves up to index 0. Both fonts stand there in the order of the list.
    ASSERT_EQ(table->sectionFontList().size(), 2u);
    ASSERT_EQ(ids(table->sectionFontList()[0]), (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(table->sectionFontList()[0].front()->isDownloaded);
}

// Ten days is inside the fourteen and fifteen is outside. A mark goes through two steps: the row
// being shown, then the tab being left.
TEST_F(PostTextManualTableViewTest, NewMarksLastFourteenDaysAndAreSeenWhenTheTabIsLeft) {
    auto fresh = makeFont(1, false, {"ja"});
    fresh->newmarkDate = day(-10);
    auto old = makeFont(2, false, {"ja"});
    old->newmarkDate = day(-15);
    // A table with the old font alone comes first, to show that a mark past its time does not
    // light up the tab.
    auto table = tableWith({old});
    EXPECT_EQ(owner_->tabMarks.back(), false);

    table = tableWith({old, fresh});
    EXPECT_EQ(owner_->tabMarks.back(), true);
    // Leaving before the row was shown keeps the mark.
    table->updateTabNewMark();
    EXPECT_EQ(owner_->tabMarks.back(), true);
    // Shown, then left: seen, and recorded in the font's state.
    table->tableView_cellForRowAtIndexPath(*table, IndexPath(0, 1));
    EXPECT_EQ(SPXFontStateManager::sharedObject()->fontState(1)->lastCheckedNewMarkDate(), *fresh->newmarkDate);
    table->updateTabNewMark();
    EXPECT_EQ(owner_->tabMarks.back(), false);
    // The catalogue font has to take over the date too, since its own value is what a row's mark
    // is judged by.
    EXPECT_EQ(fresh->lastCheckedNewMarkDate, *fresh->newmarkDate);
}

// Section 0 holds the downloaded font, section 2 the one still to download, because the section
// for all languages lies between them.
TEST_F(PostTextManualTableViewTest, RowsChooseDownloadedFontsAndOpenTheDownloadPageForOthers) {
    auto downloaded = makeFont(1, true, {"ja"});
    auto downloadable = makeFont(2, false, {"ja"});
    auto table = tableWith({downloaded, downloadable}, "ja", screen_);
    table->tableView_didSelectRowAtIndexPath(*table, IndexPath(0, 0));
    ASSERT_EQ(owner_->chosen.size(), 1u);
    // The owner gets the name in the user's language, not the PostScript name.
    EXPECT_EQ(owner_->chosen[0], (std::pair<std::string, std::int64_t>{"ja name 1", 1}));

    // A font still to download opens its page instead of being chosen.
    table->tableView_didSelectRowAtIndexPath(*table, IndexPath(2, 0));
    // The count must not have moved: choosing a font without its file would leave the text without
    // a font to draw it.
    EXPECT_EQ(owner_->chosen.size(), 1u);
    auto page = takePresentedFontPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fontInfo(), downloadable);
    EXPECT_EQ(page->languageCode(), "ja");

    // A finished download is highlighted until the tab is left.
    table->addNewDownloadList(1);
    EXPECT_EQ(table->tableView_cellForRowAtIndexPath(*table, IndexPath(0, 0))->tag(), 70);
    // Leaving the tab ends the highlight by emptying the list, in the same call that settles the
    // new marks.
    table->updateTabNewMark();
    EXPECT_TRUE(table->recentDownloadedList().empty());
}

// The two kinds of rows are told apart by their cell class. The buttons are triggered through
// their events, so the wiring from the row to the table is tested as well.
TEST_F(PostTextManualTableViewTest, RowsAreFontRowsWhoseButtonsDownloadAndUnfold) {
    auto downloaded = makeFont(1, true, {"ja"});
    auto downloadable = makeFont(2, false, {"ja"});
    auto table = tableWith({downloaded, downloadable}, "ja", screen_);
    auto fontRow = std::dynamic_pointer_cast<SPXPostFontCell>(table->tableView_cellForRowAtIndexPath(*table, IndexPath(0, 0)));
    ASSERT_TRUE(fontRow);
    EXPECT_EQ(fontRow->fontLabel()->text(), "ja name 1");
    // An open section needs no cover, and a visible one would take the taps meant for the row.
    EXPECT_TRUE(fontRow->coverButton()->isHidden());
    auto downloadRow =
        std::dynamic_pointer_cast<SPXPostManualFontCell>(table->tableView_cellForRowAtIndexPath(*table, IndexPath(2, 0)));
    ASSERT_TRUE(downloadRow);
    EXPECT_EQ(downloadRow->camFont(), downloadable);

    // The row's download button opens the font's page, as a tap on the row does.
    downloadRow->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto page = takePresentedFontPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fontInfo(), downloadable);

    // A folded section shows its first row under the fade; its cover button unfolds it.
    table->tapSection(0);
    ASSERT_TRUE(table->isSectionFolded(0));
    // The row is filled again after the fold, because the cover and the fade are set while a row
    // is filled.
    fontRow = std::dynamic_pointer_cast<SPXPostFontCell>(table->tableView_cellForRowAtIndexPath(*table, IndexPath(0, 0)));
    ASSERT_TRUE(fontRow);
    EXPECT_FALSE(fontRow->coverButton()->isHidden());
    EXPECT_FALSE(fontRow->fadeImageView()->isHidden());
    // Its fade is the grey one, or the highlight's yellow for a font downloaded during the visit.
    const auto grey = fontRow->fadeImageView()->image();
    ASSERT_TRUE(grey && grey->CGImage());
    table->addNewDownloadList(1);
    fontRow = std::dynamic_pointer_cast<SPXPostFontCell>(table->tableView_cellForRowAtIndexPath(*table, IndexPath(0, 0)));
    ASSERT_TRUE(fontRow);
    const auto yellow = fontRow->fadeImageView()->image();
    ASSERT_TRUE(yellow && yellow->CGImage());
    const auto highlight = SPXSkinManager::colorFromColorKey(70);
    ASSERT_TRUE(highlight);
    // The pixel is taken from the middle of the bottom row, where the fade has reached its full
    // colour. Further up it would be mixed with transparency.
    const auto bottom = yellow->CGImage()->pixelAt(yellow->CGImage()->width() / 2, yellow->CGImage()->height() - 1);
    const auto greyBottom = grey->CGImage()->pixelAt(grey->CGImage()->width() / 2, grey->CGImage()->height() - 1);
    EXPECT_NE(bottom, greyBottom);
    // The pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight, while
    // the skin's colour runs from 0 to 1 and is scaled by 255. A difference of 12 steps is allowed
    // for the drawing.
    EXPECT_NEAR(static_cast<int>((bottom >> 16) & 0xFF), static_cast<int>(highlight->red() * 255), 12) << std::hex << bottom;
    EXPECT_NEAR(static_cast<int>((bottom >> 8) & 0xFF), static_cast<int>(highlight->green() * 255), 12) << std::hex << bottom;
    EXPECT_NEAR(static_cast<int>(bottom & 0xFF), static_cast<int>(highlight->blue() * 255), 12) << std::hex << bottom;
    // The cover button must do the same as a tap on the header and open the section again.
    fontRow->coverButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_FALSE(table->isSectionFolded(0));
}

// Fonts are deleted one by one and then by section. Each time they have to leave the downloaded
// sections, reappear as downloadable and have their stamps dropped from the history.
TEST_F(PostTextManualTableViewTest, DeletingFontsReturnsThemToTheDownloadableSections) {
    auto one = makeFont(1, true, {"ja"});
    one->newmarkDate = day(-20);
    auto two = makeFont(2, true, {"ja"});
    auto three = makeFont(3, true, {"ja"});
    auto table = tableWith({one, two, three});
    ASSERT_EQ(table->sectionFontList().size(), 2u);

    // A font whose name was never read leaves the history alone (not the system font's stamps).
    auto unnamed = makeFont(4, true, {"ja"});
    // The name is taken away from both the font and its state, since either could supply it. The
    // fallback name would be the system font's, and stamps made with that font must stay.
    unnamed->fontPostscriptName.reset();
    SPXFontStateManager::sharedObject()->fontState(4)->setFontPostscriptName(std::nullopt);
    table->fontEditDeleteFont(unnamed);
    EXPECT_TRUE(owner_->deletedHistory.empty());

    table->fontEditDeleteFont(one);
    EXPECT_FALSE(one->isDownloaded);
    EXPECT_EQ(owner_->deletedHistory, (std::vector<std::string>{"Font1"}));
    ASSERT_TRUE(one->newmarkDate);
    // Deleting a font also records its new mark as seen, so the font does not come back to the
    // downloadable list as if it were new.
    EXPECT_EQ(SPXFontStateManager::sharedObject()->fontState(1)->lastCheckedNewMarkDate(), *one->newmarkDate);
    // Fonts 2 and 3 still fill the downloaded pair, so the deleted font is found in the third
    // section.
    ASSERT_GE(table->sectionFontList().size(), 3u);
    EXPECT_EQ(ids(table->sectionFontList()[0]), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(ids(table->sectionFontList()[2]), (std::vector<std::int64_t>{1}));

    // The section menu's Delete asks first; Clear all empties the section.
    table->didSelectRow_atIndex_withKey(nullptr, 1, 0);
    ASSERT_TRUE(table->lastAlert());
    // Opening the question must not delete anything yet. The right button is the one that
    // confirms, as on the deletion screen.
    EXPECT_TRUE(two->isDownloaded);
    table->lastAlert()->tapRightButton();
    EXPECT_FALSE(two->isDownloaded);
    EXPECT_FALSE(three->isDownloaded);
    // The downloaded pair is gone because none of the three fonts is left in it.
    ASSERT_EQ(table->sectionFontList().size(), 2u);  // the two downloadable sections
    ASSERT_FALSE(table->sectionFontList()[0].empty());
    EXPECT_FALSE(table->sectionFontList()[0].front()->isDownloaded);
}

// The deletion screen: a title button that scrolls the list to its top, the skin's section header
// titled with the language, and the grouped look of the rows' backgrounds.
// A downloaded font's row registers the font for its sample, which the label draws when the
// screen is drawn: it stays registered while the list shows and is given back when the list
// leaves the screen. A font registered before the row (the stamp's font) stays registered, on the
// tab and on the deletion screen.
TEST_F(PostTextManualTableViewTest, FontRowsKeepTheirFontWhileShownAndGiveBackOnlyWhatTheyRegistered) {
    // The same steps run for the download tab and the deletion screen, because both fill rows with
    // a font they may have to register themselves.
    auto font = makeFont(1, true, {"ja"});
    // The file name and the format go into the font's URL, so they are set before the file is
    // stored under it.
    font->fileName = "Lobster";
    font->fontFormatType = "OTF";
    const std::string name = "LobsterTwo-BoldItalic";  // the fixture file's PostScript name
    // The name given by the helper, "Font1", matches no file. The font and its state both need the
    // real one, otherwise the row would ask for a font that loading never provides.
    font->fontPostscriptName = name;
    SPXFontStateManager::sharedObject()->fontState(1)->setFontPostscriptName(name);
    auto disk = SPXDiskData::sharedDiskData();
    disk->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), font->fontURL(),
                                                 std::string("fonts")));
    // If the font were registered by now, the first half of the loop could not tell who registered
    // it.
    ASSERT_FALSE(SPXFontManager::checkFontRegisted(name));
    auto table = tableWith({font});
    auto screen = std::make_shared<SPXFontEditTableViewController>(std::vector<std::shared_ptr<SPXCamFont>>{font},
                                                                   "Japanese", "Hello", "ja");
    screen->loadViewIfNeeded();
    // One list under test: how to fill its row, and what happens when it leaves the screen. Both
    // lists go through the same loop, and the label says which one failed.
    struct Filler {
        const char* where;
        std::function<std::shared_ptr<platform::ui::TableViewCell>()> fill;
        std::function<void()> leave;
    };
    const Filler fillers[] = {
        {"download tab", [&] { return table->tableView_cellForRowAtIndexPath(*table, IndexPath(0, 0)); },
         [&] { table->releaseRowFonts(); }},
        {"deletion screen", [&] { return screen->tableView_cellForRowAtIndexPath(*screen->tableView(), IndexPath(0, 0)); },
         [&] { screen->viewDidDisappear(false); }},
    };
    // Reads the font the sample is really drawn in. A cell of another kind, or one without a font,
    // gives an empty name, so the comparison fails instead of crashing.
    const auto sampleFont = [](const std::shared_ptr<platform::ui::TableViewCell>& cell) {
        auto row = std::dynamic_pointer_cast<SPXPostFontCell>(cell);
        return row && row->textInputLabel()->font() ? row->textInputLabel()->font()->fontName() : std::string();
    };
    for (const auto& filler : fillers) {
        SCOPED_TRACE(filler.where);
        // Not registered: the row registers it for the sample, until the list leaves the screen.
        EXPECT_EQ(sampleFont(filler.fill()), name);
        EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the font went before the sample was drawn";
        filler.leave();
        EXPECT_FALSE(SPXFontManager::checkFontRegisted(name)) << "the list kept the font its row registered";
        // Registered before: it stays so, fill after fill and after leaving.
        ASSERT_TRUE(SPXFontManager::loadFont(font));
        // Filled twice, because the second fill also finds the font registered and must not take
        // it for one of its own.
        for (int fill = 0; fill < 2; ++fill) {
            EXPECT_EQ(sampleFont(filler.fill()), name) << "fill " << fill << " drew the sample in the fallback font";
            EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "fill " << fill << " unregistered a font it did not register";
        }
        filler.leave();
        EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the list unregistered a font it did not register";
        // Ends the registration made above, so the second list starts from an unregistered font
        // too.
        SPXFontManager::unregistFont(font);
    }
    // The stored file is dropped here, as this fixture's clean-up does not touch the disk data.
    SPXDiskData::resetForTesting();
}

TEST_F(PostTextManualTableViewTest, DeletionScreenHasItsTitleButtonHeaderAndGroupedRows) {
    std::vector<std::shared_ptr<SPXCamFont>> fonts;
    // Twelve fonts give a first row, a last row and middle rows, which have different backgrounds.
    for (int id = 1; id <= 12; ++id) fonts.push_back(makeFont(id, true, {"ja"}));
    auto screen = std::make_shared<SPXFontEditTableViewController>(fonts, "Japanese", "Hello", "ja");
    screen->loadViewIfNeeded();
    auto& table = *screen->tableView();
    auto title = std::dynamic_pointer_cast<platform::ui::Button>(screen->navigationItem()->titleView());
    ASSERT_TRUE(title) << "the title is no button";
    ASSERT_FALSE(title->subviews().empty());
    // The label is the last subview of the title button, so anything added to the button later has
    // to go below it.
    auto label = std::dynamic_pointer_cast<platform::ui::Label>(title->subviews().back());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), SPXLocalizedString("Font Edit"));
    // The list is moved away from the top first, or the tap would have nothing to undo.
    table.setContentOffset(platform::graphics::Point(0, 300));
    title->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // The scroll takes time, so the loop runs until the offset is 0, up to the limit for a hang.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return table.contentOffset().y == 0; }, snapora::testing::kHangLimit));

    auto header = std::dynamic_pointer_cast<platform::ui::Button>(screen->tableView_viewForHeaderInSection(table, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().size.height, 33);
    std::shared_ptr<platform::ui::Label> headerTitle;
    for (const auto& child : header->subviews())
        if (auto found = std::dynamic_pointer_cast<platform::ui::Label>(child)) headerTitle = found;
    ASSERT_TRUE(headerTitle);
    EXPECT_EQ(headerTitle->text(), "Japanese");

    // How far the row's background starts above the cell, and how much taller than the cell it is.
    struct Row {
        std::int64_t row;
        float top, extra;
    };
    // The first row starts 10 above the cell and is 10 taller, so it ends level with the cell. The
    // middle row fits exactly. The last one starts level and reaches 10 below.
    for (const Row& r : {Row{0, -10, 10}, Row{5, 0, 0}, Row{11, 0, 10}}) {
        SCOPED_TRACE(r.row);
        auto cell = std::dynamic_pointer_cast<SPXPostFontCell>(screen->tableView_cellForRowAtIndexPath(table, IndexPath(0, r.row)));
        ASSERT_TRUE(cell);
        // The height is asked per row, because the last row is taller than the others.
        const float height = *screen->tableView_heightForRowAtIndexPath(table, IndexPath(0, r.row));
        EXPECT_FLOAT_EQ(cell->cellBackgroundView()->frame().origin.y, r.top);
        EXPECT_FLOAT_EQ(cell->cellBackgroundView()->frame().size.height, height + r.extra);
    }
    // A single row is first and last at once: it starts 10 above the cell and is 20 taller, so it
    // reaches 10 beyond both edges.
    auto single = std::make_shared<SPXFontEditTableViewController>(
        std::vector<std::shared_ptr<SPXCamFont>>{makeFont(20, true, {"ja"})}, "Japanese", "Hello", "ja");
    single->loadViewIfNeeded();
    auto only = std::dynamic_pointer_cast<SPXPostFontCell>(single->tableView_cellForRowAtIndexPath(*single->tableView(), IndexPath(0, 0)));
    ASSERT_TRUE(only);
    EXPECT_FLOAT_EQ(only->cellBackgroundView()->frame().origin.y, -10);
    EXPECT_FLOAT_EQ(only->cellBackgroundView()->frame().size.height,
                    *single->tableView_heightForRowAtIndexPath(*single->tableView(), IndexPath(0, 0)) + 20);
}

// The screen does not delete anything itself. It asks, takes the font off its own list and tells
// the delegate, which the recorder stands for here.
TEST_F(PostTextManualTableViewTest, DeletionScreenAsksAndHandsEachFontToItsDelegate) {
    auto one = makeFont(1, true, {"ja"});
    auto two = makeFont(2, true, {"en"});
    auto screen = std::make_shared<SPXFontEditTableViewController>(
        std::vector<std::shared_ptr<SPXCamFont>>{one, two}, "Japanese", "Hello", "ja");
    struct Recorder : SPXFontEditTableViewControllerDelegate {
        std::vector<std::int64_t> deleted;
        void fontEditDeleteFont(const std::shared_ptr<SPXCamFont>& font) override { deleted.push_back(font->fontId); }
    };
    auto recorder = std::make_shared<Recorder>();
    // The recorder is also held by the test, so it stays alive however the screen keeps its
    // delegate.
    screen->setDelegate(recorder);
    screen->loadViewIfNeeded();
    auto& table = *screen->tableView();
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(screen->tableView_titleForHeaderInSection(table, 0), "Japanese");
    // No name in the screen's language: no localised name.
    EXPECT_EQ(SPXFontEditTableViewController::localizedName(two, "ja"), "");
    // A measured height is used as it stands; the last row is 2 points taller; tiny heights get 65.
    SPXFontStateManager::sharedObject()->fontState(1)->setFontHeight(30);
    SPXFontStateManager::sharedObject()->fontState(2)->setFontHeight(1);
    // A height of 30 gives 68, which is 38 more, and 70 when the row is the last.
    EXPECT_EQ(screen->tableView_heightForRowAtIndexPath(table, IndexPath(0, 0)), 68);
    EXPECT_EQ(SPXFontEditTableViewController::rowHeightForFont(one, true), 70);
    // A height of 1 would give 39 and is raised to 65, then the 2 points for the last row are
    // added. The order matters: adding first would give 41, and raising that would end at 65.
    EXPECT_EQ(screen->tableView_heightForRowAtIndexPath(table, IndexPath(0, 1)), 67);

    screen->tapDeleteButton(0);
    // The left button cancels: the delegate hears nothing and both fonts stay listed.
    screen->lastAlert()->tapLeftButton();
    EXPECT_TRUE(recorder->deleted.empty());
    EXPECT_EQ(screen->fontList().size(), 2u);

    screen->tapDeleteButton(0);
    screen->lastAlert()->tapRightButton();
    // The same row number again. The first font has left the list, so the second one has moved up
    // to row 0, and the recorded ids 1 and 2 confirm it.
    screen->tapDeleteButton(0);
    screen->lastAlert()->tapRightButton();
    EXPECT_EQ(recorder->deleted, (std::vector<std::int64_t>{1, 2}));
    // An emptied list has no section at all, so no header is left standing over nothing.
    EXPECT_EQ(table.numberOfSections(), 0);
}

}  // namespace
