// Feeds arbitrary bytes to the property-list reader (binary and XML) and writes back what it
// read in both formats: none of it may crash, hang or exhaust memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/foundation/PropertyListSerialization.h"

using platform::foundation::PropertyListFormat;
using platform::foundation::PropertyListSerialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto value = PropertyListSerialization::propertyListWithData(std::span(data, size))) {
        (void)PropertyListSerialization::dataWithPropertyList(*value, PropertyListFormat::Binary);
        (void)PropertyListSerialization::dataWithPropertyList(*value, PropertyListFormat::XML);
    }
    return 0;
}
