// SPXFontManager: registers downloaded font files with the text system for this process and
// unregisters them again, reads the PostScript name in a font file, answers whether a font of a
// name can be made at 22 points, and keeps the PostScript name and isRegistered of the font's
// SPXFontState in step. A font's file is the SPXDiskData file of its fontURL in scope "fonts".
// Class-level operations only, no state of its own. Failures (file missing, no font, already
// registered, never registered) write one log line naming the font or URL; the state is left as
// it was. The loading calls answer whether they themselves registered the file, so that a caller
// registering a font for a while (a list's row samples until the list leaves the screen, a
// measurement) unregisters it only when it did register it, and leaves registered a font that
// someone else registered before.
// Threads: any; the text system's registry serialises itself.
// Tests: tests/decorations/text/SPXFontManagerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

class SPXCamFont;
class SPXFontState;

class SPXFontManager {
public:
    using URL = platform::foundation::URL;
    using FontPtr = std::shared_ptr<SPXCamFont>;
    using StatePtr = std::shared_ptr<SPXFontState>;

    // Makes sure the catalogue font's file is registered and its PostScript name known; YES when
    // this call registered the file, NO when it was registered already or could not be.
    static bool loadFont(const FontPtr& font);
    // Registers the file at path; on success the state's isRegistered becomes YES and YES is
    // answered.
    static bool loadFontFromCamFont_fontState_filePath(const FontPtr& font, const StatePtr& state,
                                                       const std::string& path);
    // Registers the stored file of a font URL; touches no state. YES when this call registered it.
    static bool loadFontWithURL(const std::optional<URL>& url);
    static void unregistFont(const FontPtr& font);
    static void unregistFont_fontState(const FontPtr& font, const StatePtr& state);
    static void unregistFontWithURL(const std::optional<URL>& url);

    // The PostScript name in the font's stored file; nullopt when it is no font.
    static std::optional<std::string> getFontPostscriptName(const FontPtr& font);
    static std::optional<std::string> getFontPostscriptName_filePath(const FontPtr& font, const std::string& path);
    // The name the font's state holds; the 22-point system font's name when it holds none.
    static std::string getFontPostscriptNameFromFontState(const FontPtr& font);
    // YES when a font of that name can be made at 22 points (installed fonts count).
    static bool checkFontRegisted(const std::optional<std::string>& name);

    // The stored file of a font URL in scope "fonts"; nullopt without a URL.
    static std::optional<std::string> filePathForFontURL(const std::optional<URL>& url);
};
