#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::system {
struct CrashReport;
struct CrashStackFrame;
}  // namespace platform::system

// QuorFormatter: a crash report as plain text in the layout of the phone's own crash logs (the
// "DmpData" of a crash event): header, process and system blocks, the exception, every thread
// with its frames, the exception backtrace, the crashed thread's registers and the images
// sorted by base address. Stateless; any thread.
// Tests: tests/stats/QuorFormatterTest.cpp
class QuorFormatter {
public:
    QuorFormatter() = delete;

    // The whole text; the format code is accepted and not used (there is one layout).
    static std::string stringValueForCrashReport_withTextFormat(const platform::system::CrashReport& report,
                                                                int textFormat);
    // One frame row: "%-4ld%-36s0x%08llx 0x%llx + %lld\n" with the index, the containing image's
    // file name ("???" when none), the address, the image base and the offset into it.
    static std::string formatStackFrame_frameIndex_report(const platform::system::CrashStackFrame& frame,
                                                          std::int64_t frameIndex,
                                                          const platform::system::CrashReport& report);
    // A new random UUID, upper-case 8-4-4-4-12.
    static std::optional<std::string> uuid();
    // The device's vendor-scoped identifier as UUID text: made from the app's device identifier,
    // so it stays the same on this device.
    static std::string reportKey();
};
