// The head of an HTTP answer read line by line: interim answers start over, repeated fields join
// (empty repeats adding nothing), cookies are kept one by one, odd lines are skipped and an outsized status cannot overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/HTTPHeaderParser.h"

using platform::net::HTTPHeaderParser;

namespace {

// Feeds the lines in order to a fresh parser and hands that parser back. The true results of
// addLine are added up, so a caller that passes endings learns how many lines closed the head; a
// null endings skips the count.
HTTPHeaderParser parse(const std::vector<std::string>& lines, int* endings = nullptr) {
    HTTPHeaderParser parser;
    int ended = 0;
    for (const auto& line : lines) ended += parser.addLine(line) ? 1 : 0;
    if (endings) *endings = ended;
    return parser;
}

}  // namespace

TEST(HTTPHeaderParserTest, AFinalAnswerAfterAnInterimOneKeepsOnlyItsOwnFields) {
    int endings = 0;
    const auto parser = parse({"HTTP/1.1 100 Continue\r\n", "X-Interim: yes\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                               "Content-Type:  text/plain \r\n", "Set-Cookie: a=1; Path=/\r\n", "set-cookie: b=2\r\n",
                               "X-Many: one\r\n", "x-many: two\r\n", "\r\n", "\r\n"},
                              &endings);
    // The blank line after the 100 answer returned false and the one after the 200 returned true,
    // so endings is 1 although three blank lines were fed.
    EXPECT_EQ(parser.status(), 200);
    EXPECT_TRUE(parser.isComplete());
    EXPECT_EQ(endings, 1);  // the second blank line ends nothing more
    EXPECT_EQ(parser.headers().count("X-Interim"), 0u);
    // The field was sent as Content-Type with spaces on both sides of its value: names are found
    // whatever their case, and values are trimmed.
    EXPECT_EQ(parser.headers().at("content-type"), "text/plain");
    EXPECT_EQ(parser.headers().at("X-MANY"), "one, two");
    // A comma join as for X-Many would blur cookies together, since an Expires date has a comma of
    // its own.
    EXPECT_EQ(parser.setCookieLines(), (std::vector<std::string>{"a=1; Path=/", "b=2"}));
}

TEST(HTTPHeaderParserTest, OddLinesAreSkippedAndStatusesStayThreeDigits) {
    struct Case {
        const char* statusLine;
        int status;
    } cases[] = {{"HTTP/1.1 302 Found", 302}, {"HTTP/1.1 99999999999999999999 Huge", 999}, {"HTTP/1.1", 0}, {"HTTP/2 204", 204}};
    for (const auto& c : cases) {
        const auto parser = parse({c.statusLine, "Location: /next", "  folded", ": no name", "no colon", ""});
        EXPECT_EQ(parser.status(), c.status) << c.statusLine;
        // Location is the one field that counts; the indented line, the one with an empty name and
        // the one without a colon leave no entry.
        EXPECT_EQ(parser.headers().size(), 1u) << c.statusLine;
        // The empty last line completes the head for 204, 302 and 999, but not for the status line
        // without a number, whose status stays 0.
        EXPECT_EQ(parser.isComplete(), c.status >= 200) << c.statusLine;
    }
}

TEST(HTTPHeaderParserTest, EmptyRepeatsOfAFieldAddNothingToItsValue) {
    struct Case {
        std::vector<std::string> values;
        const char* joined;
    } cases[] = {{{"one", ""}, "one"}, {{"", "two"}, "two"}, {{"one", "", "three"}, "one, three"}, {{"", ""}, ""}};
    for (const auto& c : cases) {
        std::vector<std::string> lines{"HTTP/1.1 200 OK\r\n"};
        for (const auto& value : c.values) lines.push_back("X-Many: " + value + "\r\n");
        lines.push_back("\r\n");
        const auto parser = parse(lines);
        // With two empty values the field must still be there, holding an empty string, because
        // at() throws for a name that is missing.
        EXPECT_EQ(parser.headers().at("X-Many"), c.joined) << c.joined;
    }
}
