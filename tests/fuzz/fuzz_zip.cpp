// Feeds arbitrary bytes to the zip reader as a downloaded package: any entry names, sizes and
// attributes must either extract inside the unpack folder or be refused; never a crash and never
// a file outside the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/ZipArchive.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    const fs::path archive = root / "package.zip";
    const fs::path folder = root / "package";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (std::FILE* file = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    platform::foundation::ZipArchive zip;
    if (zip.UnzipOpenFile(archive.string())) {
        for (const auto& entry : zip.entries()) (void)platform::foundation::ZipArchive::isSafeEntryName(entry.name);
        (void)zip.UnzipFileTo(folder.string(), true);
        zip.UnzipCloseFile();
    }
    // Only the package and its folder may exist beside each other.
    for (const auto& item : fs::directory_iterator(root, ignored))
        if (item.path() != archive && item.path() != folder) std::abort();
    return 0;
}
