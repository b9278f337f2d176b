// The square for the photo-sharing application: a 4000 x 3000 photo fitted into its 4000 x
// 4000 square on a coloured background with a watermark in the corner, as Send composes it,
// beside Cairo alone drawing the same square (background fill, the photo scaled into its place,
// the watermark at 0.85 over a soft shadow) in the same run. Also one keystroke of the messenger
// friends search over 5,000 names beside ICU alone folding case and accents of every name and
// searching the folded text. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageContext.h"
#include "share/SPXShareImageCropViewController.h"
#include "share/SPXVomoFriendListContainer.h"

using namespace platform::graphics;
namespace fs = std::filesystem;

namespace {

// Mean seconds per iteration, keyed by the name a benchmark passes to record and read back by main
// after the run. A name that was filtered out has no entry, so operator[] in main yields 0 for it.
std::map<std::string, double> gSeconds;
// Side of the square in layout units. The 4000-pixel output is 4000 / 320 = 12.5 times larger.
constexpr float kScreen = 320;

// Paints 16 horizontal bands from blue towards red. At a height of 3000 a band is 187.5 high but
// is drawn 188.5 high, so the next one covers its fractional lower edge and no seam shows between
// them.
std::shared_ptr<Image> gradientPhoto(float width, float height) {
    ImageContextScope scope({width, height}, true, 1);
    auto context = scope.context();
    for (int band = 0; band < 16; ++band) {
        context->setFillColor(Color::rgb(band / 16.0f, 0.4f, 1 - band / 16.0f));
        context->fillRect({0, height * band / 16, width, height / 16 + 1});
    }
    return scope.image();
}

// The Cairo reference divides by this 120 x 60 size as literals, so a change here must be repeated
// there.
std::shared_ptr<Image> logo() {
    ImageContextScope scope({120, 60}, false, 1);
    scope.context()->setFillColor(Color::rgb(1, 1, 1));
    scope.context()->fillRect({10, 10, 100, 40});
    return scope.image();
}

// The scene shared by both square benchmarks. The photo is 320 x 240 centred at (160, 160), which
// leaves strips of 40 above and below. The reference repeats the background colour and the offset
// of 40 by hand, so the two must be edited together.
SPXShareImageCropViewController::Composition composition() {
    SPXShareImageCropViewController::Composition made;
    made.photo = gradientPhoto(4000, 3000);
    made.background = Color::rgb(0.2f, 0.6f, 0.8f);
    made.squareSide = kScreen;
    made.photoCenter = Point(kScreen / 2, kScreen / 2);
    made.photoFitSize = Size(kScreen, kScreen * 3 / 4);
    made.photoScale = 1;
    made.logo = logo();
    // Needs made.logo to be set already, because the frame is worked out from its size.
    made.logoFrame = SPXShareImageCropViewController::watermarkFrame(kScreen, made.logo->size());
    return made;
}

// With no iterations nothing is stored, which avoids a division by zero and leaves the name absent
// for main.
void record(const char* name, benchmark::State& state, double seconds) {
    if (state.iterations() > 0) gSeconds[name] = seconds / double(state.iterations());
}

// Cairo's surface of an image's pixels (read only).
cairo_surface_t* surfaceOf(const Image& image) {
    const auto& bitmap = *image.CGImage();
    // Cairo borrows these pixels without copying them, so the image must outlive the surface. The
    // const_cast only satisfies the signature: the surfaces made here serve as sources and masks.
    return cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_ARGB32, bitmap.width(),
                                               bitmap.height(), static_cast<int>(bitmap.bytesPerRow()));
}

void BM_SquareCairoReference(benchmark::State& state) {
    const auto made = composition();
    cairo_surface_t* photo = surfaceOf(*made.photo);
    cairo_surface_t* mark = surfaceOf(*made.logo);
    double total = 0;
    for (auto _ : state) {
        // The clock covers creating the square, drawing and flushing. Destroying the surface falls
        // outside it, so the printed ratio can differ slightly from one taken from the library's
        // own table.
        const auto t = std::chrono::steady_clock::now();
        cairo_surface_t* square = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4000, 4000);
        cairo_t* cr = cairo_create(square);
        const double k = 4000.0 / kScreen;
        cairo_scale(cr, k, k);
        cairo_set_source_rgb(cr, 0.2, 0.6, 0.8);
        cairo_paint(cr);
        cairo_save(cr);
        // 320 / 8 = 40 units down, which is 500 output pixels: the strip above the photo.
        cairo_translate(cr, 0, kScreen / 8);
        // Cancels the outer scale: 12.5 x 0.08 = 1, so the 4000 x 3000 photo lands pixel for
        // pixel.
        cairo_scale(cr, kScreen / 4000.0, kScreen / 4000.0);
        cairo_set_source_surface(cr, photo, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, made.logoFrame.origin.x, made.logoFrame.origin.y);
        // Maps the logo's own 120 x 60 pixels onto its frame, so the offsets below are in logo
        // pixels.
        cairo_scale(cr, made.logoFrame.size.width / 120.0, made.logoFrame.size.height / 60.0);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        // The logo's alpha serves as the mask for half-transparent black, shifted by half a logo
        // pixel. It has to come before the logo, which is then painted over it.
        cairo_mask_surface(cr, mark, 0.5, 0.5);
        cairo_set_source_surface(cr, mark, 0, 0);
        cairo_paint_with_alpha(cr, 0.85);
        cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_flush(square);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(square));
        cairo_surface_destroy(square);
    }
    // Released while made still holds the images whose pixels these surfaces borrow.
    cairo_surface_destroy(photo);
    cairo_surface_destroy(mark);
    record("square reference", state, total);
}

void BM_SquareCompose(benchmark::State& state) {
    // Built once outside the loop, so painting the photo and logo does not count towards the
    // composition.
    const auto made = composition();
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto square = SPXShareImageCropViewController::compose(made);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        if (!square) state.SkipWithError("no square");
        benchmark::DoNotOptimize(square);
    }
    record("square", state, total);
}

// 5,000 names, a third of them with accents.
std::vector<std::string> friendNames() {
    // The literal for the eleventh stem is split because a hex escape takes as many hex digits as
    // follow, and the next letter, e, is one.
    const char* stems[] = {"Ana", "\xC3\x81ngel", "Beatriz", "C\xC3\xA9sar", "Chlo\xC3\xA9", "H\xC3\xA9l\xC3\xA8ne",
                           "J\xC3\xB6rg", "Lukas", "Ma\xC3\xAblle", "Noah", "Ren\xC3\xA9" "e", "Zo\xC3\xAB"};
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back(std::string(stems[i % 12]) + " Family" + std::to_string(i));
    return names;
}

// After folding it matches the stems Ana and Ángel, so the reference finds 417 + 417 = 834 of the
// 5,000 names.
constexpr const char* kKeystroke = "an";

void BM_FriendsSearchReference(benchmark::State& state) {
    const auto names = friendNames();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // Decomposes a letter into base and combining marks, drops the marks, then folds case: "Ángel
    // Family1" becomes "angel family1". The loop goes by UTF-16 unit, and surrogate halves are
    // kept in order, so characters outside the basic plane stay whole.
    const auto fold = [&](const std::string& text) {
        icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(text), status);
        icu::UnicodeString bare;
        for (int32_t i = 0; i < decomposed.length(); ++i) {
            if (u_charType(decomposed.charAt(i)) != U_NON_SPACING_MARK) bare.append(decomposed.charAt(i));
        }
        return bare.foldCase();
    };
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        const icu::UnicodeString key = fold(kKeystroke);
        std::size_t found = 0;
        // indexOf gives -1 for no match, so the comparison adds 1 or 0.
        for (const auto& name : names) found += fold(name).indexOf(key) >= 0;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        benchmark::DoNotOptimize(found);
    }
    record("search reference", state, total);
}

void BM_FriendsSearch(benchmark::State& state) {
    platform::foundation::Array items;
    for (const auto& name : friendNames()) {
        items.push_back(platform::foundation::Value(platform::foundation::Dictionary{
            {"name", platform::foundation::Value(name)}, {"mid", platform::foundation::Value(name)}}));
    }
    SPXVomoFriendListContainer container(platform::foundation::Value(platform::foundation::Dictionary{
        {"friends", platform::foundation::Value(platform::foundation::Dictionary{{"items", platform::foundation::Value(items)}})}}));
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        container.generateSearchedFriendsListWithKeywork(kKeystroke);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        // The keyword is known to match, so an empty result means the search did not work and its
        // time is worthless.
        if (!container.searchedFriendsList || container.searchedFriendsList->empty()) state.SkipWithError("nothing found");
    }
    record("search", state, total);
}

}  // namespace

BENCHMARK(BM_FriendsSearchReference)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FriendsSearch)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SquareCairoReference)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SquareCompose)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    fs::path home;
    // A home set by the caller is kept and home stays empty, so the clean-up at the end removes
    // just a folder created here.
    if (!std::getenv("SNAPORA_HOME")) {
        std::string pattern = (fs::temp_directory_path() / "snapora-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
        if (!mkdtemp(pattern.data())) return 2;
        home = pattern;
        setenv("SNAPORA_HOME", pattern.c_str(), 1);
    }
    // The final 0 lets a value already in the environment win.
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Guards the division when the reference did not run.
    if (gSeconds["square reference"] > 0)
        std::printf("share square / reference: %.3f\n", gSeconds["square"] / gSeconds["square reference"]);
    if (gSeconds["search reference"] > 0)
        std::printf("friends search / reference: %.3f (%.2f ms a keystroke)\n",
                    gSeconds["search"] / gSeconds["search reference"], gSeconds["search"] * 1000);
    if (!home.empty()) {
        // With an error code the removal does not throw, and a failed clean-up leaves the exit
        // status at 0.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    return 0;
}
