/*
 * Turns JSON text into platform values and back through the platform's JSON reader and writer. The
 * string and byte readers end in the same two-step parse: a strict attempt, then a lenient one
 * over the same text, so input that the strict attempt accepts is read once and logs nothing here.
 * The writer decides by the kind of the top value before it calls the platform, and logs the class
 * name of a kind it refuses.
 */
#include "foundation/TQJSON.h"

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Object.h"

using platform::foundation::Error;
using platform::foundation::JSONReadingOptions;
using platform::foundation::JSONSerialization;
using platform::foundation::Value;

namespace {

// The error as the platform prints one: domain, code and the reader's reason.
std::string errorText(const Error& error) {
    std::string reason;
    // Without this entry the reason stays empty and the text ends in an empty pair of quotes.
    if (auto it = error.userInfo.find("NSDebugDescription"); it != error.userInfo.end()) reason = it->second.stringValue();
    return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" + reason + "\"";
}

std::optional<Value> parseWithRetry(std::string_view text) {
    Error error;
    if (auto value = JSONSerialization::JSONObjectWithData(text, JSONReadingOptions::Strict, &error)) return value;
    platform::foundation::log("JSON parsing warning : " + errorText(error));
    // Cleared so that the second log line cannot carry the domain, code or reason of the strict
    // attempt.
    error = Error();
    auto value = JSONSerialization::JSONObjectWithData(text, JSONReadingOptions::Lenient, &error);
    if (!value) platform::foundation::log("JSON parsing error : " + errorText(error));
    return value;
}

// The class the platform would name for a value of this kind.
std::string classNameOf(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null: return "NSNull";
        case Value::Type::Boolean:
        case Value::Type::Integer:
        case Value::Type::Real: return "NSNumber";
        case Value::Type::String: return "NSString";
        case Value::Type::Data: return "NSData";
        case Value::Type::Date: return "NSDate";
        case Value::Type::Array: return "NSArray";
        case Value::Type::Dictionary: return "NSDictionary";
        case Value::Type::Object: return value.asObject()->className();
    }
    return "NSObject";
}

}  // namespace

std::optional<Value> TQJSONObjectFromString(std::optional<std::string_view> string) {
    // Only an absent string stops here; an empty one still goes through both attempts.
    if (!string) return std::nullopt;
    return parseWithRetry(*string);
}

std::optional<Value> TQJSONObjectFromData(std::optional<std::span<const std::uint8_t>> data) {
    if (!data) return std::nullopt;
    // The view borrows the caller's bytes and takes its length from the span, so no terminating
    // zero is needed.
    return parseWithRetry(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::optional<std::string> TQJSONStringFromObject(const Value& object) {
    if (object.isString() || object.isArray() || object.isDictionary()) return JSONSerialization::stringWithValue(object);
    platform::foundation::log("TQJSONStringFromObject : " + classNameOf(object) + " is not support json serialize");
    return std::nullopt;
}
