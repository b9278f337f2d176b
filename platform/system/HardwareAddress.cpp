/*
 * Finds the six-byte hardware address of a network interface by reading the kernel's interface
 * folder, where each interface has an entry with small text files. A name found there is answered
 * from its own entry; "en0", when absent, falls back to a search through the others. The folder
 * can be replaced for the whole process, under a mutex.
 */
#include "platform/system/HardwareAddress.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace platform::system {

namespace {

constexpr const char* kKernelInterfaceFolder = "/sys/class/net";
constexpr const char* kPhoneWiFiName = "en0";

std::mutex gFolderMutex;
std::optional<std::string> gFolderOverride;

std::string interfaceFolder() {
    std::lock_guard lock(gFolderMutex);
    // Returns a copy, so the lock is not held while files are read.
    return gFolderOverride.value_or(kKernelInterfaceFolder);
}

// "aa:bb:cc:dd:ee:ff" as the kernel writes it.
std::optional<HardwareAddress> parseAddress(const std::string& text) {
    HardwareAddress address{};
    unsigned parts[6];
    char tail = 0;
    // The final %c detects text after the sixth part: a clean address reads 6 items, while
    // "aa:bb:cc:dd:ee:ff:00" reads 7 with ':' as tail and is refused, as longer addresses must be.
    const int read = std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &parts[0], &parts[1], &parts[2], &parts[3],
                                 &parts[4], &parts[5], &tail);
    if (read != 6 && !(read == 7 && (tail == '\n' || tail == ' '))) return std::nullopt;
    for (int i = 0; i < 6; ++i) address[i] = static_cast<std::uint8_t>(parts[i]);
    return address;
}

std::optional<HardwareAddress> readAddress(const std::filesystem::path& interface) {
    std::ifstream in(interface / "address");
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    return parseAddress(text);
}

bool isLoopback(const std::filesystem::path& interface) {
    std::ifstream in(interface / "type");
    int type = 0;
    // A missing or unreadable type file counts as not loopback.
    return (in >> type) && type == 772;  // ARPHRD_LOOPBACK
}

// The phone's "en0" on a machine that names its interfaces otherwise.
std::optional<HardwareAddress> firstHardwareInterface(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> interfaces;
    // With the error code, a folder that cannot be opened gives an empty range instead of
    // throwing, and so nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) interfaces.push_back(entry.path());
    // Directory order is unspecified; sorting makes the choice repeatable, with "eth0" before
    // "wlan0".
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& interface : interfaces) {
        if (interface.filename() == "lo" || isLoopback(interface)) continue;
        const auto address = readAddress(interface);
        if (address && std::any_of(address->begin(), address->end(), [](std::uint8_t b) { return b != 0; }))
            return address;
    }
    return std::nullopt;
}

}  // namespace

std::optional<HardwareAddress> hardwareAddressOfInterface(std::string_view name) {
    const std::filesystem::path folder = interfaceFolder();
    std::error_code error;
    // An existing entry settles the answer: if its address cannot be read, the result is nullopt,
    // even for "en0".
    if (std::filesystem::exists(folder / name, error)) return readAddress(folder / name);
    if (name == kPhoneWiFiName) return firstHardwareInterface(folder);
    return std::nullopt;
}

void setNetworkInterfaceFolderForTesting(std::optional<std::string> folder) {
    std::lock_guard lock(gFolderMutex);
    gFolderOverride = std::move(folder);
}

}  // namespace platform::system
