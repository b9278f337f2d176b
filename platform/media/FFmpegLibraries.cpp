/*
 * Opens the FFmpeg libraries at run time and fills a table with one pointer per listed function.
 * The first call to load() or functions() does the work, and later calls share its result.
 */
#include "platform/media/FFmpegLibraries.h"

#include <cstdlib>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/SharedLibraries.h"

namespace platform::media {

namespace {

#define SNAPORA_FFMPEG_STRINGIFY(x) #x
// The second macro is needed so that the version macro expands before it is turned into text: a
// major of 9 gives "libavutil.so.9", not the macro's name.
#define SNAPORA_FFMPEG_SONAME(library, major) "lib" library ".so." SNAPORA_FFMPEG_STRINGIFY(major)

// The libraries of the major versions the headers were built against.
const char* const kLibraries[] = {
    SNAPORA_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    SNAPORA_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

// All or nothing: a single function not found discards the table, so callers never meet a null
// pointer in it.
FFmpegLibraries* opened() {
    const auto set = foundation::SharedLibraries::open("FFmpegLibraries", kLibraries);
    if (!set) return nullptr;
    auto* libraries = new FFmpegLibraries();
    bool complete = true;
#define SNAPORA_FFMPEG_FIND(name)                                                      \
    libraries->name = reinterpret_cast<decltype(&::name)>(set->find(#name));    \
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
    // Initialised once even when threads race; a failure is remembered too, so it is not tried
    // again.
    static const FFmpegLibraries* const libraries = opened();
    return libraries;
}

}  // namespace

bool FFmpegLibraries::load() { return loaded() != nullptr; }

const FFmpegLibraries& FFmpegLibraries::functions() {
    const FFmpegLibraries* libraries = loaded();
    if (!libraries) {
        foundation::log("FFmpegLibraries: a movie function was called without the libraries");
        // A reference cannot express failure, so callers check load() first.
        std::abort();
    }
    return *libraries;
}

}  // namespace platform::media
