// The artwork table: one row per image name of the skin and classic bundles, read from
// tools/skin-art/artwork.tsv. A row names the image, the bundle it goes into, its size in points,
// the glyph that draws it, its layer roles and a few options. outputsOf() turns a row into the
// files the lookup of the skin manager reads:
//   skin rows      skin.bundle/<name>_skin_<postfix>@2x.png and @3x.png
//                  ("-w375" before "@2x" for the wide-screen variant; "_layer%02d" after the name
//                  for each layer, and with option "single" the unlayered files as well; the
//                  plain name "skin.bundle/<name>@2x.png" with option "plain")
//   notice rows    QBNotice.bundle/<name>@2x.png and @3x.png: a shape in its colour option, never
//                  tinted (the notice kit's images)
//   gallery rows   VomoGallery_CameraSkin.bundle/<name>@2x.png and @3x.png, drawn as notice rows
//                  (the photo gallery's own pictures)
//   classic rows   classic.bundle/<name without extension>@2x.png and @3x.png; a name holding
//                  "%02lu" with option "seq=A-B" is one file set per index from A to B.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace skinart {

enum class Kind { Skin, Classic, Notice, Gallery };

struct PointSize {
    double width = 0;
    double height = 0;
};

struct Row {
    int line = 0;                        // line of the table, for messages
    std::string name;
    Kind kind = Kind::Skin;
    PointSize size;
    std::string glyph;                   // the drawing, e.g. "close" or "pointer"
    std::string argument;                // after ':' in the glyph column, e.g. "up"
    std::vector<std::string> layers;     // layer roles in drawing order; empty: one plain image
    std::map<std::string, std::string> options;  // "key=value" or bare flags ("plain")

    bool hasOption(const std::string& key) const { return options.count(key) != 0; }
    std::string option(const std::string& key, const std::string& fallback = {}) const;
};

// One file that a row produces, relative to the generated root.
struct OutputFile {
    std::string path;
    double scale = 2;
    PointSize size;          // points; pixels are size x scale, rounded
    int layer = -1;          // index into Row::layers, or -1 for a plain image
    int frame = -1;          // index of a numbered sequence, or -1
};

// Reads the table: tab-separated columns name, kind, size (WxH), glyph[:argument], layers
// (comma-separated roles or "-"), options (';'-separated, or "-"). Blank lines and lines starting
// with '#' are skipped. On a malformed row answers nullopt and the reason with its line number.
std::optional<std::vector<Row>> readTable(std::istream& in, std::string* error);
std::optional<std::vector<Row>> readTableFile(const std::string& path, std::string* error);

// "33x33" -> {33, 33}; nullopt when malformed or not positive.
std::optional<PointSize> parseSize(const std::string& text);

// The files of one row. postfix is the skin file postfix ("flat" for every built-in skin).
std::vector<OutputFile> outputsOf(const Row& row, const std::string& postfix);

}  // namespace skinart
