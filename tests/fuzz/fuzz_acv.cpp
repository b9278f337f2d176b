// Feeds arbitrary bytes to the curve-file reader: it must never read past the data (the address
// sanitizer sees that), and it cannot answer more points than the data holds (4 bytes each after
// the 4-byte header and a 2-byte count per curve).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gpu/RastelACVFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RastelACVFile file(platform::foundation::Data(data, data + size));
    std::size_t points = 0;
    for (const auto* curve : {&file.rgbCompositeCurvePoints(), &file.redCurvePoints(), &file.greenCurvePoints(),
                              &file.blueCurvePoints()}) {
        if (*curve) points += (*curve)->size();
    }
    if (points > 0 && 4 + 4 * 2 + points * 4 > size) std::abort();
    return 0;
}
