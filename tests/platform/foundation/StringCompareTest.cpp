/*
 * Compares texts in two ways, ordering them with digit runs taken as numbers and searching one
 * inside another regardless of case and accents. Both tests are tables of inputs and expected
 * results, so a new rule is covered by adding a row.
 */
#include <gtest/gtest.h>

#include "platform/foundation/StringCompare.h"

using platform::foundation::compareNumeric;

TEST(StringCompareTest, OrdersDigitRunsByValueAndOtherCharactersLiterally) {
    struct Row {
        const char* note;
        const char* a;
        const char* b;
        int expected;
    };
    // In 10.10.0 against 10.2.0 the second runs are 10 and 2, so the result is 1 although the
    // character 1 sorts before 2. The run of nines does not fit in 64 bits, so runs cannot be
    // compared by converting them to built-in integers.
    const Row rows[] = {
        {"two-digit minor after one-digit", "10.10.0", "10.2.0", 1},
        {"major by value", "9.0.0", "10.0", -1},
        {"prefix orders first", "2.0", "2.0.1", -1},
        {"equal versions", "3.4.5", "3.4.5", 0},
        {"leading zeros are the same value", "1.01", "1.1", 0},
        {"case matters: upper before lower", "Beta", "alpha", -1},
        {"digits before letters", "1a", "a1", -1},
        {"run longer than any integer", "99999999999999999999999", "100000000000000000000000", -1},
        {"empty before anything", "", "0", -1},
        {"both empty", "", "", 0},
        {"non-ASCII by code point", "\xC3\xA9", "z", 1},
        {"text then number", "v10", "v9", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // The result is compared exactly, so it must be -1, 0 or 1 and not just have the right
        // sign.
        EXPECT_EQ(compareNumeric(row.a, row.b), row.expected);
        // Swapping the texts must negate the result, which a consistent sort order depends on;
        // equal rows give 0 both ways.
        EXPECT_EQ(compareNumeric(row.b, row.a), -row.expected);
    }
}

TEST(StringCompareTest, SearchIgnoresCaseAndAccentsButTakesTheTextLiterally) {
    using platform::foundation::containsIgnoringCaseAndDiacritics;
    struct Row {
        const char* text;
        const char* search;
        bool found;
    } rows[] = {
        {"Abc", "ab", true},
        {"\xC3\x81" "Bdef", "ab", true},           // precomposed A with acute
        {"A\xCC\x81" "Bdef", "ab", true},          // A followed by a combining acute
        {"Ren\xC3\xA9" "e", "RENEE", true},
        {"Stra\xC3\x9F" "e", "STRASSE", true},    // full case folding
        {"ab", "\xC3\xA1" "B", true},             // the accent may sit in the search text
        {"Abc", "abd", false},
        {"a.c", "a.c", true},
        {"abc", "a.c", false},                     // no pattern characters
        {"abc", "a*", false},
        {"Abc", "", false},                        // an empty search finds nothing
        {"", "a", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(containsIgnoringCaseAndDiacritics(row.text, row.search), row.found) << row.text << " / " << row.search;
    }
}
