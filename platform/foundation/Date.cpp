/*
 * Turns the system clock's Unix time into seconds from the 2001 reference date.
 */
#include "platform/foundation/Date.h"

#include <chrono>

namespace platform::foundation {

Date Date::now() {
    using namespace std::chrono;
    auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
    return withTimeIntervalSince1970(since1970);
}

}  // namespace platform::foundation
