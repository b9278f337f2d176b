// Feeds arbitrary bytes, split into lines, to the parser of an HTTP answer's head: no crash, the
// status stays a three-digit number, every kept field has a name without a colon and a value
// without surrounding blanks, and a head is complete only after a final status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/HTTPHeaderParser.h"

using platform::net::HTTPHeaderParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    HTTPHeaderParser parser;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        rest.remove_prefix(line.size());
        const bool ended = parser.addLine(line);
        if (ended && (!parser.isComplete() || parser.status() < 200)) std::abort();
        if (parser.status() < 0 || parser.status() > 999) std::abort();
    }
    for (const auto& [name, value] : parser.headers()) {
        if (name.empty() || name.find(':') != std::string::npos) std::abort();
        if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
            std::abort();
    }
    return 0;
}
