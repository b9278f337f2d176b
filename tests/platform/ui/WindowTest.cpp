/*
 * Checks how windows, the screen and the shared application object behave together: what a
 * screenshot holds, which window gets a touch, how sizes follow the device profile, and what the
 * application tells its delegate and observers. The tests drive the application through its
 * simulate calls and injected taps, then compare what log views, a recording delegate and
 * notification observers wrote down. The application is one shared object, so the fixture resets
 * it before and after each test. Time passes through run(), on the fixture's manual clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Cache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "support/TestSupport.h"
#include "ViewTestSupport.h"

using platform::foundation::DeviceProfile;
using platform::foundation::URL;
using platform::graphics::Color;
using platform::ui::Application;
using platform::ui::ApplicationDelegate;
using platform::ui::EventInjector;
using platform::ui::Screen;
using platform::ui::View;
using platform::ui::Window;
using viewtest::Point;
using viewtest::Rect;
using viewtest::TouchLogView;
using viewtest::UITest;

namespace {

using Lines = std::vector<std::string>;

// The text has to parse as a URL, as the result is dereferenced with no check.
URL url(const char* text) { return *URL::URLWithString(text); }

}  // namespace

using WindowTest = UITest;

TEST_F(WindowTest, ScreenshotIsAPNGOfTheScreenInPixels) {
    window->setBackgroundColor(Color::whiteColor());
    auto bar = std::make_shared<View>(Rect{0, 0, 320, 64});
    bar->setBackgroundColor(Color::rgb(1, 0, 0));
    window->addSubview(bar);
    auto path = snapora::testing::makeTempDir("shots") / "window.png";
    // The optional holds a value on failure, so an empty one means the file was written. The
    // hidden window at the end gives the opposite result.
    ASSERT_FALSE(EventInjector::screenshotPNG(path.string()).has_value());

    auto image = platform::graphics::Image::imageWithContentsOfFile(path.string());
    ASSERT_NE(image, nullptr);
    const auto& bitmap = *image->CGImage();
    // The screen of 320 by 568 points at two pixels per point.
    EXPECT_EQ(bitmap.width(), 640);
    EXPECT_EQ(bitmap.height(), 1136);
    // pixelAt counts in pixels: y 100 is point 50, inside the bar of 64 points, and y 200 is point
    // 100, below it. The colours read as alpha, red, green, blue from the high byte down.
    std::uint32_t red = bitmap.pixelAt(100, 100), white = bitmap.pixelAt(100, 200);
    EXPECT_EQ(red, 0xFFFF0000u);
    EXPECT_EQ(white, 0xFFFFFFFFu);

    window->setHidden(true);
    EXPECT_TRUE(window->writeScreenshotPNG(path.string()).has_value()) << "a hidden window shows nothing";
}

TEST_F(WindowTest, TouchesGoToTheFrontmostWindowThatTakesThem) {
    auto log = std::make_shared<std::vector<std::string>>();
    window->addSubview(std::make_shared<TouchLogView>("main", Rect{0, 0, 320, 568}, log));
    auto alert = std::make_shared<Window>(Rect{60, 200, 200, 100});
    alert->setWindowLevel(platform::ui::kWindowLevelAlert);
    alert->addSubview(std::make_shared<TouchLogView>("alert", Rect{0, 0, 200, 100}, log));
    alert->makeKeyAndVisible();
    auto later = std::make_shared<Window>(Rect{0, 0, 320, 150});
    // Shown without being made key, so the alert stays the key window.
    later->setHidden(false);  // a normal window shown later stays below the alert

    {
        // The copied list holds shared pointers to the windows. The block ends their life here;
        // otherwise the alert would still be owned when its expiry is checked below.
        auto windows = Application::sharedApplication().windows();
        ASSERT_EQ(windows.size(), 3u);
        EXPECT_EQ(windows.front(), window);
        // The list runs from back to front, by level first and then by the order of showing: the
        // later window comes after the main one but before the alert.
        EXPECT_EQ(windows[1], later);
        EXPECT_EQ(windows.back(), alert);
    }
    EXPECT_TRUE(alert->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());

    EventInjector::tap({100, 250}, window);  // window coordinates of the main window: the alert's area
    // The later window has no view to log the touch, yet it still takes it: the main view below
    // gets no line.
    EventInjector::tap({100, 100}, window);  // covered by the later, empty window
    EXPECT_EQ(*log, (Lines{"alert began 1", "alert ended 1"}));
    later->setHidden(true);
    log->clear();
    EventInjector::tap({100, 100}, window);
    EXPECT_EQ(*log, (Lines{"main began 1", "main ended 1"}));

    // Neither the application nor the key status keeps a window alive: dropping the test's own
    // reference frees it. The two windows left are the main one and the hidden one, so hidden
    // windows stay in the list.
    std::weak_ptr<Window> gone = alert;
    alert.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(Application::sharedApplication().windows().size(), 2u);
}

TEST_F(WindowTest, ScreenAndStatusBarFollowTheDeviceProfile) {
    DeviceProfile profile;
    profile.screenWidth = 375;
    profile.screenHeight = 667;
    profile.screenScale = 2;
    profile.statusBarHeight = 40;
    // The window made in the set-up dates from before this profile, so the last check makes a new
    // one to see the default frame.
    DeviceProfile::overrideForTesting(profile);
    auto screen = Screen::mainScreen();
    EXPECT_EQ(screen->bounds(), (Rect{0, 0, 375, 667}));
    // Points times the scale: 375 * 2 = 750 and 667 * 2 = 1334.
    EXPECT_EQ(screen->nativeBounds(), (Rect{0, 0, 750, 1334}));
    EXPECT_EQ(screen->fixedCoordinateSpace().bounds(), screen->bounds());
    EXPECT_EQ(screen->convertRect_toCoordinateSpace({10, 20, 30, 40}, screen->fixedCoordinateSpace()),
              (Rect{10, 20, 30, 40}));
    Application& app = Application::sharedApplication();
    EXPECT_EQ(app.statusBarFrame(), (Rect{0, 0, 375, 40}));
    // The status bar's 40 points come off the top: 667 - 40 = 627.
    EXPECT_EQ(screen->applicationFrame(), (Rect{0, 40, 375, 627}));
    app.setStatusBarHidden_withAnimation(true, platform::ui::StatusBarAnimation::Fade);
    // Read without serving the run loop: the new frame holds at once, even with a fade asked for.
    EXPECT_EQ(app.statusBarFrame().size.height, 0);
    EXPECT_EQ(screen->applicationFrame(), (Rect{0, 0, 375, 667}));
    EXPECT_EQ(app.lastStatusBarAnimation(), platform::ui::StatusBarAnimation::Fade);
    EXPECT_EQ(std::make_shared<Window>()->frame(), (Rect{0, 0, 375, 667}));
}

namespace {

// Accepts the launch and each URL, and logs the calls in the order they come.
class RecordingDelegate : public ApplicationDelegate {
public:
    Lines calls;
    bool application_didFinishLaunchingWithOptions(Application&, const platform::foundation::Dictionary&) override {
        calls.push_back("launched");
        return true;
    }
    bool application_openURL_sourceApplication_annotation(Application&, const URL& u, const std::string& source,
                                                          const platform::foundation::Value&) override {
        calls.push_back("open " + u.absoluteString() + " from " + source);
        return true;
    }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
};

}  // namespace

TEST_F(WindowTest, LifeCycleCallsAndNoticesComeInThePhonesOrder) {
    Application& app = Application::sharedApplication();
    auto delegate = std::make_shared<RecordingDelegate>();
    app.setDelegate(delegate);
    Lines notices;
    // Collects the names of notices sent by the application. Unlike the delegate's calls this list
    // is not cleared half way, so the final check spans the launch, the trip to the background and
    // the memory warning.
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "", &app, [&](const platform::foundation::Notification& n) { notices.push_back(n.name); });

    app.launchWithOptions({{platform::ui::kUIApplicationLaunchOptionsURLKey, "snapora://open"},
                           {platform::ui::kUIApplicationLaunchOptionsSourceApplicationKey, "com.vomo"}});
    // The launch URL is handed over after the launch call and before the application becomes
    // active.
    EXPECT_EQ(delegate->calls, (Lines{"launched", "open snapora://open from com.vomo", "active"}));
    EXPECT_EQ(app.applicationState(), platform::ui::ApplicationState::Active);

    delegate->calls.clear();
    app.simulateEnterBackground();
    EXPECT_EQ(app.applicationState(), platform::ui::ApplicationState::Background);
    // On the way back, too, the URL arrives between the foreground and the active call.
    app.simulateEnterForeground(url("snapora://back"), "browser");
    EXPECT_EQ(delegate->calls,
              (Lines{"resign", "background", "foreground", "open snapora://back from browser", "active"}));
    app.simulateMemoryWarning();
    EXPECT_EQ(notices, (Lines{"UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
                              "UIApplicationWillResignActiveNotification",
                              "UIApplicationDidEnterBackgroundNotification",
                              "UIApplicationWillEnterForegroundNotification",
                              "UIApplicationDidBecomeActiveNotification",
                              "UIApplicationDidReceiveMemoryWarningNotification"}));
}

TEST_F(WindowTest, AMemoryWarningEmptiesTheMemorySensitiveCachesBeforeObserversHearOfIt) {
    // Two caches with different key and value types, neither of them handed to the application:
    // the warning has to reach them without help from their owner.
    platform::foundation::Cache<std::string, int> thumbnails;
    platform::foundation::Cache<int, std::string> pages;
    thumbnails.setObject_forKey(std::make_shared<int>(1), "a");
    thumbnails.setObject_forKey(std::make_shared<int>(2), "b");
    pages.setObject_forKey(std::make_shared<std::string>("page"), 7);
    // With three objects stored the count cannot be 99, so a 0 afterwards proves that the observer
    // ran and found both caches empty.
    std::size_t seenByObserver = 99;
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidReceiveMemoryWarningNotification, nullptr,
        [&](const platform::foundation::Notification&) { seenByObserver = thumbnails.count() + pages.count(); });

    Application::sharedApplication().simulateMemoryWarning();
    EXPECT_EQ(seenByObserver, 0u);
    EXPECT_EQ(thumbnails.count(), 0u);
    EXPECT_EQ(pages.count(), 0u);
    // The caches still work afterwards.
    thumbnails.setObject_forKey(std::make_shared<int>(3), "c");
    EXPECT_EQ(*thumbnails.objectForKey("c"), 3);
}

TEST_F(WindowTest, BackgroundTasksExpireOnceAndEndingTwiceIsHarmless) {
    Application& app = Application::sharedApplication();
    std::vector<platform::ui::BackgroundTaskIdentifier> expired;
    platform::ui::BackgroundTaskIdentifier first = 0;
    // The handler captures the variable by reference, so it sees the identifier assigned after
    // this call returns. It must therefore run later, not from within the call.
    first = app.beginBackgroundTaskWithExpirationHandler([&] {
        expired.push_back(first);
        app.endBackgroundTask(first);
    });
    // This handler does not end its task, yet no task is open after the expiry: expiring closes
    // it.
    auto second = app.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back(99); });
    // Ended before the time runs out, so its 0 must not show up in the list.
    auto done = app.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back(0); });
    EXPECT_EQ(first, 1u);
    EXPECT_NE(second, platform::ui::kBackgroundTaskInvalid);
    app.endBackgroundTask(done);
    // A second end and an unknown identifier must leave the other two tasks as they are.
    app.endBackgroundTask(done);
    app.endBackgroundTask(12345);

    app.simulateEnterBackground();
    // One second short of the allowance: no handler has run and one second remains. The next two
    // seconds go past the limit.
    run(platform::ui::kBackgroundTaskAllowance - 1);
    EXPECT_TRUE(expired.empty());
    EXPECT_NEAR(app.backgroundTimeRemaining(), 1, 1e-6);
    run(2);
    EXPECT_EQ(expired, (std::vector<platform::ui::BackgroundTaskIdentifier>{1, 99}));
    EXPECT_EQ(app.openBackgroundTaskCountForTesting(), 0u);
    // With no task open, asking for expiry again calls no handler a second time.
    app.expireBackgroundTasks();
    EXPECT_EQ(expired.size(), 2u);
}

TEST_F(WindowTest, UrlsOpenOnlyForInstalledSchemes) {
    Application& app = Application::sharedApplication();
    EXPECT_FALSE(app.canOpenURL(url("vomo://")));
    EXPECT_FALSE(app.openURL(url("vomo://")));
    app.installURLScheme("vomo");
    // The scheme is matched without regard to case.
    EXPECT_TRUE(app.canOpenURL(url("VOMO://auth")));
    EXPECT_TRUE(app.openURL(url("vomo://auth")));
    // This scheme and https are accepted though the test installs neither.
    EXPECT_TRUE(app.openURL(url("itms-apps://itunes.apple.com/app/id1")));
    EXPECT_TRUE(app.canOpenURL(url("https://example.com")));
    // Just the successful openURL calls are listed: the refused one and the canOpenURL questions
    // leave no entry.
    EXPECT_EQ(app.openedURLs(), (Lines{"vomo://auth", "itms-apps://itunes.apple.com/app/id1"}));
    app.uninstallURLScheme("vomo");
    EXPECT_FALSE(app.canOpenURL(url("vomo://")));

    app.setNetworkActivityIndicatorVisible(true);
    // The application and the network indicator share one state: it is set through the first and
    // read through either.
    EXPECT_TRUE(platform::net::NetworkActivityIndicator::isNetworkActivityIndicatorVisible());
    app.setNetworkActivityIndicatorVisible(false);
    EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
}
