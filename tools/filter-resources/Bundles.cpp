/*
 * Turns the recipe tables of a data directory into resource files on disk. Channel rows become
 * colour tables or curve files, lookup recipes become 512 x 512 PNGs, and image recipes are drawn
 * and stored as JPEGs. The two bundle writers at the end follow the same path: read the tables,
 * clear the old output, write each file while noting its relative path, then publish that list as
 * the manifest. The order matters: tables are read before anything is deleted, so a bad table
 * leaves the previous output alone, and the manifest appears after the last file has succeeded.
 */
#include "Bundles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "Spline.h"

namespace fs = std::filesystem;

namespace filterres {
namespace {

using Rgb = std::array<double, 3>;  // 0-1

// The weights add up to 1, so a grey keeps its own level; pure red gives 0.299.
double luminance(const Rgb& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// Hue comes from which channel is highest, plus the signed difference of the other two. The 6
// added when red leads and blue exceeds green keeps the result from going negative: (1, 0, 0.5)
// gives -0.5 + 6 = 5.5, or 330 degrees.
double hueDegrees(const Rgb& c) {
    const double high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
    const double d = high - low;
    // Greys have no hue and would divide by zero below. They answer 0, the same as red, which does
    // no harm in "keep" because a grey has no colour to remove.
    if (d <= 0) return 0;
    double h = high == c[0] ? (c[1] - c[2]) / d + (c[1] < c[2] ? 6 : 0) : high == c[1] ? (c[2] - c[0]) / d + 2 : (c[0] - c[1]) / d + 4;
    return h * 60;
}

// Interpolates between neighbouring curve entries, so levels that are no multiple of 1/255 do not
// jump: 0.5 becomes x = 127.5 and lands halfway between entries 127 and 128.
double throughCurve(const Curve& curve, double v) {
    const double x = std::clamp(v, 0.0, 1.0) * 255;
    // Stopping at 254 keeps curve[i + 1] inside the table. An input of 1 then uses i = 254 with
    // fraction 1, which is exactly entry 255.
    const int i = std::min(254, int(x));
    return (curve[i] + (curve[i + 1] - curve[i]) * (x - i)) / 255;
}

// Applies one operation to one colour. Curves are looked up by the address of the operation, so op
// must be the very object the map was built from; for a copy, at() would throw. A name that
// matches no branch leaves the colour as it was, apart from the final clamp.
Rgb apply(const LookupOperation& op, const std::map<const LookupOperation*, Curve>& curves, Rgb c) {
    const double l = luminance(c);
    if (op.name == "curve") {
        const Curve& curve = curves.at(&op);
        // A channel of "rgb" bends all three components, otherwise the first letter picks one: "g"
        // matches index 1 alone.
        for (int i = 0; i < 3; ++i)
            if (op.channel == "rgb" || op.channel[0] == "rgb"[i]) c[i] = throughCurve(curve, c[i]);
    } else if (op.name == "saturation") {
        // Moves each component along the line through its grey level: 0 gives grey, 1 changes
        // nothing, more than 1 strengthens. With l = 0.5 and factor 1.5, a component of 0.8
        // becomes 0.95.
        for (auto& v : c) v = l + (v - l) * op.numbers[0];
    } else if (op.name == "tint") {
        // The target is the tint (levels 0-255) scaled by the pixel's luminance, so dark pixels
        // stay dark; numbers[3] is how far to move there. With l = 0.5, a tint level of 200 and
        // strength 1, the component becomes about 0.39.
        for (int i = 0; i < 3; ++i) c[i] += (l * op.numbers[i] / 255 - c[i]) * op.numbers[3];
    } else if (op.name == "mix") {
        // Each output needs all three old components, so they are copied before the loop
        // overwrites them. The nine numbers are a matrix by rows: the first three make red.
        const Rgb in = c;
        for (int i = 0; i < 3; ++i) c[i] = op.numbers[i * 3] * in[0] + op.numbers[i * 3 + 1] * in[1] + op.numbers[i * 3 + 2] * in[2];
    } else if (op.name == "keep") {
        double distance = std::abs(hueDegrees(c) - op.numbers[0]);
        // Hue is a circle, so the shorter way round counts: 350 against a target of 10 differs by
        // 340 one way and 20 the other.
        distance = std::min(distance, 360 - distance);
        // Colour fades out linearly with hue distance: 15 degrees away with a width of 30 keeps
        // half the saturation. The minimum width of 1 avoids dividing by zero.
        const double keep = std::clamp(1 - distance / std::max(1.0, op.numbers[1]), 0.0, 1.0);
        for (auto& v : c) v = l + (v - l) * keep;
    }
    // Clamping after each operation gives the next one a colour in 0-1, and lets lookupImage round
    // the final one straight into a byte.
    for (auto& v : c) v = std::clamp(v, 0.0, 1.0);
    return c;
}

bool writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::error_code ec;
    // A failure here is not reported by itself; the file then cannot be opened, and the stream
    // check below catches that.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Hands the raster's bytes over with a row length of width x 4, meaning rows without padding. Both
// encoders check the result for null before using it.
std::shared_ptr<platform::graphics::Bitmap> bitmapOf(const Raster& raster) {
    return platform::graphics::Bitmap::createWithPixels(raster.width, raster.height, platform::graphics::Bitmap::Format::ARGB32,
                                                        raster.pixels.data(), std::size_t(raster.width) * 4);
}

struct Tables {
    std::vector<ChannelRow> channels;
    std::vector<LookupRecipe> lookups;
    std::vector<ImageRecipe> images;
};

// Reads the three tables in turn and stops at the first failure. The caller's tables are assigned
// once all three have parsed, so a failure leaves them as they were.
bool readTables(const fs::path& dataDir, Tables& tables, std::string* error) {
    auto read = [&](const char* name) -> std::optional<std::string> {
        auto text = readTextFile(dataDir / name, error);
        return text;
    };
    // Puts the file name before the parser's message, since that message alone does not tell which
    // table is meant. It answers false so that callers can return it directly.
    auto prefix = [&](const char* name) {
        if (error) *error = std::string(name) + ": " + *error;
        return false;
    };
    auto channelText = read("tables.tsv");
    if (!channelText) return false;
    auto channels = readChannelTable(*channelText, error);
    if (!channels) return prefix("tables.tsv");
    auto lookupText = read("lookups.tsv");
    if (!lookupText) return false;
    auto lookups = readLookupTable(*lookupText, error);
    if (!lookups) return prefix("lookups.tsv");
    auto imageText = read("images.tsv");
    if (!imageText) return false;
    auto images = readImageTable(*imageText, error);
    if (!images) return prefix("images.tsv");
    tables = {std::move(*channels), std::move(*lookups), std::move(*images)};
    return true;
}

// Table and curve files of the channel rows, by path relative to FilterFioro.bundle.
std::map<std::string, std::vector<std::uint8_t>> tableFiles(const std::vector<ChannelRow>& rows) {
    // Several rows share one path, one row per channel, and are gathered here before any bytes are
    // made. The ordered maps also make the files come out sorted by path, whatever the order of
    // the rows.
    std::map<std::string, std::array<Curve, 3>> tables;
    std::map<std::string, std::array<std::vector<int>, 4>> curveFiles;
    for (const auto& row : rows) {
        if (row.path.starts_with("tbl/")) {
            const int channel = row.channel == "r" ? 0 : row.channel == "g" ? 1 : 2;
            tables[row.path][channel] = *monotoneCurve(row.points);
        } else {
            // These slots follow the order curveFileBytes writes: composite, red, green, blue. A
            // channel without a row keeps an empty list and is written with a point count of 0.
            const int channel = row.channel == "rgb" ? 0 : row.channel == "r" ? 1 : row.channel == "g" ? 2 : 3;
            curveFiles[row.path][channel] = row.points;
        }
    }
    // The "tbl/" prefix decides which map a path goes into, so the two loops cannot overwrite each
    // other's entries.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& [path, curves] : tables) files[path] = colourTableBytes(curves);
    for (const auto& [path, points] : curveFiles) files[path] = curveFileBytes(points);
    return files;
}

std::array<Curve, 3> identityCurves() {
    Curve identity{};
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
    return {identity, identity, identity};
}

// Starts a fresh output: the manifest goes first, so that a run failing half-way is redone.
void clearOutput(const fs::path& output, const std::vector<std::string>& folders) {
    std::error_code ec;
    fs::remove(output / "manifest.tsv", ec);
    for (const auto& folder : folders) fs::remove_all(output / folder, ec);
    fs::create_directories(output, ec);
}

// Rows named "lookup_..." are the GPU pipeline's lookup images, not the filter engine's.
bool isPipelineLookup(const LookupRecipe& recipe) { return recipe.name.rfind("lookup_", 0) == 0; }

// Writes the list under a temporary name and renames it at the end, so manifest.tsv does not show
// up half written. The inner block closes the stream before the rename.
bool finishManifest(const fs::path& output, const std::vector<std::string>& files, std::string* error) {
    const fs::path pending = output / "manifest.tsv.part";
    {
        std::ofstream manifest(pending, std::ios::trunc);
        for (const auto& file : files) manifest << file << '\n';
        if (!manifest) {
            if (error) *error = "cannot write " + pending.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(pending, output / "manifest.tsv", ec);
    if (ec && error) *error = "cannot write the manifest: " + ec.message();
    return !ec;
}

}  // namespace

Raster lookupImage(const LookupRecipe& recipe) {
    std::map<const LookupOperation*, Curve> curves;
    // Curves are worked out once per operation here rather than for each of the 262,144 pixels.
    // The keys are addresses inside recipe.operations, which stays unchanged during the call.
    for (const auto& op : recipe.operations)
        if (op.name == "curve") curves[&op] = *monotoneCurve(std::vector<int>(op.numbers.begin(), op.numbers.end()));
    Raster raster{512, 512, std::vector<std::uint8_t>(512 * 512 * 4)};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Pixel (130, 70) is in tile row 1, column 2, so tile = 10 and blue is 10 / 63; inside
            // the tile it is at (2, 6), giving red 2 / 63 and green 6 / 63.
            const int tile = (y / 64) * 8 + x / 64;
            Rgb c = {(x % 64) / 63.0, (y % 64) / 63.0, tile / 63.0};
            // Operations run in recipe order, each on the result of the one before, so reordering
            // them changes the look.
            for (const auto& op : recipe.operations) c = apply(op, curves, c);
            std::uint8_t* p = &raster.pixels[(std::size_t(y) * 512 + x) * 4];
            // Bytes are stored blue, green, red, alpha, the layout bitmapOf passes on as ARGB32.
            p[0] = static_cast<std::uint8_t>(std::lround(c[2] * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(c[1] * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(c[0] * 255));
            p[3] = 255;
        }
    return raster;
}

std::vector<std::uint8_t> colourTableBytes(const std::array<Curve, 3>& rgb) {
    std::vector<std::uint8_t> bytes(768);
    // Entries are interleaved, so level 10 starts at byte 30 and its green value is byte 31.
    for (int i = 0; i < 256; ++i)
        for (int channel = 0; channel < 3; ++channel) bytes[std::size_t(i) * 3 + channel] = rgb[channel][i];
    return bytes;
}

std::vector<std::uint8_t> curveFileBytes(const std::array<std::vector<int>, 4>& points) {
    std::vector<std::uint8_t> bytes;
    // High byte first, whatever the machine's byte order: 255 is written as 0, 255.
    auto put = [&](int value) {
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 255));
        bytes.push_back(static_cast<std::uint8_t>(value & 255));
    };
    put(1);
    put(4);
    for (const auto& curve : points) {
        put(static_cast<int>(curve.size() / 2));
        // Testing i + 1 skips an odd value at the end, matching the halved count above, and copes
        // with an empty list. An identity curve of two points takes 10 bytes, so a file of four
        // such curves has 44.
        for (std::size_t i = 0; i + 1 < curve.size(); i += 2) {
            put(curve[i + 1]);  // output level first
            put(curve[i]);
        }
    }
    return bytes;
}

// A missing bitmap and a failed encode both end as an empty vector, which the writer in
// writeFilterBundles turns into an error.
std::vector<std::uint8_t> encodePng(const Raster& raster) {
    auto bitmap = bitmapOf(raster);
    auto bytes = bitmap ? platform::graphics::PngCodec::encode(*bitmap) : std::nullopt;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> encodeJpeg(const Raster& raster, double quality) {
    auto bitmap = bitmapOf(raster);
    auto bytes = bitmap ? platform::graphics::JpegCodec::encode(*bitmap, static_cast<platform::graphics::CGFloat>(quality)) : std::nullopt;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

// Works on its own copy, so the caller's bytes stay as they are; applying it twice gives back the
// original.
std::vector<std::uint8_t> reversed(std::vector<std::uint8_t> bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::vector<std::uint8_t> stepTableBytes() {
    std::vector<std::uint8_t> bytes(768);
    for (int i = 0; i < 256; ++i) {
        bytes[std::size_t(i) * 3] = i < 128 ? 0 : 255;
        // Integer division yields 0 to 3, so green takes the values 0, 85, 170 and 255. Level 130
        // as a whole becomes (255, 170, 125).
        bytes[std::size_t(i) * 3 + 1] = static_cast<std::uint8_t>((i / 64) * 85);
        bytes[std::size_t(i) * 3 + 2] = static_cast<std::uint8_t>(255 - i);
    }
    return bytes;
}

bool writeFilterBundles(const fs::path& dataDir, const fs::path& output, std::string* error) {
    Tables tables;
    if (!readTables(dataDir, tables, error)) return false;
    clearOutput(output, {"FilterFioro.bundle", "ObfuscateImages.bundle"});
    std::vector<std::string> written;
    auto write = [&](const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        // No file of the real bundles is meant to be empty, so empty bytes are taken as an encoder
        // failure and end the run.
        if (bytes.empty()) {
            if (error) *error = "nothing to write for " + relative;
            return false;
        }
        if (!writeBytes(output / relative, bytes, error)) return false;
        written.push_back(relative);
        return true;
    };
    for (const auto& [path, bytes] : tableFiles(tables.channels))
        if (!write("FilterFioro.bundle/" + path, bytes)) return false;
    for (const auto& recipe : tables.lookups) {
        // The GPU pipeline's own looks ("lookup_...") are plain PNGs at the bundle's root.
        if (isPipelineLookup(recipe)) {
            if (!write(recipe.name + ".png", encodePng(lookupImage(recipe)))) return false;
            continue;
        }
        if (!write("ObfuscateImages.bundle/lut/" + recipe.name + ".dat", reversed(encodePng(lookupImage(recipe))))) return false;
    }
    for (const auto& recipe : tables.images) {
        Raster raster = drawImage(recipe, error);
        // drawImage signals failure with a raster without pixels; its message is then extended
        // with the line of the recipe in the table.
        if (raster.pixels.empty()) {
            if (error) *error = "images.tsv line " + std::to_string(recipe.line) + ": " + *error;
            return false;
        }
        if (!write("FilterFioro.bundle/" + recipe.path, encodeJpeg(raster, 0.92))) return false;
    }
    return finishManifest(output, written, error);
}

bool writeFilterTestBundle(const fs::path& dataDir, const fs::path& output, std::string* error) {
    Tables tables;
    if (!readTables(dataDir, tables, error)) return false;
    clearOutput(output, {"black", "white", "grey", "broken", "parts"});
    std::vector<std::string> written;
    // Unlike the writer in writeFilterBundles, this one accepts empty bytes, because the broken
    // root and parts/ contain files of zero length on purpose.
    auto write = [&](const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        if (!writeBytes(output / relative, bytes, error)) return false;
        written.push_back(relative);
        return true;
    };

    const auto identityTable = colourTableBytes(identityCurves());
    const auto stepTable = stepTableBytes();
    // A full table has 768 bytes; 700 ends inside an entry, after 233 whole ones and a single
    // byte.
    const std::vector<std::uint8_t> shortTable(identityTable.begin(), identityTable.begin() + 700);
    const auto identityLookup = reversed(encodePng(lookupImage(LookupRecipe{})));
    // A lookup file cut short: the start of a real image, so the decoder gets far before failing.
    const auto corruptLookup = reversed(std::vector<std::uint8_t>(identityLookup.end() - 120, identityLookup.end()));
    const auto identityCurve = curveFileBytes({std::vector<int>{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}});
    const std::string notAnImage = "not an image";
    const std::vector<std::uint8_t> undecodable(notAnImage.begin(), notAnImage.end());

    std::vector<std::string> tablePaths, curvePaths;
    // Just the paths are needed here: the test roots use the real file names with substitute
    // contents.
    for (const auto& [path, bytes] : tableFiles(tables.channels)) (path.starts_with("tbl/") ? tablePaths : curvePaths).push_back(path);

    const std::pair<const char*, std::uint8_t> flats[] = {{"black", 0}, {"white", 255}, {"grey", 128}};
    for (const auto& [root, level] : flats) {
        // Quality 1 keeps a flat colour exact through the codec.
        const auto image = encodeJpeg(flatRaster(64, 64, {level, level, level}), 1.0);
        // One encoded image serves every recipe of the root; the size given in the recipe plays no
        // part.
        for (const auto& recipe : tables.images)
            if (!write(std::string(root) + "/FilterFioro.bundle/" + recipe.path, image)) return false;
        for (const auto& path : tablePaths)
            if (!write(std::string(root) + "/FilterFioro.bundle/" + path, path == "tbl/star.tbl" ? stepTable : identityTable)) return false;
        for (const auto& path : curvePaths)
            if (!write(std::string(root) + "/FilterFioro.bundle/" + path, identityCurve)) return false;
        for (const auto& recipe : tables.lookups)
            if (!isPipelineLookup(recipe) &&
                !write(std::string(root) + "/ObfuscateImages.bundle/lut/" + recipe.name + ".dat", identityLookup)) return false;
    }
    for (const auto& recipe : tables.images)
        if (!write("broken/FilterFioro.bundle/" + recipe.path, undecodable)) return false;
    for (const auto& path : tablePaths)
        if (!write("broken/FilterFioro.bundle/" + path, shortTable)) return false;
    for (const auto& path : curvePaths)
        if (!write("broken/FilterFioro.bundle/" + path, {})) return false;
    for (const auto& recipe : tables.lookups)
        if (!isPipelineLookup(recipe) && !write("broken/ObfuscateImages.bundle/lut/" + recipe.name + ".dat", corruptLookup)) return false;

    const std::pair<const char*, std::vector<std::uint8_t>> parts[] = {
        {"identity.tbl", identityTable},
        {"step.tbl", stepTable},
        {"short.tbl", shortTable},
        {"identity.dat", identityLookup},
        {"corrupt.dat", corruptLookup},
        {"identity.acv", identityCurve},
        {"black.jpg", encodeJpeg(flatRaster(64, 64, {0, 0, 0}), 1.0)},
        {"white.jpg", encodeJpeg(flatRaster(64, 64, {255, 255, 255}), 1.0)},
        {"grey.jpg", encodeJpeg(flatRaster(64, 64, {128, 128, 128}), 1.0)},
        {"empty.jpg", {}},
    };
    for (const auto& [name, bytes] : parts)
        if (!write(std::string("parts/") + name, bytes)) return false;

    // This text repeats sizes, levels and names set in the code above, so a change there needs one
    // here too.
    const std::string readme =
        "Test resources of the filter engine, made by tools/filter-resources at build time.\n"
        "Point SNAPORA_RESOURCES at one of the roots:\n"
        "  black/ white/ grey/  every mask, layer, pattern, sketch, screen image and vignette of\n"
        "                       FilterFioro.bundle is a flat 64 x 64 JPEG of level 0, 255 or 128\n"
        "                       (exact when decoded); tbl/star.tbl is the step table, the other\n"
        "                       tables are identities; acv/ holds identity curves; every lookup in\n"
        "                       ObfuscateImages.bundle/lut/ is the identity (a PNG, bytes reversed)\n"
        "  broken/              the same names: images that do not decode, 700-byte tables, lookups\n"
        "                       cut short, an empty curve file\n"
        "parts/ holds single files to build other roots from: identity.tbl, step.tbl (red 0 below\n"
        "level 128 and 255 from it; green level / 64 x 85; blue 255 - level), short.tbl (700 bytes),\n"
        "identity.dat, corrupt.dat, identity.acv, black.jpg, white.jpg, grey.jpg, empty.jpg (0 bytes).\n";
    if (!write("README.txt", std::vector<std::uint8_t>(readme.begin(), readme.end()))) return false;
    return finishManifest(output, written, error);
}

}  // namespace filterres
