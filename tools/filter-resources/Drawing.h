#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "RecipeTable.h"

// Drawing of the filter bundle's images from their recipes: Cairo shapes and seeded noise into a
// square ARGB32 buffer (bytes B, G, R, A; always opaque). The same recipe always gives the same
// pixels. Kinds and their options (colours are "g" or "r,g,b" in 0-255; fractions of the side):
//   radial   cx cy rx ry (centre and radii) inner (where the ramp starts, 0-1) gamma centre edge
//   linear   from to angle (degrees; 0 runs left to right, 90 top to bottom)
//   rainbow  light sat angle: a pastel sweep of hues
//   texture  base amp (grain) blur (grain passes) fibres scratches blots specks (counts) mark
//            (colour of fibres and scratches) vignette (0-1 darkening of the corners)
//   lights   bg count rmin rmax colors (hex list "ffd0a0|a0c0ff") alpha (min,max) ring (outlined
//            bubbles) soft (0-1 blur of the edge) edge (0-1: keep the lights near the border)
//   flowers  bg count rmin rmax colors alpha: five-petal blossoms
//   beams    bg count colors alpha origin (x,y): light rays from a point
// Every kind also takes noise (grey noise amplitude) and seed.
namespace filterres {

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width x height x 4, B G R A
};

// Draws a recipe; answers an empty raster with the reason in error for unknown kinds or options
// that cannot be read.
Raster drawImage(const ImageRecipe& recipe, std::string* error);

// A flat opaque colour.
Raster flatRaster(int width, int height, std::array<std::uint8_t, 3> rgb);

}  // namespace filterres
