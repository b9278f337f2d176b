/*
 * Offers the single test that tells a null value from others.
 */
#include "foundation/NSObjectNilObject.h"

namespace NSObjectNilObject {

bool isNotNull(const platform::foundation::Value& value) { return !value.isNull(); }

}  // namespace NSObjectNilObject
