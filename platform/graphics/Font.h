// platform::graphics::Font: stands in for the phone's font object: a face and a point size,
// drawn and measured through Pango on the installed fonts.
// Reproduced: the system font and the bold system font at any size; fonts by PostScript name
//   or family name, the phone's names mapped to installed families ("HelveticaNeue",
//   "HelveticaNeue-Bold", "HelveticaNeue-Light", "Helvetica", "Arial" and their kinds, and the
//   system fonts, are Liberation Sans, of Helvetica's widths; "Courier" is DejaVu Sans Mono; "Times"
//   and "Georgia" DejaVu Serif), nullptr for a name nothing matches (callers fall back to the system
//   font); the same font at another size; ascender, descender (negative, as on the phone), leading,
//   line height, cap and x heights; the installed family names and the font names of a family; font
//   files registered and unregistered while the process runs, and the PostScript name in a file;
//   the glyph bounding box; "Zapfino", the phone's script font, is Dancing Script here.
// Metrics differ from the phone's fonts by design: compare relative sizes, not absolute ones.
// A font measures itself (through Pango, its costliest work) on the first question about its
// metrics, not when it is made: screens make many fonts that are only handed on to drawing.
// Thread safety: immutable to its users (the measure is taken once, under FontRegistry's lock,
// which serialises every Pango call).
// Tests: tests/platform/graphics/TextTest.cpp
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class Font {
public:
    static std::shared_ptr<Font> systemFontOfSize(CGFloat size);
    static std::shared_ptr<Font> boldSystemFontOfSize(CGFloat size);
    static std::shared_ptr<Font> fontWithName(std::string_view name, CGFloat size);
    [[nodiscard]] std::shared_ptr<Font> fontWithSize(CGFloat size) const;

    // Starts, once per process and on a thread of its own, the text machinery's one-time work
    // (fontconfig's configuration and cache, the font map, loading and measuring the system
    // faces), so that the first screen's text does not wait for it; answers at once. Every Pango
    // call holds FontRegistry's lock, so text laid out meanwhile waits for the step under way.
    static void prepareSystemFontsInBackground();

    static std::vector<std::string> familyNames();
    static std::vector<std::string> fontNamesForFamilyName(std::string_view family);

    // Registers every face of a font file for this process; answers the family name of its
    // first face, or nullopt (one log line) when the file holds no font or is registered.
    static std::optional<std::string> registerFontFile(const std::string& path);
    // False when the file was not registered.
    static bool unregisterFontFile(const std::string& path);
    // The PostScript name of the first face in a font file.
    static std::optional<std::string> postScriptNameOfFontFile(const std::string& path);

    const std::string& fontName() const { return fontName_; }
    const std::string& familyName() const { return familyName_; }
    CGFloat pointSize() const { return pointSize_; }
    bool isBold() const { return weight_ >= 600; }
    bool isItalic() const { return italic_; }
    CGFloat ascender() const { return measured().ascender; }
    CGFloat descender() const { return measured().descender; }
    CGFloat leading() const { return measured().leading; }
    CGFloat lineHeight() const;
    CGFloat capHeight() const { return measured().capHeight; }
    CGFloat xHeight() const { return measured().xHeight; }
    // The union of all glyph bounds in points (origin at the baseline, y up), as the face's
    // header records it; zero for a face without one.
    Rect boundingBox() const { return measured().boundingBox; }

    // The installed family drawn for this font and its CSS weight (100 to 900).
    const std::string& renderFamily() const { return renderFamily_; }
    int weight() const { return weight_; }

    struct Face {
        std::string fontName;
        std::string familyName;
        std::string renderFamily;
        int weight = 400;
        bool italic = false;
    };
    Font(Face face, CGFloat pointSize);

    struct Metrics {
        CGFloat ascender = 0, descender = 0, leading = 0, capHeight = 0, xHeight = 0;
        Rect boundingBox;
    };

private:
    const Metrics& measured() const;

    std::string fontName_;
    std::string familyName_;
    std::string renderFamily_;
    int weight_ = 400;
    bool italic_ = false;
    CGFloat pointSize_ = 0;
    mutable std::atomic<bool> isMeasured_{false};
    mutable Metrics metrics_;  // written once, under the registry's lock, before isMeasured_
};

}  // namespace platform::graphics
