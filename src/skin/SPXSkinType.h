#pragma once

#include <cstdint>

// SPXSkinType: the number of a built-in skin, 0 to 36, as the settings store keeps it. The names
// are those of the skins' setup operations in SPXSkinStyleModel. Numbers above 36 name no skin;
// a style model built for one has the common colours and fonts only.
enum SPXSkinType : std::uint32_t {
    SPXSkinTypeFlatWhiteBlue = 0,
    SPXSkinTypeFlatWhiteGrey = 1,
    SPXSkinTypeFlatGreyYellow = 2,
    SPXSkinTypeFlatBlackYellow = 3,
    SPXSkinTypeFlatBrown = 4,
    SPXSkinTypeFlatBeigeOrange = 5,
    SPXSkinTypeFlatLightPink = 6,
    SPXSkinTypeFlatLightBlue = 7,
    SPXSkinTypeFlatLightPinkGrey = 8,
    SPXSkinTypeFlatYellowOrange = 9,
    SPXSkinTypeNavyBlue = 10,
    SPXSkinTypeChocoMint = 11,
    SPXSkinTypeVividYellow = 12,
    SPXSkinTypeLightGray = 13,
    SPXSkinTypeDarkGray = 14,
    SPXSkinTypeBeigeGray = 15,
    SPXSkinTypeWhiteBlackPink = 16,
    SPXSkinTypeGold = 17,
    SPXSkinTypeCamouflageBrown = 18,
    SPXSkinTypeCamouflageGreen = 19,
    SPXSkinTypePastelVanilla = 20,
    SPXSkinTypeRetroToys = 21,
    SPXSkinTypeTricolor = 22,
    SPXSkinTypeVitaminColor = 23,
    SPXSkinTypeDarkSlateYellow = 24,
    SPXSkinTypeWhiteCoral = 25,
    SPXSkinTypeSunflowerOrange = 26,
    SPXSkinTypeCocoaBeige = 27,
    SPXSkinTypeLeafGreen = 28,
    SPXSkinTypeDollyPink = 29,
    SPXSkinTypeFairyTale = 30,
    SPXSkinTypeNeonPinkYellowGreen = 31,
    SPXSkinTypeNavelNavy = 32,
    SPXSkinTypeSummerPop = 33,
    SPXSkinTypeBlueHawaii = 34,
    SPXSkinTypeCoconuts = 35,
    SPXSkinTypeJetBlack = 36,
};

// How many built-in skins there are (types 0 to SPXSkinTypeCount - 1).
inline constexpr std::uint32_t SPXSkinTypeCount = 37;
