// filter-resources: makes the resources of the filter looks at build time from the tables in
// this folder.
//
//   filter-resources curves TABLE OUTPUT_DIR
//       Writes OUTPUT_DIR/SPXFilterCurveData.h and .cpp: the tone curves of TABLE (curves.tsv)
//       as 256-entry tables by name. Files that would not change are left alone.
#include <filesystem>
#include <iostream>
#include <string>

#include "CurveTable.h"

namespace fs = std::filesystem;

namespace {

int curves(const fs::path& table, const fs::path& output) {
    std::string error;
    auto rows = filterres::readCurveTableFile(table, &error);
    if (!rows) {
        std::cerr << "filter-resources: " << table.string() << ": " << error << "\n";
        return 1;
    }
    if (!filterres::writeFileIfChanged(output / "SPXFilterCurveData.h", filterres::curveHeaderSource(*rows)) ||
        !filterres::writeFileIfChanged(output / "SPXFilterCurveData.cpp", filterres::curveImplementationSource(*rows))) {
        std::cerr << "filter-resources: cannot write the curve sources into " << output.string() << "\n";
        return 1;
    }
    return 0;
}

int usage() {
    std::cerr << "usage: filter-resources curves TABLE OUTPUT_DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "curves" && argc == 4) return curves(argv[2], argv[3]);
    return usage();
}
