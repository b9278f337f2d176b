/*
 * Checks a single SPXClientOperation from request to handler: the headers it puts on the wire, how
 * it decodes answers, which thread the handler runs on and how errors are built. Most network
 * tests go through send(), which queues an operation, waits for its result in a RequestRecorder
 * and keeps the operation in lastOperation_ so that its response can be examined. The remaining
 * tests call the operation or its static functions directly, without the queue. User-Agent and
 * error texts depend on the process-wide locale and device profile, so these are fixed before a
 * test and put back after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "net/RequestRecorder.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClientOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/net/URLError.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::dispatch::OperationQueue;
using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Locale;
using platform::foundation::URL;
using platform::foundation::Value;
using platform::net::URLRequest;
using snapora::testing::LogCapture;
using snapora::testing::RequestRecorder;
using snapora::testing::TestContentServer;
using snapora::tools::LoggedRequest;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spx_client_operation_test {

// A Japanese phone without SIM: the values the User-Agent is made of.
void useJapaneseLocale() {
    // The language ends up in the User-Agent as "ja-JP" and also selects the Japanese error texts
    // expected further down. Both overrides stay in force until TearDown clears them.
    Locale::setCurrentLocaleForTesting("ja_JP");
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
}

// Supplies the server, the queue and the fixed locale, and the send() helper that turns an
// asynchronous operation into a plain call with a result.
class SPXClientOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        useJapaneseLocale();
        // Comes after the locale is set, so that a User-Agent left from an earlier test is dropped
        // and the next one is built from the Japanese values.
        SPXClientOperation::resetUserAgentForTesting();
        queue_->setMaxConcurrentOperationCount(1);
        // The default answer; the redirect test reads the 1 under "a" to prove that it ended up
        // here.
        server_->setContent("/echo", "{\"result\":{\"a\":1}}");
    }
    void TearDown() override {
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    // Sends the request through an operation and waits for its one result.
    RequestRecorder::Result send(const URLRequest& request, bool runOnCurrentThread = true) {
        auto recorder = std::make_shared<RequestRecorder>();
        auto operation = SPXClientOperation::operationWithContext_priority({}, 0);
        operation->setRunOnCurrentThread(runOnCurrentThread);
        operation->setRequest(request);
        // The request, thread choice and handler are all set before the operation is queued,
        // because it may start as soon as it is added.
        operation->setHandler_selector(recorder, RequestRecorder::selector());
        queue_->addOperation(operation);
        // With runOnCurrentThread the handler runs on the operation's own thread, so this thread
        // can simply block. Otherwise the handler is queued for the main thread, which is this
        // one, so the main run loop has to be run here; blocking would keep the handler from ever
        // being called.
        const bool arrived = runOnCurrentThread
                                 ? recorder->waitForResults(1)
                                 : RunLoop::main().runUntil([&] { return !recorder->results().empty(); }, snapora::testing::kHangLimit);
        EXPECT_TRUE(arrived);
        EXPECT_TRUE(operation->waitUntilFinished(snapora::testing::kHangLimit));
        lastOperation_ = operation;
        // After a timeout the caller gets a result with neither value nor error. That could pass
        // for an undecodable answer, but the failed expectation on arrived has already marked the
        // test.
        return arrived ? recorder->results().front() : RequestRecorder::Result{};
    }

    // The path must form a valid URL with the server's address, since the optional is dereferenced
    // without a check.
    URLRequest requestFor(const std::string& path) { return URLRequest(*URL::URLWithString(server_.url(path))); }

    TestContentServer server_;
    std::shared_ptr<OperationQueue> queue_ = std::make_shared<OperationQueue>();
    std::shared_ptr<SPXClientOperation> lastOperation_;
};

// The six header settings every sent request carries.
void expectSystemHeaders(const LoggedRequest& logged) {
    // Content-Type is left to the callers, because it depends on the request.
    EXPECT_EQ(logged.header("User-Agent"), SPXClientOperation::userAgent());
    EXPECT_EQ(logged.header("Accept"), "application/json");
    EXPECT_EQ(logged.header("I"), "Request-Referer");
    EXPECT_EQ(logged.header("Accept-Encoding"), "gzip");
}

}  // namespace spx_client_operation_test
using namespace spx_client_operation_test;

// Without a carrier the country field reads "occ-NULL" instead of being left out.
TEST_F(SPXClientOperationTest, UserAgentNamesAppDeviceLocaleAndMissingCarrier) {
    EXPECT_EQ(SPXClientOperation::userAgent(),
              "iosapp.velmo/11.1.0 (iPhone; U; CPU iPhone OS 8_4 like Mac OS X; ja-JP; occ-NULL; \"iPhone 6\" )");
}

// Changes three profile fields and follows each into the text: "jp" becomes "occ-JP", "7.1.2"
// becomes "7_1_2", and the model "iPad4,1" becomes the name "iPad Air".
TEST_F(SPXClientOperationTest, UserAgentCarriesTheCarrierCountryInUpperCase) {
    auto profile = platform::foundation::DeviceProfile::current();
    profile.carrierCountry = "jp";
    profile.hardwareModel = "iPad4,1";
    profile.systemVersion = "7.1.2";
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    // The profile must be overridden first, so that anything SPXUtility works out again after the
    // reset comes from the new values.
    SPXUtility::resetForTesting();
    EXPECT_EQ(SPXClientOperation::userAgent(),
              "iosapp.velmo/11.1.0 (iPad; U; CPU iPhone OS 7_1_2 like Mac OS X; ja-JP; occ-JP; \"iPad Air\" )");
    // TearDown restores only the locale, so the profile is put back here. The check above is an
    // EXPECT for that reason: an ASSERT would leave the test early and skip this cleanup. The
    // User-Agent itself is dropped by the next SetUp.
    platform::foundation::DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
}

// Only the exact form type and the exact multipart type pass through unchanged. A missing type, or
// any other one tried here, goes out as application/json, even when just the charset or the
// boundary differs.
TEST_F(SPXClientOperationTest, SystemHeadersAndContentTypeRuleOnTheWire) {
    struct Row {
        const char* name;
        std::optional<std::string> given;
        std::string sent;
    } rows[] = {
        {"GET without Content-Type", std::nullopt, "application/json"},
        {"JSON with charset", "application/json; charset=UTF-8", "application/json"},
        {"exact form type", SPXClientOperation::kFormContentType, SPXClientOperation::kFormContentType},
        {"exact multipart type", SPXClientOperation::kMultipartContentType, SPXClientOperation::kMultipartContentType},
        {"multipart with another boundary", "multipart/form-data; boundary=other", "application/json"},
        {"plain text", "text/plain", "application/json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row uses the same path, so the log is emptied to leave exactly one request to
        // check.
        server_->clearLog();
        URLRequest request = requestFor("/echo");
        // The body is chosen by the type that should be sent, not by the one given. The row with
        // another boundary therefore gets "{}", because it goes out as JSON. rfind with position 0
        // can match only at the start, which makes it a prefix test. The row without a type stays
        // a plain GET with no body.
        if (row.given) {
            // A well-formed body for each type (the test server parses multipart bodies).
            const std::string body = row.sent.rfind("multipart", 0) == 0
                                         ? "------MARLOAPPIPHONE\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                                           "------MARLOAPPIPHONE--\r\n"
                                         : (row.sent.rfind("application/x-www", 0) == 0 ? "a=1" : "{}");
            request.setHTTPMethod("POST");
            request.setHTTPBody(Data(body.begin(), body.end()));
            request.setValue_forHTTPHeaderField(*row.given, "Content-Type");
        }
        const auto result = send(request);
        EXPECT_FALSE(result.error);
        const auto logged = server_->requestsForPath("/echo");
        ASSERT_EQ(logged.size(), 1u);
        expectSystemHeaders(logged[0]);
        EXPECT_EQ(logged[0].header("Content-Type"), row.sent);
    }
}

// The server logs both hops, so the second entry shows that the headers are still there on the
// request made for the redirect target.
TEST_F(SPXClientOperationTest, RedirectedRequestCarriesTheSameHeaders) {
    ModeSettings moved;
    moved.mode = ResponseMode::Redirect;
    moved.target = "/echo";
    server_->setMode("/old", moved);
    const auto result = send(requestFor("/old"));
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(result.value);
    EXPECT_EQ((*result.value)["result"]["a"].integerValue(), 1);

    const auto logged = server_->requests();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].path, "/old");
    EXPECT_EQ(logged[1].path, "/echo");
    for (const auto& request : logged) {
        SCOPED_TRACE(request.path);
        expectSystemHeaders(request);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
}

// Any complete HTTP answer counts as delivered, including 404 and 304, so no row expects an error.
// The handler gets the decoded JSON if there is some, and no value if the body is empty or cannot
// be parsed.
TEST_F(SPXClientOperationTest, EveryHTTPAnswerReachesTheHandlerDecodedOrAsNothing) {
    server_->setContent("/zipped", "{\"result\":{\"z\":2}}");
    server_->setMode("/zipped", ResponseMode::Gzip);
    server_->setMode("/gone", ResponseMode::NotFoundJSON);
    server_->setMode("/page", ResponseMode::HTMLBody);
    server_->setMode("/list", ResponseMode::ArrayBody);
    server_->setContent("/cut", "{\"result\":{\"a\":");
    server_->setContent("/long", "{\"result\":{\"a\":1}}");
    server_->setMode("/long", ResponseMode::LongBody);
    server_->setETag("/tagged", "\"v1\"");
    server_->setContent("/tagged", "{\"result\":{}}");

    URLRequest conditional = requestFor("/tagged");
    // Matches the tag set for the path above, which makes the server answer 304 with nothing to
    // decode.
    conditional.setValue_forHTTPHeaderField("\"v1\"", "If-None-Match");
    struct Row {
        const char* name;
        URLRequest request;
        int status;
        // What the handler receives: nothing, or a value that passes the check.
        std::function<bool(const Value&)> check;
    } rows[] = {
        {"gzip is undone", requestFor("/zipped"), 200, [](const Value& v) { return v["result"]["z"].integerValue() == 2; }},
        {"404 with JSON", requestFor("/gone"), 404,
         [](const Value& v) { return v["error"]["code"].stringValue() == "SectionNotFound"; }},
        {"array", requestFor("/list"), 200, [](const Value& v) { return v.isArray(); }},
        {"HTML page", requestFor("/page"), 200, nullptr},
        {"malformed JSON", requestFor("/cut"), 200, nullptr},
        {"body longer than announced (cut at the announced length)", requestFor("/long"), 200, nullptr},
        {"empty 304", conditional, 304, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = send(row.request);
        EXPECT_FALSE(result.error);
        // An empty check converts to false, so this tests both directions: rows without a check
        // must deliver no value, and rows with one must deliver it.
        EXPECT_EQ(result.value.has_value(), static_cast<bool>(row.check));
        if (row.check && result.value) { EXPECT_TRUE(row.check(*result.value)) << result.value->description(); }
        // The handler is not told the status, so it is read from the operation that send() kept.
        ASSERT_TRUE(lastOperation_->response());
        EXPECT_EQ(lastOperation_->response()->statusCode(), row.status);
    }
}

// Unlike a 404 or bad JSON, a transfer that does not complete must give the handler an error and
// no value.
TEST_F(SPXClientOperationTest, BrokenTransfersReachTheHandlerAsErrors) {
    server_->setMode("/dropped", ResponseMode::Drop);
    server_->setMode("/short", ResponseMode::ShortBody);
    server_->setContent("/short", "{\"result\":{\"a\":1}}");
    // Only the mode is set, so this redirect names no target, unlike the one in the redirect test.
    // It has to end in an error rather than go on.
    server_->setMode("/loop", ModeSettings{ResponseMode::Redirect});
    for (const char* path : {"/dropped", "/short", "/loop"}) {
        SCOPED_TRACE(path);
        const auto result = send(requestFor(path));
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, platform::foundation::kURLErrorDomain);
        EXPECT_FALSE(result.value);
    }
}

// The second argument of send() also decides how it waits, so each case is checked with the wait
// that suits it.
TEST_F(SPXClientOperationTest, HandlerRunsOnTheMainQueueUnlessTheCurrentThreadIsAsked) {
    EXPECT_FALSE(send(requestFor("/echo"), true).onMainThread);
    const auto onMain = send(requestFor("/echo"), false);
    EXPECT_TRUE(onMain.onMainThread);
    EXPECT_TRUE(onMain.value);
}

// Needs neither queue nor server. A key such as "storeId" is simply stored, while "retryCount"
// reaches the operation's own property. An unknown key reads as empty, and setting nothing removes
// the stored value.
TEST_F(SPXClientOperationTest, KeepsValuesForTheHandlerUnderOtherKeys) {
    SPXClientOperation operation;
    operation.setValue_forKey(Value(5), "storeId");
    operation.setValue_forKey(Value(3), "retryCount");
    EXPECT_EQ(operation.valueForKey("storeId"), Value(5));
    EXPECT_EQ(operation.retryCount(), 3);
    EXPECT_FALSE(operation.valueForKey("sectionId"));
    operation.setValue_forKey(std::nullopt, "storeId");
    EXPECT_FALSE(operation.valueForKey("storeId"));
}

TEST_F(SPXClientOperationTest, BodyFileGoesWithTheOperation) {
    const auto path = snapora::testing::makeTempDir("body") / "upload.json";
    snapora::testing::writeFile(path, "{}");
    {
        auto operation = std::make_shared<SPXClientOperation>();
        operation->setPostBodyFilePath(path.string());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A nonzero integer code makes a service error with that code. Its description is the message, or
// the description if the message is empty, or else a localized text ending in the code, such as
// "[9]". An answer that is not a dictionary, or whose code is text like "7", falls back to a URL
// error with code 500, and code 0 gives no error at all.
TEST_F(SPXClientOperationTest, ErrorBodiesAreReadAsTheOlderServiceErrors) {
    const auto body = [](const char* text) { return std::optional<Data>(Data(text, text + std::strlen(text))); };
    struct Row {
        const char* name;
        Value answer;
        std::optional<std::int64_t> code;
        std::string domain;
        std::string description;
        std::string reason;
    } rows[] = {
        {"code 0 is no error", Value(Dictionary{{"code", 0}}), std::nullopt, "", "", ""},
        {"message and description", Value(Dictionary{{"code", 7}, {"message", "m"}, {"description", "d"}}), 7,
         "MRClientASVCErrorDomain", "m", "d"},
        {"description only", Value(Dictionary{{"code", 7}, {"message", ""}, {"description", "d"}}), 7,
         "MRClientASVCErrorDomain", "d", "d"},
        // The texts come from the Japanese table: the fixture's phone is Japanese.
        {"neither", Value(Dictionary{{"code", 9}}), 9, "MRClientASVCErrorDomain", "サーバーで不明なエラーが発生しました [9]",
         "サーバーで不明なエラーが発生しました [9]"},
        {"code as text", Value(Dictionary{{"code", "7"}}), 500, platform::foundation::kURLErrorDomain, "", ""},
        {"not a dictionary", Value(platform::foundation::Array{}), 500, platform::foundation::kURLErrorDomain, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, because two rows expect the same log line and the first one's
        // must not satisfy the second.
        LogCapture log;
        const auto error = SPXClientOperation::errorFromResult_data(row.answer, body("raw-body"));
        ASSERT_EQ(error.has_value(), row.code.has_value());
        if (!error) continue;
        EXPECT_EQ(error->code, *row.code);
        EXPECT_EQ(error->domain, row.domain);
        // The fallback is recognised by its log line with the raw body, so the row's empty
        // description and reason are not compared.
        if (row.domain == platform::foundation::kURLErrorDomain) {
            EXPECT_TRUE(log.contains("UNKNOWN SERVER ERROR: raw-body"));
            continue;
        }
        EXPECT_EQ(error->userInfo.at(platform::foundation::kLocalizedDescriptionKey).stringValue(), row.description);
        EXPECT_EQ(error->userInfo.at(platform::foundation::kLocalizedFailureReasonErrorKey).stringValue(), row.reason);
    }
}

// A status that counts as a failure becomes the error's code, as 503 does here, and is written to
// the log as well.
TEST_F(SPXClientOperationTest, StatusErrorsLeave200And304Alone) {
    LogCapture log;
    EXPECT_FALSE(SPXClientOperation::errorWithHTTPStatusCode_result_data(200, std::nullopt, std::nullopt));
    EXPECT_FALSE(SPXClientOperation::errorWithHTTPStatusCode_result_data(304, std::nullopt, std::nullopt));
    const auto error = SPXClientOperation::errorWithHTTPStatusCode_result_data(503, std::nullopt, std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, platform::foundation::kURLErrorDomain);
    EXPECT_EQ(error->code, 503);
    // The Japanese table's texts: the fixture's phone is Japanese.
    EXPECT_EQ(error->localizedDescription(), "一時的なエラーが発生しました。しばらくしてからもう一度お試しください。");
    EXPECT_TRUE(log.contains("errorWithHTTPStatusCode:503"));

    // Built without looking at any answer: it has its own domain, and its text carries the status
    // in round brackets, unlike the square ones used for service codes.
    const Error unknown = SPXClientOperation::unknownErrorWithHTTPStatusCode(502);
    EXPECT_EQ(unknown.domain, "MRClientHTTPErrorDomain");
    EXPECT_EQ(unknown.localizedDescription(), "サーバーで不明なエラーが発生しました (502)");
}
