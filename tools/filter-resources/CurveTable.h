#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Spline.h"

// The curve table (tools/filter-resources/curves.tsv): one row per tone curve of the filter
// looks, with its names, the place the look keeps it and its sample points; and the C++ source
// made from it, which snapora_core compiles in.
namespace filterres {

struct CurveRow {
    int line = 0;
    std::vector<std::string> names;  // aliases sharing one table
    std::string slot;                // e.g. "row 1 .g"
    std::vector<int> inputs;         // the input level of each point
    std::vector<int> points;         // 9 or 17 values at the standard inputs, or values at the
                                     // inputs the row names ("input:value")
    Curve curve{};                   // the 256 entries made from the points
};

// Reads and checks the table: tab-separated names, slot and points; '#' lines and blank lines
// are skipped. Each name is "<key>.<channel>[suffix]" with a lower-case key and a channel of
// r, g, b or rgb; names are unique; the points are 9 or 17 non-decreasing values in 0-255 at
// the standard inputs, or "input:value" pairs with inputs rising from 0 to 255 (for curves whose
// flat ends fall between the standard inputs).
// Answers nullopt with "line N: reason" for the first bad row.
std::optional<std::vector<CurveRow>> readCurveTable(const std::string& text, std::string* error);
std::optional<std::vector<CurveRow>> readCurveTableFile(const std::filesystem::path& path, std::string* error);

// The header SPXFilterCurveData.h and the source SPXFilterCurveData.cpp of the table.
std::string curveHeaderSource(const std::vector<CurveRow>& rows);
std::string curveImplementationSource(const std::vector<CurveRow>& rows);

// Writes contents to path unless the file already holds exactly that (so an unchanged table
// does not recompile its users). Answers false when the file cannot be written.
bool writeFileIfChanged(const std::filesystem::path& path, const std::string& contents);

}  // namespace filterres
