// The frame list's pack table against the stamp picker's pack table, in the same run, each with
// 40 automatic packs of 12 items in one category and every thumbnail already in the decoration
// preloader's pool (as after the catalogue's preload) at the size it is shown at (98 x 130 pixels
// for a frame, 130 x 130 for a stamp: neither side pays a scaling the other does not). Both sides
// must show their thumbnails: a run whose screen shows none stops (a stamp is named by "id", and
// a nameless one leaves its row empty).
// - tab switch: the table re-reads its packs, reloads and the screen (320 x 568 at scale 2) is
//   drawn once;
// - scroll step: the table moves 95 points further down (back to the top at the end) and is drawn.
// The ratios frame / stamp are printed at the end (goal: within 1.25x; the scroll step also
// under 16 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "BenchFolder.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "decorations/SPXGeneralStampTableView.h"
#include "frames/SPXGeneralFrameTableView.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQURLImage.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "skin/SPXSkinManager.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPacks = 40;
constexpr int kItems = 12;
// The category slot of SIMPLE among the frames and of KIRAKIRA among the stamps.
constexpr unsigned kSlot = 3;

std::map<std::string, double> gSecondsPerIteration;

// itemKey: the member that names an item ("name" for a frame, "id" for a stamp).
std::string packs(const char* kind, const char* item, const char* list, const char* itemKey) {
    std::string json;
    for (int p = 0; p < kPacks; ++p) {
        json += std::string(p ? "," : "") + R"({"sectionId":)" + std::to_string(1000 + p) + R"(,"name":")" + kind + " " +
                std::to_string(p) + R"(","downloadType":"AUTO",")" + list + R"(":[)";
        for (int i = 0; i < kItems; ++i)
            json += std::string(i ? "," : "") + R"({")" + itemKey + R"(":")" + item + std::to_string(p) + "_" +
                    std::to_string(i) + R"("})";
        json += "]}";
    }
    return json;
}

constexpr std::uint32_t kThumbnailColor = 0xFF3080C0;

void pool(const std::optional<platform::foundation::URL>& url, int width, int height) {
    if (!url) return;
    auto image = std::make_shared<TQURLImage>(*url, std::nullopt);
    image->setImage(platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(width, height, kThumbnailColor)));
    SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(image, url->absoluteString());
}

void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 1);
    static snapora::bench::BenchFolder home("snapora-framelist-bench");
    setenv("SNAPORA_HOME", home.path.c_str(), 1);
    SPXSkinManager::changeSkin(0);
    auto store = SPXPostDecoList::sharedObject();
    auto frames = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SIMPLE","sectionSummaries":[)" + packs("Frames", "fr", "frames", "name") + "]}]}");
    auto stamps = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"KIRAKIRA","sectionSummaries":[)" + packs("Stamps", "st", "stamps", "id") + "]}]}");
    if (!frames || !stamps) std::abort();
    store->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*frames), false);
    store->setStampDataV2_preload(std::make_shared<SPXCamStampListV2>(*stamps), false);
    for (const auto& pack : store->frameCategoryWithCategoryIndex(kSlot)->sectionList)
        for (const auto& frame : store->frameListV4WithSection(*pack)) pool(frame->combineVerticalSmallURL(), 98, 130);
    for (const auto& pack : store->stampCategoryWithCategoryIndex(kSlot)->sectionList)
        for (const auto& stamp : store->stampListV2WithSection(*pack)) pool(stamp->thumbnailURL(), 130, 130);
}

template <class Body>
void timed(benchmark::State& state, const std::string& name, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) gSecondsPerIteration[name] = seconds / static_cast<double>(state.iterations());
}

std::shared_ptr<platform::graphics::Image> draw(platform::ui::View& view) {
    platform::ui::Screenshot::Options options;
    options.size = platform::graphics::Size{320, 568};
    options.scale = 2;
    return platform::ui::Screenshot::imageOfLayer(*view.layer(), options);
}

// The pixels showing a pooled thumbnail: a side whose rows show no thumbnail measures empty rows.
long thumbnailPixels(const platform::graphics::Image& image) {
    const auto& bitmap = image.CGImage();
    long count = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) count += bitmap->pixelAt(x, y) == kThumbnailColor;
    if (count == 0) {
        std::fprintf(stderr, "FrameListBench: a table drew no thumbnail\n");
        std::abort();
    }
    return count;
}

// A 320 x 568 screen holding the table under a 44-point tab menu.
template <class Table>
std::shared_ptr<platform::ui::View> screenWith(const std::shared_ptr<Table>& table) {
    auto screen = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, 320, 568});
    screen->addSubview(table);
    return screen;
}

template <class Table>
void tabSwitch(benchmark::State& state, const std::string& name, const std::shared_ptr<Table>& table) {
    auto screen = screenWith(table);
    timed(state, name, [&] {
        table->setIsTableUpdate(true);
        table->reloadData();
        screen->layoutIfNeeded();
        benchmark::DoNotOptimize(draw(*screen));
    });
    state.counters["packs"] = static_cast<double>(table->numberOfSections());
    state.counters["cells"] = static_cast<double>(table->visibleCells().size());
    state.counters["thumbnail px"] = static_cast<double>(thumbnailPixels(*draw(*screen)));
}

template <class Table>
void scrollStep(benchmark::State& state, const std::string& name, const std::shared_ptr<Table>& table) {
    auto screen = screenWith(table);
    table->reloadData();
    screen->layoutIfNeeded();
    draw(*screen);
    timed(state, name, [&] {
        auto offset = table->contentOffset();
        const float bottom = table->contentSize().height - table->bounds().size.height;
        offset.y = offset.y + 95 > bottom ? 0 : offset.y + 95;
        table->setContentOffset(offset);
        screen->layoutIfNeeded();
        benchmark::DoNotOptimize(draw(*screen));
    });
}

const platform::graphics::Rect kTableFrame{0, 44, 320, 524};

void BM_FrameList_TabSwitch(benchmark::State& state) {
    prepare();
    tabSwitch(state, "frame tab", SPXGeneralFrameTableView::create(kTableFrame, kSlot));
}
void BM_StampList_TabSwitch(benchmark::State& state) {
    prepare();
    tabSwitch(state, "stamp tab", SPXGeneralStampTableView::create(kTableFrame, kSlot));
}
void BM_FrameList_ScrollStep(benchmark::State& state) {
    prepare();
    scrollStep(state, "frame scroll", SPXGeneralFrameTableView::create(kTableFrame, kSlot));
}
void BM_StampList_ScrollStep(benchmark::State& state) {
    prepare();
    scrollStep(state, "stamp scroll", SPXGeneralStampTableView::create(kTableFrame, kSlot));
}

void printRatio(const char* what, const std::string& frame, const std::string& stamp, double limitMs) {
    const auto f = gSecondsPerIteration.find(frame);
    const auto s = gSecondsPerIteration.find(stamp);
    if (f == gSecondsPerIteration.end() || s == gSecondsPerIteration.end() || s->second <= 0) return;
    const double ratio = f->second / s->second;
    std::printf("FrameList %s: %.2f ms against %.2f ms (stamp picker), ratio %.2f; goal within 1.25x: %s", what,
                f->second * 1000, s->second * 1000, ratio, ratio <= 1.25 ? "met" : "not met");
    if (limitMs > 0) std::printf("; under %.0f ms: %s", limitMs, f->second * 1000 < limitMs ? "met" : "not met");
    std::printf("\n");
}

}  // namespace

BENCHMARK(BM_StampList_TabSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameList_TabSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampList_ScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameList_ScrollStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("tab switch", "frame tab", "stamp tab", 0);
    printRatio("scroll step", "frame scroll", "stamp scroll", 16);
    benchmark::Shutdown();
    return 0;
}
