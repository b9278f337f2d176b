// Feeds arbitrary bytes as the keychain's store file: a search reads it and either answers the
// items or sets the damaged file aside and starts empty; never a crash. An item added after is
// found again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/foundation/Keychain.h"

using namespace platform::foundation;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-keychain-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    ::setenv("SNAPORA_KEYCHAIN", (gFolder / "keychain.plist").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(gFolder, ignored)) std::filesystem::remove(entry.path(), ignored);
    {
        std::ofstream out(gFolder / "keychain.plist", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Value result;
    (void)SecItemCopyMatching(Dictionary{{kSecClass, Value(kSecClassGenericPassword)}, {kSecReturnAttributes, Value(true)},
                                         {kSecMatchLimit, Value(kSecMatchLimitAll)}},
                              &result);
    const Dictionary item{{kSecClass, Value(kSecClassGenericPassword)}, {kSecAttrService, Value("fuzz")}, {kSecAttrAccount, Value("one")}};
    const OSStatus added = SecItemAdd(item, nullptr);
    if (added == errSecSuccess && SecItemCopyMatching(item, nullptr) != errSecSuccess) std::abort();
    return 0;
}
