/*
 * Gives the tests their folders, small file helpers, a shell runner and a capture of log lines.
 * Paths come either from environment variables read at each call or from macros fixed at build
 * time, so a test that changes a variable moves the first kind only. Temporary folders are built
 * below the test home, and captured lines pass through a mutex because the sink and the test may
 * run on different threads.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/foundation/Log.h"

namespace snapora::testing {

std::filesystem::path testHome() {
    const char* home = std::getenv("SNAPORA_HOME");
    return home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

std::filesystem::path fixturePath(std::string_view relative) {
    return std::filesystem::path(SNAPORA_TEST_FIXTURES) / relative;
}

std::filesystem::path resourcesPath() {
    const char* resources = std::getenv("SNAPORA_RESOURCES");
    return resources ? std::filesystem::path(resources) : std::filesystem::path(SNAPORA_TEST_RESOURCES);
}

std::filesystem::path buildResourcesPath() { return SNAPORA_TEST_RESOURCES; }

std::filesystem::path binaryDir() { return SNAPORA_BINARY_DIR; }

// An empty root answers the base itself, since appending an empty path would add a trailing
// separator.
std::filesystem::path filterTestResourcesPath(std::string_view root) {
    const std::filesystem::path base = SNAPORA_FILTER_TEST_RESOURCES;
    return root.empty() ? base : base / root;
}

// mkdtemp makes only the last folder, so its parents are made first. It writes the chosen name
// over the six X's in place, which is why the pattern itself is the answer.
std::filesystem::path makeTempDir(std::string_view prefix) {
    auto base = testHome() / "test-tmp";
    std::filesystem::create_directories(base);
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// The status stays -1 when the pipe can't be opened or the shell doesn't exit normally, as when a
// signal ends it. Output is read to its end before pclose waits for the shell; standard error is
// not collected.
CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(new State) {
    // The sink holds the state's pointer, not the capture object's.
    platform::foundation::setLogSinkForTesting([state = state_](std::string_view line) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(line);
    });
}

LogCapture::~LogCapture() {
    // The sink goes before the state it writes to is freed.
    platform::foundation::setLogSinkForTesting(nullptr);
    delete state_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(std::string_view fragment) const {
    // Searches a copy taken under the lock, line by line, so a fragment spanning two lines is not
    // found.
    for (const auto& line : lines())
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace snapora::testing
