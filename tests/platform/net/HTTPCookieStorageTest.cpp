/*
 * Checks cookies along their whole path: parsed from a server's lines, matched against URLs, kept
 * in the shared storage, saved to its file and sent back in a Cookie header. The HTTPCookie tests
 * work on values alone, while the storage tests share one storage object and one file, which the
 * fixture clears around each of them. A reset plays the part of a restart: what the storage holds
 * afterwards comes from the file. Tests that plant a file therefore write it first, then reset,
 * then ask for the cookies, with a log capture in place by the time they load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/URLConnection.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"

using namespace platform::net;
using platform::foundation::Date;
using platform::foundation::URL;
using platform::foundation::Error;
using snapora::testing::TestContentServer;

namespace http_cookie_storage_test {

// The parse result is dereferenced unchecked, so the text has to be a well-formed URL.
URL url(const std::string& text) { return *URL::URLWithString(text); }

// Sends one request and returns the Cookie header the server saw, or nothing if there was none.
// The request goes through the normal cookie handling, so cookies set by the response land in the
// shared storage as a side effect.
std::optional<std::string> sentCookieHeader(TestContentServer& server, const std::string& path) {
    // Clearing the log first makes the single entry found below the request sent here and not an
    // earlier one to the same path.
    server->clearLog();
    Error error;
    const auto data = URLConnection::sendSynchronousRequest(URLRequest(url(server.url(path))), nullptr, &error);
    EXPECT_TRUE(data) << error.localizedDescription();
    const auto log = server->requestsForPath(path);
    if (log.size() != 1) {
        ADD_FAILURE() << "expected one request for " << path;
        return std::nullopt;
    }
    return log[0].header("Cookie");
}

// The shared storage keeps its cookies in a file of the sandbox and its policy in memory; every
// test starts and ends with neither, as a fresh install would.
class HTTPCookieStorageTest : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }

    // Both steps are needed: with the file left, the next use would load the old cookies again,
    // and without the reset the ones in memory would stay. A missing file is the normal case, so
    // the removal's error is ignored.
    static void forget() {
        std::error_code ignored;
        std::filesystem::remove(HTTPCookieStorage::storagePath(), ignored);
        HTTPCookieStorage::resetForTesting();
    }
};

}  // namespace http_cookie_storage_test
using namespace http_cookie_storage_test;

TEST(HTTPCookieTest, SetCookieLinesFollowTheMatchingRules) {
    const URL origin = url("http://www.example.com/shop/cart");
    const auto cookies = HTTPCookie::cookiesWithSetCookieLines(
        {"plain=1", "wide=2; Domain=.example.com; Path=/", "foreign=3; Domain=other.com", "secure=4; Secure; Max-Age=60",
         "gone=5; Max-Age=0", "noequals", "dated=6; Expires=Wed, 21 Oct 2099 07:28:00 GMT"},
        origin);
    // Seven lines less two leave five. The line with Max-Age=0 is among them: it parses into a
    // cookie that has already expired, which the storage needs in order to delete an older one of
    // that name.
    ASSERT_EQ(cookies.size(), 5u);  // the foreign domain and the line without "=" are dropped

    // One question to the matcher: would the named cookie be sent to this URL?
    struct Row {
        const char* name;
        const char* url;
        bool sent;
    };
    const Row rows[] = {
        {"plain", "http://www.example.com/shop/other", true},  // default path "/shop"
        {"plain", "http://www.example.com/shopping", false},   // "/shop" is not a prefix of a segment
        {"plain", "http://shop.example.com/shop/x", false},    // host-only
        {"wide", "http://shop.example.com/", true},
        {"wide", "http://example.com/", true},
        {"wide", "http://badexample.com/", false},
        {"secure", "http://www.example.com/shop/", false},
        {"secure", "https://www.example.com/shop/a", true},
        {"gone", "http://www.example.com/shop/a", false},
    };
    // Taken after the parsing and used for every row, so the Max-Age=0 cookie has expired by then
    // while the 60-second one has not.
    const Date now = Date::now();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.url);
        const auto found = std::find_if(cookies.begin(), cookies.end(), [&](const HTTPCookie& c) { return c.name() == row.name; });
        ASSERT_NE(found, cookies.end());
        EXPECT_EQ(found->matchesURL(url(row.url), now), row.sent);
    }
    const auto dated = std::find_if(cookies.begin(), cookies.end(), [](const HTTPCookie& c) { return c.name() == "dated"; });
    ASSERT_TRUE(dated->expiresDate());
    // The Expires date in seconds since 1970. The stored entries in the file tests below use the
    // same number as an expiry far in the future.
    EXPECT_EQ(dated->expiresDate()->timeIntervalSince1970(), 4096250880.0);
    EXPECT_FALSE(dated->isSessionOnly());
    EXPECT_TRUE(cookies[0].isSessionOnly());
    EXPECT_EQ(cookies[1].domain(), ".example.com");
    EXPECT_EQ(cookies[0].domain(), "www.example.com");

    // Fields joined with commas, as header dictionaries hold them, split back into cookies.
    HTTPHeaderFields joined{{"Set-Cookie", "a=1; Expires=Wed, 21 Oct 2099 07:28:00 GMT, b=2; Path=/"}};
    // The comma after "Wed" belongs to the date and must not split the field; only the one before
    // "b=2" separates two cookies.
    const auto split = HTTPCookie::cookiesWithResponseHeaderFields_forURL(joined, origin);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].name(), "a");
    EXPECT_TRUE(split[0].expiresDate());
    EXPECT_EQ(split[1].name(), "b");
    EXPECT_EQ(HTTPCookie::requestHeaderFieldsWithCookies(split).at("Cookie"), "a=1; b=2");
}

TEST_F(HTTPCookieStorageTest, CookiesTravelBetweenResponsesAndRequestsAndLastingOnesSurviveAReset) {
    TestContentServer server;
    server->setContent("/login", "{}");
    server->setContent("/next", "{}");
    server->setHeaders("/login", {{"Set-Cookie", "session=abc; Path=/"}, {"Set-Cookie", "remember=xyz; Max-Age=3600; Path=/"}});

    // The storage is empty when this request goes out, so no header is sent; the response then
    // fills it for the next one.
    EXPECT_FALSE(sentCookieHeader(server, "/login"));
    EXPECT_EQ(sentCookieHeader(server, "/next"), "session=abc; remember=xyz");
    EXPECT_TRUE(std::filesystem::exists(HTTPCookieStorage::storagePath()));

    // A restart keeps the cookie with an expiry and forgets the session one.
    HTTPCookieStorage::resetForTesting();
    // The storage starts over from the file, which holds only the cookie that had a Max-Age.
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    ASSERT_EQ(storage.cookies().size(), 1u);
    EXPECT_EQ(storage.cookies()[0].name(), "remember");
    EXPECT_EQ(sentCookieHeader(server, "/next"), "remember=xyz");

    // A request may keep cookies out.
    URLRequest bare(url(server.url("/next")));
    bare.setHTTPShouldHandleCookies(false);
    server->clearLog();
    // The storage still holds "remember" at this point, so a missing header is due to the
    // request's own setting.
    ASSERT_TRUE(URLConnection::sendSynchronousRequest(bare, nullptr, nullptr));
    EXPECT_FALSE(server->requests()[0].header("Cookie"));

    // Deleting the domain's cookies removes them from memory and from the file.
    EXPECT_EQ(storage.deleteCookiesForDomain("127.0.0.1"), 1u);
    HTTPCookieStorage::resetForTesting();
    EXPECT_TRUE(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
    EXPECT_FALSE(sentCookieHeader(server, "/next"));
}

TEST_F(HTTPCookieStorageTest, PolicyAndReplacementRules) {
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    // Name, domain and path are the same for every cookie made here, so each one replaces the
    // last; only the value and the age differ.
    const auto make = [](const char* value, int maxAge) {
        return *HTTPCookie::cookieWithProperties({{kHTTPCookieName, "id"},
                                                  {kHTTPCookieValue, value},
                                                  {kHTTPCookieDomain, ".example.com"},
                                                  {kHTTPCookiePath, "/"},
                                                  {kHTTPCookieMaximumAge, maxAge}});
    };
    storage.setCookie(make("1", 600));
    storage.setCookie(make("2", 600));
    ASSERT_EQ(storage.cookies().size(), 1u);
    EXPECT_EQ(storage.cookies()[0].value(), "2");
    // The age of -1 puts the expiry in the past: the stored "2" goes and "3" is not kept.
    storage.setCookie(make("3", -1));  // an expired cookie only deletes
    EXPECT_TRUE(storage.cookies().empty());

    storage.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Never);
    // The storage was emptied just above, so anything found now would have got past the policy.
    storage.setCookie(make("4", 600));
    EXPECT_TRUE(storage.cookies().empty());

    storage.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain);
    // The cookie's domain is .example.com and the main document is on other.org, so it counts as
    // foreign and is refused.
    storage.setCookies_forURL_mainDocumentURL({make("5", 600)}, url("http://a.example.com/"), url("http://other.org/"));
    EXPECT_TRUE(storage.cookies().empty());
    // The main document's host differs from the responding one, yet both lie under .example.com,
    // and that is enough for the cookie to be accepted.
    storage.setCookies_forURL_mainDocumentURL({make("6", 600)}, url("http://a.example.com/"), url("http://www.example.com/"));
    EXPECT_EQ(storage.cookies().size(), 1u);

    EXPECT_FALSE(HTTPCookie::cookieWithProperties({{kHTTPCookieName, "x"}, {kHTTPCookieValue, "1"}}));  // no domain
    // A semicolon ends a cookie pair in a header, so a name containing one could not be sent back
    // intact.
    EXPECT_FALSE(HTTPCookie::cookieWithProperties({{kHTTPCookieName, "a;b"}, {kHTTPCookieValue, "1"}, {kHTTPCookieDomain, "h"}}));
}

TEST_F(HTTPCookieStorageTest, ADamagedFileStartsEmpty) {
    snapora::testing::writeFile(HTTPCookieStorage::storagePath(), "{not json");
    // The capture starts before the reset, so a message logged at any point of the reload is
    // caught.
    snapora::testing::LogCapture log;
    HTTPCookieStorage::resetForTesting();
    EXPECT_TRUE(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
    EXPECT_TRUE(log.contains("damaged"));
}

// A stored entry with a member of the wrong type (hand-edited, damaged, or from an older build)
// is dropped with one log line; the good entries beside it still load, and nothing throws.
TEST_F(HTTPCookieStorageTest, AStoredCookieOfTheWrongShapeIsDroppedAndTheOthersLoad) {
    // A complete, lasting cookie placed beside each bad entry; its survival shows that the damage
    // stays confined to one entry.
    const std::string good = R"({"name":"keep","value":"1","domain":"example.com","path":"/","expires":4096250880})";
    // A bad entry as JSON text, and the words its log line must contain.
    struct Row {
        const char* note;
        std::string bad;
        const char* logged;
    };
    // Apart from the last two kinds, each entry has one member wrong or missing and is otherwise
    // usable, so the member named in the log can only be the one at fault.
    const Row rows[] = {
        {"secure not a boolean", R"({"name":"bad","value":"1","domain":"example.com","expires":4096250880,"secure":"yes"})", "\"secure\""},
        {"httpOnly a number", R"({"name":"bad","value":"1","domain":"example.com","expires":4096250880,"httpOnly":1})", "\"httpOnly\""},
        {"name a number", R"({"name":7,"value":"1","domain":"example.com","expires":4096250880})", "\"name\""},
        {"value an array", R"({"name":"bad","value":[],"domain":"example.com","expires":4096250880})", "\"value\""},
        {"domain an object", R"({"name":"bad","value":"1","domain":{},"expires":4096250880})", "\"domain\""},
        {"path a boolean", R"({"name":"bad","value":"1","domain":"example.com","path":true,"expires":4096250880})", "\"path\""},
        {"expires a text", R"({"name":"bad","value":"1","domain":"example.com","expires":"2099"})", "\"expires\""},
        {"no expiry", R"({"name":"bad","value":"1","domain":"example.com"})", "\"expires\""},
        {"entry not an object", R"("bad")", "not an object"},
        {"empty name", R"({"name":"","value":"1","domain":"example.com","expires":4096250880})", "not a valid cookie"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The bad entry comes first, so a loader that stopped at it would lose the good one too.
        snapora::testing::writeFile(HTTPCookieStorage::storagePath(), "[" + row.bad + "," + good + "]");
        HTTPCookieStorage::resetForTesting();
        // Capturing only after the reset is early enough, because the file is read at the next use
        // of the storage.
        snapora::testing::LogCapture log;
        const auto cookies = HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
        ASSERT_EQ(cookies.size(), 1u);
        EXPECT_EQ(cookies[0].name(), "keep");
        const auto lines = log.lines();
        // Exactly one line: the bad entry is reported once and the good one not at all.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(row.logged), std::string::npos) << lines[0];
    }

    // Null members read as absent: the cookie loads with its defaults.
    snapora::testing::writeFile(HTTPCookieStorage::storagePath(),
                                R"([{"name":"n","value":"1","domain":"example.com","path":null,"expires":4096250880,"secure":null}])");
    HTTPCookieStorage::resetForTesting();
    const auto cookies = HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
    ASSERT_EQ(cookies.size(), 1u);
    // With the path null, the cookie gets "/" as its default.
    EXPECT_EQ(cookies[0].path(), "/");
    EXPECT_FALSE(cookies[0].isSecure());
}

// A server's bytes that are not UTF-8 cannot go into the JSON file: that cookie stays for this run
// only, and the others are still written.
TEST_F(HTTPCookieStorageTest, ACookieThatIsNotUTF8IsKeptInMemoryOnly) {
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    const URL origin = url("http://example.com/");
    snapora::testing::LogCapture log;
    // The bytes 0xff and 0xfe never occur in UTF-8. Both cookies have a Max-Age, so both would
    // normally be written to the file; only the encoding sets them apart.
    for (const auto& cookie : HTTPCookie::cookiesWithSetCookieLines({"raw=\xff\xfe; Max-Age=3600", "plain=1; Max-Age=3600"}, origin)) {
        storage.setCookie(cookie);
    }
    // Neither cookie is refused: the one that cannot be written is still held in memory.
    EXPECT_EQ(storage.cookies().size(), 2u);
    EXPECT_TRUE(log.contains("not UTF-8"));
    HTTPCookieStorage::resetForTesting();
    // The reference was taken before the reset and is used again after it, so the reset has to
    // keep the same storage object and renew only its contents.
    const auto reloaded = storage.cookies();
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0].name(), "plain");
}

namespace http_cookie_storage_test {

// Without an age or a date the cookie lasts only for the session and does not outlive a reset. The
// properties must be valid, as the result is dereferenced unchecked.
HTTPCookie sessionCookie(const std::string& name, const std::string& domain, const std::string& value = "1") {
    return *HTTPCookie::cookieWithProperties(
        {{kHTTPCookieName, name}, {kHTTPCookieValue, value}, {kHTTPCookieDomain, domain}, {kHTTPCookiePath, "/"}});
}

// Looks at the name alone, so a test using it needs names that do not repeat across the domains it
// cares about.
bool holds(const std::vector<HTTPCookie>& cookies, const std::string& name) {
    return std::any_of(cookies.begin(), cookies.end(), [&](const HTTPCookie& c) { return c.name() == name; });
}

}  // namespace http_cookie_storage_test

// A server setting cookie after cookie keeps at most 180 for its domain and 3000 in all: the
// oldest go first, a replaced cookie counts as new, and other domains keep theirs.
TEST_F(HTTPCookieStorageTest, CookiesAreCappedPerDomainAndInAllOldestFirst) {
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    // Set before all others, so it is the oldest: it must survive the per-domain cap and be the
    // first to go under the overall one.
    storage.setCookie(sessionCookie("other", "other.example"));
    for (int i = 0; i < 400; ++i) {
        storage.setCookie(sessionCookie("c" + std::to_string(i), "flood.example"));
        // Setting c0 again moves it behind c10 in age. It outlives c1 to c10 for a while, but the
        // later cookies push it out too.
        if (i == 10) storage.setCookie(sessionCookie("c0", "flood.example", "again"));
    }
    auto cookies = storage.cookies();
    // The domain keeps its last 180 of c0 to c399, which are c220 to c399; the extra one is
    // "other".
    EXPECT_EQ(cookies.size(), HTTPCookieStorage::kMaxCookiesPerDomain + 1);
    EXPECT_TRUE(holds(cookies, "other"));
    EXPECT_TRUE(holds(cookies, "c399"));
    EXPECT_FALSE(holds(cookies, "c1")) << "the oldest of the domain went";
    EXPECT_FALSE(holds(cookies, "c0")) << "replaced after c10, so older than c220 and gone too";
    EXPECT_TRUE(holds(cookies, "c220"));
    EXPECT_FALSE(holds(cookies, "c219"));

    // Forty hosts with 100 cookies each stay under the per-domain cap, so only the overall one can
    // act. The 4000 new cookies and the 181 held make 4181, and 1181 must go: "other", the 180 of
    // flood.example and the 1000 of the first ten hosts.
    for (int d = 0; d < 40; ++d) {
        for (int i = 0; i < 100; ++i) storage.setCookie(sessionCookie("d" + std::to_string(i), "host" + std::to_string(d) + ".example"));
    }
    cookies = storage.cookies();
    EXPECT_EQ(cookies.size(), HTTPCookieStorage::kMaxCookies);
    EXPECT_FALSE(holds(cookies, "other")) << "the oldest of all went first";
    // The last host's cookies are the newest of all, so none of them is lost.
    EXPECT_EQ(storage.cookiesForURL(url("http://host39.example/")).size(), 100u);
}

// A file holding far more cookies than kept (written by an older build) is trimmed when read; a
// cookie file nested 100,000 deep is refused as damaged instead of crashing the reader.
TEST_F(HTTPCookieStorageTest, AnOversizedOrDeeplyNestedFileIsTrimmedOrRefused) {
    // The file's order stands for age, the first entry being the oldest. Of n0 to n499 the last
    // 180 stay, so n320 is the oldest kept and n319 the newest dropped.
    std::string rows = "[";
    for (int i = 0; i < 500; ++i) {
        if (i) rows += ",";
        rows += R"({"name":"n)" + std::to_string(i) + R"(","value":"1","domain":"example.com","path":"/","expires":4096250880})";
    }
    snapora::testing::writeFile(HTTPCookieStorage::storagePath(), rows + "]");
    {
        // The inner scope ends this capture before the second file is loaded, so each message is
        // looked for in its own load.
        snapora::testing::LogCapture log;
        HTTPCookieStorage::resetForTesting();
        const auto cookies = HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
        EXPECT_EQ(cookies.size(), HTTPCookieStorage::kMaxCookiesPerDomain);
        EXPECT_TRUE(holds(cookies, "n499"));
        EXPECT_FALSE(holds(cookies, "n319"));
        EXPECT_TRUE(log.contains("oldest were dropped"));
    }
    // The brackets balance, so this is well-formed JSON; its depth is the only reason to refuse
    // it.
    snapora::testing::writeFile(HTTPCookieStorage::storagePath(), std::string(100000, '[') + std::string(100000, ']'));
    snapora::testing::LogCapture log;
    HTTPCookieStorage::resetForTesting();
    EXPECT_TRUE(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
    EXPECT_TRUE(log.contains("damaged"));
}

// The Cookie header stays within its cap: cookies that would pass it are left out, those that
// still fit go.
TEST(HTTPCookieTest, TheCookieHeaderIsCapped) {
    std::vector<HTTPCookie> cookies;
    const std::string big(3000, 'v');
    // Each pair is 3005 bytes: "big0=" and 3000 for the value. Two with their separator make 6012,
    // and a third would bring the header to 9019, past the cap.
    for (int i = 0; i < 5; ++i) cookies.push_back(sessionCookie("big" + std::to_string(i), "example.com", big));
    // Placed after the big ones on purpose: it is sent only if the builder skips a cookie that
    // does not fit and goes on to the next, instead of stopping there.
    cookies.push_back(sessionCookie("small", "example.com"));
    const auto fields = HTTPCookie::requestHeaderFieldsWithCookies(cookies);
    const std::string& header = fields.at("Cookie");
    EXPECT_LE(header.size(), HTTPCookie::kMaxCookieHeaderBytes);
    EXPECT_NE(header.find("big1="), std::string::npos);
    EXPECT_EQ(header.find("big2="), std::string::npos);
    // The separator and this pair add 9 bytes, for 6021 in all.
    EXPECT_TRUE(header.ends_with("; small=1")) << header.substr(header.size() - 20);
}

// A cookie whose name and value pass 4 KB is refused wherever it comes from: a server's line or
// the cookie file (read back through properties); one at the limit is kept.
TEST(HTTPCookieTest, ACookieOverFourKilobytesIsRefused) {
    const URL origin = url("http://www.example.com/");
    // The limit covers the name and the value together, without the "=" between them. The first
    // two names have four letters, so a value of limit - 4 bytes lands exactly on the limit and
    // one of limit - 3 is a single byte over.
    const std::size_t limit = HTTPCookie::kMaxCookieBytes;
    const struct {
        std::string name;
        std::size_t valueBytes;
        bool kept;
    } rows[] = {
        {"fits", limit - 4, true},
        {"over", limit - 3, false},
        {"huge", 90 * 1024, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string value(row.valueBytes, 'v');
        // The same name and value go through both ways of making a cookie, which must agree: the
        // line parser leaves a refused cookie out of its list, while the properties give an empty
        // result.
        EXPECT_EQ(HTTPCookie::cookiesWithSetCookieLines({row.name + "=" + value + "; Max-Age=600"}, origin).size(),
                  row.kept ? 1u : 0u);
        EXPECT_EQ(HTTPCookie::cookieWithProperties({{kHTTPCookieName, row.name}, {kHTTPCookieValue, value},
                                                    {kHTTPCookieDomain, "example.com"}, {kHTTPCookiePath, "/"}})
                      .has_value(),
                  row.kept);
    }
}
