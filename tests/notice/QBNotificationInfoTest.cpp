/*
 * Checks a single notice record: when it may be shown, how its type is chosen, what an archive
 * keeps, which dictionaries are accepted and where a banner's image is stored. Records are built
 * from dictionaries as the server would send them. Validity depends on an estimated server clock,
 * computed from the stored server time, the stored local time and the device time, so the fixture
 * controls those three and the tests move them. The window and server time are in milliseconds,
 * while device time and marks are in seconds.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "notice/QBNotificationInfo.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "NoticeTestSupport.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

class NotificationInfoTest : public noticetest::NoticeTest {
protected:
    // Device time in seconds; the server's last answer was read at device time 0 and said 0.
    void SetUp() override {
        // The base set-up runs first, then the time source is pointed at this fixture's own
        // variable.
        NoticeTest::SetUp();
        QBNoticeUtil::setTimeSourceForTesting([this] { return deviceSeconds; });
    }
    // Stores the pair that links both clocks: the server's time and the device time at which it
    // was read.
    void setServerClock(std::int64_t serverMs, std::int64_t localMs) {
        QBNoticeUtil::setServerTime(Value(serverMs));
        QBNoticeUtil::setLocalTime(localMs);
    }
    double deviceSeconds = 0;
};

TEST_F(NotificationInfoTest, DisplayWindowUsesTheEstimatedServerClock) {
    QBNotificationInfo notice{Value(Dictionary{{"id", "123"}, {"status", "OPENED"}, {"open", 1000}, {"close", 2000}})};
    EXPECT_EQ(notice.noticeId(), 123);  // numeric text reads as a number
    // Server said 500 ms when the device was at 10 000 ms: E = 500 + (N - 10 000).
    setServerClock(500, 10000);
    struct Case {
        double deviceSeconds;
        bool available, expired;
    };
    // With E = 500 + (N - 10 000), device second 10.5 gives 1000 and 11.5 gives 2000, and both
    // still count as available, so the window includes its two ends. At 10.4995 the estimate lies
    // just below 1000, and at 11.5015 just above 2000. Before opening, a notice is neither
    // available nor expired.
    const Case cases[] = {{10.4995, false, false}, {10.5, true, false}, {11.5, true, false}, {11.5015, false, true}};
    for (const Case& c : cases) {
        deviceSeconds = c.deviceSeconds;
        EXPECT_EQ(notice.isNoticeAvailable(), c.available) << c.deviceSeconds;
        EXPECT_EQ(notice.isNoticeExpired(), c.expired) << c.deviceSeconds;
    }
    // Both values are removed because the estimate needs the pair. The device's 1.5 seconds then
    // count directly as 1500 ms, inside the window from 1000 to 2000.
    QBNoticeUtil::setServerTime(std::nullopt);
    QBNoticeUtil::setLocalTime(std::nullopt);
    deviceSeconds = 1.5;  // nothing stored: the device's own clock
    EXPECT_TRUE(notice.isNoticeAvailable());
}

TEST_F(NotificationInfoTest, StatusConfirmationIntervalAndMarksDecideValidity) {
    // With both stamps at 0 the estimate equals the device time, so the window to 10 000 000 ms
    // stays open through the 7301 seconds reached below. The other rules can then be judged alone.
    setServerClock(0, 0);
    deviceSeconds = 100;
    const Dictionary open{{"id", 1}, {"status", "OPENED"}, {"open", 0}, {"close", 10'000'000}};
    QBNotificationInfo notice{Value(open)};
    EXPECT_TRUE(notice.isValid());
    Dictionary suspended = open;
    suspended["status"] = "SUSPENDED";
    EXPECT_FALSE(QBNotificationInfo(Value(suspended)).isValidForSave());
    Dictionary noClose = open;
    noClose.erase("close");
    EXPECT_FALSE(QBNotificationInfo(Value(noClose)).isValidForSave());  // close 0: always expired

    Dictionary everyTwoHours = open;
    everyTwoHours["interval"] = 2;
    QBNotificationInfo repeating{Value(everyTwoHours)};
    // The mark is the device time in seconds, here 100. An interval of 2 means two hours, or 7200
    // seconds.
    repeating.markInterval();
    EXPECT_EQ(repeating.markTime, 100);
    deviceSeconds = 100 + 7200;
    // Exactly 7200 seconds after the mark is still too early; the interval has to be exceeded,
    // which happens at 7201.
    EXPECT_FALSE(repeating.isTimeToDisplay());
    deviceSeconds = 100 + 7201;
    EXPECT_TRUE(repeating.isTimeToDisplay());

    notice.markInterval();  // no interval: no mark
    EXPECT_EQ(notice.markTime, 0);
    Dictionary repeatNoInterval = open;
    repeatNoInterval["repeat"] = true;
    QBNotificationInfo cannotConfirm{Value(repeatNoInterval)};
    // A repeating notice without an interval ignores the confirmation. Once it has an interval of
    // 1, the same call takes effect, and the confirmed record is no longer valid for saving.
    cannotConfirm.setConfirmed(true);
    EXPECT_FALSE(cannotConfirm.isConfirmed());
    repeatNoInterval["interval"] = 1;
    QBNotificationInfo canConfirm{Value(repeatNoInterval)};
    canConfirm.setConfirmed(true);
    EXPECT_TRUE(canConfirm.isConfirmed());
    EXPECT_FALSE(canConfirm.isValidForSave());
}

TEST_F(NotificationInfoTest, TypesBannersAndTheirColoursAndButtons) {
    struct Case {
        const char* type;
        int expected;
        bool banner;
    };
    // The banner type is spelled "banner2". Plain "banner" is treated like an unknown type, gets
    // 99 and stays an ordinary notice.
    const Case cases[] = {{"forceupdate", 0, false}, {"maintenance", 1, false}, {"update", 2, false}, {"system", 3, false},
                          {"page", 4, false},        {"banner2", 5, true},      {"banner", 99, false}};
    for (const Case& c : cases) {
        auto notice = QBNotificationInfo::notificationInfoWithDictionary(Value(Dictionary{{"id", 1}, {"type", c.type}}));
        EXPECT_EQ(notice->type, c.expected) << c.type;
        EXPECT_EQ(std::dynamic_pointer_cast<QBNotificationBannerInfo>(notice) != nullptr, c.banner) << c.type;
    }
    // A button type of 3 produces both buttons. Colour parts run from 0 to 255 and are scaled to 0
    // to 1, so r 255 becomes 1, and parts missing from a colour count as 0, which gives black.
    auto banner = std::dynamic_pointer_cast<QBNotificationBannerInfo>(QBNotificationInfo::notificationInfoWithDictionary(
        Value(Dictionary{{"id", 7}, {"type", "banner2"}, {"bannerBtnType", 3}, {"bannerBtn1Text", "A"}, {"bannerBtn2Text", "B"},
                         {"bgColor", Value(Dictionary{{"r", 255}, {"g", 0}, {"b", 0}})},
                         {"bannerTitleColor", Value(Dictionary{})}})));
    ASSERT_TRUE(banner && banner->button1Info && banner->button2Info);
    EXPECT_EQ(banner->button2Info->buttonText, "B");
    EXPECT_EQ(banner->backgroundColor, platform::graphics::Color::rgb(1, 0, 0));
    EXPECT_EQ(banner->titleColor, platform::graphics::Color::rgb(0, 0, 0));
    // A count of 0 and an explicit null both leave the banner without buttons.
    for (const Value& count : {Value(0), Value()}) {
        auto none = QBNotificationBannerInfo(Value(Dictionary{{"id", 8}, {"type", "banner2"}, {"bannerBtnType", count}}));
        EXPECT_FALSE(none.button1Info);
    }
}

TEST_F(NotificationInfoTest, ArchivesKeepEveryFieldAndBringBannersBackAsBanners) {
    QBNotificationInfo::registerArchiveClasses();
    auto banner = std::make_shared<QBNotificationBannerInfo>(Value(Dictionary{
        {"id", 9}, {"type", "banner2"}, {"status", "OPENED"}, {"view", "home"}, {"bannerBtnType", 1}, {"bannerBtn1Url", "pim://x"},
        {"bannerDescriptionColor", Value(Dictionary{{"r", 0}, {"g", 255}, {"b", 0}})},
        {"targets", Value(Array{Value(Dictionary{{"type", "platformVer"}, {"condition", "ge"}, {"value", "8.0"}})})}}));
    banner->setConfirmed(true);
    banner->markTime = 77;
    const auto data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(*banner);
    // The cast gives null if the record comes back as a plain notice, so the assertion after it
    // checks the restored class before any banner field is read.
    auto back = std::dynamic_pointer_cast<QBNotificationBannerInfo>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->noticeId(), 9);
    EXPECT_EQ(back->type, QBNotificationTypeBanner);
    EXPECT_EQ(back->viewId, "home");
    EXPECT_TRUE(back->isConfirmed());
    EXPECT_EQ(back->markTime, 77);
    ASSERT_TRUE(back->button1Info);
    EXPECT_EQ(back->button1Info->buttonUrl, "pim://x");
    EXPECT_EQ(back->descriptionColor, platform::graphics::Color::rgb(0, 1, 0));
    ASSERT_EQ(back->targets.size(), 1u);
    // The version packs its major number above the low sixteen bits: 8.0 becomes 8 << 16, which is
    // 524288.
    EXPECT_EQ(back->targets[0]->versionInfo().number, 8 << 16);

    // Two records with one id are equal and hash alike even though their titles differ.
    QBNotificationInfo a{Value(Dictionary{{"id", 4}, {"title", "a"}})};
    QBNotificationInfo b{Value(Dictionary{{"id", 4}, {"title", "b"}})};
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
}

TEST_F(NotificationInfoTest, NoticesOfTheWrongKindsOrWithIncompleteTargetsAreRefused) {
    // This target lacks the "condition" entry that the one in the archive test has.
    const Value incomplete(Array{Value(Dictionary{{"type", "platformVer"}, {"value", "8.0"}})});
    // Each row breaks one thing: an incomplete target, a title that is a list, targets given as
    // text, a numeric status, and an id that is not a number to its end.
    const Dictionary cases[] = {
        {{"id", 1}, {"targets", incomplete}},
        {{"id", 1}, {"title", Value(Array{})}},
        {{"id", 1}, {"targets", "all"}},
        {{"id", 1}, {"status", 0}},
        {{"id", "12x"}},
    };
    for (const Dictionary& d : cases) EXPECT_FALSE(QBNotificationInfo::validateWithDictionary(Value(d))) << Value(d).description();
    // Numeric text as id, a null title and an empty target list are all acceptable.
    EXPECT_TRUE(QBNotificationInfo::validateWithDictionary(Value(Dictionary{{"id", "12"}, {"title", Value()}, {"targets", Value(Array{})}})));
}

TEST_F(NotificationInfoTest, BannerImageFilesAreNamedByTheHashOfTheirAddress) {
    QBNotificationBannerInfo one{Value(Dictionary{{"id", 1}, {"type", "banner2"}, {"contentUrl", "https://a/x/img.png"}})};
    QBNotificationBannerInfo two{Value(Dictionary{{"id", 2}, {"type", "banner2"}, {"contentUrl", "https://b/y/img.png"}})};
    // The address ends in "..", which as a file name would lead out of the image folder. Because
    // the name comes from a hash, the file must still lie directly inside it.
    QBNotificationBannerInfo escape{Value(Dictionary{{"id", 3}, {"type", "banner2"}, {"contentUrl", "https://c/.."}})};
    EXPECT_NE(one.filePathOfBannerImage(), two.filePathOfBannerImage());  // same last component, two files
    const auto folder = std::filesystem::path(QBNoticeUtil::sdkDataCacheDirectoryPath(QBNoticeCacheDirectoryBannerImages));
    EXPECT_EQ(std::filesystem::path(escape.filePathOfBannerImage()).parent_path(), folder);
    EXPECT_FALSE(one.isImageDataExist());
    // Storing the image for one address must not make the other banner look downloaded, and
    // removing the file must clear the state again.
    one.setImageData({1, 2, 3});
    EXPECT_TRUE(one.isImageDataExist());
    EXPECT_FALSE(two.isImageDataExist());
    one.removeImageFile();
    EXPECT_FALSE(one.isImageDataExist());
}

}  // namespace
