/*
 * Checks the addresses the kit's request code builds and how it turns server answers into results
 * or errors. Settings are changed through static setters and picked up by the next address or
 * request, so the order of lines inside a test matters; the fixture resets them between tests. The
 * address tests compare strings, while the request tests make real HTTPS calls to the local
 * content server and then inspect the answer or the requests it logged.
 */
#include <gtest/gtest.h>

#include "notice/QBHTTPRequestCenter.h"
#include "notice/QBNotificationTarget.h"
#include "NoticeTestSupport.h"

using platform::foundation::Value;

namespace {

using noticetest::NoticeServerTest;

TEST_F(NoticeServerTest, HostSlotsFollowPhaseAndFamily) {
    const std::string base = server->baseURL();
    setenv("SNAPORA_NOTICE_HELP_SERVER", "https://help.invalid", 1);
    platform::net::ServerConfiguration::resetForTesting();
    struct Case {
        int phase, family;
        std::string api;
    };
    // The fixture points the notice server at the local one, so these phase and family pairs must
    // all resolve to the same base.
    const Case cases[] = {{2, 0, base + "/v1/"}, {7, 1, base + "/v1/"}, {3, 0, base + "/v1/"}, {3, 1, base + "/v1/"}};
    for (const Case& c : cases) {
        QBNoticeCommonSettings::setPhase(c.phase);
        QBNoticeCommonSettings::setDomainType(c.family);
        EXPECT_EQ(QBHTTPRequestCenter::baseURL(), c.api) << c.phase;
        EXPECT_EQ(QBHTTPRequestCenter::noticeDomain(), base + "/");
    }
    // The loop ended on phase 3 with family 1; the phase is put back to 2 here, while the family
    // stays 1.
    QBNoticeCommonSettings::setPhase(2);
    EXPECT_EQ(QBHTTPRequestCenter::vomo3rdDomain(), base + "/");  // alpha, beta and real slots end with "/"
    QBNoticeCommonSettings::setPhase(3);
    EXPECT_EQ(QBHTTPRequestCenter::vomo3rdDomain(), base);  // the sandbox slot does not
    EXPECT_EQ(QBHTTPRequestCenter::helpDomain(), "https://help.invalid/");
    EXPECT_FALSE(QBHTTPRequestCenter::termsDomain());  // unset: never contacted
    // Without a terms host neither category has a page address, which is why a board for "legal"
    // opens with an empty web view.
    EXPECT_FALSE(QBHTTPRequestCenter::boardContentWebViewURLWithCategory_documentId("terms", "tos"));
    EXPECT_FALSE(QBHTTPRequestCenter::boardContentWebViewURLWithCategory_documentId("legal", "1"));
    unsetenv("SNAPORA_NOTICE_HELP_SERVER");
}

TEST_F(NoticeServerTest, PathsCarryTheirQueriesAndTheNoticeBoardStampsItsTimestamp) {
    // A fixed clock makes the stamp predictable: 1500.75 seconds become 1500750 milliseconds.
    QBNoticeUtil::setTimeSourceForTesting([] { return 1500.75; });
    const std::string api = server->baseURL() + "/v1/snapora/ios";
    // A sequence of 0 means the first page and leaves nextSeq empty, while 25 is sent as it is.
    // The unset format appears as the literal text "(null)".
    EXPECT_EQ(QBHTTPRequestCenter::boardListURLWithCategory_nextSeq("help", 0)->absoluteString(),
              api + "/document/help?nextSeq=&timestamp=&size=20&fmt=(null)&newTerm=3&includeBody=false");
    EXPECT_EQ(QBHTTPRequestCenter::boardListURLWithCategory_nextSeq("help", 25)->absoluteString(),
              api + "/document/help?nextSeq=25&timestamp=&size=20&fmt=(null)&newTerm=3&includeBody=false");
    // Set only so that the check below can show that asking for the notice list clears it.
    QBNoticeUtil::setCachedDocumentNewCount(Value(4));
    // The stamp is still empty here, so the help lists above did not write one. Building this
    // address writes it, and the second address carries it.
    const auto first = QBHTTPRequestCenter::boardListURLWithCategory_nextSeq("notice", -1)->absoluteString();
    const auto second = QBHTTPRequestCenter::boardListURLWithCategory_nextSeq("notice", std::nullopt)->absoluteString();
    EXPECT_NE(first.find("timestamp=&"), std::string::npos);
    EXPECT_NE(second.find("timestamp=1500750&"), std::string::npos);  // the milliseconds are kept
    EXPECT_FALSE(QBNoticeUtil::cachedDocumentNewCount());

    QBNoticeCommonSettings::setIsNewly(true);
    // The extras are trimmed and sent as they stand: already escaped text is not escaped again.
    QBNoticeCommonSettings::setExtras(std::map<std::string, std::string>{{"k", "  v \t"}, {"\na%2Fb", "c%20d,e"}});
    // The path already has a query, so the additions join with "&". The line feed before a%2Fb and
    // the blanks and tab around v are dropped, and %2F does not become %252F.
    EXPECT_EQ(QBHTTPRequestCenter::appendExtrasQueryStringWithPath("a?x=1"), "a?x=1&isNewly=true&a%2Fb=c%20d,e&k=v");
    // The notice timestamp is the one left behind by the notice lists above.
    EXPECT_EQ(QBHTTPRequestCenter::unifiedNoticeResultURLWithLocalRevision("7")->absoluteString(),
              api + "?notificationLocalRv=7&noticeTimestamp=1500750&noticeNewTerm=3&isNewly=true&a%2Fb=c%20d,e&k=v");
}

TEST_F(NoticeServerTest, BoardPagesUseTheirHostsAndTheCommonPart) {
    QBNoticeCommonSettings::setCountry("JP");
    QBNoticeCommonSettings::setPlatformVersion("8.4");
    // The user hash is the SHA-1 of the user id followed directly by the app id, with no
    // separator. Language, app version and both ids come from the fixture.
    const std::string common = "lang=en&country=JP&platformVer=8.4&device=iPhone7,2&appVer=2.1.0&userHash=" +
                               QBNoticeUtil::convertSha1("device-1snapora");
    const std::string page = server->baseURL() + "/snapora/ios";
    // The timestamp is empty because a fresh kit has none; building this address is what sets it,
    // as the last check shows.
    EXPECT_EQ(QBHTTPRequestCenter::boardContentWebViewURLWithCategory_documentId("notice", "5")->absoluteString(),
              page + "/document/notice?" + common + "&nextSeq=&timestamp=&size=20&newTerm=3&documentId=5");
    EXPECT_EQ(QBNoticeUtil::boardTimestamp().empty(), false);  // the notice page stamps the board
}

TEST_F(NoticeServerTest, RequestsSendTheUserAgentAndMapFailures) {
    QBNoticeCommonSettings::setCountry("JP");
    const auto answer = QBHTTPRequestCenter::appInfo();
    ASSERT_FALSE(answer.isError());
    EXPECT_EQ((*answer.object)["result"]["version"].stringValue(), "2.2.0");
    const auto sent = server->requestsForPath("/v1/snapora/ios/app/external");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("marketId"), "appstore");
    // The order of these fields is part of the check. The user id appears only as its hash, the
    // same one the board pages send.
    EXPECT_EQ(sent[0].header("User-Agent"), "PIM/1.0.2 (snapora; 2.1.0; ios; 8.4; iPhone7,2; appstore; en; JP; " +
                                                QBNoticeUtil::convertSha1("device-1snapora") + ")");

}

// Error type 2 means the server answered with a failure, type 1 that no complete answer arrived.
TEST_F(NoticeServerTest, FailuresBecomeTransportOrServerErrors) {
    auto ask = [&](const std::string& path) {
        return QBHTTPRequestCenter::requestDataWithURL(platform::foundation::URL::URLWithString(server->baseURL() + path));
    };
    for (const char* code : {"1001", "\"1001\""}) {  // a number or decimal text
        server->setContent("/e", std::string(R"({"error": {"errorCode": )") + code + R"(, "errorMessage": "bad"}})");
        snapora::tools::ModeSettings status404;
        // The mode changes the status while the JSON set above stays the body.
        status404.mode = snapora::tools::ResponseMode::Status;
        status404.status = 404;
        server->setMode("/e", status404);
        const auto answer = ask("/e");
        ASSERT_TRUE(answer.isError());
        EXPECT_EQ(answer.error->errorType, 2);
        // The domain carries the server's message, and the code comes from the body, 1001, not
        // from the HTTP status 404.
        EXPECT_EQ(answer.error->domain, "bad");
        EXPECT_EQ(answer.error->code, 1001);
    }
    server->setMode("/gone", snapora::tools::ResponseMode::ServerError);  // HTML body
    auto answer = ask("/gone");
    ASSERT_TRUE(answer.isError());
    EXPECT_EQ(answer.error->errorType, 2);
    // With no JSON error to read, the HTTP status and its lower-case reason text take their place.
    EXPECT_EQ(answer.error->code, 500);
    EXPECT_EQ(answer.error->domain, "internal server error");
    server->setMode("/cut", snapora::tools::ResponseMode::Drop);
    answer = ask("/cut");
    ASSERT_TRUE(answer.isError());
    EXPECT_EQ(answer.error->errorType, 1);
    server->setContent("/html", "<html></html>", "text/html");
    answer = ask("/html");  // a success that is no JSON: an empty answer
    EXPECT_FALSE(answer.isError());
    // Callers must therefore check the object as well as isError before using the answer.
    EXPECT_FALSE(answer.object);
}

TEST_F(NoticeServerTest, AMissingUserAgentValueIsPostedToTheLogFirst) {
    // The missing id is noticed while the user agent is put together, so the log record comes from
    // an ordinary request.
    QBNoticeCommonSettings::setAppId(std::nullopt);
    (void)QBHTTPRequestCenter::appInfo();
    const auto logs = server->requestsForPath("/v1/log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].method, "POST");
    EXPECT_EQ(logs[0].header("Content-Type"), "text/plain");
    // The body is JSON although it is sent as plain text.
    const auto record = QBJSONObjectFromData(logs[0].body);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["description"].stringValue(), "[userAgent] appId is nil.");
    EXPECT_EQ((*record)["logId"].stringValue(), "PIMLog");
    EXPECT_EQ((*record)["moduleVersion"].stringValue(), "1.0.2");
    // The request still goes out, with "(null)" standing for the id in both the path and the user
    // agent.
    const auto sent = server->requestsForPath("/v1/(null)/ios/app/external");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("User-Agent")->rfind("PIM/1.0.2 ((null); ", 0), 0u);
}

}  // namespace

namespace {

TEST_F(NoticeServerTest, UnreadableVersionPartsAreReportedToTheRemoteLog) {
    const QBNotificationVersion version(std::string("2b.1"));
    // "2b" is not a number and counts as 0; the 1 after the dot is shifted by 8 bits, giving 256.
    EXPECT_EQ(version.number, 1 << 8);
    const auto logs = server->requestsForPath("/v1/log");
    // One record for the one bad part; the readable "1" adds none.
    ASSERT_EQ(logs.size(), 1u);
    const auto record = QBJSONObjectFromData(logs[0].body);
    ASSERT_TRUE(record);
    // Compares just the beginning, because the description goes on after the comma.
    EXPECT_EQ((*record)["description"].stringValue().rfind("[parseInt] number is nil. (string=2b, ", 0), 0u);
    EXPECT_EQ((*record)["appId"].stringValue(), "snapora");
}

}  // namespace
