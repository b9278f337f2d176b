// Feeds arbitrary bytes to the JSON reader, strict and with every lenient option, and writes
// back what it read: none of it may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/JSONSerialization.h"

using platform::foundation::JSONReadingOptions;
using platform::foundation::JSONSerialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto options : {JSONReadingOptions::Strict, JSONReadingOptions::Lenient | JSONReadingOptions::FragmentsAllowed}) {
        if (auto value = JSONSerialization::JSONObjectWithData(text, options)) {
            (void)JSONSerialization::stringWithValue(*value, true);
        }
    }
    return 0;
}
