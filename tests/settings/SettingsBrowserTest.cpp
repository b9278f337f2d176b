// The in-app browser and the special-thanks page on the real web engine, with pages of the
// project's content server: the hand-over of the app's own schemes, the long-press menu through
// the bundle script, the error panel, and the special-thanks page's links.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "foundation/SPXLocalizedString.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/photos/PhotoStore.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "settings/SPXTextPages.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXStampListErrorView.h"
#include "ui/SPXWebViewController.h"
#include "support/Waits.h"

using platform::foundation::URL;
using platform::net::URLRequest;
using platform::ui::WebViewNavigationType;

namespace {

// Generous: the first page starts a web process and paints on the software renderer.
constexpr double kPageTimeout = 60;

class RecordingAppDelegate : public platform::ui::ApplicationDelegate {
public:
    bool application_openURL_sourceApplication_annotation(platform::ui::Application&, const URL& url, const std::string&,
                                                          const platform::foundation::Value&) override {
        opened.push_back(url.absoluteString());
        return true;
    }
    std::vector<std::string> opened;
};

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::ui::Application::sharedApplication().setDelegate(appDelegate);
        window = std::make_shared<platform::ui::Window>();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        browser.reset();
        window.reset();
        platform::ui::Application::sharedApplication().resetForTesting();
    }
    static bool runUntil(const std::function<bool()>& predicate, double seconds = kPageTimeout) {
        return platform::dispatch::RunLoop::main().runUntil(predicate, seconds);
    }
    // Presents a browser on the address and waits until the page's title shows.
    void open(const std::string& address, const std::string& title) {
        browser = SPXWebViewController::initWithURL(*URL::URLWithString(address));
        root->presentViewController_animated_completion(browser, false, nullptr);
        browser->loadViewIfNeeded();
        ASSERT_TRUE(runUntil([&] { return browser->titleLabel()->text() == title; })) << browser->titleLabel()->text();
    }
    std::vector<std::string> menuButtons() const {
        std::vector<std::string> titles;
        const auto& sheet = browser->contextualMenu();
        for (int i = 0; sheet && i < sheet->numberOfButtons(); ++i) titles.push_back(*sheet->buttonTitleAtIndex(i));
        return titles;
    }
    // Long-presses the web view at a point of its own, as a finger would. A press that opens the
    // menu is waited for until the menu shows (the page is asked what is under the finger); one
    // over no image is given a moment in which nothing shows.
    void longPress(platform::graphics::Point point, bool opensMenu = false) {
        auto web = browser->webView();
        const auto inWindow = web->convertPoint_toView(point, nullptr);
        platform::ui::EventInjector::longPress(inWindow, 0.8, window);
        if (opensMenu) {
            ASSERT_TRUE(runUntil([&] { return browser->contextualMenu() && browser->contextualMenu()->isVisible(); }))
                << "no menu after a long press at " << point.x << "," << point.y;
            return;
        }
        runUntil([] { return false; }, 0.3);
    }
    // Taps the menu's button with the title: the browser hears the choice, the sheet goes away.
    void choose(const std::string& title) {
        const auto sheet = browser->contextualMenu();
        ASSERT_TRUE(sheet);
        int index = -1;
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == title) index = i;
        ASSERT_GE(index, 0) << title;
        browser->actionSheet_clickedButtonAtIndex(*sheet, index);
        sheet->dismissWithClickedButtonIndex_animated(index, false);
        runUntil([] { return false; }, 0.3);
    }

    std::shared_ptr<RecordingAppDelegate> appDelegate = std::make_shared<RecordingAppDelegate>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXWebViewController> browser;
};

TEST_F(BrowserTest, TheAppsOwnSchemesAreHandedOverAfterTheDismissalAndLoadsAreRefusedAfterIt) {
    for (const char* scheme : {"snapora", "snaporab", "velmo", "velmob"})
        EXPECT_TRUE(SPXWebViewController::isApplicationScheme(scheme)) << scheme;
    for (const char* scheme : {"https", "velmoc", "snaporabb", "orbo"})
        EXPECT_FALSE(SPXWebViewController::isApplicationScheme(scheme)) << scheme;

    browser = SPXWebViewController::initWithURL(*URL::URLWithString("about:blank"));
    root->presentViewController_animated_completion(browser, false, nullptr);
    browser->loadViewIfNeeded();
    auto& web = *browser->webView();
    auto request = [](const char* text) { return URLRequest(*URL::URLWithString(text)); };
    EXPECT_TRUE(browser->webView_shouldStartLoadWithRequest_navigationType(web, request("https://example.test/a"),
                                                                          WebViewNavigationType::LinkClicked));
    EXPECT_FALSE(browser->webView_shouldStartLoadWithRequest_navigationType(web, request("velmob://edit?x=1"),
                                                                           WebViewNavigationType::LinkClicked));
    EXPECT_TRUE(browser->isDontRespondRequest());
    // Not before the dismissal has finished.
    EXPECT_TRUE(appDelegate->opened.empty());
    // A second link tapped meanwhile, and any page, is refused and never handed over.
    EXPECT_FALSE(browser->webView_shouldStartLoadWithRequest_navigationType(web, request("snapora://camera"),
                                                                           WebViewNavigationType::LinkClicked));
    EXPECT_FALSE(browser->webView_shouldStartLoadWithRequest_navigationType(web, request("https://example.test/b"),
                                                                           WebViewNavigationType::Other));
    ASSERT_TRUE(runUntil([&] { return !root->presentedViewController(); }, snapora::testing::kHangLimit));
    runUntil([&] { return !appDelegate->opened.empty(); }, snapora::testing::kHangLimit);
    EXPECT_EQ(appDelegate->opened, (std::vector<std::string>{"velmob://edit?x=1"}));
}

TEST_F(BrowserTest, LongPressOverImagesShowsTheMenuThroughTheBundleScript) {
    ASSERT_FALSE(SPXWebViewController::bundleScript().empty());
    snapora::testing::TestContentServer server(snapora::testing::resourcesPath() / "tour" / "content");
    open(server.url("/browser/gallery.html"), "Sticker Gallery");
    // The page is laid out at the view's width, so view points are page points.
    EXPECT_NEAR(browser->pagePointForViewPoint({80, 80}).x, 80, 1);

    // Over text and over a text link: no menu.
    longPress({100, 185});
    longPress({60, 240});
    EXPECT_FALSE(browser->contextualMenu());

    // Over the image inside a link: the link as title, then open, save, copy and cancel.
    longPress({80, 80}, true);
    ASSERT_TRUE(browser->contextualMenu());
    EXPECT_EQ(browser->contextualMenu()->title(), server.url("/browser/sun.html"));
    EXPECT_EQ(menuButtons(), (std::vector<std::string>{"Open link", "Save image", "Copy image address", "Cancel"}));
    EXPECT_EQ(browser->selectedImageURL(), server.url("/res/stamp/101/sun_i.png"));
    EXPECT_EQ(browser->contextualMenu()->cancelButtonIndex(), 3);

    // "Copy image address" puts the image's address on the general pasteboard as text.
    choose("Copy image address");
    EXPECT_EQ(platform::system::Pasteboard::generalPasteboard()->string(), server.url("/res/stamp/101/sun_i.png"));

    // Over a plain image: no title and no link button.
    longPress({220, 80}, true);
    ASSERT_TRUE(browser->contextualMenu());
    EXPECT_FALSE(browser->contextualMenu()->title());
    EXPECT_EQ(menuButtons(), (std::vector<std::string>{"Save image", "Copy image address", "Cancel"}));
    EXPECT_EQ(browser->selectedLinkURL(), "");
    EXPECT_EQ(browser->selectedImageURL(), server.url("/res/stamp/101/leaf_i.png"));
    choose("Cancel");
    EXPECT_EQ(browser->titleLabel()->text(), "Sticker Gallery");  // the press followed no link

    // Saving reads the image and writes it to the album, the spinner running until the library answers.
    const auto before = platform::photos::PhotoStore::shared()->assets().size();
    browser->saveImageURL(browser->selectedImageURL());
    EXPECT_TRUE(browser->activityIndicator()->isAnimating());
    ASSERT_TRUE(runUntil([&] { return !browser->activityIndicator()->isAnimating(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(platform::photos::PhotoStore::shared()->assets().size(), before + 1);
    // An address that yields no image writes nothing and stops the spinner.
    browser->saveImageURL(server.url("/browser/gallery.html"));
    ASSERT_TRUE(runUntil([&] { return !browser->activityIndicator()->isAnimating(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(platform::photos::PhotoStore::shared()->assets().size(), before + 1);

    // "Open link" on the linked image loads the link.
    longPress({80, 80}, true);
    choose("Open link");
    ASSERT_TRUE(runUntil([&] { return browser->titleLabel()->text() == "Sun"; }));
    EXPECT_TRUE(browser->backButton()->isEnabled());
    EXPECT_FALSE(browser->forwardButton()->isEnabled());
}

TEST_F(BrowserTest, WithoutTheBundleScriptNoMenuShows) {
    snapora::testing::TestContentServer server(snapora::testing::resourcesPath() / "tour" / "content");
    open(server.url("/browser/gallery.html"), "Sticker Gallery");
    // The page itself defines nothing: asking for the elements without the script answers "".
    EXPECT_EQ(browser->webView()->stringByEvaluatingJavaScriptFromString("typeof MyAppGetHTMLElementsAtPoint"), "undefined");
    const std::string empty = snapora::testing::makeTempDir("noscript").string();
    setenv("SNAPORA_RESOURCES", empty.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    EXPECT_TRUE(SPXWebViewController::bundleScript().empty());
    browser->openContextualMenuAt({80, 80});
    EXPECT_FALSE(browser->contextualMenu());
    unsetenv("SNAPORA_RESOURCES");
    platform::foundation::Bundle::resetForTesting();
}

TEST_F(BrowserTest, ANetworkErrorShowsThePanelWhoseRefreshLoadsTheFirstAddress) {
    // A port nothing listens on: bound, then closed.
    int closedPort = 0;
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        closedPort = ntohs(address.sin_port);
        close(probe);
    }
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort) + "/unreachable";
    open(unreachable, "");
    auto panel = browser->errorView();
    ASSERT_TRUE(panel);
    // The network kind: its message with the refresh button.
    const auto showsNetworkError = [&] {
        return panel->messageLabel()->text() == SPXLocalizedString("Network Error") && !panel->refreshButton()->isHidden();
    };
    ASSERT_TRUE(runUntil([&] { return !panel->isHidden(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(showsNetworkError());
    EXPECT_FALSE(browser->activityIndicator()->isAnimating());
    // The more menu acts on the first address while the page has none of its own.
    EXPECT_EQ(browser->currentAddress(), unreachable);
    panel->messageLabel()->setText("");
    panel->refreshButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(browser->webView()->request()->URL().absoluteString(), unreachable);
    ASSERT_TRUE(runUntil([&] { return !panel->isHidden(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(showsNetworkError()) << "the reload's failure set the network kind again";
    // Other failures (a cancelled load, a missing file) only end the loading state.
    panel->setHidden(true);
    panel->messageLabel()->setText("");
    browser->webView_didFailLoadWithError(*browser->webView(), {platform::foundation::kURLErrorDomain, -999});
    browser->webView_didFailLoadWithError(*browser->webView(), {platform::foundation::kURLErrorDomain, -1100});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->messageLabel()->text(), "") << "no kind was set";
}

class SpecialThanksTest : public BrowserTest {};

TEST_F(SpecialThanksTest, LinksOpenInTheSystemBrowserAndTheLostNetworkIsReported) {
    snapora::testing::TestContentServer server(snapora::testing::resourcesPath() / "tour" / "content");
    setenv("SNAPORA_HELP_SITE", server.url().c_str(), 1);
    platform::net::ServerConfiguration::resetForTesting();
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    auto page = std::make_shared<SPXSpecialThanksViewController>();
    navigation->pushViewController_animated(page, false);
    page->loadViewIfNeeded();
    ASSERT_TRUE(runUntil([&] {
        return page->webView()->request() && !page->webView()->isLoading() && !page->indicatorView()->isAnimating() &&
               page->webView()->stringByEvaluatingJavaScriptFromString("document.title") == "Font credits";
    }));
    EXPECT_EQ(page->webView()->request()->URL().absoluteString(), server.url("/font/specialthanks"));
    EXPECT_TRUE(page->webView()->scrollView()->isScrollEnabled());
    EXPECT_EQ(server->requestsForPath("/font/specialthanks").size(), 1u);

    // A tapped link goes to the system browser; the page stays.
    const URLRequest link(*URL::URLWithString("https://fonts.snapora.example/rounded-sans"));
    EXPECT_FALSE(page->webView_shouldStartLoadWithRequest_navigationType(*page->webView(), link,
                                                                        WebViewNavigationType::LinkClicked));
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs(),
              (std::vector<std::string>{"https://fonts.snapora.example/rounded-sans"}));
    EXPECT_TRUE(page->webView_shouldStartLoadWithRequest_navigationType(*page->webView(), link,
                                                                       WebViewNavigationType::Other));

    // Losing the network shows the notice; getting it back reloads the page.
    page->reachabilityChanged(false);
    EXPECT_FALSE(page->toastErrorView()->isHidden());
    page->reachabilityChanged(true);
    ASSERT_TRUE(runUntil([&] { return server->requestsForPath("/font/specialthanks").size() == 2u; }, snapora::testing::kHangLimit));
    // The reload ends before the server goes away: a load still running when the test ends
    // would be answered by a closed port while the page is torn down.
    ASSERT_TRUE(runUntil([&] {
        return !page->webView()->isLoading() && !page->indicatorView()->isAnimating() &&
               page->webView()->stringByEvaluatingJavaScriptFromString("document.title") == "Font credits";
    }));
    unsetenv("SNAPORA_HELP_SITE");
    platform::net::ServerConfiguration::resetForTesting();
}

}  // namespace
