/*
 * Makes errors from errno values and renders errors as text; the description stored by the first
 * is what the second returns.
 */
#include "platform/foundation/Error.h"

#include <cstring>

namespace platform::foundation {

std::string Error::localizedDescription() const {
    // A description that is not a string counts as missing.
    if (auto it = userInfo.find(kLocalizedDescriptionKey); it != userInfo.end() && it->second.isString()) {
        return *it->second.asString();
    }
    return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

Error Error::posix(int errnoValue, std::string path) {
    Dictionary info{{kLocalizedDescriptionKey, Value(std::string(std::strerror(errnoValue)))}};
    // Without a path the key is absent, not empty.
    if (!path.empty()) info.emplace(kFilePathErrorKey, Value(std::move(path)));
    return Error(kPOSIXErrorDomain, errnoValue, std::move(info));
}

}  // namespace platform::foundation
