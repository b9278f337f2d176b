// Building or re-skinning a screen applies about a hundred skin requests: tinted button and icon
// images (some of two layers), background colours and fonts. The manager keeps no image cache of
// its own, so every request loads, tints, composes and resizes anew. Measured: one pass of 100
// requests on a typical screen's views right after a skin change (the skin alternates).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;

// An 88-pixel (44-point) icon shape: a ring, transparent around it.
void writeIcon(const fs::path& path) {
    const int n = 88;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(n) * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dx = x - n / 2, dy = y - n / 2, d = dx * dx + dy * dy;
            if (d < 40 * 40 && d > 25 * 25) pixels[static_cast<std::size_t>(y) * n + x] = 0xFF336699u;
        }
    auto bitmap = Bitmap::createWithPixels(n, n, Bitmap::Format::ARGB32, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                           static_cast<std::size_t>(n) * 4);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
}

void prepareResources() {
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path root = fs::temp_directory_path() / ("snapora-skin-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "skin.bundle");
    const fs::path palettes = fs::path(SNAPORA_BENCH_RESOURCES) / "skin.bundle" / "skin_palettes.json";
    if (fs::exists(palettes)) fs::copy_file(palettes, root / "skin.bundle" / "skin_palettes.json", fs::copy_options::overwrite_existing);
    for (const char* name : {"icon_skin_flat@2x.png", "bg_skin_flat@2x.png", "btn_layer00_skin_flat@2x.png",
                             "btn_layer01_skin_flat@2x.png"})
        writeIcon(root / "skin.bundle" / name);
    setenv("SNAPORA_RESOURCES", root.c_str(), 1);
    if (!std::getenv("SNAPORA_HOME")) setenv("SNAPORA_HOME", (root / "home").c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
}

void BM_ApplyScreenBindingsAfterSkinChange(benchmark::State& state) {
    prepareResources();
    std::vector<std::shared_ptr<platform::ui::Button>> buttons;
    std::vector<std::shared_ptr<platform::ui::Label>> labels;
    std::vector<std::shared_ptr<platform::ui::ImageView>> icons;
    std::vector<std::shared_ptr<platform::ui::View>> panels;
    for (int i = 0; i < 20; ++i) buttons.push_back(platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom));
    for (int i = 0; i < 20; ++i) labels.push_back(std::make_shared<platform::ui::Label>());
    for (int i = 0; i < 10; ++i) icons.push_back(std::make_shared<platform::ui::ImageView>());
    for (int i = 0; i < 10; ++i) panels.push_back(std::make_shared<platform::ui::View>());
    std::uint32_t skin = 0;
    for (auto _ : state) {
        skin = skin == 0 ? 3 : 0;
        SPXSkinManager::changeSkin(skin);
        // 100 requests: 40 button images (10 of them layered), 10 icons, 20 fonts, 30 colours.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (i < 5) {
                auto layered = [] {
                    return SPXSkinModel::skinModelWithImageName("btn")->layerModels(std::vector<SPXSkinModelPtr>{
                        SPXSkinModel::skinModelWithColorKey(57)->alpha(0.6f), SPXSkinModel::skinModelWithColorKey(30)});
                };
                UIViewSkin::applySkin(buttons[i], layered()->state(0));
                UIViewSkin::applySkin(buttons[i], layered()->alpha(0.5f)->state(1));
            } else {
                UIViewSkin::applySkin(buttons[i], SPXSkinModel::skinModelWithImageName("icon")->color(10)->state(0));
                UIViewSkin::applySkin(buttons[i], SPXSkinModel::skinModelWithImageName("bg")->color(20)->state(1)->destination(1));
            }
        }
        for (auto& icon : icons) UIViewSkin::applySkin(icon, SPXSkinModel::skinModelWithImageName("icon")->color(40));
        for (auto& label : labels) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(1)->color(57));
        for (auto& label : labels) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithColorKey(50));
        for (auto& panel : panels) UIViewSkin::applySkin(panel, SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f));
        benchmark::DoNotOptimize(buttons.front()->imageForState(0));
    }
    // A run that found no artwork would measure nothing but failed lookups.
    if (!buttons.front()->imageForState(0) || !buttons.back()->backgroundImageForState(1))
        state.SkipWithError("the skin images were not found");
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ApplyScreenBindingsAfterSkinChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
