#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace snapora::testing {

// The temporary home of this test process (SNAPORA_HOME), made fresh by the test main.
std::filesystem::path testHome();

// A fixture file under tests/fixtures.
std::filesystem::path fixturePath(std::string_view relative);

// The repository's resources folder (SNAPORA_RESOURCES).
std::filesystem::path resourcesPath();
// The build's assembled resources folder, whatever SNAPORA_RESOURCES says now.
std::filesystem::path buildResourcesPath();
// The build folder (the tools' executables are under tools/).
std::filesystem::path binaryDir();
// The filter test resources made at build time (tools/filter-resources): resource roots to point
// SNAPORA_RESOURCES at, "black", "white", "grey" (every filter image one flat level, identity
// lookups, identity tables but the step table "star") and "broken" (undecodable images, 700-byte
// tables, damaged lookups), and "parts" with single files; see README.txt there.
std::filesystem::path filterTestResourcesPath(std::string_view root = {});

// A fresh empty folder under the test home.
std::filesystem::path makeTempDir(std::string_view prefix = "tmp");

// Reads a whole file; empty when missing.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view contents);

// Runs a shell command and answers its exit status and standard output.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// Collects the system-log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;

private:
    struct State;
    State* state_;
};

}  // namespace snapora::testing
