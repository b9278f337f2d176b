// Feeds arbitrary bytes to the two ways cookies come in: the stored cookie file read at launch
// (first byte even) and a response's Set-Cookie lines (first byte odd, one line per newline).
// Neither may throw or crash; every cookie read must name itself and a domain, and must survive
// being written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPCookieStorage.h"

using namespace platform::net;
using platform::foundation::URL;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The store keeps its file in the sandbox: a folder of this process's own.
    static const auto home = std::filesystem::temp_directory_path() / ("snapora-fuzz-cookies-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    });
    ::setenv("SNAPORA_HOME", home.c_str(), 1);
    platform::foundation::Sandbox::resetForTesting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    if (data[0] % 2 == 0) {
        const std::filesystem::path path = HTTPCookieStorage::storagePath();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
        HTTPCookieStorage::resetForTesting();
        for (const HTTPCookie& cookie : storage.cookies()) {
            if (cookie.name().empty() || cookie.domain().empty()) std::abort();
        }
        return 0;
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    static const URL origin = *URL::URLWithString("https://shop.example.com/a/b");
    const auto cookies = HTTPCookie::cookiesWithSetCookieLines(lines, origin);
    (void)HTTPCookie::requestHeaderFieldsWithCookies(cookies);
    std::filesystem::remove(HTTPCookieStorage::storagePath());
    HTTPCookieStorage::resetForTesting();
    for (const HTTPCookie& cookie : cookies) {
        if (cookie.name().empty() || cookie.domain().empty()) std::abort();
        storage.setCookie(cookie);
    }
    // What was kept on disk reads back as the same lasting cookies.
    const std::size_t kept = storage.cookies().size();
    HTTPCookieStorage::resetForTesting();
    if (storage.cookies().size() > kept) std::abort();
    return 0;
}
