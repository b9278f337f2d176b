// deco-catalogue: writes the stamp catalogue that tests and the tour serve with tools/content-server
// (--root on the written folder): overviews of both stamp categories, pack details, a series list,
// and every image the catalogue names, drawn with Cairo from a fixed seed.
//
//   deco-catalogue OUTPUT_DIR [NOW_UNIX_SECONDS]
//
// The dates (new marks, downloadable and valid days) are placed around NOW (the current time
// when absent), so a catalogue written at build time has new, old and expired packs. The folder
// is replaced; OUTPUT_DIR/manifest.json records NOW and the counts, and OUTPUT_DIR/LICENSE.txt the
// CC0 dedication of the drawn images and texts.
//
// Layout (paths as the content server answers them):
//   v2/stamp/store/shop.json            category 0 ("SHOP")
//   v2/stamp/category.json              category 1 (SPONSOR, KIRAKIRA, CHARACTER, ACCESSORY,
//                                       MESSAGE, ALPHABET); CHARACTER lists the shop's packs
//                                       after its own, hidden until installed
//   v2/stamp/section/<id>.json          pack details of the package packs (also under nofilter/)
//   v2/stamp/series/<id>.json           the series list of the first series pack
//   store/overview.json                 three stores of the stamp shop, the first with new packs
//   store/<id>/stamps.json              each store's packs (a category dictionary): three of the shop's
//   font/v2/overview.json               two fonts
//   font/v2/section/<id>.json           each font's detail
//   campaign/overview.json              two campaign banners
//   campaign/<id>, pack/<id>, must/<id> the web pages the campaigns', packs' and sponsor's links
//                                       open (links written as @serverBase@/..., see pageLink)
//   font/specialthanks                  the help site's font credits page
//   frame/v4/store/shop.json            frame category 0 ("SHOP")
//   frame/v4/category.json              frame category 1 (SPONSOR, SIMPLE, PATTERN, SHAPE)
//   frame/v4/section/<id>.json          the detail of every package frame pack (also nofilter/); the
//                                       first, the shop's, is listed by SPONSOR after its own pack
//   res/frame/<id>/<name>_<part>.png    frame base images, thumbnails and combined samples; each
//                                       pack's first frame stretches, its second is a nine-patch,
//                                       its third an attached frame with attach parts and a sticker
//   res/frame/<id>/<id>_1.zip           the package of every package frame pack
//   res/store/<id>/<name>.jpg           store banners, representative and cover pictures
//   res/font/<id>/<id>_<file>_<sn|dn|dp>_i_<version>.png   font previews
//   res/font/<id>/<id>_<file>_<version>.zip   the font's package: "<id>_<file>.<format>" (a
//                                       fixture font of tests/fixtures/fonts)
//   res/campaign/<id>/<image>.png       campaign pictures
//   res/stamp/<id>/<name>_i.png, _o.png thumbnails and originals of every stamp
//   res/stamp/<id>/<glyph map>.png      digit (13 cells), month (36), marker (4) maps and hands
//   res/stamp/<id>/<banner>.jpg         banners
//   res/stamp/<id>/iphone_<version>.zip the package of every package pack: its stamps' images at
//                                       the top level and one sub-folder ("extra/")
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <zip.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr unsigned kSeed = 19;

// A zip package of files: each (entry name, file) deflated; entries ending in "/" are folders.
bool writeZip(const fs::path& path, const std::vector<std::pair<std::string, fs::path>>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& [name, file] : entries) {
        std::string bytes;
        if (!file.empty()) {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2015;
        info.tmz_date.tm_mday = 1;
        ok = zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK && ok;
        if (!bytes.empty()) ok = zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK && ok;
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

struct Rgb {
    double r, g, b;
};

Rgb colorOf(unsigned value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", value & 0xFFFFFF);
    return text;
}

std::string isoDate(std::time_t t) {
    char text[32];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &tm);
    return text;
}

bool writePNG(cairo_surface_t* surface, const fs::path& path) {
    fs::create_directories(path.parent_path());
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool writeJPEG(cairo_surface_t* surface, const fs::path& path) {
    fs::create_directories(path.parent_path());
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + info.next_scanline * stride);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = (pixels[x] >> 16) & 0xFF;
            row[x * 3 + 1] = (pixels[x] >> 8) & 0xFF;
            row[x * 3 + 2] = pixels[x] & 0xFF;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

void setColor(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, cx - extents.width / 2 - extents.x_bearing, cy - extents.height / 2 - extents.y_bearing);
    cairo_show_text(cr, text.c_str());
}

// One ordinary stamp: a shape of the stamp's kind in its colour with its number, on transparency.
void drawStamp(cairo_t* cr, double size, unsigned kind, unsigned color, int number) {
    const double c = size / 2, r = size * 0.42;
    setColor(cr, colorOf(color));
    switch (kind % 4) {
        case 0: cairo_arc(cr, c, c, r, 0, 2 * M_PI); break;
        case 1: cairo_rectangle(cr, c - r, c - r, 2 * r, 2 * r); break;
        case 2:
            for (int i = 0; i < 10; ++i) {
                const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
                if (i == 0) cairo_move_to(cr, c + rr * std::cos(a), c + rr * std::sin(a));
                else cairo_line_to(cr, c + rr * std::cos(a), c + rr * std::sin(a));
            }
            cairo_close_path(cr);
            break;
        default:
            cairo_move_to(cr, c, c - r);
            cairo_line_to(cr, c + r, c + r * 0.8);
            cairo_line_to(cr, c - r, c + r * 0.8);
            cairo_close_path(cr);
    }
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, size / 40);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    centredText(cr, std::to_string(number), c, c, size * 0.28);
}

bool writeStampImages(const fs::path& folder, const std::string& name, unsigned kind, unsigned color, int number,
                      int originalWidth = 240, int originalHeight = 240) {
    bool ok = true;
    for (auto [suffix, width, height] : {std::tuple{"_i.png", 80, 80}, std::tuple{"_o.png", originalWidth, originalHeight}}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        if (width == height) {
            drawStamp(cr, width, kind, color, number);
        } else {
            // Date and clock originals: a rounded plate the glyphs are drawn on.
            setColor(cr, colorOf(color));
            cairo_rectangle(cr, 2, 2, width - 4, height - 4);
            cairo_fill(cr);
        }
        ok = writePNG(surface, folder / (name + suffix)) && ok;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return ok;
}

// A strip of `labels.size()` cells of cellWidth x height, one text per cell.
bool writeGlyphMap(const fs::path& path, const std::vector<std::string>& labels, int cellWidth, int height, Rgb ink) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cellWidth * static_cast<int>(labels.size()), height);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, ink);
    for (std::size_t i = 0; i < labels.size(); ++i)
        centredText(cr, labels[i], cellWidth * (i + 0.5), height / 2.0, height * 0.8);
    const bool ok = writePNG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

bool writeHand(const fs::path& path, int width, int height, Rgb ink) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, ink);
    cairo_move_to(cr, width / 2.0, 0);
    cairo_line_to(cr, width, height - 15);
    cairo_line_to(cr, width / 2.0, height);
    cairo_line_to(cr, 0, height - 15);
    cairo_close_path(cr);
    cairo_fill(cr);
    const bool ok = writePNG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// A pack's promotion banner, shaped as the shop's banner buttons are (5:4); the shop draws the
// pack's name in white over its lower part, so that part is a dark band under a lighter picture.
bool writePackBanner(const fs::path& path, unsigned color) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 480);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, colorOf(color));
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_rectangle(cr, 0, 330, 600, 150);
    cairo_fill(cr);
    const bool ok = writeJPEG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// A JPEG of the colour with the title across it, centred at titleX of its 640 points.
bool writeBanner(const fs::path& path, unsigned color, const std::string& title, double titleX = 320) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 200);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, colorOf(color));
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    centredText(cr, title, titleX, 100, 48);
    const bool ok = writeJPEG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

json glyph(const char* format, int index, double x, double y, double height, const char* font, double angle = 0) {
    return {{"format", format}, {"index", index}, {"xposition", x}, {"yposition", y},
            {"height", height}, {"font", font},   {"angle", angle}};
}

bool writeJSON(const fs::path& path, const json& value) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << value.dump(1) << "\n";
    return static_cast<bool>(out);
}

struct Counts {
    int packs = 0, stamps = 0, images = 0;
};

// The pages' backgrounds: campaign (224, 232, 255), special thanks (255, 224, 240), pack
// (240, 240, 240), sponsor (255, 240, 204).
constexpr const char* kCampaignPageBackground = "#e0e8ff";
constexpr const char* kSpecialThanksBackground = "#ffe0f0";
constexpr const char* kPackPageBackground = "#f0f0f0";
constexpr const char* kSponsorPageBackground = "#fff0cc";

// The address of a page on the server that serves the catalogue: the content server writes its
// own scheme, host and port for @serverBase@ when it answers, so a link works on any port.
std::string pageLink(const std::string& path) { return "@serverBase@/" + path; }

// A small web page the catalogue's links lead to (served as HTML from its extension-less name), on
// a background of its own kind, so that a road tells which page shows.
bool writePage(const fs::path& path, const std::string& title, const std::string& body, const char* background) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
        << "<title>" << title << "</title></head>\n<body style=\"font-family:sans-serif;background:" << background << "\"><h1>" << title
        << "</h1>\n" << body << "\n</body></html>\n";
    return static_cast<bool>(out);
}

// The date and clock stamps of the KIRAKIRA automatic pack, with their glyph maps.
bool writeDateAndClockStamps(const fs::path& folder, json& stamps, Counts& counts) {
    bool ok = true;
    const Rgb ink{0.95, 0.95, 0.95};
    std::vector<std::string> digits;
    for (int i = 0; i < 10; ++i) digits.push_back(std::to_string(i));
    digits.insert(digits.end(), {".", "/", "-"});
    ok = writeGlyphMap(folder / "digits.png", digits, 20, 30, ink) && ok;
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::vector<std::string> monthCells;
    for (const char* month : months)
        for (int i = 0; i < 3; ++i) monthCells.emplace_back(1, month[i]);
    ok = writeGlyphMap(folder / "months.png", monthCells, 20, 30, ink) && ok;
    ok = writeGlyphMap(folder / "ampm.png", {"P", "M", "A", "M"}, 20, 30, ink) && ok;
    ok = writeHand(folder / "hourhand.png", 16, 60, {0.1, 0.1, 0.1}) && ok;
    ok = writeHand(folder / "minutehand.png", 12, 84, {0.7, 0.1, 0.1}) && ok;
    counts.images += 5;

    // date1: yyyy.mm.dd on a 300 x 80 plate.
    json date1 = {{"id", "date1"}, {"stampType", "DATE"}, {"scale", 1.0}, {"width", 300}, {"height", 80}};
    json details = json::array();
    double x = 30;
    for (int i = 0; i < 4; ++i, x += 24) details.push_back(glyph("yyyy", i, x, 40, 30, "digits"));
    details.push_back(glyph(".", 0, x, 40, 30, "digits")), x += 24;
    for (int i = 0; i < 2; ++i, x += 24) details.push_back(glyph("mm", i, x, 40, 30, "digits"));
    details.push_back(glyph(".", 0, x, 40, 30, "digits")), x += 24;
    for (int i = 0; i < 2; ++i, x += 24) details.push_back(glyph("dd", i, x, 40, 30, "digits"));
    date1["details"] = details;
    ok = writeStampImages(folder, "date1", 0, 0x3355AA, 0, 300, 80) && ok;
    // date2: dd mmm yyyy, slanted.
    json date2 = {{"id", "date2"}, {"stampType", "DATE"}, {"scale", 1.0}, {"width", 300}, {"height", 80}};
    details = json::array();
    x = 30;
    for (int i = 0; i < 2; ++i, x += 24) details.push_back(glyph("dd", i, x, 40, 30, "digits", -8));
    x += 12;
    for (int i = 0; i < 3; ++i, x += 24) details.push_back(glyph("mmm", i, x, 40, 30, "months", -8));
    x += 12;
    for (int i = 0; i < 4; ++i, x += 24) details.push_back(glyph("yyyy", i, x, 40, 30, "digits", -8));
    date2["details"] = details;
    ok = writeStampImages(folder, "date2", 0, 0xAA3366, 0, 300, 80) && ok;
    // clock1: hh12 min and the marker.
    json clock1 = {{"id", "clock1"}, {"stampType", "TIME"}, {"scale", 1.0}, {"width", 220}, {"height", 80}};
    details = json::array();
    x = 30;
    for (int i = 0; i < 2; ++i, x += 24) details.push_back(glyph("hh12", i, x, 40, 30, "digits"));
    x += 16;
    for (int i = 0; i < 2; ++i, x += 24) details.push_back(glyph("min", i, x, 40, 30, "digits"));
    x += 8;
    for (int i = 0; i < 2; ++i, x += 20) details.push_back(glyph("a", i, x, 40, 24, "ampm"));
    clock1["details"] = details;
    ok = writeStampImages(folder, "clock1", 0, 0x228844, 0, 220, 80) && ok;
    // clock2: an analogue dial with both hands at its centre.
    json clock2 = {{"id", "clock2"}, {"stampType", "TIME"}, {"scale", 1.0}, {"width", 200}, {"height", 200}};
    clock2["details"] = json::array({glyph("anh", 0, 100, 100, 60, "hourhand"), glyph("anm", 0, 100, 100, 84, "minutehand")});
    ok = writeStampImages(folder, "clock2", 0, 0xDDDDDD, 0, 200, 200) && ok;
    for (auto* stamp : {&date1, &date2, &clock1, &clock2}) stamps.push_back(*stamp);
    counts.stamps += 4;
    counts.images += 8;
    return ok;
}

// A frame image: a coloured border around a clear middle.
bool writeFrameImage(const fs::path& path, int width, int height, unsigned color) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, colorOf(color));
    const double border = std::max(2, width / 12);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_rectangle(cr, border, border, width - 2 * border, height - 2 * border);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    const bool ok = writePNG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// An attach part: the half next to the base in the frame's colour, the half that is never drawn
// in red, so a part cut from the wrong side shows. `side` is the part's side of the base.
bool writeAttachPart(const fs::path& path, int width, int height, const std::string& side, unsigned color) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, colorOf(0xE02020u));
    cairo_paint(cr);
    setColor(cr, colorOf(color));
    // The drawn half: a left part's right columns, a right part's left columns, a top part's
    // bottom rows, a bottom part's top rows.
    if (side == "left") cairo_rectangle(cr, width / 2.0, 0, width / 2.0, height);
    else if (side == "right") cairo_rectangle(cr, 0, 0, width / 2.0, height);
    else if (side == "top") cairo_rectangle(cr, 0, height / 2.0, width, height / 2.0);
    else cairo_rectangle(cr, 0, 0, width, height / 2.0);
    cairo_fill(cr);
    const bool ok = writePNG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// A sticker: a yellow disc on a clear square.
bool writeSticker(const fs::path& path, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, colorOf(0xF0D020u));
    cairo_arc(cr, side / 2.0, side / 2.0, side / 2.0, 0, 2 * M_PI);
    cairo_fill(cr);
    const bool ok = writePNG(surface, path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// The part images and item of one frame of a pack: the first frame of each pack stretches its
// base (320, thumbnails 80); the second is a nine-patch of both ratios whose corners stay fixed
// (640 and 130); the third keeps its base (640 and 130) and widens or heightens it with attach
// parts, with a sticker at its top-left and bottom-right corners.
json writeFrameParts(const fs::path& folder, const std::string& name, int index, unsigned color, Counts& counts, bool& ok) {
    if (index == 0) {
        ok = writeFrameImage(folder / (name + "_original.png"), 320, 320, color) && ok;
        ok = writeFrameImage(folder / (name + "_original_thumb.png"), 80, 80, color) && ok;
        counts.images += 2;
        return {{"name", name}, {"type", "SINGLE"}, {"renderingType", "STRETCH"}, {"transparency", 0}};
    }
    if (index == 1) {
        for (const char* ratio : {"original", "horizontal"}) {
            ok = writeFrameImage(folder / (name + "_" + ratio + ".png"), 640, 640, color) && ok;
            ok = writeFrameImage(folder / (name + "_" + ratio + "_thumb.png"), 130, 130, color) && ok;
            counts.images += 2;
        }
        // The border is a twelfth of the side: 53 of 640.
        return {{"name", name}, {"type", "BOTH"}, {"renderingType", "NINE_PATCH"}, {"transparency", 0},
                {"stretchMargin", {{"left", 64}, {"top", 64}}}};
    }
    ok = writeFrameImage(folder / (name + "_original.png"), 640, 640, color) && ok;
    ok = writeFrameImage(folder / (name + "_original_thumb.png"), 130, 130, color) && ok;
    for (const char* side : {"left", "right", "top", "bottom"}) {
        const bool upright = std::string(side) == "left" || std::string(side) == "right";
        ok = writeAttachPart(folder / (name + "_original_attach_" + side + ".png"), upright ? 320 : 640, upright ? 640 : 320, side, color) && ok;
        ok = writeAttachPart(folder / (name + "_original_attach_" + side + "_thumb.png"), upright ? 65 : 130, upright ? 130 : 65, side, color) &&
             ok;
        counts.images += 2;
    }
    ok = writeSticker(folder / (name + "_sticker_dot.png"), 100) && ok;
    ok = writeSticker(folder / (name + "_sticker_dot_thumb.png"), 20) && ok;
    counts.images += 4;
    return {{"name", name},
            {"type", "SINGLE"},
            {"renderingType", "ATTACH"},
            {"transparency", 0},
            {"stickerList", json::array({{{"name", "dot"}, {"positions", json::array({"LT", "RB"})}}})}};
}

// The frame catalogue: both overviews and the detail and package of every package pack.
bool writeFrames(const fs::path& out, std::time_t now, Counts& counts) {
    constexpr std::time_t day = 86400;
    bool ok = true;
    struct Plan {
        const char* id;
        int packs;
        int overview;
    };
    const Plan plan[] = {{"SHOP", 3, 0}, {"SPONSOR", 1, 1}, {"SIMPLE", 3, 1}, {"PATTERN", 2, 1}, {"SHAPE", 2, 1}};
    json overviews[2] = {{{"categories", json::array()}}, {{"categories", json::array()}}};
    std::int64_t nextId = 3001;
    bool detailWritten = false;
    json detailPack;
    for (const auto& category : plan) {
        json packs = json::array();
        for (int p = 0; p < category.packs; ++p) {
            const std::int64_t id = nextId++;
            const bool automatic = category.overview == 1 && p % 2 == 0;
            const unsigned color = 0x208040u + 0x101030u * static_cast<unsigned>(id % 7);
            const fs::path folder = out / "res" / "frame" / std::to_string(id);
            json frames = json::array();
            json names = json::array();
            for (int f = 0; f < 3; ++f) {
                const std::string name = "fr" + std::to_string(id) + "_" + std::to_string(f + 1);
                frames.push_back(writeFrameParts(folder, name, f, color, counts, ok));
                ok = writeFrameImage(folder / (name + "_combine_vertical_small.png"), 60, 80, color) && ok;
                ++counts.images;
                if (category.overview == 0) {
                    // The shop tab's samples: a large portrait one and small landscape ones.
                    ok = writeFrameImage(folder / (name + "_combine_vertical_medium.png"), 136, 182, color) && ok;
                    ok = writeFrameImage(folder / (name + "_combine_horizontal_small.png"), 102, 76, color) && ok;
                    counts.images += 2;
                }
                names.push_back(name);
            }
            json pack = {{"sectionId", id},
                         {"name", std::string(category.id) + " frames " + std::to_string(p + 1)},
                         {"downloadType", automatic ? "AUTO" : "PACKAGE"},
                         {"backgroundColor", hex(color)},
                         {"endBackgroundColor", hex(color ^ 0x202020u)},
                         {"newMarkDate", isoDate(now - (p == 0 ? 2 : 40) * day)},
                         {"downloadableDate", isoDate(now + 30 * day)},
                         {"representativeFrame", frames[0]}};
            if (category.overview == 0) {
                // Shop banners with weights: 1, 1, 2; then 0.5, 0.5, 2; then a single one.
                const std::vector<double> rates = p == 0 ? std::vector<double>{1, 1, 2}
                                                  : p == 1 ? std::vector<double>{0.5, 0.5, 2}
                                                           : std::vector<double>{1};
                json banners = json::array();
                for (std::size_t b = 0; b < rates.size(); ++b) {
                    const std::string banner = "banner" + std::to_string(id) + "_" + std::to_string(b + 1);
                    ok = writePackBanner(folder / (banner + ".jpg"), color) && ok;
                    ++counts.images;
                    banners.push_back({{"bannerImage", banner}, {"rate", rates[b]}});
                }
                pack["bannerImages"] = banners;
                pack["representativeFrameNamesForShop"] = names;
            }
            if (automatic) {
                pack["frames"] = frames;
            } else {
                pack["representativeFrameNames"] = names;
                // Every package pack has its detail and package: a pack the lists offer opens on
                // its page and can be downloaded.
                {
                    json detail = {{"sectionId", id},
                                   {"name", pack["name"]},
                                   {"downloadType", "PACKAGE"},
                                   {"backgroundColor", pack["backgroundColor"]},
                                   {"endBackgroundColor", pack["endBackgroundColor"]},
                                   {"representativeFrameName", names[0]},
                                   {"availableDays", 30},
                                   {"version", 1},
                                   {"description", "A generated frame pack."},
                                   {"author", "Snapora fixtures"},
                                   {"copyright", "CC0"},
                                   {"downloadableDate", pack["downloadableDate"]},
                                   {"frames", frames},
                                   {"packageSize", 4096},
                                   {"saleType", "FREE"}};
                    for (const char* prefix : {"section", "section/nofilter"})
                        ok = writeJSON(out / "frame" / "v4" / prefix / (std::to_string(id) + ".json"), json{{"result", detail}}) && ok;
                    // Its package: every part image of the folder at the top level.
                    std::vector<std::pair<std::string, fs::path>> entries;
                    for (const auto& file : fs::directory_iterator(folder))
                        if (file.path().extension() == ".png") entries.emplace_back(file.path().filename().string(), file.path());
                    std::sort(entries.begin(), entries.end());
                    ok = writeZip(folder / (std::to_string(id) + "_1.zip"), entries) && ok;
                    // The detail page's pictures (after the package, which holds the parts only).
                    ok = writeFrameImage(folder / (names[0].get<std::string>() + "_combine_vertical_big.png"), 180, 240, color) && ok;
                    for (const auto& name : names)
                        ok = writeFrameImage(folder / (name.get<std::string>() + "_combine_horizontal_big.png"), 274, 206, color) && ok;
                    counts.images += 1 + static_cast<int>(names.size());
                    detailWritten = true;
                }
            }
            packs.push_back(pack);
            if (detailWritten && detailPack.is_null()) detailPack = pack;
        }
        // The shop's package pack is a sponsor pack too, so that once downloaded its frames are
        // on the strips (which show no shop packs); it follows the sponsor's own pack.
        if (std::string(category.id) == "SPONSOR" && !detailPack.is_null()) packs.push_back(detailPack);
        overviews[category.overview]["categories"].push_back({{"id", category.id}, {"sectionSummaries", packs}});
    }
    ok = writeJSON(out / "frame" / "v4" / "store" / "shop.json", json{{"result", overviews[0]}}) && ok;
    ok = writeJSON(out / "frame" / "v4" / "category.json", json{{"result", overviews[1]}}) && ok;
    return ok;
}

// The store overview with one store's packs, the font overview and the campaign list.
bool writeShopSide(const fs::path& out, std::time_t now, const json& shopOverview, Counts& counts) {
    constexpr std::time_t day = 86400;
    bool ok = true;
    const json& shopPacks = shopOverview["categories"][0]["sectionSummaries"];
    json stores = json::array();
    for (int s = 0; s < 3; ++s) {
        const std::int64_t id = 501 + s;
        const fs::path folder = out / "res" / "store" / std::to_string(id);
        const unsigned color = 0x2050A0u + 0x303000u * static_cast<unsigned>(s);
        json store = {{"id", id},
                      {"banner", "banner"},
                      {"logo", "logo"},
                      {"representativeImage", "representative"},
                      {"coverImage", "cover"},
                      {"coverMessage", "Store " + std::to_string(s + 1) + " of the generated shop"},
                      {"startBgColor", hex(color)},
                      {"endBgColor", hex(color ^ 0x404040u)}};
        for (const char* name : {"banner", "representative", "cover"}) {
            // The cover's title keeps to its left quarter: the store page writes the cover's
            // message over its right part.
            const double titleX = std::string(name) == "cover" ? 150 : 320;
            ok = writeBanner(folder / (std::string(name) + ".jpg"), color, "Store " + std::to_string(s + 1), titleX) && ok;
            ++counts.images;
        }
        // Each store sells three of the shop's packs, the first store the first three, the next
        // the three after them and so on; only the first store's were marked new (yesterday).
        json summaries = json::array();
        json packs = json::array();
        for (int p = 3 * s; p < 3 * s + 3 && p < static_cast<int>(shopPacks.size()); ++p) {
            packs.push_back(shopPacks[p]);
            if (s == 0) summaries.push_back({{"id", shopPacks[p]["id"]}, {"newMarkDate", isoDate(now - day)}});
        }
        store["newmarkSectionSummaries"] = summaries;
        stores.push_back(store);
        // Every store the overview lists has its page's list: a store button never leads to an
        // error.
        ok = writeJSON(out / "store" / std::to_string(id) / "stamps.json",
                       json{{"result", {{"id", "STORE"}, {"sectionSummaries", packs}}}}) && ok;
    }
    ok = writeJSON(out / "store" / "overview.json", json{{"result", {{"stores", stores}}}}) && ok;

    json fonts = json::array();
    for (int f = 0; f < 2; ++f) {
        const std::int64_t id = 71 + f;
        const std::string file = f ? "Square" : "Round";
        const int version = 1 + f;
        const fs::path folder = out / "res" / "font" / std::to_string(id);
        for (const char* kind : {"sn", "dn", "dp"}) {
            ok = writeStampImages(folder, std::to_string(id) + "_" + file + "_" + kind, static_cast<unsigned>(f), 0x333333, f + 1) && ok;
            // The picture is the "_i" file; its "_o" twin is not part of the layout.
            fs::rename(folder / (std::to_string(id) + "_" + file + "_" + kind + "_i.png"),
                       folder / (std::to_string(id) + "_" + file + "_" + kind + "_i_" + std::to_string(version) + ".png"));
            fs::remove(folder / (std::to_string(id) + "_" + file + "_" + kind + "_o.png"));
            ++counts.images;
        }
        // The package "<id>_<file>_<version>.zip": the font file "<id>_<file>.<format>" at its top
        // level, a fixture font that is not installed system-wide (Lobster for the OTF, Comfortaa
        // for the TTF), so registering it changes what can be drawn.
        const std::string format = f ? "ttf" : "otf";
        const fs::path fontFile = fs::path(SNAPORA_FIXTURE_FONTS) / (f ? "Comfortaa-Regular.ttf" : "Lobster.otf");
        ok = writeZip(folder / (std::to_string(id) + "_" + file + "_" + std::to_string(version) + ".zip"),
                      {{std::to_string(id) + "_" + file + "." + format, fontFile}}) && ok;
        fonts.push_back({{"id", id},
                         {"fileName", file},
                         {"systemFontName", "Snapora" + file},
                         {"downloadableDate", isoDate(now + 30 * day)},
                         {"availableDays", 0},
                         {"version", version},
                         {"newMarkDate", isoDate(now - (f ? 40 : 2) * day)},
                         {"fileSize", 120000 + f},
                         {"fontFormatType", f ? "TTF" : "OTF"},
                         {"author", "Snapora fixtures"},
                         {"description", "A generated font entry."},
                         {"copyright", "CC0"},
                         {"details", json::array({{{"language", "en"}, {"name", file}}, {{"language", "ja"}, {"name", file}}})}});
    }
    ok = writeJSON(out / "font" / "v2" / "overview.json", json{{"result", {{"fonts", fonts}}}}) && ok;
    // Each font's detail, as the font detail page asks for it.
    for (const auto& font : fonts)
        ok = writeJSON(out / "font" / "v2" / "section" / (std::to_string(font["id"].get<std::int64_t>()) + ".json"),
                       json{{"result", font}}) && ok;

    json campaigns = json::array();
    for (int c = 0; c < 2; ++c) {
        const std::int64_t id = 81 + c;
        ok = writeStampImages(out / "res" / "campaign" / std::to_string(id), "campaign", static_cast<unsigned>(c), 0xCC6633, c + 1) && ok;
        fs::rename(out / "res" / "campaign" / std::to_string(id) / "campaign_o.png",
                   out / "res" / "campaign" / std::to_string(id) / "campaign.png");
        fs::remove(out / "res" / "campaign" / std::to_string(id) / "campaign_i.png");
        ++counts.images;
        campaigns.push_back({{"id", id},
                             {"image", "campaign"},
                             {"link", pageLink("campaign/" + std::to_string(id))},
                             {"linkType", "WEB"},
                             {"rate", 50},
                             {"details", json::array({{{"language", "en"}, {"name", "Campaign " + std::to_string(c + 1)}}})}});
    }
    ok = writeJSON(out / "campaign" / "overview.json", json{{"result", {{"campaigns", campaigns}}}}) && ok;
    for (int c = 0; c < 2; ++c)
        ok = writePage(out / "campaign" / std::to_string(81 + c), "Campaign " + std::to_string(c + 1),
                       "<p>A generated campaign page of the catalogue fixture.</p>", kCampaignPageBackground) && ok;
    // The help site's page of font credits (the settings' special thanks).
    ok = writePage(out / "font" / "specialthanks", "Special Thanks",
                   "<p>The fonts offered in the shop are the work of their authors:</p>\n<ul><li>Snapora fixtures (CC0)</li></ul>",
                   kSpecialThanksBackground) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: deco-catalogue OUTPUT_DIR [NOW_UNIX_SECONDS]\n";
        return 2;
    }
    const fs::path out = argv[1];
    const std::time_t now = argc == 3 ? static_cast<std::time_t>(std::stoll(argv[2])) : std::time(nullptr);
    constexpr std::time_t day = 86400;
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    std::mt19937 random(kSeed);
    const fs::path res = out / "res" / "stamp";
    Counts counts;
    bool ok = true;

    struct CategoryPlan {
        const char* id;
        int packs;
        int overview;  // 0 shop, 1 others
    };
    const CategoryPlan plan[] = {{"SHOP", 10, 0},     {"SPONSOR", 4, 1}, {"KIRAKIRA", 8, 1}, {"CHARACTER", 6, 1},
                                 {"ACCESSORY", 5, 1}, {"MESSAGE", 4, 1}, {"ALPHABET", 3, 1}};
    json overviews[2] = {{{"categories", json::array()}}, {{"categories", json::array()}}};
    std::int64_t nextId = 1001;
    std::int64_t seriesPack = 0;
    json seriesMembers = json::array();
    json shopPacksListed = json::array();
    for (const auto& category : plan) {
        json packs = json::array();
        for (int p = 0; p < category.packs; ++p) {
            const std::int64_t id = nextId++;
            const bool automatic = category.overview == 1 && p % 2 == 0;
            const unsigned color = random() & 0xFFFFFF;
            const unsigned background = (p % 3 == 0) ? 0xFFFFFF : (random() & 0xFFFFFF);
            const fs::path folder = res / std::to_string(id);
            json pack = {{"id", id},
                         {"name", std::string(category.id) + " pack " + std::to_string(p + 1)},
                         {"downloadType", automatic ? "AUTO" : "PACKAGE"},
                         {"backgroundColor", hex(background)},
                         {"saleType", p == 1 ? "MUST_SEE" : "FREE"},
                         {"link", pageLink("pack/" + std::to_string(id))}};
            ok = writePage(out / "pack" / std::to_string(id), pack["name"].get<std::string>(),
                           "<p>A generated pack of the catalogue fixture.</p>", kPackPageBackground) && ok;
            // New marks: every third pack is new (marked two days ago), the others are old.
            pack["newMarkDate"] = isoDate(now - (p % 3 == 0 ? 2 : 40) * day);
            // Downloadable for a month; the last package pack of each category ended three days ago.
            const int lastPackage = (category.packs - 1) % 2 ? category.packs - 1 : category.packs - 2;
            const bool expired = !automatic && p == lastPackage && category.overview == 1;
            pack["downloadableDate"] = isoDate(now + (expired ? -3 : 30) * day);
            if (p == 2) pack["hideOnList"] = true;
            const int stampCount = 10;
            json stamps = json::array();
            json names = json::array();
            for (int s = 0; s < stampCount; ++s) {
                const std::string name = "st" + std::to_string(id) + "_" + std::to_string(s + 1);
                ok = writeStampImages(folder, name, static_cast<unsigned>(random()), color ^ (s * 0x111111u), s + 1) && ok;
                counts.images += 2;
                stamps.push_back({{"id", name}, {"scale", 1.0}, {"width", 240}, {"height", 240}});
                names.push_back(name);
            }
            counts.stamps += stampCount;
            if (std::string(category.id) == "KIRAKIRA" && p == 0) ok = writeDateAndClockStamps(folder, stamps, counts) && ok;
            if (automatic) {
                pack["stamps"] = stamps;
            } else {
                pack["representativeStamps"] = json(std::vector<json>(names.begin(), names.begin() + 6));
                if (category.overview == 0) pack["representativeStampsForShop"] = json(std::vector<json>(names.begin(), names.begin() + 8));
                json detail = {{"id", id},
                               {"name", pack["name"]},
                               {"downloadType", "PACKAGE"},
                               {"backgroundColor", pack["backgroundColor"]},
                               {"representativeId", names[0]},
                               {"availableDays", p % 2 ? 0 : 30},
                               {"version", 1 + p % 3},
                               {"description", "A generated pack for tests and the tour."},
                               {"author", "Snapora fixtures"},
                               {"copyright", "CC0"},
                               {"downloadableDate", pack["downloadableDate"]},
                               {"stamps", stamps},
                               {"packageSize", 1024 * (10 + p)},
                               {"saleType", pack["saleType"]},
                               {"link", pack["link"]},
                               {"existSeries", category.overview == 0 && p < 3}};
                if (p == 1) {
                    detail["appDescription"] = "Look at the sponsor's page";
                    detail["mustUrl"] = pageLink("must/" + std::to_string(id));
                    ok = writePage(out / "must" / std::to_string(id), "Sponsor page",
                                   "<p>The sponsor of " + pack["name"].get<std::string>() + " says hello.</p>",
                                   kSponsorPageBackground) && ok;
                }
                for (const char* prefix : {"section", "section/nofilter"})
                    ok = writeJSON(out / "v2" / "stamp" / prefix / (std::to_string(id) + ".json"), json{{"result", detail}}) && ok;
                // The detail page's picture, "<representativeId>.png": the first stamp's original.
                std::error_code copied;
                fs::copy_file(folder / (names[0].get<std::string>() + "_o.png"), folder / (names[0].get<std::string>() + ".png"),
                              fs::copy_options::overwrite_existing, copied);
                ok = !copied && ok;
                ++counts.images;
                std::vector<std::pair<std::string, fs::path>> entries;
                for (const json& name : names)
                    for (const char* suffix : {"_i.png", "_o.png"})
                        entries.emplace_back(name.get<std::string>() + suffix, folder / (name.get<std::string>() + suffix));
                entries.emplace_back("extra/", fs::path());
                entries.emplace_back("extra/" + names[0].get<std::string>() + "_i.png", folder / (names[0].get<std::string>() + "_i.png"));
                ok = writeZip(folder / ("iphone_" + std::to_string(1 + p % 3) + ".zip"), entries) && ok;
                if (category.overview == 0 && p < 3) {
                    if (!seriesPack) seriesPack = id;
                    seriesMembers.push_back(pack);
                }
            }
            if (p % 2 == 0) {
                const std::string banner = "banner" + std::to_string(id);
                ok = writePackBanner(folder / (banner + ".jpg"), color) && ok;
                counts.images += 1;
                pack["bannerImages"] = json::array({{{"bannerImage", banner}, {"rate", 1.0}}});
            }
            packs.push_back(pack);
            ++counts.packs;
        }
        // The shop's packs are listed in a theme category too, kept out of the lists until they are
        // installed: a pack downloaded from the shop then shows among the stamps to use.
        if (category.overview == 0) {
            for (json listed : packs) {
                listed["hideOnList"] = true;
                shopPacksListed.push_back(listed);
            }
        } else if (std::string(category.id) == "CHARACTER") {
            for (const json& listed : shopPacksListed) packs.push_back(listed);
        }
        overviews[category.overview]["categories"].push_back({{"id", category.id}, {"sectionSummaries", packs}});
    }
    ok = writeJSON(out / "v2" / "stamp" / "store" / "shop.json", json{{"result", overviews[0]}}) && ok;
    ok = writeJSON(out / "v2" / "stamp" / "category.json", json{{"result", overviews[1]}}) && ok;
    if (seriesPack) {
        json series = {{"sectionId", seriesPack},
                       {"series", json::array({{{"title", "Shop series"}, {"sectionSummaries", seriesMembers}}})}};
        for (const json& member : seriesMembers)
            ok = writeJSON(out / "v2" / "stamp" / "series" / (std::to_string(member["id"].get<std::int64_t>()) + ".json"),
                           json{{"result", series}}) && ok;
    }
    ok = writeShopSide(out, now, overviews[0], counts) && ok;
    ok = writeFrames(out, now, counts) && ok;
    ok = writeJSON(out / "manifest.json", {{"now", static_cast<long long>(now)},
                                           {"seed", kSeed},
                                           {"packs", counts.packs},
                                           {"shopPacksListedInCategories", shopPacksListed.size()},
                                           {"stamps", counts.stamps},
                                           {"images", counts.images},
                                           {"seriesSectionId", seriesPack}}) && ok;
    std::ofstream license(out / "LICENSE.txt", std::ios::trunc);
    license << "The catalogue texts and images in this folder were generated by tools/deco-catalogue of the\n"
               "Snapora project from a fixed seed. They are dedicated to the public domain under CC0 1.0\n"
               "Universal: https://creativecommons.org/publicdomain/zero/1.0/\n";
    if (!ok || !license) {
        std::cerr << "deco-catalogue: could not write everything under " << out << "\n";
        return 1;
    }
    std::cout << "deco-catalogue: " << counts.packs << " packs, " << counts.stamps << " stamps, " << counts.images
              << " images in " << out << "\n";
    return 0;
}
