#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// UIDeviceSPXAdditions: the device class's memory and system helpers. The hardware answers
// come from the device profile (platform::foundation::DeviceProfile); free memory and the
// process's resident size from the host.
// Any thread. Tests: tests/foundation/SPXUtilityDeviceTest.cpp
namespace UIDeviceSPXAdditions {

// Hardware selectors of the kernel's "hw" group that are answered: 3 the number of processors,
// 5 the physical memory in bytes, 7 the page size. Any other selector answers 0. The answer is
// 64-bit so that memory above 4 GiB is not cut short.
std::uint64_t getSysInfo(unsigned int typeSpecifier);
// getSysInfo(5).
std::uint64_t getHardwareMemory();
// Free memory in megabytes (free pages times the page size / 1024 / 1024); 2147483647 when it
// cannot be read.
double availableMemory();
bool isMultitaskingEnabled();
// The system version is below "4".
bool isPriorToiOS4();
// "Mem: %.2f (Diff : %.2f) \nAvailableMemory: %.2f \nMAX: %.2f (Diff : %.2f)\nDisk Space: %llu(MB)"
// with the resident megabytes, the change since the last call, free megabytes, the largest
// resident size seen, its change, and free disk megabytes; "Not Available" when the process's
// memory cannot be read.
std::string get_memory_string();
// Does nothing.
void report_memory();
// Answers nil: the phone gives no list of processes.
std::optional<platform::foundation::Array> runningProcesses();

}  // namespace UIDeviceSPXAdditions
