/*
 * Builds the query text in one pass over the dictionary, choosing how to write each value by its
 * type.
 */
#include "stats/NSDictionaryTalloAdditions.h"

#include "platform/foundation/StringFormat.h"
#include "stats/NSStringTalloAdditions.h"

namespace NSDictionaryTalloAdditions {

std::string toQueryString(const platform::foundation::Dictionary& dictionary, bool escape) {
    std::string query;
    for (const auto& [key, value] : dictionary) {
        std::string text;
        if (value.isString()) {
            text = escape ? NSStringTalloAdditions::stringByAddingPercentEscapes(value.stringValue()) : value.stringValue();
        } else if (value.isInteger() || value.isBoolean()) {
            text = std::to_string(value.integerValue());
        } else if (value.isReal()) {
            text = platform::foundation::stringWithFormat("%@", value);
        } else {
            continue;
        }
        // The separator depends on the text so far, not on the position, so skipped values leave
        // no stray "&": a = 3, b = an array, c = "x" gives "a=3&c=x".
        if (!query.empty()) query += "&";
        query += key + "=" + text;
    }
    return query;
}

std::string toQueryString(const platform::foundation::Dictionary& dictionary) { return toQueryString(dictionary, true); }

}  // namespace NSDictionaryTalloAdditions
