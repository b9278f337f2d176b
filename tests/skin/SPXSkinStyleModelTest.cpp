/*
 * Checks the colours, fonts, ordering and palette text of the built-in skins through the public
 * interface of SPXSkinStyleModel. Most tests build a model from a type number and read its
 * dictionaries as hexadecimal text through shared helpers, so a failure prints a readable colour.
 * The numeric keys tie everything together: the group table, the "NAME_NN" names and the palette
 * text must agree on which key a tone has. The last test swaps the resource folder and resets the
 * bundle before it builds any model, because that is how a damaged palette table gets read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/UIColorColorSpaces.h"
#include "platform/foundation/Bundle.h"
#include "skin/SPXSkinStyleModel.h"
#include "support/TestSupport.h"

using platform::graphics::Color;
using namespace snapora::testing;

namespace {

// The colour of a key as "RRGGBB", or "none".
std::string hexOf(const SPXSkinStyleModel& model, std::uint32_t key) {
    const auto found = model.colorDictionary().find(key);
    if (found == model.colorDictionary().end()) return "none";
    // A colour without a web form becomes "pattern", because substr(1) drops the leading "#" from
    // the fallback just as it does from a real value. The result is therefore six digits, "none"
    // or "pattern", and a plain string comparison can tell them apart.
    return UIColorColorSpaces::hw_webColor(found->second).value_or("#pattern").substr(1);
}

// The ten tones of a group as "RRGGBB RRGGBB ...".
std::string tonesOf(const SPXSkinStyleModel& model, std::uint32_t firstKey) {
    std::string text;
    // The separator is added only once there is text, so the result has no leading or trailing
    // space and can be compared with the literal palettes as it stands. A missing key shows up as
    // "none" in its own position instead of shortening the list.
    for (std::uint32_t key = firstKey; key < firstKey + 10; ++key) text += (text.empty() ? "" : " ") + hexOf(model, key);
    return text;
}

// Shift 16 gives red, 8 green and 0 blue. For 0x5CBADC and shift 8 the shifted value is 0x5CBA,
// and the mask leaves 0xBA.
unsigned channel(std::uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

std::uint32_t rgbOf(const SPXSkinStyleModel& model, std::uint32_t key) {
    // The key must hold a plain colour. For "none" or "pattern" std::stoul finds no leading
    // hexadecimal digit and throws std::invalid_argument, which ends the test as a failure instead
    // of yielding a wrong number.
    return static_cast<std::uint32_t>(std::stoul(hexOf(model, key), nullptr, 16));
}

// Each entry starts a run of ten keys, so tone NN of a group has the key first + NN - 1: tone 10
// of FG02 is 57 + 9 = 66. The runs cover 60 keys (10 to 49, 57 to 66, 71 to 80). The other 25 of
// the 85 keys lie between and around them. The order must match kGroupNames and the columns of the
// tables below, which are indexed by the same number.
constexpr std::uint32_t kGroupFirstKeys[6] = {10, 20, 30, 40, 57, 71};  // P1 P2 BG01 Line01 FG02 FG05
const char* const kGroupNames[6] = {"P1", "P2", "BG01", "Line01", "FG02", "FG05"};

}  // namespace

TEST(SPXSkinStyleModelTest, EveryBuiltInSkinHasItsColoursFontsAndPostfixes) {
    // These are the 25 keys outside the six tone groups, and their colours are the same in every
    // built-in skin. A type without a palette still gets them, which is where the 25 in later
    // tests comes from.
    const std::pair<std::uint32_t, std::string> common[] = {
        {1, "000000"}, {2, "000000"}, {3, "667487"}, {4, "8F4515"}, {5, "CDCDCD"}, {6, "F0E30D"}, {7, "A7A7A7"},
        {8, "FFFFFF"}, {9, "B3BCCA"}, {50, "FFFFFF"}, {51, "F5F5F5"}, {52, "DEDEDE"}, {53, "F3F3F3"}, {54, "666666"},
        {55, "333333"}, {56, "000000"}, {67, "FF0000"}, {68, "FD4646"}, {69, "DDDDDD"}, {70, "FFFADD"}, {81, "000000"},
        {82, "000000"}, {83, "667487"}, {84, "8F4515"}, {85, "CDCDCD"},
    };
    for (std::uint32_t type = 0; type <= 36; ++type) {
        SCOPED_TRACE("skin " + std::to_string(type));
        const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(type);
        EXPECT_EQ(model->skinType(), type);
        EXPECT_EQ(model->skinFilePostFixPrimary(), "flat");
        EXPECT_EQ(model->skinFilePostFixSecondary(), "flat");
        // With 85 distinct integer keys, a lowest key of 1 and a highest of 85 leave no room for a
        // gap, so these three checks together prove that every key from 1 to 85 is present.
        ASSERT_EQ(model->colorDictionary().size(), 85u);
        EXPECT_EQ(model->colorDictionary().begin()->first, 1u);
        EXPECT_EQ(model->colorDictionary().rbegin()->first, 85u);
        for (const auto& [key, hex] : common) EXPECT_EQ(hexOf(*model, key), hex) << "key " << key;
        // The hexadecimal text carries no alpha: keys 81 and 82 both read "000000" above, although
        // key 81 is mostly transparent. Opacity therefore needs a check of its own.
        for (const auto& [key, color] : model->colorDictionary()) {
            EXPECT_FLOAT_EQ(color.alpha(), key == 81 ? 0.2f : 1.0f) << "key " << key;
        }
        ASSERT_EQ(model->fontDictionary().size(), 60u);
        EXPECT_EQ(model->fontDictionary().begin()->first, 1u);
        EXPECT_EQ(model->fontDictionary().rbegin()->first, 60u);
    }
}

// Keys come in threes per point size, the first regular and the other two bold. The size is 9 +
// (key - 1) / 3 in whole numbers: key 30 gives 9 + 29 / 3 = 18, and remainder 2 makes it bold.
// Twenty sizes from 9 to 28 fill the 60 keys, and the rows sample both ends, the first step to a
// new size and one key in the middle.
TEST(SPXSkinStyleModelTest, FontKeysRunThroughSizesWithOneRegularAndTwoBold) {
    const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(0);
    struct Row {
        std::uint32_t key;
        float size;
        bool bold;
    } const rows[] = {{1, 9, false}, {2, 9, true}, {3, 9, true}, {4, 10, false}, {30, 18, true}, {58, 28, false}, {60, 28, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE("font key " + std::to_string(row.key));
        const auto& font = model->fontDictionary().at(row.key);
        // A null font must stop the test here, since the next lines dereference it.
        ASSERT_TRUE(font);
        EXPECT_FLOAT_EQ(font->pointSize(), row.size);
        EXPECT_EQ(font->isBold(), row.bold);
    }
    // Size and weight alone would also fit another typeface, so the names are compared with those
    // of the system fonts.
    EXPECT_EQ(model->fontDictionary().at(1)->fontName(), platform::graphics::Font::systemFontOfSize(9)->fontName());
    EXPECT_EQ(model->fontDictionary().at(2)->fontName(), platform::graphics::Font::boldSystemFontOfSize(9)->fontName());
}

TEST(SPXSkinStyleModelTest, FullyGivenPalettesAreExact) {
    struct Group {
        const char* name;
        const char* tones;
    };
    // These palettes can't be derived from their ends alone. In skin 0, for example, FG02 climbs
    // to CCCDCD at tone 9 and then drops to BCBCBC, so all ten tones are compared. The groups must
    // stand in the order of kGroupFirstKeys, as only the position links a row to its keys.
    const std::pair<std::uint32_t, std::vector<Group>> skins[] = {
        {0, {
        {"P1", "5CBADC 65BEDE 6EC2E1 77C7E3 80CBE6 8BD0E9 94D4EB 9ED8EE A5DCF0 ABDFF1"},
        {"P2", "5CBADC 65BEDE 6EC2E1 77C7E3 80CBE6 8BD0E9 94D4EB 9ED8EE A5DCF0 ABDFF1"},
        {"BG01", "FFFFFF FBFBFB F5F5F5 EBEBEB DEDEDE C4C4C4 A7A7A7 909090 777777 696969"},
        {"Line01", "DEDEDE C4C4C4 A7A7A7 909090 777777 696969 5A5A5A 4C4C4C 3F3F3F 303030"},
        {"FG02", "757575 A0A1A1 A6A6A6 ACACAC B2B2B2 B9BABA C1C2C2 C8C8C8 CCCDCD BCBCBC"},
        {"FG05", "9A9A9A A0A1A1 A6A6A6 ACACAC B2B2B2 B9BABA C1C2C2 C8C8C8 CCCDCD D2D3D3"},
        }},
        {3, {
        {"P1", "FBB329 EDA825 E2A021 D2941D C08617 EABD51 AF7912 926309 805603 774E01"},
        {"P2", "FBB329 EDA825 E2A021 D2941D C08617 EABD51 AF7912 926309 805603 774E01"},
        {"BG01", "000000 111111 1D1D1D 303030 434343 555555 666666 777777 868686 929292"},
        {"Line01", "323232 3F3F3F 525252 727272 919191 9E9E9E ACACAC B9B9B9 C5C5C5 D3D3D3"},
        {"FG02", "B1B1B1 A5A5A5 959595 8B8B8B 848484 7A7A7A 727272 6B6B6B 656565 5D5D5D"},
        {"FG05", "555555 626262 6B6B6B 737373 7C7C7C 858585 8E8E8E 9D9D9D A8A8A8 BBBBBB"},
        }},
        {24, {
        {"P1", "FDD261 FDD466 FDD66B FED870 FEDA75 FEDC79 FEDE7E FFE083 FFE288 FFE48D"},
        {"P2", "6BD10C 70D511 76D816 7BDC1B 81E020 86E324 8CE729 91EB2E 97EE33 9CF238"},
        {"BG01", "23282E 2C333A 343D46 414B54 48525A 4E5860 525C65 566169 5A656E 5E6A72"},
        {"Line01", "48525A 4E5860 525C65 566169 5A656E 5E6A72 626E77 66727B 6A7780 6E7B84"},
        {"FG02", "E3E4E8 DADBDF D1D2D6 C7C9CD BEC0C4 B5B7BC ACAEB3 A2A5AA 999CA1 909398"},
        {"FG05", "909398 8C8F94 888B90 84878B 808387 7B7E83 777A7F 73767A 6F7276 6B6E72"},
        }},
    };
    for (const auto& [type, groups] : skins) {
        const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(type);
        // The group count is checked first because g also indexes kGroupFirstKeys, which has
        // exactly six entries.
        ASSERT_EQ(groups.size(), 6u);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(tonesOf(*model, kGroupFirstKeys[g]), groups[g].tones) << "skin " << type << " " << groups[g].name;
        }
    }
}

// The given ends of every skin's six groups (tone 01, tone 10), in the order P1, P2, BG01,
// Line01, FG02, FG05. The tones between are either given in full (skins 0, 3, 24) or made by
// interpolation, so for the other skins each channel must run monotonically between the ends.
TEST(SPXSkinStyleModelTest, EverySkinKeepsItsEndsAndInterpolatedTonesRunBetweenThem) {
    // Both markers lie above 0xFFFFFF, the largest RRGGBB value, so they can't be mistaken for a
    // real colour, not even for black or white.
    constexpr std::uint32_t kSameAsP1 = 0x1000000, kSameAsFG02 = 0x2000000;
    struct Row {
        std::uint32_t type;
        // Group g uses slot 2g for its first tone and slot 2g + 1 for its last, so FG02 (g = 4) is
        // read from slots 8 and 9.
        std::uint32_t ends[12];
    } const rows[] = {
    {0, {0x5CBADC, 0xABDFF1, kSameAsP1, kSameAsP1, 0xFFFFFF, 0x696969, 0xDEDEDE, 0x303030, 0x757575, 0xBCBCBC, 0x9A9A9A, 0xD2D3D3}},  // FlatWhiteBlue
    {1, {0x475158, 0x72818C, kSameAsP1, kSameAsP1, 0xFFFFFF, 0x696969, 0xDEDEDE, 0x303030, 0x758189, 0xA6AFB6, 0x838F97, 0xCBD0D4}},  // FlatWhiteGrey
    {2, {0xFFD779, 0xDCAC38, kSameAsP1, kSameAsP1, 0x374251, 0x687689, 0x2A3442, 0x5D6A7C, 0xE7EAF0, 0x6B798B, 0x6C788C, 0xB3BCCA}},  // FlatGreyYellow
    {3, {0xFBB329, 0x774E01, kSameAsP1, kSameAsP1, 0x000000, 0x929292, 0x323232, 0xD3D3D3, 0xB1B1B1, 0x5D5D5D, 0x555555, 0xBBBBBB}},  // FlatBlackYellow
    {4, {0xA85D31, 0x6B3D20, kSameAsP1, kSameAsP1, 0x322116, 0x593E2E, 0x28190E, 0x493224, 0xD9B198, 0x6C5140, 0x684E45, 0x887067}},  // FlatBrown
    {5, {0xE69D5A, 0xF4C397, kSameAsP1, kSameAsP1, 0xFCF8F1, 0xD5CEC7, 0xE6E0D8, 0xCABDB0, 0xA79B8F, 0xD3CCC4, kSameAsFG02, kSameAsFG02}},  // FlatBeigeOrange
    {6, {0xEB6E92, 0xF29AB3, kSameAsP1, kSameAsP1, 0xFAE2EA, 0xE7BFCB, 0xF0CED8, 0xECB5C6, 0xEB9FB3, 0xF1B2C2, 0xEB6E92, 0xF29AB3}},  // FlatLightPink
    {7, {0x408AEE, 0xADCDF6, kSameAsP1, kSameAsP1, 0xE2EEF9, 0x577093, 0xB4CCEE, 0x31425B, 0x85B2EF, 0xB4CCEE, kSameAsFG02, kSameAsFG02}},  // FlatLightBlue
    {8, {0xFA5C5D, 0xF89E9B, kSameAsP1, kSameAsP1, 0xFFE3E2, 0xF4746F, 0xFAB2AF, 0xCE4D48, 0x9C9C9C, 0xC5C5C5, kSameAsFG02, kSameAsFG02}},  // FlatLightPinkGrey
    {9, {0xF1964B, 0xF9D2AB, kSameAsP1, kSameAsP1, 0xFEFCE3, 0xC8A14B, 0xEBDDAC, 0xAC8E38, 0x77C5AC, 0xBAE0DA, kSameAsFG02, kSameAsFG02}},  // FlatYellowOrange
    {10, {0x31984E, 0x236834, kSameAsP1, kSameAsP1, 0x1D2A47, 0x4B6694, 0x2F426C, 0x5678A8, 0xFFFFFF, 0x777F91, 0x777F91, 0x1D2A47}},  // NavyBlue
    {11, {0x563124, 0xC6C1B9, kSameAsP1, kSameAsP1, 0xCFF4E3, 0x22AC82, 0x91D2C4, 0x008655, 0x9B816B, 0xC7C1BA, kSameAsFG02, kSameAsFG02}},  // ChocoMint
    {12, {0xFB690E, 0xFDAB4A, kSameAsP1, kSameAsP1, 0xFFED87, 0xAF9924, 0xE5D053, 0x846F06, 0xCE1A6D, 0xEEA37E, kSameAsFG02, kSameAsFG02}},  // VividYellow
    {13, {0x707070, 0xD3D3D3, kSameAsP1, kSameAsP1, 0xD3D3D3, 0x8A8A8A, 0xBABABA, 0x606060, 0x475158, 0xA9ACAE, kSameAsFG02, kSameAsFG02}},  // LightGray
    {14, {0x2A2A2A, 0x636363, kSameAsP1, kSameAsP1, 0x545454, 0x252525, 0x3C3C3C, 0x121212, 0xC1C1C1, 0x808080, 0x808080, 0x3A3A3A}},  // DarkGray
    {15, {0x807B72, 0xADA69E, kSameAsP1, kSameAsP1, 0xE1DBCD, 0x847F73, 0xB8B19F, 0x605B52, 0x3D3932, 0x9F9A8F, kSameAsFG02, kSameAsFG02}},  // BeigeGray
    {16, {0x373B4F, 0xB2B9D3, kSameAsP1, kSameAsP1, 0xFFFFFF, 0x696969, 0xDEDEDE, 0x303030, 0xE41C67, 0xF4A4C2, kSameAsFG02, kSameAsFG02}},  // WhiteBlackPink
    {17, {0xFFD700, 0x876227, kSameAsP1, kSameAsP1, 0xF7EFE4, 0x968875, 0xDDCAB0, 0x635A4F, 0xB8860B, 0xDEC58D, kSameAsFG02, kSameAsFG02}},  // Gold
    {18, {0x405A40, 0x5C7F5C, kSameAsP1, kSameAsP1, 0xBFB083, 0x786D50, 0x998D66, 0x605740, 0x4C3B2A, 0x91815F, kSameAsFG02, kSameAsFG02}},  // CamouflageBrown
    {19, {0x3A2A1B, 0x634E3E, kSameAsP1, kSameAsP1, 0x405A40, 0x273427, 0x334633, 0x1E281E, 0xBFB083, 0x808562, 0x405A40, 0x547554}},  // CamouflageGreen
    {20, {0x877A74, 0xC8B8B3, 0x9DB6DD, 0xD6F3FF, 0xFFFFE6, 0xD5C599, 0xEFEBC8, 0xB79F6D, 0xEF9DC1, 0xF7DAE7, kSameAsFG02, kSameAsFG02}},  // PastelVanilla
    {21, {0xD42538, 0xD385A1, 0x18578D, 0x7EA9B7, 0xF5D29C, 0xE0AA6E, 0xE9BC82, 0xB28256, 0x138054, 0x82AF95, kSameAsFG02, kSameAsFG02}},  // RetroToys
    {22, {0xFAC000, 0xFFE48C, 0xC92222, 0xFFA1A1, 0xFFFFFF, 0x696969, 0xDEDEDE, 0x303030, 0x00489B, 0x9FBDDE, kSameAsFG02, kSameAsFG02}},  // Tricolor
    {23, {0x91D400, 0xDDDAA6, 0xFF5635, 0xFFC6A0, 0xFDEA6B, 0xFF9C00, 0xFDBE2F, 0xFF6700, 0x01CAE0, 0xACB4B5, kSameAsFG02, kSameAsFG02}},  // VitaminColor
    {24, {0xFDD261, 0xFFE48D, 0x6BD10C, 0x9CF238, 0x23282E, 0x5E6A72, 0x48525A, 0x6E7B84, 0xE3E4E8, 0x909398, 0x909398, 0x6B6E72}},  // DarkSlateYellow
    {25, {0xFF758E, 0xFBAEBC, kSameAsP1, kSameAsP1, 0xFFFFFF, 0x696969, 0xDEDEDE, 0x303030, 0x757575, 0xBCBCBC, 0x9A9A9A, 0xD2D3D3}},  // WhiteCoral
    {26, {0xFF7C00, 0xFFB37B, 0x221100, 0x4C3521, 0xFFCA3B, 0xAF8913, 0xDBA311, 0x917917, 0xD94D01, 0xF0A124, 0xD94E01, 0xF0A124}},  // SunflowerOrange
    {27, {0x33211D, 0x563530, kSameAsP1, kSameAsP1, 0x754E3F, 0x4C3229, 0x5E3D31, 0x3F2922, 0xE5CBBC, 0xA28071, 0x5E3D31, 0x3F2922}},  // CocoaBeige
    {28, {0x0C542E, 0x1A8E4B, kSameAsP1, kSameAsP1, 0x33B55F, 0x127532, 0x14923F, 0x0F5B26, 0xE7E7C9, 0x9FD39F, 0x14923F, 0x0F5B26}},  // LeafGreen
    {29, {0xDB6262, 0xDB9C9C, 0xAE9117, 0xD7C990, 0xFFDCDB, 0xFF8787, 0xFBC9C8, 0xDD5E5E, 0x5D5552, 0xC8C7C6, kSameAsFG02, kSameAsFG02}},  // DollyPink
    {30, {0xCC96FF, 0xCABBFF, 0xFF9DBD, 0xFFBBD4, 0xF2E9FF, 0xC3B9FB, 0xDED0FF, 0xAFA6F7, 0x9ACCF3, 0xC6DAF9, kSameAsFG02, kSameAsFG02}},  // FairyTale
    {31, {0x9CFF00, 0xC7FF4D, 0xFF4097, 0xFF73C0, 0x111111, 0x242424, 0x333333, 0x4C4C4C, 0xFFFFFF, 0x8A8A8A, 0x999999, 0x545454}},  // NeonPinkYellowGreen
    {32, {0xFF6C00, 0xFBAE75, kSameAsP1, kSameAsP1, 0xFFFFFF, 0xBEBEC5, 0xD4D4D8, 0x9C9CA6, 0x20208C, 0xADADE8, kSameAsFG02, kSameAsFG02}},  // NavelNavy
    {33, {0x2560E7, 0x94B1F2, kSameAsP1, kSameAsP1, 0xF9F05B, 0xC4B716, 0xE0D539, 0xB29E09, 0x25B9E7, 0x8CDFED, kSameAsFG02, kSameAsFG02}},  // SummerPop
    {34, {0xF8DE4E, 0xF9E68C, kSameAsP1, kSameAsP1, 0x78C4EB, 0xB1E2F4, 0x96D4F1, 0xC6ECF7, 0xFFFFFF, 0xAEDCF3, 0x93D0EF, 0x61BEE2}},  // BlueHawaii
    {35, {0x07BE19, 0x9CE5A3, kSameAsP1, kSameAsP1, 0xFFFFFF, 0x696969, 0xDEDEDE, 0x303030, 0x541A08, 0xBBA39C, kSameAsFG02, kSameAsFG02}},  // Coconuts
    {36, {0x5CBADC, 0x5CBADC, kSameAsP1, kSameAsP1, 0x1C1C1C, 0x242424, 0x232323, 0x4C4C4C, 0x777777, 0x3B3B3B, 0x999999, 0x545454}},  // JetBlack
    };
    const std::set<std::uint32_t> fullyGiven = {0, 3, 24};
    ASSERT_EQ(std::size(rows), 37u);
    for (const auto& row : rows) {
        const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(row.type);
        for (int g = 0; g < 6; ++g) {
            SCOPED_TRACE("skin " + std::to_string(row.type) + " " + kGroupNames[g]);
            const std::uint32_t first = kGroupFirstKeys[g];
            // Only the first slot of a pair is tested for a marker. The second repeats it to keep
            // the columns aligned. A marked group has to match all ten tones of its source, not
            // just the ends.
            if (row.ends[2 * g] == kSameAsP1) {
                EXPECT_EQ(tonesOf(*model, first), tonesOf(*model, 10));
                continue;
            }
            if (row.ends[2 * g] == kSameAsFG02) {
                EXPECT_EQ(tonesOf(*model, first), tonesOf(*model, 57));
                continue;
            }
            const std::uint32_t a = row.ends[2 * g], b = row.ends[2 * g + 1];
            EXPECT_EQ(rgbOf(*model, first), a);
            EXPECT_EQ(rgbOf(*model, first + 9), b);
            // The ends of these skins are checked above like the others, but their inner tones may
            // turn back, so the order checks below would wrongly fail. The exact palettes have
            // their own test.
            if (fullyGiven.count(row.type)) continue;
            for (int shift : {16, 8, 0}) {
                // Starts at the second tone because each step reads the key before it.
                for (std::uint32_t key = first + 1; key <= first + 9; ++key) {
                    const unsigned previous = channel(rgbOf(*model, key - 1), shift), tone = channel(rgbOf(*model, key), shift);
                    // The direction is decided per channel, since one group can rise in one and
                    // fall in another. P1 of skin 8 runs from FA5C5D to F89E9B: red falls from FA
                    // to F8 while green rises from 5C to 9E. Equal neighbours are allowed, because
                    // rounding over a short distance such as FA to F8 has to repeat values.
                    const bool rising = channel(b, shift) >= channel(a, shift);
                    EXPECT_TRUE(rising ? tone >= previous : tone <= previous) << "key " << key << " channel " << shift;
                    // If a tone overshoots the end and a later one returns, the order check fails
                    // only at the return. The two bounds report the key that actually left the
                    // range.
                    EXPECT_GE(tone, std::min(channel(a, shift), channel(b, shift)));
                    EXPECT_LE(tone, std::max(channel(a, shift), channel(b, shift)));
                }
            }
        }
    }
}

TEST(SPXSkinStyleModelTest, TypeAboveTheTableHasCommonPropertiesOnly) {
    const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(37);
    EXPECT_EQ(model->colorDictionary().size(), 25u);
    EXPECT_EQ(model->fontDictionary().size(), 60u);
    // An unknown type isn't stored: the model reports 0, the same as a real skin 0. Callers can
    // tell them apart by the missing group colours, not by the type.
    EXPECT_EQ(model->skinType(), 0u);
    EXPECT_FALSE(model->hasSamePointColor());
    EXPECT_EQ(hexOf(*model, 10), "none");
    EXPECT_EQ(model->skinFilePostFixPrimary(), "flat");
}

TEST(SPXSkinStyleModelTest, DisplayOrderHoldsEverySkinOnce) {
    std::set<std::uint32_t> seen;
    for (std::int64_t position = 0; position < 37; ++position) {
        // Thirty-seven positions that give 37 different types, none above 36, must cover each type
        // exactly once. The index lookup has to be the inverse of this list, so adding a skin
        // means changing both directions together.
        const std::uint32_t type = SPXSkinStyleModel::skinTypeWithOrderIndex(position);
        EXPECT_LE(type, 36u);
        EXPECT_TRUE(seen.insert(type).second) << "type " << type << " listed twice";
        EXPECT_EQ(SPXSkinStyleModel::skinIndexWithSkinType(type), position);
    }
    // The loop would accept any permutation, so these fixed pairs pin the actual order.
    EXPECT_EQ(SPXSkinStyleModel::skinTypeWithOrderIndex(0), 0u);
    EXPECT_EQ(SPXSkinStyleModel::skinTypeWithOrderIndex(1), 36u);
    EXPECT_EQ(SPXSkinStyleModel::skinTypeWithOrderIndex(36), 23u);
    EXPECT_EQ(SPXSkinStyleModel::skinIndexWithSkinType(36), 1);
    EXPECT_EQ(SPXSkinStyleModel::skinIndexWithSkinType(23), 36);
    EXPECT_EQ(SPXSkinStyleModel::skinIndexWithSkinType(24), 29);
    // An unknown type gives index 0, which is also the true position of type 0, so the index alone
    // doesn't show that a type exists.
    EXPECT_EQ(SPXSkinStyleModel::skinIndexWithSkinType(40), 0);
    // Outside the lists: the first skin, never a type that does not exist.
    EXPECT_EQ(SPXSkinStyleModel::skinTypeWithOrderIndex(-1), 0u);
    EXPECT_EQ(SPXSkinStyleModel::skinTypeWithOrderIndex(37), 0u);
}

TEST(SPXSkinStyleModelTest, VersionsAndStatisticsLabels) {
    // The rows are the first and last type of each version range, where a shifted boundary would
    // show: type 9 still belongs to 10.0.0, while type 10 already belongs to 10.0.1.
    const std::pair<std::uint32_t, const char*> versions[] = {
        {0, "10.0.0"}, {9, "10.0.0"}, {10, "10.0.1"}, {17, "10.0.1"}, {18, "10.1.0"}, {23, "10.1.0"},
        {24, "10.2.1"}, {28, "10.2.1"}, {29, "11.0.0"}, {36, "11.0.0"},
    };
    for (const auto& [type, version] : versions) EXPECT_EQ(SPXSkinStyleModel::skinVersionWithSkinType(type), version) << type;
    EXPECT_EQ(SPXSkinStyleModel::skinVersionWithSkinType(37), std::nullopt);
    EXPECT_EQ(SPXSkinStyleModel::tapsyTitleWithSkinType(0), "S:1");
    // The label is the type plus one and doesn't follow the display order: type 36 stands at
    // position 1 but is still labelled 37.
    EXPECT_EQ(SPXSkinStyleModel::tapsyTitleWithSkinType(36), "S:37");
}

TEST(SPXSkinStyleModelTest, OnlySkinsWithTwoPointColoursAnswerNoToSamePointColor) {
    // These must be the types whose P2 columns hold colours of their own in the table of ends.
    // Changing a skin's P2 there may mean changing this set too.
    const std::set<std::uint32_t> twoPointColours = {20, 21, 22, 23, 24, 26, 29, 30, 31};
    for (std::uint32_t type = 0; type <= 36; ++type) {
        EXPECT_EQ(SPXSkinStyleModel::skinStyleModelWithSkinType(type)->hasSamePointColor(), !twoPointColours.count(type))
            << "skin " << type;
    }
    // A missing colour answers NO.
    auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(0);
    // Key 25 is P2_06, the counterpart of P1_06 at key 15. Skin 0 answers yes while complete, so
    // the changed answer comes from this one key, and it shows that inner tones count as well as
    // the ends. The erase works on the model's own dictionary through the returned reference.
    model->colorDictionary().erase(25);
    EXPECT_FALSE(model->hasSamePointColor());
}

TEST(SPXSkinStyleModelTest, PaletteTextNamesEveryNamedKeyAndReadsBackUnchanged) {
    const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(0);
    const std::string text = model->skinDescription();
    EXPECT_EQ(text.rfind("BG01_01 = #FFFFFF\n", 0), 0u);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // Six groups of ten, seven FG01 names and four FG04 names make 71. The remaining 14 keys, 1 to
    // 9 and 81 to 85, have no name and don't appear in the text.
    EXPECT_EQ(lines.size(), 71u);
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> fg01;
    for (const auto& line : lines) {
        if (line.rfind("FG01_", 0) == 0) fg01.push_back(line.substr(0, 7));
    }
    // The names skip 06, 08 and 09, although the keys behind them run from 50 to 56 without a gap.
    // A name's number can't simply be added to a first key in this group.
    EXPECT_EQ(fg01, (std::vector<std::string>{"FG01_01", "FG01_02", "FG01_03", "FG01_04", "FG01_05", "FG01_07", "FG01_10"}));

    // Every skin's text read back into a fresh copy of another skin gives the same text.
    for (std::uint32_t type : {0u, 3u, 24u, 31u}) {
        const auto source = SPXSkinStyleModel::skinStyleModelWithSkinType(type);
        // The target must start as a different skin, otherwise the comparison would hold even if
        // no line had been read.
        auto target = SPXSkinStyleModel::skinStyleModelWithSkinType(type == 0 ? 1 : 0);
        std::vector<std::string> sourceLines;
        std::istringstream in(source->skinDescription());
        for (std::string line; std::getline(in, line);) sourceLines.push_back(line);
        target->setSkinColorKeyValueSetArray(sourceLines);
        EXPECT_EQ(target->skinDescription(), source->skinDescription()) << "skin " << type;
    }
}

TEST(SPXSkinStyleModelTest, PaletteLinesChangeOnlyTheirOwnKey) {
    const auto reference = SPXSkinStyleModel::skinStyleModelWithSkinType(0);
    // The first rows show what a line may look like: spaces and tabs around either part, none at
    // all, or a second "=" whose remainder is ignored. The rows with key 0 must be skipped without
    // effect: an unknown prefix, a number above 10, a number the group doesn't use, no number, and
    // no "=".
    struct Row {
        const char* line;
        std::uint32_t changedKey;  // 0: nothing changes
        const char* hex;
    } const rows[] = {
        {"FG01_10 = #123456", 56, "123456"},
        {"FG04_09 = #ABCDEF", 69, "ABCDEF"},
        {"P1_01=#010203", 10, "010203"},
        {" \tFG05_10 \t=\t #0A0B0C ", 80, "0A0B0C"},
        {"Line01_10 = #FFEEDD = extra", 49, "FFEEDD"},
        {"BG01_05 = #zz", 34, "000000"},  // no hexadecimal digits read as black
        {"XY_05 = #123456", 0, ""},
        {"P1_11 = #123456", 0, ""},
        {"FG01_06 = #123456", 0, ""},
        {"FG04_03 = #123456", 0, ""},
        {"P1 = #123456", 0, ""},
        {"P1_01 #123456", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // A fresh model for each row keeps one line's change from hiding or causing another's.
        auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(0);
        model->setSkinColorKeyValueSetArray({row.line});
        for (std::uint32_t key = 1; key <= 85; ++key) {
            // Keys start at 1, so a changedKey of 0 never matches and every key is then compared
            // with the untouched reference. Checking the whole range also catches a line that
            // writes to a second key.
            if (key == row.changedKey) EXPECT_EQ(hexOf(*model, key), row.hex);
            else EXPECT_EQ(hexOf(*model, key), hexOf(*reference, key)) << "key " << key;
        }
    }
    auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(0);
    model->setSkinColorKeyValueSetArray({"P2_03 = #111111", "P2_03 = #222222"});
    EXPECT_EQ(hexOf(*model, 22), "222222") << "later lines win";
}

TEST(SPXSkinStyleModelTest, KeyNamesMapToKeys) {
    // Zero means "no such key", which works because real keys start at 1. In a full group the key
    // is first + number - 1, so P2_10 is 20 + 9 = 29. The leading zero is optional, the prefix is
    // case-sensitive, and gaps such as FG01_06 give 0 instead of a neighbouring key.
    const std::pair<const char*, std::uint32_t> rows[] = {
        {"P1_01", 10}, {"P2_10", 29}, {"BG01_01", 30}, {"Line01_10", 49}, {"FG01_05", 54}, {"FG01_07", 55},
        {"FG01_10", 56}, {"FG02_01", 57}, {"FG04_01", 67}, {"FG04_02", 68}, {"FG04_09", 69}, {"FG04_10", 70},
        {"FG05_10", 80}, {"P1_1", 10},
        {"P1_00", 0}, {"FG01_06", 0}, {"FG01_08", 0}, {"FG04_03", 0}, {"FG03_01", 0}, {"p1_01", 0}, {"P1", 0},
        {"P1_", 0}, {"P1_x", 0}, {"", 0},
    };
    for (const auto& [name, key] : rows) EXPECT_EQ(SPXSkinStyleModel::skinColorWithString(name), key) << name;
    // Ranges: empty when the last key is below the first; unnamed keys take the given prefix.
    const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(24);
    EXPECT_EQ(model->colorDescFrom_to_descPrefix_startIndex(12, 11, "P1", 1), "");
    // The index counts up from the given start for each key, padded to two digits, and the prefix
    // is used even where a key has a name: key 10 is P1_01 but is written here as X_06.
    EXPECT_EQ(model->colorDescFrom_to_descPrefix_startIndex(9, 11, "X", 5), "X_05 = #B3BCCA\nX_06 = #FDD261\nX_07 = #FDD466\n");
}

TEST(SPXSkinStyleModelTest, RangeTextSkipsKeysWithoutColourButAdvancesTheIndex) {
    // Only keys 31 and 33 get a colour. The index still advances over 30 and 32, so key 31 is
    // written as BG01_02, and reading that name back gives 30 + 2 - 1 = 31. Without the skipped
    // numbers the text would move colours to other keys.
    SPXSkinStyleModel model;
    model.addColor_forColorKey(Color::rgbHex(0x102030), 31);
    model.addColor_forColorKey(Color::rgbHex(0x405060), 33);
    EXPECT_EQ(model.colorDescFrom_to_descPrefix_startIndex(30, 33, "BG01", 1), "BG01_02 = #102030\nBG01_04 = #405060\n");
}

TEST(SPXSkinStyleModelTest, DamagedPaletteTableLeavesCommonColoursAndSaysSo) {
    const std::string folder = makeTempDir().string();
    // The text is valid JSON, but its one skin entry has a type and no colours, so the failure
    // comes from the content and not from the parser.
    writeFile(folder + "/skin.bundle/skin_palettes.json", "{\"skins\": [{\"type\": 0}]}");
    setenv("SNAPORA_RESOURCES", folder.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    // The capture has to exist before the first model is built, because the message is logged
    // while the table is being read.
    LogCapture log;
    const auto model = SPXSkinStyleModel::skinStyleModelWithSkinType(5);
    const auto again = SPXSkinStyleModel::skinStyleModelWithSkinType(6);
    // The type is kept here, unlike for a type above the table, which reports 0. Only the 60 group
    // colours are lost, leaving 85 - 60 = 25.
    EXPECT_EQ(model->skinType(), 5u);
    EXPECT_EQ(model->colorDictionary().size(), 25u);
    EXPECT_EQ(again->colorDictionary().size(), 25u);
    const auto lines = log.lines();
    // Matches a fragment of the message, so unrelated log lines don't count and the rest of the
    // wording may change.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("skin palette table") != std::string::npos; }),
              1)
        << "one log line, not one per model";
}
