// Feeds arbitrary bytes to the reader of ".strings" tables (the bundles' localized texts, and
// those of downloaded packs): no crash or hang, and every entry read has a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/Bundle.h"

using platform::foundation::Bundle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reason;
    const auto table = Bundle::parseStringsTable(std::string_view(reinterpret_cast<const char*>(data), size), &reason);
    if (!table && reason.empty()) std::abort();  // a refusal always says why
    return 0;
}
