#pragma once

// The common library's null-object rule. On the phone a category made the null object answer
// nil, 0 or NO to any message; here every accessor of platform::foundation::Value already
// reads a null value (a JSON null from the server) that way, so only the test remains:
// isNotNull answers NO for the null value and YES for anything else.
// Tests: tests/foundation/TQJSONTest.cpp

#include "platform/foundation/Value.h"

namespace NSObjectNilObject {

bool isNotNull(const platform::foundation::Value& value);

}  // namespace NSObjectNilObject
