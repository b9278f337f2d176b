// The frame set pages against the content server on the fixture catalogue: the detail page, its
// download through the progress page, its error and end-of-sale covers, the sponsor missions,
// and the sample picture viewer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/SPXAppADInfo.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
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
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "store/SPXFrameDownloadProgressViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXImageEndViewController.h"
#include "store/SPXManualFrameDownloadManager.h"
#include "store/SPXStoreNotifications.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStampListErrorView.h"
#include "ui/SPXWebViewController.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::foundation::Value;
using snapora::testing::TestContentServer;

namespace {

std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

// The shop's first frame pack: the one with a detail and a package (three frames, 30 days).
constexpr std::int64_t kPack = 3001;
// A pack the server does not know: its detail is put in the catalogue store by the test.
constexpr std::int64_t kLocalPack = 3999;

// The words of a label's text (runs between spaces) that its layout breaks across lines. Each
// word is laid out in a colour of its own; a word whose outline reaches into a second line was
// broken inside itself.
std::vector<std::string> brokenWords(const platform::ui::Label& label) {
    using platform::graphics::LineBreakMode;
    using platform::graphics::StringDrawing;
    const std::string& text = label.text();
    platform::graphics::TextAttributes attributes;
    attributes.font = label.font();
    // Character wrapping is kept; any other mode is laid out as word wrapping, so a label set to
    // truncate is still judged by where its lines would break.
    attributes.lineBreakMode =
        label.lineBreakMode() == LineBreakMode::CharWrapping ? LineBreakMode::CharWrapping : LineBreakMode::WordWrapping;
    std::vector<std::string> words;
    std::size_t units = 0, wordStart = 0;  // in UTF-16 units, as colour runs count
    std::string word;
    // Closes the word collected so far and gives it a colour run. An empty word is ignored, so two
    // spaces in a row or a space at the end add nothing.
    auto endWord = [&] {
        if (word.empty()) return;
        // Word i gets the colour i + 1, and the search below rebuilds the colour by the same
        // formula, so the two must change together. Starting at 1 keeps the first word from being
        // plain black, the value 0.
        const auto color = platform::graphics::Color::rgbHex(static_cast<unsigned>(words.size() + 1));
        attributes.colorRuns.push_back({wordStart, units - wordStart, color});
        words.push_back(word);
        word.clear();
    };
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == ' ' || ch == '\n') {
            // The word is closed before its separator is counted, or the run would be one unit too
            // long. For "ab cd" the runs are start 0 length 2, and start 3 length 2.
            endWord();
            ++units;
            continue;
        }
        if (word.empty()) wordStart = units;
        word += ch;
        // Counts UTF-16 units from UTF-8 bytes. Continuation bytes add nothing, a lead byte adds
        // one, and the lead byte of a four-byte sequence adds two because that character is a
        // surrogate pair. So a two-byte accented letter counts 1 and a four-byte emoji counts 2.
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    // The last word has no separator after it, so it is closed here.
    endWord();
    const float width = label.frame().size.width;
    const auto outline = StringDrawing::outline(text, platform::graphics::Rect(0, 0, width, 0),
                                                platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes);
    // The average height of a line in this layout. The maximum with 1 avoids dividing by zero for
    // a text that has no lines.
    const float lineHeight = outline.usedRect.size.height / static_cast<float>(std::max(1, outline.lineCount));
    std::vector<std::string> broken;
    // A Japanese text without spaces is one single word here. Once it is wider than the box it is
    // skipped by the width test, so its breaks are not reported.
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A word longer than the whole line has to break.
        if (StringDrawing::sizeWithAttributes(words[i], attributes).width > width) continue;
        const auto color = platform::graphics::Color::rgbHex(static_cast<unsigned>(i + 1));
        // A piece within one line is about a line high at most, while one that goes on in the next
        // line reaches well past that. With lines of 14 points the limit is 21. A word made of
        // several such pieces would be listed more than once, which does not matter to a caller
        // that expects an empty list.
        for (const auto& piece : outline.pieces)
            if (piece.color == color && piece.path.boundingBox().size.height > lineHeight * 1.5f) broken.push_back(words[i]);
    }
    return broken;
}

// Keeps one frame set page on an empty root controller. Tests use either kPack, fetched from the
// server, or kLocalPack, whose detail they put in the catalogue store first and can shape freely.
class SPXFrameDownloadViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        // The fixture's sale periods count from the manifest's time, and storeLocalDetail() sets
        // its own date from the same value.
        now = Date::withTimeIntervalSince1970(static_cast<double>((*manifest)["now"].integerValue()));
        SPXDecoClock::setNowForTesting(now);
        SPXCamFrameModels::registerClasses();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXManualFrameDownloadManager::resetForTesting();
        TQURLImage::resetForTesting();
        TQDiskCache::resetForTesting();
        SPXClient::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::net::Reachability::resetForTesting();
        // Wi-Fi is the starting point. The must-see test switches this override during its run and
        // relies on the started monitor to notice.
        platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
        SPXReachability::sharedSPXReachability()->startReachability();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
    }
    void TearDown() override {
        // The alert, the pages and the window go first, then the loop runs their leftover blocks,
        // then the downloads finish, and the shared objects are replaced last. Resetting earlier
        // would let late work land in the next test's objects.
        SPXCustomAlertView::hideAllCustomAlertView();
        page.reset();
        root.reset();
        window.reset();
        RunLoop::main().runFor(0.3);
        // The manager may be null here, in which case there is no queue to wait for.
        if (auto manager = SPXManualFrameDownloadManager::defaultManager()) {
            EXPECT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        }
        SPXManualFrameDownloadManager::resetForTesting();
        SPXClient::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXReachability::resetForTesting();
        platform::net::Reachability::resetForTesting();
    }

    // Opens the page alone, as the router does, and waits for the detail or an error.
    void open(std::int64_t id, std::int64_t downloadType = 1) {
        // The download type defaults to 1, a manual set, the kind that can run out of sale; 0 is
        // an automatic set, which does not. It is set before the page is presented, so the first
        // end-of-sale check already uses it.
        page = std::make_shared<SPXFrameDownloadViewController>(id, std::string("FREE"));
        page->setFrameDownloadType(downloadType);
        root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(page), false);
        // Any of three results ends the wait: a detail, the error view or the end-of-sale cover.
        // Which one came is left for the test to check, and so is a timeout.
        RunLoop::main().runUntil([&] { return page->frameDetailInfo() || !page->listErrorView()->isHidden() ||
                                              !page->endOfSaleView()->isHidden(); }, snapora::testing::kHangLimit);
        RunLoop::main().runFor(0.1);
    }
    // A detail the catalogue store knows, for a pack the server does not.
    std::shared_ptr<SPXCamFrameSectionDetail> storeLocalDetail(const std::string& saleType) {
        // Call this before open(kLocalPack), or the page has just the server's refusal to show.
        // The object returned is the one in the store, so a test can go on changing it and the
        // page sees the change.
        auto detail = std::make_shared<SPXCamFrameSectionDetail>();
        detail->sectionId = kLocalPack;
        detail->name = std::string("Local pack");
        detail->saleType = saleType;
        // Ten days after the pinned time: open for sale unless a test moves the clock past that
        // day.
        detail->downloadableDate = Date::withTimeIntervalSince1970(now.timeIntervalSince1970() + 86400.0 * 10);
        detail->appDescription = std::string("Visit our page to unlock these frames.");
        detail->mustURL = std::string("https://example.invalid/review?lang=en&id=123");
        // The link and the app data are filled in whatever the sale type is. The sale type alone
        // decides which mission the page shows. The check id serves twice: as the URL scheme that
        // shows the app is installed, and as part of the store link.
        detail->appAdvertisementInfo = std::make_shared<SPXAppADInfo>();
        detail->appAdvertisementInfo->appInstallationCheckId = std::string("snaporapartner");
        detail->appAdvertisementInfo->appDownloadId = std::string("4242");
        detail->appAdvertisementInfo->appDescription = std::string("Install our app to unlock these frames.");
        SPXPostDecoList::sharedObject()->setFrameSectionDetailInfo(detail);
        return detail;
    }
    // Looks at the window's direct subviews and returns null when no alert is up. The window owns
    // the alert, so the pointer is good only while it is showing.
    SPXCustomAlertView* shownAlert() const {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }
    // Sends the button's action directly, with no touch involved. The pump afterwards lets a
    // presentation or an alert started by the action appear before the test looks for it.
    void tap(const std::shared_ptr<platform::ui::Button>& button) {
        button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        RunLoop::main().runFor(0.1);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TestContentServer server{catalogueRoot()};
    Date now;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXFrameDownloadViewController> page;
};

}  // namespace

TEST_F(SPXFrameDownloadViewControllerTest, DownloadGoesFromTheDetailToTheCompletedSet) {
    open(kPack);
    ASSERT_TRUE(page->frameDetailInfo());
    EXPECT_TRUE(page->indicatorView()->isHidden());
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    // Three frames, two to a row at 320 points (gap 6): 137 x 103, rows 111 apart, and the page
    // ends 113 below the last row's top (plus the copyright).
    EXPECT_EQ(SPXFrameDownloadViewController::maxRepresentativeFrames(), 2);
    ASSERT_EQ(page->frameButtons().size(), 3u);
    const auto first = page->frameButtons()[0]->frame();
    EXPECT_FLOAT_EQ(first.origin.x, 19);
    EXPECT_FLOAT_EQ(first.size.width, 137);
    EXPECT_FLOAT_EQ(first.size.height, 103);
    // A button of 137 and the gap of 6 make a step of 143, so the second button starts at 162.
    EXPECT_FLOAT_EQ(page->frameButtons()[1]->frame().origin.x, 19 + 143);
    // The third button opens the second row: 103 of height and 8 of space give the 111.
    EXPECT_FLOAT_EQ(page->frameButtons()[2]->frame().origin.y - first.origin.y, 111);
    // The content is exactly as high as the position the layout has reached, so nothing is cut off
    // and no empty space can be scrolled to.
    EXPECT_FLOAT_EQ(page->scrollView()->contentSize().height, page->positionY());
    EXPECT_TRUE(page->sponsorHomepageButton()->isHidden());

    // Stays empty until the completion notification arrives, which lets the test tell "not posted"
    // from "posted without data". The observer is added before the tap so that it cannot miss the
    // post.
    std::optional<platform::foundation::Dictionary> completed;
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        ZipDownloadCompleteNotification, nullptr,
        [&](const platform::foundation::Notification& note) { completed = note.userInfo; });
    tap(page->downloadButton());
    // No extra wait is needed for the progress page, because tap() has already pumped the loop.
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        page->navigationController()->presentedViewController());
    ASSERT_TRUE(navigation);
    auto progress = std::dynamic_pointer_cast<SPXFrameDownloadProgressViewController>(navigation->topViewController());
    ASSERT_TRUE(progress);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_FLOAT_EQ(progress->progressPercentage(), 1.0f);
    ASSERT_TRUE(progress->alertMessage());
    // Just the first line is compared, since the rest depends on the set's period. If there were
    // no line break, substr would take the whole message and the check would still hold.
    EXPECT_EQ(progress->alertMessage()->substr(0, progress->alertMessage()->find('\n')), "SHOP frames 1");
    EXPECT_EQ(page->downloadLabel()->text(), "Downloaded");
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_EQ(SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(kPack)->downloadStatus,
              SPXSectionDownloadStatusDownloaded);

    shownAlert()->tapSingleButton(nullptr);
    // The completion is waited for after OK is tapped, not after the download: the progress page
    // posts it in answer to the alert.
    ASSERT_TRUE(snapora::testing::runUntil([&] { return completed.has_value(); }));
    EXPECT_EQ((*completed)[kSPXCompleteSectionIdKey].integerValue(), kPack);
    EXPECT_EQ((*completed)[kSPXProductTypeKey].stringValue(), "Frame");
    EXPECT_EQ((*completed)["FrameDownloadType"].stringValue(), "FREE");

    // Another tap only opens the progress page again: no second download.
    progress->dismissViewControllerAnimated_completion(false);
    RunLoop::main().runFor(0.1);
    // A downloaded set leaves the button disabled, so it is enabled by hand to let the tap
    // through. The empty queue afterwards shows that the page relied on the stored state and not
    // on the button alone.
    page->downloadButton()->setEnabled(true);
    tap(page->downloadButton());
    EXPECT_EQ(SPXManualFrameDownloadManager::defaultManager()->downloadQueue()->operationCount(), 0u);
}

TEST_F(SPXFrameDownloadViewControllerTest, ServerErrorsChooseTheirCoverUnlessADetailIsKnown) {
    struct Case {
        const char* domain;
        std::int64_t code;
        int errorType;  // -1: the end-of-distribution cover
    };
    // Each row is an error and the cover it must lead to. The system's "not connected" error gives
    // type 0. Server codes 1000 and 1003 share type 2, code 1004 is the one that means the end of
    // distribution, and an unknown domain gets the same type 1 as server code 1005.
    const Case cases[] = {{platform::foundation::kURLErrorDomain, -1009, 0}, {SPXServerAPIDomain, 1000, 2},
                          {SPXServerAPIDomain, 1001, 4},                      {SPXServerAPIDomain, 1002, 5},
                          {SPXServerAPIDomain, 1003, 2},                      {SPXServerAPIDomain, 1004, -1},
                          {SPXServerAPIDomain, 1005, 1},                      {"OtherDomain", 7, 1}};
    // The page is loaded without being presented, which is enough for it to ask the server and to
    // take callbacks.
    page = std::make_shared<SPXFrameDownloadViewController>(kLocalPack, std::nullopt);
    page->loadViewIfNeeded();
    RunLoop::main().runFor(0.2);  // the server's own answer (404) comes first
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        // Both covers are hidden before each case, so what shows afterwards comes from this error
        // and not from the one before.
        page->listErrorView()->setHidden(true);
        page->endOfSaleView()->setHidden(true);
        // The client's callback is called directly with no detail, which gives full control over
        // the domain and the code.
        page->client_didGetFrameSectionDetail_error(*SPXClient::sharedClient(), nullptr,
                                                    platform::foundation::Error(c.domain, c.code));
        if (c.errorType < 0) {
            EXPECT_FALSE(page->endOfSaleView()->isHidden());
            EXPECT_TRUE(page->listErrorView()->isHidden());
        } else {
            EXPECT_FALSE(page->listErrorView()->isHidden());
            // The label is compared through the same key lookup, so the test holds in any language
            // and still tells the error types apart.
            EXPECT_EQ(page->listErrorView()->messageLabel()->text(),
                      SPXLocalizedString(SPXStampListErrorView::messageKeyForErrorType(c.errorType)));
        }
    }
    // With a stored detail an error changes nothing; a refresh lays the stored detail out.
    storeLocalDetail("FREE");
    page->listErrorView()->setHidden(true);
    // The same error 1000 put up the error view in the loop above. The stored detail is the one
    // thing that has changed.
    page->client_didGetFrameSectionDetail_error(*SPXClient::sharedClient(), nullptr,
                                                platform::foundation::Error(SPXServerAPIDomain, 1000));
    EXPECT_TRUE(page->listErrorView()->isHidden());
    // The server still does not know this pack, so the detail laid out here can come from the
    // store alone.
    page->tapRefreshButton();
    ASSERT_TRUE(page->frameDetailInfo());
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
}

TEST_F(SPXFrameDownloadViewControllerTest, AManualSetEndsAfterTheLastSecondOfItsDay) {
    auto detail = storeLocalDetail("FREE");
    // Despite the function's name, the moment returned counts as the last one on sale: the page is
    // open at exactly this time and expired one second later.
    const auto endOfDay = NSDateStampDownload::calculateTomorrowMidnight(detail->downloadableDate);
    SPXDecoClock::setNowForTesting(endOfDay);
    open(kLocalPack);
    EXPECT_FALSE(page->isDownloadableDateExpired());
    EXPECT_TRUE(page->endOfSaleView()->isHidden());
    // Moving the clock changes the answer of the check at once, but the open page does not put its
    // cover up by itself.
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(endOfDay.timeIntervalSince1970() + 1));
    EXPECT_TRUE(page->isDownloadableDateExpired());
    // The download tap then refuses with the alert, and the foreground shows the cover.
    tap(page->downloadButton());
    ASSERT_TRUE(shownAlert());
    // The alert takes the place of the progress page, so no download was started.
    EXPECT_FALSE(page->navigationController()->presentedViewController());
    // Coming to the foreground makes the page check the date again. Posting the notification is
    // enough; the application state itself is not touched.
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    EXPECT_FALSE(page->endOfSaleView()->isHidden());
    // An automatic set never ends here.
    page->setFrameDownloadType(0);
    EXPECT_FALSE(page->isDownloadableDateExpired());
}

TEST_F(SPXFrameDownloadViewControllerTest, StatusNotificationsOfThisSetMoveTheButton) {
    storeLocalDetail("FREE");
    open(kLocalPack);
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The product type is deliberately not the page's own: the section id is what the page matches
    // on.
    const auto post = [&](std::int64_t id, int status) {
        center.post(ZipChangeDownloadStatusNotification, nullptr,
                    {{kSPXSectionIdKey, Value(id)}, {kSPXStatusKey, Value(static_cast<std::int64_t>(status))},
                     {kSPXProductTypeKey, Value(std::string("Stamp"))}});
        RunLoop::main().runFor(0.05);
    };
    // A finished download of another set must not touch this page, though the status itself is one
    // it knows.
    post(kPack, 2);
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
    post(kLocalPack, 1);  // whatever the product type
    EXPECT_EQ(page->downloadLabel()->text(), "Downloading...");
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    post(kLocalPack, 2);
    EXPECT_EQ(page->downloadLabel()->text(), "Downloaded");
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    // Status 0 has to undo the finished state as well, label and button both, so that the set can
    // be downloaded again.
    post(kLocalPack, 0);
    EXPECT_EQ(page->downloadLabel()->text(), "Free Download");
    EXPECT_TRUE(page->downloadButton()->isEnabled());
}

TEST_F(SPXFrameDownloadViewControllerTest, MustSeeMissionLocksTheDownloadUntilThePageWasOpened) {
    storeLocalDetail("MUST_SEE");
    open(kLocalPack);
    // The panel slides in after 0.5 s.
    ASSERT_TRUE(snapora::testing::runUntil([&] { return !page->animationView()->isHidden(); }));
    // The download stays locked while the mission is open, and the panel's own button is the way
    // forward.
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_EQ(page->installButtonLabel()->text(), SPXLocalizedString("must_see_button"));
    EXPECT_FLOAT_EQ(page->animationView()->frame().origin.y, 0);
    // The page content moves down under the panel but overlaps it by 5 points.
    EXPECT_FLOAT_EQ(page->scrollView()->frame().origin.y, page->adViewHeight() - 5);
    // The panel ends 53 points below the top of its button. With the button at 100 the panel would
    // be 153 high and the scroll view would start at 148.
    EXPECT_FLOAT_EQ(page->adViewHeight(), page->installButton()->frame().origin.y + 33 + 15 + 5);

    // Offline: an alert, the mission stays open.
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::NotReachable);
    // Gives the reachability monitor time to pass the change on. Without this the tap could still
    // see the old network state.
    RunLoop::main().runFor(0.1);
    tap(page->installButton());
    EXPECT_TRUE(shownAlert());
    // The flag is read from the stored state as well, since a mission marked done without a
    // connection would unlock the set the next time it is opened.
    EXPECT_FALSE(SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(kLocalPack)->isMustSeeDone);
    SPXCustomAlertView::hideAllCustomAlertView();

    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    RunLoop::main().runFor(0.1);
    tap(page->installButton());
    // The in-app browser over the page's navigation, with the mission's address.
    snapora::testing::runUntil([&] {
        // Both the browser and the hidden panel are waited for, because they come about
        // separately. The result is not checked here, so the lines below can show which of the two
        // is missing.
        return page->navigationController()->presentedViewController() != nullptr && page->animationView()->isHidden();
    });
    auto browser = std::dynamic_pointer_cast<SPXWebViewController>(page->navigationController()->presentedViewController());
    ASSERT_TRUE(browser);
    // The address goes to the browser whole, with its query unchanged.
    EXPECT_EQ(browser->url().absoluteString(), "https://example.invalid/review?lang=en&id=123");
    EXPECT_TRUE(page->animationView()->isHidden());
    // The download is unlocked while the browser is still open; the user does not have to come
    // back first.
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    // Done from the tap on, and saved at once.
    SPXFrameSectionStateManager::resetSharedObjectForTesting();
    // The manager that saw the tap has just been dropped, so this value was read back from what
    // was saved. Asking the old object would have proved no more than its memory.
    EXPECT_TRUE(SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(kLocalPack)->isMustSeeDone);
}

TEST_F(SPXFrameDownloadViewControllerTest, MustReviewNeedsAnIdValueAndOpensTheReviewOutside) {
    auto detail = storeLocalDetail("MUST_REVIEW");
    auto& application = platform::ui::Application::sharedApplication();
    // The id parameter is there but has no value. The panel still shows, and the refusal comes at
    // the tap.
    detail->mustURL = std::string("https://example.invalid/review?id=&lang=en");
    open(kLocalPack);
    ASSERT_TRUE(snapora::testing::runUntil([&] { return !page->animationView()->isHidden(); }));
    EXPECT_EQ(page->installButtonLabel()->text(), SPXLocalizedString("must_review_button"));
    tap(page->installButton());
    // Neither half may happen: no link is opened and the download stays locked, so a broken link
    // does not count as a review.
    EXPECT_TRUE(application.openedURLs().empty());
    EXPECT_FALSE(page->downloadButton()->isEnabled());

    // The page holds the same detail object and reads the link at the tap, so the corrected
    // address works without opening the page again.
    detail->mustURL = std::string("https://example.invalid/review?lang=en&id=99");
    tap(page->installButton());
    // The application keeps a list of the URLs it was asked to open. Exactly one entry confirms
    // that the refused tap left nothing behind.
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_EQ(application.openedURLs()[0], "https://example.invalid/review?lang=en&id=99");
    // Opening the review is enough to unlock the download. The app mission below differs: there
    // the tap unlocks nothing.
    EXPECT_TRUE(page->downloadButton()->isEnabled());
    // The panel slides away on the next foreground.
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(snapora::testing::runUntil([&] { return page->animationView()->isHidden(); }));
    EXPECT_TRUE(page->downloadButton()->isEnabled());
}

TEST_F(SPXFrameDownloadViewControllerTest, AppMissionOpensWhenTheAdvertisedAppIsInstalled) {
    storeLocalDetail("APP_ADVERTISEMENT");
    auto& application = platform::ui::Application::sharedApplication();
    open(kLocalPack);
    ASSERT_TRUE(snapora::testing::runUntil([&] { return !page->animationView()->isHidden(); }));
    EXPECT_EQ(page->advertisementLabel()->text(), "Install our app to unlock these frames.");
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    EXPECT_TRUE(page->installButton()->isEnabled());
    // Makes web links openable for the application while the partner's own scheme is still
    // missing, so the tap leads to the store and the mission stays unfulfilled.
    application.installURLScheme("https");
    tap(page->installButton());
    ASSERT_EQ(application.openedURLs().size(), 1u);
    // The link is put together from both ids of the detail: the check id as the name and the
    // download id after "id".
    EXPECT_EQ(application.openedURLs()[0], "https://apps.apple.com/app/snaporapartner/id4242");
    EXPECT_FALSE(page->downloadButton()->isEnabled());  // nothing stored: the return decides

    application.installURLScheme("snaporapartner");
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The two notifications together play a trip to the store and back. The scheme was installed
    // before them, so the check on return finds the app.
    center.post(platform::ui::kUIApplicationDidEnterBackgroundNotification);
    center.post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(snapora::testing::runUntil([&] { return page->downloadButton()->isEnabled(); }));
    // With the app present the install button has nothing left to do, so the two buttons have
    // changed places.
    EXPECT_FALSE(page->installButton()->isEnabled());
    // A downloaded set shows no mission even without the app.
    application.uninstallURLScheme("snaporapartner");
    SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(kLocalPack)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    // Hidden by hand first, so a panel showing after the next call could only have been put up by
    // it.
    page->animationView()->setHidden(true);
    // Asks for the check with animation forced and without the delay, the case most ready to show
    // the panel. The downloaded state has to win over the missing app.
    page->checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
    EXPECT_TRUE(page->animationView()->isHidden());
}

// Needs neither window nor server, as the rule is a static function of the URL, so it runs without
// the fixture.
TEST(SPXFrameDownloadViewControllerLinks, ReviewLinksGoOnUnlessTheirIdIsEmpty) {
    // A link is refused when it carries an id without a value, with or without the equals sign. No
    // id at all is fine, and so is no query. An empty id is not rescued by a second one with a
    // value, and "identity" must not be taken for "id".
    const std::pair<const char*, bool> cases[] = {
        {"https://x.invalid/r?id=5", true},          {"https://x.invalid/r?id=", false},
        {"https://x.invalid/r?a=1&id", false},       {"https://x.invalid/r?a=1&b=2", true},
        {"https://x.invalid/r", true},               {"https://x.invalid/r?id=&id=7", false},
        {"https://x.invalid/r?identity=&id=3", true}};
    for (const auto& [link, usable] : cases) {
        const auto url = platform::foundation::URL::URLWithString(link);
        ASSERT_TRUE(url) << link;
        EXPECT_EQ(SPXFrameDownloadViewController::reviewURLHasUsableId(*url), usable) << link;
    }
}

TEST_F(SPXFrameDownloadViewControllerTest, ProgressPageTextsBarAndCompletion) {
    auto detail = std::make_shared<SPXCamFrameSectionDetail>();
    detail->sectionId = kLocalPack;
    detail->name = std::string("Pack");
    // The limit is 0.1 x 1048576 = 104857.6 bytes, so the first size is just below it and the
    // second just above.
    const std::pair<std::int32_t, bool> sizes[] = {{104857, true}, {104858, false}};
    for (const auto& [bytes, small] : sizes) {
        detail->fileSize = bytes;
        // A new page for each size, because the text is filled in when the view loads.
        auto progress = std::make_shared<SPXFrameDownloadProgressViewController>(detail);
        progress->loadViewIfNeeded();
        EXPECT_EQ(progress->fileSizeLabel()->text() == SPXLocalizedString("Download file size is less than 0.1MB"), small)
            << bytes;
    }
    // The set is given no limits: no days after download, an unlimited date and no sale type. The
    // first two decide the texts checked next, the last the content of the completion
    // notification.
    detail->availableDays = 0;
    detail->downloadableDate = NSDateStampDownload::unlimitedDate();
    detail->saleType.reset();
    auto progress = std::make_shared<SPXFrameDownloadProgressViewController>(detail);
    root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(progress), false);
    RunLoop::main().runFor(0.1);
    // The two labels stay in place and say that there is no limit. The font page's helpers return
    // no text at all in this case.
    EXPECT_EQ(progress->validForLabel()->text(), SPXLocalizedString("No valid for"));
    EXPECT_EQ(progress->availableUntilLabel()->text(), SPXLocalizedString("No available until"));

    // Untracked, any value is drawn; the bar is the fraction of the track less 3.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const auto post = [&](std::int64_t id, double fraction) {
        center.post(ZipChangeDownloadProgressNotification, nullptr,
                    {{kSPXSectionIdKey, Value(id)}, {kSPXPercentageKey, Value(fraction)}});
        RunLoop::main().runFor(0.05);
    };
    // No download of this set is running, so the step back from 0.5 to 0.3 is drawn. The 0.9
    // belongs to another set and is ignored, even though it comes last.
    post(kLocalPack, 0.5);
    post(kLocalPack, 0.3);
    post(kPack, 0.9);
    EXPECT_FLOAT_EQ(progress->progressPercentage(), 0.3f);
    // With a track of 158 the bar can be 155 wide, and 0.3 of that is 46.5.
    EXPECT_FLOAT_EQ(progress->progressBarView()->frame().size.width, 0.3f * (158 - 3));

    // Each appearance after the completion shows the alert again; each OK posts once more, with
    // the product type even when the set has no sale type.
    int completions = 0;
    std::optional<platform::foundation::Dictionary> last;
    auto token = center.addObserver(ZipDownloadCompleteNotification, nullptr,
                                    [&](const platform::foundation::Notification& note) {
                                        ++completions;
                                        last = note.userInfo;
                                    });
    // Status 2 on its own plays the finished download, so the completion path is checked without
    // fetching anything.
    center.post(ZipChangeDownloadStatusNotification, nullptr,
                {{kSPXSectionIdKey, Value(kLocalPack)}, {kSPXStatusKey, Value(std::int64_t{2})}});
    ASSERT_TRUE(snapora::testing::runUntil([&] { return shownAlert() != nullptr; }));
    shownAlert()->tapSingleButton(nullptr);
    // The first alert must be gone before the next step, or the wait after it would be satisfied
    // by the old one.
    ASSERT_TRUE(snapora::testing::runUntil([&] { return shownAlert() == nullptr; }));
    // Called by hand to play another appearance of the page, for instance after something above it
    // was closed.
    progress->viewWillAppear(false);
    ASSERT_TRUE(snapora::testing::runUntil([&] { return shownAlert() != nullptr; }));
    shownAlert()->tapSingleButton(nullptr);
    EXPECT_TRUE(snapora::testing::runUntil([&] { return completions == 2; }));
    RunLoop::main().runFor(0.1);  // and no third
    EXPECT_EQ(completions, 2);
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)[kSPXProductTypeKey].stringValue(), "Frame");
    // The key is left out entirely when there is no sale type, so a reader has to allow for its
    // absence and not for an empty string.
    EXPECT_EQ(last->count("FrameDownloadType"), 0u);

    // The manager giving the set up closes the page.
    center.post(ZipDownloadCancelNotification, nullptr, {{kSPXSectionIdKey, Value(kLocalPack)}});
    EXPECT_TRUE(snapora::testing::runUntil([&] { return root->presentedViewController() == nullptr; }));
}

TEST_F(SPXFrameDownloadViewControllerTest, SampleViewerPagesAndClosesWithTheNotification) {
    // The two pictures differ in size, 8 x 6 for the cached one and 4 x 3 for the small one, so
    // the width alone tells which of them a page shows.
    auto cached = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(8, 6, 0xFFFF0000));
    auto small = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(4, 3, 0xFF0000FF));
    const auto url = [](int i) {
        return platform::foundation::URL::URLWithString("http://127.0.0.1:9/frame/1/sample" + std::to_string(i) + ".jpg");
    };
    // The scope is added to the cache before anything is stored under it. The viewer has to look
    // in the same scope, or it would miss the picture.
    TQDiskCache::sharedDiskCache()->addScope(std::string("TQURLImage/Stamp"));
    // Just the middle sample is cached, and it is also the one whose small picture is null in the
    // viewer's list.
    ASSERT_TRUE(TQDiskCache::sharedDiskCache()->setImage_forRemoteURL_scope(cached, url(1), std::string("TQURLImage/Stamp")));
    // An index past the list is clamped to its last sample.
    auto viewer = std::make_shared<SPXImageEndViewController>(
        std::vector<SPXImageEndViewController::ImagePtr>{small, nullptr, small},
        std::vector<std::optional<platform::foundation::URL>>{url(0), url(1), url(2)},
        std::vector<platform::graphics::Rect>(3, platform::graphics::Rect(20, 100, 136, 102)), 7);
    viewer->loadViewIfNeeded();
    // The index counts from zero and the title from one, so index 2 reads "3 / 3". The 7 passed in
    // would otherwise point past the list.
    EXPECT_EQ(viewer->currentIndex(), 2u);
    EXPECT_EQ(viewer->titleView()->text(), "3 / 3");
    // Paging to the middle sample shows its full-size picture from the cache; the neighbours
    // keep the detail page's pictures.
    viewer->scrollView()->setContentOffset(platform::graphics::Point(viewer->view()->bounds().size.width, 0));
    // Moving the offset from code is not a drag, so the end of the paging is reported by hand. An
    // offset of one page width makes page 1 current.
    viewer->scrollViewDidEndDecelerating(*viewer->scrollView());
    EXPECT_EQ(viewer->currentIndex(), 1u);
    EXPECT_EQ(viewer->titleView()->text(), "2 / 3");
    // This page was given no picture, so any picture here was loaded by the paging.
    ASSERT_TRUE(viewer->pageImageView(1)->image());
    EXPECT_FLOAT_EQ(viewer->pageImageView(1)->image()->size().width, 8);
    // Compared by pointer: the neighbour still holds the very object it was given.
    EXPECT_EQ(viewer->pageImageView(0)->image(), small);

    // Double tap zooms to 2x, a second one back to 1x. The zoom animates, and its last frame lands
    // exactly on its scale: a frame before it may be within any tolerance of it.
    viewer->handleDoubleTapGesture(platform::graphics::Point(10, 10));
    ASSERT_TRUE(snapora::testing::runUntil([&] { return viewer->pageScrollView(1)->zoomScale() == 2; }))
        << viewer->pageScrollView(1)->zoomScale();
    // The tap is near the left edge. Centring its point at 2x on a 320-point page would ask for an
    // offset of 20 - 160 = -140, which would show empty space beside the picture.
    EXPECT_GE(viewer->pageScrollView(1)->contentOffset().x, 0);
    viewer->handleDoubleTapGesture(platform::graphics::Point(10, 10));
    EXPECT_TRUE(snapora::testing::runUntil([&] { return viewer->pageScrollView(1)->zoomScale() == 1; }))
        << viewer->pageScrollView(1)->zoomScale();

    // A count and not a flag, so that a notification posted twice would be noticed.
    int closed = 0;
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        ImageEndViewClosedNotification, nullptr, [&](const platform::foundation::Notification&) { ++closed; });
    // Up to here the viewer was merely loaded. It has to be presented before the single tap can
    // close it.
    root->presentViewController_animated_completion(viewer, false);
    RunLoop::main().runFor(0.6);
    viewer->handleSingleTapGesture();
    // The notification and the dismissal are both waited for, as either may come first.
    EXPECT_TRUE(snapora::testing::runUntil([&] { return closed == 1 && !root->presentedViewController(); }));
    EXPECT_EQ(closed, 1);
}

TEST_F(SPXFrameDownloadViewControllerTest, ASampleWithItsPictureOpensTheViewerAtItsIndex) {
    auto detail = storeLocalDetail("FREE");
    // The detail is completed before open(), since the page builds its sample and frame buttons
    // when it lays the detail out. The one frame is there so that its position can be compared
    // with the samples.
    detail->sampleImageType = std::string("JPG");
    detail->sampleImageList = platform::foundation::Array{Value(std::string("s1")), Value(std::string("s2")),
                                                          Value(std::string("s3"))};
    detail->frameList.push_back(std::make_shared<SPXCamFrameV4>());
    open(kLocalPack);
    ASSERT_EQ(page->sampleButtons().size(), 3u);
    // 320 points: samples of (320 - 40 - 7) / 2 = 136.5 by 102.6, the odd last one in a row of its own.
    EXPECT_FLOAT_EQ(page->sampleButtons()[0]->frame().size.width, 136.5f);
    EXPECT_NEAR(page->sampleButtons()[0]->frame().size.height, 102.62f, 0.01f);
    // The second sample starts after the margin of 20, the first sample and the gap of 7, at
    // 163.5.
    EXPECT_FLOAT_EQ(page->sampleButtons()[1]->frame().origin.x, 20 + 7 + 136.5f);
    // The frames start below the odd last sample, not over it.
    ASSERT_EQ(page->frameButtons().size(), 1u);
    // Three samples make two rows. Counting just full rows would put the frames at the height of
    // the third sample, on top of it.
    EXPECT_GE(page->frameButtons()[0]->frame().origin.y, page->sampleButtons()[2]->frame().origin.y + 102.6f);

    tap(page->sampleButtons()[0]);  // no picture yet: nothing
    EXPECT_FALSE(page->navigationController()->presentedViewController());
    // The picture is set by hand on the second button alone, so this tap differs from the one
    // before only in having a picture to show.
    page->sampleButtons()[1]->setImage_forState(
        platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(4, 3, 0xFF00FF00)),
        platform::ui::kControlStateNormal);
    tap(page->sampleButtons()[1]);
    auto viewer = std::dynamic_pointer_cast<SPXImageEndViewController>(page->navigationController()->presentedViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentIndex(), 1u);
    EXPECT_EQ(viewer->titleView()->text(), "2 / 3");
    // Back from the viewer the page skips its end-of-sale check once.
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(now.timeIntervalSince1970() + 86400.0 * 40));
    // The clock now stands 40 days on, well past the set's ten days. The end-of-sale cover would
    // therefore show if the page ran its check on this return.
    viewer->handleSingleTapGesture();
    ASSERT_TRUE(snapora::testing::runUntil([&] { return !page->navigationController()->presentedViewController(); }));
    RunLoop::main().runFor(0.3);  // the page's appearance ran its check (skipped): nothing shows
    EXPECT_TRUE(page->endOfSaleView()->isHidden());
}

// The period and size lines wrap between words ("Use for 30 days after" / "download", never
// "dow" / "nload"), show whole, and text without spaces (Japanese) still wraps to the box.
TEST_F(SPXFrameDownloadViewControllerTest, ThePeriodLinesBreakNoWord) {
    for (const char* language : {"en", "fr", "de", "ja"}) {
        SCOPED_TRACE(language);
        // The language is set before the page opens, because the page writes its texts while
        // laying out the detail.
        SPXSettings::setUserLanguage_isSync(std::string(language), true);
        open(kPack);
        ASSERT_TRUE(page->frameDetailInfo());
        for (const auto& label : {page->availableTillLabel(), page->validForLabel(), page->fileSizeLabel()}) {
            SCOPED_TRACE(label->text());
            const auto frame = label->frame();
            // The label is asked how high it would like to be at its own width, with 1000 points
            // to spare. A result above the frame means that lines are cut off. Rounding the frame
            // up allows for a fraction of a point.
            EXPECT_LE(label->sizeThatFits({frame.size.width, 1000}).height, std::ceil(frame.size.height)) << "cut";
            // Compared with an empty list instead of testing for emptiness, so a failure prints
            // the words that were broken.
            EXPECT_EQ(brokenWords(*label), std::vector<std::string>());
        }
        if (std::string(language) == "en") {  // the line the fault showed in: two lines at this width
            // Makes sure that the English line really wraps. On a single line no word could break,
            // and the check above would pass without testing anything.
            EXPECT_GT(page->validForLabel()->frame().size.height, page->validForLabel()->font()->lineHeight() * 1.5f);
        }
        // The page is closed and released before the next language, so open() starts with a free
        // root controller and a page built from scratch.
        page->dismissViewControllerAnimated_completion(false, nullptr);
        RunLoop::main().runFor(0.1);
        page.reset();
    }
    // SetUp and TearDown do not set the language, so it is cleared here for the tests that follow.
    SPXSettings::setUserLanguage_isSync(std::nullopt, true);
}
