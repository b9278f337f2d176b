/*
 * Escapes a text by giving the platform's encoder only ASCII letters and digits as allowed, so an
 * already escaped "%20" becomes "%2520".
 */
#include "stats/NSStringTalloAdditions.h"

#include "platform/foundation/URL.h"

namespace NSStringTalloAdditions {

std::string stringByAddingPercentEscapes(std::string_view text) {
    static constexpr const char* kLettersAndDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return platform::foundation::stringByAddingPercentEncodingWithAllowedCharacters(text, kLettersAndDigits);
}

}  // namespace NSStringTalloAdditions
