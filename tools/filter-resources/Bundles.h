#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Drawing.h"
#include "Spline.h"
#include "RecipeTable.h"

// The files of FilterFioro.bundle and ObfuscateImages.bundle, made from the recipe tables, and
// the test bundle of flat images and simple tables.
namespace filterres {

// The lookup image of a recipe: 512 x 512, 8 x 8 tiles of 64 x 64; tile n = row x 8 + column
// holds blue level n / 63, red runs along the tile's x axis and green along its y axis; each
// pixel is the recipe's colour for its (red, green, blue). No operations: the identity.
Raster lookupImage(const LookupRecipe& recipe);

// A colour table file: 256 entries of (R, G, B) bytes, entry i for input level i.
std::vector<std::uint8_t> colourTableBytes(const std::array<Curve, 3>& rgb);
// A curve file: big-endian 16-bit version 1, count 4, then for the composite, red, green and
// blue curves a point count and (output, input) pairs. points[i] holds input, output, ...
std::vector<std::uint8_t> curveFileBytes(const std::array<std::vector<int>, 4>& points);

// Encoders over the platform's codecs; empty when the raster cannot be encoded.
std::vector<std::uint8_t> encodePng(const Raster& raster);
std::vector<std::uint8_t> encodeJpeg(const Raster& raster, double quality);
std::vector<std::uint8_t> reversed(std::vector<std::uint8_t> bytes);

// Writes OUTPUT/FilterFioro.bundle and OUTPUT/ObfuscateImages.bundle from the tables in
// dataDir (tables.tsv, lookups.tsv, images.tsv), replacing what an earlier run left, then
// OUTPUT/manifest.tsv listing every file (written last: a failed run leaves no manifest).
bool writeFilterBundles(const std::filesystem::path& dataDir, const std::filesystem::path& output, std::string* error);

// Writes the test resources into OUTPUT (see the README.txt it writes there):
//   black/ white/ grey/  resource roots whose every image of images.tsv is one flat colour
//                        (0, 255, 128), whose lookups are identities, whose "star" table is the
//                        step table and the other tables identities, and whose curve file is
//                        the identity
//   broken/              the same names holding undecodable images, 700-byte tables, damaged
//                        lookups and an empty curve file
//   parts/               identity.tbl, step.tbl, short.tbl, identity.dat, corrupt.dat,
//                        black.jpg, white.jpg, grey.jpg, empty.jpg, to compose other roots
bool writeFilterTestBundle(const std::filesystem::path& dataDir, const std::filesystem::path& output, std::string* error);

// The step table of the test bundle: red 0 below level 128 and 255 from it, green in four
// steps (level / 64 x 85), blue falling (255 - level).
std::vector<std::uint8_t> stepTableBytes();

}  // namespace filterres
