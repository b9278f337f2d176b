// VomoAdapterUtil: the messenger kit's text helpers: the form encoding of its requests and
// authorization URL, and the reading of the query its return URL brings.
#pragma once

#include <map>
#include <string>

#include "platform/foundation/Value.h"

class VomoAdapterUtil {
public:
    // UTF-8 percent-encoding that also escapes every character of "!*'();:@&=+$,/?%#[]".
    static std::string VAPercentEncode(const std::string& text);
    // "key=value" pairs joined by "&", in the dictionary's order; strings encoded, numbers as
    // their decimal text, anything else as its description.
    static std::string VAQueryStringFromDictionary(const platform::foundation::Dictionary& dictionary);
    // Splits at "&" (empty parts skipped), each part at its first "=" (none: an empty value),
    // names and values percent-decoded.
    static std::map<std::string, std::string> VADictionaryFromQueryString(const std::string& query);
};
