// Tour stage "stills": a 12-megapixel photo (4000 x 3000) through a look (exposure, a lookup
// look, vignette), read back and encoded as JPEG at quality 1.0, twice; the second is saved.
// The second still of the same size should map no new memory: the figures give milliseconds and
// minor page faults (getrusage) of the first and of the second still, and the saved file.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "Tour.h"
#include "TourSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "gpu/RastelVignetteFilter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/JpegCodec.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;

namespace {

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A photo-like picture: a gradient sky with hard-edged shapes over it.
std::shared_ptr<const Bitmap> photo(int width, int height) {
    using namespace platform::graphics;
    auto ctx = BitmapContext::create(width, height);
    if (!ctx) return nullptr;
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {width / 3.0f, static_cast<CGFloat>(height)}, 3);
    for (int i = 0; i < 60; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % width), static_cast<CGFloat>(i * 97 % height), 300, 200));
    }
    return ctx->makeImage();
}

// A warm look as a 512 x 512 lookup image: 8 x 8 tiles of 64 x 64, tile n for blue level n.
std::shared_ptr<const Bitmap> warmLook() {
    std::vector<std::uint8_t> bytes(512 * 512 * 4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int tile = (y / 64) * 8 + x / 64;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * 512 + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(255 * std::pow(tile / 63.0, 1.15)));
            p[1] = static_cast<std::uint8_t>(std::lround(255 * (0.04 + 0.96 * (y % 64) / 63.0)));
            p[2] = static_cast<std::uint8_t>(std::lround(255 * std::pow((x % 64) / 63.0, 0.85)));
            p[3] = 255;
        }
    }
    return Bitmap::create(512, 512, Bitmap::Format::ARGB32, std::move(bytes));
}

bool runStills(const fs::path& outDir, StageReport& report) {
    if (!openGLAvailable(report)) return false;
    auto still = photo(4000, 3000);
    if (!still) {
        report.message = "the photo could not be drawn";
        return false;
    }
    auto exposure = RastelMake<RastelExposureFilter>();
    exposure->setExposure(0.25f);
    auto lookup = RastelMake<RastelLookupFilter>();
    auto look = RastelPicture::initWithCGImage(warmLook());
    auto vignette = RastelMake<RastelVignetteFilter>();
    exposure->addTarget(lookup);
    look->addTarget(lookup);
    lookup->addTarget(vignette);

    std::shared_ptr<const Bitmap> last;
    const char* names[] = {"first", "second"};
    for (const char* name : names) {
        const long faults = minorPageFaults();
        const auto start = std::chrono::steady_clock::now();
        auto picture = RastelPicture::initWithCGImage(still);
        picture->addTarget(exposure);
        vignette->useNextFrameForImageCapture();
        look->processImage();
        picture->processImage();
        last = vignette->newCGImageFromCurrentlyProcessedOutput();
        picture->removeAllTargets();
        if (!last) {
            report.message = std::string("the ") + name + " still came back empty";
            return false;
        }
        auto jpeg = platform::graphics::JpegCodec::encode(*last, 1.0f);
        if (!jpeg) {
            report.message = std::string("the ") + name + " still could not be encoded";
            return false;
        }
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        report.figures[std::string(name) + "StillMilliseconds"] = milliseconds;
        report.figures[std::string(name) + "StillMinorPageFaults"] = static_cast<std::int64_t>(minorPageFaults() - faults);
        if (name == names[1]) {
            writeBytes(outDir / "stills-look.jpg", *jpeg);
            report.files.push_back("stills-look.jpg");
            report.figures["stillBytes"] = static_cast<std::int64_t>(jpeg->size());
        }
        if (name == names[0]) last.reset();  // back to the caches before the second still
    }
    report.figures["stillPixels"] = std::to_string(last->width()) + "x" + std::to_string(last->height());
    return true;
}

}  // namespace

bool stageStills(const fs::path& outDir, StageReport& report) {
    const bool ok = runStills(outDir, report);
    // Let the framebuffers the chain gives back land before the process moves on.
    RastelRunOnProcessingQueueSync([] {});
    return ok;
}

}  // namespace snapora::tour
