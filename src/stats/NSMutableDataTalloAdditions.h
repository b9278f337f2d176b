#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

// Appends a text's UTF-8 bytes to a data object. Tests: tests/stats/TalloAdditionsTest.cpp
namespace NSMutableDataTalloAdditions {
void appendUTF8String(platform::foundation::Data& data, std::string_view text);
}  // namespace NSMutableDataTalloAdditions
