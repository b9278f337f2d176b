#pragma once

#include <cstdint>

// SPXSkinFontKey: the font keys of a skin, 1 to 60; 0 means no font wherever a key is taken.
// Key k is the system font of 9 + (k - 1) / 3 points: regular when (k - 1) % 3 is 0, bold
// otherwise (so each size has one regular and two equal bold keys), from 9 to 28 points.
enum SPXSkinFontKey : std::uint32_t {
    SPXSkinFontKeyNone = 0,
    SPXSkinFontKeyFirst = 1,
    SPXSkinFontKeyLast = 60,
};

// The point size and weight of a font key; meaningful for keys 1 to 60 only.
inline constexpr float SPXSkinFontKeyPointSize(std::uint32_t key) { return 9.0f + static_cast<float>((key - 1) / 3); }
inline constexpr bool SPXSkinFontKeyIsBold(std::uint32_t key) { return (key - 1) % 3 != 0; }
