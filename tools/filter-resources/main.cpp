// filter-resources: makes the resources of the filter looks at build time from the tables in
// this folder.
//
//   filter-resources curves TABLE OUTPUT_DIR
//       Writes OUTPUT_DIR/SPXFilterCurveData.h and .cpp: the tone curves of TABLE (curves.tsv)
//       as 256-entry tables by name. Files that would not change are left alone.
//   filter-resources bundles DATA_DIR OUTPUT_DIR
//       Writes OUTPUT_DIR/FilterFioro.bundle and OUTPUT_DIR/ObfuscateImages.bundle from the
//       tables of DATA_DIR (tables.tsv, lookups.tsv, images.tsv), then OUTPUT_DIR/manifest.tsv.
//   filter-resources test-bundle DATA_DIR OUTPUT_DIR
//       Writes the test resources (flat images, identity and step tables, damaged files) under
//       the names of the same tables, then OUTPUT_DIR/manifest.tsv.
#include <filesystem>
#include <iostream>
#include <string>

#include "Bundles.h"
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

int bundles(bool test, const fs::path& data, const fs::path& output) {
    std::string error;
    const bool written = test ? filterres::writeFilterTestBundle(data, output, &error) : filterres::writeFilterBundles(data, output, &error);
    if (!written) {
        std::cerr << "filter-resources: " << error << "\n";
        return 1;
    }
    return 0;
}

int usage() {
    std::cerr << "usage: filter-resources curves TABLE OUTPUT_DIR\n"
                 "       filter-resources bundles DATA_DIR OUTPUT_DIR\n"
                 "       filter-resources test-bundle DATA_DIR OUTPUT_DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "curves" && argc == 4) return curves(argv[2], argv[3]);
    if ((mode == "bundles" || mode == "test-bundle") && argc == 4) return bundles(mode == "test-bundle", argv[2], argv[3]);
    return usage();
}
