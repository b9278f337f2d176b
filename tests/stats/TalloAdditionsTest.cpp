/*
 * Tests the helpers that turn events and identifiers into parts of a tracking request. The browser
 * id travels from the cookie storage through TalloUtil into memory and the user defaults, and from
 * there into request headers. The order of resets therefore matters: resetForTesting forgets the
 * copy in memory, while resetWithKey also removes the stored value. The device id is kept in the
 * same two places.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/URLRequest.h"
#include "stats/NSDictionaryTalloAdditions.h"
#include "stats/NSMutableURLRequestTalloAdditions.h"
#include "stats/NSStringTalloAdditions.h"
#include "stats/TalloUtil.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using platform::foundation::Dictionary;
using platform::foundation::Value;

// Cookies with one name but different domains are separate entries, which lets a test hold several
// NNB cookies at once. An ASSERT needs a void function and leaves only this helper, not the
// calling test.
void storeCookie(const std::string& name, const std::string& value, const std::string& domain) {
    Dictionary properties{{platform::net::kHTTPCookieName, Value(name)},
                          {platform::net::kHTTPCookieValue, Value(value)},
                          {platform::net::kHTTPCookieDomain, Value(domain)},
                          {platform::net::kHTTPCookiePath, Value("/")}};
    auto cookie = platform::net::HTTPCookie::cookieWithProperties(properties);
    ASSERT_TRUE(cookie.has_value());
    platform::net::HTTPCookieStorage::sharedHTTPCookieStorage().setCookie(*cookie);
}

TEST(TalloAdditionsTest, PercentEscapesLeaveOnlyLettersAndDigits) {
    // Stricter than usual URL escaping: even "-", ".", "_" and "~" are escaped. Text is handled
    // byte by byte, so the two UTF-8 bytes of the accented letter give %C3%A9.
    const std::pair<const char*, const char*> cases[] = {
        {"-._~", "%2D%2E%5F%7E"},         {"a b", "a%20b"},
        {"100%", "100%25"},               {"caf\xC3\xA9", "caf%C3%A9"},
        {"!$&'()*+,/:;=?@[]#", "%21%24%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D%23"},
        {"Az09", "Az09"},                 {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NSStringTalloAdditions::stringByAddingPercentEscapes(text), expected) << text;
}

TEST(TalloAdditionsTest, QueryStringEscapesStringsOnlyAndSkipsOtherValues) {
    // The pairs come out sorted by key, not in this order. The number is written as it is, and the
    // array under "x" is left out together with its key.
    const Dictionary event{{"nsc", Value("iphoneapp.snapora")},
                           {"a", Value("cmr_tap.shutter button")},
                           {"m", Value("0")},
                           {"u", Value("about%3Ablank")},
                           {"n", Value(-12)},
                           {"x", Value(platform::foundation::Array{Value(1)})}};
    EXPECT_EQ(NSDictionaryTalloAdditions::toQueryString(event, false),
              "a=cmr_tap.shutter button&m=0&n=-12&nsc=iphoneapp.snapora&u=about%3Ablank");
    // Text that is already escaped is escaped once more: "%3A" becomes "%253A". The minus of -12
    // stays, although a "-" inside a string would become %2D.
    EXPECT_EQ(NSDictionaryTalloAdditions::toQueryString(event),
              "a=cmr%5Ftap%2Eshutter%20button&m=0&n=-12&nsc=iphoneapp%2Esnapora&u=about%253Ablank");
}

TEST(TalloAdditionsTest, BrowserIdComesFromTheLastNNBCookieAndStaysStored) {
    TalloUtil::resetForTesting();  // a browser id an earlier test left in memory
    EXPECT_EQ(TalloUtil::NNBforLcs(), "");
    platform::net::URLRequest request(*platform::foundation::URL::URLWithString("http://127.0.0.1/cc"));
    // Without a browser id both calls must leave the request without headers.
    NSMutableURLRequestTalloAdditions::addTrack(request);
    NSMutableURLRequestTalloAdditions::appendTrack(request);
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());

    storeCookie("NNB", "", "a.example");
    storeCookie("NNB", "FIRST", "b.example");
    storeCookie("NNB", "SECOND", "c.example");
    // The expected value is read back from the storage, so the test does not depend on the order
    // in which the storage lists its cookies.
    const std::string last = platform::net::HTTPCookieStorage::sharedHTTPCookieStorage().cookies().back().value();
    EXPECT_EQ(TalloUtil::NNBforLcs(), last);
    EXPECT_EQ(platform::foundation::UserDefaults::standardUserDefaults().stringForKey("kNNBKey"), last);

    NSMutableURLRequestTalloAdditions::addTrack(request);
    NSMutableURLRequestTalloAdditions::appendTrack(request);
    EXPECT_EQ(request.valueForHTTPHeaderField("Cookie"), "UDID=" + last);
    EXPECT_EQ(request.valueForHTTPHeaderField("UDID"), last);

    // Kept in the defaults: a new process (cache forgotten, cookies gone) still knows it.
    platform::net::HTTPCookieStorage::resetForTesting();
    TalloUtil::resetForTesting();
    EXPECT_EQ(TalloUtil::NNBforLcs(), last);
    // The call above has just loaded the id into memory again, so an empty result below needs both
    // the stored value and that copy gone.
    TalloUtil::resetWithKey(TalloUtil::kNNBKey);
    platform::net::HTTPCookieStorage::resetForTesting();
    EXPECT_EQ(TalloUtil::NNBforLcs(), "");
}

TEST(TalloAdditionsTest, DeviceUUIDIsAnUpperCaseDigestMadeOnceAndKept) {
    const std::string uuid = TalloUtil::md5UUID();
    // An MD5 digest has 128 bits, which makes 32 hexadecimal digits.
    EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9A-F]{32}"))) << uuid;
    // With the copy in memory forgotten, the same id can only come from the stored value.
    TalloUtil::resetForTesting();
    EXPECT_EQ(TalloUtil::md5UUID(), uuid);
    TalloUtil::resetWithKey(TalloUtil::kUUIDKey);
    EXPECT_FALSE(TalloUtil::loadWithKey(TalloUtil::kUUIDKey).has_value());
    // The digest is not a pure function of the device: once the stored value is removed, a
    // different id is made.
    EXPECT_NE(TalloUtil::md5UUID(), uuid);
}

}  // namespace
