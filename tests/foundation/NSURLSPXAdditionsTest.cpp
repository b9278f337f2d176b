/*
 * Checks the URL helpers in two parts. The first works on text alone: queries split into pairs,
 * messenger callbacks recognised, image keys, and URLs built or normalized. The second downloads
 * from an HTTP server that each test starts inside its own process, with one path for each kind of
 * good or bad answer. The handlers count requests in a shared counter, which shows how often a
 * download was tried.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <limits>
#include <thread>

#include "foundation/NSURLSPXAdditions.h"

using namespace NSURLSPXAdditions;

namespace nsurlspx_additions_test {

// Dereferences the result at once, so the text must form a URL.
URL url(const std::string& text) { return *URL::URLWithString(text); }

}  // namespace nsurlspx_additions_test
using namespace nsurlspx_additions_test;

TEST(NSURLSPXAdditionsTest, QueryBecomesKeyValueTextsAsWritten) {
    struct Row {
        const char* note;
        const char* url;
        QueryParameters expected;
    };
    const Row rows[] = {
        {"last occurrence wins", "snapora://open?a=1&b=2&a=3", {{"a", "3"}, {"b", "2"}}},
        {"bare flags and empty pieces are skipped", "snapora://open?flag&&x=1&", {{"x", "1"}}},
        {"escapes stay escaped, plus stays plus", "snapora://open?t=a%20b+c", {{"t", "a%20b+c"}}},
        {"parts after a second '=' are dropped", "snapora://open?x=y=z", {{"x", "y"}}},
        {"empty query", "snapora://open?", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(paramDict(url(row.url)), row.expected);
    }
    // Without a "?" there is no answer at all, whereas "?" with nothing after it gives an empty
    // map.
    EXPECT_FALSE(paramDict(url("snapora://open")));
}

TEST(NSURLSPXAdditionsTest, MessengerCallAndImageKeys) {
    // The word may stand anywhere in the query, inside a longer value here and as a key in the
    // next line. Case matters, and the path is not searched.
    EXPECT_TRUE(isCalledFromVomo(url("snapora://open?from=myvomocallbackapp")));
    EXPECT_TRUE(isCalledFromVomo(url("snapora://open?vomocallback=1")));
    EXPECT_FALSE(isCalledFromVomo(url("snapora://open?from=VomoCallback")));
    EXPECT_FALSE(isCalledFromVomo(url("snapora://vomocallback/path")));

    EXPECT_EQ(SPXRemoteImageKey(url("http://cdn/a.png?v=1"), "Stamp"), "Stamp/http://cdn/a.png?v=1");
    // The prefix is part of the key, so one address used for two purposes gives two different
    // keys.
    EXPECT_NE(SPXRemoteImageKey(url("http://cdn/a.png"), "Stamp"), SPXRemoteImageKey(url("http://cdn/a.png"), "Frame"));
}

TEST(NSURLSPXAdditionsTest, URLsFromOptionalAndUnescapedTexts) {
    EXPECT_FALSE(URLWithStringOrNil(std::nullopt));
    EXPECT_FALSE(URLWithStringOrNil(""));
    EXPECT_EQ(URLWithStringOrNil("http://h/x")->absoluteString(), "http://h/x");
    // Only what a URL cannot hold is escaped here. The call in the next line also escapes the
    // colon and the slashes, so its result no longer has a scheme.
    EXPECT_EQ(URLWithUnescapedString("http://h/a b")->absoluteString(), "http://h/a%20b");
    EXPECT_EQ(URLWithStringIfNotNil("http://h/a b")->absoluteString(), "http%3A%2F%2Fh%2Fa%20b");
    EXPECT_FALSE(URLWithStringIfNotNil(""));
}

TEST(NSURLSPXAdditionsTest, NormalizedStringDropsSchemeAndResolvesDotSegments) {
    struct Row {
        const char* note;
        const char* url;
        const char* expected;
    };
    // In "/a/./b/../c/" the single dot goes, ".." takes "b" with it, and "/a/c/" is left behind
    // the host. Only the path is treated so; the query keeps its dots.
    const Row rows[] = {
        {"scheme and :// dropped", "http://www.example.com/a/b.png", "www.example.com/a/b.png"},
        {"port, query and fragment kept", "https://h:8080/p?q=1#top", "h:8080/p?q=1#top"},
        {"dot segments resolved", "http://h/a/./b/../c/", "h/a/c/"},
        {"a .. above the root dropped", "http://h/../x", "h/x"},
        {"dots in the query stay", "http://h/a?next=../b", "h/a?next=../b"},
        {"host only", "http://h", "h"},
        {"no scheme: the whole text", "a/../b", "b"},
        {"no //: only the scheme and colon go", "mailto:someone@example.com", "someone@example.com"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(normalizedString(url(row.url)), row.expected);
    }
}

namespace nsurlspx_additions_test {

// Counts the attempts each path receives.
class AttachmentFetchTest : public ::testing::Test {
protected:
    // The handlers count before they answer, so failed downloads are counted too. They all share
    // one counter, which is why a test sets it back to zero between paths.
    void SetUp() override {
        server_.Get("/whole", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            res.set_content("0123456789", "image/png");
        });
        server_.Get("/short", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            // Announces 100 bytes, writes 10 and then returns false, which breaks off the answer,
            // so the client gets less than it was promised.
            res.set_content_provider(100, "image/png", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("0123456789", 10);
                return false;
            });
        });
        server_.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            // The first call, at offset 0, sends four bytes, and the next one ends the body. It
            // arrives whole, but a chunked answer carries no Content-Length to check it against.
            res.set_chunked_content_provider("image/png", [](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) sink.write("data", 4);
                else sink.done();
                return true;
            });
        });
        server_.Get("/empty", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            res.set_content("", "image/png");
        });
        server_.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            res.status = 404;
            // The body is the same complete one as at /whole, so the status is the only ground for
            // refusing it.
            res.set_content("0123456789", "image/png");
        });
        // Takes any free port on the local machine, so runs side by side do not collide. A failed
        // bind gives a negative number, which the next line catches.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // Listening blocks until the server is stopped, so it gets a thread of its own. The loop
        // that follows waits until the server is running, so that no test sends a request too
        // early.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // Stopping comes first because it makes the listening call return; without it the join
        // would wait for ever.
        server_.stop();
        thread_.join();
    }
    URL at(const std::string& path) const { return url("http://127.0.0.1:" + std::to_string(port_) + path); }

    httplib::Server server_;
    std::thread thread_;
    // Atomic because handlers raise it on the server's threads while the test reads and resets it
    // on its own.
    std::atomic<int> attempts_{0};
    int port_ = 0;
};

}  // namespace nsurlspx_additions_test

TEST_F(AttachmentFetchTest, AWholeBodyIsAnsweredAtTheFirstAttempt) {
    const auto data = getAttachmentFileFromRemoteWithRetryCount(at("/whole"), 3);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "0123456789");
    // The three retries stay unused once an attempt succeeds.
    EXPECT_EQ(attempts_, 1);
    EXPECT_TRUE(getAttachmentFileFromRemote(at("/whole")));
}

TEST_F(AttachmentFetchTest, IncompleteAnswersAreRetriedThenGiveNothing) {
    struct Row {
        const char* path;
        std::size_t retryCount;
        int attempts;
    };
    // A retry count of n allows n + 1 attempts, so 2 gives 3. Each attempt is used up before the
    // download gives nothing.
    const Row rows[] = {
        {"/short", 2, 3},    // body shorter than announced
        {"/chunked", 1, 2},  // length never announced
        {"/empty", 0, 1},    // zero length; retry count 0 is exactly one attempt
        {"/missing", 1, 2},  // status other than 200
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        attempts_ = 0;
        EXPECT_FALSE(getAttachmentFileFromRemoteWithRetryCount(at(row.path), row.retryCount));
        EXPECT_EQ(attempts_, row.attempts);
    }
    attempts_ = 0;
    // The largest count plus the first attempt wraps round to zero in std::size_t. The expected
    // result is no request at all and no data, although this path would answer.
    EXPECT_FALSE(getAttachmentFileFromRemoteWithRetryCount(at("/whole"), std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(attempts_, 0);
}
