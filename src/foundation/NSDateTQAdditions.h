// NSDateTQAdditions: the common library's date category: dates from and to ISO 8601 texts
// (through TQISO8601Parser and TQISO8601Formatter). Stateless; any thread.
// Tests: tests/foundation/TQISO8601Test.cpp
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace NSDateTQAdditions {

// The date of an ISO 8601 text; nullopt for no text and for any text the parser refuses.
std::optional<platform::foundation::Date> dateFromISO8601(std::optional<std::string_view> text);

// The date as "2025-12-01T09:30:15+09:00" in the system's time zone ("Z" when it is UTC).
std::string ISO8601String(platform::foundation::Date date);

// The text with the colon of every zone offset "+hh:mm" or "-hh:mm" dropped ("+09:00" becomes
// "+0900"), as readers of the basic zone form want it.
std::string converFormatWithISO8601TZDFormat(std::string_view text);

}  // namespace NSDateTQAdditions
