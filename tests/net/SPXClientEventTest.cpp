/*
 * Drives the shared SPXClient against a test server and checks what it sends for log events and
 * push registration, and what it reports back. A test that needs a special answer sets it for the
 * path before sending, then waits, and only then reads the server's request log. Failed events are
 * looked for in the captured log, while push results come back through PushRequester, whose list
 * is filled off the main thread under a mutex. Requests go out one at a time, which lets the tests
 * compare requests and callbacks by index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/UIDeviceIdentifierAddition.h"
#include "net/RequestRecorder.h"
#include "net/SPXClient.h"
#include "net/SPXClientDelegate.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/net/URLError.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::foundation::Error;
using platform::foundation::Locale;
using platform::foundation::Value;
using snapora::testing::eventually;
using snapora::testing::LogCapture;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spx_client_event_test {

// A push requester: records the callback, its error and whether it came on the main thread.
class PushRequester : public platform::foundation::Object, public SPXClientDelegate {
public:
    void client_didFinishRegisterPushNotification(SPXClient&, const std::optional<Error>& error) override {
        record("register", error);
    }
    void client_didFinishUnregisterPushNotification(SPXClient&, const std::optional<Error>& error) override {
        record("unregister", error);
    }
    // The predicate is checked before sleeping and after each wakeup, so calls that arrived before
    // the wait count too. Returns false if the time runs out first. The tests read calls without
    // the lock, so do that only after this has returned true and when no further callback is due.
    bool waitForCalls(std::size_t count, double seconds = snapora::testing::kHangLimit) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return calls.size() >= count; });
    }

    struct Call {
        std::string name;
        std::optional<Error> error;
        bool onMainThread;
    };
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Call> calls;

private:
    // Runs on whatever thread the client calls back on, so isMainThread here describes the
    // callback and not the test.
    void record(std::string name, const std::optional<Error>& error) {
        {
            std::lock_guard lock(mutex);
            calls.push_back({std::move(name), error, platform::dispatch::isMainThread()});
        }
        // Notified after the lock is released, so the woken waiter can take the mutex at once.
        cv.notify_all();
    }
};

// Gives each test its own server and a Japanese locale, which is where the "ja-JP" in the event
// bodies comes from.
class SPXClientEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        Locale::setCurrentLocaleForTesting("ja_JP");
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
    }
    // The client, the default timeout and the locale are shared by the whole process, so whatever
    // a test changes must be undone here or it carries over into the next one. The server is a
    // member and is destroyed after TearDown, so it still exists while the client is reset.
    void TearDown() override {
        SPXClient::resetForTesting();
        SPXURLConnectionOperation::setDefaultTimeoutIntervalForTesting(std::nullopt);
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    static std::shared_ptr<SPXClient> client() { return SPXClient::sharedClient(); }

    TestContentServer server_;
};

}  // namespace spx_client_event_test
using namespace spx_client_event_test;

// Sends every event back to back, then compares the server's log with the table row by row. The
// last argument of the category and section events picks the path: 0 gives /stamp and 1 gives
// /frame. Numeric ids must arrive as text, so 77 becomes "77".
TEST_F(SPXClientEventTest, EventLogsPostTheCommonBodyToTheirPathsInQueueOrder) {
    struct Row {
        std::function<void()> send;
        std::string path;
        std::string logId;
    } rows[] = {
        {[] { client()->sendBCookieEvent("cookie-1"); }, "/launch/log/LBC", "cookie-1"},
        {[] { client()->sendCampaignShowEvent("41"); }, "/campaign/log/CPV", "41"},
        {[] { client()->sendCampaignClickEvent("42"); }, "/campaign/log/CPD", "42"},
        {[] { client()->sendCategoryClickEvent_logType("SHOP", 0); }, "/stamp/log/SCV", "SHOP"},
        {[] { client()->sendCategoryClickEvent_logType("SIMPLE", 1); }, "/frame/log/SCV", "SIMPLE"},
        {[] { client()->sendSectionDetailEvent_logType(77, 0); }, "/stamp/log/SDV", "77"},
        {[] { client()->sendSectionDownloadEvent_logType(123, 1); }, "/frame/log/SPD", "123"},
        {[] { client()->sendVomoProfileUpdateEvent("user-9"); }, "/vomo/log/VPU", "user-9"},
    };
    for (const auto& row : rows) row.send();
    ASSERT_TRUE(server_->waitForRequestCount(std::size(rows), snapora::testing::kHangLimit));

    const std::string device = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    const auto logged = server_->requests();
    // Must stop the test on a mismatch, because the loop below indexes logged by row number.
    ASSERT_EQ(logged.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].path);
        EXPECT_EQ(logged[i].method, "POST");
        EXPECT_EQ(logged[i].path, rows[i].path);
        EXPECT_EQ(logged[i].header("Content-Type"), "application/json");
        EXPECT_FALSE(logged[i].header("If-None-Match"));
        const auto body = platform::foundation::JSONSerialization::JSONObjectWithData(logged[i].body);
        ASSERT_TRUE(body && body->isDictionary()) << logged[i].body;
        // Together with the four key checks this rules out any extra key in the body.
        EXPECT_EQ(body->count(), 4u);
        EXPECT_EQ((*body)["logId"], Value(rows[i].logId));
        EXPECT_EQ((*body)["deviceId"], Value(device));
        EXPECT_EQ((*body)["sno"], Value(device));
        EXPECT_EQ((*body)["locale"], Value("ja-JP"));
    }
}

TEST_F(SPXClientEventTest, DelegateStyleRequestsRunOneAtATime) {
    ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    // Long enough for the polling below to catch a request that is still unanswered.
    slow.delayMs = 400;
    server_->setMode("/launch/log/LBC", slow);
    server_->setContent("/launch/log/LBC", "{\"result\":{}}");
    std::vector<SPXClient::OperationPtr> sent;
    for (int i = 0; i < 3; ++i) sent.push_back(client()->sendBCookieEvent("c" + std::to_string(i)));

    // The server notes a request's status before it answers, so while the requests run one at a
    // time every look at its log finds all but the newest request answered; requests sent
    // together would sit unanswered side by side for the whole delay.
    bool overlapped = false;
    ASSERT_TRUE(snapora::testing::sleepUntil([&] {
        const auto log = server_->requests();
        // Status 0 marks a request that has no answer yet. With three entries only the first two
        // are looked at, and with none or one nothing is. Writing i + 1 < size() avoids size() -
        // 1, which would wrap around on an empty log. The flag is sticky, so one overlap seen in
        // any poll fails the test.
        for (std::size_t i = 0; i + 1 < log.size(); ++i) overlapped = overlapped || log[i].status == 0;
        return std::all_of(sent.begin(), sent.end(), [](const auto& operation) { return operation->isFinished(); });
    }));
    EXPECT_FALSE(overlapped) << "the next request waits for the running one";
    // Shows that the overlap check had requests to look at.
    EXPECT_EQ(server_->requests().size(), 3u);
}

// Covers the three outcomes of an event: an HTTP 500 is logged with its status, a dropped
// connection with its error, and a success leaves no line.
TEST_F(SPXClientEventTest, EventAnswersAreOnlyWrittenToTheLog) {
    server_->setMode("/campaign/log/CPV", ResponseMode::ServerError);
    server_->setContent("/campaign/log/CPV", "{}");
    server_->setMode("/campaign/log/CPD", ResponseMode::Drop);
    server_->setContent("/campaign/log/CPD", "{}");
    LogCapture log;
    auto shown = client()->sendCampaignShowEvent("1");
    auto clicked = client()->sendCampaignClickEvent("1");
    auto fine = client()->sendBCookieEvent("1");
    // All three must finish before the log is read, since the missing line of the successful event
    // proves nothing while it is still running.
    ASSERT_TRUE(shown->waitUntilFinished(snapora::testing::kHangLimit));
    ASSERT_TRUE(clicked->waitUntilFinished(snapora::testing::kHangLimit));
    ASSERT_TRUE(fine->waitUntilFinished(snapora::testing::kHangLimit));
    EXPECT_TRUE(log.contains("didReceiveCampaignShowEventResult - statusCode[500]"));
    EXPECT_TRUE(log.contains("didReceiveCampaignClickEventResult - Error Domain=NSURLErrorDomain"));
    EXPECT_FALSE(log.contains("didReceiveBCookieEventResult"));
    EXPECT_EQ(server_->requestsForPath("/campaign/log/CPV").size(), 1u) << "an event is never sent again";
}

// The values travel in the query, in a fixed order, and the body stays empty. Registration is
// answered with 500 on purpose: the delegate gets an error for a failed transfer, not for a bad
// status.
TEST_F(SPXClientEventTest, PushRegistrationPostsItsQueryWithoutBodyAndReportsOnTheWorkerThread) {
    server_->setMode("/push/register", ResponseMode::ServerError);
    server_->setContent("/push/register", "{}");
    const std::string device = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    auto requester = std::make_shared<PushRequester>();
    client()->setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(requester, "0a1b2c", device, "ja");
    client()->setPushNotificationUnregisterWithDelegate_deviceToken(requester, "0a1b2c");
    // Waiting for both callbacks also means that both requests have been answered, so the server
    // log can be compared afterwards.
    ASSERT_TRUE(requester->waitForCalls(2));

    ASSERT_EQ(requester->calls.size(), 2u);
    EXPECT_EQ(requester->calls[0].name, "register");
    EXPECT_FALSE(requester->calls[0].error) << "a 500 answer without transport error counts as done";
    EXPECT_FALSE(requester->calls[0].onMainThread);
    EXPECT_EQ(requester->calls[1].name, "unregister");
    EXPECT_FALSE(requester->calls[1].error);

    const auto logged = server_->requests();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_EQ(logged[0].path, "/push/register");
    EXPECT_EQ(logged[0].query, "deviceToken=0a1b2c&deviceId=" + device + "&locale=ja");
    EXPECT_TRUE(logged[0].body.empty());
    EXPECT_EQ(logged[1].path, "/push/unregister");
    EXPECT_EQ(logged[1].query, "deviceToken=0a1b2c");
}

TEST_F(SPXClientEventTest, PushRegistrationTimeOutReachesTheRequester) {
    // Set before the request is created, and far below the server's delay of 20 seconds, so the
    // client gives up first.
    SPXURLConnectionOperation::setDefaultTimeoutIntervalForTesting(0.3);
    ModeSettings silent;
    silent.mode = ResponseMode::Delay;
    silent.delayMs = 20000;
    server_->setMode("/push/register", silent);
    auto requester = std::make_shared<PushRequester>();
    client()->setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(requester, "ff", "id", "en");
    ASSERT_TRUE(requester->waitForCalls(1));
    ASSERT_TRUE(requester->calls[0].error);
    EXPECT_EQ(requester->calls[0].error->domain, platform::foundation::kURLErrorDomain);
    EXPECT_EQ(requester->calls[0].error->code, platform::net::kURLErrorTimedOut);
    EXPECT_FALSE(requester->calls[0].onMainThread);
    // On a busy machine the deadline can pass before the server has read the request, so the
    // request may or may not have arrived; a restart would be a second one.
    EXPECT_FALSE(server_->waitForRequestCount(2, 1)) << "content requests are not restarted";
}

// The spaces in the token keep the URL from being built. The requester still gets its callback,
// with a bad URL error, and the server sees nothing.
TEST_F(SPXClientEventTest, PushValuesThatMakeNoURLFailWithoutSending) {
    auto requester = std::make_shared<PushRequester>();
    client()->setPushNotificationUnregisterWithDelegate_deviceToken(requester, "not a token");
    ASSERT_TRUE(requester->waitForCalls(1));
    ASSERT_TRUE(requester->calls[0].error);
    EXPECT_EQ(requester->calls[0].error->code, platform::net::kURLErrorBadURL);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SPXClientEventTest, GoneRequesterHearsNothing) {
    auto requester = std::make_shared<PushRequester>();
    std::weak_ptr<PushRequester> weak = requester;
    auto operation = client()->setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(requester, "ff",
                                                                                                  "id", "en");
    // Drops the only strong reference the test holds. The operation is still held here, so an
    // expired weak pointer at the end shows that neither it nor the client keeps the requester
    // alive. A caller must therefore hold its delegate for as long as it wants the answer. The
    // request itself is still sent.
    requester.reset();
    ASSERT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(server_->requests().size(), 1u);
}
