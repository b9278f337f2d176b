// SPXDecoClock: the wall-clock moment that the decoration catalogue's day rules (pack expiry,
// new marks, valid-until) compare with; tests and the tour set it, everyone else reads the system.
#pragma once

#include <optional>

#include "platform/foundation/Date.h"

namespace SPXDecoClock {

// The set moment while one is set, otherwise Date::now(). Thread-safe.
platform::foundation::Date now();
// Sets (or, with nullopt, clears) the moment now() answers.
void setNowForTesting(std::optional<platform::foundation::Date> moment);

}  // namespace SPXDecoClock
