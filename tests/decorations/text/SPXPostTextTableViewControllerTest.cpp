// The font picker's list: language sections from the mapping file, the "All" list of installed
// fonts, the history section, and a choice recorded and handed on.
#include "decorations/text/SPXPostTextTableViewController.h"

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/text/SPXPostFontCell.h"
#include "decorations/text/SPXTextInputViewController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "net/SPXReachability.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/SPXFontDownloadViewController.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXStampListErrorView.h"

namespace {

// Each line tries one rule of the mapping reader. For "ja" only JP Gothic and JP Mincho come
// through: the upper-case "JA" counts as "ja", while the heading, the font that is not installed,
// the empty display name, the line of two fields and the blank line add nothing. The Thai pair
// shares one display name on purpose.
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

// Keeps every choice handed on, in order, so a test can check both how many there were and what
// each one carried.
struct Chosen : SPXPostTextTableViewControllerDelegate {
    std::vector<std::tuple<std::string, std::int64_t, std::optional<std::string>>> calls;
    // The name and URL come in by reference, so they are copied into the tuple and can still be
    // read after the choice is over.
    void postTextTableViewController_fontId_fontURL(const std::string& name, std::int64_t id,
                                                    const std::optional<std::string>& url) override {
        calls.emplace_back(name, id, url);
    }
};

// Tests the picker's section building without loading its view. The language setting and the
// shared history outlive a test, so both have to be put back after each one.
class PostTextPickerTest : public ::testing::Test {
protected:
    void TearDown() override {
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        SPXPostTextHistory::resetSharedHistoryForTesting();
    }
    // The order matters here. The language is set before the picker exists, and the installed
    // fonts are listed before the mapping is read, because only installed fonts may enter the
    // sections. The mapping comes from kMapping, so expected rows do not depend on the app's own
    // file. A history has to be filled before this call to show up as a section.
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
    // A new picker is built for each language, so no section of one row can leak into the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        auto picker = pickerIn(row.language);
        std::vector<std::string> titles;
        for (const auto& section : picker->sections()) titles.push_back(section.title);
        EXPECT_EQ(titles, row.titles);
        // In "en" no mapping line matches, so the first section is already "All" and there are no
        // language names to compare.
        if (!row.firstNames.empty()) {
            EXPECT_EQ(picker->sections().front().displayNames, row.firstNames);
        }
        // "All" comes last in every language and shows the installed font names themselves, not
        // display names from the mapping.
        EXPECT_TRUE(picker->sections().back().isAll);
        EXPECT_EQ(picker->sections().back().displayNames, picker->fontNames());
    }
    // The history is empty here, so section 0 is the Thai one. Both its rows read "Thai One", and
    // a row finds its font through that display name, so even row 0, which stems from the Garuda
    // line, gives Kinnari.
    auto picker = pickerIn("th");
    // Of two lines with one display name the later font wins.
    EXPECT_EQ(picker->fontNameOfRow(0, 0), "Kinnari");
    // Three lines that must leave no trace in the mapping: a font that is not installed, a heading
    // that carries the user's language, and a font listed for Arabic only.
    EXPECT_EQ(picker->fontNameMapping().count("Missing"), 0u);
    EXPECT_EQ(picker->fontNameMapping().count("Heading with data"), 0u);
    EXPECT_EQ(picker->fontNameMapping().count("Other language"), 0u);
}

TEST_F(PostTextPickerTest, InstalledFontsAreSortedWithoutCaseAndIncludeTheScriptFont) {
    auto picker = pickerIn("en");
    const auto& names = picker->fontNames();
    ASSERT_FALSE(names.empty());
    // The comparison is a strict "less than", so names that are equal apart from case may stand in
    // either order and still count as sorted.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    for (const char* expected : {"Zapfino", "DejaVuSerif", "NotoSansCJKjp-Regular", "Garuda"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST_F(PostTextPickerTest, AChoiceIsRecordedFirstInTheHistoryAndHandedOnWithItsIdentity) {
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    // The two entries differ in kind: Lobster has an id and a URL, as a downloaded font does,
    // while JP Gothic has id -1 and no URL. The later entry goes to the front, so the list starts
    // as JP Gothic, Lobster.
    history->addFont_englishFont_fontId_fontURL("Lobster", "Lobster-Regular", 9, std::string("http://f/9.otf"));
    history->addFont_englishFont_fontId_fontURL("JP Gothic", "NotoSansCJKjp-Regular", -1, std::nullopt);
    // The picker is made after the history is filled, which is why its first section is the
    // history and the Japanese section moves to index 1.
    auto picker = pickerIn("ja");
    auto chosen = std::make_shared<Chosen>();
    picker->setDelegate(chosen);
    ASSERT_TRUE(picker->sections().front().isHistory);
    EXPECT_EQ(picker->sections().front().displayNames, (std::vector<std::string>{"JP Gothic", "Lobster"}));

    // Row 1 is Lobster. The delegate gets the font's own name "Lobster-Regular" rather than the
    // display name, along with the id and URL the history kept for it.
    picker->selectRow(0, 1);
    ASSERT_EQ(chosen->calls.size(), 1u);
    EXPECT_EQ(chosen->calls[0], std::make_tuple(std::string("Lobster-Regular"), std::int64_t{9},
                                                std::optional<std::string>("http://f/9.otf")));
    // Choosing an entry that is already in the history moves it to the front and does not add a
    // second one: JP Gothic, Lobster becomes Lobster, JP Gothic.
    EXPECT_EQ(history->fontList(), (std::vector<std::string>{"Lobster", "JP Gothic"}));

    picker->selectRow(1, 1);  // "JP Mincho" of the Japanese section
    ASSERT_EQ(chosen->calls.size(), 2u);
    // The display name is turned back into the installed font's name through the mapping. A font
    // from a language section has no download behind it, so its id is -1.
    EXPECT_EQ(std::get<0>(chosen->calls[1]), "NotoSerifCJKjp-Regular");
    EXPECT_EQ(std::get<1>(chosen->calls[1]), -1);
    EXPECT_EQ(history->fontList().front(), "JP Mincho");
    picker->selectRow(9, 0);  // no such section: nothing happens
    EXPECT_EQ(chosen->calls.size(), 2u);
}

// A downloaded font chosen on the history tab is registered when the delegate draws with it, and
// stays registered for the text input screen that renders the stamp later; its id is kept.
struct RegisteredAtChoice : SPXPostTextTableViewControllerDelegate {
    std::vector<bool> registered;
    std::vector<std::int64_t> ids;
    void postTextTableViewController_fontId_fontURL(const std::string& name, std::int64_t id,
                                                    const std::optional<std::string>&) override {
        // Registration is looked up inside the callback, because the picker may give the font back
        // as soon as the call returns. A check made after the choice would miss it.
        registered.push_back(SPXFontManager::checkFontRegisted(name));
        ids.push_back(id);
    }
};

TEST_F(PostTextPickerTest, ADownloadedFontFromTheHistoryIsRegisteredForItsChoice) {
    const std::string url = "http://f/9.otf";
    // The font file is put into the disk store under its URL, so the picker can load it from there
    // without any download. The scope is added before anything is stored in it.
    auto disk = SPXDiskData::sharedDiskData();
    disk->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()),
                                                 platform::foundation::URL::URLWithString(url), std::string("fonts")));
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    // The fixture file's PostScript name.
    history->addFont_englishFont_fontId_fontURL("Lobster", "LobsterTwo-BoldItalic", 9, url);
    auto picker = pickerIn("en");
    auto chosen = std::make_shared<RegisteredAtChoice>();
    picker->setDelegate(chosen);
    ASSERT_TRUE(picker->sections().front().isHistory);
    ASSERT_EQ(picker->sections().front().displayNames, std::vector<std::string>{"Lobster"});
    // If the font were registered already, the check after the choice would pass without the
    // picker having done anything.
    ASSERT_FALSE(SPXFontManager::checkFontRegisted(std::string("LobsterTwo-BoldItalic")));

    // No view is loaded and no row was filled, so the choice itself has to register the font
    // before it calls the delegate.
    picker->selectRow(0, 0);
    ASSERT_EQ(chosen->registered.size(), 1u);
    EXPECT_TRUE(chosen->registered[0]) << "the history's downloaded font was not registered for the stamp";
    EXPECT_EQ(chosen->ids[0], 9);
    // The choice records the font in the history again. The id is kept under the font name with
    // "_fontId" added, and it has to survive that second recording.
    EXPECT_EQ(history->fontMapList().at("LobsterTwo-BoldItalic_fontId").integerValue(), 9) << "the history lost the id";
    // Not the text input screen: the font is given back after the choice.
    EXPECT_FALSE(SPXFontManager::checkFontRegisted(std::string("LobsterTwo-BoldItalic")));
    // The fixture's TearDown resets the language and the history but not the disk store, so a test
    // that stores a font file resets the store itself.
    SPXDiskData::resetForTesting();
}

// A history font whose row registered it, chosen: the choice takes the registration over. The
// text menu's font change gives it back after drawing; the text input screen keeps it, also after
// the picker has left the screen.
TEST_F(PostTextPickerTest, AHistoryFontRegisteredByItsRowPassesToTheChoice) {
    const std::string url = "http://f/9.otf", name = "LobsterTwo-BoldItalic";
    const auto fileURL = platform::foundation::URL::URLWithString(url);
    auto disk = SPXDiskData::sharedDiskData();
    disk->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), fileURL,
                                                 std::string("fonts")));
    SPXSettings::setUserLanguage_isSync(std::string("en"), false);
    // The recorder stands for the text menu, which needs the font just while it draws. The real
    // text input screen needs it for longer, and the picker has to treat the two differently.
    auto chosen = std::make_shared<RegisteredAtChoice>();
    auto input = SPXTextInputViewController::create();
    struct Case {
        const char* delegate;
        std::shared_ptr<SPXPostTextTableViewControllerDelegate> receiver;
        bool keptAfterLeaving;
    };
    // Both passes use the same font and the same steps, so the delegate alone accounts for the
    // different end state.
    for (const Case& c : {Case{"the text menu", chosen, false}, Case{"the text input screen", input, true}}) {
        SCOPED_TRACE(c.delegate);
        auto history = SPXPostTextHistory::sharedHistory();
        history->setUserHash("snapora");
        history->addFont_englishFont_fontId_fontURL("Lobster", name, 9, url);
        // Each pass has to start with the font unregistered, or the check on the row below would
        // prove nothing. The clean-up at the end of the loop makes this hold for a following pass.
        ASSERT_FALSE(SPXFontManager::checkFontRegisted(name));
        auto picker = SPXPostTextTableViewController::create();
        picker->setDelegate(c.receiver);
        picker->loadViewIfNeeded();
        auto& table = *picker->historyTableView();
        // Asking the data source for the cell fills the row directly, with no window or layout,
        // and filling it is what registers the font.
        table.dataSource()->tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath(0, 0));
        EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the row did not register its font";
        // From here the registration belongs to the choice and no longer to the row, so what the
        // picker does on leaving must not count it as the row's.
        picker->tableView_didSelectRowAtIndexPath(table, platform::ui::IndexPath(0, 0));
        // There is no window to send this callback, so it is called by hand. Dropping the picker
        // next covers its destruction too, the other point at which a row's font could be given
        // back.
        picker->viewDidDisappear(false);
        picker.reset();
        EXPECT_EQ(SPXFontManager::checkFontRegisted(name), c.keptAfterLeaving);
        // The text input screen keeps the font by design, so the test unregisters it here.
        if (SPXFontManager::checkFontRegisted(name)) SPXFontManager::unregistFontWithURL(fileURL);
        SPXPostTextHistory::resetSharedHistoryForTesting();
    }
    // The recorder was the delegate in the first pass only, so it holds exactly one entry.
    ASSERT_EQ(chosen->registered.size(), 1u);
    EXPECT_TRUE(chosen->registered[0]) << "the font was not registered when the text menu drew with it";
    SPXDiskData::resetForTesting();
}

// A history row registers its downloaded font for its sample. The label draws the sample when the
// screen is drawn, after the row was filled, so the font stays registered while the picker shows
// and is given back when the picker leaves the screen. A font registered before (the stamp's font,
// a fresh choice) is not the row's to give back: it stays registered through fills and leaving.
TEST_F(PostTextPickerTest, AHistoryRowDrawsItsSampleInItsDownloadedFontAndGivesBackOnlyWhatItRegistered) {
    const std::string url = "http://f/9.otf", name = "LobsterTwo-BoldItalic";
    const auto fileURL = platform::foundation::URL::URLWithString(url);
    auto disk = SPXDiskData::sharedDiskData();
    disk->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), fileURL,
                                                 std::string("fonts")));
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    history->addFont_englishFont_fontId_fontURL("Lobster", name, 9, url);
    SPXSettings::setUserLanguage_isSync(std::string("en"), false);
    // Opens a picker with its view loaded. The sample text is set first, so the rows have it when
    // they are filled.
    const auto open = [] {
        auto picker = SPXPostTextTableViewController::create();
        picker->setTextInput("Snapora");
        picker->loadViewIfNeeded();
        return picker;
    };
    // Fills the first history row again on each call and returns its sample label, or null if the
    // cell is of another type. Each call therefore gives the picker a fresh chance to register the
    // font.
    const auto sampleOfRow = [](SPXPostTextTableViewController& picker) {
        auto& table = *picker.historyTableView();
        auto cell = std::dynamic_pointer_cast<SPXPostFontCell>(
            table.dataSource()->tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath(0, 0)));
        return cell ? cell->textInputLabel() : nullptr;
    };
    // Draws the label offscreen, so two samples can be compared by their pixels. It does not mark
    // the label for redrawing; a caller that has changed the registration has to do that first.
    const auto draw = [](platform::ui::Label& label) {
        auto context = platform::graphics::BitmapContext::createImageContext(label.bounds().size, false, 1);
        label.layer()->renderInContext(*context);
        return context->makeImage();
    };
    // The sizes are compared first, which also keeps memcmp from reading past the end of the
    // smaller image.
    const auto same = [](const platform::graphics::Bitmap& a, const platform::graphics::Bitmap& b) {
        return a.dataSize() == b.dataSize() && std::memcmp(a.data(), b.data(), a.dataSize()) == 0;
    };
    ASSERT_FALSE(SPXFontManager::checkFontRegisted(name));

    {
        // Not registered: the row registers it, and the sample, drawn after the fill, is in it.
        auto picker = open();
        auto label = sampleOfRow(*picker);
        ASSERT_TRUE(label);
        ASSERT_TRUE(label->font());
        EXPECT_EQ(label->font()->fontName(), name);
        // This image is taken before the test touches the registration, so it shows what the
        // picker alone achieved.
        const auto drawn = draw(*label);
        EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the font went before the sample was drawn";
        // The reference image needs the font registered even if the picker has already let it go.
        // The second half runs only when the first is false, so a font that is still held is not
        // loaded twice.
        const bool held = SPXFontManager::checkFontRegisted(name) || SPXFontManager::loadFontWithURL(fileURL);
        ASSERT_TRUE(held);
        // A change of registration does not change the label, so without this mark it could show
        // its earlier drawing again.
        label->setNeedsDisplay();
        const auto inFont = draw(*label);
        // The font is taken away behind the picker's back, to get an image of the fallback font
        // for comparison.
        SPXFontManager::unregistFontWithURL(fileURL);
        label->setNeedsDisplay();
        const auto fallback = draw(*label);
        // If the two reference images were equal, the comparison that follows would pass for any
        // font.
        ASSERT_FALSE(same(*inFont, *fallback)) << "the fixture font draws like the fallback font";
        EXPECT_TRUE(same(*drawn, *inFont)) << "the sample was drawn in the fallback font";

        // Filled again and off the screen: what the row registered is given back.
        label = sampleOfRow(*picker);
        // The font was unregistered by the test above, so finding it registered now shows that a
        // new fill registers it again.
        ASSERT_TRUE(SPXFontManager::checkFontRegisted(name));
        picker->viewDidDisappear(false);
        EXPECT_FALSE(SPXFontManager::checkFontRegisted(name)) << "the picker kept the font its row registered";
        // Fills the row once more after the picker has left the screen. No further disappearance
        // follows, so the font has to be given back when the picker is destroyed at the end of
        // this block.
        sampleOfRow(*picker);
    }
    EXPECT_FALSE(SPXFontManager::checkFontRegisted(name)) << "a picker that went kept the font its row registered";

    {
        // Registered before: it stays so, fill after fill and after the picker left.
        ASSERT_TRUE(SPXFontManager::loadFontWithURL(fileURL));
        auto picker = open();
        // Two fills, because on the second one the picker must still not take the font for its own
        // just because it finds it registered.
        for (int fill = 0; fill < 2; ++fill) {
            auto label = sampleOfRow(*picker);
            ASSERT_TRUE(label && label->font());
            EXPECT_EQ(label->font()->fontName(), name) << "fill " << fill << " drew the sample in the fallback font";
        }
        picker->viewDidDisappear(false);
        EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the picker unregistered a font it did not register";
    }
    // The picker is destroyed by now, so this checks its destruction as well as its leaving the
    // screen.
    EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "a picker that went unregistered a font it did not register";
    // The test registered this font itself, so the test also has to give it back.
    SPXFontManager::unregistFontWithURL(fileURL);
    SPXDiskData::resetForTesting();
}

}  // namespace

namespace {

using platform::dispatch::RunLoop;
using platform::foundation::Error;
using snapora::testing::TestContentServer;

// Several errors share one kind: server codes 1000 and 1003 both give 2, and server code 1005
// gives 1 just as the URL error 404 does. In the URL error domain the code still matters, since
// -1009, the system's code for no internet connection, gives 0.
TEST(PostTextPickerErrors, FailedCataloguesShowTheirListErrorKinds) {
    struct Row {
        Error error;
        std::int32_t type;
    } rows[] = {
        {Error("NSURLErrorDomain", -1009), 0}, {Error(SPXServerAPIDomain, 1000), 2}, {Error(SPXServerAPIDomain, 1001), 4},
        {Error(SPXServerAPIDomain, 1002), 5},  {Error(SPXServerAPIDomain, 1003), 2}, {Error(SPXServerAPIDomain, 1004), 8},
        {Error(SPXServerAPIDomain, 1005), 1},  {Error("NSURLErrorDomain", 404), 1},
    };
    for (const Row& row : rows) {
        // The codes differ from row to row, so the code alone tells which row failed.
        SCOPED_TRACE(row.error.code);
        EXPECT_EQ(SPXPostTextTableViewController::listErrorTypeForError(row.error), row.type);
    }
}

// Runs the download tab against a local content server. A test sets the server's answer before it
// opens the tab, and then has to run the main run loop for the answer to arrive.
class PostTextPickerDownloadTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXSettings::setUserLanguage_isSync("ja", false);
    }
    // The client, the language and the history are shared by the whole process. The server is a
    // member of the fixture, so it is still there while the client is being reset.
    void TearDown() override {
        SPXClient::resetForTesting();
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        SPXPostTextHistory::resetSharedHistoryForTesting();
    }
    // Returns as soon as the tab is switched, while the catalogue is still on its way. A caller
    // can therefore look at the loading state, or wait for the result.
    std::shared_ptr<SPXPostTextTableViewController> openDownloadTab() {
        auto picker = SPXPostTextTableViewController::create();
        picker->setDelegate(chosen_);
        picker->loadViewIfNeeded();
        picker->tabChanged(SPXPostTextTableViewController::kDownloadTab);
        return picker;
    }
    TestContentServer server_;
    std::shared_ptr<Chosen> chosen_ = std::make_shared<Chosen>();
};

TEST_F(PostTextPickerDownloadTabTest, TheServerCatalogueFillsTheTabAndAFinishedDownloadCanBeChosen) {
    // The font carries names in two languages, and its date lies far ahead so that it still counts
    // as downloadable when the test runs.
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[
        {"id":3,"fileName":"Round","fontFormatType":"OTF","systemFontName":"Round-Regular",
         "downloadableDate":"2099-01-01T00:00:00+0900","details":[{"language":"ja","name":"丸"},{"language":"en","name":"Round"}]}]}})");
    auto picker = openDownloadTab();
    auto table = picker->fontManualTableView();
    ASSERT_TRUE(table);
    // The download tab has a table of its own, so the picker's other table has to be out of the
    // way.
    EXPECT_TRUE(picker->tableView()->isHidden());
    // The wait ends as soon as the condition holds; the limit only keeps a missing answer from
    // hanging the test.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !table->sectionFontList().empty(); }, snapora::testing::kHangLimit));
    // Downloadable in Japanese and in all languages.
    EXPECT_EQ(table->sectionLangCodeList(), (std::vector<std::string>{"ja", "en"}));
    EXPECT_FALSE(picker->isEmptyViewShown());
    EXPECT_TRUE(picker->textListErrorView()->isHidden());

    // Nothing is downloaded here. The notification that reports a finished download is posted by
    // hand, with the catalogue's id 3 so that the table can find the font, and status 2 marks it
    // as downloaded.
    platform::foundation::NotificationCenter::defaultCenter().post(
        FontDownloadStatusChangedNotification, nullptr,
        platform::foundation::Dictionary{{"resId", platform::foundation::Value(std::int64_t{3})},
                                         {"status", platform::foundation::Value(std::int64_t{2})}});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return table->sectionFontList()[0].front()->isDownloaded; }, snapora::testing::kHangLimit));
    // One font stands in both sections, so a single notification changes both headings. The
    // section with the code "en" is the one titled "ALL".
    EXPECT_EQ(table->sectionKey(0), "Japanese(Downloaded)");
    EXPECT_EQ(table->sectionKey(1), "ALL(Downloaded)");
    EXPECT_EQ(table->recentDownloadedList(), (std::vector<std::int64_t>{3}));

    table->tableView_didSelectRowAtIndexPath(*table, platform::ui::IndexPath(0, 0));
    ASSERT_EQ(chosen_->calls.size(), 1u);
    EXPECT_EQ(std::get<1>(chosen_->calls[0]), 3);
    // The file's address is built from the catalogue entry: id 3, file name "Round" and type "OTF"
    // give "/font/3/3_Round.otf", with the id used twice and the type in lower case.
    EXPECT_TRUE(std::get<2>(chosen_->calls[0]).value_or("").ends_with("/font/3/3_Round.otf"));

    // Leaving the tab ends the recent-download highlight.
    picker->tabChanged(1);
    EXPECT_FALSE(picker->tableView()->isHidden());
    EXPECT_TRUE(table->recentDownloadedList().empty());
}

// A downloaded font whose row on the download tab registered it, chosen for the text input
// screen: the choice takes the registration over, so the picker leaving the screen does not take
// the font from the screen that renders the stamp later.
TEST_F(PostTextPickerDownloadTabTest, AFontRegisteredByItsRowStaysRegisteredForTheTextInputScreen) {
    // The system font name has to equal the PostScript name inside the fixture file, because
    // registration is looked up by that name.
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[
        {"id":3,"fileName":"Lobster","fontFormatType":"OTF","systemFontName":"LobsterTwo-BoldItalic",
         "downloadableDate":"2099-01-01T00:00:00+0900","details":[{"language":"ja","name":"Lobster"}]}]}})");
    const std::string name = "LobsterTwo-BoldItalic";  // the fixture file's PostScript name
    auto input = SPXTextInputViewController::create();
    auto picker = SPXPostTextTableViewController::create();
    picker->setDelegate(input);
    picker->loadViewIfNeeded();
    picker->tabChanged(SPXPostTextTableViewController::kDownloadTab);
    auto table = picker->fontManualTableView();
    ASSERT_TRUE(table);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !table->sectionFontList().empty(); }, snapora::testing::kHangLimit));
    auto font = table->sectionFontList()[0].front();
    auto disk = SPXDiskData::sharedDiskData();
    disk->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    // The file is stored under the address the catalogue font itself gives, since that is where
    // the row looks for it. It has to be there before the row is filled.
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), font->fontURL(),
                                                 std::string("fonts")));
    platform::foundation::NotificationCenter::defaultCenter().post(
        FontDownloadStatusChangedNotification, nullptr,
        platform::foundation::Dictionary{{"resId", platform::foundation::Value(std::int64_t{3})},
                                         {"status", platform::foundation::Value(std::int64_t{2})}});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return table->sectionFontList()[0].front()->isDownloaded; }, snapora::testing::kHangLimit));
    // Being marked as downloaded does not register the font; that is left to the row.
    ASSERT_FALSE(SPXFontManager::checkFontRegisted(name));

    // Fills the row without a window, as a table does when the row comes into view.
    table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath(0, 0));
    EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the row did not register its font";
    table->tableView_didSelectRowAtIndexPath(*table, platform::ui::IndexPath(0, 0));
    picker->viewDidDisappear(false);
    // The picker leaves the screen and is then destroyed, so neither way of cleaning up may take
    // the font.
    picker.reset();
    EXPECT_TRUE(SPXFontManager::checkFontRegisted(name)) << "the picker took the chosen font from the text input screen";
    // The text input screen still holds the font at this point, so the test gives it back for the
    // tests that follow.
    SPXFontManager::unregistFont(font);
    SPXDiskData::resetForTesting();
}

// The download tab's section menu opens the deletion screen over the picker and Back returns:
// the rows in view draw their samples in their own font on the tab, on the deletion screen and on
// the tab again. Each sample as shown is compared with the same label drawn with the font
// registered and with it not.
TEST_F(PostTextPickerDownloadTabTest, FontSamplesKeepTheirFontOnTheDeletionScreenAndAfterIt) {
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[
        {"id":3,"fileName":"Lobster","fontFormatType":"OTF","systemFontName":"LobsterTwo-BoldItalic",
         "downloadableDate":"2099-01-01T00:00:00+0900","details":[{"language":"ja","name":"Lobster"}]}]}})");
    const std::string name = "LobsterTwo-BoldItalic";  // the fixture file's PostScript name
    auto picker = SPXPostTextTableViewController::create();
    picker->setDelegate(chosen_);
    picker->setTextInput("Snapora");
    // A real navigation controller in a visible window is needed here, because pushing and popping
    // the deletion screen is what makes the picker disappear and appear again.
    auto navigation = platform::ui::NavigationController::initWithRootViewController(picker);
    auto window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Gives the window time to show the picker before the tab is changed.
    RunLoop::main().runFor(0.1);
    picker->tabChanged(SPXPostTextTableViewController::kDownloadTab);
    auto table = picker->fontManualTableView();
    ASSERT_TRUE(table);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !table->sectionFontList().empty(); }, snapora::testing::kHangLimit));
    auto font = table->sectionFontList()[0].front();
    auto disk = SPXDiskData::sharedDiskData();
    disk->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), font->fontURL(),
                                                 std::string("fonts")));
    platform::foundation::NotificationCenter::defaultCenter().post(
        FontDownloadStatusChangedNotification, nullptr,
        platform::foundation::Dictionary{{"resId", platform::foundation::Value(std::int64_t{3})},
                                         {"status", platform::foundation::Value(std::int64_t{2})}});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return table->sectionFontList()[0].front()->isDownloaded; }, snapora::testing::kHangLimit));
    // Builds the rows anew now that the font is downloaded and its file is stored. The checks
    // below look at rows in view, which exist only after a layout.
    table->reloadData();
    table->layoutIfNeeded();

    const auto draw = [](platform::ui::Label& label) {
        // The registration changes between calls while the label stays the same, so each drawing
        // is forced to be a new one.
        label.setNeedsDisplay();
        auto context = platform::graphics::BitmapContext::createImageContext(label.bounds().size, false, 1);
        label.layer()->renderInContext(*context);
        return context->makeImage();
    };
    const auto same = [](const platform::graphics::Bitmap& a, const platform::graphics::Bitmap& b) {
        return a.dataSize() == b.dataSize() && std::memcmp(a.data(), b.data(), a.dataSize()) == 0;
    };
    // The shown row's sample drawn as it stands; then (restoring the registration) in the font
    // and in the fallback font, which must differ for the comparison to mean anything.
    const auto expectDrawnInItsFont = [&](platform::ui::TableView& list, const char* moment) {
        // A failed ASSERT in this lambda leaves the lambda and not the test. The trace names the
        // moment, as the same checks run three times.
        SCOPED_TRACE(moment);
        // Takes the cell the table is already showing. Filling a new one through the data source
        // could register the font again and so hide that it had been lost.
        auto row = std::dynamic_pointer_cast<SPXPostFontCell>(list.cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
        ASSERT_TRUE(row) << "no row in view";
        auto& label = *row->textInputLabel();
        ASSERT_TRUE(label.font());
        EXPECT_EQ(label.font()->fontName(), name);
        // Read before anything is drawn or loaded, because the steps below change the registration
        // themselves.
        const bool registered = SPXFontManager::checkFontRegisted(name);
        const auto shown = draw(label);
        // Loads the font only if it is missing, so that the reference image is right even when the
        // picker has lost the font.
        if (!registered) { ASSERT_TRUE(SPXFontManager::loadFont(font)); }
        const auto inFont = draw(label);
        SPXFontManager::unregistFont(font);
        const auto fallback = draw(label);
        // Puts the registration back as it was found. Otherwise the next check would judge what
        // this helper did and not what the screens did.
        if (registered) { ASSERT_TRUE(SPXFontManager::loadFont(font)); }
        ASSERT_FALSE(same(*inFont, *fallback)) << "the fixture font draws like the fallback font";
        EXPECT_TRUE(registered) << "the font is not registered while its row is shown";
        EXPECT_TRUE(same(*shown, *inFont)) << "the sample is drawn in the fallback font";
    };
    expectDrawnInItsFont(*table, "the download tab");

    // Edit from the downloaded section's menu pushes the deletion screen over the picker.
    table->didSelectRow_atIndex_withKey(nullptr, 0, 0);
    auto screen = table->editScreen();
    ASSERT_TRUE(screen);
    // The push's slide ends, the picker's disappearance with it.
    ASSERT_TRUE(snapora::testing::runUntil([&] {
        return navigation->topViewController() == screen && screen->isViewLoaded() && !navigation->isInTransition();
    }));
    // The deletion screen has its own table, whose rows must be laid out before one can be found
    // in view.
    screen->tableView()->layoutIfNeeded();
    expectDrawnInItsFont(*screen->tableView(), "the deletion screen");

    screen->tapBackButton();
    ASSERT_TRUE(snapora::testing::runUntil([&] { return navigation->topViewController() == picker && !navigation->isInTransition(); }));
    // No reload comes before this check: the rows that were in view before the push have to have
    // their font again by themselves.
    expectDrawnInItsFont(*table, "the download tab after Back");

    // Leaving for good gives the font back.
    window->setRootViewController(nullptr);
    // Called by hand so that the picker is told it has left, whatever the removal from the window
    // has already sent.
    picker->viewDidDisappear(false);
    EXPECT_FALSE(SPXFontManager::checkFontRegisted(name)) << "the rows kept their font after the picker left";
    // Runs only if the check above failed, so one failure does not carry a registered font into
    // later tests.
    if (SPXFontManager::checkFontRegisted(name)) SPXFontManager::unregistFont(font);
    SPXPostTextTableViewController::resetTablePosition();  // the next picker opens on its default tab
    SPXDiskData::resetForTesting();
}

TEST_F(PostTextPickerDownloadTabTest, AFailedRequestWithoutACacheShowsTheErrorView) {
    // The answer holds both an empty font list and an error code. The error has to win: the tab
    // shows the error view and does not treat the answer as an empty catalogue.
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[]},"error":{"code":1004}})");
    auto picker = openDownloadTab();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !picker->textListErrorView()->isHidden(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(picker->fontManualTableView()->sectionFontList().empty());
}

// The first request fails and leaves the error view up, so fonts that appear later can only come
// from a second request.
TEST_F(PostTextPickerDownloadTabTest, LosingTheNetworkRequestsTheCatalogueAgain) {
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[]},"error":{"code":1004}})");
    auto picker = openDownloadTab();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !picker->textListErrorView()->isHidden(); }, snapora::testing::kHangLimit));
    // The good answer is in place before the notification is posted, so the repeated request finds
    // it.
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[
        {"id":3,"fileName":"Round","fontFormatType":"OTF","systemFontName":"Round-Regular",
         "downloadableDate":"2099-01-01T00:00:00+0900","details":[{"language":"en","name":"Round"}]}]}})");
    // The test depends on reachability reporting no connection, so that the notification below is
    // taken as the loss of the network.
    ASSERT_FALSE(SPXReachability::sharedSPXReachability()->m_connect());
    platform::foundation::NotificationCenter::defaultCenter().post(kSPXReachabilityChangedNotification, nullptr, {});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !picker->fontManualTableView()->sectionFontList().empty(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(picker->textListErrorView()->isHidden());
}

// The download tab covers the table with the loading cover and its spinner until the catalogue
// answers; an empty catalogue shows the empty view on that tab only. Coming back from the
// background asks for the catalogue again (a new one fills the tab); going there saves the new mark.
TEST_F(PostTextPickerDownloadTabTest, TheTabShowsItsLoadingCoverThenTheEmptyView) {
    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[]}})");
    auto picker = openDownloadTab();
    ASSERT_TRUE(picker->indicatorView());
    // The run loop has not run since the tab was opened, so the cover is checked before the answer
    // can be handled.
    EXPECT_FALSE(picker->indicatorView()->isHidden()) << "no cover while the catalogue is asked for";
    EXPECT_TRUE(picker->activityIndicator()->isAnimating());
    EXPECT_EQ(picker->indicatorView()->backgroundColor(), platform::graphics::Color::rgbHex(0xF3F3F3));
    // The cover goes away once the catalogue has been handled, so from here on the tab shows its
    // final state for an empty list.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return picker->indicatorView()->isHidden(); }, snapora::testing::kHangLimit));
    EXPECT_FALSE(picker->activityIndicator()->isAnimating());
    ASSERT_TRUE(picker->categoryEmptyView());
    EXPECT_FALSE(picker->categoryEmptyView()->isHidden()) << "an empty catalogue shows no empty view";
    EXPECT_EQ(picker->categoryEmptyView()->messageLabel()->text(), SPXLocalizedString("No available fonts"));
    // The empty view belongs to the download tab alone. The tab is left and entered again without
    // running the loop, so the view has to follow the tab change at once.
    picker->tabChanged(1);
    EXPECT_TRUE(picker->categoryEmptyView()->isHidden());
    EXPECT_TRUE(picker->indicatorView()->isHidden());
    picker->tabChanged(SPXPostTextTableViewController::kDownloadTab);
    EXPECT_FALSE(picker->categoryEmptyView()->isHidden());

    int marks = 0;
    // The name has to match the posted one letter for letter, with its odd spelling. The count is
    // read right after the post, so the picker has to send this notification while it handles the
    // background one.
    auto observer = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "kNewMarkHideNofitication", nullptr, [&](const platform::foundation::Notification&) { ++marks; });
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(marks, 1) << "entering the background did not update the new mark";

    server_->setContent("/font/v2/overview", R"({"result":{"fonts":[
        {"id":3,"fileName":"Round","fontFormatType":"OTF","systemFontName":"Round-Regular",
         "downloadableDate":"2099-01-01T00:00:00+0900","details":[{"language":"en","name":"Round"}]}]}})");
    // The tab is not changed here, so the return to the foreground alone has to bring the new
    // catalogue in and replace the empty view.
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !picker->fontManualTableView()->sectionFontList().empty(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(picker->categoryEmptyView()->isHidden());
    EXPECT_TRUE(picker->indicatorView()->isHidden());
}

// Folding, the history's section menu, the long-press deletion and the title's scroll, on a
// loaded picker in Japanese with two history fonts.
class PostTextPickerFoldingTest : public ::testing::Test {
protected:
    // The later font comes first in the list, so row 0 is JP Gothic and row 1 is DejaVuSerif. The
    // folding state is shared like the history, and it is reset here as well so that each test
    // starts unfolded.
    void SetUp() override {
        SPXTextSectionStateManager::resetSharedObjectForTesting();
        auto history = SPXPostTextHistory::sharedHistory();
        history->setUserHash("snapora");
        history->addFont_englishFont_fontId_fontURL("DejaVuSerif", "DejaVuSerif", -1, std::nullopt);
        history->addFont_englishFont_fontId_fontURL("JP Gothic", "NotoSansCJKjp-Regular", -1, std::nullopt);
    }
    void TearDown() override {
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        SPXPostTextHistory::resetSharedHistoryForTesting();
        SPXTextSectionStateManager::resetSharedObjectForTesting();
    }
    // Unlike pickerIn, this loads the view and lets the picker set itself up. kMapping plays no
    // part, so the tests read the number of font rows and do not assume it.
    std::shared_ptr<SPXPostTextTableViewController> open(const std::string& language) {
        SPXSettings::setUserLanguage_isSync(language, false);
        auto picker = SPXPostTextTableViewController::create();
        picker->setDelegate(chosen_);
        picker->loadViewIfNeeded();
        return picker;
    }
    // Asks the data source directly, so a fold shows in the count at once, without a layout.
    static std::int64_t rows(platform::ui::TableView& table, std::int64_t section) {
        return table.dataSource()->tableView_numberOfRowsInSection(table, section);
    }
    std::shared_ptr<Chosen> chosen_ = std::make_shared<Chosen>();
};

TEST_F(PostTextPickerFoldingTest, SectionsWithHeadersFoldToTheirFirstRow) {
    auto picker = open("ja");
    auto& history = *picker->historyTableView();
    auto& fonts = *picker->fontTableView();
    ASSERT_EQ(picker->tabIndex(), 0);
    ASSERT_EQ(rows(history, 0), 2);
    const auto fontRows = rows(fonts, 0);
    // With a single row, folding to the first row would change nothing and the checks below would
    // prove nothing.
    ASSERT_GT(fontRows, 1);

    // tapSection takes only a section number and acts on the table of the current tab, which is
    // the history here.
    picker->tapSection(0);
    EXPECT_EQ(rows(history, 0), 1);
    EXPECT_TRUE(picker->isSectionFolded(history, 0));
    auto cell = std::dynamic_pointer_cast<SPXPostFontCell>(
        history.dataSource()->tableView_cellForRowAtIndexPath(history, platform::ui::IndexPath(0, 0)));
    ASSERT_TRUE(cell);
    // A folded section's one row wears a cover button and a fade, which show that more rows lie
    // beneath.
    EXPECT_FALSE(cell->coverButton()->isHidden());
    EXPECT_FALSE(cell->fadeImageView()->isHidden());
    // The folded row's cover unfolds it.
    cell->coverButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(rows(history, 0), 2);

    // The font list's sections fold by their own titles; the history's state is not theirs.
    picker->tabChanged(1);
    picker->tapSection(0);
    EXPECT_EQ(rows(fonts, 0), 1);
    // Folding one section leaves its neighbour alone: "All" still has a row for each installed
    // font.
    EXPECT_EQ(rows(fonts, 1), static_cast<std::int64_t>(picker->fontNames().size()));
    EXPECT_FALSE(picker->isSectionFolded(history, 0));
    ASSERT_TRUE(fonts.delegate()->tableView_viewForHeaderInSection(fonts, 0));

    // A font list of one section has no header and does not fold.
    auto english = open("en");
    auto& single = *english->fontTableView();
    english->tabChanged(1);
    // In English the font table has one section, so the count before the tap is the whole list and
    // must be the same after it.
    const auto all = rows(single, 0);
    english->tapSection(0);
    EXPECT_EQ(rows(single, 0), all);
    EXPECT_FALSE(single.delegate()->tableView_viewForHeaderInSection(single, 0));
}

TEST_F(PostTextPickerFoldingTest, ALongPressedHistoryRowIsDeletedOnlyWhenConfirmed) {
    auto picker = open("ja");
    auto& history = *picker->historyTableView();
    // Row 1 is filled to see that history cells carry the long-press recognizer. The press itself
    // is not played; the tests below call what it leads to.
    auto cell = history.dataSource()->tableView_cellForRowAtIndexPath(history, platform::ui::IndexPath(0, 1));
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->gestureRecognizers().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(cell->gestureRecognizers().front()));

    picker->confirmDeleteHistoryRow(1);
    ASSERT_TRUE(picker->lastAlert());
    // The left button cancels, so both fonts have to stay.
    picker->lastAlert()->tapLeftButton();
    EXPECT_EQ(SPXPostTextHistory::sharedHistory()->fontList().size(), 2u);

    picker->confirmDeleteHistoryRow(1);
    // The right button confirms. Row 1 is DejaVuSerif, so JP Gothic is left, and the table has to
    // agree with the shared history right away.
    picker->lastAlert()->tapRightButton();
    EXPECT_EQ(SPXPostTextHistory::sharedHistory()->fontList(), (std::vector<std::string>{"JP Gothic"}));
    EXPECT_EQ(rows(history, 0), 1);
    // A row past the end asks nothing.
    auto before = picker->lastAlert();
    picker->confirmDeleteHistoryRow(5);
    // The last alert is still the same object, which shows that no new one was put up for row 5.
    EXPECT_EQ(picker->lastAlert(), before);
}

TEST_F(PostTextPickerFoldingTest, TheHistoryMenuClearsTheHistoryAfterConfirmation) {
    auto picker = open("ja");
    auto& history = *picker->historyTableView();
    auto menu = picker->sectionMenuView();
    ASSERT_TRUE(menu);
    // The menu starts hidden and opens for the history's header. It is opened anew before each way
    // of closing it is tried.
    picker->tapSectionMenu(0);
    EXPECT_FALSE(menu->isHidden());
    // A header tap with the menu open only closes the menu.
    picker->tapSection(0);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(picker->isSectionFolded(history, 0));
    // So do a touch on the screen itself and the start of a drag.
    picker->tapSectionMenu(0);
    picker->touchesBegan_withEvent({}, nullptr);
    EXPECT_TRUE(menu->isHidden());
    picker->tapSectionMenu(0);
    // Calls the scroll delegate as the table does when a drag begins, so no touches have to be
    // played.
    history.delegate()->scrollViewWillBeginDragging(history);
    EXPECT_TRUE(menu->isHidden());

    picker->tapSectionMenu(0);
    // Choosing the menu's first row does not clear anything yet. The menu closes, and an alert
    // asks first.
    menu->delegate()->didSelectRow_atIndex_withKey(menu.get(), 0, 0);
    EXPECT_TRUE(menu->isHidden());
    ASSERT_TRUE(picker->lastAlert());
    picker->lastAlert()->tapRightButton();
    EXPECT_TRUE(SPXPostTextHistory::sharedHistory()->fontList().empty());
    // An empty history has no section at all, not a section without rows. The -1 keeps a data
    // source that gives no number from passing as zero.
    EXPECT_EQ(history.dataSource()->numberOfSectionsInTableView(history).value_or(-1), 0);
}

TEST_F(PostTextPickerFoldingTest, TheTitleScrollsTheCurrentTableToItsTop) {
    auto picker = open("en");
    picker->tabChanged(1);
    auto table = picker->fontTableView();
    // The layout gives the table its content height; without it there may be nothing to scroll,
    // and the offset of 400 might not hold.
    table->layoutIfNeeded();
    table->setContentOffset(platform::graphics::Point(0, 400));
    ASSERT_FLOAT_EQ(table->contentOffset().y, 400);
    ASSERT_TRUE(picker->titleButton());
    // Tab 1 is current, so the title has to scroll the font table. The top is the negative of the
    // top inset: with an inset of 20 the offset ends at -20, not at 0.
    picker->titleButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // The scroll to the top animates, and its last frame lands exactly on the top.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return table->contentOffset().y == -table->contentInset().top; },
                                         snapora::testing::kHangLimit))
        << table->contentOffset().y;
}

}  // namespace
