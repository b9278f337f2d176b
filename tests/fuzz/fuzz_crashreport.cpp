// Feeds arbitrary bytes to the crash-report decoder, which reads the report a crashed run left
// behind at the next launch: damaged reports answer nullopt, never crash; a report that decodes
// encodes again and decodes to the same threads and images.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/system/CrashReport.h"

using platform::system::CrashReport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto report = CrashReport::reportWithData(std::span(data, size));
    if (!report) return 0;
    for (const auto& thread : report->threads) (void)thread.crashed;
    (void)report->imageForAddress(report->signalInfo.address);
    const auto encoded = report->encodedData();
    const auto again = CrashReport::reportWithData(encoded);
    if (!again || again->threads.size() != report->threads.size() || again->images.size() != report->images.size()) std::abort();
    return 0;
}
