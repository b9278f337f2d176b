/*
 * Shows the download page in a window and feeds it notifications by hand, without any transfer.
 * Progress posts move the bar, a completed status brings up an alert whose button broadcasts the
 * completion, and a cancel closes the page. Each notification carries a section id, and the tests
 * also send those of a neighbouring section to see them ignored. The page reads the shared
 * download manager and section states too, so both are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "store/SPXManualStampDownloadManager.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::foundation::NotificationCenter;
using platform::foundation::Value;

namespace {

constexpr std::int64_t kSection = 7;

class SPXStampDownloadProgressViewControllerTest : public ::testing::Test {
protected:
    // The page is presented inside a navigation controller on top of root, so that a test can see
    // it close through root's presentedViewController.
    void SetUp() override {
        SPXManualStampDownloadManager::resetForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        auto detail = std::make_shared<SPXCamStampSectionDetail>();
        detail->sectionId = kSection;
        detail->name = "Spring Pack";
        detail->saleType = "FREE";
        detail->availableDays = 3;
        // Two units of 1048576 bytes, shown by the page as 2.0 MB.
        detail->fileSize = 2 * 1048576;
        page = std::make_shared<SPXStampDownloadProgressViewController>(detail);
        auto navigation = SPXBaseNavigationController::initWithRootViewController(page);
        root->presentViewController_animated_completion(navigation, false);
        // Gives the presentation time on the main loop before a test posts anything.
        RunLoop::main().runFor(0.1);
    }
    // The page is released and the loop run before the shared objects are reset, so the old page
    // is gone before the next test's manager is made.
    void TearDown() override {
        SPXCustomAlertView::hideAllCustomAlertView();
        page.reset();
        root.reset();
        window.reset();
        RunLoop::main().runFor(0.1);
        SPXManualStampDownloadManager::resetForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
    }
    // Posts directly to the notification center, so the manager records nothing about it; the
    // progress test needs that difference. The loop then runs briefly so that the page can react
    // before the caller checks it.
    void post(const char* name, std::int64_t section, const char* key, Value value) {
        NotificationCenter::defaultCenter().post(name, nullptr,
                                                 Dictionary{{kSPXSectionIdKey, Value(section)}, {key, std::move(value)}});
        RunLoop::main().runFor(0.05);
    }
    float barWidth() const { return page->progressBarView()->frame().size.width; }
    // The pointer belongs to the window's views and is good only while the alert is among them.
    SPXCustomAlertView* shownAlert() const {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXStampDownloadProgressViewController> page;
};

}  // namespace

TEST_F(SPXStampDownloadProgressViewControllerTest, InformationTexts) {
    // A tenth of 1048576 is 104857.6, so 104857 is the last size below the limit and 104858 the
    // first that reads 0.1 MB.
    EXPECT_EQ(SPXStampDownloadProgressViewController::fileSizeText(104857), "Size: less than 0.1 MB");
    EXPECT_EQ(SPXStampDownloadProgressViewController::fileSizeText(104858), "Size: 0.1 MB");
    EXPECT_EQ(SPXStampDownloadProgressViewController::fileSizeText(2 * 1048576), "Size: 2.0 MB");
    // Zero days means unlimited and has its own text instead of a count of 0.
    EXPECT_EQ(SPXStampDownloadProgressViewController::validForText(0), "Use: no time limit");
    EXPECT_EQ(SPXStampDownloadProgressViewController::validForText(3), "Use for 3 days after download");
    EXPECT_EQ(SPXStampDownloadProgressViewController::validUntilText(NSDateStampDownload::unlimitedDate()),
              "You can use them without a time limit.");
    // 4102412399 is 14:59:59 UTC on 31 December 2099, and three days of 86400 seconds earlier is
    // 28 December.
    EXPECT_EQ(SPXStampDownloadProgressViewController::validUntilText(
                  platform::foundation::Date::withTimeIntervalSince1970(4102412399.0 - 86400 * 3)),
              "Valid until 2099-12-28");
    EXPECT_EQ(page->fileSizeLabel()->text(), "Size: 2.0 MB");
    EXPECT_EQ(page->validForLabel()->text(), "Use for 3 days after download");
}

TEST_F(SPXStampDownloadProgressViewControllerTest, TheBarFollowsItsOwnSetAndNeverRunsBackWhileTracked) {
    // A full bar is 3 narrower than its track, so the expected widths are fractions of this value.
    const float track = page->progressTrackView()->frame().size.width - 3;
    auto manager = SPXManualStampDownloadManager::defaultManager();
    // Sent through the manager and not through post, so that the manager also remembers 0.5 for
    // the set.
    manager->postDownloadProgressNotification_progressPercentage(kSection, 0.5f);
    RunLoop::main().runFor(0.05);
    EXPECT_FLOAT_EQ(barWidth(), 0.5f * track);
    // Lower than the remembered 0.5, so the bar has to stay where it is.
    manager->postDownloadProgressNotification_progressPercentage(kSection, 0.3f);
    RunLoop::main().runFor(0.05);
    EXPECT_FLOAT_EQ(barWidth(), 0.5f * track);
    // A higher value, but for section 8, so the page of section 7 must not move.
    post(ZipChangeDownloadProgressNotification, kSection + 1, kSPXPercentageKey, Value(0.9));
    EXPECT_FLOAT_EQ(barWidth(), 0.5f * track);
    // Once the manager forgot the set, any value is drawn.
    manager->cancelDownload(kSection);
    // The same kind of step back that was refused above, from 0.5 to 0.2, is now drawn, because
    // the cancel removed the progress the manager held.
    post(ZipChangeDownloadProgressNotification, kSection, kSPXPercentageKey, Value(0.2));
    EXPECT_FLOAT_EQ(barWidth(), 0.2f * track);
}

TEST_F(SPXStampDownloadProgressViewControllerTest, CompletionAsksThenBroadcastsAndACancelClosesThePage) {
    // Neither a 0 for the page's own set nor a 2 for another set may bring up the alert.
    post(ZipChangeDownloadStatusNotification, kSection, kSPXStatusKey, Value(0));
    post(ZipChangeDownloadStatusNotification, kSection + 1, kSPXStatusKey, Value(2));
    EXPECT_FALSE(shownAlert());
    // Must be set before the status 2 is posted, because the alert's message is made from this
    // date.
    SPXSectionStateManager::sharedObject()->sectionStateInfo(kSection)->useValidDate = NSDateStampDownload::unlimitedDate();
    post(ZipChangeDownloadStatusNotification, kSection, kSPXStatusKey, Value(2));
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(page->alertMessage(), "Spring Pack\nYou can use them without a time limit.");

    // Filled only by the broadcast. The observer is added after the alert is up, so what it
    // receives comes from the button.
    std::optional<Dictionary> completed;
    auto token = NotificationCenter::defaultCenter().addObserver(
        ZipDownloadCompleteNotification, nullptr,
        [&](const platform::foundation::Notification& note) { completed = note.userInfo; });
    shownAlert()->tapSingleButton(nullptr);
    ASSERT_TRUE(completed);
    EXPECT_EQ((*completed)[kSPXCompleteSectionIdKey].integerValue(), kSection);
    EXPECT_EQ((*completed)[kSPXProductTypeKey].stringValue(), "Stamp");
    // The sale type of the section detail is passed on unchanged.
    EXPECT_EQ((*completed)["StampDownloadType"].stringValue(), "FREE");

    // Completing the download leaves the page open; it is the cancel of its own section that
    // closes it.
    EXPECT_TRUE(root->presentedViewController());
    post(ZipDownloadCancelNotification, kSection + 1, kSPXStatusKey, Value(0));
    EXPECT_TRUE(root->presentedViewController());
    post(ZipDownloadCancelNotification, kSection, kSPXStatusKey, Value(0));
    // Closing may take more turns of the main loop than post gives it, so the check waits for it.
    EXPECT_TRUE(snapora::testing::runUntil([&] { return root->presentedViewController() == nullptr; }));
}
