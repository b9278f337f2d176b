// Feeds arbitrary bytes as what other programs (an archive unpacked over the home, a person's
// own links) may leave at the names of the app's folders: each input is a list of entries made
// under the home's Library and tmp (folders, files, FIFOs, links to a folder and a file of the
// person's outside the home, dangling links, hard links to a person's file; each only where every
// folder on the way is a real one, never through an entry planted before), then the app's folder
// calls on such names (make a folder, write a file, remove, move, read a file, remove a damaged
// file). Whatever stands there, the person's files keep every byte and their names, no read answers
// a person's bytes, and a folder the rule answers YES for is a real folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/AppFileRead.h"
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

// Makes an entry of the kind `kind` selects at `path` (below the home) without following any
// link: the folders on the way are opened with O_NOFOLLOW from the home down (made when missing),
// and where a link, file or FIFO stands on the way no entry is made. Nothing is made through an
// entry planted before, so the person's files change only by the app's calls.
void plant(const fs::path& path, std::uint8_t kind) {
    std::vector<std::string> parts;
    for (const auto& part : path.lexically_relative(gHome)) parts.push_back(part.string());
    if (parts.empty()) return;
    constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(gHome.c_str(), kFolder);
    for (std::size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        (void)::mkdirat(fd, parts[i].c_str(), 0755);
        const int next = ::openat(fd, parts[i].c_str(), kFolder);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return;
    const char* name = parts.back().c_str();
    switch (kind % 7) {
    case 0: (void)::mkdirat(fd, name, 0755); break;
    case 1: {
        const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file >= 0) {
            (void)!::write(file, "a file", 6);
            ::close(file);
        }
        break;
    }
    case 2: (void)::symlinkat(gPersons.c_str(), fd, name); break;
    case 3: (void)::symlinkat((gPersons / "keep.dat").c_str(), fd, name); break;
    case 4: (void)::symlinkat((gPersons / "none").c_str(), fd, name); break;
    case 5: (void)::linkat(AT_FDCWD, (gPersons / "keep.dat").c_str(), fd, name, 0); break;
    default: (void)::mkfifoat(fd, name, 0600); break;
    }
    ::close(fd);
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
        plant(pathFrom(data, end), kind);
    }
    // The app's calls on such names.
    auto& files = FileManager::defaultManager();
    for (int calls = 0; calls < 8 && data != end; ++calls) {
        const std::uint8_t call = *data++;
        const std::string path = pathFrom(data, end);
        switch (call % 7) {
        case 0:
            if (ensureAppFolder(path)) {
                struct stat st{};
                if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) std::abort();
            }
            break;
        case 1: (void)files.createDirectoryAtPath(path, true); break;
        case 2: (void)files.writeDataAtomically(path + "/keep.dat", Data{'x'}); break;
        case 3: (void)files.removeItemAtPath(path); break;
        case 4:
            // A read never answers a person's bytes: no link, second name or folder on the way is read through.
            if (const auto read = files.contentsAtPath(path)) {
                const std::string text(read->begin(), read->end());
                if (text.find("person's bytes") != std::string::npos) std::abort();
            }
            break;
        case 5: (void)removeOwnFile(path); break;
        default: (void)files.moveItemAtPath_toPath(path, pathFrom(data, end)); break;
        }
    }
    if (personsFiles() != before) std::abort();
    return 0;
}
