// brush-thumbs: the brush picker's pictures, made at build time by drawing every catalogue brush
// with the stroke engine on its sample stroke.
//
//   brush-thumbs RESOURCES_SOURCE SKIN_ART OUT_DIR
//
// RESOURCES_SOURCE is the repository's resources/ folder (the sample strokes), SKIN_ART the folder
// tools/skin-art draws into (the pattern tiles and roller frames the brushes paint with); the tool
// assembles the two into a private resources root under OUT_DIR and points the engine at it.
// Written, at scale 2: each brush's display image (55 x 55 points, rollers 127 x 55) under the
// name the catalogue gives it, and each roller's list icon (147 x 147 points, the sample square)
// under its icon name, as OUT_DIR/classic.bundle/brush/list/<folder>/<name>@2x.png; then
// OUT_DIR/manifest.tsv listing them (written last: the build's stamp). Rollers placing at random
// draw from a fixed seed, so the same sources make the same files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ResourceAssembly.h"
#include "catalogue/SPXCamBrush.h"
#include "decorations/brush/SPXBrushPictureMaker.h"
#include "decorations/brush/SPXCamBrushSection.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;
using platform::graphics::Image;

namespace {

constexpr float kScale = 2;
constexpr int kRollerTab = 4;

int fail(const std::string& message) {
    std::fprintf(stderr, "brush-thumbs: %s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

// "classic.bundle/brush/list/a/a_01.png" -> "classic.bundle/brush/list/a/a_01@2x.png".
std::string doubleResolutionName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name + "@2x" : name.substr(0, dot) + "@2x" + name.substr(dot);
}

void writePNG(const Image& image, const fs::path& out, const std::string& name, std::vector<std::string>& written) {
    const std::string relative = doubleResolutionName(name);
    auto data = platform::graphics::imagePNGRepresentation(image);
    if (!data) fail("cannot encode " + relative);
    std::error_code ec;
    fs::create_directories((out / relative).parent_path(), ec);
    std::ofstream file(out / relative, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    if (!file) fail("cannot write " + (out / relative).string());
    written.push_back(relative);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: brush-thumbs RESOURCES_SOURCE SKIN_ART OUT_DIR\n");
        return 2;
    }
    const fs::path source = argv[1], skinArt = argv[2], out = argv[3];
    std::error_code ec;
    fs::create_directories(out, ec);
    fs::remove(out / "manifest.tsv", ec);
    fs::remove_all(out / "classic.bundle", ec);

    const fs::path root = out / "resources";
    std::string error;
    if (!skinart::assembleResources(source, std::vector<fs::path>{skinArt}, root, nullptr, &error))
        fail("cannot assemble the resources: " + error);
    setenv("SNAPORA_RESOURCES", root.c_str(), 1);
    // The settings store gets a home of its own so nothing of a user's is read or written.
    const fs::path home = out / "home";
    fs::create_directories(home, ec);
    setenv("SNAPORA_HOME", home.c_str(), 1);

    std::vector<std::string> written;
    std::set<std::string> done;
    const auto& tabs = SPXPostBrushList::sharedInstance()->categories();
    for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
        const bool rollers = static_cast<int>(tab) == kRollerTab;
        for (const auto& section : tabs[tab]) {
            for (const auto& brush : section->brushList()) {
                const std::string id = std::to_string(brush->brushID());
                if (!done.insert(brush->displayImageName()).second) fail("brush " + id + " repeats a picture name");
                const platform::graphics::Size size = rollers ? platform::graphics::Size(127, 55) : platform::graphics::Size(55, 55);
                auto picture = SPXBrushPictureMaker::pictureOfBrush(brush->brushID(), size, kScale);
                if (!picture) fail("brush " + id + " gave no picture");
                writePNG(*picture, out, brush->displayImageName(), written);
                if (!rollers) continue;
                auto icon = SPXBrushPictureMaker::rollerIconOfBrush(brush->brushID(), 147, kScale);
                if (!icon) fail("roller " + id + " gave no icon");
                writePNG(*icon, out, brush->iconImageName(), written);
            }
        }
    }
    fs::remove_all(home, ec);
    fs::remove_all(root, ec);

    std::ofstream manifest(out / "manifest.tsv", std::ios::trunc);
    for (const auto& file : written) manifest << file << "\n";
    if (!manifest) fail("cannot write the manifest");
    manifest.close();
    std::printf("brush-thumbs: %zu pictures in %s\n", written.size(), (out / "classic.bundle").c_str());
    std::fflush(nullptr);
    std::_Exit(0);
}
