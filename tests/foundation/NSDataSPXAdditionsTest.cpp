/*
 * Checks Base64 in both directions, Base64 broken into lines, hex text and the appending of UTF-8
 * text to data. Known pairs are tried both ways, and a round trip covers bytes that are not text.
 */
#include <gtest/gtest.h>

#include "foundation/NSDataSPXAdditions.h"

using namespace NSDataSPXAdditions;

namespace {
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }
}  // namespace

TEST(NSDataSPXAdditionsTest, Base64MatchesTheStandardVectorsBothWays) {
    // RFC 4648 section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encoding(bytes(plain)), encoded);
        EXPECT_EQ(dataWithBase64EncodedString(encoded), bytes(plain));
    }
    EXPECT_EQ(dataWithBase64EncodedString("Zm9v\nYmFy\n"), bytes("foobar"));  // line feeds skipped
    // A zero byte and bytes with the top bit set would expose code that stops at a terminator or
    // treats bytes as signed.
    const Data binary{0x00, 0xFF, 0xFE, 0x80, 0x7F};
    EXPECT_EQ(dataWithBase64EncodedString(base64Encoding(binary)), binary);
}

TEST(NSDataSPXAdditionsTest, LineFeedsFollowWholeGroupsThatReachTheLength) {
    const Data data = bytes("foobarfoobar");  // 16 characters of Base64
    // Twelve bytes make four groups of four characters, and a break comes after each second group.
    // The last group is followed by one as well, although no text comes after it.
    EXPECT_EQ(base64EncodingWithLineLength(data, 8), "Zm9vYmFy\nZm9vYmFy\n");
    EXPECT_EQ(base64EncodingWithLineLength(data, 6), "Zm9vYmFy\nZm9vYmFy\n");  // 2 groups reach 6
    // A length of 0 means no line feeds at all.
    EXPECT_EQ(base64EncodingWithLineLength(data, 0), "Zm9vYmFyZm9vYmFy");
}

TEST(NSDataSPXAdditionsTest, HexAndAppending) {
    EXPECT_EQ(stringWithHexBytes(Data{0x00, 0xAB, 0x10}), "00ab10");
    EXPECT_EQ(hexadecimalString(Data{}), "");
    Data data = bytes("a");
    // These two bytes are one character in UTF-8, and both are appended after the "a" without a
    // terminator.
    appendUTF8String(data, "\xC3\xA9");
    EXPECT_EQ(data, (Data{'a', 0xC3, 0xA9}));
}
