// Tour stage "filters": the 55 looks on the coffee photo, each tile made by id through the
// engine's still run and labelled, as one contact sheet; then the live chain of look 46 "Beam"
// with a pattern, a circle focus, vignette 3 and the 3:4 capture mask on the synthetic camera in
// a preview view. Figures: each look's mean difference from the unlooked tile, the lines the
// engine logged about missing or damaged resources, the live frame rate.
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "StageLogWatch.h"
#include "Tour.h"
#include "TourSupport.h"
#include "filters/FilterFioro.h"
#include "filters/FilterFioroFactory.h"
#include "gpu/RastelStillCamera.h"
#include "gpu/RastelView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngCodec.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Layer.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Rect;

namespace {

// The width, the columns and the label height are fixed, giving a sheet 8 * 160 = 1280 pixels
// wide. The tile height is missing here because contactSheet derives it from the photo's
// proportions.
constexpr int kTileWidth = 160;
constexpr int kColumns = 8;
constexpr int kLabelHeight = 18;

// The engine's lines about resources, collected while the stage runs.
class ResourceLog {
public:
    // Lines still reach the tour's watch, which is the log's hook again afterwards.
    ResourceLog() {
        // The sink captures this object, so it may stay installed only while the object lives; the
        // destructor takes it out. The watch gets each line before the lock and before the name
        // test, so it sees lines of other subjects too, while lines_ keeps only those that mention
        // FilterFioro.
        platform::foundation::setLogSinkForTesting([this](std::string_view line) {
            if (auto* watch = StageLogWatch::current()) watch->take(line);
            std::lock_guard lock(mutex_);
            if (line.find("FilterFioro") != std::string_view::npos) lines_.emplace_back(line);
        });
    }
    // With no watch to reinstall, the sink is cleared instead, as leaving it would let the next
    // log line call into a destroyed object.
    ~ResourceLog() {
        if (auto* watch = StageLogWatch::current()) watch->reinstall();
        else platform::foundation::setLogSinkForTesting(nullptr);
    }
    // Hands out a copy made under the lock, so the caller can walk it while further lines are
    // still being added.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Averages the absolute byte difference over three of the four bytes of a pixel, leaving out the
// fourth. For a 2 by 1 picture where a single byte differs by 12, the result is 12 / (2 * 1 * 3) =
// 2. Pictures of unequal size give 255, the largest value possible, so they count as different and
// no row is read past its end.
double meanDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Each bitmap is stepped by its own row length, since two pictures of the same width may
        // be padded differently.
        const std::uint8_t* p = a.data() + a.bytesPerRow() * y;
        const std::uint8_t* q = b.data() + b.bytesPerRow() * y;
        for (int x = 0; x < a.width() * 4; ++x) {
            if (x % 4 != 3) sum += std::abs(p[x] - q[x]);
        }
    }
    return sum / (a.width() * a.height() * 3.0);
}

// Returns true only when each of the 55 ids gave a tile. changedLooks is set to zero just before
// the loop, so an earlier failure leaves the caller's value as it was.
bool contactSheet(const fs::path& outDir, StageReport& report, int& changedLooks) {
    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    const auto size = coffee->size();
    // The fraction is cut off: a 1200 by 1600 photo gives 160 * 1600 / 1200 = 213.3, hence tiles
    // 213 pixels high.
    const int tileHeight = static_cast<int>(kTileWidth * size.height / size.width);
    auto small = platform::graphics::BitmapContext::createImageContext({kTileWidth, static_cast<float>(tileHeight)}, true, 1);
    coffee->drawInRect(*small, Rect(0, 0, kTileWidth, static_cast<float>(tileHeight)));
    auto tileSource = Image::imageWithCGImage(small->makeImage());

    auto engine = std::make_shared<FilterFioro>();
    _tFiterFioroParam param;
    param.performanceDeviceType = 2;
    // The baseline comes from the same engine call and the same small picture as the looks, with
    // an id outside the loop's 0 to 54. Whatever the run itself does to the pixels is then on both
    // sides of the comparison.
    auto unlooked = engine->applyBaseFioroFilterToImage_filterType_filerParam(tileSource, 119, param);
    if (!unlooked) {
        report.message = "the unlooked tile could not be made";
        return false;
    }
    // Rounds up so that a part-filled row still gets its space: (55 + 7) / 8 = 7 rows, the last
    // holding 7 tiles.
    const int rows = (55 + kColumns - 1) / kColumns;
    const int cellHeight = tileHeight + kLabelHeight;
    auto sheet = platform::graphics::BitmapContext::createImageContext(
        {static_cast<float>(kTileWidth * kColumns), static_cast<float>(cellHeight * rows)}, true, 1);
    sheet->setFillColor(platform::graphics::Color::white(0.12f));
    sheet->fillRect(Rect(0, 0, kTileWidth * kColumns, static_cast<float>(cellHeight * rows)));
    platform::graphics::TextAttributes label;
    label.font = platform::graphics::Font::systemFontOfSize(11);
    label.foregroundColor = platform::graphics::Color::white(0.95f);
    label.alignment = platform::graphics::TextAlignment::Center;

    platform::foundation::Dictionary differences;
    int tiles = 0;
    changedLooks = 0;
    for (int id = 0; id <= 54; ++id) {
        // param is reused for every look, so the pattern has to be set each time round; otherwise
        // a look without patterns would inherit the 1 of the look before it.
        param.patternId = FilterFioroGetFilterRandomCount(id) > 0 ? 1 : 0;
        auto tile = engine->applyBaseFioroFilterToImage_filterType_filerParam(tileSource, id, param);
        // A look that fails leaves its cell in the background colour and keeps the tile count
        // under 55, which makes the function return false after the sheet has been written.
        if (!tile) continue;
        ++tiles;
        const double difference = meanDifference(*tile->CGImage(), *unlooked->CGImage());
        differences[std::to_string(id) + " " + FilterFioroLookName(id)] = difference;
        // Look 0 gets a tile and a figure but is not counted here, so the highest possible count
        // is 54, the number stageFilters asks for.
        if (id != 0 && difference >= 1.0) ++changedLooks;
        // The id alone fixes the cell, so a skipped look does not shift the others. Id 46 lands in
        // column 46 % 8 = 6, at x = 960, and in row 46 / 8 = 5.
        const float x = static_cast<float>((id % kColumns) * kTileWidth);
        const float y = static_cast<float>((id / kColumns) * cellHeight);
        tile->drawInRect(*sheet, Rect(x, y, kTileWidth, static_cast<float>(tileHeight)));
        platform::graphics::StringDrawing::drawWithRect(*sheet, std::to_string(id) + " " + FilterFioroLookName(id),
                                                        Rect(x, y + tileHeight + 2, kTileWidth, kLabelHeight - 2), 0, label);
    }
    auto png = platform::graphics::PngCodec::encode(*sheet->makeImage());
    if (!png) {
        report.message = "the contact sheet could not be encoded";
        return false;
    }
    writeBytes(outDir / "filters-contact-sheet.png", *png);
    report.screenshots.push_back("filters-contact-sheet.png");
    report.figures["tiles"] = static_cast<std::int64_t>(tiles);
    report.figures["looksChangingThePicture"] = static_cast<std::int64_t>(changedLooks);
    report.figures["meanDifferenceFromUnlooked"] = differences;
    return tiles == 55;
}

bool liveChain(const fs::path& outDir, StageReport& report) {
    auto camera = openPortraitBackCamera(report);
    if (!camera) return false;
    auto view = RastelMake<RastelView>(Rect(0, 0, 240, 320));
    view->setFillMode(kRastelFillModeFill);

    _tFiterFioroParam param;
    param.performanceDeviceType = 2;
    param.frameBufferSize = {480, 640};
    param.screenPixelSize = {480, 640};
    param.patternSize = {480, 640};
    param.patternId = 9;
    param.viewMode = 1;
    param.outFocusType = 0;
    param.outFocusCenter = {0.5f, 0.45f};
    param.outFocusRadius = 0.15f;
    param.outFocusPower = 0.7f;
    param.vignetteType = 3;
    param.vignettingPower = 1.0f;
    // 3:4 inside a 9:16 picture: the capture frame is the middle three quarters of the height.
    param.vignetteRect = {0, 0.125f, 1, 0.75f};
    auto engine = std::make_shared<FilterFioro>();
    engine->updateMaskColor(platform::graphics::Color::rgb(17 / 255.0f, 19 / 255.0f, 18 / 255.0f, 0.8f));
    // The engine reports the finished chain through a completion block; the promise turns that
    // into a wait, so the camera is not started before the chain has its source and its view.
    std::promise<void> built;
    // Shared with the chain's last filter: a frame already on its way when the camera stops may
    // finish after this function has returned.
    struct Count {
        std::mutex mutex;
        long frames = 0;
    };
    const auto count = std::make_shared<Count>();
    engine->setFioroFilter_filerParam_completion(46, &param, [&](const auto& start, const auto& end) {
        camera->addTarget(std::dynamic_pointer_cast<RastelInput>(start));
        end->addTarget(view);
        end->setFrameProcessingCompletionBlock([count](const std::shared_ptr<RastelOutput>&, platform::gl::MediaTime) {
            std::lock_guard lock(count->mutex);
            ++count->frames;
        });
        // Set last, so that whoever wakes from the wait finds both ends linked and the frame
        // counter in place.
        built.set_value();
    });
    if (built.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        report.message = "the live chain was not built";
        return false;
    }
    auto frameCount = [&] {
        std::lock_guard lock(count->mutex);
        return count->frames;
    };
    // Time runs from before the camera is started, so its start-up is part of the measured seconds
    // and lowers the frame rate.
    const auto start = std::chrono::steady_clock::now();
    camera->startCameraCapture();
    const bool flowed = waitFor([&] { return frameCount() >= 30; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The counter follows the chain's last filter, not the view. The layer may get its picture
    // later, and both the check and the screenshot below need it.
    waitFor([&] { return view->layer()->contents() != nullptr; });
    camera->stopCameraCapture();
    report.figures["liveFrames"] = static_cast<std::int64_t>(frameCount());
    report.figures["liveFramesPerSecond"] = seconds > 0 ? frameCount() / seconds : 0.0;
    if (!flowed || !view->layer()->contents()) {
        report.message = "live frames did not reach the preview";
        engine->releaseFioroFilter();
        return false;
    }
    if (!writeLayerScreenshot(*view->layer(), outDir, "filters-live.png", "live screenshot", report)) {
        engine->releaseFioroFilter();
        return false;
    }
    // The camera lets go of the chain's first filter before the engine releases the chain, so no
    // target is left behind on it.
    camera->removeAllTargets();
    engine->releaseFioroFilter();
    return true;
}

}  // namespace

bool stageFilters(const fs::path& outDir, StageReport& report) {
    if (!openGLAvailable(report)) return false;
    // Created before either part runs and read after both, so the lines of the sheet and of the
    // live chain end up in one list.
    ResourceLog log;
    int changed = 0;
    const bool sheet = contactSheet(outDir, report, changed);
    // The live part is skipped when the sheet failed, which also keeps the sheet's message from
    // being overwritten.
    const bool live = sheet && liveChain(outDir, report);
    const auto lines = log.lines();
    platform::foundation::Array missing;
    for (const auto& line : lines) missing.push_back(line);
    report.figures["missingResourceLines"] = missing;
    if (sheet && changed < 54) report.message = "only " + std::to_string(changed) + " looks change the picture";
    // Comes second on purpose of precedence: with 50 looks changed and 2 lines logged, the message
    // that remains is "2 missing-resource lines".
    if (sheet && !lines.empty()) report.message = std::to_string(lines.size()) + " missing-resource lines";
    return sheet && live && changed == 54 && lines.empty();
}

}  // namespace snapora::tour
