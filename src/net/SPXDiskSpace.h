#pragma once

#include <cstdint>
#include <memory>
#include <string>

// SPXDiskSpace: the space available to the application on the file system of the Documents
// folder, read once when the shared object is made (block size times available blocks), in
// bytes, kilobytes (/ 1024), megabytes (/ 1024 / 1024) and as text. Nothing in the system
// uses it; it lives beside the caches. Thread-safe (immutable once made).
// Tests: tests/net/SPXDiskDataTest.cpp
class SPXDiskSpace {
public:
    static std::shared_ptr<SPXDiskSpace> sharedDiskSpace();
    static void resetForTesting();

    explicit SPXDiskSpace(std::uint64_t availableBytes) : availableBytes_(availableBytes) {}

    std::uint64_t availableBytes() const { return availableBytes_; }
    double availableKBytes() const { return static_cast<double>(availableBytes_) / 1024.0; }
    double availableMBytes() const { return static_cast<double>(availableBytes_) / 1024.0 / 1024.0; }
    // "%.2f" and " B", " KB", " MB" or " GB": the unit rises while the value is above 1024.
    std::string availableSpaceText() const { return textForBytes(static_cast<double>(availableBytes_)); }
    static std::string textForBytes(double bytes);

private:
    std::uint64_t availableBytes_ = 0;
};
