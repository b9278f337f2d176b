// Feeds arbitrary texts to the URL parser and the percent escaping: no crash, escaping always
// round-trips through decoding, and numeric comparison stays antisymmetric.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/StringCompare.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/URL.h"

using namespace platform::foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The appended component is the input's own first 8 bytes, fewer if it is shorter; the cut can
    // split a multi-byte character, so the component may be invalid UTF-8 even when the text is
    // valid.
    if (auto url = URL::URLWithString(text)) {
        (void)url->path();
        (void)url->lastPathComponent();
        (void)url->pathExtension();
        (void)url->isFileURL();
        (void)url->URLByAppendingPathComponent(text.substr(0, 8));
    }
    (void)stringByRemovingPercentEncoding(text);

    // Only valid UTF-8 has to round-trip; other bytes just go through the bare decode above. A
    // decode that yields nothing aborts like a wrong one.
    if (isValidUTF8(text)) {
        const auto decoded = stringByRemovingPercentEncoding(stringByAddingPercentEscapes(text, {}, "#?&=+"));
        if (!decoded || *decoded != text) std::abort();
    }

    // Five bytes "12345" compare as "12" and "345". Swapping the sides must exactly negate the
    // result, so two empty halves must give 0.
    const auto half = text.size() / 2;
    const std::string_view a = text.substr(0, half);
    const std::string_view b = text.substr(half);
    if (compareNumeric(a, b) != -compareNumeric(b, a)) std::abort();
    return 0;
}
