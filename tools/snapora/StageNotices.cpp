// Tour stage "notices": the notice kit at launch against the project's notice service (the content
// server in notice mode over HTTPS): the update alert, the system alert, the page notice popup,
// the notice board and its error panel; then the app as a child process on the forced-update set,
// whose alert button ends it (stage "notices-forced-update", left out of the default run).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "notice/QBBoardViewController.h"
#include "notice/QBHTTPRequestCenter.h"
#include "notice/QBNoticeManager.h"
#include "notice/QBNoticeUtil.h"
#include "notice/QBNotificationPageViewController.h"
#include "notice/QBNotificationUIManager.h"
#include "notice/UIWebViewQBNoticeAddition.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "Tour.h"
#include "TourSupport.h"
#include "tools/content-server/ContentServer.h"
#include "tools/log-collector/LogCollector.h"

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::Array;
using platform::foundation::Value;

namespace snapora::tour {

namespace {

constexpr double kWait = 15;

// The web engine works in real time while the tour's clock is its own: waits (real seconds) for
// a load to start, for none to be under way for a moment (over https a first attempt may stop at
// the certificate and start again), then for the page's painted frame to reach the screen.
void waitForPage(const platform::ui::WebView& webView) {
    auto waitReal = [](double seconds) { RunLoop::main().runUntil([] { return false; }, seconds); };
    RunLoop::main().runUntil([&] { return webView.request().has_value(); }, kWait);
    for (int settled = 0, rounds = 0; settled < 5 && rounds < 150; ++rounds) {
        waitReal(0.1);
        settled = webView.isLoading() ? 0 : settled + 1;
    }
    waitReal(1.0);
}

class TourNoticeDelegate : public QBNoticeDelegate {
public:
    void moveToAppLinkURL(const std::string& url) override { links.push_back(url); }
    void didFinishShowNotifications() override { finished = true; }
    std::vector<std::string> links;
    bool finished = false;
};

// The notice service for the stage: the content server in notice mode over HTTPS, trusted
// through SNAPORA_CA_BUNDLE, and the kit's configuration pointed at it.
struct NoticeService {
    std::unique_ptr<snapora::tools::ContentServer> server;
    std::string certificate;

    bool start(const fs::path& folder, const std::string& set, StageReport& report) {
        fs::create_directories(folder);
        certificate = (folder / "cert.pem").string();
        const std::string key = (folder / "key.pem").string();
        if (!snapora::tools::LogCollector::writeSelfSignedCertificate(certificate, key)) {
            report.message = "cannot write the notice service's certificate";
            return false;
        }
        const fs::path root = fs::path(platform::foundation::Bundle::mainBundle()->resourcePath()) / "tour" / "notice";
        server = std::make_unique<snapora::tools::ContentServer>(root.string(),
                                                                 snapora::tools::ContentServer::TLSFiles{certificate, key});
        server->enableNoticeMode(set);
        if (!server->start()) {
            report.message = "the notice service could not listen on 127.0.0.1";
            return false;
        }
        setenv("SNAPORA_CA_BUNDLE", certificate.c_str(), 1);
        setenv("SNAPORA_NOTICE_SERVER", server->baseURL().c_str(), 1);
        platform::net::ServerConfiguration::resetForTesting();
        return true;
    }
};

// The launch configuration of the start-up code.
void configureLikeTheApp(const std::shared_ptr<platform::ui::ViewController>& root, const std::shared_ptr<QBNoticeDelegate>& delegate) {
    auto manager = QBNoticeManager::sharedManager();
    manager->setLanguage("en");
    manager->setAppId("snapora");
    manager->setPresentViewController(root);
    manager->setNoticeDelegate(delegate);
    manager->setUserId("tour-device");
    manager->setDomainType(0);
    manager->setPhase(2);
}

// The app's home in a navigation controller, the root of a key window, with the notice manager
// configured as at launch and reporting to a tour delegate.
struct NoticesHome {
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> home;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<TourNoticeDelegate> delegate;
};

NoticesHome showHomeLikeTheApp(bool whiteBackground) {
    auto window = std::make_shared<platform::ui::Window>();
    if (whiteBackground) window->setBackgroundColor(platform::graphics::Color::white(1));
    auto home = std::make_shared<platform::ui::ViewController>();
    auto navigation = platform::ui::NavigationController::initWithRootViewController(home);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<TourNoticeDelegate>();
    configureLikeTheApp(navigation, delegate);
    return {window, home, navigation, delegate};
}

// Taps button `index` of the alert on screen (laid out first, as the user sees it).
bool tapAlertButton(int index) {
    auto alert = QBNotificationUIManager::sharedManager()->currentAlertView();
    if (!alert) return false;
    alert->layoutIfNeeded();
    auto button = alert->buttonAtIndex(index);
    if (!button) return false;
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    return true;
}

std::shared_ptr<QBNotificationInfo> waitForCurrentNotice(std::int64_t id) {
    std::shared_ptr<QBNotificationInfo> current;
    RunLoop::main().runUntil(
        [&] {
            current = QBNotificationUIManager::sharedManager()->currentNoticeInfo();
            return current && current->noticeId() == id;
        },
        kWait);
    RunLoop::main().runFor(0.5);  // the alert's fade-in
    return current && current->noticeId() == id ? current : nullptr;
}

Array idsOf(const std::vector<std::int64_t>& ids) { return Array(ids.begin(), ids.end()); }

}  // namespace

bool stageNotices(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<ManualClock>(3000.0));
    NoticeService service;
    if (!service.start(outDir / "notice-service", "everyday", report)) return false;
    UIWebViewQBNoticeAddition::install();

    auto [window, home, navigation, delegate] = showHomeLikeTheApp(true);

    bool received = false;
    std::vector<std::int64_t> receivedIds;
    std::optional<std::int64_t> newCount;
    std::string appVersion;
    QBNoticeManager::sharedManager()->showNoticeExtensionWithRemote_completion_exception(
        true,
        [&](const QBNoticeManager::NoticeList& notices, const std::shared_ptr<QBAppInfo>& appInfo, std::optional<std::int64_t> count) {
            for (const auto& notice : notices) receivedIds.push_back(notice->noticeId());
            newCount = count;
            appVersion = appInfo && appInfo->version ? *appInfo->version : "";
            received = true;
        },
        [&](const QBError& error) {
            report.message = "the notice request failed: " + error.domain + " " + std::to_string(error.code);
            received = true;
        });
    if (!RunLoop::main().runUntil([&] { return received; }, kWait) || !report.message.empty()) {
        if (report.message.empty()) report.message = "no answer from the notice service";
        return false;
    }

    std::vector<std::int64_t> shown;
    const ScreenShooter shoot(outDir, report);
    // The update offer (format 2): "Later" marks it for its interval.
    if (!waitForCurrentNotice(301) || !shoot("notices-update-alert.png") || !tapAlertButton(1)) {
        if (report.message.empty()) report.message = "the update alert did not show";
        return false;
    }
    shown.push_back(301);
    if (!waitForCurrentNotice(302) || !shoot("notices-system-alert.png") || !tapAlertButton(0)) {
        if (report.message.empty()) report.message = "the system alert did not show";
        return false;
    }
    shown.push_back(302);
    if (!waitForCurrentNotice(303)) {
        report.message = "the page notice did not show";
        return false;
    }
    auto page = std::dynamic_pointer_cast<QBNotificationPageViewController>(
        platform::ui::PopupPresenter::popupViewControllerOf(navigation.get()));
    if (page) waitForPage(*page->pageView()->webView());
    if (!page || !shoot("notices-page-popup.png")) {
        if (report.message.empty()) report.message = "the page notice has no popup";
        return false;
    }
    shown.push_back(303);
    page->pageView()->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    RunLoop::main().runUntil([&] { return delegate->finished; }, kWait);

    // The notice board, then its error panel when the service drops the page's connection.
    auto board = QBBoardModalNavigationController::initWithCategory("notice");
    navigation->presentViewController_animated_completion(board, false, nullptr);
    auto boardScreen = board->boardViewController();
    waitForPage(*boardScreen->webView());
    if (!shoot("notices-board.png")) return false;
    const auto pageURL = boardScreen->webView()->request() ? std::optional(boardScreen->webView()->request()->URL()) : std::nullopt;
    if (!pageURL) {
        report.message = "the board loaded no page";
        return false;
    }
    service.server->setMode(pageURL->path(), snapora::tools::ResponseMode::Drop);
    platform::foundation::Error error;
    const auto body = platform::net::URLConnection::sendSynchronousRequest(platform::net::URLRequest(*pageURL), nullptr, &error);
    if (body) {
        report.message = "the dropped board page answered";
        return false;
    }
    error.userInfo[platform::net::kURLErrorFailingURLErrorKey] = pageURL->absoluteString();
    boardScreen->webView_didFailLoadWithError(*boardScreen->webView(), error);
    RunLoop::main().runFor(0.3);
    if (!shoot("notices-board-error.png")) return false;
    service.server->clearModes();

    const auto unified = service.server->requestsForPath("/v1/snapora/ios");
    std::uintmax_t bannerBytes = 0;
    for (const auto& notice : QBNoticeUtil::noticeInfos()) {
        auto banner = std::dynamic_pointer_cast<QBNotificationBannerInfo>(notice);
        std::error_code ignored;
        if (banner && banner->isImageDataExist()) bannerBytes += fs::file_size(banner->filePathOfBannerImage(), ignored);
    }
    report.figures["noticesReceived"] = Value(idsOf(receivedIds));
    report.figures["noticesShown"] = Value(idsOf(shown));
    report.figures["newCount"] = newCount.value_or(-1);
    report.figures["appInfoVersion"] = appVersion;
    report.figures["bannerBytes"] = static_cast<std::int64_t>(bannerBytes);
    report.figures["userAgent"] = unified.empty() ? std::string() : unified[0].header("User-Agent").value_or("");
    report.figures["boardErrorPanelShown"] = !boardScreen->errorView()->isHidden();

    // The forced update, in the app run as a child process: its button ends the app.
    service.server->setNoticeSet("forced-update");
    const fs::path childOut = outDir / "notices-forced-update";
    fs::create_directories(childOut);
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        report.message = "cannot find the snapora executable";
        return false;
    }
    const std::string command = "SNAPORA_HOME='" + (childOut / "home").string() + "' '" + std::string(self, length) +
                                "' tour --out '" + childOut.string() + "' --stage notices-forced-update > '" +
                                (childOut / "output.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    report.figures["forcedUpdateExitStatus"] = exitStatus;
    const fs::path childShot = childOut / "notices-forced-update-alert.png";
    if (fs::exists(childShot)) report.screenshots.push_back("notices-forced-update/notices-forced-update-alert.png");
    report.figures["forcedUpdateRequests"] = static_cast<std::int64_t>(service.server->requestsForPath("/v1/snapora/ios").size() -
                                                                       unified.size());

    board->dismissViewControllerAnimated_completion(false, nullptr);
    RunLoop::main().runUntil([] { return QBNoticeManager::runningWorkerCountForTesting() == 0; }, kWait);
    service.server->stop();
    unsetenv("SNAPORA_NOTICE_SERVER");
    unsetenv("SNAPORA_CA_BUNDLE");
    platform::net::ServerConfiguration::resetForTesting();
    if (exitStatus != 0) {
        report.message = "the forced-update child ended with status " + std::to_string(exitStatus);
        return false;
    }
    return receivedIds == std::vector<std::int64_t>{301, 302, 303} && shown.size() == 3 && bannerBytes > 0;
}

bool stageNoticesForcedUpdate(const fs::path& outDir, StageReport& report) {
    // Run by the "notices" stage as a child process, with the notice service in its environment.
    if (!std::getenv("SNAPORA_NOTICE_SERVER")) {
        report.message = "run by the notices stage: SNAPORA_NOTICE_SERVER is not set";
        return false;
    }
    ClockScope clockScope(std::make_shared<ManualClock>(3000.0));
    const auto screen = showHomeLikeTheApp(false);
    QBNoticeManager::sharedManager()->showNoticeExtensionWithRemote_completion_exception(true, nullptr, [&](const QBError& error) {
        report.message = "the notice request failed: " + error.domain;
    });
    if (!waitForCurrentNotice(101)) {
        if (report.message.empty()) report.message = "the forced-update alert did not show";
        return false;
    }
    if (!writeScreenshot(screenImage(), outDir, "notices-forced-update-alert.png", report)) return false;
    tapAlertButton(0);  // ends the process with status 0
    report.message = "the forced-update button did not end the app";
    return false;
}

}  // namespace snapora::tour
