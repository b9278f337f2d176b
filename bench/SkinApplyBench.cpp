// Building or re-skinning a screen applies about a hundred skin requests: tinted button and icon
// images (some of two layers), background colours and fonts. The manager keeps no image cache of
// its own, so every request loads, tints, composes and resizes anew. Measured, right after a skin
// change (the skin alternates):
// - BM_ApplyCommonBindingsAfterSkinChange: a typical screen restyled through the common bindings
//   (navigation bar, title, back/close/done buttons, table and category backgrounds, category
//   tabs, section headers with hairlines, fold icons and menus, pin sliders, a bottom popup, an
//   alert panel and a tooltip): 100 looks;
// - BM_ApplyScreenBindingsAfterSkinChange, the reference: 100 bare requests of the same kinds
//   applied directly, so the ratio shows what the bindings add (image composition of squares
//   and bars, hairline reuse, pin images).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchFolder.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

namespace {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;

// An 88-pixel (44-point) icon shape: a ring, transparent around it.
void writeIcon(const fs::path& path) {
    const int n = 88;
    // Zero is a fully transparent pixel, so what the loop does not paint stays clear.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(n) * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Squared distance from the centre (44, 44), compared with squared radii to avoid a
            // root. Pixel (74, 44) gives 900, between 625 and 1600, and is painted; (84, 44) gives
            // exactly 1600 and is not.
            const int dx = x - n / 2, dy = y - n / 2, d = dx * dx + dy * dy;
            // Alpha is full, so the value is the same whether or not colours are premultiplied.
            if (d < 40 * 40 && d > 25 * 25) pixels[static_cast<std::size_t>(y) * n + x] = 0xFF336699u;
        }
    auto bitmap = Bitmap::createWithPixels(n, n, Bitmap::Format::ARGB32, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                           static_cast<std::size_t>(n) * 4);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
}

// Builds a throwaway skin bundle and points the process at it. Both benchmarks call it first, and
// the library may call a benchmark function several times while it settles the iteration count, so
// the flag makes repeated calls return at once.
void prepareResources() {
    static bool done = false;
    if (done) return;
    done = true;
    // Static, so the folder object and the path that root refers to last beyond this call, for as
    // long as the benchmarks read the artwork.
    static snapora::bench::BenchFolder folder("snapora-skin-bench");
    const fs::path& root = folder.path;
    fs::create_directories(root / "skin.bundle");
    const fs::path palettes = fs::path(SNAPORA_BENCH_RESOURCES) / "skin.bundle" / "skin_palettes.json";
    // A missing palette file is passed over here without an error.
    if (fs::exists(palettes)) fs::copy_file(palettes, root / "skin.bundle" / "skin_palettes.json", fs::copy_options::overwrite_existing);
    // Artwork behind the "icon", "bg" and "btn" requests of BM_ApplyScreenBindingsAfterSkinChange.
    // The btn image exists just as two layers, so it has to be composed.
    for (const char* name : {"icon_skin_flat@2x.png", "bg_skin_flat@2x.png", "btn_layer00_skin_flat@2x.png",
                             "btn_layer01_skin_flat@2x.png"})
        writeIcon(root / "skin.bundle" / name);
    // The artwork the common bindings of the measured screen ask for, under its plain names.
    for (const char* name : {"titlebar_icon_back", "end_close", "list_section_icon_fold", "list_section_more", "slider_bg_fill",
                             "filter_manual_icon_close", "filter_manual_bg03", "alert_bg", "alert_icon_check",
                             "list_new01", "tab_stamp", "tab_frame", "tab_brush", "tab_text"})
        writeIcon(root / "skin.bundle" / (std::string(name) + "@2x.png"));
    // Names that are requested as two layers: 8 names give 16 files, next to the 14 plain ones
    // above. A binding added to the measured screen needs its artwork in one of these lists.
    for (const char* name : {"filter_manual_thumb", "filter_manual_slider_pin", "filter_manual_slider_pin_01",
                             "filter_manual_slider_pin_02", "filter_manual_btn", "filter_manual_bg00", "filter_manual_bg01",
                             "smarttooltip_body"})
        for (const char* layer : {"_layer00@2x.png", "_layer01@2x.png"}) writeIcon(root / "skin.bundle" / (std::string(name) + layer));
    // Overwrites a value set by the caller, because the generated rings exist nowhere but in this
    // folder. The home below is filled in just when unset.
    setenv("SNAPORA_RESOURCES", root.c_str(), 1);
    if (!std::getenv("SNAPORA_HOME")) setenv("SNAPORA_HOME", (root / "home").c_str(), 1);
    // Has to follow the setenv calls, so that a bundle looked up after the reset sees the new
    // root.
    platform::foundation::Bundle::resetForTesting();
}

// The views are created once and restyled in the loop, so the time covers the skin change and the
// requests but not building the views.
void BM_ApplyScreenBindingsAfterSkinChange(benchmark::State& state) {
    prepareResources();
    std::vector<std::shared_ptr<platform::ui::Button>> buttons;
    std::vector<std::shared_ptr<platform::ui::Label>> labels;
    std::vector<std::shared_ptr<platform::ui::ImageView>> icons;
    std::vector<std::shared_ptr<platform::ui::View>> panels;
    // The view counts fix the total of 100: 20 buttons x 2 images, 10 icons, 20 label fonts, then
    // 20 label and 10 panel colours. Changing one means changing the figure given to
    // SetItemsProcessed.
    for (int i = 0; i < 20; ++i) buttons.push_back(platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom));
    for (int i = 0; i < 20; ++i) labels.push_back(std::make_shared<platform::ui::Label>());
    for (int i = 0; i < 10; ++i) icons.push_back(std::make_shared<platform::ui::ImageView>());
    for (int i = 0; i < 10; ++i) panels.push_back(std::make_shared<platform::ui::View>());
    std::uint32_t skin = 0;
    for (auto _ : state) {
        // Alternates 3, 0, 3, 0, starting with 3, so no iteration asks for the skin that the
        // previous one set.
        skin = skin == 0 ? 3 : 0;
        SPXSkinManager::changeSkin(skin);
        // 100 requests: 40 button images (10 of them layered), 10 icons, 20 fonts, 30 colours.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // The first 5 buttons take the layered image and the other 15 plain ones. The front
            // and back buttons are therefore one of either kind, which the check after the loop
            // relies on.
            if (i < 5) {
                // Builds a new model for each of the two requests, so the alpha and state set for
                // the second cannot reach the first.
                auto layered = [] {
                    return SPXSkinModel::skinModelWithImageName("btn")->layerModels(std::vector<SPXSkinModelPtr>{
                        SPXSkinModel::skinModelWithColorKey(57)->alpha(0.6f), SPXSkinModel::skinModelWithColorKey(30)});
                };
                UIViewSkin::applySkin(buttons[i], layered()->state(0));
                UIViewSkin::applySkin(buttons[i], layered()->alpha(0.5f)->state(1));
            } else {
                UIViewSkin::applySkin(buttons[i], SPXSkinModel::skinModelWithImageName("icon")->color(10)->state(0));
                // Destination 1 goes with the background image: the check after the loop reads
                // this request's result on the last button through backgroundImageForState(1).
                UIViewSkin::applySkin(buttons[i], SPXSkinModel::skinModelWithImageName("bg")->color(20)->state(1)->destination(1));
            }
        }
        for (auto& icon : icons) UIViewSkin::applySkin(icon, SPXSkinModel::skinModelWithImageName("icon")->color(40));
        for (auto& label : labels) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(1)->color(57));
        // The same labels again, as a separate request: they were given colour 57 along with the
        // font, and now take colour 50.
        for (auto& label : labels) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithColorKey(50));
        for (auto& panel : panels) UIViewSkin::applySkin(panel, SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f));
        benchmark::DoNotOptimize(buttons.front()->imageForState(0));
    }
    // A run that found no artwork would measure nothing but failed lookups.
    if (!buttons.front()->imageForState(0) || !buttons.back()->backgroundImageForState(1))
        state.SkipWithError("the skin images were not found");
    // Makes the items rate mean requests per second: an iteration of 4 ms would show as 25,000
    // items a second.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ApplyScreenBindingsAfterSkinChange)->Unit(benchmark::kMillisecond);

// Same scheme as the bare requests: views built once, the skin alternating between 3 and 0, and
// 100 items an iteration, so the two rates can be compared directly.
void BM_ApplyCommonBindingsAfterSkinChange(benchmark::State& state) {
    prepareResources();
    using platform::graphics::Rect;
    using platform::ui::Button;
    using platform::ui::ButtonType;
    // Frames matter here, since some bindings compose squares and bars.
    auto button = [](const Rect& frame) {
        auto made = Button::buttonWithType(ButtonType::Custom);
        made->setFrame(frame);
        return made;
    };
    auto bar = std::make_shared<platform::ui::NavigationBar>(Rect(0, 0, 320, 44));
    auto title = std::make_shared<platform::ui::Label>(Rect(60, 0, 200, 44));
    auto back = button(Rect(0, 0, 44, 44));
    auto close = button(Rect(276, 0, 44, 44));
    auto done = button(Rect(220, 0, 56, 44));
    auto table = std::make_shared<platform::ui::View>(Rect(0, 44, 320, 400));
    auto category = std::make_shared<platform::ui::View>(Rect(0, 44, 320, 40));
    const char* tabNames[] = {"tab_stamp", "tab_frame", "tab_brush", "tab_text"};
    std::vector<std::shared_ptr<Button>> tabs;
    // Four tabs of 80 fill the 320 width, at x = 0, 80, 160 and 240. The count must match
    // tabNames, which is indexed alongside.
    for (int i = 0; i < 4; ++i) tabs.push_back(button(Rect(80.0f * i, 44, 80, 40)));
    struct Section {
        std::shared_ptr<Button> header, menu;
        std::shared_ptr<platform::ui::Label> label;
        std::shared_ptr<platform::ui::ImageView> fold;
    };
    std::vector<Section> sections;
    // Headers 40 high at a pitch of 50, so the tops run from 84 to 334 with gaps of 10. Menus use
    // the same frame in each section.
    for (int i = 0; i < 6; ++i)
        sections.push_back({button(Rect(0, 84.0f + 50 * i, 320, 40)), button(Rect(276, 0, 44, 40)),
                            std::make_shared<platform::ui::Label>(), std::make_shared<platform::ui::ImageView>()});
    std::vector<std::shared_ptr<SPXPinSlider>> sliders = {SPXPinSlider::create(Rect(20, 0, 280, 30)),
                                                         SPXPinSlider::create(Rect(20, 40, 280, 30))};
    auto outsideLeft = button(Rect(10, 0, 80, 30));
    auto outsideRight = button(Rect(230, 0, 80, 30));
    auto popupClose = button(Rect(140, 0, 40, 30));
    auto popupTop = std::make_shared<platform::ui::ImageView>(Rect(0, 30, 320, 10));
    auto popupBody = std::make_shared<platform::ui::ImageView>(Rect(0, 40, 320, 100));
    auto sliderLabel = std::make_shared<platform::ui::Label>();
    auto alertBackground = std::make_shared<platform::ui::ImageView>(Rect(60, 200, 200, 100));
    auto alertIcon = std::make_shared<platform::ui::ImageView>();
    auto alertLabel = std::make_shared<platform::ui::Label>();
    auto tooltipBody = std::make_shared<platform::ui::ImageView>();
    auto tooltipText = std::make_shared<platform::ui::Label>();

    std::uint32_t skin = 0;
    // Number of subviews in the first header after it was first styled. Zero stands for not yet
    // recorded.
    std::size_t headerViews = 0;
    for (auto _ : state) {
        skin = skin == 0 ? 3 : 0;
        SPXSkinManager::changeSkin(skin);
        // 100 looks: navigation 11, table and tabs 14, sections 6 x 7, sliders 2 x 6, popup 16,
        // alert and tooltip 5.
        SPXSkinManager::setCommonNavigationTitleBar(bar);
        SPXSkinManager::setCommonNavigationTitleLabel(title);
        SPXSkinManager::setCommonNavigationButtonBack(back);
        SPXSkinManager::setCommonNavigationButtonCloseX(close);
        SPXSkinManager::setCommonNavigationStringButtonHighlight(done);
        SPXSkinManager::setCommonTableViewBackground(table);
        SPXSkinManager::setCommonTableViewCategoryBackground(category);
        // The tab image is chosen by name, so tabs[i] must stay in step with tabNames[i].
        for (std::size_t i = 0; i < tabs.size(); ++i)
            SPXSkinManager::setCommonTableViewCategoryButton_imageName(tabs[i], std::string(tabNames[i]));
        // The total of 100 counts looks, not calls: these four calls are reckoned as 7 looks a
        // section, and a whole pass makes 51 calls.
        for (const auto& section : sections) {
            SPXSkinManager::setCommonButtonSectionHeaderBackground(section.header);
            SPXSkinManager::setCommonSectionHeaderLabel(section.label);
            SPXSkinManager::setCommonSectionFoldIcon_isFolded(section.fold, false);
            SPXSkinManager::setCommonButtonSectionMenu(section.menu);
        }
        // Two calls a slider, reckoned as 6 looks: the track, and the thumb with its pin images.
        for (const auto& slider : sliders) {
            SPXSkinManager::setSliderTrackImage(slider);
            SPXSkinManager::setSliderThumbWithSlider(slider);
        }
        SPXSkinManager::setCommonBottomPopupOutsideButtonBackground(outsideLeft);
        SPXSkinManager::setCommonBottomPopupOutsideButtonBackground_alpha(outsideRight, 0.95f);
        // The close button is styled twice, for its background and then for its icon, and the two
        // calls count separately.
        SPXSkinManager::setCommonBottomPopupBGClose(popupClose);
        SPXSkinManager::setCommonBottomPopupBGCloseIcon(popupClose);
        SPXSkinManager::setCommonBottomPopupBGTop(popupTop);
        SPXSkinManager::setCommonBottomPopupBGBody(popupBody);
        SPXSkinManager::setCommonBottomPopupSliderLabel(sliderLabel);
        SPXSkinManager::setCommonAlertBG(alertBackground);
        SPXSkinManager::setCommonAlertIconCheck(alertIcon);
        SPXSkinManager::setCommonAlertLabel(alertLabel);
        SPXSkinManager::setCommonTooltipSmartBody(tooltipBody);
        SPXSkinManager::setCommonTooltipSmartText(tooltipText);
        benchmark::DoNotOptimize(back->imageForState(0));
        // Taken inside the loop because the header has to be styled once before there is something
        // to count.
        if (headerViews == 0) headerViews = sections.front().header->subviews().size();
    }
    // One image from each of three bindings stands for the artwork, so a run whose lookups failed
    // is reported as an error and not as a fast result.
    if (!back->imageForState(0) || !sliders.front()->thumbImageForState(0) || !tabs.front()->backgroundImageForState(4))
        state.SkipWithError("the skin images were not found");
    // Restyling must reuse the hairlines it added. If a pass added one view more, a header with 2
    // after the first pass would hold 11 after ten, and the run would be rejected.
    if (sections.front().header->subviews().size() != headerViews) state.SkipWithError("restyling added views");
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ApplyCommonBindingsAfterSkinChange)->Unit(benchmark::kMillisecond);

}  // namespace

// Outside the unnamed namespace because the macro defines main, which must be the program's global
// entry point.
BENCHMARK_MAIN();
