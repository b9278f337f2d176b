// The shape crop's OK on a 4000 x 3000 photo (a heart widened to a 4000 x 3000 box and turned 30
// degrees, the edited image 1000 x 1000, so the cut is halved twice and resized by 0.816), and
// the border step's Done on a 1000 x 800-point cut-out with a pattern border of preview width 18;
// each beside a plain reference of the same steps in the same run: OpenCV (box cut with
// transparent fill, warpAffine into the square with INTER_CUBIC, crop, halvings and the last
// resize with INTER_AREA, alpha from an antialiased fillPoly of the flattened outline) and Cairo
// (the outline stroked with the same tiles, the inner half cleared, the cut-out drawn, the opaque
// bounds scanned; the tile is made once, outside the timing, while Done makes its own). The two
// ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>

#include <opencv2/imgproc.hpp>

#include "BenchThreads.h"
#include "crop/SPXBorderViewController.h"
#include "crop/SPXCropCanvas.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "crop/SPXShapeManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/IndexPath.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXCustomSelectionTableView.h"

using namespace platform::graphics;
namespace fs = std::filesystem;

namespace {

// Mean seconds per iteration, stored by record() under "ok", "ok reference", "border" and "border
// reference", and read in main() once the benchmarks have run. A key that was not recorded reads
// as 0 there, which is why main() tests the reference before dividing by it.
std::map<std::string, double> gSeconds;
// In radians, about 0.524, as the placement takes it; the OpenCV reference turns it back into
// degrees.
constexpr double kAngle = 30 * std::numbers::pi / 180;

// The picture comes from fixed arithmetic, so runs and references work on the same pixels. The
// remainders spread the ellipses: i = 31 gives hue 0.47, x 61 and y 7, after x and y have passed
// 4000 and 3000 and wrapped.
std::shared_ptr<Image> makePhoto() {
    auto ctx = BitmapContext::create(4000, 3000);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {1500, 3000}, 3);
    for (int i = 0; i < 40; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 1));
        ctx->fillEllipseInRect(Rect(float(i * 131 % 4000), float(i * 97 % 3000), 400, 300));
    }
    return Image::imageWithCGImage(ctx->makeImage(), 1);
}

// Built on the first call and kept until the program ends, so the OpenCV and Cairo code may point
// straight into its pixels.
const std::shared_ptr<Image>& photo() {
    static const auto made = makePhoto();
    return made;
}

// The shape crop screen on the photo with the widened heart turned 30 degrees.
std::shared_ptr<SPXImageShapeCropViewController> screen() {
    // One screen serves both crop benchmarks, so the app and the reference read the same
    // placement. Both call screen() before their loops, which keeps the set-up out of the timing.
    static const auto made = [] {
        auto s = SPXImageShapeCropViewController::create();
        s->setOriginalImage(photo());
        s->setEditImageSize(Size(1000, 1000));
        s->view();
        // This row and the shape name in the OpenCV reference must mean the same outline, or the
        // ratio compares different work.
        const auto heart = platform::ui::IndexPath::indexPathForRow_inSection(8, 0);
        s->tableView()->selectRowAtIndexPath_animated_scrollPosition(heart, false,
                                                                   platform::ui::TableViewScrollPosition::None);
        // The handler is called directly, so the choice takes effect without relying on the table
        // to report a selection made by code.
        s->tableView_didSelectRowAtIndexPath(*s->tableView(), heart);
        SPXCropPlacement placement;
        // The current state is read first so that the fields not set below keep the canvas's own
        // values. The transform is composed from the same scale and rotation, so the two
        // descriptions of the placement agree.
        s->cropCanvas()->saveCropHelperState(placement);
        placement.scaleX = 4.0f / 3;
        placement.scaleY = 1;
        placement.rotation = float(kAngle);
        placement.transform = platform::ui::Transform3D::composing2D(placement.scaleX, 1, 1, placement.rotation, 0, 0, 0);
        s->cropCanvas()->restoreCropHelperState(placement);
        return s;
    }();
    return made;
}

// The outline as polygons: curves cut into 24 straight pieces each.
std::vector<std::vector<Point>> flatten(const Path& path) {
    // Returns one polygon per MoveTo. The closing edge is implied, not stored: cairo_close_path
    // and fillPoly add it themselves.
    std::vector<std::vector<Point>> polygons;
    Point current, start;
    for (const auto& e : path.elements()) {
        using T = PathElement::Type;
        switch (e.type) {
            case T::MoveTo:
                polygons.push_back({e.points[0]});
                current = start = e.points[0];
                break;
            case T::LineTo:
                if (polygons.empty()) polygons.push_back({current});
                polygons.back().push_back(e.points[0]);
                current = e.points[0];
                break;
            case T::QuadCurveTo:
            case T::CurveTo: {
                if (polygons.empty()) polygons.push_back({current});
                const bool quad = e.type == T::QuadCurveTo;
                // A quadratic curve has its control point in points[0] and its end in points[1]; a
                // cubic has two control points and its end in points[2].
                const Point p0 = current, end = quad ? e.points[1] : e.points[2];
                // k starts at 1 because p0 is already in the polygon, and k = 24 gives t = 1,
                // which lands on the end point. Halfway, at k = 12, a quadratic weighs its three
                // points 0.25, 0.5 and 0.25.
                for (int k = 1; k <= 24; ++k) {
                    const float t = k / 24.0f, u = 1 - t;
                    Point q;
                    if (quad) {
                        q = Point(u * u * p0.x + 2 * u * t * e.points[0].x + t * t * end.x,
                                  u * u * p0.y + 2 * u * t * e.points[0].y + t * t * end.y);
                    } else {
                        q = Point(u * u * u * p0.x + 3 * u * u * t * e.points[0].x + 3 * u * t * t * e.points[1].x +
                                      t * t * t * end.x,
                                  u * u * u * p0.y + 3 * u * u * t * e.points[0].y + 3 * u * t * t * e.points[1].y +
                                      t * t * t * end.y);
                    }
                    polygons.back().push_back(q);
                }
                current = end;
                break;
            }
            case T::Close:
                current = start;
                break;
        }
    }
    return polygons;
}

// Stores the mean, so 0.6 s over 3 iterations becomes 0.2. A repeated run replaces the earlier
// figure, and a run with no iterations stores nothing, which avoids a division by zero.
void record(const char* name, benchmark::State& state, double seconds) {
    if (state.iterations() > 0) gSeconds[name] = seconds / double(state.iterations());
}

void BM_ShapeCropOk(benchmark::State& state) {
    auto s = screen();
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto result = s->makeCutout();
        // The clock stops before the result is checked and freed, so this total leaves out the
        // freeing that the library's own loop time includes.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        if (!result) state.SkipWithError("no cut-out");
        benchmark::DoNotOptimize(result);
    }
    record("ok", state, total);
}

// The same steps with OpenCV: numbers from the same placement.
void BM_ShapeCropOpenCVReference(benchmark::State& state) {
    auto s = screen();
    const auto& bitmap = *photo()->CGImage();
    // The Mat is only a header over the photo's bytes, with no copy. The const_cast holds because
    // source is only read from.
    cv::Mat source(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<std::uint8_t*>(bitmap.data()), bitmap.bytesPerRow());
    // Photo pixels per canvas point: a fitted height of 300 points gives r = 10.
    const double r = 3000.0 / s->fitImageFrame().size.height;
    // The margins around the photo, in photo pixels, taking it as centred on the canvas. With r =
    // 10 and a canvas 500 points high, yo is (5000 - 3000) / 2 = 1000, so a box starting at y =
    // 100 points starts at photo row 0.
    const double yo = (r * s->canvasSize().height - 3000) / 2, xo = (r * s->canvasSize().width - 4000) / 2;
    const Rect box = s->cropCanvas()->cropHelper()->frame();
    // The box around the turned shape may start at negative pixels and reach past the photo. A
    // 4000 x 3000 box turned 30 degrees needs about 4964 x 4598, so its left edge lies near -482
    // when centred.
    const cv::Rect boxPixels(int(std::floor(box.origin.x * r - xo)), int(std::floor(box.origin.y * r - yo)),
                             int(std::ceil(box.size.width * r)), int(std::ceil(box.size.height * r)));
    const Size unrotated = s->cropCanvas()->cropBounds().size;
    const int U = int(std::lround(unrotated.width * r)), V = int(std::lround(unrotated.height * r));
    // The square must hold both the turned box and the upright one, so that the U x V cut from its
    // middle stays inside it.
    const int L = std::max({boxPixels.width, boxPixels.height, U, V});
    // The heart flattened once, in the 320 square.
    std::vector<cv::Point2f> outline;
    // The points of all contours go into one list, which fillPoly closes as a single polygon; this
    // suits an outline with one contour.
    for (const auto& poly : flatten(*SPXShapeManager::sharedInstance()->shape("camera_crop_shape09_01")))
        for (const auto& p : poly) outline.emplace_back(p.x, p.y);
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        cv::Mat c1(boxPixels.height, boxPixels.width, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        // Only the overlap with the photo can be copied. It goes to its own offset in the box, for
        // example x = 482 when the box starts at -482, and the rest of c1 stays transparent.
        const cv::Rect inside = boxPixels & cv::Rect(0, 0, source.cols, source.rows);
        source(inside).copyTo(c1(cv::Rect(inside.x - boxPixels.x, inside.y - boxPixels.y, inside.width, inside.height)));
        // OpenCV takes degrees here, and a positive angle turns counter-clockwise. The turn is
        // about the box's centre, and the two additions below move that centre to the middle of
        // the square: a box 4598 high in a 4964 square shifts down by 183.
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(boxPixels.width / 2.0f, boxPixels.height / 2.0f),
                                               kAngle * 180 / std::numbers::pi, 1.0);
        turn.at<double>(0, 2) += (L - boxPixels.width) / 2.0;
        turn.at<double>(1, 2) += (L - boxPixels.height) / 2.0;
        cv::Mat c2;
        cv::warpAffine(c1, c2, turn, cv::Size(L, L), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
        // A view into c2, not a copy, so the cut itself costs almost nothing.
        cv::Mat c3 = c2(cv::Rect((L - U) / 2, (L - V) / 2, U, V));
        // The limit comes out as 1e6, the area of the 1000 x 1000 edited image, since 640 x 816 is
        // only 522240.
        double f = SPXImageShapeCropViewController::areaLimitFactor(std::max(1e6, 640.0 * 816), Size(float(U), float(V)));
        cv::Mat scaled = c3;
        // Each halving doubles f, so the final size stays the same apart from rounding: 0.204
        // becomes 0.408, then 0.816, and the loop ends. Odd sides round up, so a side of 1 never
        // shrinks to 0.
        while (f < 0.5) {
            cv::Mat half;
            cv::resize(scaled, half, cv::Size((scaled.cols + 1) / 2, (scaled.rows + 1) / 2), 0, 0, cv::INTER_AREA);
            scaled = half;
            f *= 2;
        }
        cv::Mat last;
        cv::resize(scaled, last, cv::Size(int(std::ceil(scaled.cols * f)), int(std::ceil(scaled.rows * f))), 0, 0,
                   cv::INTER_AREA);
        cv::Mat alpha(last.rows, last.cols, CV_8UC1, cv::Scalar(0));
        std::vector<cv::Point> points;
        points.reserve(outline.size());
        // Points go from the 320 square to result pixels in sixteenths, matching the 4 fractional
        // bits given to fillPoly. With 816 columns, x = 160 becomes 408 pixels, stored as 6528.
        for (const auto& p : outline)
            points.emplace_back(int(std::lround(p.x * last.cols / 320 * 16)), int(std::lround(p.y * last.rows / 320 * 16)));
        cv::fillPoly(alpha, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255), cv::LINE_AA, 4);
        std::vector<cv::Mat> channels;
        cv::split(last, channels);
        // The 1/255 factor keeps the product in range: 255 with 255 stays 255, and 128 with 128
        // gives 64.
        cv::multiply(channels[3], alpha, channels[3], 1.0 / 255);
        cv::merge(channels, last);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        benchmark::DoNotOptimize(last.data);
    }
    record("ok reference", state, total);
}

// A 1000 x 800-point cut-out (a heart of the photo) and its border step on the first pattern.
std::shared_ptr<SPXBorderViewController> borderStep() {
    static const auto made = [] {
        Path outline = *SPXShapeManager::sharedInstance()->shape("camera_crop_shape09_01");
        // Scales a copy, leaving the shape manager's outline as it was. The factors are 3.125 and
        // 2.5, so (160, 160) moves to (500, 400).
        outline.applyTransform(AffineTransform::makeScale(1000.0f / 320, 800.0f / 320));
        auto ctx = BitmapContext::createImageContext(Size(1000, 800), false, 1);
        ctx->addPath(outline);
        // The clip has to come before the drawing, so that pixels outside the heart stay
        // transparent.
        ctx->clip();
        photo()->drawInRect(*ctx, Rect(0, 0, 1000, 800));
        auto step = SPXBorderViewController::create(Image::imageWithCGImage(ctx->makeImage(), 1), outline);
        step->view();
        // Row 4 must match the index given to patternImageName() in the Cairo reference, or the
        // two sides stroke different tiles.
        const auto wood = platform::ui::IndexPath::indexPathForRow_inSection(4, 0);
        step->tableView()->selectRowAtIndexPath_animated_scrollPosition(wood, false,
                                                                      platform::ui::TableViewScrollPosition::None);
        step->tableView_didSelectRowAtIndexPath(*step->tableView(), wood);
        return step;
    }();
    return made;
}

void BM_BorderDone(benchmark::State& state) {
    auto step = borderStep();
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto stamp = step->renderStampImage();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        if (!stamp) state.SkipWithError("no stamp");
        benchmark::DoNotOptimize(stamp);
    }
    record("border", state, total);
}

// Plain Cairo: the same canvas, outline, tiles and clear, then the opaque bounds.
void BM_BorderCairoReference(benchmark::State& state) {
    auto step = borderStep();
    const Size canvas = step->stampCanvasSize();
    // The preview width in stamp units: a stamp scale of 0.3 gives L = 60.
    const float L = 18 / step->stampScale();
    // The shift given to both the outline and the cut-out, so they stay aligned. With L = 60 it is
    // 180; the stroke reaches 30 beyond the outline, which leaves 150 to spare at the left and
    // top.
    const float a = (L + 300) / 2;
    Path outline = *SPXShapeManager::sharedInstance()->shape("camera_crop_shape09_01");
    outline.applyTransform(AffineTransform::makeScale(1000.0f / 320, 800.0f / 320));
    // The cut-out and the pattern tile, as Cairo surfaces.
    auto cutBitmap = [] {
        Path o = *SPXShapeManager::sharedInstance()->shape("camera_crop_shape09_01");
        o.applyTransform(AffineTransform::makeScale(1000.0f / 320, 800.0f / 320));
        auto ctx = BitmapContext::createImageContext(Size(1000, 800), false, 1);
        ctx->addPath(o);
        ctx->clip();
        photo()->drawInRect(*ctx, Rect(0, 0, 1000, 800));
        return ctx->makeImage();
    }();
    // The same tiles as the step: the first pattern at full size, drawn as the step draws it.
    auto pattern = SPXSkinManager::classicImageWithName(SPXBorderViewController::patternImageName(4));
    // Returning here skips record(), so main() prints no border ratio.
    if (!pattern) {
        state.SkipWithError("no pattern image");
        return;
    }
    const Size full(std::round(pattern->size().width / step->stampScale()),
                    std::round(pattern->size().height / step->stampScale()));
    auto tileImage = SPXBorderViewController::patternTile_size_reverse(
        pattern, Size(full.width * pattern->scale() / 2, full.height * pattern->scale() / 2), false);
    const auto& tileBitmap = *tileImage->CGImage();
    // Cairo does not copy these pixels. tileImage, and cutBitmap for the surface below, must
    // outlive the surfaces made over them.
    cairo_surface_t* tileSurface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(tileBitmap.data()), CAIRO_FORMAT_ARGB32, tileBitmap.width(), tileBitmap.height(),
        int(tileBitmap.bytesPerRow()));
    cairo_pattern_t* tiles = cairo_pattern_create_for_surface(tileSurface);
    cairo_pattern_set_extend(tiles, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t tileScale;
    // A pattern matrix maps drawing units to tile pixels, not the reverse: at an image scale of 2,
    // one unit steps over two pixels, so the tile is drawn at half its pixel size.
    cairo_matrix_init_scale(&tileScale, tileImage->scale(), tileImage->scale());
    cairo_pattern_set_matrix(tiles, &tileScale);
    cairo_surface_t* cut = cairo_image_surface_create_for_data(const_cast<unsigned char*>(cutBitmap->data()),
                                                               CAIRO_FORMAT_ARGB32, cutBitmap->width(),
                                                               cutBitmap->height(), int(cutBitmap->bytesPerRow()));
    const auto polygons = flatten(outline);
    double total = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(canvas.width)), int(std::ceil(canvas.height)));
        cairo_t* cr = cairo_create(surface);
        // The path is traced again for the fill because cairo_stroke() clears it.
        auto trace = [&] {
            cairo_new_path(cr);
            for (const auto& poly : polygons) {
                bool first = true;
                for (const auto& p : poly) {
                    if (first) cairo_move_to(cr, p.x + a, p.y + a);
                    else cairo_line_to(cr, p.x + a, p.y + a);
                    first = false;
                }
                cairo_close_path(cr);
            }
        };
        cairo_set_source(cr, tiles);
        cairo_set_line_width(cr, L);
        trace();
        cairo_stroke(cr);
        // The stroke lies half inside the outline. Clearing that half keeps the tiles from showing
        // through translucent parts of the cut-out, and OVER must be set again before painting, or
        // the cut-out would be cleared instead of drawn.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        trace();
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, cut, a, a);
        cairo_paint(cr);
        // Cairo must finish pending drawing before the pixels are read directly.
        cairo_surface_flush(surface);
        // The opaque bounds.
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The bounds start inverted so that the first hit sets all four; an empty canvas leaves
        // maxX at -1, below minX.
        int minX = w, minY = h, maxX = -1, maxY = -1;
        for (int y = 0; y < h; ++y) {
            // The stride is in bytes, so it is added before the cast to 32-bit pixels. Alpha is
            // the top byte, and a value of 1 already counts as a hit.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x)
                if (row[x] >> 24) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        }
        benchmark::DoNotOptimize(minX + minY + maxX + maxY);
        // Freeing the canvas falls inside this timing, as making it does.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    // The surfaces go while tileImage and cutBitmap still hold their pixels.
    cairo_surface_destroy(cut);
    cairo_pattern_destroy(tiles);
    cairo_surface_destroy(tileSurface);
    record("border reference", state, total);
}

}  // namespace

// The fixed count of 3 replaces the library's own search for an iteration count, so these slow
// steps do not run longer than needed.
BENCHMARK(BM_ShapeCropOpenCVReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShapeCropOk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BorderCairoReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BorderDone)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    fs::path home;
    // The environment is set before the benchmarks build any screen. A home given by the caller is
    // used as it is and never deleted, because `home` then stays empty.
    if (!std::getenv("SNAPORA_HOME")) {
        std::string pattern = (fs::temp_directory_path() / "snapora-bench-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X's in the string itself, so `pattern` holds
        // the real folder afterwards.
        if (!mkdtemp(pattern.data())) return 2;
        home = pattern;
        setenv("SNAPORA_HOME", pattern.c_str(), 1);
    }
    // The last argument 0 keeps a resource path that is already set.
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Below 1 the app is faster than the reference: 0.2 s against 0.4 s prints 0.500.
    if (gSeconds["ok reference"] > 0) std::printf("shape crop OK / reference: %.3f\n", gSeconds["ok"] / gSeconds["ok reference"]);
    if (gSeconds["border reference"] > 0)
        std::printf("border Done / reference: %.3f\n", gSeconds["border"] / gSeconds["border reference"]);
    if (!home.empty()) {
        // With an error code, remove_all() reports a failure without throwing, so leftover files
        // do not change the exit status.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    return 0;
}
