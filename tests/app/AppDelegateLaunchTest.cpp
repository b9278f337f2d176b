// Launch: the calls of the launch sequence in order with their arguments, the push entry, the
// run marker and the crash report, the status bar, and the window made key before its root.
#include <algorithm>

#include "AppDelegateTestSupport.h"
#include "app/SPXRemoteNotificationManager.h"
#include "home/SPXHomeViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/system/CrashCapture.h"
#include "platform/ui/Application.h"
#include "platform/ui/LaunchTrace.h"
#include "support/TestSupport.h"

namespace {

using apptest::AppDelegateTest;
using Lines = std::vector<std::string>;

// Launches the application delegate and checks what it leaves behind: lines in the shared journal,
// entries in the delegate's own reports, and state in the settings and the application. A test
// with one scenario uses the fixture's delegate through launch(). The table tests make a new
// delegate for each case and call its launch method directly, so nothing the delegate remembers
// passes from one case to the next. Settings, the icon badge and the journal are shared, so a case
// sets or clears the ones it depends on before it launches. A second fixture further down runs the
// real delegate and screens on a manual clock.
class LaunchTest : public AppDelegateTest {
protected:
    // Both resets act on state that belongs to the process and not to the fixture, so without them
    // a test would start with what the one before it left. The base class tears down last, after
    // the parts added here.
    void TearDown() override {
        SPXRemoteNotificationManager::resetForTesting();
        platform::system::CrashCapture::resetForTesting();
        AppDelegateTest::TearDown();
    }
    // The journal lines that start with one of the prefixes, in order.
    Lines only(std::initializer_list<const char*> prefixes) const {
        Lines lines;
        for (const auto& line : *journal)
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    // The break keeps a line that fits two prefixes from being listed twice, which
                    // would upset the exact comparisons made with the result.
                    lines.push_back(line);
                    break;
                }
        return lines;
    }
};

TEST_F(LaunchTest, LaunchCallsRunInOrderWithTheirArguments) {
    // The router builds its stack when it becomes the window's root: by then the window is key.
    homeMaker = [this] {
        // Runs in the middle of the launch, so its journal line marks the moment the root is built
        // among the other calls. A null key window is written as "0" and not dereferenced.
        auto key = platform::ui::Application::sharedApplication().keyWindow();
        journal->push_back(std::string("root set, window key ") + (key && key == delegate->window() ? "1" : "0"));
        return std::make_shared<apptest::TestHome>(journal);
    };
    // homeMaker has to be set before this call, because the launch is what runs it.
    launch();
    // The comparison is exact for these prefixes: an extra, missing or moved line that starts with
    // one of them fails the test, while lines of other kinds are ignored. The long prefix "report
    // launch bas.initialize" leaves out the other reports, which are compared separately below.
    EXPECT_EQ(only({"log client", "brush", "frame", "stamp", "text", "ad attribution", "report launch bas.initialize",
                    "screen view", "root set", "notices", "vomo", "gallery language"}),
              (Lines{
                  "log client 127.0.0.1:10006 snapora_ios_REAL user",
                  "brush setUserHash snapora",
                  "frame setUserHash snapora",
                  "stamp setUserHash snapora",
                  "text setUserHash snapora",
                  "ad attribution start",
                  "report launch bas.initialize",
                  "screen view first_launch",
                  // The notice service knows the app before the root's first screen asks for
                  // notices as it appears (home's settings new mark), and again when the notices
                  // are shown.
                  "notices setLanguage en",
                  "notices setAppId snapora2",
                  "notices setPresentViewController SPXNavigationController",
                  "notices setNoticeDelegate set",
                  "notices setUserId device",
                  "notices setDomainType 0",
                  "notices setPhase 2",
                  "root set, window key 1",
                  "notices setLanguage en",
                  "notices setAppId snapora2",
                  "notices setPresentViewController SPXNavigationController",
                  "notices setNoticeDelegate set",
                  "notices setUserId device",
                  "notices setDomainType 0",
                  "notices setPhase 2",
                  "notices show remote 1",
                  "vomo handleLaunchOptions",
                  "gallery language en",
              }));
    // The first activation then reports the launch.
    EXPECT_EQ(delegate->reports,
              (Lines{"launch bas.initialize", "launch bas.launch", "click exe.camerainit SNAPORA_unknown",
                     "click exe.launchlog"}));
    // State after the first activation: the running version is stored, so the next launch of the
    // same version is no upgrade, and the icon badge is back at zero.
    EXPECT_TRUE(delegate->alreadyLaunched());
    EXPECT_EQ(SPXSettings::appVersion(), SPXSettings::getCurrentBundleShortVersion());
    EXPECT_EQ(platform::ui::Application::sharedApplication().applicationIconBadgeNumber(), 0);
    // Stops here on null, since otherwise the next comparison would also pass with two null
    // pointers.
    ASSERT_NE(delegate->viewController(), nullptr);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->viewController());
}

// A value counts only when the whole text is a port number: 65535 is taken and 65536 is not, and
// "4123x" is refused as a whole instead of being read as 4123. Each refused value, like an unset
// variable, gives port 10006.
TEST_F(LaunchTest, LogClientPortComesFromTheEnvironmentWhenItIsAPort) {
    const struct {
        const char* value;  // nullptr: unset
        const char* line;
    } cases[] = {
        {nullptr, "log client 127.0.0.1:10006 snapora_ios_REAL user"},
        {"41234", "log client 127.0.0.1:41234 snapora_ios_REAL user"},
        {"65535", "log client 127.0.0.1:65535 snapora_ios_REAL user"},
        {"", "log client 127.0.0.1:10006 snapora_ios_REAL user"},
        {"0", "log client 127.0.0.1:10006 snapora_ios_REAL user"},
        {"65536", "log client 127.0.0.1:10006 snapora_ios_REAL user"},
        {"4123x", "log client 127.0.0.1:10006 snapora_ios_REAL user"},
        {"-1", "log client 127.0.0.1:10006 snapora_ios_REAL user"},
        {"99999999999", "log client 127.0.0.1:10006 snapora_ios_REAL user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("SNAPORA_LOG_COLLECTOR_PORT", c.value, 1);
        else
            unsetenv("SNAPORA_LOG_COLLECTOR_PORT");
        // Each case launches again and writes its own "log client" line, so the lines of the case
        // before must go for the comparison with a single line to hold.
        journal->clear();
        auto fresh = recordingDelegate();
        fresh->application_didFinishLaunchingWithOptions(platform::ui::Application::sharedApplication(), {});
        EXPECT_EQ(only({"log client"}), Lines{c.line});
    }
    // The environment belongs to the process, so the last value of the table would otherwise reach
    // the tests that follow.
    unsetenv("SNAPORA_LOG_COLLECTOR_PORT");
}

// Two ways lead to a pending push. A payload with a "clickEnd" link sets the flag and keeps the
// link. Without a payload, a badge above zero sets the flag, but not with start type 10. A payload
// without a link leaves the flag off even with badge 3, so the badge counts only when no payload
// came.
TEST_F(LaunchTest, PushEntrySetsThePendingPushFlag) {
    struct Case {
        const char* name;
        std::optional<platform::foundation::Dictionary> payload;
        std::int64_t badge;
        std::int64_t startType;
        bool pending;
        std::optional<std::string> link;
    };
    platform::foundation::Dictionary withLink{{"clickEnd", "snapora://stamp/detail/5"}};
    platform::foundation::Dictionary withoutLink{{"aps", platform::foundation::Dictionary{{"alert", "hi"}}}};
    const std::vector<Case> cases = {
        {"payload with link", withLink, 0, 2, true, "snapora://stamp/detail/5"},
        {"payload without link, badge 3", withoutLink, 3, 2, false, std::nullopt},
        {"badge 3, start type 2", std::nullopt, 3, 2, true, std::nullopt},
        {"badge 3, start type 10", std::nullopt, 3, 10, false, std::nullopt},
        {"no badge", std::nullopt, 0, 2, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = recordingDelegate();
        auto& application = platform::ui::Application::sharedApplication();
        // Badge and start type are inputs of the launch and must be in place before it. The launch
        // sets the badge back to zero, so each case writes its own again.
        application.setApplicationIconBadgeNumber(c.badge);
        SPXSettings::setCameraStartType_isSync(c.startType, true);
        platform::foundation::Dictionary options;
        // Without a payload the key is left out altogether, which is a different case from a
        // payload that has no link.
        if (c.payload) options[platform::ui::kUIApplicationLaunchOptionsRemoteNotificationKey] = *c.payload;
        fresh->application_didFinishLaunchingWithOptions(application, options);
        EXPECT_EQ(fresh->isPurchaseStampPush(), c.pending);
        // A missing address becomes an empty optional, so "no link" is told apart from a link with
        // empty text.
        EXPECT_EQ(fresh->categoryPushUrl() ? std::optional<std::string>(fresh->categoryPushUrl()->absoluteString())
                                           : std::nullopt,
                  c.link);
        EXPECT_EQ(application.isStatusBarHidden(), c.startType == 10) << "hidden exactly for start type 10";
        EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    }
}

// The run marker is set while the app runs and removed when it leaves in order. A marker found at
// launch therefore means the last run was cut short. A pending report then shows a crash that was
// caught, and no report gives the "_OOM" ending. Without a marker the run counts as ended
// normally.
TEST_F(LaunchTest, RunMarkerAndPendingCrashReportTellACrashFromAKill) {
    struct Case {
        bool markerSet;
        bool reportPending;
        bool crashed;
        bool notOOM;
        const char* report;
    };
    const std::vector<Case> cases = {
        {true, true, true, true, "click exe.camerainit SNAPORACRASHED"},
        {true, false, true, false, "click exe.camerainit SNAPORACRASHED_OOM"},
        {false, false, false, false, "click exe.camerainit SNAPORA_unknown"},
    };
    const std::string folder = platform::foundation::Sandbox::current().applicationSupport() + "/CrashCapture";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // The first case leaves a report file in the folder. Unless it is deleted, the second
        // case, which needs a marker without a report, would find it.
        platform::system::CrashCapture::resetForTesting();
        platform::foundation::FileManager::defaultManager().removeItemAtPath(folder);
        if (c.reportPending) {
            platform::foundation::FileManager::defaultManager().createDirectoryAtPath(folder, true);
            snapora::testing::writeFile(folder + "/100-1.crash", "report");
        }
        // The marker is written or removed explicitly in each case, because every launch sets it
        // again and the case before has therefore left one.
        if (c.markerSet) SPXSettings::makeSnaporaCrashTempFile();
        else SPXSettings::removeSnaporaCrashTempFile();
        auto fresh = recordingDelegate();
        auto& application = platform::ui::Application::sharedApplication();
        fresh->application_didFinishLaunchingWithOptions(application, {});
        EXPECT_EQ(fresh->mIsSnaporaCrashed(), c.crashed);
        EXPECT_EQ(fresh->mIsNotOOMCrashed(), c.notOOM);
        EXPECT_TRUE(SPXSettings::isSnaporaCrashed()) << "the marker is set for this run";
        EXPECT_EQ(platform::system::CrashCapture::sharedReporter().hasPendingCrashReport(), c.reportPending)
            << "asking does not purge: the log client sends the report";
        // With false the call reports "camerainit" together with the verdict on the last run, and
        // then clears that verdict. With true it reports "camerarunning", which by then ends in
        // "SNAPORA_unknown" even in the two crashed cases.
        fresh->sendCameraRunningTapsy(false);
        EXPECT_EQ(fresh->reports.back(), c.report);
        EXPECT_FALSE(fresh->mIsSnaporaCrashed()) << "reported once";
        fresh->sendCameraRunningTapsy(true);
        EXPECT_EQ(fresh->reports.back(), "click exe.camerarunning SNAPORA_unknown");
    }
}

TEST_F(LaunchTest, TheLaunchTraceRecordsItsStepsInOrder) {
    // A new folder for the trace, so the text read back holds the steps of this launch only.
    const auto trace = snapora::testing::makeTempDir("trace") / "trace.jsonl";
    ASSERT_TRUE(platform::ui::LaunchTrace::setTraceFile(trace.string()));
    launch();
    platform::ui::LaunchTrace::setTraceFile("");
    const std::string text = snapora::testing::readFile(trace);
    EXPECT_TRUE(journalHas("vomo handleLaunchOptions")) << "later steps still run";
    // The first two checks form a chain, runMarker before logClient before histories. The window
    // and notices pair is compared on its own, so its place relative to that chain is left open.
    EXPECT_LT(text.find("\"runMarker\""), text.find("\"logClient\""));
    EXPECT_LT(text.find("\"logClient\""), text.find("\"histories\""));
    EXPECT_LT(text.find("\"window\""), text.find("\"notices\""));
}

}  // namespace

namespace {

// The process as it runs today: the real delegate and router with the real first screens.
class RealLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before the application and the router are reset, so whatever
        // they schedule from here on uses it.
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXNavigationController::resetForTesting();
    }
    void TearDown() override {
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXRemoteNotificationManager::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        // The clock is restored last, after the run loop has been reset.
        platform::dispatch::Clock::resetForTesting();
    }
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
};

TEST_F(RealLaunchTest, LaunchLifeCycleAndQuitWithTheRealFirstScreens) {
    AppDelegate::registerClass();
    auto& application = platform::ui::Application::sharedApplication();
    auto delegate = std::make_shared<AppDelegate>();
    // Here the launch goes through the application object, which needs its delegate first. The
    // table tests above call the delegate's method directly.
    application.setDelegate(delegate);
    application.launchWithOptions({});
    // Gives the work queued by the launch time to run before the screen stack is read.
    platform::dispatch::RunLoop::main().runFor(1.0);
    ASSERT_NE(delegate->viewController(), nullptr);
    const auto stack = delegate->viewController()->viewControllers();
    // Stops unless there are two screens: with one, front() and back() would be the same object,
    // and with none both calls would be undefined.
    ASSERT_EQ(stack.size(), 2u) << "home at the bottom of the router, the first-launch chooser over it";
    EXPECT_TRUE(std::dynamic_pointer_cast<SPXHomeViewController>(stack.front()));
    EXPECT_TRUE(std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(stack.back()));
    EXPECT_TRUE(SPXSettings::isSnaporaCrashed()) << "the run marker is set while running";
    EXPECT_EQ(SPXSettings::appVersion(), SPXSettings::getCurrentBundleShortVersion());

    // Leaving removes the run marker and returning sets it again, so a process killed while in the
    // background is not taken for a crash at the next launch.
    application.simulateEnterBackground();
    platform::dispatch::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(SPXSettings::isSnaporaCrashed());
    application.simulateEnterForeground();
    platform::dispatch::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(SPXSettings::isSnaporaCrashed());
    EXPECT_FALSE(application.receiveURL(*platform::foundation::URL::URLWithString("snapora://stamp/store/3"), "x"))
        << "before the first skin choice a URL waits";
    // The refused URL is kept in openURL() for later, so false means "not handled yet" here and
    // not "lost". The assertion guards the dereference below.
    ASSERT_TRUE(delegate->openURL().has_value());
    EXPECT_EQ(delegate->openURL()->absoluteString(), "snapora://stamp/store/3");
    // The marker is already gone when the terminate call comes, and the check below shows that
    // quitting does not bring it back.
    application.simulateEnterBackground();
    application.simulateTerminate();
    platform::dispatch::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(SPXSettings::isSnaporaCrashed()) << "a quit through the background leaves no marker";
}

}  // namespace
