/*
 * Reads the artwork table and works out which image files each of its rows stands for. readTable
 * turns a line into a Row, checking the columns, the options and the rules between them, and gives
 * up at the first line that breaks one. outputsOf then expands a Row into paths with scale, size,
 * layer and frame. It reports no errors of its own and leans on what readTable has already
 * checked, such as a numbered name having a valid range.
 */
#include "ArtTable.h"

#include <cstdio>
#include <fstream>
#include <istream>
#include <sstream>

namespace skinart {
namespace {

// std::getline yields nothing after a final separator, so that last empty field is added by hand:
// "a," gives {"a", ""}. An empty text gives no fields at all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(text);
    while (std::getline(stream, field, separator)) fields.push_back(field);
    if (!text.empty() && text.back() == separator) fields.emplace_back();
    return fields;
}

// The carriage return is among the trimmed characters, so a table saved with Windows line ends
// reads the same.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "seq=1-8" -> {1, 8}
std::optional<std::pair<int, int>> sequenceRange(const Row& row) {
    // A missing option and a malformed one both give nullopt; readTable tells them apart with
    // hasOption.
    if (!row.hasOption("seq")) return std::nullopt;
    int first = 0;
    int last = 0;
    char tail = 0;
    // The extra %c catches trailing text: "1-8" converts two items, "1-8x" three, and only exactly
    // two will do.
    if (std::sscanf(row.option("seq").c_str(), "%d-%d%c", &first, &last, &tail) != 2 || first < 0 || last < first)
        return std::nullopt;
    return std::make_pair(first, last);
}

// The size test is strict, so a name that is just ".png" is kept and never becomes empty.
std::string withoutPngExtension(const std::string& name) {
    const std::string ext = ".png";
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        return name.substr(0, name.size() - ext.size());
    return name;
}

std::string scaleSuffix(double scale) { return scale == 3 ? "@3x" : "@2x"; }

}  // namespace

// A bare flag is stored with an empty value, so it gives "" here, while an absent key gives the
// fallback.
std::string Row::option(const std::string& key, const std::string& fallback) const {
    auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

std::optional<PointSize> parseSize(const std::string& text) {
    double width = 0;
    double height = 0;
    char tail = 0;
    // As in sequenceRange, %c refuses trailing text: "33x33pt" converts three items.
    if (std::sscanf(text.c_str(), "%lfx%lf%c", &width, &height, &tail) != 2) return std::nullopt;
    // Written as a negated comparison so that a NaN, for which each comparison is false, is
    // refused as well.
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    return PointSize{width, height};
}

std::optional<std::vector<Row>> readTable(std::istream& in, std::string* error) {
    std::vector<Row> rows;
    std::string text;
    int line = 0;
    // Captures line by reference, so the message carries the number of the line being read when it
    // is called.
    auto fail = [&](const std::string& why) -> std::optional<std::vector<Row>> {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, text)) {
        // Skipped lines are counted too, which keeps the numbers in step with a text editor.
        ++line;
        if (trim(text).empty() || trim(text)[0] == '#') continue;
        // Columns are cut before they are trimmed; trimming the whole line first would drop
        // trailing tabs and with them empty last columns.
        std::vector<std::string> columns = split(text, '\t');
        if (columns.size() < 4 || columns.size() > 6) return fail("expected 4 to 6 tab-separated columns");
        for (auto& column : columns) column = trim(column);
        Row row;
        row.line = line;
        row.name = columns[0];
        if (row.name.empty()) return fail("empty name");
        if (columns[1] == "skin") row.kind = Kind::Skin;
        else if (columns[1] == "classic") row.kind = Kind::Classic;
        else if (columns[1] == "notice") row.kind = Kind::Notice;
        else if (columns[1] == "gallery") row.kind = Kind::Gallery;
        else return fail("kind must be skin, classic, notice or gallery, not \"" + columns[1] + "\"");
        auto size = parseSize(columns[2]);
        if (!size) return fail("size must be WxH in points, not \"" + columns[2] + "\"");
        row.size = *size;
        // Only the first colon divides: "popup:top" gives glyph "popup" and argument "top".
        // Without a colon, find answers npos and substr takes the whole column.
        const auto colon = columns[3].find(':');
        row.glyph = columns[3].substr(0, colon);
        if (colon != std::string::npos) row.argument = columns[3].substr(colon + 1);
        if (row.glyph.empty()) return fail("empty glyph");
        if (columns.size() > 4 && columns[4] != "-" && !columns[4].empty()) {
            // An empty role is an error, so "fill,,edge" and a trailing comma are both refused; a
            // layer's position in this list is its number in the file name.
            for (const auto& role : split(columns[4], ',')) {
                if (trim(role).empty()) return fail("empty layer role");
                row.layers.push_back(trim(role));
            }
        }
        if (columns.size() > 5 && columns[5] != "-" && !columns[5].empty()) {
            for (const auto& option : split(columns[5], ';')) {
                const std::string item = trim(option);
                // Empty options are skipped, unlike empty roles, so a trailing ";" does no harm.
                if (item.empty()) continue;
                // Only the first "=" divides, so a value may hold another one. A repeated key
                // keeps its last value.
                const auto equals = item.find('=');
                if (equals == std::string::npos) row.options[item] = "";
                else row.options[item.substr(0, equals)] = item.substr(equals + 1);
            }
        }
        if (row.kind == Kind::Classic && !row.layers.empty()) return fail("classic images have no layers");
        if (row.kind == Kind::Notice && !row.layers.empty()) return fail("notice images have no layers");
        if (row.kind == Kind::Gallery && !row.layers.empty()) return fail("gallery images have no layers");
        // outputsOf leaves out the wide file when this size does not parse, so a bad value has to
        // be caught here.
        if (row.hasOption("w375") && !parseSize(row.option("w375"))) return fail("w375 must be WxH");
        if (row.hasOption("single") && row.layers.empty()) return fail("single needs layer roles");
        const bool numbered = row.name.find("%02lu") != std::string::npos || row.name.find("%lu") != std::string::npos;
        // The placeholder and the range need each other: outputsOf searches the name for the
        // placeholder once it has a range, and replaces it at the position found.
        if (numbered != row.hasOption("seq") || (numbered && !sequenceRange(row)))
            return fail("a numbered name needs seq=A-B, and seq needs a name with %02lu or %lu");
        for (const auto& other : rows) {
            // Each kind writes its own bundles, so a name is unique within its kind.
            if (other.name == row.name && other.kind == row.kind)
                return fail("\"" + row.name + "\" is already on line " + std::to_string(other.line));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<Row>> readTableFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return readTable(in, error);
}

// Expands by kind; postfix appears in the names of skin rows without "plain" and nowhere else.
std::vector<OutputFile> outputsOf(const Row& row, const std::string& postfix) {
    std::vector<OutputFile> files;
    if (row.kind == Kind::Classic) {
        std::vector<std::pair<std::string, int>> names;
        if (auto range = sequenceRange(row)) {
            const std::string format = withoutPngExtension(row.name);
            for (int index = range->first; index <= range->second; ++index) {
                std::string name = format;
                // "%02lu" numbers with two digits, "%lu" without padding.
                const bool padded = name.find("%02lu") != std::string::npos;
                // With index 3, "star%02lu" becomes "star03" and "star%lu" becomes "star3". The 5
                // and 3 passed to replace are the lengths of the two placeholders.
                const auto at = padded ? name.find("%02lu") : name.find("%lu");
                char number[32];
                std::snprintf(number, sizeof number, padded ? "%02d" : "%d", index);
                name.replace(at, padded ? 5 : 3, number);
                names.emplace_back(name, index);
            }
        } else {
            // Frame -1 tells the drawing that the image belongs to no sequence.
            names.emplace_back(withoutPngExtension(row.name), -1);
        }
        for (const auto& [name, frame] : names) {
            for (double scale : {2.0, 3.0})
                files.push_back({"classic.bundle/" + name + scaleSuffix(scale) + ".png", scale, row.size, -1, frame});
        }
        return files;
    }

    if (row.kind == Kind::Notice || row.kind == Kind::Gallery) {
        // The picker's two skin bundles carry the same images, as they carry the same strings.
        const std::vector<std::string> bundles =
            row.kind == Kind::Notice ? std::vector<std::string>{"QBNotice.bundle/"}
                                     : std::vector<std::string>{"VomoGallery_CameraSkin.bundle/", "VomoGallery_VOMOSkin.bundle/"};
        for (const auto& bundle : bundles)
            for (double scale : {2.0, 3.0})
                files.push_back({bundle + row.name + scaleSuffix(scale) + ".png", scale, row.size, -1, -1});
        return files;
    }

    // Option "single": a layered row writes its one-image form too, for screens that ask for the
    // plain name while others compose the layers.
    const int layerCount = static_cast<int>(row.layers.size());
    // The loop counts from -1, the unlayered image, when there are no layers or "single" is set:
    // two layers with "single" give -1, 0 and 1, two layers without it 0 and 1.
    const bool single = row.layers.empty() || row.hasOption("single");
    for (int layer = single ? -1 : 0; layer < layerCount; ++layer) {
        char layerSuffix[32] = "";
        if (layer >= 0) std::snprintf(layerSuffix, sizeof layerSuffix, "_layer%02d", layer);
        const std::string base = "skin.bundle/" + row.name + layerSuffix;
        // A plain row stops here, so it gets neither the postfix nor a wide variant.
        if (row.hasOption("plain")) {
            for (double scale : {2.0, 3.0}) files.push_back({base + scaleSuffix(scale) + ".png", scale, row.size, layer, -1});
            continue;
        }
        // For name "bar", layer 1 and postfix "flat" this is "skin.bundle/bar_layer01_skin_flat",
        // to which the scale suffix is added. parseSize answers nullopt for the empty text of a
        // missing "w375", so no wide file follows.
        const std::string named = base + "_skin_" + postfix;
        for (double scale : {2.0, 3.0}) files.push_back({named + scaleSuffix(scale) + ".png", scale, row.size, layer, -1});
        // The wide-screen variant is only ever looked up at double scale.
        if (auto wide = parseSize(row.option("w375"))) files.push_back({named + "-w375@2x.png", 2.0, *wide, layer, -1});
    }
    return files;
}

}  // namespace skinart
