// JSON helpers of the notice kit: every answer of the notice service is read strictly first and,
// when that fails, again with the reader's four relaxations (comments, Unicode line separators,
// malformed Unicode, trailing text); the kit's log records are written as compact JSON text.
// Stateless; any thread. Tests: tests/notice/QBNoticeCommandTest.cpp
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The JSON value of the bytes, or nullopt when neither read succeeds (no bytes: nullopt).
std::optional<platform::foundation::Value> QBJSONObjectFromData(std::optional<std::string_view> data);
// YES for a string, dictionary or array.
bool QBIsJSONSerializable(const platform::foundation::Value& object);
// JSON text of a string, dictionary or array; nullopt for anything else.
std::optional<std::string> QBJSONStringFromObject(const platform::foundation::Value& object);
