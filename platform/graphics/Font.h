// platform::graphics::Font: stands in for the phone's font object: a face and a point size,
// drawn and measured through Pango on the installed fonts.
// Reproduced: the system font and the bold system font at any size; fonts by PostScript name
//   or family name, the phone's names mapped to installed families ("HelveticaNeue",
//   "HelveticaNeue-Bold", "HelveticaNeue-Light", "Helvetica", "Arial" and their kinds are
//   DejaVu Sans; "Courier" is DejaVu Sans Mono; "Times" and "Georgia" DejaVu Serif), nullptr for
//   a name nothing matches (callers fall back to the system font); the same font at another
//   size; ascender, descender (negative, as on the phone), leading, line height, cap and x
//   heights; the installed family names and the font names of a family; font files
//   registered and unregistered while the process runs, and the PostScript name in a file;
//   the glyph bounding box; "Zapfino", the phone's script font, is Dancing Script here.
// Metrics differ from the phone's fonts by design: compare relative sizes, not absolute ones.
// Thread safety: immutable; Pango calls are serialised by FontRegistry.
// Tests: tests/platform/graphics/TextTest.cpp
#pragma once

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
    CGFloat ascender() const { return ascender_; }
    CGFloat descender() const { return descender_; }
    CGFloat leading() const { return leading_; }
    CGFloat lineHeight() const { return ascender_ - descender_ + leading_; }
    CGFloat capHeight() const { return capHeight_; }
    CGFloat xHeight() const { return xHeight_; }
    // The union of all glyph bounds in points (origin at the baseline, y up), as the face's
    // header records it; zero for a face without one.
    Rect boundingBox() const { return boundingBox_; }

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

private:
    std::string fontName_;
    std::string familyName_;
    std::string renderFamily_;
    int weight_ = 400;
    bool italic_ = false;
    CGFloat pointSize_ = 0;
    CGFloat ascender_ = 0;
    CGFloat descender_ = 0;
    CGFloat leading_ = 0;
    CGFloat capHeight_ = 0;
    CGFloat xHeight_ = 0;
    Rect boundingBox_;
};

}  // namespace platform::graphics
