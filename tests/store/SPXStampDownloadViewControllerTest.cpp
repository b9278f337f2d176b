// The stamp set detail page against the content server on the fixture catalogue: the detail
// arrives, the info box and grid are laid out, Download opens the progress page, the package is
// fetched, unpacked and installed, "Download Complete" broadcasts the finished set.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <optional>
#include <string>

#include "catalogue/SPXAppADInfo.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXLocalizedString.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "store/SPXManualStampDownloadManager.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStampListErrorView.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace {

// SetUp reads the clock time from here and the server member serves from the same folder, so the
// dates in the catalogue and the "now" of the tests agree.
std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

// The first package pack of the shop: ten stamps, version 1, 30 days of use.
constexpr std::int64_t kPack = 1001;

// Gives each test a window with a plain root controller, a content server and a fixed clock. Much
// of what the page uses is held in process-wide singletons, so SetUp resets them before the test
// and TearDown again after it. A test presents its page from root and keeps it in the page member.
class SPXStampDownloadViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body but still run TearDown, which
        // therefore has to cope with a null window, root and page.
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        // Sale periods are compared with this clock. Pinning it to the manifest's own "now" keeps
        // the packs on sale however long after the build the tests run.
        SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(static_cast<double>((*manifest)["now"].integerValue())));
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXManualStampDownloadManager::resetForTesting();
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
        SPXClient::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::net::Reachability::resetForTesting();
        // The override is set before reachability starts, so the first status it can read is Wi-Fi
        // and not the state of the machine's real network.
        platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
        SPXReachability::sharedSPXReachability()->startReachability();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        // An empty controller that is there to present pages. Tests dismiss from it before they
        // present another.
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Alerts are subviews of the window, not of the page, so they are taken down separately
        // while the window still exists.
        SPXCustomAlertView::hideAllCustomAlertView();
        page.reset();
        root.reset();
        window.reset();
        // Main-loop work that is already queued gets its turn now, while the singletons it may
        // call are still the ones this test used.
        RunLoop::main().runFor(0.3);
        // Package work runs on an operation queue. It must come to rest before the manager and the
        // client are reset, or a late operation would run into the next test's state. The wait is
        // bounded, so a stuck download fails the test instead of hanging the run.
        if (auto manager = SPXManualStampDownloadManager::defaultManager()) {
            EXPECT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        }
        SPXManualStampDownloadManager::resetForTesting();
        SPXClient::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        // Drops the time pinned in SetUp, so that later tests in the process don't inherit the
        // manifest's date.
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXReachability::resetForTesting();
        platform::net::Reachability::resetForTesting();
    }

    // Opens the page alone, as the router does, and waits for the detail.
    void open(std::int64_t id) {
        // Replaces the page of an earlier round. A test that calls this in a loop dismisses the
        // earlier page first, because root presents the new one.
        page = std::make_shared<SPXStampDownloadViewController>(id, std::string("FREE"));
        page->setStampDownloadType(1);
        root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(page), false);
        // Either outcome ends the wait: a detail, or a visible error view. The result of runUntil
        // is not checked here, so a caller has to assert which of the two it got; a timeout then
        // shows up in that assertion.
        RunLoop::main().runUntil([&] { return page->stampDetailInfo() || !page->stampListErrorView()->isHidden(); },
                                 snapora::testing::kHangLimit);
        // A little more loop time for work the page queues once the detail or the error is in.
        RunLoop::main().runFor(0.1);
    }
    // Searches the direct subviews of the window and returns the first alert, or null when there
    // is none. The pointer is not owning: use it while the alert is still in the window and don't
    // keep it past a tap that may close it.
    SPXCustomAlertView* shownAlert() const {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }

    // As a member with an initialiser it starts before SetUp and goes after TearDown, so the
    // server is up for the whole life of the page.
    TestContentServer server{catalogueRoot()};
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXStampDownloadViewController> page;
};

}  // namespace

// Follows one set through the whole path: detail, progress page, package, installed files, alert,
// notification. The later checks depend on the earlier steps, which is why the steps that yield a
// controller or an alert are assertions that stop the test.
TEST_F(SPXStampDownloadViewControllerTest, DownloadGoesFromTheDetailToTheCompletedSet) {
    open(kPack);
    ASSERT_TRUE(page->stampDetailInfo());
    EXPECT_TRUE(page->indicatorView()->isHidden());
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    // Ten stamps, four to a row at 320 points: two full rows of 70 and a last one of 80.
    EXPECT_EQ(SPXStampDownloadViewController::maxRepresentativeStamps(), 4);
    ASSERT_EQ(page->stampButtons().size(), 10u);
    // With four to a row, buttons 0 and 4 share a column in neighbouring rows, so the difference
    // of their tops is the row height.
    EXPECT_FLOAT_EQ(page->stampButtons()[4]->frame().origin.y - page->stampButtons()[0]->frame().origin.y, 70);
    // A button is 65 wide and the gap is a third of 20 points: 4 x 65 + 3 x 6.67 = 280, which
    // leaves 40 of the 320 points for the sides.
    EXPECT_FLOAT_EQ(page->stampButtons()[1]->frame().origin.x - page->stampButtons()[0]->frame().origin.x, 65 + 20.0f / 3);
    // positionY is where the laid-out content ends, so the scroll view must reach exactly that
    // far: less would cut the last row, more would scroll into blank space.
    EXPECT_FLOAT_EQ(page->scrollView()->contentSize().height, page->positionY());

    std::optional<platform::foundation::Dictionary> completed;
    // The observer is registered before the tap, so the broadcast can't slip past it. It writes
    // into a local by reference, and the token, declared later, is destroyed before that local.
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        ZipDownloadCompleteNotification, nullptr,
        [&](const platform::foundation::Notification& note) { completed = note.userInfo; });
    // Goes through the control event and not the handler, so the wiring between button and page is
    // tested too.
    page->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // It is the page's navigation controller that presents, not the page, and what it presents is
    // again a navigation controller. The progress page is therefore found as the top of the inner
    // one.
    snapora::testing::runUntil([&] { return page->navigationController()->presentedViewController() != nullptr; });
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        page->navigationController()->presentedViewController());
    ASSERT_TRUE(navigation);
    auto progress = std::dynamic_pointer_cast<SPXStampDownloadProgressViewController>(navigation->topViewController());
    ASSERT_TRUE(progress);
    // The alert marks the end of download, unpacking and installation. The checks below read final
    // state and would race with the queue if they ran before it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(page->downloadLabel()->text(), "Downloaded");
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_FLOAT_EQ(progress->progressPercentage(), 1.0f);
    // The section state outlives the page, so this shows that the result was recorded there as
    // well as on the button: status 2 after the installation, and all ten items.
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(kPack);
    EXPECT_EQ(state->downloadStatus, 2);
    EXPECT_EQ(state->numberOfItemsInSection(), 10);
    // Installed files go into the disk cache under an install URL and the stamp scope. One file
    // from the top level and one from "extra/" are looked up, so a lost subfolder in the key would
    // be noticed.
    EXPECT_TRUE(TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(
        SPXManualStampDownloadManager::installURL(kPack, "st1001_1_o.png"), std::string("TQURLImage/Stamp")));
    EXPECT_TRUE(TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(
        SPXManualStampDownloadManager::installURL(kPack, "extra/st1001_1_i.png"), std::string("TQURLImage/Stamp")));

    // The notification is checked after the alert's button is tapped, and its user info must name
    // the set by its section id.
    shownAlert()->tapSingleButton(nullptr);
    ASSERT_TRUE(completed);
    EXPECT_EQ((*completed)[kSPXCompleteSectionIdKey].integerValue(), kPack);

    // Counted at the very end, so a second fetch anywhere in the flow, from the progress page or
    // the installer, would fail here.
    EXPECT_EQ(server->requestsForPath("/res/stamp/1001/iphone_1.zip").size(), 1u);
}

// The first part makes the server fail in four ways and compares the page with the expected error
// kind. The second part lets the detail arrive but moves the clock past the sale.
TEST_F(SPXStampDownloadViewControllerTest, FailedDetailsShowTheirErrorKindAndAnEndedSetItsEndOfSale) {
    // kind is the error type from which the expected message key is looked up, so the test
    // compares localized text and not a fixed English string.
    struct Case {
        ResponseMode mode;
        std::string code;
        int kind;
    };
    // Two rows expect the same kind: a body that is an array where a section is wanted is reported
    // like maintenance, kind 2.
    for (const Case& c : {Case{ResponseMode::ErrorBody, "SectionNotFound", 4}, Case{ResponseMode::ErrorBody, "InMaintenance", 2},
                          Case{ResponseMode::ErrorBody, "SectionExpired", 6}, Case{ResponseMode::ArrayBody, "", 2}}) {
        SCOPED_TRACE(c.code);
        // The mode is tied to one path, so other requests of the page are answered as usual.
        server->setMode("/v2/stamp/section/1002", ModeSettings{.mode = c.mode, .errorCode = c.code});
        // The detail cache belongs to this shared object. Without a reset, a round could be
        // answered from what an earlier round left there and not by the server.
        SPXPostDecoList::resetSharedObjectForTesting();
        open(1002);
        EXPECT_FALSE(page->stampDetailInfo());
        EXPECT_FALSE(page->stampListErrorView()->isHidden());
        EXPECT_EQ(page->stampListErrorView()->messageLabel()->text(),
                  SPXLocalizedString(SPXStampListErrorView::messageKeyForErrorType(c.kind)));
        EXPECT_TRUE(page->stampListErrorView()->refreshButton()->isHidden());
        // Comparing two booleans checks both directions at once: for kind 6 the end-of-sale view
        // must show, for kinds 2 and 4 it must stay hidden.
        EXPECT_EQ(!page->endOfSaleView()->isHidden(), c.kind == 6);
        // Root has to be free of its presented page before the next round can open one.
        root->dismissViewControllerAnimated_completion(false);
        RunLoop::main().runFor(0.1);
    }

    // The set ended yesterday: the end-of-sale view, and Download only says so.
    server->clearModes();
    // The pack is on sale for a month, so 40 days of 86400 seconds put the clock beyond its end.
    // The catalogue stays as it is, and the page has to find the expiry by itself.
    SPXDecoClock::setNowForTesting(SPXDecoClock::now().addingTimeInterval(40 * 86400.0));
    SPXPostDecoList::resetSharedObjectForTesting();
    open(kPack);
    ASSERT_TRUE(page->stampDetailInfo());
    EXPECT_TRUE(page->isDownloadableDateExpired());
    EXPECT_FALSE(page->endOfSaleView()->isHidden());
    // The handler is called directly, so the outcome doesn't depend on whether the button is
    // enabled. An alert must come up and no progress page may be presented.
    page->tapDownloadButton();
    EXPECT_TRUE(shownAlert());
    EXPECT_FALSE(page->navigationController()->presentedViewController());
}

// Needs no fixture, because the address is built by a static function from the partner name and
// the download id alone. A bare id is put behind "id" in the store address, the http address in
// the second row comes back unchanged, and a missing id gives no URL.
TEST(SPXStampDownloadViewControllerLinks, AppMissionLinks) {
    const struct {
        std::optional<std::string> downloadId;
        const char* expected;  // nullptr: nothing opens
    } cases[] = {{std::string("4242"), "https://apps.apple.com/app/partner/id4242"},
                 {std::string("http://example.invalid/app"), "http://example.invalid/app"},
                 {std::string("https://example.invalid/app"), "https://apps.apple.com/app/partner/idhttps://example.invalid/app"},
                 {std::nullopt, nullptr}};
    for (const auto& c : cases) {
        const auto url = SPXStampDownloadViewController::appStoreURL(std::string("partner"), c.downloadId);
        if (!c.expected) {
            EXPECT_FALSE(url);
            // The missing id ends its round here, since the checks below dereference the URL.
            continue;
        }
        ASSERT_TRUE(url) << c.expected;
        EXPECT_EQ(url->absoluteString(), c.expected);
    }
}

// Takes one set through two kinds of mission by changing the detail object in place while the page
// is open. The test relies on the page reading that same object at each check.
TEST_F(SPXStampDownloadViewControllerTest, MissionsLockTheDownloadUntilDone) {
    constexpr std::int64_t kLocal = 1999;
    auto detail = std::make_shared<SPXCamStampSectionDetail>();
    detail->sectionId = kLocal;
    detail->name = std::string("Mission pack");
    detail->saleType = std::string("MUST_SEE");
    detail->appDescription = std::string("See the page to unlock these stamps.");
    detail->mustURL = std::string("https://apps.apple.com/app/some/id1");
    // An unlimited date keeps the sale period out of the picture, so a disabled button can be put
    // down to the mission.
    detail->downloadableDate = NSDateStampDownload::unlimitedDate();
    auto& cache = SPXPostDecoList::sharedObject()->sectionDetailCache();
    // The detail must be in the shared cache before open() is called, since this set is made up by
    // the test.
    cache.setSectionDetailInfo(detail);
    auto& application = platform::ui::Application::sharedApplication();

    // A must-see page on the app store's web host opens outside and unlocks at once.
    open(kLocal);
    // The panel doesn't come with the detail but a moment later, so open() returning is not enough
    // and the test waits for it.
    ASSERT_TRUE(snapora::testing::runUntil([&] { return !page->animationView()->isHidden(); }));
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_EQ(page->advertisementLabel()->text(), "See the page to unlock these stamps.");
    // The panel ends 36 + 15 + 5 = 56 points below the top of the install button; with the button
    // at 100 the height would be 156.
    EXPECT_FLOAT_EQ(page->adViewHeight(), page->installButton()->frame().origin.y + 36 + 15 + 5);
    page->tapInstallButton();
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_TRUE(page->animationView()->isHidden());
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    // The done mark is kept in the section state, not in the page, and it is what lets the next
    // check pass without a panel.
    EXPECT_TRUE(SPXSectionStateManager::sharedObject()->sectionStateInfo(kLocal)->isMustSeeDone);
    // A second check finds the mission done: no panel.
    page->checkMustActionViewWithAnimation_delay(true, false);
    EXPECT_TRUE(page->animationView()->isHidden());

    // The app mission: the panel stays until the advertised scheme can be opened.
    detail->saleType = std::string("APP_ADVERTISEMENT");
    detail->appAdvertisementInfo = std::make_shared<SPXAppADInfo>();
    // The check id is a full scheme prefix with "://", while the application is told the bare
    // scheme name further down. Both must name the same scheme.
    detail->appAdvertisementInfo->appInstallationCheckId = std::string("partnerapp://");
    detail->appAdvertisementInfo->appDescription = std::string("Install our app.");
    page->checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
    EXPECT_TRUE(snapora::testing::runUntil([&] { return !page->animationView()->isHidden(); }));
    EXPECT_EQ(page->installButtonLabel()->text(), SPXLocalizedString("Install AD app"));
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    // The scheme has to be openable before the notification is posted: coming back to the
    // foreground makes the page check again, and an earlier check would still find the app
    // missing.
    application.installURLScheme("partnerapp");
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(snapora::testing::runUntil([&] { return page->downloadButton()->isEnabled(); }));
    // Once the app is found the two buttons swap: Download is enabled and Install is not.
    EXPECT_FALSE(page->installButton()->isEnabled());
}

// Checks the geometry of the series block first and then the navigation through its rows. Rows are
// addressed by view tag: the header has 100 and the rows 101 to 103, so a tag minus 101 is the
// index in stampList.
TEST_F(SPXStampDownloadViewControllerTest, SeriesRowsFollowTheCopyrightAndAChainOfRowsReplacesItsPage) {
    open(kPack);
    ASSERT_TRUE(page->stampDetailInfo());
    ASSERT_TRUE(page->stampDetailInfo()->isExistSeries);
    // The series comes in after the detail, so it needs a wait of its own after open().
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page->seriesStampView() != nullptr; }, snapora::testing::kHangLimit));
    // A reference into the first page's list. It is read again near the end to identify the later
    // pages, so the first page has to stay alive until then.
    const auto& series = page->seriesList()->seriesStampList;
    ASSERT_EQ(series.size(), 1u);
    ASSERT_EQ(series[0]->stampList.size(), 3u);
    // One header of 37 and three rows of 112, the last line shared: 1 + 36 + 3 x 112.
    auto block = page->seriesStampView();
    EXPECT_FLOAT_EQ(block->frame().size.height, 1 + 36 + 3 * 112);
    // The block is the last thing laid out: its bottom is positionY, and the scroll content ends
    // there as well.
    EXPECT_FLOAT_EQ(block->frame().origin.y + block->frame().size.height, page->positionY());
    EXPECT_FLOAT_EQ(page->scrollView()->contentSize().height, page->positionY());
    auto header = block->viewWithTag(100);
    ASSERT_TRUE(header);
    auto title = std::dynamic_pointer_cast<platform::ui::Label>(header->viewWithTag(77));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Shop series");
    ASSERT_TRUE(block->viewWithTag(103));
    // The third row starts below the header and two rows, 37 + 224 = 261, and its 112 points bring
    // it to 373, the height of the block.
    EXPECT_FLOAT_EQ(block->viewWithTag(103)->frame().origin.y, 37 + 2 * 112);

    // A row opens its set's page over this one; a row of that page replaces it.
    page->tapSeriesStamp(102);
    snapora::testing::runUntil([&] { return page->navigationController()->presentedViewController() != nullptr; });
    auto second = std::dynamic_pointer_cast<platform::ui::NavigationController>(page->navigationController()->presentedViewController());
    ASSERT_TRUE(second);
    auto secondPage = std::dynamic_pointer_cast<SPXStampDownloadViewController>(second->topViewController());
    ASSERT_TRUE(secondPage);
    // Tag 102 is index 1, the second set of the series.
    EXPECT_EQ(secondPage->sectionId(), series[0]->stampList[1]->sectionId);
    EXPECT_TRUE(secondPage->isContinuousView());
    // The second page loads its own series, and a row can't be tapped before that is there.
    snapora::testing::runUntil([&] { return secondPage->seriesStampView() != nullptr; });
    secondPage->tapSeriesStamp(103);
    // Something may be presented during the whole change, so a test for non-null would pass at
    // once. The loop waits for a controller other than the second one; holding second in a local
    // keeps its address from being used again.
    snapora::testing::runUntil([&] {
        auto shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(page->navigationController()->presentedViewController());
        return shown && shown != second;
    });
    auto third = std::dynamic_pointer_cast<platform::ui::NavigationController>(page->navigationController()->presentedViewController());
    ASSERT_TRUE(third);
    auto thirdPage = std::dynamic_pointer_cast<SPXStampDownloadViewController>(third->topViewController());
    ASSERT_TRUE(thirdPage);
    EXPECT_EQ(thirdPage->sectionId(), series[0]->stampList[2]->sectionId);
    // The third page was found on the first page's navigation controller, and nothing lies on top
    // of it, so the stack stays two pages deep however many rows are followed.
    EXPECT_FALSE(third->presentedViewController()) << "series pages stack instead of replacing each other";
    // Rows outside the list do nothing.
    thirdPage->tapSeriesStamp(109);
    thirdPage->tapSeriesStamp(42);
    // There is no event to wait for when nothing should happen, so half a second is given in which
    // a wrongly opened page would appear. Tag 109 lies past the last row and 42 below the first.
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(third->presentedViewController());
}

// Two missions compete for one panel: the store's app mission and the set's must-see page. The
// test goes through app missing, app installed, and then the store's mission alone.
TEST_F(SPXStampDownloadViewControllerTest, AStoresAppMissionComesFirstAndOnceDoneHidesTheSetsOwnMission) {
    constexpr std::int64_t kLocal = 1998;
    auto detail = std::make_shared<SPXCamStampSectionDetail>();
    detail->sectionId = kLocal;
    detail->saleType = std::string("MUST_SEE");
    detail->appDescription = std::string("See the page.");
    detail->mustURL = std::string("https://example.invalid/see");
    detail->downloadableDate = NSDateStampDownload::unlimitedDate();
    SPXPostDecoList::sharedObject()->sectionDetailCache().setSectionDetailInfo(detail);
    auto store = SPXCamStore::withStoreID(77);
    store->missionType = std::string("APP_ADVERTISEMENT");
    store->appScheme = std::string("storeapp://");
    store->appDescription = std::string("Install the store's app.");
    store->appDownloadLink = std::string("https://example.invalid/storeapp");
    auto& application = platform::ui::Application::sharedApplication();

    // Built by hand and not with open(), because the store has to be set before the page is
    // presented and starts its checks.
    page = std::make_shared<SPXStampDownloadViewController>(kLocal, std::string("MUST_SEE"));
    page->setStampDownloadType(1);
    page->setStampStore(store);
    root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(page), false);
    // The must-see check runs after the app check and takes the panel over while the store's
    // app is missing; the install button then follows the set's own mission.
    ASSERT_TRUE(snapora::testing::runUntil([&] { return !page->animationView()->isHidden() && page->advertisementLabel()->text() == "See the page."; }));
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_FALSE(page->isEventStore());

    application.installURLScheme("storeapp");
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    // Waits for both conditions together; the separate checks that follow then tell which of the
    // two failed.
    EXPECT_TRUE(snapora::testing::runUntil([&] { return page->isEventStore() && page->downloadButton()->isEnabled(); }));
    EXPECT_TRUE(page->isEventStore());
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    EXPECT_FALSE(page->installButton()->isEnabled());
    EXPECT_EQ(page->advertisementLabel()->text(), "See the page.") << "the must-see panel is not laid out again";

    // Without the set's own mission the store's panel shows its own text, and its button opens
    // the store's link.
    application.uninstallURLScheme("storeapp");
    // With the sale type set to FREE the set has no mission left, so just the store's remains for
    // the panel.
    detail->saleType = std::string("FREE");
    page->checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
    EXPECT_EQ(page->advertisementLabel()->text(), "Install the store's app.");
    // The store's link is an https address, so that scheme is made openable in the test
    // application before the button is tapped.
    application.installURLScheme("https");
    page->tapInstallButton();
    ASSERT_FALSE(application.openedURLs().empty());
    EXPECT_EQ(application.openedURLs().back(), "https://example.invalid/storeapp");
}

// The error view must not be a dead end: a detail that reaches the shared cache after the failure
// is picked up by a refresh.
TEST_F(SPXStampDownloadViewControllerTest, ARefreshShowsADetailStoredSinceTheError) {
    constexpr std::int64_t kUnknown = 1997;  // the server answers 404
    open(kUnknown);
    ASSERT_FALSE(page->stampListErrorView()->isHidden());
    ASSERT_FALSE(page->stampDetailInfo());
    auto detail = std::make_shared<SPXCamStampSectionDetail>();
    detail->sectionId = kUnknown;
    detail->saleType = std::string("FREE");
    detail->downloadableDate = NSDateStampDownload::unlimitedDate();
    SPXPostDecoList::sharedObject()->sectionDetailCache().setSectionDetailInfo(detail);
    // No loop time is given between the tap and the checks, so the refresh has to show the stored
    // detail within this very call.
    page->tapRefreshButton();
    EXPECT_TRUE(page->stampListErrorView()->isHidden());
    ASSERT_TRUE(page->stampDetailInfo());
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
}

// A set with a sponsor link: the supplier's name narrows to 111 points beside the home-page
// button; the size line shows whole in the font it is drawn in.
TEST_F(SPXStampDownloadViewControllerTest, TheSponsorsButtonStandsBesideTheSupplierAndTheSizeLineIsWhole) {
    open(kPack);
    ASSERT_TRUE(page->stampDetailInfo());
    ASSERT_TRUE(page->stampDetailInfo()->sponsorLink);
    const float W = page->view()->bounds().size.width;
    const auto supplier = page->sponsorLabel()->frame();
    EXPECT_EQ(page->sponsorLabel()->text(), "Snapora fixtures");
    EXPECT_LE(supplier.size.width, 111);
    EXPECT_FALSE(page->sponsorHomepageButton()->isHidden());
    // The button starts 56 points from the right edge and is 30 wide, which leaves 26 beside it:
    // at 320 points it runs from 264 to 294. Its top is 8 points above the supplier label's.
    EXPECT_EQ(page->sponsorHomepageButton()->frame(), platform::graphics::Rect(W - 56, supplier.origin.y - 8, 30, 30));
    EXPECT_EQ(page->sponsorHomepageButton()->superview(), page->stampInfoView());

    const auto size = page->fileSizeLabel();
    EXPECT_EQ(size->text(), SPXLocalizedString("Download file size is less than 0.1MB"));
    // Asks for the height the text wants at the label's real width. The 1000 is just ample room,
    // so the answer isn't capped by the present frame.
    const auto needed = size->sizeThatFits({size->frame().size.width, 1000});
    // sizeThatFits rounds up to whole points; a line more would need a line's height more.
    EXPECT_LE(needed.height, std::ceil(size->frame().size.height)) << "the size line is cut";
    // It wraps between words: "0.1MB" is never split.
    EXPECT_EQ(size->lineBreakMode(), platform::graphics::LineBreakMode::WordWrapping);
}

// The period lines are measured in the label's own font: in Thai "download until" and its date
// take two lines of the label's bold font, and a frame one line high hid the date.
TEST_F(SPXStampDownloadViewControllerTest, ThePeriodLinesShowTheirDateInEveryLanguage) {
    for (const char* language : {"th", "en", "fr"}) {
        SCOPED_TRACE(language);
        // Set before the page opens, because the labels are filled and measured while it is laid
        // out.
        SPXSettings::setUserLanguage_isSync(std::string(language), true);
        open(kPack);
        ASSERT_TRUE(page->stampDetailInfo());
        for (const auto& label : {page->availableTillLabel(), page->fileSizeLabel()}) {
            const auto frame = label->frame();
            const auto needed = label->sizeThatFits({frame.size.width, 1000});
            EXPECT_LE(needed.height, std::ceil(frame.size.height)) << label->text() << " is cut";
        }
        // The pack is downloadable for a month: its line ends in the date, "yyyy-MM-dd".
        EXPECT_NE(page->availableTillLabel()->text().find("-"), std::string::npos);
        // Dismissed, given loop time and released, so that the next language gets a newly built
        // page and root can present it.
        page->dismissViewControllerAnimated_completion(false, nullptr);
        RunLoop::main().runFor(0.1);
        page.reset();
    }
    // The language is a process-wide setting; clearing it keeps later tests from running in
    // French.
    SPXSettings::setUserLanguage_isSync(std::nullopt, true);
}
