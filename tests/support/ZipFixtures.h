#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace snapora::testing {

// One entry of a zip fixture.
struct ZipFixtureEntry {
    ZipFixtureEntry(std::string name, std::string data, std::optional<std::uint32_t> unixMode = std::nullopt)
        : name(std::move(name)), data(std::move(data)), unixMode(unixMode) {}
    std::string name;
    std::string data;
    std::optional<std::uint32_t> unixMode;  // e.g. 0120777 for a symbolic link
};

// Writes a zip archive with the platform's zip writer; false when it cannot.
bool writeZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries);

// Rewrites the uncompressed size that the archive declares for one entry (in its local header and
// in the central directory), so the entry inflates past or short of what it announces.
bool patchDeclaredSize(const std::filesystem::path& path, const std::string& name, std::uint32_t size);

// Rewrites an entry's name (in its local header and in the central directory) with another of
// the same length, e.g. one holding a NUL that the writer would not take.
bool patchEntryName(const std::filesystem::path& path, const std::string& name, const std::string& replacement);

// Cuts the archive short so its central directory is incomplete.
bool breakCentralDirectory(const std::filesystem::path& path);

}  // namespace snapora::testing
