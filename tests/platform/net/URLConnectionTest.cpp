/*
 * Runs the synchronous URL loader against real servers on the loopback address and checks the
 * body, response fields and error codes that come back. The fixture starts an HTTP server on its
 * own thread for each test. Its handlers share atomics with the test: stopping_ tells long-running
 * handlers to finish, while endlessSent_ and endlessRunning_ show how far the server got. Where
 * the fixture is not enough, a test builds its own peer: a bare listening socket, or an HTTPS
 * server with a freshly made certificate. Two tests need no server and check the mapping of curl
 * failures and the rules for header fields.
 */
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLLoader.h"
#include "support/TestSupport.h"

using namespace platform::net;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::URL;

namespace {

// "compressed text " twenty times, gzip-compressed.
const unsigned char kGzipBody[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x4b, 0xce, 0xcf, 0x2d,
                                   0x28, 0x4a, 0x2d, 0x2e, 0x4e, 0x4d, 0x51, 0x28, 0x49, 0xad, 0x28, 0x51, 0x48, 0x1e,
                                   0xe5, 0x93, 0xc4, 0x07, 0x00, 0xd6, 0x24, 0x13, 0xfd, 0x40, 0x01, 0x00, 0x00};

// Built from the iterator range and not from a C string, so a body that holds a zero byte keeps
// its full length in comparisons.
std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

// A small HTTP server on 127.0.0.1 and a free port, started for each test and stopped after it.
class URLConnectionTest : public ::testing::Test {
protected:
    // The routes are registered first, then the port is bound, then the listening thread starts,
    // so no request can meet a half-filled route table. The last loop waits until the server runs:
    // both the first request and an early stop() need a running server.
    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Served-By", "test");
            // The charset is quoted and in capitals so that the check for "utf-8" covers removing
            // the quotes as well as changing the case.
            res.set_content("hello", "text/plain; charset=\"UTF-8\"");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Redirects to itself, so a client that follows it ends only through its own limit on
        // redirects.
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/gzip", [](const httplib::Request& req, httplib::Response& res) {
            // A client that did not offer gzip gets 406 and no body. The test's request sets no
            // Accept-Encoding itself, so a decoded body also proves that the loader made the
            // offer.
            if (req.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) {
                res.status = 406;
                return;
            }
            res.set_header("Content-Encoding", "gzip");
            // The size is passed explicitly because the gzip bytes contain zeros, the first at
            // offset 3, where a C string would end.
            res.set_content(std::string(reinterpret_cast<const char*>(kGzipBody), sizeof kGzipBody), "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The answer packs what the server saw into one line: method, X-Token, body, then a
            // bar and X-Injected. An absent field reads as an empty string, so nothing after the
            // bar means that no X-Injected field arrived.
            res.set_content(req.method + " " + req.get_header_value("X-Token") + " " + req.body + "|" +
                                req.get_header_value("X-Injected"),
                            "application/octet-stream");
        });
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called again with the offset reached so far: at 0 it writes four
            // bytes, at 4 it ends the answer.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) sink.write("part", 4);
                else sink.done();
                return true;
            });
        });
        server_.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            // Announces 100 bytes, sends 10, then drops the connection.
            res.set_content_provider(100, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("0123456789", 10);
                // Returning false cancels the transfer, so the connection closes with 90 of the
                // announced bytes still owed.
                return false;
            });
        });
        // Sends without a length until the client goes (or kEndlessBound bytes, so a client that
        // never stops cannot keep the test running).
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // Counted up here and down in the release callback at the end of this handler, which
            // httplib runs whether the transfer succeeded or broke off. Zero therefore means that
            // no endless answer is in progress.
            ++endlessRunning_;
            res.set_content_provider(
                "application/octet-stream",
                [this](size_t offset, httplib::DataSink& sink) {
                    static const std::string block(64 * 1024, 'x');
                    // The offset counts the bytes already handed over before this call, so the
                    // stored value trails the true total by at most one block of 64 KiB. It is
                    // stored and not added up, so a new answer starts again from 0.
                    endlessSent_ = offset;
                    if (offset >= kEndlessBound || stopping_) {
                        sink.done();
                        return true;
                    }
                    // A failed write gives false, which ends the answer. This is how the handler
                    // learns that the client has gone.
                    return sink.write(block.data(), block.size());
                },
                [this](bool) { --endlessRunning_; });
        });
        // Announces more than the client takes.
        server_.Get("/announced", [](const httplib::Request&, httplib::Response& res) {
            // 200 MiB is exactly 3200 blocks of 64 KiB, so writing whole blocks adds up to the
            // announced length and the provider can ignore its offset and length arguments.
            res.set_content_provider(200u << 20, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
                static const std::string block(64 * 1024, 'y');
                return sink.write(block.data(), block.size());
            });
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waits up to 100 times 30 ms, about 3 s, but looks at stopping_ between the naps, so
            // stopping the server is held up by little more than one nap.
            for (int i = 0; i < 100 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            res.set_content("late", "text/plain");
        });
        // A byte every 50 ms, without a length: never silent, never done (it stops by itself
        // after kTrickleBound, so a client without a deadline cannot keep the test running).
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            // The end time is fixed when the request arrives and captured by value, because the
            // provider runs after this handler has returned and its locals are gone.
            const auto until = std::chrono::steady_clock::now() + kTrickleBound;
            res.set_chunked_content_provider("text/plain", [this, until](size_t, httplib::DataSink& sink) {
                if (stopping_ || std::chrono::steady_clock::now() >= until) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write("x", 1);
            });
        });
        // A client the machine keeps from reading for a while must not see its answer cut short
        // (an answer without a length would then end as if complete): the server's write wait
        // only bounds a client that hangs.
        server_.set_write_timeout(120);
        // The system picks the free port, and port_ is set before the thread starts, so a test can
        // build its URLs without further synchronisation.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override {
        // The flag must be set before the server is stopped: the slow, endless and trickle
        // handlers poll it, and the join waits for handlers that are still running. thread_ must
        // be joinable here, also after a test that stopped the server itself.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    // The result of parsing is dereferenced unchecked, so the path must start with a slash and
    // give a valid URL.
    URLRequest request(const std::string& path) const {
        return URLRequest(*URL::URLWithString("http://127.0.0.1:" + std::to_string(port_) + path));
    }

    static constexpr std::size_t kEndlessBound = 256u << 20;
    static constexpr std::chrono::seconds kTrickleBound{30};
    std::atomic<std::size_t> endlessSent_{0};
    // Endless answers the server is still sending (it notices a client that went only when a write fails).
    std::atomic<int> endlessRunning_{0};
    httplib::Server server_;
    std::thread thread_;
    // Atomic because the test thread sets it while the server's worker threads read it.
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

}  // namespace

TEST_F(URLConnectionTest, LoadAnswersBodyStatusAndHeaders) {
    HTTPURLResponse response;
    Error error;
    URLRequest plain = request("/hello");
    plain.setValue_forHTTPHeaderField("identity", "Accept-Encoding");  // the request's own field wins
    const auto data = URLConnection::sendSynchronousRequest(plain, &response, &error);
    ASSERT_TRUE(data) << error.localizedDescription();
    EXPECT_EQ(text(*data), "hello");
    EXPECT_EQ(response.statusCode(), 200);
    // The body is five bytes and arrives uncompressed, so the announced length stands. A decoded
    // answer gives -1 instead, as the gzip case below shows.
    EXPECT_EQ(response.expectedContentLength(), 5);
    EXPECT_EQ(response.valueForHTTPHeaderField("x-served-by"), "test");
    // The one Content-Type header is split in two: the type without its parameter here, the
    // charset in textEncodingName.
    EXPECT_EQ(response.MIMEType(), "text/plain");
    EXPECT_EQ(response.textEncodingName(), "utf-8");
    EXPECT_EQ(response.URL()->path(), "/hello");
}

TEST_F(URLConnectionTest, RedirectsAreFollowedAndGzipIsDecoded) {
    HTTPURLResponse response;
    // Passes null for the error, which the loader must accept from callers that want no details.
    auto data = URLConnection::sendSynchronousRequest(request("/redirect"), &response, nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(text(*data), "hello");
    EXPECT_EQ(response.statusCode(), 200);
    // The response describes the last answer in the chain, so its URL is the target of the
    // redirect and not the address that was asked for.
    EXPECT_EQ(response.URL()->path(), "/hello");

    data = URLConnection::sendSynchronousRequest(request("/gzip"), &response, nullptr);
    ASSERT_TRUE(data);
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "compressed text ";
    EXPECT_EQ(text(*data), expected);
    EXPECT_EQ(response.expectedContentLength(), -1);  // the decoded length was never announced

    Error error;
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(request("/loop"), &response, &error));
    EXPECT_EQ(error.code, kURLErrorHTTPTooManyRedirects);
}

TEST_F(URLConnectionTest, HTTPErrorStatusesAreAnswersNotFailures) {
    HTTPURLResponse response;
    // Starts out with a code that stands for no load, so any write to the error during a completed
    // load would show.
    Error error(platform::foundation::kCocoaErrorDomain, 42);
    const auto data = URLConnection::sendSynchronousRequest(request("/missing"), &response, &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(text(*data), "missing");
    EXPECT_EQ(response.statusCode(), 404);
    EXPECT_EQ(error.code, 42);  // untouched on a completed load
}

TEST_F(URLConnectionTest, RequestCarriesMethodHeadersAndBody) {
    URLRequest post = request("/echo");
    post.setHTTPMethod("POST");
    post.setValue_forHTTPHeaderField("abc", "X-Token");
    // The line break inside the value would begin a new header line if it went out unchanged. The
    // server would then see X-Injected and the echoed line would end in "|1" and not in "|".
    post.setValue_forHTTPHeaderField("bad\r\nX-Injected: 1", "X-Other");  // never sent as is
    const std::string body = "a=1&b=2";
    post.setHTTPBody(Data(body.begin(), body.end()));
    const auto data = URLConnection::sendSynchronousRequest(post, nullptr, nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(text(*data), "POST abc a=1&b=2|");

    HTTPURLResponse response;
    ASSERT_TRUE(URLConnection::sendSynchronousRequest(request("/chunked"), &response, nullptr));
    // A chunked answer carries no Content-Length, so the length stays unknown even though the
    // whole body was loaded.
    EXPECT_EQ(response.expectedContentLength(), -1);
}

TEST_F(URLConnectionTest, FailuresAnswerThePhonesErrorCodes) {
    HTTPURLResponse response;
    Error error;

    URLRequest slow = request("/slow");
    slow.setTimeoutInterval(0.3);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(slow, &response, &error));
    EXPECT_EQ(error.domain, "NSURLErrorDomain");
    EXPECT_EQ(error.code, kURLErrorTimedOut);
    // The handler needs about 3 s to answer, so ending within 2.5 s shows that the 0.3 s timeout
    // cut the wait short and not that the answer came.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));

    // Ten of the hundred bytes did arrive, yet the load must fail: a body shorter than announced
    // is not passed on as if it were whole.
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(request("/short"), &response, &error));
    EXPECT_EQ(error.code, kURLErrorNetworkConnectionLost);

    EXPECT_FALSE(URLConnection::sendSynchronousRequest(URLRequest(*URL::URLWithString("ftp://127.0.0.1/x")), &response, &error));
    EXPECT_EQ(error.code, kURLErrorUnsupportedURL);
    EXPECT_EQ(error.userInfo[kURLErrorFailingURLStringErrorKey].stringValue(), "ftp://127.0.0.1/x");

    URLRequest cacheOnly = request("/hello");
    // The server is still up and would answer this path, so the failure can only come from the
    // cache policy.
    cacheOnly.setCachePolicy(URLRequestCachePolicy::ReturnCacheDataDontLoad);
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(cacheOnly, &response, &error));
    EXPECT_EQ(error.code, kURLErrorResourceUnavailable);

    // Nothing listens on the port once the server is gone.
    const URLRequest refused = request("/hello");
    stopping_ = true;
    server_.stop();
    thread_.join();
    // TearDown joins thread_ once more, and joining a thread that was already joined throws. An
    // empty thread takes its place to keep it joinable.
    thread_ = std::thread([] {});
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(refused, &response, &error));
    EXPECT_EQ(error.code, kURLErrorCannotConnectToHost);
    // The same response object went through the loads above. A status of 0 shows that a load
    // without an answer leaves nothing of an earlier one behind.
    EXPECT_EQ(response.statusCode(), 0);
}

// An answer without a length that keeps coming stops at the request's maximum with a clear
// error, whatever the server would still send; one announcing too much is refused before its body.
TEST_F(URLConnectionTest, AnswersPastTheRequestsMaximumFailInsteadOfFillingMemory) {
    HTTPURLResponse response;
    Error error;
    struct Row {
        const char* path;
        std::uint64_t maximum;
    } rows[] = {{"/endless", 1u << 20}, {"/endless", URLRequest::kDefaultMaximumResponseBytes}, {"/announced", 1u << 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " at " + std::to_string(row.maximum));
        URLRequest capped = request(row.path);
        // The default row leaves the setter out, so the next check sees the maximum that a fresh
        // request starts with.
        if (row.maximum != URLRequest::kDefaultMaximumResponseBytes) capped.setMaximumResponseBytes(row.maximum);
        EXPECT_EQ(capped.maximumResponseBytes(), row.maximum);
        endlessSent_ = 0;
        EXPECT_FALSE(URLConnection::sendSynchronousRequest(capped, &response, &error));
        EXPECT_EQ(error.code, kURLErrorDataLengthExceedsMaximum);
        EXPECT_NE(error.localizedDescription().find("larger than"), std::string::npos) << error.localizedDescription();
        // The server stops once the client has gone: far short of what it would send. Its
        // count is read once it has stopped, and before the next row resets it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The /announced handler does not touch this counter, so its row normally passes straight
        // through the loop.
        while (endlessRunning_.load() > 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(endlessRunning_.load(), 0) << "the server still sends after the client went";
        // The 32 MiB on top allow for data that the server had already passed to the system, such
        // as filled socket buffers, when the client stopped reading. In the 1 MiB row the limit is
        // thus 33 MiB, against the 256 MiB that the handler would send.
        EXPECT_LT(endlessSent_.load(), row.maximum + (32u << 20));
    }
    // Within the maximum the same kind of answer loads whole.
    URLRequest roomy = request("/chunked");
    // Four is the exact length of "part", so this also pins the edge: an answer that just reaches
    // the maximum is still accepted.
    roomy.setMaximumResponseBytes(4);
    EXPECT_EQ(text(*URLConnection::sendSynchronousRequest(roomy, &response, &error)), "part");
}

// A server that trickles a byte at a time, or one that takes the connection and never answers,
// holds a load no longer than its deadline, however short its silences are.
TEST_F(URLConnectionTest, ALoadEndsAtItsDeadlineHoweverSlowlyTheServerSends) {
    // A socket that listens but never accepts: the system takes the connection and no answer comes.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    // The braces zero the structure, so the port is 0 and bind lets the system choose one.
    // getsockname then writes the chosen port back into the same structure, in network byte order,
    // hence the ntohs below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silentURL = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/list.json";

    // Stays in force for the loads that follow until it is cleared after the loop.
    URLLoader::setDeadlineForTesting(0.5);
    // The trickle leaves gaps of about 50 ms and the silent socket sends nothing at all. Against
    // both, the deadline of 0.5 s passes long before the timeout of 20 s could.
    for (const std::string& url : {request("/trickle").URL().absoluteString(), silentURL}) {
        SCOPED_TRACE(url);
        URLRequest slow(*URL::URLWithString(url));
        slow.setTimeoutInterval(20);  // silences are short: only the deadline can end these
        HTTPURLResponse response;
        Error error;
        EXPECT_FALSE(URLConnection::sendSynchronousRequest(slow, &response, &error));
        // Running into the deadline gives the same code as a silence that lasts too long, so
        // callers have one case to handle.
        EXPECT_EQ(error.code, kURLErrorTimedOut);
    }
    // Clears the override, so it does not reach later tests and the checks below run without it.
    URLLoader::setDeadlineForTesting(std::nullopt);
    ::close(silent);

    // The deadline fits what the answer may hold: lists soonest, packs last.
    URLRequest fitted = request("/hello");
    // The same request is used throughout and only its maximum changes, so the maximum alone must
    // select the deadline.
    EXPECT_EQ(URLLoader::deadlineForRequest(fitted), URLLoader::kDefaultDeadline);
    fitted.setMaximumResponseBytes(URLRequest::kMaximumJSONResponseBytes);
    EXPECT_EQ(URLLoader::deadlineForRequest(fitted), URLLoader::kJSONDeadline);
    fitted.setMaximumResponseBytes(URLRequest::kMaximumImageResponseBytes);
    EXPECT_EQ(URLLoader::deadlineForRequest(fitted), URLLoader::kImageDeadline);
    fitted.setMaximumResponseBytes(URLRequest::kMaximumPackageResponseBytes);
    EXPECT_EQ(URLLoader::deadlineForRequest(fitted), URLLoader::kPackageDeadline);
    EXPECT_LT(URLLoader::kJSONDeadline, URLLoader::kPackageDeadline);
}

TEST(URLConnectionErrorTest, TransferFailuresMapToThePhonesCodes) {
    struct Row {
        CURLcode curl;
        // Matters for the two CURLE_COULDNT_CONNECT rows: curl reports one code for both, and the
        // system's error number separates a refused port (ECONNREFUSED) from a missing network
        // (ENETUNREACH).
        long systemErrno;
        int expected;
    };
    const Row rows[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, kURLErrorTimedOut},
        {CURLE_COULDNT_RESOLVE_HOST, 0, kURLErrorCannotFindHost},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, kURLErrorCannotConnectToHost},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, kURLErrorNotConnectedToInternet},
        {CURLE_RECV_ERROR, 0, kURLErrorNetworkConnectionLost},
        {CURLE_GOT_NOTHING, 0, kURLErrorNetworkConnectionLost},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, kURLErrorUnsupportedURL},
        {CURLE_PEER_FAILED_VERIFICATION, 0, kURLErrorServerCertificateUntrusted},
        {CURLE_SSL_CONNECT_ERROR, 0, kURLErrorSecureConnectionFailed},
        {CURLE_OUT_OF_MEMORY, 0, kURLErrorUnknown},
    };
    for (const auto& row : rows) {
        const Error error = URLConnection::errorForTransferFailureForTesting(row.curl, row.systemErrno, "http://x/");
        EXPECT_EQ(error.code, row.expected) << curl_easy_strerror(row.curl);
        EXPECT_EQ(error.domain, "NSURLErrorDomain");
        EXPECT_FALSE(error.localizedDescription().empty());
    }
}

TEST(URLRequestTest, HeaderFieldsIgnoreCase) {
    URLRequest request(*URL::URLWithString("http://h/"));
    EXPECT_EQ(request.HTTPMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    request.setValue_forHTTPHeaderField("a", "Accept");
    request.setValue_forHTTPHeaderField("b", "accept");
    // Setting "accept" replaced the "a" stored under "Accept", while adding appends after a comma.
    // The result is one field holding "b,c".
    request.addValue_forHTTPHeaderField("c", "ACCEPT");
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 1u);
    EXPECT_EQ(request.valueForHTTPHeaderField("Accept"), "b,c");
    // An empty value removes the field, so the lookup finds nothing and does not return an empty
    // string.
    request.setValue_forHTTPHeaderField("", "Accept");
    EXPECT_FALSE(request.valueForHTTPHeaderField("accept"));
}

namespace {

// A self-signed certificate for 127.0.0.1, valid from yesterday to tomorrow (made here rather
// than kept as a file, so it never expires and never depends on the machine's clock).
bool writeSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate) return false;
    // The version field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Both times are offsets in seconds from now, and 86400 is one day.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Subject and issuer are the same name, which makes the certificate its own issuer. That is
    // why it can later serve as the whole CA bundle.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // An address in the URL is matched against the IP entry of the alternative names. "localhost"
    // is not listed, and the host name check further down depends on that. CA:TRUE lets the
    // certificate act as the authority that vouches for itself.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // X509_add_ext stores a copy, so the extension made here still has to be freed. The -1
        // appends it after the others.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields and extensions set above. A
    // change after this point would make it invalid.
    X509_sign(certificate, key, EVP_sha256());
    FILE* certificateFile = std::fopen(certificatePath.c_str(), "w");
    FILE* keyFile = std::fopen(keyPath.c_str(), "w");
    // The conditions are tested in order, so nothing is written unless both files opened. The key
    // is written without a cipher, so the server can read it without a password.
    const bool written = certificateFile && keyFile && PEM_write_X509(certificateFile, certificate) &&
                         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (certificateFile) std::fclose(certificateFile);
    if (keyFile) std::fclose(keyFile);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return written;
}

}  // namespace

TEST(URLConnectionHTTPSTest, CertificatesAndHostNamesAreAlwaysChecked) {
    const auto folder = snapora::testing::makeTempDir("tls");
    const std::string certificate = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    ASSERT_TRUE(writeSelfSignedCertificate(certificate, key));
    httplib::SSLServer server(certificate.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The host is a parameter because the certificate check depends on the name used. Both names
    // lead to the same server and port.
    const auto load = [&](const std::string& host, Error& error) {
        const URLRequest request(*URL::URLWithString("https://" + host + ":" + std::to_string(port) + "/secure"));
        return URLConnection::sendSynchronousRequest(request, nullptr, &error);
    };
    Error error;
    EXPECT_FALSE(load("127.0.0.1", error));  // not signed by an authority this machine trusts
    EXPECT_EQ(error.code, kURLErrorServerCertificateUntrusted);

    // The variable is set before the reset, so configuration read from here on finds the new
    // bundle. The server and its certificate stay the same, so only the trust differs from the
    // load that failed.
    setenv("SNAPORA_CA_BUNDLE", certificate.c_str(), 1);
    platform::net::ServerConfiguration::resetForTesting();
    const auto data = load("127.0.0.1", error);
    ASSERT_TRUE(data) << error.localizedDescription();
    EXPECT_EQ(text(*data), "secure");
    // The signature now passes and only the name check can fail. It gives the same code as an
    // unknown authority.
    EXPECT_FALSE(load("localhost", error));  // trusted, but not for this name
    EXPECT_EQ(error.code, kURLErrorServerCertificateUntrusted);
    // Undone in the same order, variable first and then the reset, so later tests in this process
    // do not go on trusting the test certificate.
    unsetenv("SNAPORA_CA_BUNDLE");
    platform::net::ServerConfiguration::resetForTesting();

    server.stop();
    thread.join();
}
