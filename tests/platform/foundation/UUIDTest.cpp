/*
 * Creates random UUIDs and parses them from text, checking that output is upper case with hyphens
 * and that input may be in either case.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/foundation/UUID.h"

using platform::foundation::UUID;

TEST(UUIDTest, RandomVersionFourInThePhonesTextForm) {
    // The fixed 4 is the version digit. The digit after the next hyphen is 8, 9, A or B because
    // its top two bits are always 10.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = UUID::create().UUIDString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ParsesEitherCaseAndRefusesMalformedText) {
    const auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(parsed->bytes()[0], 0xE6);
    const UUID made = UUID::create();
    EXPECT_EQ(UUID::fromString(made.UUIDString()), made);
    // The misplaced hyphen and the braces both give texts of 36 characters, the valid length, so
    // checking the length alone would let them through.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            "E621E1F8-C36C-495A-93FC0-C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E}"}) {
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    }
}
