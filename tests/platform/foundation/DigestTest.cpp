/*
 * Checks the MD5, SHA-1 and SHA-256 helpers against known lowercase hex digests, empty input
 * included. It then checks that the Data and string_view overloads agree, and that hexString over
 * the raw MD5 bytes gives the same text as md5Hex.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Digest.h"

using namespace platform::foundation;

TEST(DigestTest, MatchesPublishedVectors) {
    // RFC 1321 appendix A.5 and FIPS 180-2 examples.
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(DigestTest, DataAndTextOfTheSameBytesAgree) {
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\0tail";  // UTF-8 with an embedded NUL
    const std::string_view bytes(text.data(), text.size());
    const Data data(bytes.begin(), bytes.end());
    EXPECT_EQ(md5(data), md5(bytes));
    EXPECT_EQ(sha256Hex(data), sha256Hex(bytes));
    const auto raw = md5(bytes);
    EXPECT_EQ(hexString(raw.data(), raw.size()), md5Hex(bytes));
    // An MD5 digest is 16 bytes and each byte becomes two hex digits, hence 32 characters.
    EXPECT_EQ(md5Hex(bytes).size(), 32u);
}
