// Feeds arbitrary bytes as a script of the app's --script option: every text is parsed into
// commands or refused with a line and a reason, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AppScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto script = snapora::app::AppScript::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", error);
    if (!script && error.empty()) std::abort();  // a refusal always says why
    return 0;
}
