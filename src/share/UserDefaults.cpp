/*
 * Reads and writes one boolean through the platform's standard user defaults, whose class has the
 * same name as this global one, hence the full qualification.
 */
#include "share/UserDefaults.h"

#include "platform/foundation/UserDefaults.h"

namespace {
constexpr const char* kAuthorizedKey = "keyAuthVO";
}

void UserDefaults::setVomoAuthorized(bool authorized) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    defaults.setBool(authorized, kAuthorizedKey);
    defaults.synchronize();
}

bool UserDefaults::isVomoAuthorized() { return platform::foundation::UserDefaults::standardUserDefaults().boolForKey(kAuthorizedKey); }
