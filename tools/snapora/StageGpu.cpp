// Tour stage "gpu": the synthetic back camera (its moving test card) runs live, in portrait,
// through crop (a centred square), exposure, hue/saturation, a tone curve and a light Gaussian
// blur into a preview view; the view's screenshot is saved once frames have flowed for a moment,
// then a still is captured through the same chain and saved as JPEG with its metadata checked.
// Figures: live frames and their rate, the preview's pixel size, the still's size, bytes, EXIF
// orientation and capture time.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>

#include "Tour.h"
#include "TourSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelCropFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelHSBFilter.h"
#include "gpu/RastelStillCamera.h"
#include "gpu/RastelToneCurveFilter.h"
#include "gpu/RastelView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::graphics::Rect;

namespace {

// Counts the frames the chain's last filter finishes. The filter's block shares the count: a frame
// already on its way when the camera stops may finish after the stage's counter has gone.
class FrameCount {
public:
    void attach(RastelOutput& stage) {
        stage.setFrameProcessingCompletionBlock([state = state_](const std::shared_ptr<RastelOutput>&, platform::gl::MediaTime) {
            std::lock_guard lock(state->mutex);
            ++state->frames;
        });
    }
    long frames() {
        std::lock_guard lock(state_->mutex);
        return state_->frames;
    }

private:
    struct State {
        std::mutex mutex;
        long frames = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The stage's work; every GPU object it makes is gone when it returns.
bool runChain(const fs::path& outDir, StageReport& report) {
    if (!openGLAvailable(report)) return false;
    auto camera = openPortraitBackCamera(report);
    if (!camera) return false;

    // ---- The chain ----
    auto crop = RastelMake<RastelCropFilter>(Rect(0.0f, 0.125f, 1.0f, 0.75f));  // 480 x 640 -> 480 x 480
    auto exposure = RastelMake<RastelExposureFilter>();
    exposure->setExposure(0.25f);
    auto hsb = RastelMake<RastelHSBFilter>();
    hsb->rotateHue(15);
    hsb->adjustSaturation(1.3f);
    auto curve = RastelMake<RastelToneCurveFilter>();
    curve->setRgbCompositeControlPoints({{0.0f, 0.0f}, {0.25f, 0.2f}, {0.75f, 0.82f}, {1.0f, 1.0f}});
    auto blur = RastelMake<RastelGaussianBlurFilter>();
    blur->setBlurRadiusInPixels(1.5f);
    auto view = RastelMake<RastelView>(Rect(0, 0, 240, 240));
    view->setFillMode(kRastelFillModeFit);
    camera->addTarget(crop);
    crop->addTarget(exposure);
    exposure->addTarget(hsb);
    hsb->addTarget(curve);
    curve->addTarget(blur);
    blur->addTarget(view);
    FrameCount count;
    count.attach(*blur);

    // ---- Live frames for a moment, the main loop turning so the view's layer takes them ----
    const auto liveStart = std::chrono::steady_clock::now();
    camera->startCameraCapture();
    const bool flowed = waitFor([&] { return count.frames() >= 20; });
    const double liveSeconds = secondsSince(liveStart);
    const long liveFrames = count.frames();
    waitFor([&] { return view->layer()->contents() != nullptr; });
    report.figures["liveFrames"] = static_cast<std::int64_t>(liveFrames);
    report.figures["liveFramesPerSecond"] = liveSeconds > 0 ? liveFrames / liveSeconds : 0.0;
    report.figures["previewPixels"] = std::to_string(static_cast<int>(view->sizeInPixels().width)) + "x" +
                                      std::to_string(static_cast<int>(view->sizeInPixels().height));
    if (!flowed || !view->layer()->contents()) {
        report.message = "live frames did not reach the preview (" + std::to_string(liveFrames) + " frames)";
        camera->stopCameraCapture();
        return false;
    }
    if (!writeLayerScreenshot(*view->layer(), outDir, "gpu-preview.png", "preview screenshot", report)) {
        camera->stopCameraCapture();
        return false;
    }

    // ---- A still through the same chain ----
    struct Still {
        std::optional<Data> jpeg;
        std::optional<Error> error;
        std::int64_t orientation = 0;
    };
    std::promise<Still> answer;
    const auto stillStart = std::chrono::steady_clock::now();
    std::weak_ptr<RastelStillCamera> weakCamera = camera;
    camera->capturePhotoAsJPEGProcessedUpToFilter_withCompletionHandler(
        blur, [&answer, weakCamera](std::optional<Data> data, const std::optional<Error>& error) {
            Still still{std::move(data), error, 0};
            if (auto strongCamera = weakCamera.lock()) {
                if (auto metadata = strongCamera->currentCaptureMetadata(); metadata && metadata->count("Orientation")) {
                    still.orientation = metadata->at("Orientation").integerValue();
                }
            }
            answer.set_value(std::move(still));
        });
    auto future = answer.get_future();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        report.message = "the still capture did not answer";
        camera->stopCameraCapture();
        return false;
    }
    Still still = future.get();
    const double stillSeconds = secondsSince(stillStart);
    camera->stopCameraCapture();
    if (still.error || !still.jpeg) {
        report.message = "still capture: " + (still.error ? still.error->localizedDescription() : "no image");
        return false;
    }
    writeBytes(outDir / "gpu-still.jpg", *still.jpeg);
    report.files.push_back("gpu-still.jpg");
    auto decoded = platform::graphics::Image::imageWithData(*still.jpeg);
    report.figures["stillBytes"] = static_cast<std::int64_t>(still.jpeg->size());
    report.figures["stillPixels"] = decoded ? std::to_string(decoded->CGImage()->width()) + "x" +
                                                  std::to_string(decoded->CGImage()->height())
                                            : std::string("unreadable");
    report.figures["stillExifOrientation"] = still.orientation;
    report.figures["stillCaptureMilliseconds"] = stillSeconds * 1000;
    if (!decoded) {
        report.message = "the still's JPEG does not decode";
        return false;
    }
    return true;
}

}  // namespace

bool stageGpu(const fs::path& outDir, StageReport& report) {
    const bool ok = runChain(outDir, report);
    // Framebuffers given back by the chain's teardown are queued on the processing queue: let
    // them land now rather than while the process exits.
    RastelRunOnProcessingQueueSync([] {});
    return ok;
}

}  // namespace snapora::tour
