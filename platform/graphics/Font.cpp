#include "platform/graphics/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <strings.h>

#include <hb.h>
#include <pango/pangocairo.h>

#include "platform/graphics/FontRegistry.h"

namespace platform::graphics {

namespace {

// The phone's sans serif faces (its system font, Helvetica Neue, Helvetica, Arial) are drawn with
// Liberation Sans: its advance widths are Helvetica's (and Arial's), so texts laid out for the
// phone's widths fit here as they fit there, and it covers Latin with Vietnamese, Greek and
// Cyrillic. A wider face (DejaVu Sans is about a fifth wider) breaks fixed-width labels inside
// words and cuts one-line ones.
constexpr const char* kSansStandIn = "Liberation Sans";

struct Alias {
    const char* name;        // the phone's PostScript name
    const char* family;      // the phone's family name
    const char* installed;   // the family drawn here
    int weight;
    bool italic;
};

constexpr Alias kAliases[] = {
    {"HelveticaNeue", "Helvetica Neue", kSansStandIn, 400, false},
    {"HelveticaNeue-Bold", "Helvetica Neue", kSansStandIn, 700, false},
    {"HelveticaNeue-Medium", "Helvetica Neue", kSansStandIn, 700, false},
    {"HelveticaNeue-Light", "Helvetica Neue", kSansStandIn, 200, false},
    {"HelveticaNeue-Thin", "Helvetica Neue", kSansStandIn, 200, false},
    {"HelveticaNeue-UltraLight", "Helvetica Neue", kSansStandIn, 200, false},
    {"HelveticaNeue-Italic", "Helvetica Neue", kSansStandIn, 400, true},
    {"HelveticaNeue-BoldItalic", "Helvetica Neue", kSansStandIn, 700, true},
    {"Helvetica", "Helvetica", kSansStandIn, 400, false},
    {"Helvetica-Bold", "Helvetica", kSansStandIn, 700, false},
    {"Helvetica-Oblique", "Helvetica", kSansStandIn, 400, true},
    {"Helvetica-BoldOblique", "Helvetica", kSansStandIn, 700, true},
    {"ArialMT", "Arial", kSansStandIn, 400, false},
    {"Arial-BoldMT", "Arial", kSansStandIn, 700, false},
    {"Courier", "Courier", "DejaVu Sans Mono", 400, false},
    {"Courier-Bold", "Courier", "DejaVu Sans Mono", 700, false},
    {"CourierNewPSMT", "Courier New", "DejaVu Sans Mono", 400, false},
    {"Times-Roman", "Times", "DejaVu Serif", 400, false},
    {"Times-Bold", "Times", "DejaVu Serif", 700, false},
    {"TimesNewRomanPSMT", "Times New Roman", "DejaVu Serif", 400, false},
    {"Georgia", "Georgia", "DejaVu Serif", 400, false},
    {"Georgia-Bold", "Georgia", "DejaVu Serif", 700, false},
    // The script font the text tool draws at its nominal size.
    {"Zapfino", "Zapfino", "Dancing Script", 400, false},
};

// The family names accepted for the aliases above (the phone accepts family names too).
const Alias* aliasFor(std::string_view name) {
    for (const Alias& a : kAliases) {
        if (name == a.name) return &a;
    }
    for (const Alias& a : kAliases) {
        if (strcasecmp(std::string(name).c_str(), a.family) == 0 && a.weight == 400 && !a.italic) {
            return &a;
        }
    }
    return nullptr;
}

constexpr const char* kSystemFamily = ".Helvetica Neue Interface";

// The union of all glyph bounds of a face from its "head" table, in points at size, y up.
Rect headBoundingBox(PangoFont* font, CGFloat size) {
    hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
    if (!hb) return {};
    hb_blob_t* blob = hb_face_reference_table(hb_font_get_face(hb), HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob, &length));
    Rect box;
    if (bytes && length >= 54) {
        auto u16 = [&](unsigned at) { return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]); };
        auto s16 = [&](unsigned at) { return static_cast<int>(static_cast<std::int16_t>(u16(at))); };
        const unsigned unitsPerEm = u16(18);
        if (unitsPerEm > 0) {
            const double k = size / static_cast<double>(unitsPerEm);
            const int xMin = s16(36), yMin = s16(38), xMax = s16(40), yMax = s16(42);
            box = Rect(static_cast<CGFloat>(xMin * k), static_cast<CGFloat>(yMin * k),
                       static_cast<CGFloat>((xMax - xMin) * k), static_cast<CGFloat>((yMax - yMin) * k));
        }
    }
    hb_blob_destroy(blob);
    return box;
}

// What Pango measures of a face at a size. Measuring shapes sample text (the metrics' average
// character width, the cap and x heights), which cost far more than everything else a font
// does; screens make the same few fonts over and over, so each face and size is measured once
// per font map (registering a font file makes a new one, which may draw a family differently).
using Measured = Font::Metrics;

struct MeasuredKey {
    std::string renderFamily;
    int weight;
    bool italic;
    CGFloat pointSize;
    unsigned long generation;
    friend bool operator<(const MeasuredKey& a, const MeasuredKey& b) {
        return std::tie(a.renderFamily, a.weight, a.italic, a.pointSize, a.generation) <
               std::tie(b.renderFamily, b.weight, b.italic, b.pointSize, b.generation);
    }
};

constexpr std::size_t kMeasuredLimit = 1024;

// Under the registry's lock.
std::map<MeasuredKey, Measured>& measuredFaces() {
    static auto* measured = new std::map<MeasuredKey, Measured>();
    return *measured;
}

Measured measure(const std::string& renderFamily, int weight, bool italic, CGFloat pointSize) {
    FontRegistry& registry = FontRegistry::shared();
    Measured m;
    PangoContext* context = registry.createContext();
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, renderFamily.c_str());
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(desc, std::max<double>(pointSize, 0.01) * PANGO_SCALE);
    if (PangoFont* loaded = pango_context_load_font(context, desc)) {
        m.boundingBox = headBoundingBox(loaded, pointSize);
        g_object_unref(loaded);
    }
    PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
    if (metrics) {
        m.ascender = pango_font_metrics_get_ascent(metrics) / static_cast<CGFloat>(PANGO_SCALE);
        m.descender = -pango_font_metrics_get_descent(metrics) / static_cast<CGFloat>(PANGO_SCALE);
        CGFloat height = pango_font_metrics_get_height(metrics) / static_cast<CGFloat>(PANGO_SCALE);
        m.leading = std::max<CGFloat>(0, height - m.ascender + m.descender);
        pango_font_metrics_unref(metrics);
    }
    // Cap and x heights from the ink of "H" and "x".
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, desc);
    auto inkHeight = [&](const char* text) {
        pango_layout_set_text(layout, text, -1);
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        return ink.height / static_cast<CGFloat>(PANGO_SCALE);
    };
    m.capHeight = inkHeight("H");
    m.xHeight = inkHeight("x");
    g_object_unref(layout);
    pango_font_description_free(desc);
    g_object_unref(context);
    return m;
}

}  // namespace

Font::Font(Face face, CGFloat pointSize)
    : fontName_(std::move(face.fontName)),
      familyName_(std::move(face.familyName)),
      renderFamily_(std::move(face.renderFamily)),
      weight_(face.weight),
      italic_(face.italic),
      pointSize_(pointSize > 0 ? pointSize : 0) {}

const Font::Metrics& Font::measured() const {
    if (isMeasured_.load(std::memory_order_acquire)) return metrics_;
    // Only the registry's lock is taken here, so a caller already holding it cannot wait on
    // another thread measuring the same font.
    FontRegistry& registry = FontRegistry::shared();
    auto guard = registry.lock();
    if (isMeasured_.load(std::memory_order_relaxed)) return metrics_;
    MeasuredKey key{renderFamily_, weight_, italic_, pointSize_, registry.generation()};
    auto& measuredMap = measuredFaces();
    auto found = measuredMap.find(key);
    if (found == measuredMap.end()) {
        if (measuredMap.size() >= kMeasuredLimit) measuredMap.clear();
        found = measuredMap.emplace(std::move(key), measure(renderFamily_, weight_, italic_, pointSize_)).first;
    }
    metrics_ = found->second;
    isMeasured_.store(true, std::memory_order_release);
    return metrics_;
}

CGFloat Font::lineHeight() const {
    const Metrics& m = measured();
    return m.ascender - m.descender + m.leading;
}

std::shared_ptr<Font> Font::systemFontOfSize(CGFloat size) {
    return std::make_shared<Font>(Face{".HelveticaNeueInterface-Regular", kSystemFamily, kSansStandIn, 400, false}, size);
}

std::shared_ptr<Font> Font::boldSystemFontOfSize(CGFloat size) {
    return std::make_shared<Font>(Face{".HelveticaNeueInterface-MediumP4", kSystemFamily, kSansStandIn, 700, false},
                                  size);
}

std::shared_ptr<Font> Font::fontWithName(std::string_view name, CGFloat size) {
    if (name.empty()) return nullptr;
    if (const Alias* alias = aliasFor(name)) {
        return std::make_shared<Font>(Face{alias->name, alias->family, alias->installed, alias->weight, alias->italic},
                                      size);
    }
    FontRegistry& registry = FontRegistry::shared();
    std::string key(name);
    if (auto face = registry.faceWithPostScriptName(key)) {
        return std::make_shared<Font>(Face{face->postScriptName, face->family, face->family, face->weight, face->italic},
                                      size);
    }
    std::vector<FontRegistry::Face> faces = registry.facesOfFamily(key);
    if (faces.empty()) return nullptr;
    // The family's regular face when it has one.
    auto best = std::min_element(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
        auto score = [](const FontRegistry::Face& f) { return std::abs(f.weight - 400) + (f.italic ? 1000 : 0); };
        return score(a) < score(b);
    });
    return std::make_shared<Font>(Face{best->postScriptName.empty() ? best->family : best->postScriptName,
                                       best->family, best->family, best->weight, best->italic},
                                  size);
}

std::shared_ptr<Font> Font::fontWithSize(CGFloat size) const {
    return std::make_shared<Font>(Face{fontName_, familyName_, renderFamily_, weight_, italic_}, size);
}

void Font::prepareSystemFontsInBackground() {
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            // The sizes of a phone screen's body and small texts; each font takes the lock only
            // for its own measure.
            for (CGFloat size : {17.0f, 13.0f, 12.0f}) {
                (void)systemFontOfSize(size)->lineHeight();
                (void)boldSystemFontOfSize(size)->lineHeight();
            }
        }).detach();
    });
}

std::vector<std::string> Font::familyNames() {
    std::vector<std::string> names = FontRegistry::shared().familyNames();
    for (const Alias& a : kAliases) {
        if (std::find(names.begin(), names.end(), a.family) == names.end()) names.push_back(a.family);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Font::fontNamesForFamilyName(std::string_view family) {
    std::vector<std::string> names;
    for (const Alias& a : kAliases) {
        if (family == a.family) names.push_back(a.name);
    }
    if (!names.empty()) return names;
    for (const auto& face : FontRegistry::shared().facesOfFamily(std::string(family))) {
        if (!face.postScriptName.empty() &&
            std::find(names.begin(), names.end(), face.postScriptName) == names.end()) {
            names.push_back(face.postScriptName);
        }
    }
    return names;
}

std::optional<std::string> Font::registerFontFile(const std::string& path) {
    return FontRegistry::shared().registerFile(path);
}

bool Font::unregisterFontFile(const std::string& path) { return FontRegistry::shared().unregisterFile(path); }

std::optional<std::string> Font::postScriptNameOfFontFile(const std::string& path) {
    auto faces = FontRegistry::facesInFile(path);
    if (faces.empty() || faces.front().postScriptName.empty()) return std::nullopt;
    return faces.front().postScriptName;
}

}  // namespace platform::graphics
