#pragma once

#include <string>

namespace platform::foundation {

// platform::foundation::Sandbox: stands in for the phone's application sandbox.
// The home folder is SNAPORA_HOME, or $XDG_DATA_HOME/snapora (~/.local/share/snapora when
// XDG_DATA_HOME is unset). It holds the folders the system writes to:
//   Documents/                   survives restarts, backed up on the phone
//   Library/Caches/              may be emptied by the system
//   Library/Application Support/
//   Library/Preferences/         the user defaults
//   tmp/
// All five are created when the sandbox is first asked for; paths carry no trailing slash.
// The keychain file lives outside the home on purpose (it survives a reinstall).
// Thread-safe; tests call resetForTesting() after changing SNAPORA_HOME.
// Tests: tests/platform/foundation/SandboxTest.cpp
class Sandbox {
public:
    // The sandbox of this process, created (folders included) on first use.
    static const Sandbox& current();
    // Reads the environment again; the next current() answers the new home. References
    // handed out earlier stay valid and keep their old paths.
    static void resetForTesting();

    const std::string& home() const { return home_; }
    const std::string& documents() const { return documents_; }
    const std::string& caches() const { return caches_; }
    const std::string& applicationSupport() const { return applicationSupport_; }
    const std::string& preferences() const { return preferences_; }
    const std::string& tmp() const { return tmp_; }

    explicit Sandbox(std::string home);

private:
    void createFolders() const;

    std::string home_;
    std::string documents_;
    std::string caches_;
    std::string applicationSupport_;
    std::string preferences_;
    std::string tmp_;
};

}  // namespace platform::foundation
