#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::system {

// A processor: with type encoding 1 the CPU type and subtype are Mach-O numbers (ARM 12, ARM64
// 0x100000c, x86 7, x86-64 0x1000007, PowerPC 18).
struct CrashProcessorInfo {
    std::uint32_t typeEncoding = 0;
    std::uint64_t cpuType = 0;
    std::uint64_t cpuSubtype = 0;
};

struct CrashSystemInfo {
    // 0 Mac OS X, 1 iPhone OS, 2 Mac OS X (a simulator's host), 3 Linux.
    std::uint32_t operatingSystem = 0;
    // 0 x86, 1 x86-64, 2 ARMv6, 3 PPC, 4 PPC64, 5 ARMv7, 6 unknown (ARM64 among them).
    std::uint32_t architecture = 6;
    std::string operatingSystemVersion;
    std::optional<std::string> operatingSystemBuild;
    foundation::Date timestamp;
};

struct CrashMachineInfo {
    std::optional<std::string> modelName;
    CrashProcessorInfo processor;
};

struct CrashProcessInfo {
    std::optional<std::string> processName;
    std::uint32_t processID = 0;
    std::optional<std::string> processPath;
    std::optional<std::string> parentProcessName;
    std::uint32_t parentProcessID = 0;
};

struct CrashApplicationInfo {
    std::string applicationIdentifier;
    std::string applicationVersion;
};

struct CrashSignalInfo {
    std::string name;  // "SIGSEGV"
    std::string code;  // "SEGV_MAPERR", or "#<n>" for a code without a name
    std::uint64_t address = 0;
};

struct CrashStackFrame {
    std::uint64_t instructionPointer = 0;
};

struct CrashExceptionInfo {
    std::string exceptionName;
    std::string exceptionReason;
    std::vector<CrashStackFrame> stackFrames;
};

struct CrashRegister {
    std::string name;
    std::uint64_t value = 0;
};

struct CrashThreadInfo {
    std::int64_t threadNumber = 0;
    bool crashed = false;
    std::vector<CrashStackFrame> stackFrames;
    std::vector<CrashRegister> registers;
};

struct CrashBinaryImage {
    std::optional<CrashProcessorInfo> codeType;
    std::uint64_t imageBaseAddress = 0;
    std::uint64_t imageSize = 0;
    std::string imageName;  // the full path
    std::optional<std::string> imageUUID;
};

// platform::system::CrashReport: one crash report of CrashCapture, decoded from its stored form
// (a protobuf-c message of CrashReport.proto). A value; the crash text formatter reads it.
// Tests: tests/platform/system/CrashCaptureTest.cpp
struct CrashReport {
    CrashSystemInfo systemInfo;
    std::optional<CrashMachineInfo> machineInfo;
    std::optional<CrashProcessInfo> processInfo;
    CrashApplicationInfo applicationInfo;
    CrashSignalInfo signalInfo;
    std::optional<CrashExceptionInfo> exceptionInfo;
    std::vector<CrashThreadInfo> threads;
    std::vector<CrashBinaryImage> images;

    bool hasExceptionInfo() const { return exceptionInfo.has_value(); }
    bool hasMachineInfo() const { return machineInfo.has_value(); }
    bool hasProcessInfo() const { return processInfo.has_value(); }
    // The image whose range [base, base + size) holds the address; nullptr when none does.
    const CrashBinaryImage* imageForAddress(std::uint64_t address) const;

    // Decodes a stored report; nullopt, with the reason in `error`, for damaged or foreign bytes.
    static std::optional<CrashReport> reportWithData(std::span<const std::uint8_t> data,
                                                     foundation::Error* error = nullptr);
    // The stored form of this report.
    foundation::Data encodedData() const;
};

}  // namespace platform::system
