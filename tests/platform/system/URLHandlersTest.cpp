// Other apps behind web endpoints: the configuration read, the opened URL's query sent, and an
// answer that redirects to this application's scheme handed back as an app does.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/system/URLHandlers.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "support/DesktopApplications.h"
#include "support/FileLines.h"
#include "support/Waits.h"

using platform::system::URLHandlers;
using platform::ui::Application;

namespace {

// The desktop's registry reads its folders once: the fixture's are set before anything asks.
const bool kDesktop = snapora::testing::useFixtureDesktopApplications();

class Recorder : public platform::ui::ApplicationDelegate {
public:
    std::vector<std::string> events;
    bool application_openURL_sourceApplication_annotation(Application&, const platform::foundation::URL& url, const std::string&,
                                                          const platform::foundation::Value&) override {
        events.push_back("url " + url.absoluteString());
        return true;
    }
    void applicationDidEnterBackground(Application&) override { events.push_back("background"); }
    void applicationDidBecomeActive(Application&) override { events.push_back("active"); }
};

}  // namespace

TEST(URLHandlersTest, ConfigurationPairsAndTheirErrors) {
    const auto handlers = URLHandlers::parse(" Vomo = http://127.0.0.1:1/a , bad, x=ftp://h, y=https://h/b,,=http://h");
    EXPECT_EQ(handlers, (std::map<std::string, std::string>{{"vomo", "http://127.0.0.1:1/a"}, {"y", "https://h/b"}}));
    EXPECT_TRUE(URLHandlers::parse("").empty());
}

TEST(URLHandlersTest, AnEndpointsRedirectToOurSchemeComesBackAsAnAppsURL) {
    httplib::Server server;
    std::string query;
    server.Get("/app", [&](const httplib::Request& req, httplib::Response& res) {
        query = req.get_param_value("returnUrl");
        if (req.get_param_value("mode") == "other")
            res.set_redirect("elsewhere://x");
        else
            res.set_redirect(req.get_param_value("returnUrl") + "?resultCode=SUCCESS");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

    auto& application = Application::sharedApplication();
    application.resetForTesting();
    auto recorder = std::make_shared<Recorder>();
    application.setDelegate(recorder);
    application.simulateDidBecomeActive();
    recorder->events.clear();
    URLHandlers::install("vomoauth=http://127.0.0.1:" + std::to_string(port) + "/app");
    const auto url = platform::foundation::URL::URLWithString(
        "vomoauth://authorize//?otpId=id1&returnUrl=vomo3rdp.com.snapora.app%3A%2F%2Fauthorize%2F");
    ASSERT_TRUE(application.canOpenURL(*url));
    ASSERT_TRUE(application.openURL(*url));
    const bool back = platform::dispatch::RunLoop::main().runUntil([&] { return recorder->events.size() >= 3; }, snapora::testing::kHangLimit);
    EXPECT_TRUE(back);
    EXPECT_EQ(query, "vomo3rdp.com.snapora.app://authorize/");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"background", "url vomo3rdp.com.snapora.app://authorize/?resultCode=SUCCESS", "active"}));

    // A redirect to a scheme this application does not take changes nothing.
    recorder->events.clear();
    application.openURL(*platform::foundation::URL::URLWithString("vomoauth://x?mode=other"));
    platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(recorder->events.empty());

    server.stop();
    thread.join();
    URLHandlers::resetForTesting();
    application.resetForTesting();
    platform::dispatch::RunLoop::resetForTesting();
}

// At a desktop, a scheme nothing else takes goes to the application registered for it (the
// fixture's link opener records the URL); a scheme without one cannot be opened.
TEST(URLHandlersTest, TheDesktopsSchemeHandlersTakeWhatNothingElseTakes) {
    ASSERT_TRUE(kDesktop);
    const auto inbox = std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "links";
    std::filesystem::remove_all(inbox);
    snapora::testing::setViewerInbox(inbox);
    auto& application = Application::sharedApplication();
    application.resetForTesting();
    const auto link = platform::foundation::URL::URLWithString("snaporatest://open/chat?id=7");
    const auto unknown = platform::foundation::URL::URLWithString("nosuchscheme-snapora://x");
    EXPECT_FALSE(application.canOpenURL(*link)) << "the desktop answered before it was asked to";
    URLHandlers::useDesktopSchemes();
    EXPECT_TRUE(application.canOpenURL(*link));
    EXPECT_FALSE(application.canOpenURL(*unknown));
    ASSERT_TRUE(application.openURL(*link));
    // The opener's shell makes the log before it writes the line: the wait is for the line (its
    // newline written), not for the file.
    const auto log = inbox / "urls.log";
    std::vector<std::string> lines;
    snapora::testing::sleepUntil([&] { return !(lines = snapora::testing::completeLines(log)).empty(); });
    EXPECT_EQ(lines, std::vector<std::string>{"snaporatest://open/chat?id=7"});
    URLHandlers::resetForTesting();
    application.resetForTesting();
}

// At a desktop the registry's web and store links are the desktop's: a web link goes to its
// browser (the fixture's link opener stands for one) and a store link, with no store application,
// to the browser as the store's web page; this application's own settings scheme stays its own.
// Without the desktop the registry answers again.
TEST(URLHandlersTest, AtADesktopWebAndStoreLinksGoToItsBrowser) {
    ASSERT_TRUE(kDesktop);
    const auto inbox = std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "browser";
    std::filesystem::remove_all(inbox);
    snapora::testing::setViewerInbox(inbox);
    auto& application = Application::sharedApplication();
    application.resetForTesting();
    URLHandlers::useDesktopSchemes();
    const auto web = platform::foundation::URL::URLWithString("https://blog.snapora.example/en/");
    const auto store = platform::foundation::URL::URLWithString(
        "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=1000000000");
    const auto settings = platform::foundation::URL::URLWithString("app-settings://");
    ASSERT_TRUE(web && store && settings);
    EXPECT_TRUE(application.openURL(*web));
    EXPECT_TRUE(application.openURL(*store));
    EXPECT_TRUE(application.openURL(*settings));
    const std::vector<std::string> expected{
        "https://blog.snapora.example/en/",
        "https://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=1000000000"};
    const auto log = inbox / "urls.log";
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lines.size() < expected.size() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = snapora::testing::completeLines(log);
    }
    // Each link is its own launch: they may arrive in either order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
    URLHandlers::resetForTesting();
    EXPECT_TRUE(application.isRegisteredScheme("https"));
    EXPECT_TRUE(application.isRegisteredScheme("itms-apps"));
    application.resetForTesting();
}
