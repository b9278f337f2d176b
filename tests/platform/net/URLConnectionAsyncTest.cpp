/*
 * Runs asynchronous loads against a local content server and checks what their callers hear.
 * Delegate loads report to a Recorder, which notes the calls in order and sets done when the load
 * finishes or fails; block loads and downloads answer once through a handler on a queue. Both need
 * a turning run loop, so a test starts a load, turns the loop until a flag or count is reached and
 * then reads the results. Server modes set per path produce the redirects, delays and broken
 * answers, and the server's request log shows what was really sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/InputStream.h"
#include "platform/net/URLConnection.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::net;
using platform::dispatch::DispatchQueue;
using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::URL;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace url_connection_async_test {

std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

// The address has to parse, since the result is dereferenced directly.
URLRequest requestFor(const std::string& url) { return URLRequest(*URL::URLWithString(url)); }

// Records every delegate call, the thread it came on, and what it carried.
class Recorder : public URLConnectionDelegate {
public:
    // Left unset, requests and redirects go through unchanged; a hook that returns nullopt refuses
    // the one it was asked about.
    std::function<std::optional<URLRequest>(const URLRequest&, const HTTPURLResponse*)> onWillSend;
    // Left unset, no new stream is given, so a body that was already read can't be sent a second
    // time.
    std::function<std::shared_ptr<InputStream>(const URLRequest&)> onNeedStream;
    std::function<void(URLConnection&)> onData;

    // Runs of data or sent calls are folded into one entry, because how many pieces a body arrives
    // in varies from run to run. That is what lets tests compare whole lists.
    std::vector<std::string> events;
    // Filled together with events, one id per entry, so a folded call adds none.
    std::vector<std::thread::id> threads;
    std::vector<int> redirectStatuses;
    std::optional<HTTPURLResponse> response;
    Data body;
    std::optional<Error> error;
    std::vector<std::int64_t> sent;  // totalBytesWritten of each report
    // Adds up the written argument over the whole load, across repeated sends, whereas the totals
    // in sent start again with each send.
    std::int64_t sentDeltas = 0;
    std::int64_t expectedToWrite = 0;
    // Set last in the two closing calls, so error and body are in place once it reads true. A
    // cancelled load leaves it false.
    std::atomic<bool> done{false};

    std::optional<URLRequest> connection_willSendRequest_redirectResponse(URLConnection&, const URLRequest& request,
                                                                         const HTTPURLResponse* redirect) override {
        // The first request comes without a redirect answer and is noted as send; a later one
        // comes with the answer that caused it.
        note(redirect ? "redirect" : "send");
        if (redirect) redirectStatuses.push_back(redirect->statusCode());
        return onWillSend ? onWillSend(request, redirect) : std::optional<URLRequest>(request);
    }
    void connection_didReceiveResponse(URLConnection&, const HTTPURLResponse& r) override {
        note("response");
        response = r;
        // A new answer starts with an empty body, so bytes from an earlier one can't end up in
        // front of it.
        body.clear();
    }
    void connection_didReceiveData(URLConnection& c, const Data& data) override {
        if (events.empty() || events.back() != "data") note("data");
        body.insert(body.end(), data.begin(), data.end());
        // Called after the bytes are stored, so a hook that cancels here still leaves this piece
        // in body.
        if (onData) onData(c);
    }
    void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(URLConnection&, std::int64_t written,
                                                                               std::int64_t total, std::int64_t expected) override {
        if (events.empty() || events.back() != "sent") note("sent");
        sentDeltas += written;
        sent.push_back(total);
        expectedToWrite = expected;
    }
    std::shared_ptr<InputStream> connection_needNewBodyStream(URLConnection&, const URLRequest& request) override {
        note("stream");
        return onNeedStream ? onNeedStream(request) : nullptr;
    }
    void connection_didFailWithError(URLConnection&, const Error& e) override {
        note("fail");
        error = e;
        done = true;
    }
    void connectionDidFinishLoading(URLConnection&) override {
        note("finish");
        done = true;
    }

    // Turning the main loop is also what lets the delegate calls through. The result is false if
    // the load has not ended within the given seconds, so callers assert on it.
    bool waitOnMainLoop(double seconds = snapora::testing::kHangLimit) {
        return RunLoop::main().runUntil([this] { return done.load(); }, seconds);
    }

private:
    void note(const char* event) {
        events.emplace_back(event);
        threads.push_back(std::this_thread::get_id());
    }
};

// GoogleTest builds a new fixture for each test, so modes, contents and the request log of one
// test's server don't carry over to the next.
class URLConnectionAsyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_->setContent("/hello", "{\"result\":{\"greeting\":\"hello\"}}");
        std::string large;
        // Every line has its own number, so a lost, doubled or swapped piece changes the text. The
        // whole comes to 38890 bytes: 10 lines of 7, 90 of 8, 900 of 9 and 3000 of 10.
        for (int i = 0; i < 4000; ++i) large += "line " + std::to_string(i) + "\n";
        largeBody_ = large;
        server_->setContent("/large", large, "text/plain");
    }

    TestContentServer server_;
    std::string largeBody_;
};

}  // namespace url_connection_async_test
using namespace url_connection_async_test;

TEST_F(URLConnectionAsyncTest, DelegateCallsComeInOrderOnTheRunLoopThatMadeTheConnection) {
    auto recorder = std::make_shared<Recorder>();
    auto connection = URLConnection::connectionWithRequest_delegate(requestFor(server_.url("/large")), recorder);
    ASSERT_TRUE(recorder->waitOnMainLoop());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"send", "response", "data", "finish"}));
    // This test runs on the main thread, which made the connection, so its id is the one expected
    // for each noted call.
    for (auto id : recorder->threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(recorder->response->statusCode(), 200);
    EXPECT_EQ(recorder->response->expectedContentLength(), static_cast<std::int64_t>(largeBody_.size()));
    EXPECT_EQ(text(recorder->body), largeBody_);

    // A worker thread that runs its own loop, as request operations do, gets its calls there.
    auto worker = std::make_shared<Recorder>();
    std::thread::id workerId;
    std::thread thread([&] {
        workerId = std::this_thread::get_id();
        // The connection is made on the thread whose loop is turned next; made elsewhere, its
        // calls would not come to this loop.
        auto c = URLConnection::connectionWithRequest_delegate(requestFor(server_.url("/hello")), worker);
        RunLoop::current().runUntil([&] { return worker->done.load(); }, snapora::testing::kHangLimit);
    });
    // The recorder's lists have no lock, so they are read here only after the thread that fills
    // them has ended.
    thread.join();
    ASSERT_TRUE(worker->done);
    EXPECT_EQ(worker->events.back(), "finish");
    for (auto id : worker->threads) EXPECT_EQ(id, workerId);
}

TEST_F(URLConnectionAsyncTest, RedirectsAreAskedOfTheDelegateWhichReappliesItsHeaders) {
    ModeSettings redirect;
    redirect.mode = ResponseMode::Redirect;
    redirect.target = "/hello";
    server_->setMode("/old", redirect);

    auto recorder = std::make_shared<Recorder>();
    // Asked for the first request as well as for the redirect, so both log entries below carry
    // these two headers.
    recorder->onWillSend = [](const URLRequest& request, const HTTPURLResponse*) {
        URLRequest changed = request;
        changed.setValue_forHTTPHeaderField("Request-Referer", "I");
        changed.setValue_forHTTPHeaderField("test-agent/1.0", "User-Agent");
        return changed;
    };
    URLRequest request = requestFor(server_.url("/old"));
    // Set once on the original request and not by the hook, so finding it in the second log entry
    // shows that headers are carried over a redirect.
    request.setValue_forHTTPHeaderField("kept", "X-Original");
    auto connection = URLConnection::connectionWithRequest_delegate(request, recorder);
    ASSERT_TRUE(recorder->waitOnMainLoop());

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"send", "redirect", "response", "data", "finish"}));
    EXPECT_EQ(recorder->redirectStatuses, std::vector<int>{302});
    // After the redirect both the answer and the connection's current request name the new
    // address, not /old.
    EXPECT_EQ(recorder->response->URL()->path(), "/hello");
    EXPECT_EQ(connection->currentRequest().URL().path(), "/hello");
    const auto log = server_->requests();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& entry : log) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(entry.header("I"), "Request-Referer");
        EXPECT_EQ(entry.header("User-Agent"), "test-agent/1.0");
        EXPECT_EQ(entry.header("X-Original"), "kept");
    }

    // Refusing the redirect delivers the redirect answer itself.
    server_->clearLog();
    auto refusing = std::make_shared<Recorder>();
    refusing->onWillSend = [](const URLRequest& request, const HTTPURLResponse* redirect) -> std::optional<URLRequest> {
        // The first request has to pass, or there would be no redirect to refuse.
        if (redirect) return std::nullopt;
        return request;
    };
    auto second = URLConnection::connectionWithRequest_delegate(requestFor(server_.url("/old")), refusing);
    ASSERT_TRUE(refusing->waitOnMainLoop());
    // The same events as for a followed redirect, but here the answer and data belong to the 302
    // itself. The single log entry confirms that /hello was not fetched.
    EXPECT_EQ(refusing->events, (std::vector<std::string>{"send", "redirect", "response", "data", "finish"}));
    EXPECT_EQ(refusing->response->statusCode(), 302);
    EXPECT_EQ(text(refusing->body), "redirected");
    EXPECT_EQ(server_->requests().size(), 1u);

    // A redirect loop ends with the phone's error.
    server_->setMode("/loop", ResponseMode::Redirect);
    // This recorder has no hook and agrees to each redirect, so it is the connection that must put
    // an end to the loop.
    auto looping = std::make_shared<Recorder>();
    auto third = URLConnection::connectionWithRequest_delegate(requestFor(server_.url("/loop")), looping);
    ASSERT_TRUE(looping->waitOnMainLoop());
    ASSERT_TRUE(looping->error);
    EXPECT_EQ(looping->error->code, kURLErrorHTTPTooManyRedirects);
}

TEST_F(URLConnectionAsyncTest, AnswersThatGoWrongEndAsThePhonesErrors) {
    // expectedStatus and expectedBody count only when expectedError is 0; the failing rows leave
    // them at 0 and empty.
    struct Row {
        const char* name;
        ResponseMode mode;
        int expectedError;  // 0: the load succeeds
        int expectedStatus;
        std::string expectedBody;
    };
    // Has to match what SetUp puts at /hello, since the gzip row expects that same text after
    // decoding.
    const std::string hello = "{\"result\":{\"greeting\":\"hello\"}}";
    // An HTTP error status is still a complete answer, so 404 and 500 finish normally with their
    // bodies. Errors are kept for answers that break off or can't be decoded.
    const Row rows[] = {
        {"gzip body is decoded", ResponseMode::Gzip, 0, 200, hello},
        {"404 is an answer", ResponseMode::NotFoundJSON, 0, 404, "{\"error\":{\"code\":\"SectionNotFound\"}}"},
        {"500 is an answer", ResponseMode::ServerError, 0, 500, "<html><body>Internal Server Error</body></html>"},
        {"short body against its length", ResponseMode::ShortBody, kURLErrorNetworkConnectionLost, 0, ""},
        {"dropped connection", ResponseMode::Drop, kURLErrorNetworkConnectionLost, 0, ""},
        {"gzip that is not", ResponseMode::BadGzip, kURLErrorCannotDecodeContentData, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->setMode("/hello", row.mode);
        auto recorder = std::make_shared<Recorder>();
        auto connection = URLConnection::connectionWithRequest_delegate(requestFor(server_.url("/hello")), recorder);
        ASSERT_TRUE(recorder->waitOnMainLoop());
        if (row.expectedError) {
            ASSERT_TRUE(recorder->error);
            EXPECT_EQ(recorder->error->domain, "NSURLErrorDomain");
            EXPECT_EQ(recorder->error->code, row.expectedError);
            // Just the last event is checked, because a body that breaks off may already have
            // brought a response and some data before the failure.
            EXPECT_EQ(recorder->events.back(), "fail");
        } else {
            EXPECT_FALSE(recorder->error);
            EXPECT_EQ(recorder->response->statusCode(), row.expectedStatus);
            EXPECT_EQ(text(recorder->body), row.expectedBody);
        }
    }
}

TEST_F(URLConnectionAsyncTest, SilenceLongerThanTheTimeOutFailsTheLoad) {
    ModeSettings delay;
    delay.mode = ResponseMode::Delay;
    // The server holds its answer for 5 s against a time-out of 0.3 s, so no response event can
    // come before the failure.
    delay.delayMs = 5000;
    server_->setMode("/hello", delay);
    URLRequest request = requestFor(server_.url("/hello"));
    request.setTimeoutInterval(0.3);
    auto recorder = std::make_shared<Recorder>();
    auto connection = URLConnection::connectionWithRequest_delegate(request, recorder);
    // The answer would come after 5 s: anything heard before then is the time-out's failure.
    ASSERT_TRUE(recorder->waitOnMainLoop(snapora::testing::kHangLimit));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code, kURLErrorTimedOut);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"send", "fail"}));

    // A slow answer that keeps sending is not silent: each piece re-arms the time-out. Its ten
    // pieces take twice the time-out in all, with gaps of a fifth of it, so that a busy machine
    // that delays a piece does not make the gap look like silence.
    ModeSettings trickle;
    trickle.mode = ResponseMode::Trickle;
    // Ten pieces at 300 ms make about 3 s in all, against a time-out of 1.5 s. A time-out counted
    // from the start of the load would therefore fail this one.
    trickle.delayMs = 300;
    server_->setMode("/large", trickle);
    URLRequest slow = requestFor(server_.url("/large"));
    slow.setTimeoutInterval(1.5);
    auto patient = std::make_shared<Recorder>();
    auto second = URLConnection::connectionWithRequest_delegate(slow, patient);
    ASSERT_TRUE(patient->waitOnMainLoop(60));
    EXPECT_FALSE(patient->error);
    EXPECT_EQ(text(patient->body), largeBody_);
}

TEST_F(URLConnectionAsyncTest, CancelledConnectionsDeliverNothingMore) {
    // Before start: nothing is sent, nothing is delivered.
    auto idle = std::make_shared<Recorder>();
    // The false keeps the connection from starting by itself, so cancel() comes before anything
    // has been sent.
    auto unstarted = URLConnection::initWithRequest_delegate_startImmediately(requestFor(server_.url("/hello")), idle, false);
    unstarted->cancel();
    // Starting after a cancel must have no effect: the delegate isn't even asked about the
    // request, and the server's log stays empty.
    unstarted->start();
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(idle->events.empty());
    EXPECT_TRUE(server_->requests().empty());

    // During the body: the call that cancels is the last one.
    ModeSettings trickle;
    trickle.mode = ResponseMode::Trickle;
    trickle.delayMs = 100;
    server_->setMode("/large", trickle);
    auto recorder = std::make_shared<Recorder>();
    // Cancels from inside a delegate call, with more pieces of the body still to come.
    recorder->onData = [](URLConnection& c) { c.cancel(); };
    auto connection = URLConnection::connectionWithRequest_delegate(requestFor(server_.url("/large")), recorder);
    // Waits on the connection itself, since done is not set for a cancelled load and waiting for
    // it would run to the time limit.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return connection->isCancelled(); }, snapora::testing::kHangLimit));
    // Long enough for about three more pieces at 100 ms each to arrive, had the load gone on.
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"send", "response", "data"}));
    // Repeated data calls share one entry in events, so the length is checked as well: it must
    // fall short of the full 38890 bytes.
    EXPECT_LT(recorder->body.size(), largeBody_.size());
    EXPECT_FALSE(recorder->done);
}

TEST_F(URLConnectionAsyncTest, StreamBodiesAreUploadedWithProgressAndRenewedForA307) {
    const auto folder = snapora::testing::makeTempDir("upload");
    const auto path = folder / "body.bin";
    std::string payload;
    // The letters repeat every 26 bytes, so a piece sent out of place would mostly show when the
    // bodies are compared.
    for (int i = 0; i < 50000; ++i) payload += static_cast<char>('a' + i % 26);
    snapora::testing::writeFile(path, payload);

    ModeSettings keepBody;
    keepBody.mode = ResponseMode::Redirect;
    // A 307 asks for the same method and body again, unlike a 302, which clients commonly follow
    // with a GET.
    keepBody.redirectStatus = 307;
    keepBody.target = "/upload/final";
    keepBody.times = 1;
    server_->setMode("/upload", keepBody);

    auto recorder = std::make_shared<Recorder>();
    // The first send has read the original stream to its end, so the repeat needs a new one that
    // starts at the beginning of the file.
    recorder->onNeedStream = [&](const URLRequest&) { return InputStream::inputStreamWithFileAtPath(path.string()); };
    URLRequest request = requestFor(server_.url("/upload"));
    request.setHTTPMethod("POST");
    request.setValue_forHTTPHeaderField("application/octet-stream", "Content-Type");
    request.setHTTPBodyStream(InputStream::inputStreamWithFileAtPath(path.string()));
    auto connection = URLConnection::connectionWithRequest_delegate(request, recorder);
    ASSERT_TRUE(recorder->waitOnMainLoop());
    EXPECT_FALSE(recorder->error);

    const auto log = server_->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].body, payload);
    EXPECT_EQ(log[1].path, "/upload/final");
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].body, payload);
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "stream"), recorder->events.end());
    // Progress covers both sends, ending at the whole body each time.
    ASSERT_FALSE(recorder->sent.empty());
    EXPECT_EQ(recorder->sent.back(), static_cast<std::int64_t>(payload.size()));
    // Two sends of 50000 bytes give deltas of 100000, while the last running total is 50000
    // because it starts again for the second send.
    EXPECT_EQ(recorder->sentDeltas, 2 * static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(recorder->expectedToWrite, static_cast<std::int64_t>(payload.size()));

    // Without a fresh stream the body cannot be sent again.
    server_->setMode("/upload", keepBody);
    // With no onNeedStream hook this recorder answers the request for a stream with null.
    auto refusing = std::make_shared<Recorder>();
    // The request still holds the stream used up by the first upload. It gets a fresh one, so that
    // the failure comes from the repeat and not from the first send.
    request.setHTTPBodyStream(InputStream::inputStreamWithFileAtPath(path.string()));
    auto second = URLConnection::connectionWithRequest_delegate(request, refusing);
    ASSERT_TRUE(refusing->waitOnMainLoop());
    ASSERT_TRUE(refusing->error);
    EXPECT_EQ(refusing->error->code, kURLErrorRequestBodyStreamExhausted);
}

TEST_F(URLConnectionAsyncTest, BlockStyleLoadsRunConcurrentlyAndAnswerOnTheirQueue) {
    ModeSettings delay;
    delay.mode = ResponseMode::Delay;
    delay.delayMs = 2000;
    std::atomic<int> answered{0};
    std::atomic<int> onMain{0};
    std::vector<std::shared_ptr<URLConnection>> connections;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/slow/" + std::to_string(i);
        server_->setContent(path, "{\"result\":{\"n\":" + std::to_string(i) + "}}");
        server_->setMode(path, delay);
        // The handler runs after this turn of the loop has ended, so it takes i by value; the
        // counters are shared by reference and outlive the wait below.
        connections.push_back(URLConnection::sendAsynchronousRequest_queue_completionHandler(
            requestFor(server_.url(path)), DispatchQueue::main(),
            [&, i](const std::optional<HTTPURLResponse>& response, const std::optional<Data>& data, const std::optional<Error>& error) {
                EXPECT_FALSE(error);
                EXPECT_EQ(response->statusCode(), 200);
                EXPECT_EQ(text(*data), "{\"result\":{\"n\":" + std::to_string(i) + "}}");
                // Counted before answered, so onMain is complete by the time answered reaches 4.
                if (platform::dispatch::isMainThread()) ++onMain;
                ++answered;
            }));
    }
    // All four are at the server at once: one after another, the fourth could only arrive once
    // the three before it had each waited their delay. Timed from the first's arrival by the
    // server's count, not by a fixed wait: a starved machine may be slow to send them, but not
    // by three delays only because they went at once.
    ASSERT_TRUE(server_->waitForRequestCount(1, snapora::testing::kHangLimit));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(server_->waitForRequestCount(4, snapora::testing::kHangLimit));
    // The limit is three delays of 2000 ms, or 6 s. Loads sent one after another would need at
    // least that long before the fourth could arrive.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count(), 3 * delay.delayMs / 1000.0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered == 4; }, snapora::testing::kHangLimit));
    EXPECT_EQ(onMain, 4);

    // A failure answers with the error and no data.
    server_->setMode("/hello", ResponseMode::Drop);
    std::optional<Error> failure;
    // Starts as true, so the check for false can pass only if the handler ran and was given no
    // data.
    bool hadData = true;
    auto failing = URLConnection::sendAsynchronousRequest_queue_completionHandler(
        requestFor(server_.url("/hello")), DispatchQueue::main(),
        [&](const std::optional<HTTPURLResponse>&, const std::optional<Data>& data, const std::optional<Error>& error) {
            failure = error;
            hadData = data.has_value();
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return failure.has_value(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(failure->code, kURLErrorNetworkConnectionLost);
    EXPECT_FALSE(hadData);
}

TEST_F(URLConnectionAsyncTest, DownloadsGoToATemporaryFileThatIsRemovedOnFailure) {
    const std::filesystem::path tmp = platform::foundation::Sandbox::current().tmp();
    std::optional<std::string> filePath;
    std::optional<Error> failure;
    bool answered = false;
    // Both downloads share this handler, and each answer overwrites path and error alike, so
    // nothing of the first remains to be mistaken for the second.
    auto handler = [&](const std::optional<HTTPURLResponse>&, const std::optional<std::string>& path, const std::optional<Error>& error) {
        filePath = path;
        failure = error;
        answered = true;
    };
    auto download = URLConnection::downloadToTemporaryFile(requestFor(server_.url("/large")), DispatchQueue::main(), handler);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, snapora::testing::kHangLimit));
    ASSERT_TRUE(filePath);
    EXPECT_FALSE(failure);
    EXPECT_EQ(std::filesystem::path(*filePath).parent_path(), tmp);
    EXPECT_TRUE(std::filesystem::path(*filePath).filename().string().starts_with("LoadingURL."));
    EXPECT_EQ(snapora::testing::readFile(*filePath), largeBody_);
    // A finished download stays on disk for the caller to remove. Removing it here also means that
    // the last check, for an empty folder, is about the failed download alone.
    std::filesystem::remove(*filePath);

    server_->setMode("/large", ResponseMode::ShortBody);
    // Without this the next wait would end at once on the first download's answer.
    answered = false;
    auto broken = URLConnection::downloadToTemporaryFile(requestFor(server_.url("/large")), DispatchQueue::main(), handler);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, snapora::testing::kHangLimit));
    EXPECT_FALSE(filePath);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, kURLErrorNetworkConnectionLost);
    // The partial file is already gone when the handler has reported the failure, so the caller
    // has nothing to clear up.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}
