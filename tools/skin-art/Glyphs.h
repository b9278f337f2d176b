// Draws the glyphs of the artwork table with Cairo and writes them as PNG files.
//
// Skin images are tintable shapes: white (or the row's "colour") on transparent, since the skin
// engine replaces their colour inside the opaque shape. Classic images are full-colour pictures.
//
// Two families of glyphs, and the layer roles each understands:
// - shapes (rect, rounded-rect, pill, circle, popup, bubble, tab, tab-top, strip-tab, pointer, pin,
//   pin-body, pin-center): role "outline" fills the whole shape, role "fill" the shape less a
//   border of option "border" points (default 1), so layer 0 shows as the frame around layer 1;
//   role "edge" is that border alone.
//   Edges that join another shape (the base of a pointer, the open side of a popup half) are
//   drawn past the canvas so the border never runs along them. Option "r" sets corner radii,
//   option "ring" (points) strokes the shape's edge instead of filling it.
// - icons (close, check, camera, bolt:auto, clock:3, ...): drawn on a unit square fitted into the
//   canvas; role "disc" is a filled circle behind, role "mark" the icon shrunk into it. Role
//   "base" is the whole icon, and a few icons name parts that a layer can hold on its own, over
//   the base (the front sheet of "layers"; the wells and thumb of "palette"): each part is the
//   icon clipped to a region, so the stacked layers in one tint look like the single image.
// A plain image (no layers) uses role "whole".
#pragma once

#include <string>

#include "ArtTable.h"

namespace skinart {

// Draws one output file of a row into path. Answers false with the reason for an unknown glyph,
// argument or role, an image that would come out blank, or a file that cannot be written.
bool drawOutput(const Row& row, const OutputFile& file, const std::string& path, std::string* error);

}  // namespace skinart
