// Feeds arbitrary format strings and arguments to the formatter: formats from resources must
// never read past their arguments, crash or ask for unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/foundation/StringFormat.h"

using namespace platform::foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the arguments: up to four, of kinds taken from its bits.
    const std::uint8_t kinds = data[0];
    std::vector<Value> arguments;
    for (int i = 0; i < (kinds & 3) + 1; ++i) {
        switch ((kinds >> (2 + i)) & 3) {
            case 0: arguments.emplace_back(-123456789012LL); break;
            case 1: arguments.emplace_back(3.5); break;
            case 2: arguments.emplace_back("text \xE6\x97\xA5"); break;
            default: arguments.emplace_back(Array{1, "two"}); break;
        }
    }
    const std::string_view format(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string out = stringWithFormatArguments(format, arguments);
    // Every conversion's field is clamped, so the output stays proportionate to the format.
    if (out.size() > (format.size() + 1) * 4200) std::abort();
    return 0;
}
