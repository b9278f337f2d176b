#include "stats/QuorFormatter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "foundation/UIDeviceIdentifierAddition.h"
#include "platform/foundation/UUID.h"
#include "platform/system/CrashReport.h"

using platform::system::CrashBinaryImage;
using platform::system::CrashReport;
using platform::system::CrashStackFrame;

namespace {

constexpr std::uint32_t kMachTypeEncoding = 1;
constexpr std::uint64_t kCPUTypeARM = 12;
constexpr std::uint64_t kCPUTypeARM64 = 0x100000c;
constexpr std::uint64_t kCPUTypeX86 = 7;
constexpr std::uint64_t kCPUTypeX86_64 = 0x1000007;
constexpr std::uint64_t kCPUTypePowerPC = 18;
constexpr std::uint64_t kArchitectureFlagsMask = 0xff000000;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first only measures, the second writes into a string of that size
// plus the terminator. The first pass uses up its argument list, hence the copy. An encoding error
// or an empty result gives an empty string. Patterns must be literals in the code with report
// texts as their arguments, since a '%' in a pattern starts a conversion.
std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list copy;
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
    va_end(arguments);
    return text;
}

std::string lastPathComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string operatingSystemName(std::uint32_t code) {
    switch (code) {
        case 0: return "Mac OS X";
        case 1: return "iPhone OS";
        case 2: return "Mac OS X";
        default: return format("Unknown (%d)", static_cast<int>(code));
    }
}

struct CodeType {
    std::string name;
    bool is64Bit = true;
};

// The first image with a known Mach CPU type decides. An unknown type only leaves the switch, so
// the loop goes on to the next image. The report's own architecture field is the fallback when no
// image helps; an unknown code there is printed as its number and treated as 64-bit.
CodeType codeTypeOfReport(const CrashReport& report) {
    for (const CrashBinaryImage& image : report.images) {
        if (!image.codeType || image.codeType->typeEncoding != kMachTypeEncoding) continue;
        switch (image.codeType->cpuType) {
            case kCPUTypeARM: return {"ARM", false};
            case kCPUTypeARM64: return {"ARM-64", true};
            case kCPUTypeX86: return {"X86", false};
            case kCPUTypeX86_64: return {"X86-64", true};
            case kCPUTypePowerPC: return {"PPC", false};
            default: break;
        }
    }
    switch (report.systemInfo.architecture) {
        case 0: return {"X86", false};
        case 1: return {"X86-64", true};
        case 2:
        case 5: return {"ARM", false};
        case 3: return {"PPC", false};
        default: return {format("Unknown (%d)", static_cast<int>(report.systemInfo.architecture)), true};
    }
}

std::string architectureName(const CrashBinaryImage& image) {
    if (!image.codeType || image.codeType->typeEncoding != kMachTypeEncoding) return "???";
    const std::uint64_t subtype = image.codeType->cpuSubtype;
    switch (image.codeType->cpuType) {
        case kCPUTypeARM:
            return subtype == 6 ? "armv6" : subtype == 9 ? "armv7" : subtype == 11 ? "armv7s" : "arm-unknown";
        case kCPUTypeARM64: return subtype == 0 ? "arm64" : subtype == 13 ? "armv8" : "arm64-unknown";
        case kCPUTypeX86: return "i386";
        case kCPUTypeX86_64: return "x86_64";
        case kCPUTypePowerPC: return "powerpc";
        default: return "???";
    }
}

// The platform's default rendering of a date: "2015-07-01 12:34:56 +0000".
std::string dateText(platform::foundation::Date date) {
    // Floor instead of a plain cast keeps times before 1970 right: -0.5 becomes -1, which is
    // 23:59:59 on 1969-12-31, where a cast would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm parts{};
    // gmtime_r gives UTC, which the fixed "+0000" needs, and fills a local struct instead of a
    // shared one.
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// Masking the flag byte lets 64-bit ARM count as ARM too: 0x100000c becomes 0xc, which is 12.
// Without machine info the answer is false and register names stay as they are.
bool registersUseARMNames(const CrashReport& report) {
    return report.machineInfo && report.machineInfo->processor.typeEncoding == kMachTypeEncoding &&
           (report.machineInfo->processor.cpuType & ~kArchitectureFlagsMask) == kCPUTypeARM;
}

}  // namespace

std::optional<std::string> QuorFormatter::uuid() {
    const std::string text = platform::foundation::UUID::create().UUIDString();
    if (text.empty()) return std::nullopt;
    return text;
}

// Cuts a 32-character identifier into groups of 8, 4, 4, 4 and 12 and upper-cases it, so
// "0123456789abcdef0123456789abcdef" becomes "01234567-89AB-CDEF-0123-456789ABCDEF". Another
// length gives a fresh UUID, so the key then differs from report to report.
std::string QuorFormatter::reportKey() {
    const std::string identifier = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    if (identifier.size() == 32) {
        std::string text = identifier.substr(0, 8) + "-" + identifier.substr(8, 4) + "-" + identifier.substr(12, 4) +
                           "-" + identifier.substr(16, 4) + "-" + identifier.substr(20);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        return text;
    }
    return uuid().value_or("???");
}

std::string QuorFormatter::formatStackFrame_frameIndex_report(const CrashStackFrame& frame, std::int64_t frameIndex,
                                                               const CrashReport& report) {
    std::string name = "???";
    std::uint64_t base = 0;
    std::uint64_t offset = 0;
    if (const CrashBinaryImage* image = report.imageForAddress(frame.instructionPointer)) {
        name = lastPathComponent(image->imageName);
        base = image->imageBaseAddress;
        offset = frame.instructionPointer - base;
    }
    return format("%-4ld%-36s0x%08llx 0x%llx + %lld\n", static_cast<long>(frameIndex), name.c_str(),
                  static_cast<unsigned long long>(frame.instructionPointer), static_cast<unsigned long long>(base),
                  static_cast<long long>(offset));
}

std::string QuorFormatter::stringValueForCrashReport_withTextFormat(const CrashReport& report, int) {
    const CodeType codeType = codeTypeOfReport(report);
    const std::string hardwareModel =
        report.machineInfo && report.machineInfo->modelName ? *report.machineInfo->modelName : "???";
    std::string text;

    // Header.
    text += "Incident Identifier: " + uuid().value_or("???") + "\n";
    text += "CrashReporter Key:   " + reportKey() + "\n";
    text += "Hardware Model:      " + hardwareModel + "\n";

    // Process.
    std::string processName = "???", processID = "???", processPath = "???", parentName = "???", parentID = "???";
    // The process info and its three texts are optional separately, so the placeholders are
    // replaced one by one; the two ids come with the info itself.
    if (const auto& process = report.processInfo) {
        if (process->processName) processName = *process->processName;
        if (process->processPath) processPath = *process->processPath;
        if (process->parentProcessName) parentName = *process->parentProcessName;
        processID = std::to_string(process->processID);
        parentID = std::to_string(process->parentProcessID);
    }
    text += "Process:         " + processName + " [" + processID + "]\n";
    text += "Path:            " + processPath + "\n";
    text += "Identifier:      " + report.applicationInfo.applicationIdentifier + "\n";
    text += "Version:         " + report.applicationInfo.applicationVersion + "\n";
    text += "Code Type:       " + codeType.name + "\n";
    text += "Parent Process:  " + parentName + " [" + parentID + "]\n";
    text += "\n";

    // System.
    text += "Date/Time:       " + dateText(report.systemInfo.timestamp) + "\n";
    text += "OS Version:      " + operatingSystemName(report.systemInfo.operatingSystem) + " " +
            report.systemInfo.operatingSystemVersion + " (" + report.systemInfo.operatingSystemBuild.value_or("???") +
            ")\n";
    text += "Report Version:  104\n";
    text += "\n";

    // Exception.
    text += "Exception Type:  " + report.signalInfo.name + "\n";
    text += format("Exception Codes: %s at 0x%llx\n", report.signalInfo.code.c_str(),
                   static_cast<unsigned long long>(report.signalInfo.address));
    // Names the first thread marked as crashed; without one the line is left out.
    for (const auto& thread : report.threads) {
        if (thread.crashed) {
            text += format("Crashed Thread:  %ld\n", static_cast<long>(thread.threadNumber));
            break;
        }
    }
    text += "\n";
    if (report.exceptionInfo) {
        text += "Application Specific Information:\n";
        text += "*** Terminating app due to uncaught exception '" + report.exceptionInfo->exceptionName +
                "', reason: '" + report.exceptionInfo->exceptionReason + "'\n";
        text += "\n";
    }

    // Threads.
    const platform::system::CrashThreadInfo* crashedThread = nullptr;
    std::int64_t highestThreadNumber = 0;
    // Taken by reference: crashedThread points into report.threads and is read after the loop,
    // where a copy would be gone.
    for (const auto& thread : report.threads) {
        if (thread.crashed) {
            text += format("Thread %ld Crashed:\n", static_cast<long>(thread.threadNumber));
            crashedThread = &thread;
        } else {
            text += format("Thread %ld:\n", static_cast<long>(thread.threadNumber));
        }
        for (std::size_t i = 0; i < thread.stackFrames.size(); ++i) {
            text += formatStackFrame_frameIndex_report(thread.stackFrames[i], static_cast<std::int64_t>(i), report);
        }
        text += "\n";
        highestThreadNumber = std::max(highestThreadNumber, thread.threadNumber);
    }

    // The exception's own backtrace, as a thread of its own.
    if (report.exceptionInfo && !report.exceptionInfo->stackFrames.empty()) {
        // One above the highest number in use, so the backtrace collides with no real thread:
        // threads 0, 1 and 7 give 8.
        const long number = static_cast<long>(highestThreadNumber + 1);
        text += format("Thread %ld name:  Exception Backtrace\n", number);
        text += format("Thread %ld:\n", number);
        const auto& frames = report.exceptionInfo->stackFrames;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            text += formatStackFrame_frameIndex_report(frames[i], static_cast<std::int64_t>(i), report);
        }
        text += "\n";
    }

    // The crashed thread's registers, four to a row.
    if (crashedThread) {
        text += format("Thread %ld crashed with %s Thread State:\n", static_cast<long>(crashedThread->threadNumber),
                       codeType.name.c_str());
        const bool armNames = registersUseARMNames(report);
        std::size_t count = 0;
        for (const auto& registerInfo : crashedThread->registers) {
            const std::string name = armNames && registerInfo.name == "r12" ? "ip" : registerInfo.name;
            text += format(codeType.is64Bit ? "%6s: 0x%016llx " : "%6s: 0x%08llx ", name.c_str(),
                           static_cast<unsigned long long>(registerInfo.value));
            // 33 registers fill eight rows and leave one over, which the check after the loop
            // closes; 32 end on a full row and get no extra break.
            if (++count % 4 == 0) text += "\n";
        }
        if (count % 4 != 0) text += "\n";
        text += "\n";
    }

    // Images, by base address.
    text += "Binary Images:\n";
    std::vector<const CrashBinaryImage*> images;
    // Pointers are sorted because the report is const and its images need not be copied; images
    // with equal base addresses keep the report's order.
    for (const auto& image : report.images) images.push_back(&image);
    std::stable_sort(images.begin(), images.end(), [](const CrashBinaryImage* a, const CrashBinaryImage* b) {
        return a->imageBaseAddress < b->imageBaseAddress;
    });
    const std::string mainPath = report.processInfo && report.processInfo->processPath ? *report.processInfo->processPath : "";
    for (const CrashBinaryImage* image : images) {
        // The end is inclusive: base 0x100000000 with size 0x4000 ends at 0x100003fff. A size of 0
        // counts as 1, so the end equals the base instead of falling below it.
        const std::uint64_t end = image->imageBaseAddress + std::max<std::uint64_t>(1, image->imageSize) - 1;
        // The "+" marks the process's own executable, matched by its full path; with no process
        // path no image gets it.
        const bool isMain = report.processInfo && report.processInfo->processPath && image->imageName == mainPath;
        // The widths 18 and 10 hold "0x" plus 16 or 8 digits, so the columns line up.
        text += format(codeType.is64Bit ? "%#18llx - %#18llx %s%s %s  <%s> %s\n" : "%#10llx - %#10llx %s%s %s  <%s> %s\n",
                       static_cast<unsigned long long>(image->imageBaseAddress), static_cast<unsigned long long>(end),
                       isMain ? "+" : " ", lastPathComponent(image->imageName).c_str(),
                       architectureName(*image).c_str(), image->imageUUID.value_or("???").c_str(),
                       image->imageName.c_str());
    }
    return text;
}
