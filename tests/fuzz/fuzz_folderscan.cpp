// Feeds arbitrary bytes as the files of the photo library's folder, as other programs may leave
// them: each input line is "name" then the file's bytes, separated by a NUL. The scan lists what
// it can read as photos (types by content), passes over the rest, never crashes, and every asset
// it lists names a file that is there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/photos/PhotoStore.h"

using namespace platform;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-folderscan-" + std::to_string(::getpid()));
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    std::filesystem::create_directories(gFolder);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int files = 0; !rest.empty() && files < 8; ++files) {
        const auto end = rest.find('\n');
        const std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto nul = entry.find('\0');
        std::string name(entry.substr(0, nul));
        // Names stay inside the folder: one path component of ordinary characters.
        for (char& c : name)
            if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
        if (name.empty() || name == "." || name == ".." || name.size() > 64) continue;
        const std::string_view bytes = nul == std::string_view::npos ? std::string_view() : entry.substr(nul + 1);
        std::ofstream(gFolder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    photos::PhotoStore store(gFolder);
    for (const auto& asset : store.assets()) {
        if (!std::filesystem::exists(store.fileOfAsset(asset))) std::abort();
    }
    return 0;
}
