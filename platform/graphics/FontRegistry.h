// platform::graphics::FontRegistry: the text machinery Font and StringDrawing share: one Pango
// font map over fontconfig, the lock every Pango call holds (Pango's font maps are not
// thread-safe), and the font files registered while the process runs.
// Registration adds the file to fontconfig's application fonts and rebuilds the font map so
// Pango sees it; unregistering rebuilds the application fonts without the file. Registering
// the same file twice, or unregistering one never registered, fails as on the phone.
// Internal to platform/graphics; callers use Font, and may read generation() to tell whether what
// they read of the installed fonts (their names, their measures) is still current.
// Tests: tests/platform/graphics/TextTest.cpp
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _PangoContext;

namespace platform::graphics {

class FontRegistry {
public:
    struct Face {
        std::string family;
        std::string postScriptName;
        int weight = 400;  // CSS weight, 100 to 900
        bool italic = false;
    };

    static FontRegistry& shared();

    // Hold while calling into Pango.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock<std::recursive_mutex>(mutex_); }

    // A new Pango context on the shared font map at 72 dpi without hinting, so one unit is one
    // point; release it with g_object_unref under the lock.
    _PangoContext* createContext();

    // The faces a font file holds (fontconfig's reading of it); empty when it holds none.
    static std::vector<Face> facesInFile(const std::string& path);
    // The installed face with a PostScript name, the registered files first.
    std::optional<Face> faceWithPostScriptName(const std::string& name);
    // The installed faces of a family (case-insensitive), the registered files first.
    std::vector<Face> facesOfFamily(const std::string& family);
    std::vector<std::string> familyNames();

    // The family of the file's first face, or nullopt (one log line) when the file holds no
    // font or is registered already.
    std::optional<std::string> registerFile(const std::string& path);
    bool unregisterFile(const std::string& path);
    // Counts the font map's rebuilds: text drawn under another generation may look different.
    unsigned long generation() const { return generation_; }

private:
    FontRegistry() = default;
    void rebuildFontMap();

    std::recursive_mutex mutex_;
    void* fontMap_ = nullptr;  // PangoFontMap*
    std::atomic<unsigned long> generation_{0};
    std::vector<std::string> registered_;
    std::vector<Face> registeredFaces_;
};

}  // namespace platform::graphics
