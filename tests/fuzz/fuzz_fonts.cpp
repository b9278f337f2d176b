// Feeds arbitrary bytes as a font file of a downloaded pack: fontconfig and FreeType read its
// faces, registering it either answers a family or refuses it with a line, never crashes, and
// a registered file can be unregistered.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics/FontRegistry.h"

using platform::graphics::FontRegistry;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = (gFolder / "pack.ttf").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)FontRegistry::facesInFile(path);
    auto& registry = FontRegistry::shared();
    if (registry.registerFile(path)) {
        if (!registry.unregisterFile(path)) std::abort();
    }
    return 0;
}
