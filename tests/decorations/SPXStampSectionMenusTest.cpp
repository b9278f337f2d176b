// The picker's pack menus against a recording picker: which menu a pack gets, toggling and moving
// it between packs, the row dispatch of each menu, deletion only after the confirmation (category
// and history tabs) and fold / unfold in the pack state store.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXStampSectionMenus.h"

using platform::graphics::Rect;

namespace {

using Menus = SPXStampSectionMenus;

// Every call that would change the picker appends one text to calls, so a test can compare the
// complete sequence and an extra, lost or reordered call fails it. The lookups answer from the
// maps and leave no entry.
class RecordingPicker : public SPXStampSectionMenusHost {
public:
    std::shared_ptr<platform::ui::ViewController> controller = std::make_shared<platform::ui::ViewController>();
    // Tests switch this to 0 for the history tab; the start value 1 keeps them on a tab whose
    // sections are packs.
    std::int64_t tab = 1;
    std::map<std::int64_t, std::shared_ptr<SPXCamStampSection>> packs;  // by table section
    std::map<std::int64_t, std::int64_t> historyIds;                    // table section -> section id
    std::vector<std::string> calls;

    std::shared_ptr<platform::ui::ViewController> sectionMenuViewController() override { return controller; }
    std::int64_t tabIndex() override { return tab; }
    // Gives null for a table section that was not added, while didSelectSection reads the pack's
    // id without a check and so needs a real pack.
    std::shared_ptr<SPXCamStampSection> getStampSection(std::int64_t section) override {
        auto it = packs.find(section);
        return it == packs.end() ? nullptr : it->second;
    }
    // An unlisted section gives nullopt rather than an id of 0, which lets the fold test tell an
    // unknown row from a known one.
    std::optional<std::int64_t> historySectionIdFromTableViewSection(std::int64_t section) override {
        auto it = historyIds.find(section);
        return it == historyIds.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    }
    std::string sectionTitleWithSection(std::int64_t section) override { return "pack " + std::to_string(section); }
    void didSelectSection(const std::shared_ptr<SPXCamStampSection>& pack) override {
        calls.push_back("detail " + std::to_string(pack->sectionId));
    }
    void removeStampSectionData(std::int64_t id) override { calls.push_back("remove data " + std::to_string(id)); }
    void removeHistorySection(std::int64_t id) override { calls.push_back("remove history " + std::to_string(id)); }
    void clearNewmarkCheckedSections() override { calls.push_back("clear checked"); }
    void checkNullCategory() override { calls.push_back("check null"); }
    void reloadTableData() override { calls.push_back("reload"); }
    void updateCategoryNewMark() override { calls.push_back("new mark"); }
};

class SPXStampSectionMenusTest : public viewtest::UITest {
protected:
    // The shared skin and section state are reset before anything uses them, and the picker's view
    // is sized and put in the window before the menus are set up for it.
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        picker->controller->view()->setFrame(window->bounds());
        window->addSubview(picker->controller->view());
        menus = Menus::create(picker);
        menus->setupStampSectionMenu();
    }
    // Alerts and the shared objects outlive a single test, so they are cleared here, before the
    // base fixture ends, and the next test starts with no prompt and no section states.
    void TearDown() override {
        SPXCustomAlertView::hideAllCustomAlertView();
        TapsyTracker::resetForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        UITest::TearDown();
    }

    // A pack at a table section with its row (tagged with the section) and menu button at y.
    std::shared_ptr<platform::ui::Button> addPack(std::int64_t section, std::int64_t id, unsigned downloadType,
                                                  bool downloaded, std::optional<std::string> link, float y) {
        auto pack = std::make_shared<SPXCamStampSection>();
        pack->sectionId = id;
        pack->downloadType = downloadType;
        pack->sponsorLink = std::move(link);
        picker->packs[section] = pack;
        // The download status lives in the shared state store under the pack's id, not in the
        // pack. This is what makes a pack count as downloaded when its menu kind is chosen.
        SPXSectionStateManager::sharedObject()->sectionStateInfo(id)->downloadStatus =
            downloaded ? SPXSectionDownloadStatusDownloaded : SPXSectionDownloadStatusNone;
        return addRow(section, y);
    }
    // Row and button both carry the table section as their tag; that number is the link back to
    // the pack or history section. Only the row gets a frame, so y is the value that decides where
    // a menu appears.
    std::shared_ptr<platform::ui::Button> addRow(std::int64_t section, float y) {
        auto row = std::make_shared<platform::ui::View>(Rect(0, y, 320, 37));
        row->setTag(section);
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setTag(section);
        row->addSubview(button);
        picker->controller->view()->addSubview(row);
        return button;
    }
    // Collects the numbers of the visible menus in rising order. One open menu gives a single
    // entry and none gives an empty list, so comparing the result also proves that no second menu
    // stayed open.
    std::vector<int> shownKinds() const {
        std::vector<int> kinds;
        for (int kind = 1; kind <= 6; ++kind)
            if (!menus->menuOfKind(kind)->isHidden()) kinds.push_back(kind);
        return kinds;
    }
    std::shared_ptr<SPXStampSectionState> state(std::int64_t id) {
        return SPXSectionStateManager::sharedObject()->sectionStateInfo(id);
    }

    std::shared_ptr<RecordingPicker> picker = std::make_shared<RecordingPicker>();
    std::shared_ptr<Menus> menus;
};

TEST(SPXStampSectionMenusKindTest, EachPackGetsTheMenuOfItsTable) {
    // The history flag outranks the other inputs: type 1 with download and link would give
    // kDetailLinkDelete, but on the history tab it gives kDelete. Type 0 gets no delete row even
    // when downloaded, and type 2 gets no menu although it has both a download and a link.
    struct Row {
        const char* note;
        bool history;
        unsigned type;
        bool downloaded, link;
        Menus::MenuKind kind;
    } rows[] = {
        {"history: delete only", true, 1, true, true, Menus::kDelete},
        {"automatic", false, 0, false, false, Menus::kDetail},
        {"automatic with a link", false, 0, true, true, Menus::kDetailLink},
        {"manual, neither", false, 1, false, false, Menus::kNone},
        {"manual, downloaded", false, 1, true, false, Menus::kDetailDelete},
        {"manual, link only", false, 1, false, true, Menus::kLink},
        {"manual, downloaded with a link", false, 1, true, true, Menus::kDetailLinkDelete},
        {"another download type", false, 2, true, true, Menus::kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(Menus::menuKindFor(row.history, row.type, row.downloaded, row.link), row.kind);
    }
}

TEST_F(SPXStampSectionMenusTest, MenuButtonTogglesAndMovesBetweenPacks) {
    // The three packs differ only in what decides the kind: download and link give menu 6,
    // download alone gives 5, and neither gives none.
    auto first = addPack(2, 501, 1, true, "http://example.com", 100);
    auto second = addPack(3, 502, 1, true, std::nullopt, 200);
    auto bare = addPack(4, 503, 1, false, std::nullopt, 300);

    menus->tapSectionMenu(first);
    EXPECT_EQ(shownKinds(), std::vector<int>{6});
    // The key is the table section (2), not the pack id (501). The row callback later receives it
    // to find the pack again.
    EXPECT_EQ(menus->menuOfKind(6)->key(), 2u);
    EXPECT_EQ(menus->menuOfKind(6)->frame().minY(), 122) << "22 below the row's top";
    EXPECT_TRUE(first->isSelected());

    menus->tapSectionMenu(first);
    EXPECT_TRUE(shownKinds().empty()) << "the same button closes it";
    EXPECT_FALSE(first->isSelected());

    menus->tapSectionMenu(first);
    // The first pack's menu is still open at this tap, so the single entry below shows that it was
    // closed and not just covered.
    menus->tapSectionMenu(second);
    EXPECT_EQ(shownKinds(), std::vector<int>{5}) << "another pack's menu replaces it";
    EXPECT_EQ(menus->menuOfKind(5)->key(), 3u);

    // This tap neither opens a menu nor closes the one already open, so kind 5 of the second pack
    // is still the one showing.
    menus->tapSectionMenu(bare);
    EXPECT_EQ(shownKinds(), std::vector<int>{5}) << "a manual pack without download or link has no menu";
}

TEST_F(SPXStampSectionMenusTest, RowsDispatchByMenu) {
    addPack(2, 501, 1, true, std::nullopt, 100);
    // The same index means different things in different menus: 1 is the delete row in menus 3 and
    // 5, while in menu 6 delete is at 2. Menu 1 answers with the detail for index 0 and index 2
    // alike, and index 2 does nothing in menus 4 and 5.
    struct Row {
        int kind;
        std::uint32_t index;
        const char* call;  // "" nothing, "alert" the delete confirmation
    } rows[] = {
        {1, 0, "detail 501"}, {1, 2, "detail 501"}, {3, 1, "alert"},
        {4, 0, "detail 501"}, {4, 2, ""},           {5, 1, "alert"},
        {5, 2, ""},           {6, 0, "detail 501"}, {6, 2, "alert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + "/" + std::to_string(row.index));
        picker->calls.clear();
        SPXCustomAlertView::hideAllCustomAlertView();
        // The alert is compared with the one from before the call, not with null, because an
        // earlier delete row may have left its alert behind in deleteAlert().
        const auto before = menus->deleteAlert();
        // The last argument is the key, here table section 2, from which the menus get to pack
        // 501.
        menus->didSelectRow_atIndex_withKey(menus->menuOfKind(row.kind).get(), row.index, 2);
        const bool asked = menus->deleteAlert() != before;
        EXPECT_EQ(asked, std::string(row.call) == "alert");
        if (!asked) {
            EXPECT_EQ(picker->calls, std::string(row.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{row.call});
        }
    }
    // Another menu view is none of the six.
    auto stranger = SPXSectionMenuView::initWithTitle_icon({"Detail"}, {});
    // It has tag 1 and a Detail row and still must not dispatch, so neither the tag nor the title
    // is enough to make a view one of the menus.
    stranger->setTag(1);
    picker->calls.clear();
    menus->didSelectRow_atIndex_withKey(stranger.get(), 0, 2);
    EXPECT_TRUE(picker->calls.empty());
}

TEST_F(SPXStampSectionMenusTest, DeleteRemovesThePackOnlyAfterConfirmation) {
    addPack(2, 501, 1, true, std::nullopt, 100);
    // All three flags are set to true first, so that the checks after the deletion show a real
    // reset and not just default values.
    state(501)->fold = true;
    state(501)->isExpiredConfirmed = true;
    state(501)->isDownloading = true;

    menus->selectSectionDeleteMenu(2);
    ASSERT_TRUE(menus->deleteAlert());
    // The left button cancels and the right one deletes. Opening the prompt must not touch the
    // picker either, since calls is still empty after the cancel.
    menus->deleteAlert()->tapLeftButton();
    EXPECT_TRUE(picker->calls.empty()) << "cancel leaves everything";
    EXPECT_EQ(state(501)->downloadStatus, SPXSectionDownloadStatusDownloaded);

    menus->selectSectionDeleteMenu(2);
    menus->deleteAlert()->tapRightButton();
    EXPECT_EQ(state(501)->downloadStatus, SPXSectionDownloadStatusNone);
    EXPECT_FALSE(state(501)->isDownloading);
    EXPECT_FALSE(state(501)->isExpiredConfirmed);
    EXPECT_FALSE(state(501)->fold);
    // The section state is reset as well as the data, and the table is reloaded both before the
    // pack's data goes and after the empty-category check. The new mark is updated last.
    EXPECT_EQ(picker->calls,
              (std::vector<std::string>{"reload", "remove data 501", "check null", "reload", "new mark"}));

    // On the history tab the history section goes.
    picker->tab = 0;
    // The menu is asked for table section 1 and has to translate it to id -2. No pack is
    // registered at section 1, so this road cannot go through getStampSection.
    picker->historyIds[1] = -2;
    picker->calls.clear();
    menus->selectSectionDeleteMenu(1);
    // Here the checked marks are cleared before the section is removed, and the empty-category
    // check of the pack road is not made.
    menus->deleteAlert()->tapRightButton();
    EXPECT_EQ(picker->calls,
              (std::vector<std::string>{"reload", "clear checked", "remove history -2", "reload", "new mark"}));
}

TEST_F(SPXStampSectionMenusTest, FoldAndUnfoldSetTheStateUnlessAMenuShows) {
    auto button = addPack(2, 501, 0, false, std::nullopt, 100);
    menus->selectSectionFoldMenu(*button);
    EXPECT_TRUE(state(501)->fold);
    EXPECT_EQ(picker->calls, std::vector<std::string>{"reload"});

    // Opens the pack's detail menu, so that the next unfold tap meets a visible menu and is used
    // up by closing it.
    menus->tapSectionMenu(button);
    picker->calls.clear();
    menus->selectSectionUnFoldMenu(*button);
    EXPECT_TRUE(state(501)->fold) << "the tap only closes the open menu";
    EXPECT_TRUE(shownKinds().empty());
    EXPECT_TRUE(picker->calls.empty());

    // The same call again, now with no menu open, does unfold the pack.
    menus->selectSectionUnFoldMenu(*button);
    EXPECT_FALSE(state(501)->fold);

    // History sections fold by their own ids; an unknown section changes nothing.
    picker->tab = 0;
    picker->historyIds[0] = -1;
    auto history = addRow(0, 50);
    menus->selectSectionFoldMenu(*history);
    EXPECT_TRUE(state(-1)->fold);
    // Asking the store for a new id creates a state, as addPack relies on. An equal count
    // therefore shows that the unknown section 9 was dropped before any lookup in the store.
    const auto count = SPXSectionStateManager::sharedObject()->count();
    menus->selectSectionFoldMenu(*addRow(9, 400));
    EXPECT_EQ(SPXSectionStateManager::sharedObject()->count(), count);
}

}  // namespace
