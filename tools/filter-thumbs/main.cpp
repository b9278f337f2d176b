// filter-thumbs: the camera's look thumbnails, made at build time by running every look of the
// filter engine on one photo.
//
//   filter-thumbs FILTER_RESOURCES SOURCE_IMAGE OUT_DIR
//
// FILTER_RESOURCES is a folder holding the engine's bundles (FilterFioro.bundle and
// ObfuscateImages.bundle, as tools/filter-resources makes them); SOURCE_IMAGE is cut to a centred
// square of 130 x 130 pixels (a 65-point thumbnail at scale 2); each of the 55 looks runs on it at
// full strength, patterned looks with their first pattern, no vignette, no out-focus. Written:
// OUT_DIR/classic.bundle/live_filter_thumb/filter_thumb_<name key in lower case>.png, and
// OUT_DIR/manifest.tsv listing them (written last: the build's stamp). The engine needs a GL
// context (Mesa's EGL, surfaceless): without one the tool fails, it has no fallback.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filters/FilterFioro.h"
#include "filters/FilterFioroParam.h"
#include "filters/SPXFilterManager.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;
using platform::graphics::Image;

namespace {

constexpr int kSide = 130;           // pixels: 65 points at scale 2
constexpr int kPassThroughId = 119;  // the engine's look that changes nothing

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The centred square of the image, scaled to kSide.
std::shared_ptr<Image> squareThumbnailSource(const Image& image) {
    auto bitmap = image.uprightBitmap();
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) return nullptr;
    const float w = static_cast<float>(bitmap->width()), h = static_cast<float>(bitmap->height());
    const float side = std::min(w, h);
    auto context = platform::graphics::BitmapContext::createImageContext({kSide, kSide}, true, 1);
    context->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
    // An image context runs y down: the Quartz draw would put the photo upside down.
    context->translateCTM(0, kSide);
    context->scaleCTM(1, -1);
    context->drawImage(platform::graphics::Rect(0, 0, kSide, kSide), *bitmap,
                       platform::graphics::Rect((w - side) / 2, (h - side) / 2, side, side));
    return Image::imageWithCGImage(context->makeImage(), 1);
}

bool writePNG(const Image& image, const fs::path& file) {
    auto data = platform::graphics::imagePNGRepresentation(image);
    if (!data) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    return static_cast<bool>(out);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "filter-thumbs: %s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: filter-thumbs FILTER_RESOURCES SOURCE_IMAGE OUT_DIR\n");
        return 2;
    }
    const fs::path resources = argv[1], source = argv[2], out = argv[3];
    // The engine finds its bundles through the resources root; the settings store gets a home of
    // its own so nothing of a user's is read or written.
    setenv("SNAPORA_RESOURCES", resources.c_str(), 1);
    const fs::path home = out / "home";
    std::error_code ec;
    fs::create_directories(home, ec);
    setenv("SNAPORA_HOME", home.c_str(), 1);
    if (auto reason = platform::gl::GLContext::unavailableReason()) fail("no GL context: " + *reason);

    auto photo = Image::imageWithContentsOfFile(source.string());
    if (!photo) fail("cannot read " + source.string());
    auto square = squareThumbnailSource(*photo);
    if (!square) fail("cannot scale " + source.string());

    const fs::path folder = out / "classic.bundle" / "live_filter_thumb";
    fs::create_directories(folder, ec);
    if (ec) fail("cannot make " + folder.string() + ": " + ec.message());
    fs::remove(out / "manifest.tsv", ec);

    auto engine = std::make_shared<FilterFioro>();
    std::vector<std::string> written;
    for (int id = 0; id < SPXFilterManager::kBuiltInFilterCount; ++id) {
        const std::string key = lower(SPXFilterManager::filterNameWithFilterType(id));
        if (key.empty()) fail("look " + std::to_string(id) + " has no name");
        _tFiterFioroParam param;
        param.patternId = SPXFilterManager::getFilterPatternCount(id) > 0 ? 0 : -1;
        param.vignetteType = -1;
        param.filterPower = 100;
        auto result = engine->applyBaseFioroFilterToImage_filterType_filerParam(square, id == 0 ? kPassThroughId : id, param);
        if (!result) fail("look " + std::to_string(id) + " (" + key + ") gave no image");
        const std::string name = "filter_thumb_" + key + ".png";
        if (!writePNG(*result, folder / name)) fail("cannot write " + (folder / name).string());
        written.push_back("classic.bundle/live_filter_thumb/" + name);
    }
    fs::remove_all(home, ec);

    std::ofstream manifest(out / "manifest.tsv", std::ios::trunc);
    for (const auto& file : written) manifest << file << "\n";
    if (!manifest) fail("cannot write the manifest");
    manifest.close();
    std::printf("filter-thumbs: %zu thumbnails in %s\n", written.size(), folder.c_str());
    // The GL thread is detached: leave without static destruction (as the tests do).
    std::fflush(nullptr);
    std::_Exit(0);
}
