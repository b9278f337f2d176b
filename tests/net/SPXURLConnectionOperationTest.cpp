#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "net/RequestRecorder.h"
#include "net/SPXNetworkActivity.h"
#include "net/SPXURLConnectionOperation.h"
#include "net/TQNetworkActivity.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"
#include "support/ContentServer.h"
#include "support/Waits.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::OperationQueue;
using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::URL;
using platform::net::NetworkActivityIndicator;
using platform::net::URLRequest;
using snapora::testing::eventually;
using snapora::testing::RequestRecorder;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spxurl_connection_operation_test {

// Records the hooks a subclass sees.
class HookRecorder : public SPXURLConnectionOperation {
public:
    void willRetryWithAttempt(int attempt) override {
        std::lock_guard lock(mutex);
        retries.push_back(attempt);
    }
    void didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(int, int totalRead, int expected) override {
        std::lock_guard lock(mutex);
        expectedLengths.push_back(expected);
        lastTotalRead = totalRead;
    }

    std::mutex mutex;
    std::vector<int> retries;
    std::vector<int> expectedLengths;
    int lastTotalRead = 0;
};

std::string text(const std::optional<platform::foundation::Value>& value) {
    const Data* data = value ? value->asData() : nullptr;
    return data ? std::string(data->begin(), data->end()) : std::string();
}

class SPXURLConnectionOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Work an earlier test posted to the main loop (a begin of another counter, a pending
        // hide) must not show or hide the indicator while this test watches it.
        RunLoop::resetForTesting();
        TQNetworkActivity::resetForTesting();
        NetworkActivityIndicator::resetForTesting();
        SPXNetworkActivity::resetForTesting();
        queue_->setMaxConcurrentOperationCount(1);
        server_->setContent("/ok", "hello", "text/plain");
    }
    void TearDown() override { SPXNetworkActivity::resetForTesting(); }

    template <class Operation = SPXURLConnectionOperation>
    std::shared_ptr<Operation> makeOperation(const std::string& path) {
        auto operation = std::make_shared<Operation>();
        operation->setRequest(URLRequest(*URL::URLWithString(server_.url(path))));
        operation->setDelegate(recorder_);
        operation->setSelector(RequestRecorder::selector());
        return operation;
    }

    TestContentServer server_;
    std::shared_ptr<OperationQueue> queue_ = std::make_shared<OperationQueue>();
    std::shared_ptr<RequestRecorder> recorder_ = std::make_shared<RequestRecorder>();
};

}  // namespace spxurl_connection_operation_test
using namespace spxurl_connection_operation_test;

TEST_F(SPXURLConnectionOperationTest, DeliversTheBodyOfEveryAnswerButA404) {
    server_->setContent("/gone-with-body", "{\"x\":1}");
    server_->setMode("/gone-with-body", ResponseMode::NotFoundJSON);
    server_->setMode("/broken", ResponseMode::ServerError);
    server_->setContent("/broken", "unused", "text/plain");
    struct Row {
        const char* path;
        bool hasBody;
        const char* bodyFragment;
        int status;
    } rows[] = {
        {"/ok", true, "hello", 200},
        {"/gone-with-body", false, "", 404},
        {"/broken", true, "Internal Server Error", 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto recorder = std::make_shared<RequestRecorder>();
        auto operation = makeOperation(row.path);
        operation->setDelegate(recorder);
        queue_->addOperation(operation);
        ASSERT_TRUE(recorder->waitForResults(1));
        ASSERT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
        const auto results = recorder->results();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].error);
        EXPECT_EQ(results[0].value.has_value(), row.hasBody);
        EXPECT_NE(text(results[0].value).find(row.bodyFragment), std::string::npos);
        EXPECT_FALSE(results[0].onMainThread);
        ASSERT_TRUE(operation->response());
        EXPECT_EQ(operation->response()->statusCode(), row.status);
    }
}

TEST_F(SPXURLConnectionOperationTest, SilentServerIsRetriedThenTimesOut) {
    ModeSettings silent;
    silent.mode = ResponseMode::Delay;
    silent.delayMs = 20000;
    // Each attempt reaches the server only if the machine carries it there within the time-out;
    // a starved machine (the thread sanitizer's build beside other work) may not, so a round
    // whose attempts did not all arrive is made again with a longer time-out, on a path of its
    // own (a late attempt of an earlier round is not counted in it).
    std::size_t arrived = 0;
    int round = 0;
    for (double timeout : {0.3, 1.5, 5.0}) {
        SCOPED_TRACE(::testing::Message() << "time-out " << timeout);
        const std::string path = "/silent/" + std::to_string(round++);
        server_->setContent(path, "hello", "text/plain");
        server_->setMode(path, silent);
        recorder_ = std::make_shared<RequestRecorder>();
        auto operation = makeOperation<HookRecorder>(path);
        operation->setTimeoutInterval(timeout);
        operation->setRetryCount(2);
        queue_->addOperation(operation);

        ASSERT_TRUE(recorder_->waitForResults(1));
        const auto results = recorder_->results();
        ASSERT_EQ(results.size(), 1u);
        ASSERT_TRUE(results[0].error);
        EXPECT_EQ(results[0].error->domain, platform::foundation::kURLErrorDomain);
        EXPECT_EQ(results[0].error->code, platform::net::kURLErrorTimedOut);
        EXPECT_FALSE(results[0].value);
        EXPECT_EQ(operation->retries, (std::vector<int>{1, 2}));
        ASSERT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
        // The first attempt and two restarts, each a request of its own; never more.
        arrived = server_->requestsForPath(path).size();
        ASSERT_LE(arrived, 3u);
        if (arrived == 3) break;
    }
    EXPECT_EQ(arrived, 3u);
}

TEST_F(SPXURLConnectionOperationTest, ZeroTimeoutWaitsAsLongAsTheConnection) {
    ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    slow.delayMs = 700;
    server_->setMode("/ok", slow);
    auto operation = makeOperation("/ok");
    operation->setTimeoutInterval(0);
    queue_->addOperation(operation);
    ASSERT_TRUE(recorder_->waitForResults(1));
    EXPECT_FALSE(recorder_->results()[0].error);
    EXPECT_EQ(text(recorder_->results()[0].value), "hello");
}

TEST_F(SPXURLConnectionOperationTest, ProgressReportsTheAnnouncedLengthOrMinusOne) {
    server_->setContent("/zipped", std::string(300, 'z'), "text/plain");
    server_->setMode("/zipped", ResponseMode::Gzip);
    struct Row {
        const char* path;
        int expected;
        int total;
    } rows[] = {{"/ok", 5, 5}, {"/zipped", -1, 300}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto recorder = std::make_shared<RequestRecorder>();
        auto operation = makeOperation<HookRecorder>(row.path);
        operation->setDelegate(recorder);
        queue_->addOperation(operation);
        ASSERT_TRUE(recorder->waitForResults(1));
        std::lock_guard lock(operation->mutex);
        ASSERT_FALSE(operation->expectedLengths.empty());
        EXPECT_EQ(operation->expectedLengths.back(), row.expected);
        EXPECT_EQ(operation->lastTotalRead, row.total);
    }
}

TEST_F(SPXURLConnectionOperationTest, CancelledBeforeStartSendsCountsAndDeliversNothing) {
    queue_->setSuspended(true);
    auto operation = makeOperation("/ok");
    queue_->addOperation(operation);
    operation->cancel();
    queue_->setSuspended(false);
    ASSERT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));

    RunLoop::main().runFor(0.2);  // a posted begin would show the indicator for 1.8 s
    EXPECT_FALSE(NetworkActivityIndicator::isNetworkActivityIndicatorVisible());
    EXPECT_EQ(SPXNetworkActivity::countForTesting(), 0);
    EXPECT_TRUE(recorder_->results().empty());
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SPXURLConnectionOperationTest, CancelledWhileWaitingEndsAtOnceWithoutResult) {
    ModeSettings silent;
    silent.mode = ResponseMode::Delay;
    silent.delayMs = 20000;
    server_->setMode("/ok", silent);
    auto operation = makeOperation("/ok");
    queue_->addOperation(operation);
    ASSERT_TRUE(server_->waitForRequestCount(1, snapora::testing::kHangLimit));
    ASSERT_TRUE(eventually([&] { return operation->state() == 2; }));

    operation->cancel();
    ASSERT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
    EXPECT_EQ(operation->state(), 0);
    EXPECT_TRUE(recorder_->results().empty());
}

namespace spxurl_connection_operation_test {

// An operation whose thread the test can reach: a step run there and waited for.
class ReachableOperation : public SPXURLConnectionOperation {
public:
    bool passOnItsThread(double seconds = snapora::testing::kHangLimit) {
        auto passed = std::make_shared<std::promise<void>>();
        auto future = passed->get_future();
        performOnOperationThread([passed](SPXURLConnectionOperation&) { passed->set_value(); });
        return future.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    }
};

}  // namespace spxurl_connection_operation_test

TEST_F(SPXURLConnectionOperationTest, BackgroundSuspendsAndForegroundSendsAgainFromTheStart) {
    // The time-out runs on the dispatch clock. A manual one moves only when the test moves it, so
    // however slowly a busy machine runs the steps below, the request cannot time out before the
    // test has suspended it.
    auto clock = std::make_shared<ManualClock>();
    Clock::setClock(clock);
    struct ClockBack {
        ~ClockBack() { Clock::resetForTesting(); }
    } clockBack;
    ModeSettings firstSilent;
    firstSilent.mode = ResponseMode::Delay;
    firstSilent.delayMs = 20000;
    firstSilent.times = 1;
    server_->setMode("/ok", firstSilent);
    auto operation = makeOperation<ReachableOperation>("/ok");
    operation->setTimeoutInterval(1.0);  // a suspended request must not time out
    queue_->addOperation(operation);
    ASSERT_TRUE(server_->waitForRequestCount(1, snapora::testing::kHangLimit));
    ASSERT_TRUE(eventually([&] { return operation->state() == 2; }));

    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    center.post(platform::ui::kUIApplicationDidEnterBackgroundNotification);
    ASSERT_TRUE(eventually([&] { return operation->state() == 1; }));
    // The time-out comes due while suspended. The operation's thread serves posted steps before
    // due timers: once a second step has run there, the timer has fired, and changed nothing.
    clock->advance(1.3);
    ASSERT_TRUE(operation->passOnItsThread());
    ASSERT_TRUE(operation->passOnItsThread());
    EXPECT_EQ(operation->state(), 1);
    EXPECT_TRUE(recorder_->results().empty());

    center.post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(recorder_->waitForResults(1));
    ASSERT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
    const auto results = recorder_->results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error);
    EXPECT_EQ(text(results[0].value), "hello");
    EXPECT_EQ(server_->requestsForPath("/ok").size(), 2u);
}

TEST_F(SPXURLConnectionOperationTest, OperationWithoutRequestFailsWithBadURL) {
    auto operation = std::make_shared<SPXURLConnectionOperation>();
    operation->setDelegate(recorder_);
    operation->setSelector(RequestRecorder::selector());
    queue_->addOperation(operation);
    ASSERT_TRUE(recorder_->waitForResults(1));
    ASSERT_TRUE(recorder_->results()[0].error);
    EXPECT_EQ(recorder_->results()[0].error->code, platform::net::kURLErrorBadURL);
}

// The activity indicator on a manual clock: hidden 1.8 s after the last request ended, and a
// request that begins meanwhile keeps it on.
class SPXNetworkActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Another counter's pending hide, posted by an earlier test, must not hide the
        // indicator while this test runs the loop.
        RunLoop::resetForTesting();
        TQNetworkActivity::resetForTesting();
        NetworkActivityIndicator::resetForTesting();
        Clock::setClock(std::make_shared<ManualClock>());
        SPXNetworkActivity::resetForTesting();
    }
    void TearDown() override {
        SPXNetworkActivity::resetForTesting();
        RunLoop::resetForTesting();
        Clock::resetForTesting();
    }
    static bool visible() { return NetworkActivityIndicator::isNetworkActivityIndicatorVisible(); }
};

TEST_F(SPXNetworkActivityTest, IndicatorHidesOneAndEightTenthsSecondsAfterTheLastEnd) {
    SPXNetworkActivity::begin();
    SPXNetworkActivity::begin();
    EXPECT_TRUE(visible());
    SPXNetworkActivity::end();
    RunLoop::main().runFor(5);
    EXPECT_TRUE(visible()) << "one request still runs";

    SPXNetworkActivity::end();
    RunLoop::main().runFor(1.7);
    EXPECT_TRUE(visible());
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(visible());
    EXPECT_EQ(SPXNetworkActivity::countForTesting(), 0);
}

TEST_F(SPXNetworkActivityTest, BeginCancelsAPendingHide) {
    SPXNetworkActivity::begin();
    SPXNetworkActivity::end();
    RunLoop::main().runFor(1.0);
    SPXNetworkActivity::begin();
    RunLoop::main().runFor(5);
    EXPECT_TRUE(visible()) << "the new request is still running";

    SPXNetworkActivity::end();
    SPXNetworkActivity::end();  // an unbalanced end never takes the count below 0
    EXPECT_EQ(SPXNetworkActivity::countForTesting(), 0);
    RunLoop::main().runFor(1.9);
    EXPECT_FALSE(visible());
}
