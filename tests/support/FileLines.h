// The lines of a file that another process appends to (a fixture's recorder, a launched
// program's log), as a test that waits for them reads it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace snapora::testing {

// Each line without its newline, and only those whose newline is written: the writer may have
// made the file, or begun a line, without finishing it yet. None when the file is missing.
inline std::vector<std::string> completeLines(const std::filesystem::path& path) {
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace snapora::testing
