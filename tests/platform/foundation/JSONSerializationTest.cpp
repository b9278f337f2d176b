/*
 * Checks JSONSerialization in both directions: text to Value under the strict and lenient reading
 * options, and Value to text. Reader cases sit in tables that pass through checkReads, which
 * compares the parsed Value or requires an error with a description. Separate tests cover number
 * kinds, the nesting limit shared by the parser and the text-only check, round trips through the
 * writer, and values that JSON cannot represent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Object.h"

using platform::foundation::Array;
using platform::foundation::Data;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::JSONReadingOptions;
using platform::foundation::JSONSerialization;
using platform::foundation::Object;
using platform::foundation::Value;

namespace {

struct ReadCase {
    const char* name;
    std::string text;
    JSONReadingOptions options;
    std::optional<Value> expected;  // nullopt: the read must fail
};

// A case that should parse but does not ends the whole table, since ASSERT_TRUE returns from this
// helper; this also keeps the empty result from being dereferenced. Mismatches elsewhere are
// reported and the loop goes on.
void checkReads(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        auto result = JSONSerialization::JSONObjectWithData(c.text, c.options, &error);
        if (!c.expected) {
            EXPECT_FALSE(result) << result->description();
            // A refusal must also explain itself: the error carries the serializer's code and a
            // non-empty description, so a bare failure does not pass.
            EXPECT_EQ(error.code, JSONSerialization::kErrorCode);
            EXPECT_FALSE(error.userInfo["NSDebugDescription"].stringValue().empty());
            continue;
        }
        ASSERT_TRUE(result) << error.userInfo["NSDebugDescription"].description();
        EXPECT_EQ(*result, *c.expected) << result->description();
    }
}

}  // namespace

TEST(JSONSerialization, StrictReaderAcceptsDocumentsAndRejectsEverythingElse) {
    const auto strict = JSONReadingOptions::Strict;
    checkReads({
        {"object", R"({"a":1,"b":[true,false,null],"c":"x\u00e9"})", strict,
         Value(Dictionary{{"a", 1}, {"b", Array{true, false, nullptr}}, {"c", "x\xC3\xA9"}})},
        {"byte-order mark", "\xEF\xBB\xBF[1]", strict, Value(Array{1})},
        {"scalar at top level", "42", strict, std::nullopt},
        {"string at top level", R"("text")", strict, std::nullopt},
        {"scalar with fragments allowed", "42", JSONReadingOptions::FragmentsAllowed, Value(42)},
        {"trailing text", "[1] x", strict, std::nullopt},
        {"comment", "[1 /* c */]", strict, std::nullopt},
        {"line separator between tokens", "[1,\xE2\x80\xA8 2]", strict, std::nullopt},
        {"ill-formed UTF-8", "[\"a\xFF\"]", strict, std::nullopt},
        {"unpaired surrogate", R"(["\ud800"])", strict, std::nullopt},
        {"trailing comma", "[1,]", strict, std::nullopt},
        {"empty", "", strict, std::nullopt},
        {"unterminated", R"({"a":)", strict, std::nullopt},
    });
}

TEST(JSONSerialization, NumbersKeepTheirKind) {
    auto result = JSONSerialization::JSONObjectWithData(
        "[1, -7, 9223372036854775807, 9223372036854775808, 2.5, 1e2, true]");
    ASSERT_TRUE(result);
    const Value& v = *result;
    EXPECT_TRUE(v.at(0).isInteger());
    EXPECT_EQ(v.at(1).integerValue(), -7);
    // 9223372036854775807 is the largest signed 64-bit integer and must stay exact. The next
    // number, one higher, no longer fits and turns into a real instead of wrapping or failing.
    EXPECT_TRUE(v.at(2).isInteger());
    EXPECT_EQ(v.at(2).integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(v.at(3).isReal()) << "beyond 64 bits reads as a real";
    EXPECT_DOUBLE_EQ(v.at(3).doubleValue(), 9223372036854775808.0);
    EXPECT_TRUE(v.at(4).isReal());
    // The notation decides the kind, not the value: 1e2 equals 100 but is written with an
    // exponent, so it reads as a real.
    EXPECT_TRUE(v.at(5).isReal());
    EXPECT_TRUE(v.at(6).isBoolean());
}

TEST(JSONSerialization, EachLenientOptionLoosensItsOwnRule) {
    using O = JSONReadingOptions;
    // Ill-formed UTF-8 becomes U+FFFD: the truncated sequence E2 82 gives two replacements, one
    // for each byte. Literals like "a\xFF" "b" are split because a C++ hex escape takes every hex
    // digit that follows and would swallow the "b". Lenient does not include fragments, so "42
    // junk" still fails.
    checkReads({
        {"comments", "/* head \" */ {\"a\": 1 // tail\n}", O::AllowComments, Value(Dictionary{{"a", 1}})},
        {"comments need their option", "{\"a\": 1 // tail\n}", O::IgnoreTrailingText | O::AllowMalformedUnicode,
         std::nullopt},
        {"line separators", "[1,\xE2\x80\xA8 2,\xE2\x80\xA9 3]", O::AllowUnicodeLineSeparators, Value(Array{1, 2, 3})},
        {"line separator ends a line comment", "// note\xE2\x80\xA8[1]", O::AllowComments | O::AllowUnicodeLineSeparators,
         Value(Array{1})},
        {"line separator inside a string is kept", "[\"a\xE2\x80\xA8z\"]", O::AllowUnicodeLineSeparators,
         Value(Array{"a\xE2\x80\xA8z"})},
        {"ill-formed byte", "[\"a\xFF" "b\"]", O::AllowMalformedUnicode, Value(Array{"a\xEF\xBF\xBD" "b"})},
        {"truncated sequence", "[\"a\xE2\x82\"]", O::AllowMalformedUnicode, Value(Array{"a\xEF\xBF\xBD\xEF\xBF\xBD"})},
        {"unpaired high surrogate", R"(["\ud800x"])", O::AllowMalformedUnicode, Value(Array{"\xEF\xBF\xBDx"})},
        {"unpaired low surrogate", R"(["\udc00"])", O::AllowMalformedUnicode, Value(Array{"\xEF\xBF\xBD"})},
        {"surrogate pair stays whole", R"(["\ud83d\ude00"])", O::AllowMalformedUnicode, Value(Array{"\xF0\x9F\x98\x80"})},
        {"escaped quote before a surrogate", R"(["\"\ud800"])", O::AllowMalformedUnicode, Value(Array{"\"\xEF\xBF\xBD"})},
        {"trailing text", R"({"a":1} garbage)", O::IgnoreTrailingText, Value(Dictionary{{"a", 1}})},
        {"second document ignored", "[1][2]", O::IgnoreTrailingText, Value(Array{1})},
        {"all four at once", "[1, /* c */ \"\xFF\"]\xE2\x80\xA8 junk", O::Lenient, Value(Array{1, "\xEF\xBF\xBD"})},
        {"lenient still needs a value", "junk", O::Lenient, std::nullopt},
        {"lenient still refuses a scalar document", "42 junk", O::Lenient, std::nullopt},
    });
}

TEST(JSONSerialization, DeepNestingFailsInsteadOfCrashing) {
    // The brackets are never closed, so the text is invalid anyway; looking for "deeper" in the
    // description makes sure that the depth limit stopped the reader and not the end of the text.
    std::string deep(200000, '[');
    Error error;
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData(deep, {}, &error));
    EXPECT_NE(error.userInfo["NSDebugDescription"].stringValue().find("deeper"), std::string::npos);

    // The limit itself is allowed: kMaxDepth nested arrays parse, and one more pair around them
    // fails.
    const int allowed = JSONSerialization::kMaxDepth;
    std::string nested = std::string(allowed, '[') + std::string(allowed, ']');
    EXPECT_TRUE(JSONSerialization::JSONObjectWithData(nested));
    std::string tooDeep = "[" + nested + "]";
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData(tooDeep));

    // The same limit, asked of the text alone by the readers that build nlohmann's tree.
    EXPECT_TRUE(JSONSerialization::nestsTooDeep(deep));
    EXPECT_TRUE(JSONSerialization::nestsTooDeep(tooDeep));
    EXPECT_FALSE(JSONSerialization::nestsTooDeep(nested));
    // The escaped quote does not end the string, so the "{" after it is still text. The real
    // nesting is two levels, the array and the empty object.
    EXPECT_FALSE(JSONSerialization::nestsTooDeep("[\"" + std::string(1000, '[') + "\\\"{\", {}]"))
        << "brackets in a string, escaped quote included, do not nest";
    // Only depth is judged here, not validity: surplus closing brackets are no JSON, yet the
    // answer is false because nothing nests deeply.
    EXPECT_FALSE(JSONSerialization::nestsTooDeep(std::string(1000, ']') + "[]"));
}

TEST(JSONSerialization, WriterRoundTripsWhatJSONCanHold) {
    Value value = Dictionary{
        {"list", Array{1, -2, 2.5, true, false, nullptr, "x\"y\\z\n"}},
        {"nested", Dictionary{{"k", "\xE3\x81\x82"}}},
        {"big", std::numeric_limits<std::int64_t>::min()},
    };
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "compact");
        auto text = JSONSerialization::stringWithValue(value, pretty);
        ASSERT_TRUE(text);
        // The list holds a string with a newline, which the writer must escape. A raw newline in
        // the output can therefore come only from the pretty layout.
        EXPECT_EQ(text->find('\n') != std::string::npos, pretty);
        auto back = JSONSerialization::JSONObjectWithData(*text);
        ASSERT_TRUE(back) << *text;
        EXPECT_EQ(*back, value);
        // The kind is checked on its own, so that a Boolean written as a number would be noticed
        // whatever equality makes of it.
        EXPECT_TRUE(back->operator[]("list").at(3).isBoolean()) << "Booleans stay Booleans";
    }
    EXPECT_EQ(JSONSerialization::stringWithValue(Value(Array{1, 2.5, "a"})), R"([1,2.5,"a"])");
    // The writer accepts a lone string at the top level, although the strict reader refuses such a
    // document; reading it back takes FragmentsAllowed.
    EXPECT_EQ(JSONSerialization::stringWithValue(Value("a")), R"("a")");
}

TEST(JSONSerialization, WriterRefusesWhatJSONCannotHold) {
    struct Case {
        const char* name;
        Value value;
    };
    // Each bad value sits inside an array or dictionary, the infinity two arrays deep, so the
    // writer has to examine nested content and not just the outermost value.
    const Case cases[] = {
        {"data", Value(Array{Value(Data{1, 2})})},
        {"date", Value(Dictionary{{"when", Value(Date::now())}})},
        {"NaN", Value(Array{std::nan("")})},
        {"infinity", Value(Array{Array{std::numeric_limits<double>::infinity()}})},
        {"object", Value(Dictionary{{"o", Value(std::make_shared<Object>())}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(JSONSerialization::stringWithValue(c.value, false, &error));
        EXPECT_EQ(error.code, JSONSerialization::kErrorCode);
        // The validity check must agree with the writer, so that a caller can ask first and rely
        // on the answer.
        EXPECT_FALSE(JSONSerialization::isValidJSONObject(c.value));
    }
}
