// The desktop applications the tests see: only the fixture's "Snapora Test Viewer"
// (tests/fixtures/share/xdg), which copies every file it is handed into a folder the test names.
// The desktop's registry (GIO) reads its folders once per process, so a test executable that
// hands files to other applications calls useFixtureDesktopApplications from a static
// initialiser, before anything asks the registry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace snapora::testing {

inline constexpr const char* kFixtureViewerId = "snapora-test-viewer.desktop";

inline bool useFixtureDesktopApplications() {
    const std::string xdg = fixturePath("share/xdg").string();
    setenv("XDG_DATA_DIRS", (xdg + ":/usr/share").c_str(), 1);
    // No user folders: the applications of whoever runs the tests stay out of the menus.
    setenv("XDG_DATA_HOME", "/nonexistent/snapora-test-xdg-data", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent/snapora-test-xdg-config", 1);
    setenv("XDG_CONFIG_DIRS", "/nonexistent/snapora-test-xdg-config-dirs", 1);
    setenv("SNAPORA_SHARE_RECORDER", fixturePath("share/record-received.sh").c_str(), 1);
    return true;
}

// Where the viewer puts what it receives from now on (set per test; the launched program
// inherits it).
inline void setViewerInbox(const std::filesystem::path& folder) {
    setenv("SNAPORA_SHARE_RECEIVED", folder.c_str(), 1);
}

}  // namespace snapora::testing
