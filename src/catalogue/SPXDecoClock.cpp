/*
 * Answers the current moment, or a stored one while it is set; reads and writes share one mutex,
 * and both statics live inside functions so that they exist at first use, whatever the
 * initialisation order.
 */
#include "catalogue/SPXDecoClock.h"

#include <mutex>

namespace SPXDecoClock {

namespace {
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}
std::optional<platform::foundation::Date>& fixed() {
    static std::optional<platform::foundation::Date> moment;
    return moment;
}
}  // namespace

platform::foundation::Date now() {
    std::lock_guard<std::mutex> guard(lock());
    return fixed().value_or(platform::foundation::Date::now());
}

void setNowForTesting(std::optional<platform::foundation::Date> moment) {
    std::lock_guard<std::mutex> guard(lock());
    fixed() = moment;
}

}  // namespace SPXDecoClock
