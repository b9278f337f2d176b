#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The recipe tables of the filter bundles, all tab-separated with '#' comments:
//   tables.tsv   colour tables and curve files: path, channel, points
//   lookups.tsv  lookup images: name, operations
//   images.tsv   masks, layers, patterns, light leaks, sketches and vignettes: path, size, kind,
//                options
namespace filterres {

// A row of a table: its line and its columns.
struct TableRow {
    int line = 0;
    std::vector<std::string> columns;
};

// The rows of tab-separated text, without comments and blank lines.
std::vector<TableRow> readRows(const std::string& text);
std::optional<std::string> readTextFile(const std::filesystem::path& path, std::string* error);

// Space-separated words, and "key=value" words as options (a bare word maps to "").
std::vector<std::string> splitWords(const std::string& text);
std::map<std::string, std::string> parseOptions(const std::string& text);

// One row of tables.tsv: a file and one of its channels.
//   "tbl/<name>.tbl"  channels r, g, b: 9 or 17 points, made into 256 entries
//   "acv/<name>.acv"  channels rgb, r, g, b: input:output pairs written as control points
struct ChannelRow {
    int line = 0;
    std::string path;     // relative to FilterFioro.bundle
    std::string channel;
    std::vector<int> points;  // tbl: values; acv: input, output, input, output, ...
};
std::optional<std::vector<ChannelRow>> readChannelTable(const std::string& text, std::string* error);

// One row of lookups.tsv: the lookup image "lut/<name>.dat" and its colour operations, applied in
// order and separated by ';':
//   curve <r|g|b|rgb> <9 or 17 points>   a tone curve on the channel(s)
//   saturation <s>                       mix with the luminance (0 grey, 1 unchanged)
//   tint <r> <g> <b> <amount>            mix towards luminance x the colour (0-255)
//   mix <9 numbers>                      channel mix, rows for red, green and blue
//   keep <hue 0-360> <width degrees>     colours far from the hue lose their saturation
struct LookupOperation {
    std::string name;
    std::vector<double> numbers;
    std::string channel;  // of a curve
};
struct LookupRecipe {
    int line = 0;
    std::string name;
    std::vector<LookupOperation> operations;
};
std::optional<std::vector<LookupRecipe>> readLookupTable(const std::string& text, std::string* error);

// One row of images.tsv: a JPEG of the filter bundle drawn by kind with options (see Drawing.h).
struct ImageRecipe {
    int line = 0;
    std::string path;  // relative to FilterFioro.bundle
    int size = 0;      // pixels a side (square)
    std::string kind;
    std::map<std::string, std::string> options;
};
std::optional<std::vector<ImageRecipe>> readImageTable(const std::string& text, std::string* error);

}  // namespace filterres
