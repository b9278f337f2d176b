/*
 * Adds an entry to a caller's dictionary only when object and key both exist; insert_or_assign
 * then overwrites a value already there.
 */
#include "net/NSMutableDictionaryMireloAdditions.h"

namespace NSMutableDictionaryMireloAdditions {

void setObjectIfNotNil_forKey(platform::foundation::Dictionary& dictionary,
                              const std::optional<platform::foundation::Value>& object,
                              const std::optional<std::string>& key) {
    if (!object || !key) return;
    dictionary.insert_or_assign(*key, *object);
}

}  // namespace NSMutableDictionaryMireloAdditions
