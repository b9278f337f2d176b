/*
 * Turns the text of the three recipe tables into checked recipe structs. readTextFile loads a
 * file, and readRows splits its text into numbered rows, which the three table readers check one
 * by one before keeping them. The first bad row ends a read with nullopt and a reason, so no
 * partial list comes out. Tone curves are checked by running monotoneCurve and dropping the curve
 * it gives.
 */
#include "RecipeTable.h"

#include <fstream>
#include <set>
#include <sstream>

#include "Spline.h"

namespace filterres {
namespace {

// An empty column between two tabs is kept, but one after the final tab is lost. A row whose last
// column is empty therefore counts one column fewer in the readers' checks.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t')) parts.push_back(part);
    return parts;
}

// The whole word must be used up: "12x" stops after two characters and gives nullopt. std::stod
// throws on an empty word, a word that is no number or one out of range, and the catch turns these
// into nullopt too.
std::optional<double> number(const std::string& word) {
    try {
        std::size_t used = 0;
        const double value = std::stod(word, &used);
        if (used == word.size()) return value;
    } catch (...) {
    }
    return std::nullopt;
}

std::string at(int line, const std::string& reason) { return "line " + std::to_string(line) + ": " + reason; }

}  // namespace

std::vector<TableRow> readRows(const std::string& text) {
    std::vector<TableRow> rows;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines count as well, so the number in a message matches the line in the file.
        ++number;
        // readTextFile opens in binary mode, so a CRLF ending can reach this point; its carriage
        // return would otherwise stick to the last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        rows.push_back({number, splitTabs(line)});
    }
    return rows;
}

// An empty file gives an empty string, not nullopt, and the table readers turn that into an empty
// list without an error.
std::optional<std::string> readTextFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::map<std::string, std::string> parseOptions(const std::string& text) {
    std::map<std::string, std::string> options;
    for (const auto& word : splitWords(text)) {
        // Splits at the first '=', so "a=b=c" maps a to "b=c". When a key is repeated, the later
        // word wins.
        const auto equals = word.find('=');
        if (equals == std::string::npos) options[word] = "";
        else options[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return options;
}

std::optional<std::vector<ChannelRow>> readChannelTable(const std::string& text, std::string* error) {
    std::vector<ChannelRow> rows;
    std::set<std::string> seen;
    for (const auto& row : readRows(text)) {
        // Hands back the nullopt itself, so a check can report and leave in one statement. The
        // caller may pass a null error.
        auto fail = [&](const std::string& reason) -> std::optional<std::vector<ChannelRow>> {
            if (error) *error = at(row.line, reason);
            return std::nullopt;
        };
        if (row.columns.size() != 3) return fail("expected path, channel and points");
        ChannelRow channel{row.line, row.columns[0], row.columns[1], {}};
        const bool table = channel.path.starts_with("tbl/") && channel.path.ends_with(".tbl");
        const bool curveFile = channel.path.starts_with("acv/") && channel.path.ends_with(".acv");
        if (!table && !curveFile) return fail("\"" + channel.path + "\" is neither tbl/*.tbl nor acv/*.acv");
        const std::set<std::string> channels = table ? std::set<std::string>{"r", "g", "b"} : std::set<std::string>{"rgb", "r", "g", "b"};
        if (!channels.count(channel.channel)) return fail("channel \"" + channel.channel + "\" does not fit " + channel.path);
        // Refusing repeats here is what lets the count at the end stand for a full set of
        // channels.
        if (!seen.insert(channel.path + " " + channel.channel).second) return fail(channel.path + " " + channel.channel + " appears twice");
        for (const auto& word : splitWords(row.columns[2])) {
            if (table) {
                auto value = number(word);
                if (!value || *value < 0 || *value > 255 || *value != int(*value)) return fail("\"" + word + "\" is not a level 0-255");
                channel.points.push_back(int(*value));
            } else {
                // A word without a colon leaves both halves empty and fails in the same check as a
                // bad number. Fractions pass and are cut off: "12.7:200" is stored as 12, 200.
                const auto colon = word.find(':');
                auto input = colon == std::string::npos ? std::nullopt : number(word.substr(0, colon));
                auto output = colon == std::string::npos ? std::nullopt : number(word.substr(colon + 1));
                if (!input || !output || *input < 0 || *input > 255 || *output < 0 || *output > 255)
                    return fail("\"" + word + "\" is not input:output in 0-255");
                channel.points.push_back(int(*input));
                channel.points.push_back(int(*output));
            }
        }
        // Called only for its verdict, which includes the count of 9 or 17 points. Its reason
        // knows nothing of the row, so the line is put in front afterwards.
        if (table && !monotoneCurve(channel.points, error)) {
            if (error) *error = at(row.line, *error);
            return std::nullopt;
        }
        if (curveFile && channel.points.size() < 4) return fail("a curve file channel needs two or more points");
        rows.push_back(std::move(channel));
    }
    // Every table needs its three channels, every curve file its four.
    std::map<std::string, int> channelsOf;
    // Counting is enough because the names were limited and repeats refused above: three different
    // names out of r, g and b must be all of them. A path's rows may stand anywhere in the table.
    for (const auto& row : rows) ++channelsOf[row.path];
    for (const auto& [path, count] : channelsOf) {
        const int wanted = path.starts_with("tbl/") ? 3 : 4;
        if (count != wanted) {
            if (error) *error = path + " has " + std::to_string(count) + " channels, not " + std::to_string(wanted);
            return std::nullopt;
        }
    }
    return rows;
}

std::optional<std::vector<LookupRecipe>> readLookupTable(const std::string& text, std::string* error) {
    // The least and most numbers each operation takes. curve is absent because monotoneCurve
    // checks its count; any other operation needs an entry here to be accepted.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> kArity = {
        {"saturation", {1, 1}}, {"tint", {4, 4}}, {"mix", {9, 9}}, {"keep", {2, 2}}};
    std::vector<LookupRecipe> recipes;
    std::set<std::string> seen;
    for (const auto& row : readRows(text)) {
        auto fail = [&](const std::string& reason) -> std::optional<std::vector<LookupRecipe>> {
            if (error) *error = at(row.line, reason);
            return std::nullopt;
        };
        if (row.columns.empty() || row.columns.size() > 2) return fail("expected a name and operations");
        LookupRecipe recipe{row.line, row.columns[0], {}};
        if (recipe.name.empty() || !seen.insert(recipe.name).second) return fail("missing or repeated name \"" + recipe.name + "\"");
        // A name alone is valid and gives a recipe without operations. Empty pieces are skipped
        // below, so a trailing ';' does no harm.
        std::istringstream operations(row.columns.size() > 1 ? row.columns[1] : "");
        std::string text;
        while (std::getline(operations, text, ';')) {
            auto words = splitWords(text);
            if (words.empty()) continue;
            LookupOperation operation{words[0], {}, {}};
            // Index of the first number: 1 after a plain name, 2 for a curve, whose second word is
            // its channel.
            std::size_t first = 1;
            if (operation.name == "curve") {
                if (words.size() < 2 || (words[1] != "r" && words[1] != "g" && words[1] != "b" && words[1] != "rgb"))
                    return fail("a curve names its channel: r, g, b or rgb");
                operation.channel = words[1];
                first = 2;
            } else if (!kArity.count(operation.name)) {
                return fail("unknown operation \"" + operation.name + "\"");
            }
            for (std::size_t i = first; i < words.size(); ++i) {
                auto value = number(words[i]);
                if (!value) return fail("\"" + words[i] + "\" is not a number");
                operation.numbers.push_back(*value);
            }
            if (operation.name == "curve") {
                // The check sees whole numbers with any fraction cut off, while operation.numbers
                // keeps the values as read.
                std::vector<int> points(operation.numbers.begin(), operation.numbers.end());
                std::string reason;
                if (!monotoneCurve(points, &reason)) return fail(reason);
            } else {
                // The lookup cannot throw, since names missing from the map were refused above.
                const auto [low, high] = kArity.at(operation.name);
                if (operation.numbers.size() < low || operation.numbers.size() > high)
                    return fail(operation.name + " takes " + std::to_string(low) + " numbers");
            }
            recipe.operations.push_back(std::move(operation));
        }
        recipes.push_back(std::move(recipe));
    }
    return recipes;
}

std::optional<std::vector<ImageRecipe>> readImageTable(const std::string& text, std::string* error) {
    std::vector<ImageRecipe> recipes;
    std::set<std::string> seen;
    for (const auto& row : readRows(text)) {
        auto fail = [&](const std::string& reason) -> std::optional<std::vector<ImageRecipe>> {
            if (error) *error = at(row.line, reason);
            return std::nullopt;
        };
        if (row.columns.size() < 3 || row.columns.size() > 4) return fail("expected path, size, kind and options");
        ImageRecipe recipe{row.line, row.columns[0], 0, row.columns[2], {}};
        if (!recipe.path.starts_with("images/") || !recipe.path.ends_with(".jpg")) return fail("\"" + recipe.path + "\" is not images/*.jpg");
        if (!seen.insert(recipe.path).second) return fail("\"" + recipe.path + "\" appears twice");
        auto size = number(row.columns[1]);
        if (!size || *size < 16 || *size > 1024 || *size != int(*size)) return fail("size \"" + row.columns[1] + "\" is not 16-1024");
        recipe.size = int(*size);
        // Neither the kind nor the option values are checked here; drawImage reports those it
        // cannot use.
        if (row.columns.size() == 4) recipe.options = parseOptions(row.columns[3]);
        recipes.push_back(std::move(recipe));
    }
    return recipes;
}

}  // namespace filterres
