/*
 * Stateless wrappers over JSONSerialization that convert between bytes and Value; both directions
 * report failure as nullopt.
 */
#include "notice/QBJSON.h"

#include "platform/foundation/JSONSerialization.h"

using platform::foundation::JSONReadingOptions;
using platform::foundation::JSONSerialization;
using platform::foundation::Value;

std::optional<Value> QBJSONObjectFromData(std::optional<std::string_view> data) {
    if (!data) return std::nullopt;
    if (auto strict = JSONSerialization::JSONObjectWithData(*data, JSONReadingOptions::FragmentsAllowed)) return strict;
    // FragmentsAllowed is set on both reads, so a bare top-level value such as 12 is accepted too.
    return JSONSerialization::JSONObjectWithData(*data, JSONReadingOptions::Lenient | JSONReadingOptions::FragmentsAllowed);
}

bool QBIsJSONSerializable(const Value& object) { return object.isString() || object.isDictionary() || object.isArray(); }

std::optional<std::string> QBJSONStringFromObject(const Value& object) {
    // Numbers, booleans and null stop here.
    if (!QBIsJSONSerializable(object)) return std::nullopt;
    return JSONSerialization::stringWithValue(object);
}
