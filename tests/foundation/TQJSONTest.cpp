/*
 * Checks the JSON reader and writer, null handling in parsed replies, MD5 hex digests and the
 * hardware model lookup. Much of the JSON part is about logging: a test captures the log around a
 * call and compares both the returned value and the lines written, so the wording and number of
 * lines are part of what is fixed here. The device test replaces a shared profile and puts it back
 * at the end.
 */
#include <gtest/gtest.h>

#include "foundation/NSObjectNilObject.h"
#include "foundation/TQJSON.h"
#include "foundation/TQMD5HexString.h"
#include "foundation/UIDeviceTQAdditions.h"
#include "platform/foundation/DeviceProfile.h"
#include "support/TestSupport.h"

using platform::foundation::Array;
using platform::foundation::Data;
using platform::foundation::Date;
using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using snapora::testing::LogCapture;

namespace {

// Counts matching lines, not occurrences: the comparison adds 0 or 1 per line however often the
// fragment appears in it.
std::size_t linesContaining(const LogCapture& log, std::string_view fragment) {
    std::size_t n = 0;
    for (const auto& line : log.lines()) n += line.find(fragment) != std::string::npos;
    return n;
}

}  // namespace

TEST(TQJSONTest, StrictFailuresRetryLenientlyWithOneLinePerFailedAttempt) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<Value> expected;
        std::size_t warnings;
        std::size_t errors;
    };
    // One warning stands for a failed strict attempt, one error for a failed lenient attempt after
    // it. So {"a":1}xyz gives a value and 1 and 0, while <html> gives nothing and 1 and 1. Empty
    // text counts as a failure of both, unlike missing input further down.
    const Case cases[] = {
        {"clean", R"({"a":[1,2]})", Value(Dictionary{{"a", Array{1, 2}}}), 0, 0},
        {"stray characters after", R"({"a":1}xyz)", Value(Dictionary{{"a", 1}}), 1, 0},
        {"comments", "[1, /* two */ 2] // end", Value(Array{1, 2}), 1, 0},
        {"no JSON at all", "<html>", std::nullopt, 1, 1},
        {"empty text", "", std::nullopt, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The string and the byte entry points have to agree in value and in log lines for the
        // same content.
        for (bool asData : {false, true}) {
            // A new capture per pass, so that the lines of one entry point are not counted for the
            // next.
            LogCapture log;
            Data bytes(c.text.begin(), c.text.end());
            auto value = asData ? TQJSONObjectFromData(std::span<const std::uint8_t>(bytes)) : TQJSONObjectFromString(c.text);
            EXPECT_EQ(value, c.expected);
            EXPECT_EQ(linesContaining(log, "JSON parsing warning : "), c.warnings);
            EXPECT_EQ(linesContaining(log, "JSON parsing error : "), c.errors);
            // The total rules out extra lines that carry neither prefix.
            EXPECT_EQ(log.lines().size(), c.warnings + c.errors);
        }
    }
    LogCapture log;
    EXPECT_FALSE(TQJSONObjectFromString(std::nullopt));
    EXPECT_FALSE(TQJSONObjectFromData(std::nullopt));
    EXPECT_TRUE(log.lines().empty()) << "nil input is silent";
}

TEST(TQJSONTest, WriterTakesStringsArraysAndDictionariesOnly) {
    EXPECT_EQ(TQJSONStringFromObject(Value(Dictionary{{"k", Array{1, "v"}}})), R"({"k":[1,"v"]})");
    EXPECT_EQ(TQJSONStringFromObject(Value(Array{})), "[]");
    EXPECT_EQ(TQJSONStringFromObject(Value("text")), R"("text")");

    struct Case {
        Value value;
        const char* className;
    };
    // A number, a date and a null are refused at the top level, with a log line that names the
    // class. Inside a container a number is fine, as the first expectation shows.
    const Case refused[] = {{Value(5), "NSNumber"}, {Value(Date::now()), "NSDate"}, {Value(), "NSNull"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.className);
        LogCapture log;
        EXPECT_FALSE(TQJSONStringFromObject(c.value));
        // Has to stop the test if no line was logged, since the next line reads the first one.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], std::string("TQJSONStringFromObject : ") + c.className + " is not support json serialize");
    }
    LogCapture log;
    // The array passes the check of the outer type; the bytes inside it are what cannot be
    // written. That refusal gives no text and, unlike the ones above, no log line.
    EXPECT_FALSE(TQJSONStringFromObject(Value(Array{Value(Data{1})}))) << "the writer's own refusal passes through";
    EXPECT_TRUE(log.lines().empty());
}

TEST(TQJSONTest, ServerNullsReadAsNothing) {
    auto reply = TQJSONObjectFromString(R"({"count": null, "item": null, "name": "x"})");
    ASSERT_TRUE(reply);
    const Value& count = (*reply)["count"];
    EXPECT_FALSE(NSObjectNilObject::isNotNull(count));
    EXPECT_TRUE(NSObjectNilObject::isNotNull((*reply)["name"]));
    // A null answers number and boolean reads with 0 and false, and a lookup by key with another
    // null, so callers can chain lookups into a reply without testing each step.
    EXPECT_EQ(count.integerValue(), 0);
    EXPECT_FALSE(count.boolValue());
    EXPECT_TRUE((*reply)["item"]["anything"].isNull());
}

TEST(TQJSONTest, MD5DigestsUTF8BytesUpToTheFirstZero) {
    struct Case {
        std::string text;
        const char* hex;
    };
    // The last text is built with its length, 7, because a plain literal would end at the zero
    // byte before reaching the function. Its digest equals that of "abc", which shows that the
    // bytes after the zero are not hashed.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},  // U+00E9 as its two UTF-8 bytes
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const auto& c : cases) EXPECT_EQ(TQMD5HexString(c.text), c.hex) << c.text;
}

TEST(TQJSONTest, SysInfoAnswersTheHardwareModel) {
    DeviceProfile profile;
    profile.hardwareModel = "iPhone5,2";
    DeviceProfile::overrideForTesting(profile);
    EXPECT_EQ(UIDeviceTQAdditions::sysInfoByName("hw.machine"), "iPhone5,2");
    EXPECT_EQ(UIDeviceTQAdditions::sysInfoByName("kern.unknown"), std::nullopt);
    // An empty model counts as unknown and gives no value instead of an empty string.
    profile.hardwareModel = "";
    DeviceProfile::overrideForTesting(profile);
    EXPECT_EQ(UIDeviceTQAdditions::sysInfoByName("hw.machine"), std::nullopt);
    // The override is shared state, so leaving it in place would give later tests this empty
    // model. The checks above are EXPECTs, which don't leave the test before this line.
    DeviceProfile::resetForTesting();
}
