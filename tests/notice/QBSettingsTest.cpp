/*
 * Pins the defaults, limits and fallbacks of the notice and board settings, and the state that has
 * to survive a restart. Values enter through setters, a property list or parsed answers, and are
 * read back through the static getters. Because that state is static and partly kept in the user
 * defaults, the tests use resetForTesting to drop what is in memory and force a fresh read. The
 * clock, the bundle folder and the device's system version are replaced where a result depends on
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "notice/QBAppInfo.h"
#include "notice/QBBoardContent.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "NoticeTestSupport.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

using noticetest::NoticeTest;

TEST_F(NoticeTest, SettingsStoreTheirLowerBoundsAndDefaults) {
    // A count below 1 is raised to 1, for negative values as well as for 0.
    for (int minutes : {0, -5}) {
        QBNotificationSettings::setPollingInterval(minutes);
        EXPECT_EQ(QBNotificationSettings::pollingInterval(), 1);
    }
    QBNotificationSettings::setAppInfoCacheInterval(0);
    QBBoardSettings::setDocumentNewCountCacheInterval(0);
    EXPECT_EQ(QBNotificationSettings::appInfoCacheInterval(), 1u);
    EXPECT_EQ(QBBoardSettings::documentNewCountCacheInterval(), 1u);
    QBNotificationSettings::setCustomAlertViewClassName("Mine");
    // An empty name undoes "Mine" and brings back the default class, rather than keeping the last
    // name.
    QBNotificationSettings::setCustomAlertViewClassName("");
    EXPECT_EQ(QBNotificationSettings::customAlertViewClassName(), "UIAlertView");
    // Type 2 falls back to "ios", just like 0.
    for (auto [type, name] : {std::pair{1, "ipad"}, std::pair{0, "ios"}, std::pair{2, "ios"}}) {
        QBNoticeCommonSettings::setPlatformType(type);
        EXPECT_EQ(QBNoticeCommonSettings::platform(), name);
    }
    // No board is configured here, so asking for "help" yields the default entry, as the category
    // of the answer shows.
    const auto config = QBBoardSettings::boardConfigForCategory(std::string("help"));
    EXPECT_EQ(config.category, "default");
    EXPECT_EQ(config.listSize, 20);
    EXPECT_EQ(config.newTerm, 3);
    EXPECT_EQ(QBNoticeCommonSettings::marketCode(), "appstore");
    EXPECT_EQ(QBNoticeCommonSettings::userHash(), "unknown");
}

TEST_F(NoticeTest, TheUserHashIsTheSHA1OfUserIdAndAppId) {
    QBNoticeCommonSettings::setAppId("app");
    QBNoticeCommonSettings::setUserId("u1");
    // Known digests: lower-case hexadecimal SHA-1 of the user id followed by the app id.
    EXPECT_EQ(QBNoticeCommonSettings::userHash(), "82335f5bc506f9e1506606a8416bd806fbc70578");
    // An empty user id is ignored: the id and the hash made from "u1app" both stay.
    QBNoticeCommonSettings::setUserId("");
    EXPECT_EQ(QBNoticeCommonSettings::userId(), "u1");
    EXPECT_EQ(QBNoticeCommonSettings::userHash(), "82335f5bc506f9e1506606a8416bd806fbc70578");
    // The digest is taken over the UTF-8 bytes, here the three bytes of a single Japanese
    // character.
    EXPECT_EQ(QBNoticeUtil::convertSha1("\xE6\x97\xA5"), "15917f3b32616f3c61f1bd69a435a449c35fa12d");
}

TEST_F(NoticeTest, ThePropertyListFillsTheSettings) {
    const auto folder = snapora::testing::makeTempDir("bundle");
    std::filesystem::copy_file(snapora::testing::fixturePath("notice/QBNotice.plist"), folder / "QBNotice.plist");
    // The variable is set before the bundle is reset, and both come before the loader runs, so
    // that it finds the list in the temporary folder.
    setenv("SNAPORA_RESOURCES", folder.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    QBNoticePropertyLoader::loadDefaultProperty();
    EXPECT_EQ(QBNoticeCommonSettings::appId(), "snapora-test");
    EXPECT_EQ(QBNoticeCommonSettings::domainType(), 1);  // "defaultDoamin" false
    EXPECT_EQ(QBNoticeCommonSettings::validUserHosts(), (std::vector<std::string>{"help.example"}));
    EXPECT_EQ(QBNotificationSettings::pollingInterval(), 5);
    EXPECT_EQ(QBNotificationSettings::appInfoCacheInterval(), 30u);
    EXPECT_EQ(QBBoardSettings::documentNewCountCacheInterval(), 15u);
    // The list configures "help" itself, so the answer is no longer the default entry with its
    // list size of 20.
    const auto help = QBBoardSettings::boardConfigForCategory(std::string("help"));
    EXPECT_EQ(help.listSize, 10);
    EXPECT_TRUE(help.isPcView());
    EXPECT_EQ(help.includeBodyString(), "true");

    // Sections decide alone: no "Common" leaves the values; "Common" without the key sets 0.
    QBNoticeCommonSettings::setAppId("kept");
    QBNoticePropertyLoader::setCommonProperties(std::nullopt);
    EXPECT_EQ(QBNoticeCommonSettings::appId(), "kept");
    QBNoticePropertyLoader::setCommonProperties(Value(Dictionary{{"appId", "x"}}));
    EXPECT_EQ(QBNoticeCommonSettings::domainType(), 0);
    // A board section also fills its gaps with 0 and false and not with the default board's
    // values: newTerm is 0 here, where the default board has 3.
    const auto only = QBBoardConfig::initWithDic_category(Value(Dictionary{{"listSize", 10}}), std::string("c"));
    EXPECT_EQ(only.listSize, 10);
    EXPECT_FALSE(only.includeBody);
    EXPECT_EQ(only.newTerm, 0);
}

TEST_F(NoticeTest, AppInfoParserCachesGoodAnswersWithTheirSecond) {
    // The fraction is cut off and not rounded, so 777.9 is stored as 777.
    QBNoticeUtil::setTimeSourceForTesting([] { return 777.9; });
    QBAppInfoParser parser;
    // Nothing is cached yet, so a missing answer yields nothing.
    EXPECT_FALSE(parser.parseWithDictionary(std::nullopt));
    auto info = parser.parseWithDictionary(Value(Dictionary{{"result", Value(Dictionary{{"version", "2.1.0"}})}}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "2.1.0");
    EXPECT_FALSE(info->marketAppLink);
    EXPECT_EQ(QBNoticeUtil::appInfoTimestamp(), 777);
    QBNoticeUtil::setTimeSourceForTesting([] { return 900.0; });
    // An error answer returns the cached info and leaves its time at 777 although the clock now
    // says 900, so a failed request does not make old info look new.
    auto kept = parser.parseWithDictionary(Value(Dictionary{{"error", Value(Dictionary{{"code", 1}})}}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->version, "2.1.0");
    EXPECT_EQ(QBNoticeUtil::appInfoTimestamp(), 777);
    // nextSeq arrives as text and is read as a number; an answer without a list counts 0 entries.
    const QBBoardListResult list{Value(Dictionary{{"nextSeq", "9"}})};
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.nextSeq, 9);
}

TEST_F(NoticeTest, StoredStateKeysAndTheSavedList) {
    EXPECT_EQ(QBNoticeUtil::boardTimestamp(), "");
    QBNoticeUtil::setBoardTimestamp(1500);
    EXPECT_EQ(QBNoticeUtil::boardTimestamp(), "1500");

    // Registration comes before the list is saved and restored, because the archive has to give a
    // banner back as QBNotificationBannerInfo and not as its base class.
    QBNotificationInfo::registerArchiveClasses();
    auto banner = [](std::int64_t id, const char* url) {
        return std::make_shared<QBNotificationBannerInfo>(
            Value(Dictionary{{"id", id}, {"type", "banner2"}, {"contentUrl", url}}));
    };
    auto a = banner(1, "https://x/a.png");
    auto b = banner(2, "https://x/b.png");
    QBNoticeUtil::setNoticeInfos(std::vector<std::shared_ptr<QBNotificationInfo>>{a, b});
    a->setImageData({1});
    b->setImageData({2});
    // Saving a list removes the image of a notice that is no longer in it. The image is not held
    // by the notice object, so even the pointer a, still alive here, reports none.
    QBNoticeUtil::setNoticeInfos(std::vector<std::shared_ptr<QBNotificationInfo>>{b});  // a left the list
    EXPECT_FALSE(a->isImageDataExist());
    EXPECT_TRUE(b->isImageDataExist());
    // Drops what is held in memory, so the next read has to come from the user defaults.
    QBNoticeUtil::resetForTesting();  // as after a restart
    const auto restored = QBNoticeUtil::noticeInfos();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]->noticeId(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<QBNotificationBannerInfo>(restored[0]));
    QBNoticeUtil::setNoticeInfos(std::nullopt);
    EXPECT_FALSE(b->isImageDataExist());
    EXPECT_TRUE(QBNoticeUtil::noticeInfos().empty());

    // A list that can no longer be read starts empty, with its key gone and one log line.
    snapora::testing::LogCapture log;
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    // Three bytes that form no archive stand in for the list. The reset makes noticeInfos() read
    // the defaults again, and the key is checked only after that read, which removes it.
    defaults.setObject(Value(platform::foundation::Array{Value(platform::foundation::Data{1, 2, 3})}), "com.vomo.common.noticeInfo");
    QBNoticeUtil::resetForTesting();
    EXPECT_TRUE(QBNoticeUtil::noticeInfos().empty());
    EXPECT_FALSE(defaults.objectForKey("com.vomo.common.noticeInfo"));
    EXPECT_TRUE(log.contains("saved notice list"));
}

TEST_F(NoticeTest, CacheFolderNameDeviceFactsAndTexts) {
    const std::string caches = platform::foundation::Sandbox::current().caches();
    // An empty folder name falls back to "PIMSDK".
    QBNoticeUtil::setSDKDataCacheDirectoryName("");
    EXPECT_EQ(QBNoticeUtil::sdkDataCacheRootDirectoryPath(), caches + "/PIMSDK");
    QBNoticeUtil::setSDKDataCacheDirectoryName("x");
    EXPECT_EQ(QBNoticeUtil::sdkDataCacheDirectoryPath(QBNoticeCacheDirectoryBannerImages), caches + "/x/BannerImages");

    struct Case {
        const char* version;
        bool five, six;
    };
    // 5.1 tells the two checks apart: it is past 5 but not yet 6.
    for (const Case& c : {Case{"8.1", true, true}, Case{"4.3", false, false}, Case{"5.1", true, false}}) {
        platform::foundation::DeviceProfile::update([&](auto& profile) { profile.systemVersion = c.version; });
        EXPECT_EQ(QBNoticeUtil::isIOS5Over(), c.five) << c.version;
        EXPECT_EQ(QBNoticeUtil::isIOS6Over(), c.six) << c.version;
    }
    // The orientation is tested as the bit 1 << orientation: 1 gives 2, which is in the mask 2,
    // while 3 gives 8, which is not. 40 lies beyond a 32-bit mask and is refused even when all
    // bits are set; shifting a 32-bit value that far would be undefined.
    EXPECT_TRUE(QBNoticeUtil::shouldAutorotateToInterfaceOrientation_supportedInterfaceOrientationsMask(1, 2));
    EXPECT_FALSE(QBNoticeUtil::shouldAutorotateToInterfaceOrientation_supportedInterfaceOrientationsMask(3, 2));
    EXPECT_FALSE(QBNoticeUtil::shouldAutorotateToInterfaceOrientation_supportedInterfaceOrientationsMask(40, ~0u));

    // Texts: the bundle's language folder, then the built-in English table.
    QBNoticeResource::setLanguage_defaultLanguage(std::string("ja"), std::string("en"));
    EXPECT_EQ(QBNoticeResource::localizedStringInfo("notice.close"), "閉じる");
    // With a language folder in use, an unknown key comes back as itself; with only the built-in
    // table, as further down, it comes back as "unknown".
    EXPECT_EQ(QBNoticeResource::localizedStringInfo("notice.missing"), "notice.missing");
    QBNoticeResource::setLanguage_defaultLanguage(std::string("xx"), std::string("yy"));  // no folders
    EXPECT_EQ(QBNoticeResource::localizedStringInfo("notice.ok"), "OK");
    EXPECT_EQ(QBNoticeResource::localizedStringInfo("notice.missing"), "unknown");
}

}  // namespace
