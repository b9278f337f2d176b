// skin-art: draws the skin and classic bundle images of the artwork table at build time, and
// assembles the resources root that the app, the tour, the tests and the benchmarks read.
//
//   skin-art generate TABLE OUTPUT_DIR [POSTFIX]
//       Draws every file of every row into OUTPUT_DIR/skin.bundle and OUTPUT_DIR/classic.bundle
//       (replacing what an earlier run left there) and writes OUTPUT_DIR/manifest.tsv: one line
//       per file, "<relative path>\t<row name>". POSTFIX is the skin file postfix ("flat").
//   skin-art assemble SOURCE_RESOURCES GENERATED_DIR... RESOURCES_ROOT
//       Links the source resources and the generated files of every GENERATED_DIR (the drawn
//       artwork, the filter resources) into RESOURCES_ROOT (see ResourceAssembly.h).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "ArtTable.h"
#include "Glyphs.h"
#include "ResourceAssembly.h"

namespace fs = std::filesystem;

namespace {

int generate(const std::string& tablePath, const fs::path& output, const std::string& postfix) {
    std::string error;
    auto rows = skinart::readTableFile(tablePath, &error);
    if (!rows) {
        std::cerr << "skin-art: " << tablePath << ": " << error << "\n";
        return 1;
    }
    std::error_code ec;
    const fs::path manifestPath = output / "manifest.tsv";
    const fs::path pending = output / "manifest.tsv.part";
    // The old record goes first: a run that fails half-way must not look finished.
    fs::remove(manifestPath, ec);
    for (const char* bundle : {"skin.bundle", "classic.bundle", "QBNotice.bundle", "VomoGallery_CameraSkin.bundle",
                               "VomoGallery_VOMOSkin.bundle"})
        fs::remove_all(output / bundle, ec);
    fs::create_directories(output, ec);
    std::ofstream manifest(pending, std::ios::trunc);
    size_t count = 0;
    for (const auto& row : *rows) {
        for (const auto& file : skinart::outputsOf(row, postfix)) {
            const fs::path path = output / file.path;
            fs::create_directories(path.parent_path(), ec);
            if (!skinart::drawOutput(row, file, path.string(), &error)) {
                std::cerr << "skin-art: " << tablePath << ": " << error << "\n";
                return 1;
            }
            manifest << file.path << '\t' << row.name << '\n';
            ++count;
        }
    }
    manifest.close();
    if (!manifest) {
        std::cerr << "skin-art: cannot write " << pending << "\n";
        return 1;
    }
    // The manifest is the build's record that generation finished: written last, renamed whole.
    fs::rename(pending, manifestPath, ec);
    if (ec) {
        std::cerr << "skin-art: cannot write " << manifestPath << ": " << ec.message() << "\n";
        return 1;
    }
    std::cout << "skin-art: " << count << " files for " << rows->size() << " images\n";
    return 0;
}

int assemble(const fs::path& source, const std::vector<fs::path>& generated, const fs::path& root) {
    skinart::AssemblyResult result;
    std::string error;
    if (!skinart::assembleResources(source, generated, root, &result, &error)) {
        std::cerr << "skin-art: " << error << "\n";
        return 1;
    }
    for (const auto& path : result.shadowed) std::cout << "skin-art: " << path << " comes from the source resources\n";
    if (result.linked || result.removed)
        std::cout << "skin-art: resources at " << root.string() << ": " << result.linked << " links made, " << result.removed
                  << " stale entries removed\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && (argc == 4 || argc == 5)) return generate(argv[2], argv[3], argc == 5 ? argv[4] : "flat");
    if (mode == "assemble" && argc >= 5) return assemble(argv[2], std::vector<fs::path>(argv + 3, argv + argc - 1), argv[argc - 1]);
    std::cerr << "usage: skin-art generate TABLE OUTPUT_DIR [POSTFIX]\n"
                 "       skin-art assemble SOURCE_RESOURCES GENERATED_DIR... RESOURCES_ROOT\n";
    return 2;
}
