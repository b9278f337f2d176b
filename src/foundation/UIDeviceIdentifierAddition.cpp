#include "foundation/UIDeviceIdentifierAddition.h"

#include "foundation/NSStringMD5Addition.h"
#include "foundation/SPXSettings.h"

namespace UIDeviceIdentifierAddition {

std::string uniqueGlobalDeviceIdentifier() {
    // getUUID never answers an empty text, so the digest is always there.
    return NSStringMD5Addition::stringFromMD5(SPXSettings::getUUID()).value_or("");
}

}  // namespace UIDeviceIdentifierAddition
