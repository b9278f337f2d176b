/*
 * Answers font questions from two sources, the faces of files registered at run time and
 * fontconfig's own listing, and hands out Pango contexts on a shared font map. Both sources are
 * reduced to the same Face by faceFromPattern, and lookups by name try the registered faces first.
 * Registering or unregistering changes fontconfig's application fonts, then the two lists, then
 * replaces the font map, which also raises the generation. The methods that touch the lists or the
 * map take the recursive lock themselves, so a caller already holding it can call in.
 */
#include "platform/graphics/FontRegistry.h"

#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/Log.h"

namespace platform::graphics {

namespace {

// Takes the first value only, and copies it: fontconfig's pointer belongs to the pattern, which is
// destroyed soon after. A missing property gives an empty string.
std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value) {
        return reinterpret_cast<const char*>(value);
    }
    return {};
}

// Converts fontconfig's own weight scale to CSS weights, so its bold, 200, becomes 700. A weight
// that is missing, or is a range as in a variable font, leaves the default 400.
FontRegistry::Face faceFromPattern(FcPattern* pattern) {
    FontRegistry::Face face;
    face.family = patternString(pattern, FC_FAMILY);
    face.postScriptName = patternString(pattern, FC_POSTSCRIPT_NAME);
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch) {
        face.weight = std::clamp(static_cast<int>(FcWeightToOpenType(weight)), 100, 900);
    }
    int slant = FC_SLANT_ROMAN;
    // Oblique faces count as italic too.
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch) face.italic = slant != FC_SLANT_ROMAN;
    return face;
}

// The listed patterns carry only the properties named in the object set, so a new field read in
// faceFromPattern has to be added here as well. The query stays the caller's to destroy.
std::vector<FontRegistry::Face> listFaces(FcPattern* query) {
    std::vector<FontRegistry::Face> faces;
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, query, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) faces.push_back(faceFromPattern(set->fonts[i]));
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    return faces;
}

}  // namespace

// Made once, on the first call, and never destroyed, so threads still drawing at process exit keep
// a valid registry and mutex.
FontRegistry& FontRegistry::shared() {
    static FontRegistry* registry = new FontRegistry();
    return *registry;
}

// Call with the lock held. Only the registry's reference to the old map is dropped: contexts made
// earlier hold their own, and go on without the newly registered fonts.
void FontRegistry::rebuildFontMap() {
    if (fontMap_) g_object_unref(static_cast<PangoFontMap*>(fontMap_));
    // Names the FreeType backend because that one reads the fontconfig configuration registerFile
    // adds to; a platform's default backend may not.
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    ++generation_;
}

_PangoContext* FontRegistry::createContext() {
    auto guard = lock();
    if (!fontMap_) rebuildFontMap();
    PangoContext* context = pango_font_map_create_context(static_cast<PangoFontMap*>(fontMap_));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // At Pango's usual 96 dpi a 12 point font would be laid out at 16 units; at 72 it is 12.
    pango_cairo_context_set_resolution(context, 72);
    // Glyphs stand at their fractional advances, as the phone lays text out: rounded to whole
    // points, each glyph of a small text gains up to half a point, and a label laid out for the
    // phone's widths breaks or cuts its words.
    pango_context_set_round_glyph_positions(context, FALSE);
    // Han characters take the forms of the user's first language (Japanese, Korean or Chinese
    // fonts draw them differently); other scripts are unaffected.
    const auto languages = foundation::Locale::preferredLanguages();
    // With no preferred language the context keeps Pango's default. The language object belongs to
    // Pango and is not freed.
    if (!languages.empty() && !languages.front().empty())
        pango_context_set_language(context, pango_language_from_string(languages.front().c_str()));
    return context;
}

// Needs no lock, as it touches no registry state. Each query also reports the file's face count: a
// plain font stops after index 0, a collection of four after index 3, and an unreadable file at
// once with an empty list.
std::vector<FontRegistry::Face> FontRegistry::facesInFile(const std::string& path) {
    std::vector<Face> faces;
    int count = 0;
    for (int index = 0; index < 64; ++index) {
        FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), index, nullptr, &count);
        if (!pattern) break;
        faces.push_back(faceFromPattern(pattern));
        FcPatternDestroy(pattern);
        if (index + 1 >= count) break;
    }
    return faces;
}

std::optional<FontRegistry::Face> FontRegistry::faceWithPostScriptName(const std::string& name) {
    auto guard = lock();
    for (const Face& face : registeredFaces_) {
        if (face.postScriptName == name) return face;
    }
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    std::vector<Face> faces = listFaces(query);
    FcPatternDestroy(query);
    for (const Face& face : faces) {
        // fontconfig compares strings without regard to case, so its matches are checked again for
        // the exact name.
        if (face.postScriptName == name) return face;
    }
    return std::nullopt;
}

std::vector<FontRegistry::Face> FontRegistry::facesOfFamily(const std::string& family) {
    auto guard = lock();
    std::vector<Face> faces;
    for (const Face& face : registeredFaces_) {
        if (strcasecmp(face.family.c_str(), family.c_str()) == 0) faces.push_back(face);
    }
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    for (const Face& face : listFaces(query)) {
        // A font can carry several family names, and the query matches any of them, while Face
        // keeps the first. A face found through another name is left out here.
        if (strcasecmp(face.family.c_str(), family.c_str()) != 0) continue;
        // Registered files are among fontconfig's application fonts too, so their faces come up a
        // second time; the PostScript name tells them apart from new ones.
        bool known = std::any_of(faces.begin(), faces.end(),
                                 [&](const Face& f) { return f.postScriptName == face.postScriptName; });
        if (!known) faces.push_back(face);
    }
    FcPatternDestroy(query);
    return faces;
}

// A query with no properties matches every font. The set merges the many faces of a family into
// one name and leaves the names sorted.
std::vector<std::string> FontRegistry::familyNames() {
    auto guard = lock();
    std::set<std::string> names;
    FcPattern* query = FcPatternCreate();
    for (const Face& face : listFaces(query)) {
        if (!face.family.empty()) names.insert(face.family);
    }
    FcPatternDestroy(query);
    for (const Face& face : registeredFaces_) names.insert(face.family);
    return {names.begin(), names.end()};
}

// Every check that can refuse the file comes before the lists and the font map change, so a
// failure leaves them as they were. Paths are compared as text.
std::optional<std::string> FontRegistry::registerFile(const std::string& path) {
    auto guard = lock();
    if (std::find(registered_.begin(), registered_.end(), path) != registered_.end()) {
        foundation::log("Font registration: " + path + " is registered already");
        return std::nullopt;
    }
    // The one door for reads first: a link, FIFO or folder at a downloaded font's name is never
    // registered (fontconfig and FreeType keep the name and read it themselves later).
    if (const foundation::CheckedFile file(path); !file.isOpen()) {
        foundation::log("Font registration: " + path + " cannot be read: " + std::strerror(file.failure()));
        return std::nullopt;
    }
    std::vector<Face> faces = facesInFile(path);
    // The first face's family is the answer on success, so a file whose first face has none is
    // refused as well.
    if (faces.empty() || faces.front().family.empty()) {
        foundation::log("Font registration: " + path + " holds no font");
        return std::nullopt;
    }
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
        foundation::log("Font registration: fontconfig refused " + path);
        return std::nullopt;
    }
    registered_.push_back(path);
    registeredFaces_.insert(registeredFaces_.end(), faces.begin(), faces.end());
    // Comes after fontconfig has accepted the file, so that the new map is built with it included.
    rebuildFontMap();
    return faces.front().family;
}

bool FontRegistry::unregisterFile(const std::string& path) {
    auto guard = lock();
    auto it = std::find(registered_.begin(), registered_.end(), path);
    if (it == registered_.end()) {
        foundation::log("Font registration: " + path + " is not registered");
        return false;
    }
    // Erased before the loop below, which adds back whatever the list still holds. With A, B and C
    // registered, dropping B clears all three, then reads A and C again in their old order.
    registered_.erase(it);
    // fontconfig cannot drop one application font: start again without it.
    FcConfigAppFontClear(FcConfigGetCurrent());
    registeredFaces_.clear();
    for (const std::string& file : registered_) {
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(file.c_str()));
        std::vector<Face> faces = facesInFile(file);
        registeredFaces_.insert(registeredFaces_.end(), faces.begin(), faces.end());
    }
    // One rebuild after the loop, so the generation rises by one however many files were read
    // again.
    rebuildFontMap();
    return true;
}

}  // namespace platform::graphics
