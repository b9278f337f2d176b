// The stamp store page against the content server on the fixture catalogue: a store found in the
// store list by its id, its packs as rows, the pager over them, the position record handed back
// on close, the error panels, the cached cover and the foreground debounce.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampShopController.h"
#include "store/SPXStampStoreTableViewController.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXStampListErrorView.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace {

// Bounds a wait for what the page does next; only a hang reaches it, a loaded machine does not.
constexpr double kHang = 60;

std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

// The first store of the fixture holds the shop's first three packs.
constexpr std::int64_t kStore = 501;

// Records what the page and its pager report back, so a test can check how often each call came
// and in what order.
struct Opener : SPXStampStoreTableViewControllerDelegate, SPXStampDownloadViewControllerDelegate {
    std::vector<SPXStampStoreTableState> states;
    int finished = 0;
    int detailCloses = 0;
    void stampStoreTableViewController_didFinishWithTableState(SPXStampStoreTableViewController*,
                                                               const SPXStampStoreTableState& state) override {
        // Both counts must be equal when a record arrives. On the first close that is 0 and 0; a
        // finish sent ahead of its record would make it 1 against 0.
        EXPECT_EQ(finished, static_cast<int>(states.size())) << "the record comes before the finish";
        states.push_back(state);
    }
    void stampStoreTableViewController_didFinishWithStamp(SPXStampStoreTableViewController*,
                                                          const std::shared_ptr<platform::foundation::Object>& stamp) override {
        // The page is finished here through its close button, with no stamp chosen, so the stamp
        // must be empty.
        EXPECT_FALSE(stamp);
        ++finished;
    }
    void stampDownloadViewControllerTapClose(SPXStampDownloadViewController*) override { ++detailCloses; }
};

// Gives each test a content server, a key window with a root controller to present on, and shared
// objects put back to their starting state. The tests call open() and then read the page, the
// server's request log and the opener's records.
class SPXStampStoreTableViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        // Stops the setup here when the manifest can't be read, because the next line dereferences
        // it.
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        // The clock is pinned to the time the manifest names, so the packs' dates are judged the
        // same on whatever day the tests run.
        SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(static_cast<double>((*manifest)["now"].integerValue())));
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
        SPXClient::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::net::Reachability::resetForTesting();
        // The status is overridden before reachability starts, so the result does not hang on the
        // machine's own network.
        platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
        SPXReachability::sharedSPXReachability()->startReachability();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
    }
    void TearDown() override {
        // The test's hold on the page, the root and the window goes first. The loop then runs for
        // 0.2 s so that work still queued can finish before the shared objects are reset.
        page.reset();
        root.reset();
        window.reset();
        RunLoop::main().runFor(0.2);
        SPXClient::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        // Gives up the pinned time, including one that a test has moved forward.
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXReachability::resetForTesting();
        platform::net::Reachability::resetForTesting();
    }

    // Opens the page as the router does and waits until it has rows or an error panel.
    void open(std::int64_t storeId, const std::shared_ptr<SPXCamStore>& store = nullptr,
              SPXStampStoreTableState state = {}) {
        // Each call makes a new page, so a test that opens several must dismiss the one before.
        page = std::make_shared<SPXStampStoreTableViewController>(state);
        page->setCamStore(store);
        page->setStoreID(storeId);
        page->setDelegate(opener);
        root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(page), false);
        // The result of the wait is not checked: if neither a category nor a panel turns up, the
        // caller's own assertions fail. The further 0.1 s lets work queued with the answer run.
        RunLoop::main().runUntil([&] { return page->camStampCategory() || errorShown(); }, snapora::testing::kHangLimit);
        RunLoop::main().runFor(0.1);
    }
    // A panel not yet built and a panel built but hidden both count as no error.
    bool errorShown() const { return page->stampListErrorView() && !page->stampListErrorView()->isHidden(); }
    // Goes from the page's navigation controller to the one presented over it and takes its top
    // controller. A missing link gives null, so this can be polled while the presentation is still
    // under way.
    std::shared_ptr<SPXDownloadPageViewController> presentedPager() const {
        auto holder = page->navigationController();
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            holder ? holder->presentedViewController() : nullptr);
        return navigation ? std::dynamic_pointer_cast<SPXDownloadPageViewController>(navigation->topViewController()) : nullptr;
    }
    // The index of the detail page now in the pager, or -1 when there is none, which matches no
    // index a test expects.
    static std::int64_t shownIndex(const SPXDownloadPageViewController& pager) {
        auto pages = pager.viewControllers();
        auto detail = pages.empty() ? nullptr : std::dynamic_pointer_cast<SPXStampDownloadViewController>(pages.front());
        return detail ? detail->pageIndex() : -1;
    }

    // Built with the fixture object, before SetUp runs, so its address is in the configuration by
    // the time a client is used. As the first member it is also destroyed last, after the page and
    // the window.
    TestContentServer server{catalogueRoot()};
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXStampStoreTableViewController> page;
};

}  // namespace

TEST_F(SPXStampStoreTableViewControllerTest, StoreFoundByIdShowsItsPacksAndPagesThroughThem) {
    // No store record is passed, so the page has to look the store up by its id.
    open(kStore);
    ASSERT_EQ(page->stampSectionList().size(), 3u);
    ASSERT_TRUE(page->store()) << "found in the store list";
    EXPECT_EQ(page->store()->storeId(), kStore);
    EXPECT_EQ(server->requestsForPath("/store/501/stamps").size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TQURLImageButton>(page->titleView()) ||
                page->titleView()->className() == "Button")
        << "the logo replaces the shop title";
    EXPECT_FALSE(page->coverImageView()) << "the cover is built once, when the view loads, without a store record";
    auto table = page->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);

    // A row opens the pager at its index; the arrows step, the detail page's close reaches the opener.
    table->setContentOffset(platform::graphics::Point(0, 12));
    // The offset of 12 is set before the row is tapped, and the record checked at the end must
    // carry it.
    page->tableView_didSelectRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(1, 0));
    // The presentation and the steps animate: each waits for its result, with a limit that only
    // bounds a hang (a loaded machine runs the animations late).
    std::shared_ptr<SPXDownloadPageViewController> pager;
    // The condition stores the pager as it polls, so it is ready for use once the wait ends. It is
    // an assertion because the lines below dereference the pager.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return (pager = presentedPager()) != nullptr; }, kHang));
    EXPECT_TRUE(page->tableState().isMaintainPosition);
    EXPECT_EQ(shownIndex(*pager), 1);
    EXPECT_EQ(page->previousPageIndex(), 1);
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return pager->prevButton()->isEnabled() && pager->nextButton()->isEnabled(); }, kHang))
        << "a middle pack has both arrows";
    // Tapped after the wait for both arrows, so the tap does not fall into the running
    // presentation. From index 1 it leads to 2, the last of three packs.
    pager->tapNextButton();
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return shownIndex(*pager) == 2 && !pager->nextButton()->isEnabled(); }, kHang))
        << "the pager steps to the last pack, whose next arrow is off";
    const auto& last = *page->stampSectionList()[2];
    // Seen is kept as the pack's own new-mark date, not as a flag, so the two dates are compared.
    EXPECT_EQ(SPXSectionStateManager::sharedObject()->sectionStateInfo(last.sectionId)->sectionNewMarkDate, last.newmarkDate)
        << "stepping to a pack marks it seen";
    pager->tapCloseButton();
    EXPECT_TRUE(snapora::testing::runUntil([&] { return opener->detailCloses == 1; }));

    // Closing hands the position back before finishing.
    page->tapCloseButton();
    // Exactly one record, and an assertion because the lines below read states[0].
    ASSERT_EQ(opener->states.size(), 1u);
    EXPECT_EQ(opener->finished, 1);
    EXPECT_TRUE(opener->states[0].isMaintainPosition);
    EXPECT_FLOAT_EQ(opener->states[0].tableOffset.y, 12);
    EXPECT_EQ(opener->states[0].selectedTabIndex, 0);
}

TEST_F(SPXStampStoreTableViewControllerTest, ErrorsShowTheirPanelsAndAShownListStaysForPassingOnes) {
    // A store missing from the list asks for store 0, which the server does not know.
    open(999);
    EXPECT_FALSE(page->store());
    EXPECT_EQ(server->requestsForPath("/store/0/stamps").size(), 1u);
    EXPECT_TRUE(errorShown());
    // The root must be free again before open() can present the next page on it.
    root->dismissViewControllerAnimated_completion(false);
    RunLoop::main().runFor(0.1);

    // A server error code and the number of the panel message it should lead to.
    struct Case {
        std::string code;
        int kind;
    };
    // The last code is one without a message of its own and is expected to get message 1.
    for (const Case& c : {Case{"InMaintenance", 2}, Case{"StoreNotFound", 3}, Case{"Whatever", 1}}) {
        SCOPED_TRACE(c.code);
        SPXClient::resetForTesting();
        // Set before open(), which sends the request this mode answers.
        server->setMode("/store/502/stamps", ModeSettings{.mode = ResponseMode::ErrorBody, .errorCode = c.code});
        open(502, SPXCamStore::withStoreID(502));
        ASSERT_TRUE(errorShown());
        // Compared through the localized key, so the check holds whatever the language.
        EXPECT_EQ(page->stampListErrorView()->messageLabel()->text(),
                  SPXLocalizedString(SPXStampListErrorView::messageKeyForErrorType(c.kind)));
        root->dismissViewControllerAnimated_completion(false);
        RunLoop::main().runFor(0.1);
    }

    // With the list cached and shown, a maintenance answer keeps it; a vanished store does not.
    server->clearModes();
    open(kStore, SPXCamStore::withStoreID(kStore));
    ASSERT_EQ(page->stampSectionList().size(), 3u);
    SPXClient& client = *SPXClient::sharedClient();
    // The answers are handed straight to the page, without the server. This one has to come first:
    // once the other has put up the panel, nothing would show that a maintenance answer leaves it
    // hidden.
    page->client_didGetStoreDetail_error(client, nullptr, platform::foundation::Error(SPXServerAPIDomain, 1000));
    EXPECT_FALSE(errorShown());
    page->client_didGetStoreDetail_error(client, nullptr, platform::foundation::Error(SPXServerAPIDomain, 1005));
    EXPECT_TRUE(errorShown());
}

TEST_F(SPXStampStoreTableViewControllerTest, ExpiredPacksLeaveTheRowsButNotThePlaceholder) {
    // Forty days on the store's first pack has passed its downloadable date.
    SPXDecoClock::setNowForTesting(SPXDecoClock::now().addingTimeInterval(40 * 86400.0));
    open(kStore, SPXCamStore::withStoreID(kStore));
    ASSERT_TRUE(page->camStampCategory());
    // The category keeps all three packs while the rows leave out the expired ones, so the two
    // lists can differ in length and an index into one does not fit the other.
    EXPECT_EQ(page->camStampCategory()->sectionList.size(), 3u);
    EXPECT_LT(page->stampSectionList().size(), 3u);
    EXPECT_TRUE(!page->categoryEmptyView() || page->categoryEmptyView()->isHidden());
    // A banner's pack that is not a shown row opens nothing.
    page->didSelectStampProduct_fromBanner(page->camStampCategory()->sectionList[0], true);
    // Something that must not happen can't be waited for, so the loop gets 0.2 s in which a pager
    // could appear.
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(presentedPager());
}

TEST_F(SPXStampStoreTableViewControllerTest, CachedCoverCarriesTheMessageInAFittingFont) {
    std::shared_ptr<SPXCamStore> store;
    // The store record as the store list gives it, and its cover already in the cache.
    SPXClient::sharedClient()->getStoreOverviewWithDelegate({});
    // The request was sent without a delegate, so its answer is noticed by the store list turning
    // up in the cache.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return SPXPostDecoList::loadStoreListCache() != nullptr; }, snapora::testing::kHangLimit));
    const auto stores = SPXPostDecoList::loadStoreListCache();
    for (const auto& candidate : stores->storeList)
        if (candidate->storeId() == kStore) store = candidate;
    ASSERT_TRUE(store);
    const std::string cover = snapora::testing::readFile(catalogueRoot() / "res" / "store" / "501" / "cover.jpg");
    ASSERT_FALSE(cover.empty());
    // The scope is added before the cover is stored in it, under the URL from the store's own
    // record.
    TQDiskCache::sharedDiskCache()->addScope("TQURLImage/Stamp");
    ASSERT_TRUE(TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(
        std::vector<unsigned char>(cover.begin(), cover.end()), store->coverImageURL(), std::string("TQURLImage/Stamp")));
    // The record is passed in this time, so it is there when the view loads and the cover can be
    // built.
    open(kStore, store);
    ASSERT_TRUE(page->coverImageView());
    EXPECT_FLOAT_EQ(page->coverImageView()->frame().size.height, 150);
    EXPECT_EQ(page->messageLabel()->text(), *store->coverMessage);
    // 150 is the height of the cover checked above, so the button area may start no higher than
    // its lower edge.
    EXPECT_GE(page->stampShopController()->tableView()->storeButtonAreaView()->frame().origin.y, 150)
        << "the header goes on below the cover";

    // A short text keeps the full size of 12, and 160 wide letters at the same width have to
    // shrink. Text that fits at no size goes back to 12 instead of staying at the smallest size
    // tried.
    EXPECT_EQ(SPXStampStoreTableViewController::coverMessageFontSize("A short line", 175), 12);
    const std::string longer(160, 'w');
    const float shrunk = SPXStampStoreTableViewController::coverMessageFontSize(longer, 175);
    EXPECT_LT(shrunk, 12);
    EXPECT_EQ(SPXStampStoreTableViewController::coverMessageFontSize(std::string(3000, 'w'), 10), 12) << "nothing fits";
}

TEST_F(SPXStampStoreTableViewControllerTest, QuickReturnsToTheForegroundMakeOneRequest) {
    open(kStore, SPXCamStore::withStoreID(kStore));
    // open() has already asked for this path, so the log is emptied to count just the requests the
    // returns cause.
    server->clearLog();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The returns are 0.3 s apart and the request waits two seconds after the last: a machine
    // that starves the loop for longer spaces them further, so what it gave is checked.
    const auto first = std::chrono::steady_clock::now();
    // The returns come at about 0, 0.3 and 0.6 s and the loop ends near 0.9 s. Each return starts
    // the wait again, so the request is due near 2.6 s.
    for (int i = 0; i < 3; ++i) {
        center.post(platform::ui::kUIApplicationWillEnterForegroundNotification);
        RunLoop::main().runFor(0.3);
    }
    // If the whole loop took less than 1.9 s, no gap between two returns can have reached two
    // seconds, so no request was due yet.
    const bool withinTwoSeconds = std::chrono::steady_clock::now() - first < std::chrono::milliseconds(1900);
    if (withinTwoSeconds) {
        EXPECT_TRUE(server->requestsForPath("/store/501/stamps").empty()) << "not before two seconds";
    }
    EXPECT_TRUE(snapora::testing::runUntil([&] { return !server->requestsForPath("/store/501/stamps").empty(); }));
    // Longer than the two-second wait, so a second request still pending would be sent within it.
    RunLoop::main().runFor(2.3);  // and no other
    if (withinTwoSeconds) {
        // Counted just when the returns were close together; wider gaps may rightly give more than
        // one request.
        EXPECT_EQ(server->requestsForPath("/store/501/stamps").size(), 1u);
    }
}
