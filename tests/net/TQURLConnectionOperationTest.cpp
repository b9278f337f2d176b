/*
 * Runs downloads against a local test server and checks what the operation, the older connection
 * class, the activity counter and the background task report. Tests of the operation go through
 * run, which configures a recording subclass, queues it and blocks until it has finished. The
 * recorder copies what the result steps can see, because a temporary file disappears with its
 * operation. The older connection reports on the main loop instead, so its test has to turn that
 * loop itself. The activity count is shared by the whole process and is reset where a test depends
 * on it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <chrono>

#include "net/TQBackgroundTask.h"
#include "net/TQNetworkActivity.h"
#include "net/TQURLConnection.h"
#include "net/TQURLConnectionOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace fs = std::filesystem;
using platform::dispatch::OperationQueue;
using platform::foundation::URL;
using platform::net::URLRequest;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace tqurl_connection_operation_test {

// Keeps what a subclass can read in its result steps, on the operation's thread.
class ResultRecorder : public TQURLConnectionOperation {
public:
    void willRetryWithAttempt(int) override { ++retries; }
    // Called once for each attempt that gets a response, so after a retry the list holds the file
    // path of each attempt in order.
    void didReceiveResponse() override {
        std::lock_guard lock(mutex);
        if (auto file = filePath()) responsePaths.push_back(*file);
    }
    void didFail() override { record(false); }
    void didFinishLoading() override { record(true); }

    // Shared by both result steps, so results also reveals an operation that reports twice. The
    // file is read here because it is deleted when the operation is released.
    void record(bool finished) {
        std::lock_guard lock(mutex);
        ++results;
        succeeded = finished;
        // Filled for a download to a file; one kept in memory has no path and fills memoryBody
        // below instead.
        if (auto file = filePath()) {
            recordedPath = *file;
            fileBody = snapora::testing::readFile(*file);
        }
        if (auto body = data()) memoryBody.assign(body->begin(), body->end());
    }

    std::mutex mutex;
    int results = 0;
    int retries = 0;
    bool succeeded = false;
    std::string recordedPath;
    std::string fileBody;
    std::string memoryBody;
    std::vector<std::string> responsePaths;
};

class TQURLConnectionOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before and after a test, so that an agent text built with one test's country
        // cannot turn up in another.
        TQURLConnectionOperation::resetUserAgentForTesting();
        server_->setContent("/file.bin", "0123456789", "application/octet-stream");
    }
    void TearDown() override { TQURLConnectionOperation::resetUserAgentForTesting(); }

    // A timeout of 0 means no time limit, and retries counts the extra attempts after the first.
    // The call returns when the operation has finished, so the recorder's fields can be read
    // directly.
    std::shared_ptr<ResultRecorder> run(const std::string& path, bool tempFile, double timeout = 0, int retries = 0) {
        auto operation = std::make_shared<ResultRecorder>();
        operation->setRequest(URLRequest(*URL::URLWithString(server_.url(path))));
        operation->setUsesTempFile(tempFile);
        operation->setTimeoutInterval(timeout);
        operation->setRetryCount(retries);
        // The settings are complete before this line, since the queue may start the operation at
        // once.
        queue_.addOperation(operation);
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
        return operation;
    }

    // Declared before the queue, so it is destroyed after it and outlives the queue that sends
    // requests to it.
    TestContentServer server_;
    OperationQueue queue_;
};

}  // namespace tqurl_connection_operation_test
using namespace tqurl_connection_operation_test;

TEST_F(TQURLConnectionOperationTest, SendsItsOwnUserAgentAlsoAfterARedirect) {
    // Stored before the agent text is first asked for, because the text contains the country.
    platform::foundation::UserDefaults::standardUserDefaults().setObject(platform::foundation::Value(std::string("JP")),
                                                                         "telephonyInfoCountryCode");
    const std::string agent = TQURLConnectionOperation::userAgent();
    // rfind with start position 0 can match at the beginning alone, so this checks a prefix.
    EXPECT_EQ(agent.rfind("iosapp.velmo/", 0), 0u) << agent;
    EXPECT_NE(agent.find("; U; CPU "), std::string::npos) << agent;
    EXPECT_NE(agent.find(" like Mac OS X; "), std::string::npos) << agent;
    EXPECT_NE(agent.find("; occ-JP )"), std::string::npos) << agent;
    EXPECT_EQ(agent.find('"'), std::string::npos) << "downloads carry no device model name: " << agent;

    ModeSettings redirect;
    redirect.mode = ResponseMode::Redirect;
    redirect.target = "/file.bin";
    server_->setMode("/moved", redirect);
    auto operation = run("/moved", false);
    EXPECT_TRUE(operation->succeeded);
    const auto requests = server_->requests();
    // One request for "/moved" and one for "/file.bin". Checking both shows that the header is
    // sent again after the redirect.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), agent) << request.path;
}

TEST_F(TQURLConnectionOperationTest, CarrierCountryReadsNULLWhenAbsent) {
    EXPECT_EQ(TQURLConnectionOperation::isoCountryCode(), "");
    // This test stores no country. The field stays in the agent text with the word NULL instead of
    // being left out.
    EXPECT_NE(TQURLConnectionOperation::userAgent().find("; occ-NULL )"), std::string::npos);
}

TEST_F(TQURLConnectionOperationTest, BodyGoesToMemoryOrToATemporaryFileDeletedOnRelease) {
    auto inMemory = run("/file.bin", false);
    EXPECT_EQ(inMemory->results, 1);
    EXPECT_EQ(inMemory->memoryBody, "0123456789");
    // Exactly one of body and path is set: data in memory here, and a path without data in the
    // file case below.
    EXPECT_FALSE(inMemory->filePath());

    auto toFile = run("/file.bin", true);
    EXPECT_EQ(toFile->results, 1);
    EXPECT_EQ(toFile->fileBody, "0123456789");
    EXPECT_FALSE(toFile->data());
    // Copied from the recorder while it still exists; the path is needed after the release.
    const fs::path file = toFile->recordedPath;
    EXPECT_EQ(file.parent_path(), fs::path(platform::foundation::Sandbox::current().tmp()));
    EXPECT_EQ(file.filename().string().rfind("LoadingURL.", 0), 0u);
    // The name is the prefix plus six characters, and the comparison covers the length alone
    // because those six vary.
    EXPECT_EQ(file.filename().string().size(), std::string("LoadingURL.XXXXXX").size());
    toFile.reset();
    queue_.cancelAllOperations();
    // The operation may be let go slightly later on another thread, so the deletion is polled.
    // Each try waits 10 ms, so 100 tries make a second: a limit of 5 would give 500 tries.
    for (int tries = 0; tries < snapora::testing::kHangLimit * 100 && fs::exists(file); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(TQURLConnectionOperationTest, NoTimeoutUnlessSetThenRestartsWithANewFileAndFailsWithTimedOut) {
    ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    // The answer takes 700 ms, yet the first run passes no timeout and has to wait for it.
    slow.delayMs = 700;
    server_->setMode("/file.bin", slow);
    auto patient = run("/file.bin", true);
    EXPECT_TRUE(patient->succeeded);
    EXPECT_EQ(patient->fileBody, "0123456789");

    ModeSettings trickle;
    trickle.mode = ResponseMode::Trickle;  // the response comes at once, the body far too slowly
    trickle.delayMs = 1500;
    server_->setMode("/file.bin", trickle);
    // The limit of 0.4 seconds is well below the 1500 ms trickle delay, so both the first attempt
    // and its one retry run out of time.
    auto impatient = run("/file.bin", true, 0.4, 1);
    EXPECT_FALSE(impatient->succeeded);
    EXPECT_EQ(impatient->retries, 1);
    ASSERT_TRUE(impatient->error());
    EXPECT_EQ(impatient->error()->domain, platform::foundation::kURLErrorDomain);
    EXPECT_EQ(impatient->error()->code, platform::net::kURLErrorTimedOut);
    // Two attempts, two responses: only the second attempt's file remains.
    EXPECT_EQ(server_->requestsForPath("/file.bin").size(), 3u);  // one patient, two impatient
    // Both attempts got a response before timing out, so each recorded its own path.
    ASSERT_EQ(impatient->responsePaths.size(), 2u);
    EXPECT_NE(impatient->responsePaths[0], impatient->responsePaths[1]);
    // The restart deletes the first file. The second still exists because the test holds the
    // operation that owns it.
    EXPECT_FALSE(fs::exists(impatient->responsePaths[0]));
    EXPECT_TRUE(fs::exists(impatient->responsePaths[1]));
    EXPECT_EQ(impatient->filePath(), impatient->responsePaths[1]);
}

TEST_F(TQURLConnectionOperationTest, ActivityCountShowsTheIndicatorAndNeverGoesNegative) {
    TQNetworkActivity::resetForTesting();
    TQNetworkActivity::begin();
    TQNetworkActivity::begin();
    EXPECT_TRUE(platform::net::NetworkActivityIndicator::isNetworkActivityIndicatorVisible());
    // Two begins and one end leave a count of 1, so the indicator has to stay on.
    TQNetworkActivity::end();
    EXPECT_TRUE(platform::net::NetworkActivityIndicator::isNetworkActivityIndicatorVisible());
    TQNetworkActivity::end();
    EXPECT_FALSE(platform::net::NetworkActivityIndicator::isNetworkActivityIndicatorVisible());
    // One end too many, at a count of 0.
    TQNetworkActivity::end();
    EXPECT_EQ(TQNetworkActivity::countForTesting(), 0);
    // Had the count gone to -1, this begin would bring it to 0 and not to 1.
    TQNetworkActivity::begin();
    EXPECT_EQ(TQNetworkActivity::countForTesting(), 1);
    // The count stands at 1 here and would leak into later tests.
    TQNetworkActivity::resetForTesting();
}

TEST_F(TQURLConnectionOperationTest, BackgroundTaskRunsItsBlockOnEndAndEndsOnRelease) {
    auto& application = platform::ui::Application::sharedApplication();
    // Taken as a baseline, since the application object is shared and may already have open tasks.
    const auto before = application.openBackgroundTaskCountForTesting();
    int calls = 0;
    // The factory returns a task that is already running, which is why the explicit begin below
    // opens nothing.
    auto task = TQBackgroundTask::backgroundTaskWithCompletionBlock([&] { ++calls; });
    EXPECT_NE(task->backgroundTaskID(), platform::ui::kBackgroundTaskInvalid);
    task->beginTask();  // already running: no second task
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), before + 1);
    task->endTask();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), before);

    auto released = TQBackgroundTask::backgroundTaskWithCompletionBlock([&] { ++calls; });
    // Releasing the last reference closes the task with the application but skips the block, so
    // calls stays at 1.
    released.reset();
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), before);
    EXPECT_EQ(calls, 1) << "a task ended by its release does not run the block";
}

namespace tqurl_connection_operation_test {

// Derives from Object because the connection passes its delegate to the selector as an Object
// reference.
struct ConnectionResult : platform::foundation::Object {
    int calls = 0;
    std::optional<platform::foundation::Data> data;
    std::optional<platform::foundation::Error> error;
};

TQURLConnectionSelector recordInto() {
    return [](platform::foundation::Object& delegate, TQURLConnection&, const auto& data, const auto& error) {
        // The cast is unchecked, so this selector may be set only together with a ConnectionResult
        // as the delegate.
        auto& result = static_cast<ConnectionResult&>(delegate);
        ++result.calls;
        result.data = data;
        result.error = error;
    };
}

}  // namespace tqurl_connection_operation_test

TEST_F(TQURLConnectionOperationTest, OlderConnectionReportsOnceOnTheMainLoopAndNothingWhenCancelled) {
    auto& loop = platform::dispatch::RunLoop::main();
    TQNetworkActivity::resetForTesting();
    // The server drops this request, which gives the failing row a connection error instead of an
    // answer.
    server_->setMode("/gone", ResponseMode::Drop);
    struct Row {
        const char* path;
        bool succeeds;
    };
    for (const Row row : {Row{"/file.bin", true}, Row{"/gone", false}}) {
        SCOPED_TRACE(row.path);
        auto result = std::make_shared<ConnectionResult>();
        auto connection = std::make_shared<TQURLConnection>();
        connection->setRequest(URLRequest(*URL::URLWithString(server_.url(row.path))));
        connection->setDelegate(result);
        connection->setSelector(recordInto());
        // Observes the connection without owning it, to show when the last reference is gone.
        std::weak_ptr<TQURLConnection> weak = connection;
        connection->start();
        EXPECT_TRUE(connection->isExecuting());
        // The count rises inside start, before the main loop has turned.
        EXPECT_EQ(TQNetworkActivity::countForTesting(), 1);
        connection.reset();  // it keeps itself alive while executing
        // The report arrives on the main loop, and nothing turns that loop except this call.
        ASSERT_TRUE(loop.runUntil([&] { return result->calls > 0; }, snapora::testing::kHangLimit));
        EXPECT_EQ(result->calls, 1);
        EXPECT_EQ(result->data.has_value(), row.succeeds);
        // Success carries data and no error, failure an error and no data.
        EXPECT_EQ(result->error.has_value(), !row.succeeds);
        if (row.succeeds) { EXPECT_EQ(std::string(result->data->begin(), result->data->end()), "0123456789"); }
        // After the report the connection has dropped its own reference, and the test gave up its
        // one earlier.
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(TQNetworkActivity::countForTesting(), 0);
    }

    ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    slow.delayMs = 500;
    server_->setMode("/file.bin", slow);
    auto result = std::make_shared<ConnectionResult>();
    auto connection = std::make_shared<TQURLConnection>();
    connection->setRequest(URLRequest(*URL::URLWithString(server_.url("/file.bin"))));
    connection->setDelegate(result);
    connection->setSelector(recordInto());
    connection->start();
    // Cancelled before the loop has turned once, so nothing can have been reported yet.
    connection->cancel();
    EXPECT_TRUE(connection->isExecuting()) << "it stops on the next turn of the main loop";
    EXPECT_TRUE(loop.runUntil([&] { return connection->isFinished(); }, snapora::testing::kHangLimit));
    EXPECT_FALSE(connection->isExecuting());
    // Runs for 0.8 seconds, longer than the 500 ms delay, so a late answer would have had time to
    // reach the delegate.
    loop.runFor(0.8);
    EXPECT_EQ(result->calls, 0);
    EXPECT_EQ(TQNetworkActivity::countForTesting(), 0);
}
