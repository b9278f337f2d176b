// A folder of one benchmark process's own (its home, its resources, its work files) under the
// system's temporary folder (TMPDIR honoured), named with the process id so that runs side by side
// keep apart, and removed with everything in it when the process ends. Held in a function's
// static, made before the stores that write into it: its destructor runs after theirs.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace snapora::bench {

struct BenchFolder {
    explicit BenchFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::filesystem::path path;
};

}  // namespace snapora::bench
