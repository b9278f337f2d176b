/*
 * Holds null, numbers, text, arrays and dictionaries in one type, and checks how it reads,
 * converts, copies and compares them.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Value.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

TEST(Value, NullReadsAsNilZeroAndNo) {
    Value dict = Dictionary{{"a", nullptr}, {"n", 5}};
    // A missing key, a key looked up in a number and an index into a dictionary all give a null
    // value, so chained lookups need no checks between steps.
    for (const Value* v : {&dict["a"], &dict["missing"], &dict["n"]["deeper"], &dict.at(3)}) {
        EXPECT_TRUE(v->isNull());
        EXPECT_EQ(v->integerValue(), 0);
        EXPECT_FALSE(v->boolValue());
        EXPECT_EQ(v->stringValue(), "");
        EXPECT_EQ(v->asString(), nullptr);
    }
    EXPECT_EQ(dict["n"].integerValue(), 5);
}

TEST(Value, CoercionsFollowThePlatformNumberRules) {
    struct Case {
        Value value;
        std::int64_t integer;
        bool flag;
    };
    // Leading spaces are skipped and parsing stops at the first character that is not a digit.
    // Reals are cut toward zero, so -2.9 gives -2, not -3.
    const Case cases[] = {
        {Value("12abc"), 12, true}, {Value("  -7"), -7, true}, {Value("YES"), 0, true},
        {Value("true"), 0, true},   {Value("no"), 0, false},    {Value("007"), 7, true},
        {Value(2.9), 2, true},      {Value(-2.9), -2, true},    {Value(true), 1, true},
        {Value(0.0), 0, false},     {Value(Array{1}), 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.integerValue(), c.integer) << c.value.description();
        EXPECT_EQ(c.value.boolValue(), c.flag) << c.value.description();
    }
}

TEST(Value, CopiesAreDeepAndEqualityIsByValue) {
    Value original = Dictionary{{"list", Array{1, "two", 3.5}}, {"flag", true}};
    Value copy = original;
    // The change is made two levels down, where a shallow copy would have changed the original's
    // list as well.
    copy.asDictionary()->at("list").asArray()->push_back(4);
    EXPECT_EQ(original["list"].count(), 3u);
    EXPECT_EQ(copy["list"].count(), 4u);
    EXPECT_FALSE(original == copy);
    EXPECT_TRUE(Value(1) == Value(1.0));
    // Numbers and flags compare by numeric value across types, but text is not converted, so "1"
    // differs from 1.
    EXPECT_TRUE(Value(true) == Value(1));
    EXPECT_FALSE(Value("1") == Value(1));
    EXPECT_EQ(Value(0.1).stringValue(), "0.1");
}
