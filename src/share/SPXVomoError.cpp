/*
 * Builds an error value from a server's error dictionary, whose code may come as a number or as
 * text.
 */
#include "share/SPXVomoError.h"

#include <charconv>

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

std::int64_t codeOf(const Value& code) {
    if (code.isNumber()) return code.integerValue();
    if (const auto* text = code.asString()) {
        std::int64_t value = 0;
        const auto* end = text->data() + text->size();
        // The whole text must parse: "12804" gives 12804, while "12804x" or a number too large for
        // 64 bits ends as 0.
        if (auto [ptr, ec] = std::from_chars(text->data(), end, value); ec == std::errc() && ptr == end) return value;
    }
    return 0;
}

}  // namespace

SPXVomoError::SPXVomoError(const Value& errorDictionary) : Error(kServerDomain, codeOf(errorDictionary["code"])) {
    const Value& message = errorDictionary["message"];
    if (!message.isNull()) userInfo = Dictionary{{platform::foundation::kLocalizedDescriptionKey, Value(message.stringValue())}};
}
