// platform::foundation::SharedLibraries: a set of shared libraries opened at run time rather than
// linked, and the functions looked up by name in them. A heavy library that only some screens
// need (FFmpeg for movies, WPE WebKit for web pages) is opened by the first that does, so a launch
// never maps it. The libraries stay open for the life of the process.
// Thread-safe (dlopen and dlsym are); callers keep one set in a function-local static.
// Users: platform/media/FFmpegLibraries.cpp, platform/ui/WebKitLibraries.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::foundation {

class SharedLibraries {
public:
    // Opens each library in order (each may need the ones before it), with local symbols.
    // nullopt, after one log line "<owner>: <library> cannot be loaded: <why>", when one fails.
    static std::optional<SharedLibraries> open(std::string owner, std::span<const char* const> names);

    // The function of that name in the first library that has it; nullptr, after one log line
    // "<owner>: no function <name>", when none has.
    void* find(const char* symbol) const;

private:
    SharedLibraries(std::string owner, std::vector<void*> handles) : owner_(std::move(owner)), handles_(std::move(handles)) {}

    std::string owner_;
    std::vector<void*> handles_;
};

}  // namespace platform::foundation
