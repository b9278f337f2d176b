// Helpers of the notice kit tests: a fresh kit state per test, the project's content server in
// notice mode over HTTPS (a self-signed certificate trusted through SNAPORA_CA_BUNDLE) serving
// the tour's notice answers, and the notice kit pointed at it.
#pragma once

#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "notice/QBBoardSettings.h"
#include "notice/QBJSON.h"
#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNoticeManager.h"
#include "notice/QBNoticePropertyLoader.h"
#include "notice/QBNoticeResource.h"
#include "notice/QBNoticeUtil.h"
#include "notice/QBNotificationSettings.h"
#include "notice/QBNotificationUIManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"
#include "tools/content-server/ContentServer.h"
#include "tools/log-collector/LogCollector.h"
#include "support/Waits.h"

namespace noticetest {

inline void resetNoticeKit() {
    QBNoticeManager::resetForTesting();
    QBNotificationUIManager::resetForTesting();
    QBNoticeCommonSettings::resetForTesting();
    QBNotificationSettings::resetForTesting();
    QBBoardSettings::resetForTesting();
    QBNoticePropertyLoader::resetForTesting();
    QBNoticeResource::resetForTesting();
    QBNoticeUtil::resetForTesting();
}

// Every test starts from a fresh kit; the user defaults are the test's own (test main).
class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override { resetNoticeKit(); }
    void TearDown() override {
        runUntil([] { return QBNoticeManager::runningWorkerCountForTesting() == 0; });
        resetNoticeKit();
    }
    // Runs the main loop until the predicate holds (real seconds at most).
    static bool runUntil(const std::function<bool()>& predicate, double seconds = snapora::testing::kHangLimit) {
        return platform::dispatch::RunLoop::main().runUntil(predicate, seconds);
    }
    // The address of the web view's current load. The engine reports a load once it has started
    // it, so this waits (real seconds at most) until that address begins with `expected`.
    static std::string startedLoad(const platform::ui::WebView& webView, const std::string& expected, double seconds = snapora::testing::kHangLimit) {
        auto current = [&] { return webView.request() ? webView.request()->URL().absoluteString() : std::string(); };
        runUntil([&] { return current().rfind(expected, 0) == 0; }, seconds);
        return current();
    }
};

// The content server in notice mode over HTTPS, with the kit configured as the app does it.
class NoticeServerTest : public NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        const auto folder = snapora::testing::makeTempDir("tls");
        const std::string certificate = (folder / "cert.pem").string();
        const std::string key = (folder / "key.pem").string();
        ASSERT_TRUE(snapora::tools::LogCollector::writeSelfSignedCertificate(certificate, key));
        server = std::make_unique<snapora::tools::ContentServer>(
            (snapora::testing::resourcesPath() / "tour" / "notice").string(),
            snapora::tools::ContentServer::TLSFiles{certificate, key});
        server->enableNoticeMode(initialSet());
        ASSERT_TRUE(server->start());
        setenv("SNAPORA_CA_BUNDLE", certificate.c_str(), 1);
        setenv("SNAPORA_NOTICE_SERVER", server->baseURL().c_str(), 1);
        platform::net::ServerConfiguration::resetForTesting();
        configureLikeTheApp();
    }
    void TearDown() override {
        NoticeTest::TearDown();
        if (server) server->stop();
        unsetenv("SNAPORA_NOTICE_SERVER");
        unsetenv("SNAPORA_CA_BUNDLE");
        platform::net::ServerConfiguration::resetForTesting();
    }
    virtual std::string initialSet() const { return "everyday"; }
    // The launch configuration of the start-up code, without a presenting screen.
    static void configureLikeTheApp() {
        auto manager = QBNoticeManager::sharedManager();
        manager->setLanguage("en");
        manager->setAppId("snapora");
        manager->setUserId("device-1");
        manager->setDomainType(0);
        manager->setPhase(2);
        manager->setAppVersion("2.1.0");
    }
    std::vector<snapora::tools::LoggedRequest> unifiedRequests() const { return server->requestsForPath("/v1/snapora/ios"); }

    std::unique_ptr<snapora::tools::ContentServer> server;
};

}  // namespace noticetest
