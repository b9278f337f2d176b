#include "platform/media/FFmpegLibraries.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform::media {

namespace {

#define SNAPORA_FFMPEG_STRINGIFY(x) #x
#define SNAPORA_FFMPEG_SONAME(library, major) "lib" library ".so." SNAPORA_FFMPEG_STRINGIFY(major)

// The libraries of the major versions the headers were built against.
const char* const kLibraries[] = {
    SNAPORA_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

FFmpegLibraries* opened() {
    auto* libraries = new FFmpegLibraries();
    std::vector<void*> handles;
    for (const char* name : kLibraries) {
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            foundation::log(std::string("FFmpegLibraries: ") + name + " cannot be loaded: " + (why ? why : "unknown"));
            delete libraries;
            return nullptr;
        }
        handles.push_back(handle);
    }
    auto find = [&handles](const char* symbol) -> void* {
        for (void* handle : handles)
            if (void* found = ::dlsym(handle, symbol)) return found;
        foundation::log(std::string("FFmpegLibraries: no function ") + symbol);
        return nullptr;
    };
    bool complete = true;
#define SNAPORA_FFMPEG_FIND(name)                                                      \
    libraries->name = reinterpret_cast<decltype(&::name)>(find(#name));                \
    complete = complete && libraries->name != nullptr;
    SNAPORA_FFMPEG_FUNCTIONS(SNAPORA_FFMPEG_FIND)
#undef SNAPORA_FFMPEG_FIND
    if (!complete) {
        delete libraries;
        return nullptr;
    }
    return libraries;
}

const FFmpegLibraries* loaded() {
    static const FFmpegLibraries* const libraries = opened();
    return libraries;
}

}  // namespace

bool FFmpegLibraries::load() { return loaded() != nullptr; }

const FFmpegLibraries& FFmpegLibraries::functions() {
    const FFmpegLibraries* libraries = loaded();
    if (!libraries) {
        foundation::log("FFmpegLibraries: a movie function was called without the libraries");
        std::abort();
    }
    return *libraries;
}

}  // namespace platform::media
