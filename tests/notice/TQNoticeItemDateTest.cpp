#include <gtest/gtest.h>

#include "notice/legacy/TQNoticeItem.h"
#include "platform/foundation/TimeZone.h"

using platform::foundation::Date;
using platform::foundation::TimeZone;

// The notices' open and close texts are read by the common ISO 8601 parser: every form it
// reads, a text without a zone in the system's zone, and nothing for what it refuses.
TEST(TQNoticeItemDateTest, OpenAndCloseTextsAreReadAsISO8601) {
    TimeZone::setSystemTimeZoneForTesting(std::string("Asia/Tokyo"));
    const Date saturday10Z = Date::withTimeIntervalSince1970(1765015200);  // 2025-12-06T10:00:00Z
    EXPECT_EQ(TQDateFromISO8601String("2025-W49-6T10:00:00Z"), saturday10Z);
    EXPECT_EQ(TQDateFromISO8601String("2025-340T19:00:00+09:00"), saturday10Z);
    EXPECT_EQ(TQDateFromISO8601String("2025-12-06T19:00:00"), saturday10Z);
    EXPECT_FALSE(TQDateFromISO8601String(std::nullopt));
    EXPECT_FALSE(TQDateFromISO8601String("2025-02-30T00:00:00Z"));
    EXPECT_FALSE(TQDateFromISO8601String("P1D"));
    TimeZone::setSystemTimeZoneForTesting(std::nullopt);
}
