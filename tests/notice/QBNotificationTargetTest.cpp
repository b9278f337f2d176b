/*
 * Checks how version texts become comparable numbers, how a target tests the device's version by
 * its condition, and how a notice combines its targets. The tests build on one another:
 * QBNotificationVersion packs the parts of a text, QBNotificationTarget compares two versions, and
 * QBNotificationInfo puts its targets to the versions held in QBNoticeCommonSettings. Those
 * settings are shared static state, which the last test changes between its questions to one and
 * the same notice.
 */
#include <gtest/gtest.h>

#include "notice/QBNotificationInfo.h"
#include "notice/QBNotificationTarget.h"
#include "NoticeTestSupport.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

using noticetest::NoticeTest;

TEST_F(NoticeTest, VersionTextsReadAndPackWithoutCarry) {
    struct Case {
        std::optional<std::string> text;
        int major, minor, micro, number;
        const char* description;
    };
    // The number is major << 16 | minor << 8 | micro: 7.1.2 gives 458752 + 256 + 2 = 459010. The
    // parts are joined by OR without a mask, so the minor 256 of 1.256 lands on the major's own
    // bit and the result stays 65536, where adding would give 131072. A part that isn't all digits
    // counts as 0 ("2b" is not read as 2), a fourth part is ignored, and the description drops a
    // micro of 0.
    const Case cases[] = {
        {"8.1", 8, 1, 0, 524544, "8.1"},
        {"7.1.2", 7, 1, 2, 459010, "7.1.2"},
        {"10.0.0.1", 10, 0, 0, 655360, "10.0"},
        {"", 0, 0, 0, 0, "0.0"},
        {std::nullopt, 0, 0, 0, 0, "0.0"},
        {"8.x", 8, 0, 0, 524288, "8.0"},
        {"8..1", 8, 0, 1, 524289, "8.0.1"},
        {"1.256", 1, 256, 0, 65536, "1.256"},
        {"0.256", 0, 256, 0, 65536, "0.256"},
        {"05.2b", 5, 0, 0, 327680, "5.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(null)"));
        const QBNotificationVersion version(c.text);
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
        EXPECT_EQ(version.micro, c.micro);
        EXPECT_EQ(version.number, c.number);
        EXPECT_EQ(version.description, c.description);
    }
    EXPECT_TRUE(QBNotificationVersion("1.256").isEqualTo(nullptr) == false);
    EXPECT_TRUE(QBNotificationVersion("0.0").isEqualTo(nullptr));  // a missing version compares as 0

    // Against packed numbers (signed): 8.1 is 524544, and 1.256 packs like 1.0.
    const QBNotificationVersion v81(std::string("8.1"));
    // One step to either side of 524544 tells the strict comparisons from the inclusive ones. -1
    // must rank below 8.1, which it would not if it were read as unsigned.
    const struct {
        std::int32_t packed;
        bool eq, lt, le, gt, ge;
    } packed[] = {
        {524544, true, false, true, false, true},
        {524545, false, true, true, false, false},
        {524543, false, false, false, true, true},
        {-1, false, false, false, true, true},
    };
    for (const auto& p : packed) {
        SCOPED_TRACE(p.packed);
        EXPECT_EQ(v81.isEqualToNumber(p.packed), p.eq);
        EXPECT_EQ(v81.isLessThanNumber(p.packed), p.lt);
        EXPECT_EQ(v81.isLessThanOrEqualToNumber(p.packed), p.le);
        EXPECT_EQ(v81.isGreaterThanNumber(p.packed), p.gt);
        EXPECT_EQ(v81.isGreaterThanOrEqualToNumber(p.packed), p.ge);
    }
    EXPECT_TRUE(QBNotificationVersion(std::string("1.256")).isEqualToNumber(65536));
}

Value target(const char* type, const char* condition, const char* value) {
    return Value(Dictionary{{"type", type}, {"condition", condition}, {"value", value}});
}

TEST_F(NoticeTest, TargetsCompareTheDeviceVersionByTheirCondition) {
    struct Case {
        Value dictionary;
        const char* device;
        bool passes;
    };
    // "ge" and "le" include the bound itself. 8.4 equals 8.4.0 because a missing micro is 0, and
    // 7.1.2 fails against 8.0 because 459010 is less than 524288.
    const Case cases[] = {
        {target("platformVer", "ge", "8.0"), "8.0", true},
        {target("platformVer", "ge", "8.0"), "8.1", true},
        {target("platformVer", "ge", "8.0"), "7.1.2", false},
        {target("appVer", "le", "3.2.1"), "3.2.1", true},
        {target("appVer", "le", "3.2.1"), "3.3", false},
        {target("platformVer", "eq", "8.4"), "8.4.0", true},
        {target("platformVer", "sometimes", "8.4"), "8.4.1", false},  // any other condition tests equality
    };
    for (const Case& c : cases) {
        const QBNotificationTarget t(c.dictionary);
        EXPECT_EQ(t.isValidWithVersion(QBNotificationVersion(std::string(c.device))), c.passes) << t.description() << " on " << c.device;
    }
    EXPECT_EQ(QBNotificationTarget(target("appVer", "le", "1")).targetType, 1);
    // The condition is read apart from the type: an unknown type still leaves "eq" as 2.
    EXPECT_EQ(QBNotificationTarget(target("sometimes", "eq", "1")).condition, 2);
    // Validation refuses a missing condition and an empty value.
    EXPECT_FALSE(QBNotificationTarget::valiateWithDictionary(Value(Dictionary{{"type", "platformVer"}, {"value", "8.0"}})));
    EXPECT_FALSE(QBNotificationTarget::valiateWithDictionary(target("platformVer", "ge", "")));
    EXPECT_TRUE(QBNotificationTarget::valiateWithDictionary(target("platformVer", "ge", "8.0")));
}

TEST_F(NoticeTest, ANoticeJoinsItsTargetsAndSkipsOSTargetsOnceAnAppTargetFails) {
    QBNoticeCommonSettings::setAppVersion("3.3");
    QBNoticeCommonSettings::setPlatformVersion("8.x");  // unreadable: would be logged if it were read
    Dictionary d{{"id", 1}, {"targets", Value(platform::foundation::Array{target("appVer", "le", "3.2.1"),
                                                                         target("platformVer", "ge", "7.0")})}};
    // The versions are read when the check is made, not when the notice is built, so this object
    // answers anew after each change of the settings. First 3.3 exceeds the app limit of 3.2.1,
    // then 3.0 and 8.1 meet both targets, then 6.1 falls short of 7.0.
    const QBNotificationInfo notice{Value(d)};
    EXPECT_FALSE(notice.isValidVersionsCheck());
    QBNoticeCommonSettings::setAppVersion("3.0");
    QBNoticeCommonSettings::setPlatformVersion("8.1");
    EXPECT_TRUE(notice.isValidVersionsCheck());
    QBNoticeCommonSettings::setPlatformVersion("6.1");
    EXPECT_FALSE(notice.isValidVersionsCheck());
    EXPECT_TRUE(QBNotificationInfo(Value(Dictionary{{"id", 2}})).isValidVersionsCheck());  // no targets
    QBNoticeCommonSettings::setPlatformVersion("");  // no device version: that kind passes
    EXPECT_TRUE(notice.isValidVersionsCheck());
}

}  // namespace
