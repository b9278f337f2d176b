// The home screen's first render and the home design preview's refresh, each beside a reference
// that composes the same images directly with Cairo (through the platform's bitmap context):
// - BM_HomeFirstRender: a new home screen built, skinned (theme model, darkness test), laid out
//   and drawn at 640 x 1136 pixels;
// - BM_HomeFirstRenderNewTexts: the same with the kept pictures of outlined text emptied first;
// - BM_HomeDesignPreviewRefresh: the miniature home screen restyled as the home design screen
//   does after every change (background, new theme model, darkness test, texts) and drawn;
// - BM_ComposeHomeReference: the background colour, six tile backgrounds and icons, five labels
//   (filled only) and three small buttons, from images prepared beforehand, drawn into one context;
// - BM_ComposeHomeReferenceOutlined: the same with the labels as home draws them, filled and then
//   stroked with the outlined label's default outline, glyph outlines laid out and drawn directly
//   on every render (nothing kept between renders): the reference of a render that strokes its
//   labels for the first time.
// The ratios against the references are printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "BenchFolder.h"
#include "foundation/SPXLocalizedString.h"
#include "home/SPXHomeThemeModel.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSampleHomeView.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextPictureCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"

namespace {

namespace fs = std::filesystem;
using platform::graphics::Color;
using platform::graphics::Rect;

std::map<std::string, double> gSecondsPerIteration;

void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 1);
    static snapora::bench::BenchFolder home("snapora-home-bench");
    setenv("SNAPORA_HOME", home.path.c_str(), 1);
    SPXSkinManager::changeSkin(0);
}

// Times the loop by hand too, so the ratios can be printed.
template <class Body>
void timed(benchmark::State& state, const std::string& name, Body body) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) gSecondsPerIteration[name] = seconds / static_cast<double>(state.iterations());
}

std::shared_ptr<platform::graphics::Image> draw(const std::shared_ptr<platform::ui::View>& view) {
    platform::ui::Screenshot::Options options;
    options.size = platform::graphics::Size{320, 568};
    options.scale = 2;
    return platform::ui::Screenshot::imageOfLayer(*view->layer(), options);
}

void BM_HomeFirstRender(benchmark::State& state) {
    timed(state, "home", [] {
        auto home = std::make_shared<SPXHomeViewController>();
        auto view = home->view();
        home->reloadHomeSkin();
        view->layoutIfNeeded();
        benchmark::DoNotOptimize(draw(view));
    });
}

// The same with no outlined text drawn before: the first home a process shows strokes every
// label, later ones lay over the pictures kept from it. Shown beside the goal, not part of it.
void BM_HomeFirstRenderNewTexts(benchmark::State& state) {
    timed(state, "home-new-texts", [] {
        platform::graphics::TextPictureCache::shared().removeAll();
        auto home = std::make_shared<SPXHomeViewController>();
        auto view = home->view();
        home->reloadHomeSkin();
        view->layoutIfNeeded();
        benchmark::DoNotOptimize(draw(view));
    });
}

// A frame of home's own animations (the album tile, the shop sparkle): the tree is built and drawn
// once, then each frame changes one view's opacity, as an animation step does, and draws all.
void BM_HomeAnimationFrame(benchmark::State& state) {
    prepare();
    auto home = std::make_shared<SPXHomeViewController>();
    auto view = home->view();
    home->reloadHomeSkin();
    view->layoutIfNeeded();
    draw(view);
    auto animated = view->subviews().empty() ? view : view->subviews().back();
    bool dim = false;
    timed(state, "frame", [&] {
        dim = !dim;
        animated->setAlpha(dim ? 0.9f : 1.0f);
        benchmark::DoNotOptimize(draw(view));
    });
}

void BM_HomeDesignPreviewRefresh(benchmark::State& state) {
    prepare();
    auto preview = std::make_shared<SPXSkinSampleHomeView>(Rect{0, 0, 320, 568});
    preview->initView();
    timed(state, "preview", [&] {
        preview->setBackgroundImage(nullptr);
        auto model = SPXHomeThemeModel::homeThemeModel();
        preview->updateViewsWithHomeSkinModel(model);
        model->updateMenuTextColorAndSubMenuWithBackgroundIsDark(
            SPXSkinSettingViewController::isViewDark(preview->backgroundImageView()));
        preview->updateTextAndSubMenuWithHomeSkinModel(model);
        benchmark::DoNotOptimize(draw(preview));
    });
}

// The home's layers drawn straight into one context. outlined: the labels filled and stroked as
// home's outlined labels are, each drawn from its glyph outlines (no kept pictures).
void composeHomeReference(benchmark::State& state, const std::string& name, bool outlined) {
    prepare();
    auto model = SPXHomeThemeModel::homeThemeModel();
    model->updateMenuTextColorAndSubMenuWithBackgroundIsDark(false);
    const Color background = SPXSkinManager::colorFromColorKey(30).value_or(Color::whiteColor());
    const auto shop = SPXHomeThemeModel::defaultShopButton();
    const std::shared_ptr<platform::graphics::Image> icons[] = {shop, nullptr, model->albumButtonNormal,
                                                                model->cameraButtonNormal, model->paintButtonNormal,
                                                                model->collageButtonNormal};
    const std::string labels[] = {SPXLocalizedString("Home Shop"), "", SPXLocalizedString("Home Album"),
                                  SPXLocalizedString("Home Camera"), SPXLocalizedString("Home Draw"),
                                  SPXLocalizedString("home_collage")};
    platform::graphics::TextAttributes text;
    text.font = model->textFont;
    text.foregroundColor = model->textColor;
    text.alignment = platform::graphics::TextAlignment::Center;
    const Color outlineColor = platform::ui::OutlinedLabel::defaultOutlineColor();
    const float outlineWidth = platform::ui::OutlinedLabel::kDefaultOutlineWidth;
    auto drawLabel = [&](platform::graphics::BitmapContext& context, const std::string& label, const Rect& rect) {
        if (!outlined) {
            platform::graphics::StringDrawing::drawWithRect(context, label, rect,
                                                            platform::graphics::kStringDrawingUsesLineFragmentOrigin, text);
            return;
        }
        const auto shape = platform::graphics::StringDrawing::outline(
            label, rect, platform::graphics::kStringDrawingUsesLineFragmentOrigin, text);
        for (const auto& piece : shape.pieces) {
            context.saveGState();
            context.setFillColor(piece.color);
            context.fillPath(piece.path, platform::graphics::FillRule::NonZero);
            platform::graphics::Path edge = piece.path;
            edge.setLineWidth(outlineWidth);
            edge.setLineJoinStyle(platform::graphics::LineJoin::Round);
            context.setStrokeColor(outlineColor);
            context.strokePath(edge);
            context.restoreGState();
        }
    };
    timed(state, name, [&] {
        platform::graphics::ImageContextScope scope({320, 568}, true, 2);
        auto& context = *scope.context();
        context.setFillColor(background);
        context.fillRect({0, 0, 320, 568});
        for (int i = 0; i < 6; ++i) {
            const float x = 50 + 120.0f * static_cast<float>(i % 2), y = 97 + 125.0f * static_cast<float>(i / 2);
            if (i == 1) continue;
            model->cameraButtonBackgroundNormal->drawInRect(context, {x, y, 100, 100});
            if (icons[i]) icons[i]->drawInRect(context, {x + 15, y + 15, 70, 70});
            drawLabel(context, labels[i], {x, y + 97, 100, 20});
        }
        for (const auto& [image, frame] : {std::pair{model->directCameraButtonNormal, Rect{15, 32, 30, 30}},
                                           std::pair{model->styleSettingButtonNormal, Rect{229, 530, 30, 30}},
                                           std::pair{model->settingsButtonNormal, Rect{280, 530, 30, 30}}})
            if (image) image->drawInRect(context, frame);
        benchmark::DoNotOptimize(scope.image());
    });
}

void BM_ComposeHomeReference(benchmark::State& state) { composeHomeReference(state, "reference", false); }

void BM_ComposeHomeReferenceOutlined(benchmark::State& state) {
    composeHomeReference(state, "reference-outlined", true);
}

// goal: the largest ratio to the direct composition that counts as met (0: no goal).
void printRatio(const char* what, const std::string& key, double goal = 0,
                const std::string& referenceKey = "reference") {
    const auto value = gSecondsPerIteration.find(key), reference = gSecondsPerIteration.find(referenceKey);
    if (value == gSecondsPerIteration.end() || reference == gSecondsPerIteration.end()) {
        std::printf("Home %s: no ratio (a side did not run)\n", what);
        return;
    }
    const double ratio = value->second / reference->second;
    std::printf("Home %s: %.2f ms against %.2f ms (direct composition%s), ratio %.2f", what, value->second * 1000,
                reference->second * 1000, referenceKey == "reference" ? "" : ", labels outlined", ratio);
    if (goal > 0) std::printf("; goal within %.0fx: %s", goal, ratio <= goal ? "met" : "not met");
    std::printf("\n");
}

}  // namespace

BENCHMARK(BM_ComposeHomeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeHomeReferenceOutlined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeFirstRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeFirstRenderNewTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeDesignPreviewRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeAnimationFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("first render", "home", 2);
    printRatio("first render with no text drawn before", "home-new-texts");
    printRatio("first render with no text drawn before", "home-new-texts", 2, "reference-outlined");
    printRatio("design preview refresh", "preview", 2);
    printRatio("animation frame", "frame");
    benchmark::Shutdown();
    return 0;
}
