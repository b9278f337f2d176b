/*
 * Drives the font store's detail page and its download progress page against a local content
 * server on the fixture catalogue. The fixture resets the shared managers, pins the clock to the
 * time in the catalogue's manifest and puts an empty root controller in a window, from which a
 * test presents the page it checks. Taps and posted notifications then move things on, and the
 * main run loop has to be pumped before their effect is read. Both pages tell their own font's
 * notifications from others by the id they carry. The date, size and message rules are checked by
 * direct calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSDateStampDownload.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/SPXFontDownloadProgressViewController.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXManualFontDownloadManager.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStampListErrorView.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::NotificationCenter;
using platform::foundation::Value;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spx_font_download_pages_test {

// SetUp reads the manifest from here and the server serves the same directory, so the pinned clock
// and the served dates come from one build of the fixture.
std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

// The catalogue fixture's first font: "Round", an OTF package, 0 available days, downloadable
// for 30 more days.
constexpr std::int64_t kFont = 71;

class SPXFontDownloadPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's dates count from the moment written in the manifest. With the real clock
        // its fonts would run out of sale some time after the build, so the clock is pinned to
        // that moment.
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown, which copes with window, root and page being null.
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        now = Date::withTimeIntervalSince1970(static_cast<double>((*manifest)["now"].integerValue()));
        SPXDecoClock::setNowForTesting(now);
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFontStateManager::resetSharedObjectForTesting();
        SPXManualFontDownloadManager::resetForTesting();
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
        SPXDiskData::resetForTesting();
        SPXClient::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::net::Reachability::resetForTesting();
        // Set after the reset and before the monitor starts, so the monitor begins with Wi-Fi
        // whatever network the host has.
        platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
        SPXReachability::sharedSPXReachability()->startReachability();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ui::ViewController>();
        // Pages are presented from this empty controller, so a null presentedViewController() on
        // it is how the tests see that a page has closed.
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Alerts hang in the window's subviews, so they go before the window does.
        SPXCustomAlertView::hideAllCustomAlertView();
        page.reset();
        root.reset();
        window.reset();
        // Blocks still queued by the released pages run now, while the managers they may call are
        // the ones this test used.
        RunLoop::main().runFor(0.3);
        // The queue has to be empty before the manager is reset, or a running download would
        // outlive the state it reports to. EXPECT rather than ASSERT lets the resets below run
        // even when the wait times out.
        EXPECT_TRUE(SPXManualFontDownloadManager::defaultManager()->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        SPXManualFontDownloadManager::resetForTesting();
        SPXClient::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFontStateManager::resetSharedObjectForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXReachability::resetForTesting();
        platform::net::Reachability::resetForTesting();
    }

    // Opens the page by id, as the router does, and waits for the detail or its failure.
    void open(std::int64_t id) {
        page = std::make_shared<SPXFontDownloadViewController>(id);
        // The navigation controller around the page is needed later: progressPage() looks for the
        // progress page as something presented by it.
        root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(page), false);
        // The button appears once the detail is laid out, and a hidden indicator ends the failure
        // path. A timeout is not reported here; the caller's first check on the page shows it.
        RunLoop::main().runUntil([&] { return page->downloadButton() || page->indicatorView()->isHidden(); }, snapora::testing::kHangLimit);
        RunLoop::main().runFor(0.1);
    }
    // Returns the first alert among the window's direct subviews, or null. The pointer does not
    // own the alert, so fetch it again after anything that may close it.
    SPXCustomAlertView* shownAlert() const {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }
    // Null while nothing is presented over the detail page, or when the top controller there is of
    // another type. The page must already sit in a navigation controller, so call open() first.
    std::shared_ptr<SPXFontDownloadProgressViewController> progressPage() const {
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            page->navigationController()->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<SPXFontDownloadProgressViewController>(navigation->topViewController())
                          : nullptr;
    }
    // Stands in for the download manager: posts a status for any font id, then pumps the loop so
    // handlers deferred to it have run before the caller checks.
    void postStatus(std::int64_t id, int status) {
        NotificationCenter::defaultCenter().post(FontDownloadStatusChangedNotification, nullptr,
                                                 Dictionary{{kSPXResIdKey, Value(id)}, {kSPXStatusKey, Value(status)}});
        RunLoop::main().runFor(0.05);
    }

    Date now;
    // Constructed before SetUp runs and destroyed after TearDown, so downloads still draining
    // there have a server to talk to.
    TestContentServer server{catalogueRoot()};
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXFontDownloadViewController> page;
};

}  // namespace spx_font_download_pages_test
using namespace spx_font_download_pages_test;

TEST_F(SPXFontDownloadPagesTest, DownloadGoesFromTheDetailThroughProgressToBothPagesClosed) {
    open(kFont);
    ASSERT_TRUE(page->fontInfo());
    EXPECT_EQ(page->fontInfo()->fileName, std::optional<std::string>("Round"));
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
    EXPECT_TRUE(page->endOfSaleView()->isHidden());
    // Provider, available until, no valid-for row (0 days), size.
    ASSERT_EQ(page->infoRows().size(), 4u);
    EXPECT_EQ(page->infoRows()[0]->text(), "Provided by Snapora fixtures");
    // The empty valid-for row keeps its place with a zero frame, which is why the size text is
    // still at index 3.
    EXPECT_EQ(page->infoRows()[2]->frame().size, platform::graphics::Size(0, 0));
    EXPECT_EQ(page->infoRows()[3]->text(), "Size: 0.1 MB");

    page->tapDownloadButton();
    RunLoop::main().runUntil([&] { return progressPage() != nullptr; }, snapora::testing::kHangLimit);
    auto progress = progressPage();
    ASSERT_TRUE(progress) << "Download opens the progress page, which starts the download";
    // The alert marks the end of the download. The label, the button and the stored state are read
    // below without another wait, so they must have changed by the time it shows.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(progress->alertMessage(), std::optional<std::string>("Round")) << "unlimited: the name alone";
    // A lower bound is enough here; the exact width for a given fraction is checked in the
    // progress bar test.
    EXPECT_GT(progress->progressBarView()->frame().size.width, 150.0f) << "the bar reached the end";
    EXPECT_EQ(page->downloadLabel()->text(), "Downloaded");
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_TRUE(SPXFontStateManager::sharedObject()->fontState(kFont)->isDownloaded());

    shownAlert()->tapSingleButton(nullptr);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return root->presentedViewController() == nullptr; }, snapora::testing::kHangLimit))
        << "the completion closes the detail page and the progress page in one step";
}

TEST_F(SPXFontDownloadPagesTest, TheDetailButtonFollowsOnlyItsOwnFontsKnownStatuses) {
    open(kFont);
    ASSERT_TRUE(page->downloadButton());
    struct Step {
        std::int64_t id;
        int status;
        const char* label;
        bool enabled;
    };
    // The steps share one page and build on each other. Status 1 sets "Downloading...", then
    // another font's 2 and the unknown 7 must leave that label alone, and only then do 0 and 2
    // move it. In another order the two ignored steps could pass without proving anything.
    for (const Step& step : {Step{kFont, 1, "Downloading...", true}, Step{kFont + 1, 2, "Downloading...", true},
                             Step{kFont, 7, "Downloading...", true}, Step{kFont, 0, "Free Download", true},
                             Step{kFont, 2, "Downloaded", false}}) {
        postStatus(step.id, step.status);
        EXPECT_EQ(page->downloadLabel()->text(), step.label) << step.id << " " << step.status;
        EXPECT_EQ(page->downloadButton()->isEnabled(), step.enabled);
    }
}

TEST_F(SPXFontDownloadPagesTest, OpenedFromTheListForADownloadedFontMakesNoRequest) {
    auto font = std::make_shared<SPXCamFont>();
    font->fontId = kFont;
    font->fileName = "Round";
    // One day ahead of the pinned clock, so the font is still on sale and the label depends on the
    // downloaded flag alone.
    font->downloadableDate = now.addingTimeInterval(86400);
    SPXFontStateManager::sharedObject()->fontState(kFont)->setIsDownloaded(true);
    page = std::make_shared<SPXFontDownloadViewController>();
    page->setFontInfo(font);
    page->setLanguageCode("en");
    root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(page), false);
    snapora::testing::runUntil([&] { return page->downloadLabel() && page->downloadLabel()->text() == "Downloaded"; });
    EXPECT_EQ(page->downloadLabel()->text(), "Downloaded");
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    // The font was handed over with setFontInfo instead of an id, so the page has no need to ask.
    // The path ends in the value of kFont.
    EXPECT_TRUE(server->requestsForPath("/font/v2/section/71").empty());
}

TEST_F(SPXFontDownloadPagesTest, FailedDetailsShowTheEndOfSaleOrTheErrorViewWhoseRefreshAsksAgain) {
    struct Case {
        std::string code;
        bool endOfSale;
    };
    for (const Case& c : {Case{"SectionNotFound", true}, Case{"SectionExpired", true}, Case{"InMaintenance", false}}) {
        SCOPED_TRACE(c.code);
        server->setMode("/font/v2/section/72", ModeSettings{.mode = ResponseMode::ErrorBody, .errorCode = c.code});
        open(72);
        EXPECT_TRUE(page->indicatorView()->isHidden());
        // Exactly one of the two covers may show: the end-of-sale view for the first two codes,
        // the error view for the last.
        EXPECT_EQ(!page->endOfSaleView()->isHidden(), c.endOfSale);
        EXPECT_EQ(!page->exceptionView()->isHidden(), !c.endOfSale);
        // The root presents one controller at a time, so the page has to go before the next
        // open().
        root->dismissViewControllerAnimated_completion(false);
        RunLoop::main().runFor(0.1);
    }
    server->clearModes();
    // The opens in the loop have already asked for this path, so the refresh is measured as one
    // more than the count so far.
    const auto asked = server->requestsForPath("/font/v2/section/72").size();
    // This is the last page of the loop. It is off screen, but the fixture's pointer keeps it
    // alive and it can still load.
    page->tapRefreshButton();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page->downloadButton() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(server->requestsForPath("/font/v2/section/72").size(), asked + 1);
    EXPECT_TRUE(page->exceptionView()->isHidden());
}

TEST_F(SPXFontDownloadPagesTest, AFontIsDownloadableUntilTheLastSecondOfItsDay) {
    const platform::foundation::Calendar calendar("gregorian");
    const Date day = calendar.dateFromComponents({.year = 2026, .month = 5, .day = 4, .hour = 9}).value();
    page = std::make_shared<SPXFontDownloadViewController>();
    // The two missing values go opposite ways: without a font the page is not expired, while a
    // font without a date is.
    EXPECT_FALSE(page->isDownloadableDateExpired()) << "no font yet";
    auto font = std::make_shared<SPXCamFont>();
    page->setFontInfo(font);
    EXPECT_TRUE(page->isDownloadableDateExpired()) << "no downloadable date";
    // The page shares this object, so the new date reaches it without another setFontInfo. Its
    // hour does not matter: with 09:00 stored, 23:59:59 that day is still on sale and the
    // following second is not.
    font->downloadableDate = day;
    SPXDecoClock::setNowForTesting(calendar.dateFromComponents({.year = 2026, .month = 5, .day = 4, .hour = 23, .minute = 59, .second = 59}));
    EXPECT_FALSE(page->isDownloadableDateExpired());
    SPXDecoClock::setNowForTesting(calendar.dateFromComponents({.year = 2026, .month = 5, .day = 5}));
    EXPECT_TRUE(page->isDownloadableDateExpired());

    // The title keeps 160 points up to a text of exactly 200.
    EXPECT_EQ(SPXFontDownloadViewController::titleWidthForTextWidth(200), 160);
    // There are two widths and nothing between them, so half a point over 200 jumps straight from
    // 160 to 280.
    EXPECT_EQ(SPXFontDownloadViewController::titleWidthForTextWidth(200.5f), 280);
}

TEST_F(SPXFontDownloadPagesTest, ProgressTextsAndMessages) {
    SPXCamFont font;
    font.details["en"] = std::make_shared<SPXCamFontDetail>();
    font.details["en"]->name = "Round";
    // A tenth of a megabyte is 0.1 x 1048576 = 104857.6 bytes, so these two sizes are the whole
    // numbers on either side of the limit.
    EXPECT_EQ(SPXFontDownloadProgressViewController::fileSizeText(104857), "Size: less than 0.1 MB");
    EXPECT_EQ(SPXFontDownloadProgressViewController::fileSizeText(104858), "Size: 0.1 MB");
    EXPECT_EQ(SPXFontDownloadProgressViewController::validForText(font), std::nullopt);
    font.availableDays = 3;
    EXPECT_EQ(SPXFontDownloadProgressViewController::validForText(font), std::optional<std::string>("Use for 3 days after download"));
    EXPECT_EQ(SPXFontDownloadProgressViewController::providerText(font), std::nullopt);
    // The unlimited date is a marker and is not printed: there is no available-until text, and the
    // completion message is the name without a second line.
    font.downloadableDate = NSDateStampDownload::unlimitedDate();
    EXPECT_EQ(SPXFontDownloadProgressViewController::availableUntilText(font), std::nullopt);
    EXPECT_EQ(SPXFontDownloadProgressViewController::completionMessage(font, NSDateStampDownload::unlimitedDate()), "Round");
    const platform::foundation::Calendar calendar("gregorian");
    const Date valid = calendar.dateFromComponents({.year = 2026, .month = 5, .day = 4, .hour = 23, .minute = 59, .second = 59}).value();
    // The second line gives the day alone; the 23:59:59 is dropped.
    EXPECT_EQ(SPXFontDownloadProgressViewController::completionMessage(font, valid), "Round\nValid until 2026-05-04");
}

TEST_F(SPXFontDownloadPagesTest, TheProgressBarFollowsItsFontNeverRunsBackAndACancelClosesThePage) {
    auto font = std::make_shared<SPXCamFont>();
    font->fontId = kFont;
    font->fileName = "Round";
    SPXFontStateManager::sharedObject()->fontState(kFont)->setIsDownloading(true);  // joins, starts nothing
    auto progress = std::make_shared<SPXFontDownloadProgressViewController>();
    progress->setFontInfo(font);
    root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(progress), false);
    RunLoop::main().runFor(0.1);
    auto manager = SPXManualFontDownloadManager::defaultManager();
    EXPECT_FALSE(manager->isWorking());
    // The bar is drawn inside the track, 3 points narrower, so a fraction f gives a width of f x
    // (track - 3).
    const float full = progress->progressTrackView()->frame().size.width - 3;
    manager->postDownloadProgressNotification_progressPercentage(kFont, 0.5f);
    // Posted straight after the page's own 0.5. If the id were ignored, the bar would stand at 0.9
    // when the loop has run.
    manager->postDownloadProgressNotification_progressPercentage(kFont + 1, 0.9f);
    RunLoop::main().runFor(0.05);
    EXPECT_FLOAT_EQ(progress->progressBarView()->frame().size.width, 0.5f * full);
    manager->postDownloadProgressNotification_progressPercentage(kFont, 0.3f);
    RunLoop::main().runFor(0.05);
    EXPECT_FLOAT_EQ(progress->progressBarView()->frame().size.width, 0.5f * full) << "never back while tracked";
    postStatus(kFont, 1);
    postStatus(kFont + 1, 2);
    EXPECT_FALSE(shownAlert()) << "only status 2 of its own font counts";

    NotificationCenter::defaultCenter().post(FontDownloadCancelNotification, nullptr, Dictionary{{kSPXResIdKey, Value(kFont)}});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return root->presentedViewController() == nullptr; }, snapora::testing::kHangLimit));
}
