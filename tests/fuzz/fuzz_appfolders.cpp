// Feeds arbitrary bytes as what other programs (an archive unpacked over the home, a person's
// own links) may leave at the names of the app's folders: each input is a list of entries made
// under the home's Library and tmp (folders, files, FIFOs, links to a folder and a file of the
// person's outside the home, dangling links), then the app's folder calls on such names (make a
// folder, write a file, remove, move). Whatever stands there, the person's files keep every byte
// and their names, and a folder the rule answers YES for is a real folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"

using namespace platform::foundation;
namespace fs = std::filesystem;

namespace {

fs::path gRoot;
fs::path gHome;
fs::path gPersons;

const char* const kNames[] = {"Library", "Caches", "tempTrash", "PhotoThumbnails", "a", "keep.dat"};

// A path below the home from the next bytes: "Library" or "tmp", then up to three names.
std::string pathFrom(const std::uint8_t*& data, const std::uint8_t* end) {
    if (data == end) return (gHome / "Library").string();
    const std::uint8_t shape = *data++;
    fs::path path = gHome / ((shape & 1) ? "tmp" : "Library");
    for (int depth = (shape >> 1) % 4; depth > 0 && data != end; --depth) path /= kNames[*data++ % 6];
    return path.string();
}

std::map<std::string, std::string> personsFiles() {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(gPersons)) {
        std::ifstream in(entry.path(), std::ios::binary);
        found[entry.path().string()] = entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gRoot = fs::temp_directory_path() / ("snapora-fuzz-appfolders-" + std::to_string(::getpid()));
    gHome = gRoot / "home";
    gPersons = gRoot / "persons";
    fs::create_directories(gHome);
    ::setenv("SNAPORA_HOME", gHome.c_str(), 1);
    Sandbox::resetForTesting();
    (void)Sandbox::current();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(gRoot, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    fs::remove_all(gHome / "Library", ignored);
    fs::remove_all(gHome / "tmp", ignored);
    fs::remove_all(gPersons, ignored);
    fs::create_directories(gPersons / "a");
    std::ofstream(gPersons / "keep.dat") << "the person's bytes";
    std::ofstream(gPersons / "a" / "keep.dat") << "more of the person's bytes";
    const auto before = personsFiles();

    const std::uint8_t* end = data + size;
    // What stands at the names: the first byte tells how many entries (up to eight) come first.
    const int entryCount = data != end ? *data++ % 9 : 0;
    for (int entries = 0; entries < entryCount && data != end; ++entries) {
        const std::uint8_t kind = *data++;
        const fs::path path = pathFrom(data, end);
        fs::create_directories(path.parent_path(), ignored);
        switch (kind % 6) {
        case 0: fs::create_directories(path, ignored); break;
        case 1: std::ofstream(path) << "a file"; break;
        case 2: fs::create_directory_symlink(gPersons, path, ignored); break;
        case 3: fs::create_symlink(gPersons / "keep.dat", path, ignored); break;
        case 4: fs::create_symlink(gPersons / "none", path, ignored); break;
        default: ::mkfifo(path.c_str(), 0600); break;
        }
    }
    // The app's calls on such names.
    auto& files = FileManager::defaultManager();
    for (int calls = 0; calls < 8 && data != end; ++calls) {
        const std::uint8_t call = *data++;
        const std::string path = pathFrom(data, end);
        switch (call % 5) {
        case 0:
            if (ensureAppFolder(path)) {
                struct stat st{};
                if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) std::abort();
            }
            break;
        case 1: (void)files.createDirectoryAtPath(path, true); break;
        case 2: (void)files.writeDataAtomically(path + "/keep.dat", Data{'x'}); break;
        case 3: (void)files.removeItemAtPath(path); break;
        default: (void)files.moveItemAtPath_toPath(path, pathFrom(data, end)); break;
        }
    }
    if (personsFiles() != before) std::abort();
    return 0;
}
