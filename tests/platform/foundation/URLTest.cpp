/*
 * Parses URLs into parts, refuses malformed ones, builds file URLs, appends path components and
 * converts percent escapes. Parsing gives an empty result for a bad text, so the tests check it
 * before reading the parts. The path is handed out decoded while the query and the absolute string
 * stay as written, and the expectations keep these two forms apart.
 */
#include <gtest/gtest.h>

#include "platform/foundation/URL.h"
#include "support/TestSupport.h"

using namespace platform::foundation;

TEST(URLTest, ParsesEveryPart) {
    const auto url = URL::URLWithString("https://user:pw@Example.com:8443/a/b%20c/photo.jpeg/?x=1&y=%20#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pw");
    // The host keeps the case it was written in, so code comparing hosts has to ignore case
    // itself.
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b c/photo.jpeg");  // decoded, no trailing slash
    EXPECT_EQ(url->query(), "x=1&y=%20");          // as written
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->lastPathComponent(), "photo.jpeg");
    EXPECT_EQ(url->pathExtension(), "jpeg");
    EXPECT_EQ(url->absoluteString(), "https://user:pw@Example.com:8443/a/b%20c/photo.jpeg/?x=1&y=%20#top");
    EXPECT_FALSE(url->isFileURL());

    const auto bare = URL::URLWithString("snapora://open");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->host(), "open");
    EXPECT_EQ(bare->path(), "");
    EXPECT_FALSE(bare->query());
    EXPECT_FALSE(bare->port());
    // An empty path has an empty last component, while the root path further down has "/" as its
    // last component.
    EXPECT_EQ(bare->lastPathComponent(), "");

    const auto ipv6 = URL::URLWithString("http://[::1]:8080/");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host(), "::1");
    EXPECT_EQ(ipv6->port(), 8080);
    EXPECT_EQ(ipv6->lastPathComponent(), "/");

    const auto relative = URL::URLWithString("images/a.png?v=2");
    ASSERT_TRUE(relative);
    // A relative text is accepted, so a successful parse does not mean that there is a scheme or a
    // host.
    EXPECT_FALSE(relative->scheme());
    EXPECT_EQ(relative->path(), "images/a.png");
}

TEST(URLTest, RefusesTextsWithIllegalCharacters) {
    // Besides illegal characters, the list holds broken escapes (%zz, %4), a second #, brackets
    // outside the host, a port that is not a number, one above 65535, and a bracketed host that is
    // not an IPv6 address.
    for (const char* bad : {"", "http://host/a b", "http://host/\"q\"", "http://host/<x>", "http://host/a|b",
                            "http://host/%zz", "http://host/%4", "http://host/a#b#c", "http://host/\xE6\x97\xA5",
                            "http://host/a[1]", "http://host:port/", "http://host:99999/", "http://[zz]/",
                            "http://host/?q={x}", "http://host/a\\b", "http://host/\t"}) {
        EXPECT_FALSE(URL::URLWithString(bad)) << bad;
    }
}

TEST(URLTest, FileURLsAndAppendingComponents) {
    const auto folder = snapora::testing::makeTempDir("url dir");
    // The # belongs to the file name, so it must be escaped when the URL is built; otherwise the
    // name would end at "my photo" and the rest would become a fragment.
    const URL file = URL::fileURLWithPath((folder / "my photo#1.jpg").string());
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.path(), (folder / "my photo#1.jpg").string());
    EXPECT_EQ(file.lastPathComponent(), "my photo#1.jpg");
    EXPECT_FALSE(file.fragment());
    // The folder exists on disk, and the URL of a folder ends in a slash.
    EXPECT_TRUE(URL::fileURLWithPath(folder.string()).absoluteString().ends_with("/"));

    const auto base = URL::URLWithString("http://h/api/?k=v#f");
    // The component goes at the end of the path, ahead of the query and fragment, and the existing
    // slash is not doubled. Its own question mark becomes %3F, since a bare one would start the
    // query.
    const URL appended = base->URLByAppendingPathComponent("a b?.json");
    EXPECT_EQ(appended.absoluteString(), "http://h/api/a%20b%3F.json?k=v#f");
    EXPECT_EQ(appended.lastPathComponent(), "a b?.json");
    // With no path at all, a slash is put between the host and the component.
    EXPECT_EQ(URL::URLWithString("http://h")->URLByAppendingPathComponent("x").absoluteString(), "http://h/x");
}

TEST(URLTest, PercentEscapingAsThePhoneDoesIt) {
    // Illegal characters are always escaped; legal ones only when asked.
    EXPECT_EQ(stringByAddingPercentEscapes("a b/c?d=%e#\xE6\x97\xA5"), "a%20b/c?d=%25e#%E6%97%A5");
    // The second argument lists characters to leave alone and the third lists legal ones to escape
    // as well.
    EXPECT_EQ(stringByAddingPercentEscapes("a-b.c", {}, "-"), "a%2Db.c");
    EXPECT_EQ(stringByAddingPercentEscapes("a b", " "), "a b");
    EXPECT_EQ(stringByAddingPercentEscapes("[x]"), "%5Bx%5D");

    EXPECT_EQ(stringByRemovingPercentEncoding("a%20b%E6%97%A5"), "a b\xE6\x97\xA5");
    EXPECT_EQ(stringByRemovingPercentEncoding("plain+text"), "plain+text");
    // The last two are well-formed escapes, but their bytes are not complete UTF-8, so decoding
    // fails for them too.
    for (const char* bad : {"%", "%4", "%zz", "%FF", "%E6%97"}) {
        EXPECT_FALSE(stringByRemovingPercentEncoding(bad)) << bad;
    }
    // Brackets are missing from the list of extra characters because they are escaped anyway, as
    // the check of "[x]" shows.
    const std::string all = "!$&'()*+,-./:;=?@_~[]# \xC3\xA9";
    EXPECT_EQ(stringByRemovingPercentEncoding(stringByAddingPercentEscapes(all, {}, "!$&'()*+,-./:;=?@_~#")), all);
}
