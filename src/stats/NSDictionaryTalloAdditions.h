#pragma once

#include <string>

#include "platform/foundation/Value.h"

// The statistics library's query text of a parameter dictionary: "key=value" pairs joined by
// "&" in the dictionary's order (by key); a string value escaped with
// NSStringTalloAdditions::stringByAddingPercentEscapes when `escape` is YES, a number as its
// decimal text (never escaped), other values skipped. Keys are written as they are.
// Tests: tests/stats/TalloAdditionsTest.cpp
namespace NSDictionaryTalloAdditions {
std::string toQueryString(const platform::foundation::Dictionary& dictionary, bool escape);
std::string toQueryString(const platform::foundation::Dictionary& dictionary);
}  // namespace NSDictionaryTalloAdditions
