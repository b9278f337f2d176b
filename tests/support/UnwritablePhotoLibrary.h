// A photo library whose folder cannot be made, for the tests of saves the library refuses.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "platform/photos/PhotoLibrary.h"
#include "support/TestSupport.h"

namespace snapora::testing {

// While it lives the library's folder (SNAPORA_PHOTOS) lies below a file, so it cannot be made
// and every save to the library fails (the writer keeps the photo). The file is the parent, a
// place of the person's that the app never touches: a file at the library's own name would only
// be set aside and a folder made, and a folder without write permission is no bar to root.
// makeWritable() (or the end of its life) points the library back at its usual folder; both
// changes make the shared library afresh.
class UnwritablePhotoLibrary {
public:
    UnwritablePhotoLibrary() {
        const std::filesystem::path blocker = makeTempDir("blocker") / "file";
        writeFile(blocker, "x");
        ::setenv("SNAPORA_PHOTOS", (blocker / "Pictures").c_str(), 1);
        platform::photos::PhotoLibrary::resetForTesting();
    }
    ~UnwritablePhotoLibrary() { makeWritable(); }
    UnwritablePhotoLibrary(const UnwritablePhotoLibrary&) = delete;
    UnwritablePhotoLibrary& operator=(const UnwritablePhotoLibrary&) = delete;

    void makeWritable() {
        if (!blocked_) return;
        blocked_ = false;
        ::unsetenv("SNAPORA_PHOTOS");
        platform::photos::PhotoLibrary::resetForTesting();
    }

private:
    bool blocked_ = true;
};

}  // namespace snapora::testing
