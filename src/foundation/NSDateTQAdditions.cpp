/*
 * Hands ISO 8601 reading and writing to the parser and formatter, and rewrites zone offsets with a
 * regular expression.
 */
#include "foundation/NSDateTQAdditions.h"

#include <regex>

#include "foundation/TQISO8601Formatter.h"
#include "foundation/TQISO8601Parser.h"

namespace NSDateTQAdditions {

std::optional<platform::foundation::Date> dateFromISO8601(std::optional<std::string_view> text) {
    return TQISO8601Parser::ISO8601ParseDateString(text).date;
}

std::string ISO8601String(platform::foundation::Date date) { return TQISO8601Formatter().stringFromDate(date); }

std::string converFormatWithISO8601TZDFormat(std::string_view text) {
    // The sign is required, so in "09:30:15+09:00" the colons of the time stay and only the
    // offset's goes.
    static const std::regex offset(R"(([\+-]\d{2}):(\d{2}))");
    return std::regex_replace(std::string(text), offset, "$1$2");
}

}  // namespace NSDateTQAdditions
