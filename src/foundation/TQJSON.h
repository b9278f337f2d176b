#pragma once

// JSON helpers of the common library: read JSON text strictly, and when that fails retry
// leniently (comments, Unicode line separators, malformed Unicode, trailing text) with a log
// line for each failed attempt; write strings, arrays and dictionaries as compact JSON.
// No state; any thread. Tests: tests/foundation/TQJSONTest.cpp

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The parsed value, or nullopt. A nil (nullopt) input answers nullopt without logging. A strict
// failure logs "JSON parsing warning : <error>" and retries leniently; a lenient failure logs
// "JSON parsing error : <error>" as well.
std::optional<platform::foundation::Value> TQJSONObjectFromString(std::optional<std::string_view> string);
std::optional<platform::foundation::Value> TQJSONObjectFromData(std::optional<std::span<const std::uint8_t>> data);

// Compact JSON text of a string, array or dictionary (nullopt when the tree holds something
// JSON cannot). Any other kind logs "TQJSONStringFromObject : <class> is not support json
// serialize" and answers nullopt.
std::optional<std::string> TQJSONStringFromObject(const platform::foundation::Value& object);
