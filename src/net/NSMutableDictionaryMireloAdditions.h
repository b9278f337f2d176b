#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The server client's dictionary helper: stores an object only when both the object and the key
// are given, and leaves the dictionary as it was otherwise (an existing entry under the key is
// neither replaced nor removed). Nothing in the app calls it.
// Tests: tests/net/SPXJSONRequestSerializerTest.cpp
namespace NSMutableDictionaryMireloAdditions {
void setObjectIfNotNil_forKey(platform::foundation::Dictionary& dictionary,
                              const std::optional<platform::foundation::Value>& object,
                              const std::optional<std::string>& key);
}  // namespace NSMutableDictionaryMireloAdditions
