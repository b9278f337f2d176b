/*
 * Checks how a link turns into a command depending on the place it was found, and which addresses
 * may receive the user cookie. The link test feeds links and path numbers to the processor, then
 * compares the command's fields and what the delegate was handed. The cookie test works on
 * process-wide configuration, so it has to remove its environment variable again at the end.
 */
#include <gtest/gtest.h>

#include "notice/QBNoticeLinkProcessor.h"
#include "platform/ui/Application.h"
#include "NoticeTestSupport.h"

namespace {

using LinkTest = noticetest::NoticeTest;

// Keeps the links in the order they are handed over, so a row can also prove that nothing was
// handed over.
class RecordingDelegate : public QBNoticeDelegate {
public:
    void moveToAppLinkURL(const std::string& url) override { links.push_back(url); }
    std::vector<std::string> links;
};

TEST_F(LinkTest, LinksBecomeCommandsByWhereTheyComeFrom) {
    struct Case {
        std::string link;
        int path;
        int type;
        std::optional<std::string> url, category, documentId, delegateGot;
    };
    const Case cases[] = {
        {"pim://board?notice", 99, QBNoticeCommandTypeNone, {}, {}, "0", {}},  // path 99: nothing, no delegate
        {"pim://board?notice", 3, QBNoticeCommandTypeOpenBoard, {}, "notice", "0", {}},
        {"PIM://board?help&12", 4, QBNoticeCommandTypeOpenBoard, {}, "help", "12", {}},
        {"pim://board?a&b&c", 2, QBNoticeCommandTypeOpenBoard, {}, "a", "0", {}},
        {"pim://board?", 5, QBNoticeCommandTypeOpenBoard, {}, "", "0", {}},
        {"pim://browser?https://x.test", 0, QBNoticeCommandTypeNone, {}, {}, "0", "browser?https://x.test"},
        {"pim://close", 4, QBNoticeCommandTypeNone, {}, {}, "0", "close"},
        {"itms-apps://store.example/app", 2, QBNoticeCommandTypeOpenSafari, "itms-apps://store.example/app", {}, "0", {}},
        {"http://x.test/a", 3, QBNoticeCommandTypeOpenSafari, "http://x.test/a", {}, "0", {}},
        {"HTTPS://x.test/a", 3, QBNoticeCommandTypeNone, {}, {}, "0", "HTTPS://x.test/a"},
        {"snapora://camera", 1, QBNoticeCommandTypeNone, {}, {}, "0", "snapora://camera"},
        {"Pim://close", 6, QBNoticeCommandTypeLoad, "Pim://close", {}, "0", {}},  // only PIM and pim are kit links
        {"https://x.test/page", 6, QBNoticeCommandTypeLoad, "https://x.test/page", {}, "0", {}},
        {"pim://close", 6, QBNoticeCommandTypeClose, {}, {}, "0", {}},
        {"pim://closed", 6, QBNoticeCommandTypeNone, {}, {}, "0", "closed"},
        {"pim://board?notice", 6, QBNoticeCommandTypeNone, {}, {}, "0", "board?notice"},
        {"pim://pimuserinfo?http://127.0.0.1/x", 6, QBNoticeCommandTypeNone, {}, {}, "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link + " from " + std::to_string(c.path));
        auto delegate = std::make_shared<RecordingDelegate>();
        const auto command = QBNoticeLinkProcessor::processLinkWithURL_linkPath_noticeDelegate(c.link, c.path, delegate);
        EXPECT_EQ(command->type(), c.type);
        EXPECT_EQ(command->url(), c.url);
        EXPECT_EQ(command->category(), c.category);
        EXPECT_EQ(command->documentId(), c.documentId);
        // A None command does not show whether the link went to the delegate or was dropped, so
        // the recorded list is compared as well.
        EXPECT_EQ(delegate->links, c.delegateGot ? std::vector<std::string>{*c.delegateGot} : std::vector<std::string>{});
    }
    EXPECT_EQ(QBNoticeLinkProcessor::convertLinkPath(6), "board");
    EXPECT_FALSE(QBNoticeLinkProcessor::convertLinkPath(7));
}

TEST_F(LinkTest, OnlyHttpsHostsOnTheTrustedListsReceiveTheUserCookie) {
    QBNoticeCommonSettings::setValidUserHosts(std::vector<std::string>{"help.example"});
    struct Case {
        const char* url;
        bool trusted;
    };
    // The later rows each change one thing in the first: the scheme, the case of the host, the
    // host itself.
    for (const Case& c : {Case{"https://help.example/a", true}, Case{"http://help.example/a", false},
                          Case{"https://HELP.example/a", false}, Case{"https://other.example/a", false}}) {
        EXPECT_EQ(QBNoticeLinkProcessor::validateHostURL(platform::foundation::URL::URLWithString(c.url)), c.trusted) << c.url;
    }
    // The service's own hosts are compared by host (set through the configuration).
    setenv("SNAPORA_NOTICE_SERVER", "https://notice.example:8443", 1);
    // The reset makes the configuration take up the variable just set. Port 8443 is in the setting
    // but not in the address checked, which still has to pass.
    platform::net::ServerConfiguration::resetForTesting();
    EXPECT_TRUE(QBNoticeLinkProcessor::validateHostURL(platform::foundation::URL::URLWithString("https://notice.example/board")));
    // Undone so that later tests in the same process do not see this server.
    unsetenv("SNAPORA_NOTICE_SERVER");
    platform::net::ServerConfiguration::resetForTesting();
}

}  // namespace
