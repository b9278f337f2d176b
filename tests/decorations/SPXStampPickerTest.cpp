// The stamp picker in its container against the generated catalogue on the content server, driven
// by injected taps: tabs and the table state it hands back and reopens from, an uncached stamp
// fetched behind the HUD and handed over once (double taps ignored), a failed fetch, folding, the
// history tab, and the pack order kept in the pack states.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXDateClockStampMaker.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStampIdNumber.h"
#include "decorations/StampHistoryTestSupport.h"
#include "foundation/NSDateSPXAdditions.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampShopController.h"
#include "store/SPXStampShopTableView.h"
#include "store/SPXStampStoreTableViewController.h"
#include "store/SPXStoreButton.h"
#include "support/ContentServer.h"
#include "support/DoubleClicks.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXStampSectionMenus.h"
#include "support/PickerChecks.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::graphics::Point;
using platform::ui::EventInjector;
using snapora::testing::TestContentServer;

namespace {

// Bounds a wait for what the picker does next; only a hang reaches it, a loaded machine does not.
constexpr double kHang = 60;

// A date or clock panel is up: on screen over the picker, its bar and wheel slid up to rest
// (the bar's top 260 points above the bottom).
bool slidUp(const platform::ui::View& panel, const platform::ui::View& border) {
    return panel.superview() && !border.isHidden() && !border.clipsToBounds() &&
           border.frame().minY() == panel.bounds().height() - 260;
}

std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

struct Opener : SPXPostStampTableViewControllerDelegate {
    std::vector<std::shared_ptr<platform::foundation::Object>> stamps;
    std::vector<std::pair<Item, ImagePtr>> composed;
    std::vector<bool> composedWithPicker;
    int closes = 0;
    void postStampTableViewController_didFinishWithDateStamp_image(List* list, const Item& stamp, const ImagePtr& image) override {
        composed.emplace_back(stamp, image);
        composedWithPicker.push_back(list != nullptr);
    }
    std::vector<std::pair<Item, ImagePtr>> clocks;
    void postStampTableViewController_didFinishWithClockStamp_image(List*, const Item& stamp, const ImagePtr& image) override {
        clocks.emplace_back(stamp, image);
    }
    std::optional<SPXStampTableState> state;
    void postStampTableViewController_didFinishWithStamp(List*, const Item& stamp) override {
        if (stamp)
            stamps.push_back(stamp);
        else
            ++closes;
    }
    void postStampTableViewController_didFinishWithTableState(List*, const SPXStampTableState& record) override {
        state = record;
    }
    // Photo, brush and external stamps: "kind id" (or "kind ?" when the item is not an id), and the
    // external section.
    std::vector<std::string> historyPicks;
    void pick(const char* kind, const Item& item, const std::string& suffix = "") {
        const auto id = SPXStampIdNumber::idOf(item);
        historyPicks.push_back(std::string(kind) + " " + (id ? std::to_string(*id) : "?") + suffix);
    }
    void postStampTableViewController_didFinishWithPhotoStamp(List*, const Item& item) override { pick("photo", item); }
    void postStampTableViewController_didFinishWithBrushStamp(List*, const Item& item) override { pick("brush", item); }
    void postStampTableViewController_didFinishWithExternalStamp_withSectionId(List*, const Item& item,
                                                                              std::int32_t sectionId) override {
        pick("external", item, " in " + std::to_string(sectionId));
    }
};

class SPXStampPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::foundation::Locale::setCurrentLocaleForTesting("en_US");
        platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(static_cast<double>((*manifest)["now"].integerValue())));
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        // Preloads are queued but not run, so only what a test fetches reaches the server.
        SPXPostDecoList::sharedObject()->setPreloadQueueSuspendedForTesting(true);
        // The disk cache and the URL images start in this test's home.
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
        SPXRemoteDecoPreLoader::sharedPreLoader()->emptyPool();
        platform::ui::Application::sharedApplication().resetForTesting();
        history = stamphistorytest::freshSharedHistory();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        container.reset();
        if (online_) {
            SPXReachability::resetForTesting();
            platform::net::Reachability::resetForTesting();
        }
        window.reset();
        SPXActivityHUD::dismiss();
        RunLoop::main().runFor(0.5);
        SPXPostStampHistory::resetSharedHistoryForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXClient::resetForTesting();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXDecoClock::setNowForTesting(std::nullopt);
        platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
        platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    // Opens the container on the window and waits until both overviews arrived.
    std::shared_ptr<SPXPostStampTableViewController> open(std::optional<SPXStampTableState> state = std::nullopt) {
        container = std::make_shared<SPXPostShopViewController>(opener, state, std::weak_ptr<SPXPostFrameTableViewControllerDelegate>(),
                                                                 std::nullopt);
        window->setRootViewController(container);
        container->loadViewIfNeeded();
        auto picker = container->stampList();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return SPXPostDecoList::sharedObject()->isStampDataLoaded(); }, snapora::testing::kHangLimit));
        RunLoop::main().runFor(0.3);
        return picker;
    }
    Point centre(const platform::ui::View& view) {
        const auto b = view.bounds();
        return view.convertPoint_toView(Point(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2), window.get());
    }
    void tapTab(const SPXPostStampTableViewController& picker, int position) {
        auto button = picker.tabMenu()->buttonAtSegmentIndex(static_cast<std::size_t>(position));
        // Bring the tab into view first, as a finger would scroll the menu.
        auto menu = picker.tabMenu()->scrollMenuView();
        const float x = button->frame().origin.x;
        menu->setContentOffset(Point(std::min(x, std::max(0.0f, menu->contentSize().width - menu->bounds().size.width)), 0));
        EventInjector::tap(centre(*button), window);
        RunLoop::main().runFor(0.2);
    }
    // Whether the view or one inside it runs an animation that takes no touches (a fade-in): a
    // touch on it is dropped, as the app drops a person's.
    static bool fading(const platform::ui::View& view) {
        if (view.isAnimatingWithoutInteraction()) return true;
        for (const auto& sub : view.subviews())
            if (fading(*sub)) return true;
        return false;
    }
    // The first pack row's cell of the current table, with its thumbnails loaded and shown.
    std::shared_ptr<SPXPostStampCell> firstPackRow(SPXPostStampTableViewController& picker) {
        auto table = picker.tableView();
        std::shared_ptr<SPXPostStampCell> row;
        RunLoop::main().runUntil(
            [&] {
                row = std::dynamic_pointer_cast<SPXPostStampCell>(table->cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
                // The thumbnails' fade-in takes no touches while it runs: until it has run.
                return row && row->buttonArray()[0]->currentImage() && row->buttonArray()[1]->currentImage() &&
                       !fading(*row);
            },
            snapora::testing::kHangLimit);
        return row;
    }
    // Online, as the phone is: covers and preloads are fetched only with a network.
    void goOnline() {
        online_ = true;
        platform::net::Reachability::resetForTesting();
        platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
        SPXReachability::sharedSPXReachability()->startReachability();
        ASSERT_TRUE(RunLoop::main().runUntil([] { return SPXReachability::sharedSPXReachability()->m_connect(); }, snapora::testing::kHangLimit));
    }
    bool online_ = false;
    std::size_t requestsFor(const std::string& suffix) {
        std::size_t count = 0;
        for (const auto& request : server_->requests())
            if (request.path.size() >= suffix.size() && request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++count;
        return count;
    }

    TestContentServer server_{catalogueRoot()};
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::shared_ptr<SPXPostStampHistory> history;
    std::shared_ptr<SPXPostShopViewController> container;
};

}  // namespace

TEST_F(SPXStampPickerTest, TabsAndTheTableStateItHandsBackAndReopensFrom) {
    EXPECT_EQ(SPXPostStampTableViewController::stampTabIndexFromCategoryString(std::nullopt), 1);
    EXPECT_EQ(SPXPostStampTableViewController::stampTabIndexFromCategoryString("history"), 1) << "exact match only";
    EXPECT_EQ(SPXPostStampTableViewController::stampTabIndexFromCategoryString("HISTORY"), 0);
    EXPECT_EQ(SPXPostStampTableViewController::stampTabIndexFromCategoryString("ALPHABET"), 8);
    const float rightEnd = SPXPostStampTableViewController::menuRightEnd();
    EXPECT_FLOAT_EQ(rightEnd, 8 * 49 - 320);
    EXPECT_EQ(SPXPostStampTableViewController::getMenuScrollOffsetFromCategoryString("MESSAGE"), Point(rightEnd, 0));

    {
        auto picker = open();
        EXPECT_EQ(picker->tabIndex(), SPXStampTabIndexShop) << "opened without a record";
        EXPECT_EQ(picker->tabMenu()->scrollMenuView()->contentOffset(), Point(0, 0));
        EXPECT_EQ(requestsFor("/v2/stamp/store/shop"), 1u);
        EXPECT_EQ(requestsFor("/v2/stamp/category"), 1u);
        ASSERT_TRUE(picker->categoryEmptyView());
        EXPECT_TRUE(picker->categoryEmptyView()->isHidden()) << "the shop front lists the shop's packs";
        ASSERT_TRUE(picker->shopController());
        EXPECT_EQ(picker->tableView(), picker->shopController()->tableView());
        EXPECT_GT(picker->tableView()->numberOfRowsInSection(0), 0);
        auto shopTable = picker->shopController()->tableView();
        ASSERT_TRUE(shopTable->tableHeaderView()) << "the shop's header";
        EXPECT_TRUE(shopTable->leftBannerButton()) << "two promotion banners of the shop's packs";
        EXPECT_GE(shopTable->rectForRowAtIndexPath(platform::ui::IndexPath(0, 0)).origin.y,
                  shopTable->tableHeaderView()->frame().size.height) << "the rows start below the header";
        EXPECT_EQ(shopTable->tableHeaderView()->superview(), shopTable) << "the header is in the table";
        EXPECT_TRUE(picker->listEditButton()->isHidden());

        tapTab(*picker, 3);  // KIRAKIRA
        EXPECT_EQ(picker->tabIndex(), SPXStampTabIndexKirakira);
        auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->categoryIndex(), 3u);
        EXPECT_EQ(list->stampSectionList().size(), 7u) << "the package whose downloadable date passed left at install";
        EXPECT_FALSE(list->isHidden());
        EXPECT_TRUE(picker->categoryEmptyView()->isHidden());
        EXPECT_FALSE(picker->listEditButton()->isHidden());

        tapTab(*picker, 0);  // HISTORY
        EXPECT_EQ(picker->tabIndex(), SPXStampTabIndexHistory);
        EXPECT_TRUE(picker->rightBarContainer()->isHidden());
        EXPECT_TRUE(list->isHidden());
        tapTab(*picker, 3);
        EXPECT_EQ(picker->tableView(), list) << "a tab's table is made once and kept";

        list->setContentOffset(Point(0, 120));
        picker->tabMenu()->scrollMenuView()->setContentOffset(Point(rightEnd + 40, 0));  // a bounce past the end
        container.reset();
        window->setRootViewController(nullptr);
    }
    ASSERT_TRUE(snapora::testing::runUntil([&] { return opener->state.has_value(); })) << "handed back when the picker goes";
    EXPECT_TRUE(opener->state->isMaintainPosition);
    EXPECT_EQ(opener->state->selectedTabIndex, SPXStampTabIndexKirakira);
    EXPECT_EQ(opener->state->tableOffset, Point(0, 120));
    EXPECT_EQ(opener->state->scrollOffset, Point(rightEnd, 0)) << "limited to the menu's right end";

    // Reopened from the record: same tab, same offsets.
    auto reopened = open(*opener->state);
    EXPECT_EQ(reopened->tabIndex(), SPXStampTabIndexKirakira);
    EXPECT_EQ(reopened->tableView()->contentOffset(), Point(0, 120));
    EXPECT_EQ(reopened->tabMenu()->scrollMenuView()->contentOffset(), Point(rightEnd, 0));

    // A record naming a MESSAGE pack opens that tab with the menu at its right end.
    SPXStampTableState toPack;
    toPack.isMaintainPosition = true;
    toPack.selectedTabIndex = SPXStampTabIndexShop;
    toPack.moveToSectionId = 1036;
    auto moved = open(toPack);
    EXPECT_EQ(moved->tabIndex(), SPXStampTabIndexMessage);
    EXPECT_EQ(moved->tabMenu()->selectedSegmentIndex(), 6);
    EXPECT_EQ(moved->tabMenu()->scrollMenuView()->contentOffset(), Point(rightEnd, 0));
}

// The picker holds both lists, one shown at a time: a title switch cross-fades to the other in
// 0.5 s while touches wait, counts a click only when a button was tapped, and a switch to the
// list already shown does nothing.
TEST_F(SPXStampPickerTest, TheTitleSwitchCrossFadesBetweenTheStampAndFrameLists) {
    TapsyTracker::resetForTesting();
    const auto clicks = [](const std::string& text) {
        auto tracker = TapsyTracker::sharedInstance();
        tracker->waitUntilIdleForTesting(5);
        const auto lines = tracker->clickArray();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    open();
    ASSERT_TRUE(container->frameTableViewController());
    const auto stamps = container->stampNaviController();
    const auto frames = container->frameNaviController();
    EXPECT_FALSE(container->isFrameMode());
    EXPECT_FALSE(stamps->view()->isHidden());
    EXPECT_TRUE(frames->view()->isHidden());

    auto& application = platform::ui::Application::sharedApplication();
    platform::ui::Button title;
    container->tapFrameListButton(&title);
    EXPECT_TRUE(container->isFrameMode());
    EXPECT_FALSE(frames->view()->isHidden());
    EXPECT_TRUE(application.isIgnoringInteractionEvents()) << "touches wait for the cross-fade";
    EXPECT_TRUE(snapora::testing::runUntil([&] { return !application.isIgnoringInteractionEvents(); }));
    EXPECT_TRUE(stamps->view()->isHidden());
    EXPECT_EQ(clicks("gotoframe"), 1);

    container->tapFrameListButton(&title);  // already shown: nothing, not counted
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    container->tapStampListButton(nullptr);  // a list's own move: the same fade, no click
    EXPECT_TRUE(snapora::testing::runUntil([&] { return !application.isIgnoringInteractionEvents() && frames->view()->isHidden(); }));
    EXPECT_FALSE(container->isFrameMode());
    EXPECT_FALSE(stamps->view()->isHidden());
    EXPECT_TRUE(frames->view()->isHidden());
    EXPECT_EQ(clicks("gotoframe"), 1);
    EXPECT_EQ(clicks("gotostamp"), 0);
    TapsyTracker::resetForTesting();
}

// While the overviews load, the shop shows its loading cover and not the words of an empty shop;
// the answer takes the cover away and lists the shop's packs.
TEST_F(SPXStampPickerTest, TheLoadingCoverStandsUntilTheAnswerInsteadOfTheEmptyShop) {
    // Online, as the phone is: offline the list's error view would stand in for the empty shop.
    platform::net::Reachability::resetForTesting();
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    SPXReachability::sharedSPXReachability()->startReachability();
    ASSERT_TRUE(RunLoop::main().runUntil([] { return SPXReachability::sharedSPXReachability()->m_connect(); }, snapora::testing::kHangLimit));
    // The overviews are answered only once the picker's waiting state was judged.
    server_->setMode("/v2/stamp/store/shop", snapora::tools::ResponseMode::Hold);
    server_->setMode("/v2/stamp/category", snapora::tools::ResponseMode::Hold);
    container = std::make_shared<SPXPostShopViewController>(opener, std::nullopt,
                                                             std::weak_ptr<SPXPostFrameTableViewControllerDelegate>(), std::nullopt);
    window->setRootViewController(container);
    container->loadViewIfNeeded();
    auto picker = container->stampList();
    RunLoop::main().runFor(0.3);
    ASSERT_TRUE(picker->indicatorView());
    EXPECT_FALSE(picker->indicatorView()->isHidden()) << "the overviews are on their way";
    EXPECT_TRUE(!picker->categoryEmptyView() || picker->categoryEmptyView()->isHidden())
        << "an empty shop is not known before the answer";
    server_->releaseHeld();
    ASSERT_TRUE(snapora::testing::runUntil([&] { return SPXPostDecoList::sharedObject()->isStampDataLoaded(); }));
    EXPECT_TRUE(snapora::testing::runUntil([&] { return picker->indicatorView()->isHidden(); }));
    EXPECT_TRUE(picker->categoryEmptyView()->isHidden());
    EXPECT_GT(picker->tableView()->numberOfRowsInSection(0), 0);
    SPXReachability::resetForTesting();
    platform::net::Reachability::resetForTesting();
}

TEST_F(SPXStampPickerTest, AnUncachedStampIsFetchedBehindTheHUDAndHandedOverOnce) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto row = firstPackRow(*picker);
    ASSERT_TRUE(row);
    auto first = row->stampFromButton(*row->buttonArray()[0]);
    auto second = row->stampFromButton(*row->buttonArray()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(SPXPostStampTableViewController::isStampReady(*first)) << "only thumbnails are cached";

    // The original is answered only after the later taps, so they land while the first pick is
    // in progress.
    const std::string original = first->originalURL()->absoluteString().substr(server_.url().size());
    server_->setMode(original, snapora::tools::ResponseMode::Hold);
    EventInjector::tap(centre(*row->buttonArray()[0]), window);
    EXPECT_TRUE(picker->isStampSelected());
    EXPECT_FALSE(SPXActivityHUD::sharedView()->isHidden()) << "the HUD shows while the original loads";
    EventInjector::tap(centre(*row->buttonArray()[1]), window);
    EventInjector::tap(centre(*row->buttonArray()[0]), window);
    server_->releaseHeld();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !opener->stamps.empty(); }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.8);
    ASSERT_EQ(opener->stamps.size(), 1u) << "taps during the pick are ignored";
    EXPECT_EQ(opener->stamps[0], first);
    EXPECT_FALSE(picker->isStampSelected());
    EXPECT_EQ(requestsFor(first->name.value() + "_o.png"), 1u);
    EXPECT_EQ(requestsFor(second->name.value() + "_o.png"), 0u);
    EXPECT_TRUE(SPXPostStampTableViewController::isStampReady(*first)) << "the original is in the disk cache now";

    // Cached now: a second pick is handed over at once, without a request.
    picker->stampCell_didTapStampThumbnail(*row, *row->buttonArray()[0]);
    EXPECT_EQ(opener->stamps.size(), 2u);
    EXPECT_EQ(requestsFor(first->name.value() + "_o.png"), 1u);
}

TEST_F(SPXStampPickerTest, AFailedFetchShowsNetworkErrorAndHandsNothingOver) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto row = firstPackRow(*picker);
    ASSERT_TRUE(row);
    auto stamp = row->stampFromButton(*row->buttonArray()[2]);
    ASSERT_TRUE(stamp);
    server_->setMode(stamp->originalURL()->absoluteString().substr(server_.url().size()),
                     snapora::tools::ResponseMode::ServerError);
    EventInjector::tap(centre(*row->buttonArray()[2]), window);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !picker->isStampSelected(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(opener->stamps.empty());
    ASSERT_TRUE(picker->networkErrorView());
    EXPECT_EQ(picker->networkErrorView()->stateMessage()->text(), "Network Error");
    EXPECT_GT(picker->networkErrorView()->alpha(), 0.0f);

    // The close button: the opener hears (picker, nil).
    picker->tapCancelButton();
    EXPECT_EQ(opener->closes, 1);
}

TEST_F(SPXStampPickerTest, FoldingTheHistoryTabAndThePackOrder) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    ASSERT_TRUE(list);
    const auto firstPack = list->stampSectionList()[0];
    const auto rows = list->numberOfRowsInSection(0);
    ASSERT_GT(rows, 1);

    // Tapping the first pack's header folds it; tapping again opens it.
    auto header = list->headerViewForSection(0);
    ASSERT_TRUE(header);
    EventInjector::tap(centre(*header), window);
    EXPECT_TRUE(SPXSectionStateManager::sharedObject()->sectionStateInfo(firstPack->sectionId)->fold);
    EXPECT_EQ(list->numberOfRowsInSection(0), 1);
    EventInjector::tap(centre(*list->headerViewForSection(0)), window);
    EXPECT_FALSE(SPXSectionStateManager::sharedObject()->sectionStateInfo(firstPack->sectionId)->fold);
    EXPECT_EQ(list->numberOfRowsInSection(0), rows);

    // The history tab lists the used stamps.
    auto used = list->stampSectionList()[0]->stampList->front();
    history->addStamp(used);
    tapTab(*picker, 0);
    auto historyList = std::dynamic_pointer_cast<SPXHistoryStampTableView>(picker->tableView());
    ASSERT_TRUE(historyList);
    ASSERT_EQ(historyList->numberOfSections(), 1);
    EXPECT_EQ(historyList->sectionTitleWithSection(0), "History");
    auto usedRow = std::dynamic_pointer_cast<SPXPostStampCell>(historyList->cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
    ASSERT_TRUE(usedRow);
    EXPECT_EQ(usedRow->dataArray(), (std::vector<std::shared_ptr<SPXCamStampV2>>{used}));

    // An order stored by the pack-list editor shows at the next reload: the last pack first.
    tapTab(*picker, 3);
    const auto lastPack = list->stampSectionList().back();
    SPXSectionStateManager::sharedObject()->sectionStateInfo(lastPack->sectionId)->sectionRow = 0;
    auto done = SPXPostStampEditTableViewController::create();
    picker->postStampEditVieControllerDidTapDoneButton_withEditList(done.get(), list->stampSectionList());
    EXPECT_EQ(list->contentOffset(), Point(0, 0));
    list->reloadData();
    EXPECT_EQ(list->stampSectionList().back(), lastPack) << "a placed pack follows the unplaced ones";
    EXPECT_EQ(list->stampSectionList().size(), 7u);
}

TEST_F(SPXStampPickerTest, ADateStampOpensThePanelAndDoneDeliversTheComposedStamp) {
    auto picker = open();
    std::shared_ptr<SPXCamStampV2> dateStamp;
    for (const auto& category : SPXPostDecoList::sharedObject()->stampCategoryArray())
        for (const auto& section : category->sectionList)
            for (const auto& stamp : section->stampList.value_or(SPXCamStampSection::StampList{}))
                if (!dateStamp && stamp->type == SPXCamStampV2::Date) dateStamp = stamp;
    ASSERT_TRUE(dateStamp) << "the fixture has date stamps";

    // From the home screen's shop nothing is fetched or composed: (nil, nil panel stamp, nil) at once.
    picker->setIsHomeStampMode(true);
    picker->finishWithStamp(dateStamp);
    ASSERT_EQ(opener->composed.size(), 1u);
    EXPECT_FALSE(opener->composedWithPicker[0]);
    EXPECT_FALSE(opener->composed[0].first);
    EXPECT_FALSE(picker->datePickerWrapperView());
    EXPECT_EQ(requestsFor(dateStamp->name.value() + "_o.png"), 0u);
    picker->setIsHomeStampMode(false);

    // The original is fetched, then the panel slides up holding the stamp.
    picker->finishWithStamp(dateStamp);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return picker->datePickerWrapperView() != nullptr; }, snapora::testing::kHangLimit));
    const auto panel = picker->datePickerWrapperView();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return slidUp(*panel, *panel->datePickeBorderView()); }, snapora::testing::kHangLimit));
    EXPECT_EQ(panel->dateStamp(), dateStamp);
    EXPECT_FALSE(picker->isStampSelected());
    EXPECT_EQ(opener->composed.size(), 1u) << "nothing until Done";

    // Done: the glyph maps are fetched, the stamp composed at the original's size and handed over.
    panel->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return opener->composed.size() == 2; }, snapora::testing::kHangLimit));
    EXPECT_TRUE(opener->composedWithPicker[1]);
    EXPECT_EQ(opener->composed[1].first, dateStamp);
    auto image = opener->composed[1].second;
    ASSERT_TRUE(image);
    auto original = TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(dateStamp->originalURL(), "TQURLImage/Stamp");
    ASSERT_TRUE(original);
    EXPECT_EQ(image->size(), original->size());
    const auto glyphMaps = dateStamp->dateFontURLList().value_or(std::vector<platform::foundation::URL>{});
    EXPECT_FALSE(glyphMaps.empty());
    for (const auto& url : glyphMaps)
        EXPECT_EQ(requestsFor(url.absoluteString().substr(url.absoluteString().rfind('/'))), 1u) << url.absoluteString();
    EXPECT_FALSE(picker->datePickerWrapperView()) << "composing removes the panel";
}

TEST_F(SPXStampPickerTest, AClockStampsDoneDeliversItComposedAtTheChosenTime) {
    auto picker = open();
    // The analogue dial: a clock stamp with hands.
    std::shared_ptr<SPXCamStampV2> dial;
    for (const auto& category : SPXPostDecoList::sharedObject()->stampCategoryArray())
        for (const auto& section : category->sectionList)
            for (const auto& stamp : section->stampList.value_or(SPXCamStampSection::StampList{}))
                for (const auto& glyph : stamp->glyphList.value_or(std::vector<std::shared_ptr<SPXGlyphModel>>{}))
                    if (!dial && stamp->type == SPXCamStampV2::Clock && glyph->format == SPXGlyphFormatMinuteHand) dial = stamp;
    ASSERT_TRUE(dial) << "the fixture has a clock stamp with hands";

    picker->finishWithStamp(dial);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return picker->clockPickerWrapperView() != nullptr; }, snapora::testing::kHangLimit));
    const auto panel = picker->clockPickerWrapperView();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return slidUp(*panel, *panel->clockPickeBorderView()); }, snapora::testing::kHangLimit));
    EXPECT_EQ(panel->clockPicker()->datePickerMode(), platform::ui::DatePickerMode::Time)
        << "a stamp with hands gets the time wheels with AM/PM";
    EXPECT_EQ(panel->clockStamp(), dial);

    // 3:30 PM on the device's calendar, then Done: the hands are composed at that time.
    platform::foundation::DateComponents chosen;
    chosen.year = 2015, chosen.month = 5, chosen.day = 11, chosen.hour = 15, chosen.minute = 30;
    panel->clockPicker()->setDate(NSDateSPXAdditions::sharedCalendar()->dateFromComponents(chosen).value());
    EXPECT_TRUE(opener->clocks.empty()) << "nothing until Done";
    panel->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !opener->clocks.empty(); }, snapora::testing::kHangLimit));
    ASSERT_EQ(opener->clocks.size(), 1u);
    EXPECT_EQ(opener->clocks[0].first, dial);
    EXPECT_TRUE(opener->composed.empty()) << "a clock is not delivered as a date";
    auto image = opener->clocks[0].second;
    ASSERT_TRUE(image);
    const auto cached = [](const std::optional<platform::foundation::URL>& url) {
        return TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, "TQURLImage/Stamp");
    };
    const auto original = cached(dial->originalURL());
    ASSERT_TRUE(original);
    const SPXDateClockStampMaker::GlyphMapSource maps = [&](const std::string& name) { return cached(dial->dateFontURL(name)); };
    const auto samePixels = [&](const std::shared_ptr<platform::graphics::Image>& reference) {
        const auto a = image->uprightBitmap();
        const auto b = reference ? reference->uprightBitmap() : nullptr;
        return a && b && a->width() == b->width() && a->height() == b->height() && a->copyData() == b->copyData();
    };
    EXPECT_TRUE(samePixels(SPXDateClockStampMaker::composeClockStamp(*dial, original, maps, 15, 30)))
        << "the hands stand at 3:30 PM";
    EXPECT_FALSE(samePixels(SPXDateClockStampMaker::composeClockStamp(*dial, original, maps, 15, 0)));
    EXPECT_FALSE(samePixels(SPXDateClockStampMaker::composeClockStamp(*dial, original, maps, 12, 30)));
    const auto glyphMaps = dial->dateFontURLList().value_or(std::vector<platform::foundation::URL>{});
    EXPECT_EQ(glyphMaps.size(), 2u) << "the hour and the minute hand";
    for (const auto& url : glyphMaps)
        EXPECT_EQ(requestsFor(url.absoluteString().substr(url.absoluteString().rfind('/'))), 1u) << url.absoluteString();
    EXPECT_FALSE(picker->clockPickerWrapperView()) << "composing removes the panel";
}

// A date or a clock stamp clicked brings up its panel (a dimmed cover and a wheel sliding up
// over 0.3 s) over the list; double-clicked (0.45 s apart), the second click reaches the stamp's
// button or nothing, never the panel now under the pointer.
TEST_F(SPXStampPickerTest, ADoubleClickedDateOrClockStampGivesItsPanelNoClick) {
    for (const auto type : {SPXCamStampV2::Date, SPXCamStampV2::Clock}) {
        SCOPED_TRACE(type == SPXCamStampV2::Date ? "date" : "clock");
        // The first such stamp whose button a click reaches, on the first category tab that lists one.
        std::shared_ptr<SPXPostStampTableViewController> picker;
        std::shared_ptr<platform::ui::Button> button;
        std::shared_ptr<SPXCamStampV2> stamp;
        for (SPXStampTabIndex tab = SPXStampTabIndexSponsor; tab <= SPXStampTabIndexAlphabet && !button; ++tab) {
            SPXStampTableState state;
            state.isMaintainPosition = true;
            state.selectedTabIndex = tab;
            picker = open(state);
            // A stamp of the type on this tab whose button a click reaches, its row's fade-in over
            // (a fading thumbnail takes no touches), or (`listed`) any on screen.
            const auto find = [&](bool listed) {
                std::vector<std::shared_ptr<platform::ui::View>> pending{picker->tableView()};
                while (!pending.empty()) {
                    auto view = std::move(pending.back());
                    pending.pop_back();
                    for (const auto& sub : view->subviews()) pending.push_back(sub);
                    auto candidate = std::dynamic_pointer_cast<platform::ui::Button>(view);
                    std::shared_ptr<platform::ui::View> cell = view;
                    while (cell && !std::dynamic_pointer_cast<SPXPostStampCell>(cell)) cell = cell->superview();
                    if (!candidate || !cell) continue;
                    auto found = std::static_pointer_cast<SPXPostStampCell>(cell)->stampFromButton(*candidate);
                    const Point at = centre(*candidate);
                    if (!found || found->type != type || !window->bounds().contains(at)) continue;
                    auto hit = window->hitTest_withEvent(at, nullptr);
                    if (listed || (hit && hit->isDescendantOfView(candidate.get()) && !fading(*cell))) {
                        button = candidate;
                        stamp = found;
                        return true;
                    }
                }
                return false;
            };
            // Waited for, not a fixed time: a busy machine runs the fade-in late.
            if (find(true)) {
                button = nullptr;
                RunLoop::main().runUntil([&] { return find(false); }, snapora::testing::kHangLimit);
            }
        }
        ASSERT_TRUE(button) << "the fixture lists such a stamp on a category tab";
        auto panel = [&]() -> std::shared_ptr<platform::ui::View> {
            if (type == SPXCamStampV2::Date) return picker->datePickerWrapperView();
            return picker->clockPickerWrapperView();
        };
        // Picked once and put back, so that its original is at hand and the panel comes at the click.
        picker->finishWithStamp(stamp);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return panel() != nullptr; }, snapora::testing::kHangLimit));
        if (type == SPXCamStampV2::Date) picker->tapDatePickerCancel();
        else picker->tapClockPickerCancel();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return panel() == nullptr; }, snapora::testing::kHangLimit));

        const Point at = centre(*button);
        const auto clicks = snapora::testing::doubleClick(at, 0.45, [&] {
            ASSERT_TRUE(panel()) << "the first click brought up no panel";
            auto under = window->hitTest_withEvent(at, nullptr);
            EXPECT_FALSE(under && under->isDescendantOfView(button.get())) << "the panel does not lie under the pointer";
        });
        ASSERT_TRUE(clicks.first && clicks.first->isDescendantOfView(button.get()));
        EXPECT_TRUE(clicks.secondReachedTheFirstsViewOrNothing()) << "the second click reached the panel";
        EXPECT_EQ(opener->composed.size(), 0u);
        EXPECT_TRUE(opener->clocks.empty());
    }
}

TEST_F(SPXStampPickerTest, PackMenusOpenFromTheRowsAndHistoryStampsLeaveAsIdNumbers) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    ASSERT_TRUE(list);
    auto menus = std::dynamic_pointer_cast<SPXStampSectionMenus>(picker->stampSectionMenus());
    ASSERT_TRUE(menus) << "the picker hosts the shared pack menus";
    EXPECT_EQ(menus->menuOfKind(1)->superview(), picker->view());

    // The first pack with a menu button: its button opens the menu of the pack's kind, again closes it.
    std::shared_ptr<platform::ui::Button> button;
    std::shared_ptr<SPXCamStampSection> pack;
    for (std::int64_t section = 0; section < list->numberOfSections() && !button; ++section) {
        auto header = list->headerViewForSection(section);
        button = header ? std::dynamic_pointer_cast<platform::ui::Button>(header->viewWithTag(SPXGeneralStampTableView::kMenuButtonTag))
                        : nullptr;
        pack = list->stampSectionList()[static_cast<std::size_t>(section)];
    }
    ASSERT_TRUE(button) << "the fixture has packs with a menu";
    const auto downloaded = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId)->downloadStatus ==
                            SPXSectionDownloadStatusDownloaded;
    const auto kind = SPXStampSectionMenus::menuKindFor(false, pack->downloadType, downloaded,
                                                        pack->sponsorLink && !pack->sponsorLink->empty());
    ASSERT_NE(kind, SPXStampSectionMenus::kNone);
    EventInjector::tap(centre(*button), window);
    EXPECT_FALSE(menus->menuOfKind(kind)->isHidden());
    EXPECT_TRUE(menus->isAnySectionMenuShown());
    EventInjector::tap(centre(*button), window);
    EXPECT_FALSE(menus->isAnySectionMenuShown());
    EventInjector::tap(centre(*button), window);
    tapTab(*picker, 0);
    EXPECT_FALSE(menus->isAnySectionMenuShown()) << "a tab change closes the menu";

    picker->finishWithPhotoStamp(41);
    picker->finishWithBrushStamp(7);
    picker->finishWithExternalStamp_withSectionId(5, -101);
    EXPECT_EQ(opener->historyPicks, (std::vector<std::string>{"photo 41", "brush 7", "external 5 in -101"}));
}

TEST_F(SPXStampPickerTest, ChangedOverviewsStartThePreloadAndDeletingAPackQueuesItsImages) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto store = SPXPostDecoList::sharedObject();
    EXPECT_GE(store->preloadOperationCountForTesting(), 1u) << "the overviews arrived changed: stamp images are preloaded";

    // A downloaded package of the tab with its detail cached: Delete in its menu.
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    ASSERT_TRUE(list);
    std::int64_t section = -1;
    for (std::size_t i = 0; i < list->stampSectionList().size() && section < 0; ++i)
        if (list->stampSectionList()[i]->downloadType == 1) section = static_cast<std::int64_t>(i);
    ASSERT_GE(section, 0) << "the fixture has a package on KIRAKIRA";
    const auto pack = list->stampSectionList()[static_cast<std::size_t>(section)];
    auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    state->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state->useValidDate = Date::withTimeIntervalSince1970(4102444800.0);
    store->sectionDetailCache().setSectionDetailInfo(std::make_shared<SPXCamStampSectionDetail>(
        *platform::foundation::JSONSerialization::JSONObjectWithData(
            R"({"id":)" + std::to_string(pack->sectionId) + R"(,"stamps":[{"id":"d1"},{"id":"d2"}]})")));
    list->setIsTableUpdate(true);
    list->reloadData();

    auto menus = std::dynamic_pointer_cast<SPXStampSectionMenus>(picker->stampSectionMenus());
    ASSERT_TRUE(menus);
    menus->selectSectionDeleteMenu(section);
    ASSERT_TRUE(menus->deleteAlert());
    menus->deleteAlert()->tapRightButton();
    EXPECT_EQ(state->downloadStatus, SPXSectionDownloadStatusNone);
    EXPECT_EQ(store->deletedStampList().size(), 4u) << "thumbnail and original of both stamps wait for the sweep";
    EXPECT_TRUE(store->stampSectionWithSectionId(pack->sectionId)) << "still offered, now as not downloaded";
}

TEST_F(SPXStampPickerTest, ExpiredPacksLeaveWhenConfirmedAndOnReturnWhichRequestsOnce) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    ASSERT_TRUE(list);
    std::vector<std::size_t> packages;
    for (std::size_t i = 0; i < list->stampSectionList().size(); ++i)
        if (list->stampSectionList()[i]->downloadType == 1) packages.push_back(i);
    ASSERT_GE(packages.size(), 2u) << "the fixture has two packages on KIRAKIRA";
    auto states = SPXSectionStateManager::sharedObject();
    // Downloaded packs whose valid period ended yesterday: the first not yet confirmed, the
    // second confirmed while the picker was away.
    const double now = SPXDecoClock::now().timeIntervalSince1970();
    const std::int64_t first = list->stampSectionList()[packages[0]]->sectionId;
    const std::int64_t second = list->stampSectionList()[packages[1]]->sectionId;
    for (const auto id : {first, second}) {
        auto state = states->sectionStateInfo(id);
        state->downloadStatus = SPXSectionDownloadStatusDownloaded;
        state->useValidDate = Date::withTimeIntervalSince1970(now - 86400);
    }
    list->setIsTableUpdate(true);
    list->reloadData();

    // Confirming the expiry message takes the pack back to not downloaded at once.
    picker->tapExpiredSectionConfirm(platform::ui::IndexPath(static_cast<std::int64_t>(packages[0]), 0));
    EXPECT_EQ(states->sectionStateInfo(first)->downloadStatus, SPXSectionDownloadStatusNone);
    EXPECT_EQ(states->sectionStateInfo(second)->downloadStatus, SPXSectionDownloadStatusDownloaded);

    // Two returns to the foreground within 2 seconds: the pack confirmed meanwhile goes at the
    // first, and the catalogue is asked once, 2 seconds after the last return.
    states->sectionStateInfo(second)->isExpiredConfirmed = true;
    const auto asked = requestsFor("/v2/stamp/category");
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The two seconds are the machine's: a loop starved for longer serves the first return's
    // timer before the second return, and the premise is not given; the times are checked.
    const auto firstReturn = std::chrono::steady_clock::now();
    const auto secondsSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    center.post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(states->sectionStateInfo(second)->downloadStatus, SPXSectionDownloadStatusNone);
    RunLoop::main().runFor(1.0);
    const bool returnsWithinTwoSeconds = secondsSince(firstReturn) < 1.9;
    const auto lastReturn = std::chrono::steady_clock::now();
    center.post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    RunLoop::main().runFor(1.0);
    if (returnsWithinTwoSeconds && secondsSince(lastReturn) < 1.9) {
        EXPECT_EQ(requestsFor("/v2/stamp/category"), asked) << "the first return's request was cancelled";
    }
    EXPECT_TRUE(snapora::testing::runUntil([&] { return requestsFor("/v2/stamp/category") > asked; }));
    RunLoop::main().runFor(2.5);  // and no other
    if (returnsWithinTwoSeconds) {
        EXPECT_EQ(requestsFor("/v2/stamp/category"), asked + 1);
    }
}

TEST_F(SPXStampPickerTest, ShopPacksOpenInThePagerAndStorePagesKeepTheirPosition) {
    auto picker = open();
    ASSERT_TRUE(picker->shopController());
    const auto packs = picker->currentSectionList();
    ASSERT_GE(packs.size(), 3u) << "the shop tab's list is the shop front's";
    // The top of the screens presented over the container.
    auto presented = [&]() -> std::shared_ptr<platform::ui::ViewController> {
        std::shared_ptr<platform::ui::ViewController> top;
        for (auto shown = container->presentedViewController(); shown; shown = shown->presentedViewController()) top = shown;
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(top);
        return navigation ? navigation->topViewController() : top;
    };

    // A shop row opens the pager at the pack's index, with both arrows.
    picker->shopController()->tableView()->tableView_didSelectRowAtIndexPath(*picker->shopController()->tableView(),
                                                                              platform::ui::IndexPath(0, 1));
    // The presentations and the pager's steps animate: each step waits for its result, with a
    // limit that only bounds a hang (a loaded machine runs the animations late).
    std::shared_ptr<SPXDownloadPageViewController> pager;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return (pager = std::dynamic_pointer_cast<SPXDownloadPageViewController>(presented())) != nullptr; }, kHang));
    auto front = [&] { return std::dynamic_pointer_cast<SPXStampDownloadViewController>(pager->viewControllers().front()); };
    auto first = front();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pageIndex(), 1);
    EXPECT_EQ(first->sectionId(), packs[1]->sectionId);
    EXPECT_EQ(picker->previousPageIndex(), 1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return pager->prevButton()->isEnabled(); }, kHang));
    pager->tapPrevButton();
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return front() && front()->sectionId() == packs[0]->sectionId && !pager->prevButton()->isEnabled(); }, kHang))
        << "the pager steps to the first pack, whose previous arrow is off";
    pager->tapCloseButton();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return presented() == nullptr; }, kHang));

    // A pack that is not in the list opens nothing.
    picker->didSelectSection(std::make_shared<SPXCamStampSection>());
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(presented() != nullptr);

    // A store page opens with a back button; its close hands the position back, kept per store.
    auto store = SPXCamStore::withStoreID(501);
    picker->presentStampStore_forStoreID(store, -1);
    std::shared_ptr<SPXStampStoreTableViewController> page;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return (page = std::dynamic_pointer_cast<SPXStampStoreTableViewController>(presented())) != nullptr; }, kHang));
    EXPECT_TRUE(page->isShopBase());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->stampSectionList().empty(); }, snapora::testing::kHangLimit));
    page->tableView()->setContentOffset(Point(0, 9));
    page->tapCloseButton();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return presented() == nullptr; }, kHang)) << "the picker dismisses the page";
    ASSERT_EQ(picker->stampStoreTableStates().count(501), 1u);
    EXPECT_FLOAT_EQ(picker->stampStoreTableStates().at(501).tableOffset.y, 9);
    picker->presentStampStore_forStoreID(store, -1);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return (page = std::dynamic_pointer_cast<SPXStampStoreTableViewController>(presented())) != nullptr; }, kHang));
    EXPECT_FLOAT_EQ(page->tableView()->contentOffset().y, 9) << "reopened where it was left";
}

namespace {

std::size_t storeButtonCount(const SPXStampShopTableView& shop) {
    std::size_t count = 0;
    if (auto area = shop.storeButtonAreaView())
        for (const auto& sub : area->subviews()) count += std::dynamic_pointer_cast<SPXStoreButton>(sub) ? 1 : 0;
    return count;
}

std::optional<std::string> cachedCoverPath(std::int64_t storeId) {
    SPXCamStore store;
    store.storeId_ = storeId;
    store.coverImageName = "cover";
    return TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(store.coverImageURL(), std::string("TQURLImage/Stamp"));
}

bool isCached(const std::optional<std::string>& path) {
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

}  // namespace

// Opened on a category tab, the picker still asks for the store overview, builds the shop front's
// header from it while another tab shows, and fetches the store covers into the disk cache even
// when an earlier check had found them all; a later check finds nothing missing.
TEST_F(SPXStampPickerTest, OpenedOnACategoryTabTheShopFrontHasItsHeaderAndTheStoreCoversAreFetched) {
    goOnline();
    SPXSettings::setIsAllStampStoreCoverImageDownloaded_isSync(true, true);
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    ASSERT_TRUE(picker->shopController()) << "the shop front is made with the view";
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return requestsFor("/store/overview") >= 1; }, kHang))
        << "the stamp request asks for the store overview too";

    tapTab(*picker, 1);
    auto shop = picker->shopController()->tableView();
    EXPECT_EQ(picker->tableView(), shop);
    EXPECT_FALSE(shop->isHidden());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return storeButtonCount(*shop) == 3; }, kHang)) << "the store buttons";
    EXPECT_TRUE(shop->leftBannerButton() && shop->rightBannerButton()) << "the promotion banners";

    for (std::int64_t id : {501, 502, 503})
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return isCached(cachedCoverPath(id)); }, kHang)) << "store " << id;
    EXPECT_FALSE(SPXSettings::isAllStampStoreCoverImageDownloaded()) << "set again by a check only";
    picker->downloadCoverImagesForStoreList(SPXPostDecoList::loadStoreListCache());
    EXPECT_TRUE(RunLoop::main().runUntil([] { return SPXSettings::isAllStampStoreCoverImageDownloaded(); }, kHang));

    // A change of the network draws the promotion banners again at once (a banner tap's
    // keep-once flag is used up by it).
    auto front = picker->shopController();
    front->setIsSkipUpdatingPromotionBanner(true);
    platform::foundation::NotificationCenter::defaultCenter().post(kSPXReachabilityChangedNotification);
    EXPECT_FALSE(front->isSkipUpdatingPromotionBanner());
}

// A tab is marked by its packs shown in the list (a hidden pack's new mark does not count), the
// shop tab also by a store with new packs; the arrows are 25 points wide.
TEST_F(SPXStampPickerTest, TabMarksSkipHiddenPacksAndTheShopTabFollowsNewStores) {
    auto picker = open();
    auto shop = picker->shopController()->tableView();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return storeButtonCount(*shop) == 3; }, kHang));
    auto store = SPXPostDecoList::sharedObject();
    auto states = SPXSectionStateManager::sharedObject();
    const auto seeAll = [&](int slot, bool hiddenToo) {
        for (const auto& pack : store->stampCategoryWithCategoryIndex(slot)->sectionList)
            if (hiddenToo || !pack->hideOnList) states->sectionStateInfo(pack->sectionId)->sectionNewMarkDate = pack->newmarkDate;
    };
    const auto marked = [&](int position) {
        picker->setupCategoryNewMark();
        RunLoop::main().runFor(0.2);
        return !picker->tabMenu()->isNewMarkHidden(position);
    };
    // CHARACTER lists its own packs and, hidden until installed, the shop's packs (new ones among them).
    EXPECT_TRUE(marked(4)) << "CHARACTER has new packs of its own";
    seeAll(4, false);
    EXPECT_FALSE(marked(4)) << "only hidden packs are new";

    EXPECT_TRUE(marked(1));
    seeAll(0, true);
    EXPECT_TRUE(marked(1)) << "the first store has packs new since yesterday";

    EXPECT_EQ(picker->newmarkShowingLeftButton()->frame(), platform::ui::Rect(0, 0, 25, 44));
    EXPECT_EQ(picker->newmarkShowingRightButton()->frame(), platform::ui::Rect(320 - 25, 0, 25, 44));
    EXPECT_EQ(picker->newmarkShowingLeftButton()->subviews().back()->frame(), platform::ui::Rect(0, 0, 12, 12)) << "its mark";

    // Seen on the shop tab: the shop front's own rows.
    picker->markSectionForNewMark(0);
    picker->markSectionForNewMark(999);  // beyond the list: skipped
    picker->updateNewMarkStatus();
    const auto first = shop->stampSectionList().front();
    EXPECT_EQ(states->sectionStateInfo(first->sectionId)->sectionNewMarkDate, first->newmarkDate);
    EXPECT_TRUE(picker->newmarkCheckedSections().empty());
}

// The pack at a position of the current list, its kind and install state; the full-size images of
// a category queued for download.
TEST_F(SPXStampPickerTest, PackReadersAndTheTabPreload) {
    goOnline();
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    ASSERT_TRUE(list);
    const auto& packs = list->stampSectionList();
    ASSERT_GE(packs.size(), 2u);
    SPXSectionStateManager::sharedObject()->sectionStateInfo(packs[1]->sectionId)->downloadStatus =
        SPXSectionDownloadStatusDownloaded;
    const struct {
        std::int64_t position;
        std::int64_t id;
        std::int32_t type;
        bool downloaded;
    } rows[] = {{0, packs[0]->sectionId, 0, false}, {1, packs[1]->sectionId, 1, true}, {99, -1, -1, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(picker->sectionIdWithSection(row.position), row.id) << row.position;
        EXPECT_EQ(picker->checkDownloadTypeOfSection(row.position), row.type) << row.position;
        EXPECT_EQ(picker->IsSectionDownloadComplete(row.position), row.downloaded) << row.position;
    }

    const auto stamp = packs[0]->stampList->front();
    const auto original = TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(stamp->originalURL(), std::string("TQURLImage/Stamp"));
    ASSERT_FALSE(isCached(original));
    picker->preloadTabResource(picker->currentStampCategory());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return isCached(original); }, kHang)) << "the tab's originals are fetched";
}

// A failed write of the older image cache shows the storage alert for a catalogue stamp's image
// only, while the catalogue's images are not all downloaded.
TEST_F(SPXStampPickerTest, AFailedCacheWriteOfACatalogueImageShowsTheStorageAlert) {
    auto picker = open();
    ASSERT_FALSE(SPXPostDecoList::sharedObject()->stampThumbnailDownloadCompleteCacheFlag()) << "preloads are held";
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const auto post = [&](const std::string& url) {
        platform::foundation::Notification note;
        note.name = "SPXDiskCache_WriteFailed";
        note.userInfo["url"] = platform::foundation::Value(url);
        center.post(note);
    };
    post("http://127.0.0.1/elsewhere.png");
    EXPECT_FALSE(picker->diskAlertView()) << "not a catalogue image";
    const auto pack = SPXPostDecoList::sharedObject()->stampCategoryWithCategoryIndex(3)->sectionList.front();
    post(pack->stampList->front()->thumbnailURL()->absoluteString());
    EXPECT_TRUE(picker->diskAlertView());
}

// The store page slides in from the right in 0.35 s and out to the left in 0.3 s, touches off
// while it slides; once its cover is cached it opens with the cover and its message.
TEST_F(SPXStampPickerTest, TheStorePageSlidesInAndOutAndShowsItsCover) {
    goOnline();
    auto picker = open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return isCached(cachedCoverPath(501)); }, kHang));
    auto& app = platform::ui::Application::sharedApplication();
    const auto slide = [&]() -> std::shared_ptr<platform::ui::Transition> {
        return std::dynamic_pointer_cast<platform::ui::Transition>(window->layer()->animationForKey("storeTransition"));
    };
    // The first store of the overview, as its button in the shop header holds it.
    std::shared_ptr<SPXCamStore> store;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto area = picker->shopController()->tableView()->storeButtonAreaView();
            for (const auto& sub : area ? area->subviews() : std::vector<std::shared_ptr<platform::ui::View>>{})
                if (auto button = std::dynamic_pointer_cast<SPXStoreButton>(sub); button && button->store() && button->store()->storeId() == 501)
                    store = button->store();
            return store != nullptr;
        },
        kHang));

    picker->presentStampStore_forStoreID(store, -1);
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    ASSERT_TRUE(slide());
    EXPECT_EQ(slide()->type(), platform::ui::kTransitionPush);
    EXPECT_EQ(slide()->subtype(), platform::ui::kTransitionFromRight);
    EXPECT_DOUBLE_EQ(slide()->duration(), 0.35);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !app.isIgnoringInteractionEvents(); }, kHang)) << "touches back at the end";
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(container->presentedViewController());
    ASSERT_TRUE(navigation);
    auto page = std::dynamic_pointer_cast<SPXStampStoreTableViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page->coverImageView() != nullptr; }, kHang)) << "the cached cover";
    EXPECT_TRUE(page->coverImageView()->image());

    page->tapCloseButton();
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    ASSERT_TRUE(slide());
    EXPECT_EQ(slide()->subtype(), platform::ui::kTransitionFromLeft);
    EXPECT_DOUBLE_EQ(slide()->duration(), 0.3);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !app.isIgnoringInteractionEvents() && !container->presentedViewController(); }, kHang));
}

// A tap on the list away from its buttons closes an open pack menu.
TEST_F(SPXStampPickerTest, ATapOnTheListClosesAnOpenPackMenu) {
    SPXStampTableState kirakira;
    kirakira.isMaintainPosition = true;
    kirakira.selectedTabIndex = SPXStampTabIndexKirakira;
    auto picker = open(kirakira);
    auto list = std::dynamic_pointer_cast<SPXGeneralStampTableView>(picker->tableView());
    ASSERT_TRUE(list);
    auto menus = std::dynamic_pointer_cast<SPXStampSectionMenus>(picker->stampSectionMenus());
    auto header = list->headerViewForSection(0);
    auto button = header ? header->viewWithTag(SPXGeneralStampTableView::kMenuButtonTag) : nullptr;
    ASSERT_TRUE(button) << "the first pack is automatic and has a menu";
    EventInjector::tap(centre(*button), window);
    ASSERT_TRUE(menus->isAnySectionMenuShown());

    // The left margin of the first pack's second row.
    const auto row = list->rectForRowAtIndexPath(platform::ui::IndexPath(0, 1));
    const auto margin = list->convertPoint_toView(Point(2, row.origin.y + row.size.height / 2), window.get());
    EventInjector::tap(margin, window);
    EXPECT_FALSE(menus->isAnySectionMenuShown());
}

// The tabs' new marks stay on the screen, the first tab's too, at the menu's start and at its end.
TEST_F(SPXStampPickerTest, TheTabsNewMarksStayOnTheScreen) {
    auto picker = open();
    auto menu = picker->tabMenu();
    std::vector<std::shared_ptr<platform::ui::Button>> tabs;
    for (std::int32_t i = 0; i < menu->numberOfSegments(); ++i) tabs.push_back(menu->buttonAtSegmentIndex(static_cast<std::size_t>(i)));
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    snapora::testing::expectNewMarksOnTheScreen(tabs, width);
    menu->scrollMenuView()->setContentOffset(Point(SPXPostStampTableViewController::menuRightEnd(), 0));
    snapora::testing::expectNewMarksOnTheScreen(tabs, width);
}

TEST_F(SPXStampPickerTest, TheFrameHalfsNewMarkCoversNoTitle) {
    auto picker = open();
    ASSERT_TRUE(picker->frameTabButton());
    auto title = picker->navigationItem()->titleView();
    ASSERT_TRUE(title);
    auto mark = picker->frameTabButton()->viewWithTag(333);
    ASSERT_TRUE(mark);
    snapora::testing::expectNewMarkClearOfTheTitles(*title, *mark);
}
