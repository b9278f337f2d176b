/*
 * Answers questions about the device's hardware, memory and system version, partly from the device
 * profile and partly from the host through sysconf and /proc. The memory report combines these
 * readings with figures kept from its previous call, which a mutex guards. The remaining functions
 * keep no state.
 */
#include "foundation/UIDeviceSPXAdditions.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/StringCompare.h"
#include "platform/ui/Application.h"

namespace UIDeviceSPXAdditions {
namespace {

constexpr unsigned kHwNcpu = 3;
constexpr unsigned kHwPhysmem = 5;
constexpr unsigned kHwPagesize = 7;

// The process's resident size in megabytes, from /proc/self/statm.
std::optional<double> residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long total = 0, resident = 0;
    // The first two fields of statm are the total and resident sizes in pages, hence the page size
    // below. A missing or unreadable file fails the extraction.
    if (!(statm >> total >> resident)) return std::nullopt;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0 / 1024.0;
}

}  // namespace

std::uint64_t getSysInfo(unsigned int typeSpecifier) {
    switch (typeSpecifier) {
    case kHwNcpu: {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf answers -1 on failure, so callers are given at least one processor.
        return n > 0 ? static_cast<std::uint64_t>(n) : 1;
    }
    case kHwPhysmem:
        return platform::foundation::DeviceProfile::current().physicalMemory;
    case kHwPagesize:
        return static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    default:
        return 0;
    }
}

std::uint64_t getHardwareMemory() { return getSysInfo(kHwPhysmem); }

double availableMemory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize <= 0) return 2147483647.0;
    return static_cast<double>(pages) * static_cast<double>(pageSize) / 1024.0 / 1024.0;
}

bool isMultitaskingEnabled() {
    // YES when the device answers the multitasking question and answers YES: a system before 4
    // has no such question to answer; from 4 on, the device's answer.
    return !isPriorToiOS4() && platform::ui::Application::isMultitaskingSupported();
}

bool isPriorToiOS4() {
    // Compared by number because a plain text comparison would put "10" below "4".
    return platform::foundation::compareNumeric(platform::foundation::DeviceProfile::current().systemVersion, "4") < 0;
}

std::string get_memory_string() {
    static std::mutex mutex;
    static double last = 0, largest = 0, lastLargest = 0;
    // Read before the lock is taken, so a failed reading leaves the kept figures untouched.
    const std::optional<double> resident = residentMegabytes();
    if (!resident) return "Not Available";
    std::lock_guard lock(mutex);
    // The kept figures start at zero, so the first call reports the whole size as its change.
    // Readings of 100, 120 and 110 give the changes 100, 20 and -10, and changes of the maximum of
    // 100, 20 and 0.
    const double diff = *resident - last;
    last = *resident;
    if (*resident > largest) largest = *resident;
    const double largestDiff = largest - lastLargest;
    lastLargest = largest;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Mem: %.2f (Diff : %.2f) \nAvailableMemory: %.2f \nMAX: %.2f (Diff : %.2f)\nDisk Space: %llu(MB)",
                  *resident, diff, availableMemory(), largest, largestDiff,
                  static_cast<unsigned long long>(SPXUtility::getAvailableDiskSpaceMByte()));
    return text;
}

void report_memory() {}

std::optional<platform::foundation::Array> runningProcesses() { return std::nullopt; }

}  // namespace UIDeviceSPXAdditions
