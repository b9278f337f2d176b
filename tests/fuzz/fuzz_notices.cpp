// Feeds arbitrary bytes as the notice service's answer: the kit reads the JSON (strictly, then
// relaxed) and turns it into its notices, merged with the ones kept and sorted; nothing may
// crash whatever shape the answer has.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "notice/QBJSON.h"
#include "notice/QBNotificationParser.h"
#include "platform/foundation/Sandbox.h"

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-notices-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder / "home");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    ::setenv("SNAPORA_HOME", (gFolder / "home").c_str(), 1);
    platform::foundation::Sandbox::resetForTesting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto answer = QBJSONObjectFromData(std::string_view(reinterpret_cast<const char*>(data), size));
    // Each kind of parse the kit makes: all notices, the data only, the banners only.
    const bool kinds[][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& kind : kinds) {
        QBNotificationParser parser(kind[0], kind[1], kind[2]);
        (void)parser.parseWithDictionary(answer);
    }
    return 0;
}
