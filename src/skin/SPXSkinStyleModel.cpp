/*
 * Builds the colours and fonts of a skin and converts its colours to and from text. A model first
 * gets the common colours and shared fonts; then the setup for its skin type copies sixty tones
 * from a JSON palette table into the colour dictionary. The table is parsed as a whole and kept
 * for the life of the process, as are the fonts, so building further models costs only dictionary
 * writes. The text half works on the finished dictionary: one name table serves both the listing
 * of colours and the reading of edited lines back in.
 */
#include "skin/SPXSkinStyleModel.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

using platform::foundation::Array;
using platform::foundation::Bundle;
using platform::foundation::JSONSerialization;
using platform::foundation::Value;
using platform::graphics::Color;
using platform::graphics::Font;

namespace {

// MARK: - What every skin shares

struct CommonColor {
    std::uint32_t key;
    // 0xRRGGBB without alpha; addCommonProperty supplies the alpha when it makes the colour.
    std::uint32_t rgb;
};
// In the order they are stored: keys 1-9, 50-56, 67-70, 81-85 (81 is drawn with alpha 0.2).
constexpr CommonColor kCommonColors[] = {
    {1, 0x000000},  {2, 0x000000},  {3, 0x667487},  {4, 0x8F4515},  {5, 0xCDCDCD},  {6, 0xF0E30D},  {7, 0xA7A7A7},
    {8, 0xFFFFFF},  {9, 0xB3BCCA},  {50, 0xFFFFFF}, {51, 0xF5F5F5}, {52, 0xDEDEDE}, {53, 0xF3F3F3}, {54, 0x666666},
    {55, 0x333333}, {56, 0x000000}, {67, 0xFF0000}, {68, 0xFD4646}, {69, 0xDDDDDD}, {70, 0xFFFADD}, {81, 0x000000},
    {82, 0x000000}, {83, 0x667487}, {84, 0x8F4515}, {85, 0xCDCDCD},
};
// Keys 81 and 82 hold the same black in the table, so this alpha is the one thing that tells them
// apart.
constexpr std::uint32_t kTranslucentColorKey = 81;
constexpr platform::graphics::CGFloat kTranslucentColorAlpha = 0.2f;
// Primary and secondary postfix both take this value in addCommonProperty, whatever the skin type,
// so the postfix does not tell one skin's image files from another's.
constexpr const char* kImagePostfix = "flat";

// The fonts of the 60 font keys: 20 sizes x (regular, bold). Fonts are immutable, so every
// model shares the same objects instead of measuring 60 new fonts per model.
const std::array<std::shared_ptr<Font>, SPXSkinFontKeyLast + 1>& sharedSkinFonts() {
    // A function-local static: the first call builds the array, and the language guarantees that
    // this happens once even when threads race for it.
    static const auto fonts = [] {
        // Indexed by the font key itself, so a slot below SPXSkinFontKeyFirst stays null.
        std::array<std::shared_ptr<Font>, SPXSkinFontKeyLast + 1> made{};
        for (std::uint32_t key = SPXSkinFontKeyFirst; key <= SPXSkinFontKeyLast; ++key) {
            const float size = SPXSkinFontKeyPointSize(key);
            // In a run of regular, bold, bold, the first key makes a regular font, the second a
            // bold one and the third reuses the second's object. Ascending order matters, because
            // made[key - 1] must already be filled. Sizes are not compared, so two neighbouring
            // bold keys must belong to the same size.
            if (!SPXSkinFontKeyIsBold(key)) made[key] = Font::systemFontOfSize(size);
            else if (SPXSkinFontKeyIsBold(key - 1)) made[key] = made[key - 1];  // the size's second bold key
            else made[key] = Font::boldSystemFontOfSize(size);
        }
        return made;
    }();
    return fonts;
}

// MARK: - The palette table

// The six ten-tone groups of a skin in the table's order, with the key of each group's tone 01.
struct ToneGroup {
    // Also the member name under which each skin's JSON object holds the group's tones, so it must
    // match the resource file.
    const char* name;
    std::uint32_t firstKey;
};
// The order fixes where a group lies in a SkinPalette: P1 at 0-9, P2 at 10-19, BG01 at 20-29, up
// to FG05 at 50-59. Writer and reader of the palette both walk this array, and the JSON is read by
// name.
constexpr ToneGroup kToneGroups[] = {
    {"P1", SPXSkinColorKeyP1_01},       {"P2", SPXSkinColorKeyP2_01},     {"BG01", SPXSkinColorKeyBG01_01},
    {"Line01", SPXSkinColorKeyLine01_01}, {"FG02", SPXSkinColorKeyFG02_01}, {"FG05", SPXSkinColorKeyFG05_01},
};
constexpr std::size_t kTonesPerGroup = 10;
// Six groups of ten tones make 60 entries per skin.
constexpr std::size_t kSkinColorCount = std::size(kToneGroups) * kTonesPerGroup;
constexpr const char* kPaletteResource = "skin.bundle/skin_palettes";

using SkinPalette = std::array<std::uint32_t, kSkinColorCount>;  // 0xRRGGBB in group order
using PaletteTable = std::vector<SkinPalette>;                      // indexed by skin type

// Takes exactly six hex digits in either case, without a "#": "FF8000" gives 0xFF8000. Anything
// else, including a value that is not a string, gives nullopt.
std::optional<std::uint32_t> parseRRGGBB(const Value& value) {
    const std::string* text = value.asString();
    if (!text || text->size() != 6) return std::nullopt;
    std::uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), rgb, 16);
    // from_chars stops quietly at the first character it cannot use, so the end must be checked
    // too: "0x12AB" has six characters, but parsing ends at the "x".
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return rgb;
}

// The table of every built-in skin, or a reason why the text is not one. Every skin must be
// present, in type order, with ten tones in each group: a half-read table would colour some
// screens with nothing.
std::optional<PaletteTable> parsePaletteTable(std::string_view text, std::string& reason) {
    const auto root = JSONSerialization::JSONObjectWithData(text);
    // Points into root, so root has to stay alive until the loop below is done.
    const Value* skins = root ? &(*root)["skins"] : nullptr;
    if (!skins || !skins->asArray()) {
        reason = "no \"skins\" array";
        return std::nullopt;
    }
    // With the size and the type order both checked, a skin type can be used directly as an index
    // into the table.
    if (skins->asArray()->size() != SPXSkinTypeCount) {
        reason = "expected " + std::to_string(SPXSkinTypeCount) + " skins";
        return std::nullopt;
    }
    PaletteTable table;
    for (const Value& skin : *skins->asArray()) {
        // The number of skins accepted so far is also the type the next one must carry: the third
        // entry has to say 2.
        const auto type = table.size();
        if (!skin["type"].isInteger() || skin["type"].integerValue() != static_cast<std::int64_t>(type)) {
            reason = "skin " + std::to_string(type) + " is out of order";
            return std::nullopt;
        }
        SkinPalette palette{};
        for (std::size_t group = 0; group < std::size(kToneGroups); ++group) {
            const Array* tones = skin[kToneGroups[group].name].asArray();
            if (!tones || tones->size() != kTonesPerGroup) {
                reason = "skin " + std::to_string(type) + " lacks ten " + kToneGroups[group].name + " tones";
                return std::nullopt;
            }
            for (std::size_t tone = 0; tone < kTonesPerGroup; ++tone) {
                const auto rgb = parseRRGGBB((*tones)[tone]);
                if (!rgb) {
                    reason = "skin " + std::to_string(type) + " has a colour that is not RRGGBB";
                    return std::nullopt;
                }
                // Flattens group and tone into one index: the fourth tone of BG01 is group 2, tone
                // 3, and lands at 2 * 10 + 3 = 23.
                palette[group * kTonesPerGroup + tone] = *rgb;
            }
        }
        table.push_back(palette);
    }
    return table;
}

// The table of the current resources folder, read once per folder; nullptr (logged once) when
// it is missing or damaged.
std::shared_ptr<const PaletteTable> paletteTable() {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const PaletteTable>> tablesByPath;
    const auto path = Bundle::mainBundle()->pathForResource(kPaletteResource, "json");
    // A missing file has no path, so its absence is remembered under the bundle's folder instead.
    // If the file is found later, its own path is a new key and it is read then.
    const std::string key = path.value_or(Bundle::mainBundle()->bundlePath());
    // Held through lookup, parsing and insertion, so two threads asking at once do not read the
    // same file twice and the map is not changed under a reader.
    std::lock_guard lock(mutex);
    if (const auto found = tablesByPath.find(key); found != tablesByPath.end()) return found->second;

    std::shared_ptr<const PaletteTable> table;
    // Stays as it is when there is no path; parsePaletteTable replaces it when the text is
    // rejected.
    std::string reason = "missing";
    if (path) {
        std::ifstream file(*path, std::ios::binary);
        std::stringstream text;
        // A file that cannot be opened leaves the text empty, and the empty text then goes through
        // the same parser as any other.
        text << file.rdbuf();
        if (auto parsed = parsePaletteTable(text.str(), reason)) table = std::make_shared<const PaletteTable>(std::move(*parsed));
    }
    if (!table) {
        platform::foundation::log("SPXSkinStyleModel: the skin palette table " + key + " cannot be used (" + reason +
                                  "); skins keep their common colours only");
    }
    // A null table is stored as well. This keeps the log to one message per key, and it also means
    // that a damaged file is not read again in this process, even after it has been replaced.
    tablesByPath.emplace(key, table);
    return table;
}

// MARK: - Skin lists

constexpr std::uint32_t kDisplayOrder[SPXSkinTypeCount] = {
    0, 36, 25, 2, 16, 6, 7, 1, 32, 35, 3, 13, 14, 15, 4, 19, 18, 10, 34,
    5, 8,  9,  11, 17, 12, 33, 27, 28, 26, 24, 31, 22, 21, 29, 30, 20, 23,
};

// MARK: - Palette text

struct NamedRange {
    std::uint32_t firstKey;
    // Inclusive: 30 to 39 are ten keys.
    std::uint32_t lastKey;
    const char* prefix;
    // The number written for firstKey. It lets one prefix cover scattered keys: 50-54 are FG01_01
    // to FG01_05, 55 is FG01_07 and 56 is FG01_10, so FG01_06 names no key.
    std::int64_t startIndex;
};
// The order of skinDescription; skinColorWithString reads names by the same table.
constexpr NamedRange kNamedRanges[] = {
    {30, 39, "BG01", 1}, {40, 49, "Line01", 1}, {50, 54, "FG01", 1}, {55, 55, "FG01", 7},
    {56, 56, "FG01", 10}, {57, 66, "FG02", 1},  {67, 68, "FG04", 1}, {69, 70, "FG04", 9},
    {71, 80, "FG05", 1}, {10, 19, "P1", 1},     {20, 29, "P2", 1},
};

// Returns a view into the given text, which must outlive it; a text of blanks alone gives an empty
// view. Other white space, such as a line end, is kept.
std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// MARK: - Class operations

std::shared_ptr<SPXSkinStyleModel> SPXSkinStyleModel::skinStyleModelWithSkinType(std::uint32_t skinType) {
    auto model = std::make_shared<SPXSkinStyleModel>();
    // Runs before the setup, so a number without a skin still gets common colours and fonts.
    // Should a setup write the same key, its colour replaces the common one.
    model->addCommonProperty();
    using Setup = void (SPXSkinStyleModel::*)();
    // The position is the skin type, so the order here has to follow the numbers: entry 10 is
    // setupNavyBlue and entry 36 is setupJetBlack.
    static constexpr Setup kSetups[SPXSkinTypeCount] = {
        &SPXSkinStyleModel::setupFlatWhiteBlue,     &SPXSkinStyleModel::setupFlatWhiteGrey,
        &SPXSkinStyleModel::setupFlatGreyYellow,    &SPXSkinStyleModel::setupFlatBlackYellow,
        &SPXSkinStyleModel::setupFlatBrown,         &SPXSkinStyleModel::setupFlatBeigeOrange,
        &SPXSkinStyleModel::setupFlatLightPink,     &SPXSkinStyleModel::setupFlatLightBlue,
        &SPXSkinStyleModel::setupFlatLightPinkGrey, &SPXSkinStyleModel::setupFlatYellowOrange,
        &SPXSkinStyleModel::setupNavyBlue,          &SPXSkinStyleModel::setupChocoMint,
        &SPXSkinStyleModel::setupVividYellow,       &SPXSkinStyleModel::setupLightGray,
        &SPXSkinStyleModel::setupDarkGray,          &SPXSkinStyleModel::setupBeigeGray,
        &SPXSkinStyleModel::setupWhiteBlackPink,    &SPXSkinStyleModel::setupGold,
        &SPXSkinStyleModel::setupCamouflageBrown,   &SPXSkinStyleModel::setupCamouflageGreen,
        &SPXSkinStyleModel::setupPastelVanilla,     &SPXSkinStyleModel::setupRetroToys,
        &SPXSkinStyleModel::setupTricolor,          &SPXSkinStyleModel::setupVitaminColor,
        &SPXSkinStyleModel::setupDarkSlateYellow,   &SPXSkinStyleModel::setupWhiteCoral,
        &SPXSkinStyleModel::setupSunflowerOrange,   &SPXSkinStyleModel::setupCocoaBeige,
        &SPXSkinStyleModel::setupLeafGreen,         &SPXSkinStyleModel::setupDollyPink,
        &SPXSkinStyleModel::setupFairyTale,         &SPXSkinStyleModel::setupNeonPinkYellowGreen,
        &SPXSkinStyleModel::setupNavelNavy,         &SPXSkinStyleModel::setupSummerPop,
        &SPXSkinStyleModel::setupBlueHawaii,        &SPXSkinStyleModel::setupCoconuts,
        &SPXSkinStyleModel::setupJetBlack,
    };
    // Beyond the last skin no setup runs. setSkinType is then not called either, so the model
    // keeps the type it was created with, not the number asked for.
    if (skinType < SPXSkinTypeCount) (model.get()->*kSetups[skinType])();
    return model;
}

// The upper bounds rise and the first match wins, so each line covers what the one before left
// over: type 12 fails the first test, passes the second and gives "10.0.1". Types from 37 on have
// no version.
std::optional<std::string> SPXSkinStyleModel::skinVersionWithSkinType(std::uint32_t skinType) {
    if (skinType <= 9) return "10.0.0";
    if (skinType <= 17) return "10.0.1";
    if (skinType <= 23) return "10.1.0";
    if (skinType <= 28) return "10.2.1";
    if (skinType <= 36) return "11.0.0";
    return std::nullopt;
}

// Counts from one: skin 0 gives "S:1" and skin 36 gives "S:37".
std::string SPXSkinStyleModel::tapsyTitleWithSkinType(std::uint32_t skinType) {
    return "S:" + std::to_string(static_cast<unsigned long>(skinType) + 1);
}

// Turns a place in the display list into a skin type: place 1 is skin 36 and place 2 is skin 25. A
// negative or too large place gives the first skin in the list, which is skin 0.
std::uint32_t SPXSkinStyleModel::skinTypeWithOrderIndex(std::int64_t orderIndex) {
    if (orderIndex < 0 || orderIndex >= static_cast<std::int64_t>(SPXSkinTypeCount)) return kDisplayOrder[0];
    return kDisplayOrder[orderIndex];
}

// The inverse of skinTypeWithOrderIndex, found by a linear search: skin 25 gives place 2. An
// unknown type gives 0, which is also the place of skin 0, so callers cannot tell the two apart by
// the result.
std::int64_t SPXSkinStyleModel::skinIndexWithSkinType(std::uint32_t skinType) {
    for (std::int64_t position = 0; position < static_cast<std::int64_t>(SPXSkinTypeCount); ++position) {
        if (kDisplayOrder[position] == skinType) return position;
    }
    return 0;
}

// MARK: - Building a model

void SPXSkinStyleModel::addColor_forColorKey(const Color& color, std::uint32_t colorKey) {
    // The last write for a key wins; this is how setSkinColorKeyValueSetArray replaces a colour of
    // a model already built.
    colorDictionary_.insert_or_assign(colorKey, color);
}

void SPXSkinStyleModel::addFont_forFontKey(std::shared_ptr<Font> font, std::uint32_t fontKey) {
    fontDictionary_.insert_or_assign(fontKey, std::move(font));
}

void SPXSkinStyleModel::addCommonProperty() {
    setSkinFilePostFixPrimary(kImagePostfix);
    setSkinFilePostFixSecondary(kImagePostfix);
    for (const auto& common : kCommonColors) {
        const auto alpha = common.key == kTranslucentColorKey ? kTranslucentColorAlpha : 1.0f;
        addColor_forColorKey(UIColorSPXAdditions::colorWithRGB_WithAlpha(common.rgb, alpha), common.key);
    }
    const auto& fonts = sharedSkinFonts();
    // Copies pointers, not fonts, so models share the same Font objects.
    for (std::uint32_t key = SPXSkinFontKeyFirst; key <= SPXSkinFontKeyLast; ++key) addFont_forFontKey(fonts[key], key);
}

void SPXSkinStyleModel::setupFromPaletteTable(std::uint32_t skinType) {
    // Set before the table is consulted, so the model reports its own number even when the table
    // cannot be used and it keeps the common colours alone.
    setSkinType(skinType);
    const auto table = paletteTable();
    if (!table || skinType >= table->size()) return;
    const SkinPalette& palette = (*table)[skinType];
    for (std::size_t group = 0; group < std::size(kToneGroups); ++group) {
        for (std::size_t tone = 0; tone < kTonesPerGroup; ++tone) {
            // Reads with the same index formula parsePaletteTable wrote with. The tones of a group
            // take consecutive keys from firstKey on: tone index 0 is the group's "_01" and index
            // 9 its "_10".
            addColor_forColorKey(UIColorSPXAdditions::colorWithRGB(palette[group * kTonesPerGroup + tone]),
                                 kToneGroups[group].firstKey + static_cast<std::uint32_t>(tone));
        }
    }
}

// This and the setups below differ only in the palette row they name. They take no arguments, so
// that kSetups can hold them all as pointers of one type.
void SPXSkinStyleModel::setupFlatWhiteBlue() { setupFromPaletteTable(SPXSkinTypeFlatWhiteBlue); }
void SPXSkinStyleModel::setupFlatWhiteGrey() { setupFromPaletteTable(SPXSkinTypeFlatWhiteGrey); }
void SPXSkinStyleModel::setupFlatGreyYellow() { setupFromPaletteTable(SPXSkinTypeFlatGreyYellow); }
void SPXSkinStyleModel::setupFlatBlackYellow() { setupFromPaletteTable(SPXSkinTypeFlatBlackYellow); }
void SPXSkinStyleModel::setupFlatBrown() { setupFromPaletteTable(SPXSkinTypeFlatBrown); }
void SPXSkinStyleModel::setupFlatBeigeOrange() { setupFromPaletteTable(SPXSkinTypeFlatBeigeOrange); }
void SPXSkinStyleModel::setupFlatLightPink() { setupFromPaletteTable(SPXSkinTypeFlatLightPink); }
void SPXSkinStyleModel::setupFlatLightBlue() { setupFromPaletteTable(SPXSkinTypeFlatLightBlue); }
void SPXSkinStyleModel::setupFlatLightPinkGrey() { setupFromPaletteTable(SPXSkinTypeFlatLightPinkGrey); }
void SPXSkinStyleModel::setupFlatYellowOrange() { setupFromPaletteTable(SPXSkinTypeFlatYellowOrange); }
void SPXSkinStyleModel::setupNavyBlue() { setupFromPaletteTable(SPXSkinTypeNavyBlue); }
void SPXSkinStyleModel::setupChocoMint() { setupFromPaletteTable(SPXSkinTypeChocoMint); }
void SPXSkinStyleModel::setupVividYellow() { setupFromPaletteTable(SPXSkinTypeVividYellow); }
void SPXSkinStyleModel::setupLightGray() { setupFromPaletteTable(SPXSkinTypeLightGray); }
void SPXSkinStyleModel::setupDarkGray() { setupFromPaletteTable(SPXSkinTypeDarkGray); }
void SPXSkinStyleModel::setupBeigeGray() { setupFromPaletteTable(SPXSkinTypeBeigeGray); }
void SPXSkinStyleModel::setupWhiteBlackPink() { setupFromPaletteTable(SPXSkinTypeWhiteBlackPink); }
void SPXSkinStyleModel::setupGold() { setupFromPaletteTable(SPXSkinTypeGold); }
void SPXSkinStyleModel::setupCamouflageBrown() { setupFromPaletteTable(SPXSkinTypeCamouflageBrown); }
void SPXSkinStyleModel::setupCamouflageGreen() { setupFromPaletteTable(SPXSkinTypeCamouflageGreen); }
void SPXSkinStyleModel::setupPastelVanilla() { setupFromPaletteTable(SPXSkinTypePastelVanilla); }
void SPXSkinStyleModel::setupRetroToys() { setupFromPaletteTable(SPXSkinTypeRetroToys); }
void SPXSkinStyleModel::setupTricolor() { setupFromPaletteTable(SPXSkinTypeTricolor); }
void SPXSkinStyleModel::setupVitaminColor() { setupFromPaletteTable(SPXSkinTypeVitaminColor); }
void SPXSkinStyleModel::setupDarkSlateYellow() { setupFromPaletteTable(SPXSkinTypeDarkSlateYellow); }
void SPXSkinStyleModel::setupWhiteCoral() { setupFromPaletteTable(SPXSkinTypeWhiteCoral); }
void SPXSkinStyleModel::setupSunflowerOrange() { setupFromPaletteTable(SPXSkinTypeSunflowerOrange); }
void SPXSkinStyleModel::setupCocoaBeige() { setupFromPaletteTable(SPXSkinTypeCocoaBeige); }
void SPXSkinStyleModel::setupLeafGreen() { setupFromPaletteTable(SPXSkinTypeLeafGreen); }
void SPXSkinStyleModel::setupDollyPink() { setupFromPaletteTable(SPXSkinTypeDollyPink); }
void SPXSkinStyleModel::setupFairyTale() { setupFromPaletteTable(SPXSkinTypeFairyTale); }
void SPXSkinStyleModel::setupNeonPinkYellowGreen() { setupFromPaletteTable(SPXSkinTypeNeonPinkYellowGreen); }
void SPXSkinStyleModel::setupNavelNavy() { setupFromPaletteTable(SPXSkinTypeNavelNavy); }
void SPXSkinStyleModel::setupSummerPop() { setupFromPaletteTable(SPXSkinTypeSummerPop); }
void SPXSkinStyleModel::setupBlueHawaii() { setupFromPaletteTable(SPXSkinTypeBlueHawaii); }
void SPXSkinStyleModel::setupCoconuts() { setupFromPaletteTable(SPXSkinTypeCoconuts); }
void SPXSkinStyleModel::setupJetBlack() { setupFromPaletteTable(SPXSkinTypeJetBlack); }

// MARK: - Point colours

bool SPXSkinStyleModel::hasSamePointColor() const {
    // Compares each P1 tone with the P2 tone of the same number, which lies ten keys higher, and
    // stops at the first difference.
    for (std::uint32_t key = SPXSkinColorKeyP1_01; key <= SPXSkinColorKeyP1_10; ++key) {
        const auto first = colorDictionary_.find(key);
        const auto second = colorDictionary_.find(key + 10);
        // A missing tone counts as a difference, so a model holding only the common colours
        // answers false.
        if (first == colorDictionary_.end() || second == colorDictionary_.end()) return false;
        if (!UIColorColorSpaces::isEqualToColor(first->second, second->second)) return false;
    }
    return true;
}

// MARK: - Palette text

std::string SPXSkinStyleModel::colorDescFrom_to_descPrefix_startIndex(std::uint32_t firstKey, std::uint32_t lastKey,
                                                                      std::string_view prefix,
                                                                      std::int64_t startIndex) const {
    std::string text;
    std::int64_t index = startIndex;
    // The 64-bit counter lets the loop end even if lastKey is the largest 32-bit value, where a
    // 32-bit counter would wrap to 0. The index advances in the loop header, so it also moves on
    // past skipped keys: without key 32, BG01_02 is followed by BG01_04.
    for (std::uint64_t key = firstKey; key <= lastKey; ++key, ++index) {
        const auto found = colorDictionary_.find(static_cast<std::uint32_t>(key));
        if (found == colorDictionary_.end()) continue;
        // A pattern colour has no #RRGGBB form and gets no line.
        const auto webColor = UIColorColorSpaces::hw_webColor(found->second);
        if (!webColor) continue;
        char name[32];
        // At least two digits, so 7 becomes "_07" and 10 becomes "_10"; 32 bytes hold any 64-bit
        // index.
        std::snprintf(name, sizeof name, "_%02" PRId64, index);
        text.append(prefix).append(name).append(" = ").append(*webColor).append("\n");
    }
    return text;
}

// Lists the colours by name, one per line, in the order of kNamedRanges. Keys outside those
// ranges, 1-9 and 81-85 among the common ones, do not appear.
std::string SPXSkinStyleModel::skinDescription() const {
    std::string text;
    for (const auto& range : kNamedRanges) {
        text += colorDescFrom_to_descPrefix_startIndex(range.firstKey, range.lastKey, range.prefix, range.startIndex);
    }
    return text;
}

// Turns a name such as "P1_03" back into its key, here 12. The zero is optional, so "P1_3" gives
// the same key. A name without "_", with other characters after the number, or outside the named
// ranges gives kUnknownColorKey.
std::uint32_t SPXSkinStyleModel::skinColorWithString(std::string_view name) {
    const auto separator = name.find('_');
    if (separator == std::string_view::npos) return kUnknownColorKey;
    const std::string_view prefix = name.substr(0, separator);
    const std::string_view digits = name.substr(separator + 1);
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return kUnknownColorKey;
    for (const auto& range : kNamedRanges) {
        const std::int64_t offset = index - range.startIndex;
        // A prefix can occur in several ranges, so a number that does not fit goes on to the next:
        // FG01_07 has offset 6 in 50-54, which is too far, then offset 0 in the range of 55, and
        // gives 55.
        if (prefix == range.prefix && offset >= 0 && offset <= static_cast<std::int64_t>(range.lastKey - range.firstKey)) {
            return range.firstKey + static_cast<std::uint32_t>(offset);
        }
    }
    return kUnknownColorKey;
}

// Overwrites colours from lines in the form skinDescription writes, one per element. Colours not
// mentioned stay, and if a name occurs twice, the later line wins.
void SPXSkinStyleModel::setSkinColorKeyValueSetArray(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view rest = std::string_view(line).substr(equals + 1);
        const std::string_view name = trimSpacesAndTabs(std::string_view(line).substr(0, equals));
        // The colour ends at a second "=" if there is one: "P1_01 = #FF0000 = x" gives "#FF0000".
        // Without one, find answers npos and substr takes the whole rest.
        const std::string_view colorText = trimSpacesAndTabs(rest.substr(0, rest.find('=')));
        const std::uint32_t key = skinColorWithString(name);
        // Skips just this line; the ones after it are still applied.
        if (key == kUnknownColorKey) continue;
        addColor_forColorKey(UIColorColorSpaces::colorFromHexString(colorText), key);
    }
}
