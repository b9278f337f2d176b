#include <gtest/gtest.h>

#include "notice/QBNotificationParser.h"
#include "NoticeTestSupport.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

class NotificationParserTest : public noticetest::NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        QBNoticeUtil::setTimeSourceForTesting([this] { return deviceSeconds; });
    }
    // One notice dictionary, open on the server clock from 0 to far ahead unless told otherwise.
    static Value notice(std::int64_t id, const char* type, Dictionary extra = {}) {
        Dictionary d{{"id", id}, {"type", type}, {"status", "OPENED"}, {"open", 0}, {"close", 4'000'000'000'000}};
        for (auto& [key, value] : extra) d[key] = value;
        return Value(std::move(d));
    }
    static Value answer(Array notices, Dictionary extra = {}) {
        Dictionary result{{"notifications", Value(std::move(notices))}, {"lastRv", 42}, {"timestamp", 1'000'000}};
        for (auto& [key, value] : extra) result[key] = value;
        return Value(Dictionary{{"result", Value(std::move(result))}});
    }
    static std::vector<std::int64_t> ids(const QBNotificationParser::List& list) {
        std::vector<std::int64_t> out;
        for (const auto& n : list) out.push_back(n->noticeId());
        return out;
    }
    std::vector<std::int64_t> parse(const std::optional<Value>& d, bool isAll = true, bool bannerOnly = false) {
        QBNotificationParser parser(isAll, true, bannerOnly);
        return ids(parser.parseWithDictionary(d));
    }
    double deviceSeconds = 1000;
};

TEST_F(NotificationParserTest, ResultRunsByTypeThenNewestFirstAndStoresTheAnswerState) {
    EXPECT_EQ(parse(answer({notice(7, "system"), notice(3, "forceupdate"), notice(9, "update"), notice(8, "system"),
                            notice(20, "page"), notice(21, "banner2"), notice(22, "whatever")},
                           {{"internal", true}})),
              (std::vector<std::int64_t>{3, 9, 8, 7, 20, 22}));  // banners are not shown by notice queries
    EXPECT_EQ(QBNoticeUtil::lastRevision()->integerValue(), 42);
    EXPECT_EQ(QBNoticeUtil::serverTime()->integerValue(), 1'000'000);
    EXPECT_EQ(QBNoticeUtil::localTime(), 1'000'000);  // device time in ms when read
    EXPECT_TRUE(QBNoticeUtil::isInternal());
    EXPECT_EQ(QBNoticeUtil::noticeInfos().size(), 7u);  // the save list keeps banners and others
    EXPECT_FALSE(QBNotificationSettings::isStartup());
}

TEST_F(NotificationParserTest, MergeReplacesSavedRecordsByIdAndKeepsTheOthersWithTheirMarks) {
    parse(answer({notice(5, "system"), notice(6, "system")}));
    auto saved = QBNoticeUtil::noticeInfos();
    for (auto& record : saved) record->setConfirmed(true);
    QBNoticeUtil::saveNoticeInfos();
    // 5 comes again: judged afresh; 6 is not sent again: keeps its confirmation and leaves.
    EXPECT_EQ(parse(answer({notice(5, "system"), notice(5, "system", {{"title", "second copy"}})})),
              (std::vector<std::int64_t>{5}));
    const auto now = QBNoticeUtil::noticeInfos();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(now[0]->isConfirmed());
    EXPECT_FALSE(now[0]->title);  // the first of two copies stays
}

TEST_F(NotificationParserTest, OnlyTheNewestUpdateSurvivesInEachList) {
    EXPECT_EQ(parse(answer({notice(10, "update"), notice(12, "update")})), (std::vector<std::int64_t>{12}));
    EXPECT_EQ(ids(QBNoticeUtil::noticeInfos()), (std::vector<std::int64_t>{12}));
    // 12 not open yet (on the server's clock of 1 000 000 ms), 10 open: 10 shown, only 12 saved.
    QBNoticeUtil::setNoticeInfos(std::vector<std::shared_ptr<QBNotificationInfo>>{});
    EXPECT_EQ(parse(answer({notice(10, "update"), notice(12, "update", {{"open", 5'000'000}})})),
              (std::vector<std::int64_t>{10}));
    EXPECT_EQ(ids(QBNoticeUtil::noticeInfos()), (std::vector<std::int64_t>{12}));
}

TEST_F(NotificationParserTest, StartupMandatoryAndBannerRules) {
    QBNotificationSettings::setStartup(true);
    EXPECT_EQ(parse(answer({notice(1, "system", {{"startupOnly", true}}), notice(2, "system")})),
              (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(parse(std::nullopt), (std::vector<std::int64_t>{2}));  // second parse of the run: start-up-only held back
    EXPECT_EQ(QBNoticeUtil::noticeInfos().size(), 2u);                // but still saved

    const Value mixed = answer({notice(3, "system", {{"immediately", true}}), notice(4, "system"), notice(5, "maintenance"),
                                notice(6, "forceupdate"), notice(7, "banner2"), notice(8, "banner2")});
    EXPECT_EQ(parse(mixed, /*isAll=*/false), (std::vector<std::int64_t>{6, 5, 3}));
    EXPECT_EQ(parse(std::nullopt, true, /*bannerOnly=*/true), (std::vector<std::int64_t>{8, 7}));
}

TEST_F(NotificationParserTest, BadAnswersLeaveTheStoredStateAlone) {
    parse(answer({notice(1, "system")}));
    // No "result": the flag is cleared, nothing else changes.
    EXPECT_EQ(parse(Value(Dictionary{{"error", "x"}})), (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(QBNoticeUtil::isInternal());
    EXPECT_EQ(QBNoticeUtil::lastRevision()->integerValue(), 42);
    // A notice with an incomplete target is skipped; its neighbours are read.
    const Value brokenTarget(Array{Value(Dictionary{{"type", "platformVer"}, {"value", "8.0"}})});
    EXPECT_EQ(parse(answer({notice(2, "system", {{"targets", brokenTarget}}), notice(3, "system")})),
              (std::vector<std::int64_t>{3, 1}));
    // An empty list with an empty saved list stores an empty list.
    QBNoticeUtil::setNoticeInfos(std::vector<std::shared_ptr<QBNotificationInfo>>{});
    EXPECT_TRUE(parse(answer({})).empty());
    EXPECT_TRUE(QBNoticeUtil::noticeInfos().empty());
}

}  // namespace
