// Feeds arbitrary bytes to the pasteboards as other apps fill them: the stored general pasteboard
// read back at launch (first byte 0), or one representation another app put there (first byte
// 1-3: text, URL or image bytes), then read as text, URL and image. No crash, no exception out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/foundation/Sandbox.h"
#include "platform/system/Pasteboard.h"

using namespace platform::system;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Stored pasteboards live in the sandbox: a folder of this process's own.
    static const auto home = std::filesystem::temp_directory_path() / ("snapora-fuzz-pasteboard-" + std::to_string(::getpid()));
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
    const platform::foundation::Data bytes(data + 1, data + size);
    std::shared_ptr<Pasteboard> board;
    if (data[0] % 4 == 0) {
        // Where the general pasteboard is stored (its name needs no escaping in a file name).
        const std::string path = platform::foundation::Sandbox::current().home() + "/Library/Pasteboards/" +
                                 kPasteboardNameGeneral + ".plist";
        Pasteboard::resetForTesting();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        board = Pasteboard::generalPasteboard();
    } else {
        static const char* const kTypes[] = {kUTTypeUTF8PlainText, kUTTypeURL, kUTTypePNG};
        static const auto unique = Pasteboard::pasteboardWithUniqueName();
        board = unique;
        board->setData_forPasteboardType(bytes, kTypes[data[0] % 4 - 1]);
    }
    if (!board) std::abort();  // the general pasteboard always exists
    (void)board->string();
    (void)board->URL();
    (void)board->image();
    return 0;
}
