#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "gpu/RastelVideoCamera.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

namespace platform::capture {
class CaptureStillImageOutput;
}

// Scales a BGRA pixel buffer to finalSize into a new sample buffer over packed rows (duration and
// presentation time 1/30 s, decode time invalid). *newSampleBuffer stays nullptr for a buffer that
// is missing or not BGRA, or a size that is not positive.
void RastelCreateResizedSampleBuffer(const std::shared_ptr<platform::gl::PixelBuffer>& cameraFrame,
                                     platform::graphics::Size finalSize,
                                     std::shared_ptr<platform::capture::SampleBuffer>* newSampleBuffer);

// RastelStillCamera: the video camera with a still image output. A photo is taken at full
// resolution, pushed as one frame through the same chain as the live frames, and what a chosen
// producer of the chain made of it is returned as an image, JPEG or PNG data, with the photo's
// metadata readable in currentCaptureMetadata while the block runs (nil otherwise).
//
// The photo and the live frames share the frame semaphore: from the start of a capture until its
// handler ends, live frames are dropped, and the photo always reaches the chain itself (a live
// frame arriving in between never takes its place). Photos larger than the largest texture are
// scaled down first (NV12 photos are converted to BGRA for that).
//
// Threads: a capture call waits on the caller's thread while a live frame renders (so it must not
// be made on the processing queue, which that frame needs); the photo's
// completion, the handler and the caller's block run on the still output's callback queue, after
// the live camera has been released again. Only one capture is outstanding at a time: a second one
// waits for the first, and gets -11830 if the output still reports a photo in progress.
class RastelStillCamera : public RastelVideoCamera {
public:
    using Error = platform::foundation::Error;
    using Data = platform::foundation::Data;
    using Image = platform::graphics::Image;
    using ImageOrientation = platform::graphics::ImageOrientation;
    using ImageOnGPUHandler = std::function<void(const std::optional<Error>& error)>;
    using ImageBlock = std::function<void(std::shared_ptr<Image> processedImage, const std::optional<Error>& error)>;
    using DataBlock = std::function<void(std::optional<Data> processedData, const std::optional<Error>& error)>;

    // init: the photo preset and the back camera.
    RastelStillCamera();
    RastelStillCamera(std::string sessionPreset, CaptureDevicePosition cameraPosition);
    ~RastelStillCamera() override;
    void init() override;
    // The camera, or nullptr when it cannot open (as the video camera).
    static std::shared_ptr<RastelStillCamera> initWithSessionPreset_cameraPosition(std::string sessionPreset,
                                                                                  CaptureDevicePosition cameraPosition);

    void removeInputsAndOutputs() override;
    std::shared_ptr<CaptureConnection> photoCaptureConnection() const;

    // The core capture: block runs once the photo has passed the chain up to finalFilterInChain
    // (no error) or when it failed; block must signal the frame semaphore in both cases
    // (signalFrameRenderingSemaphore), as the public forms do.
    void capturePhotoProcessedUpToFilter_withImageOnGPUHandler(const std::shared_ptr<RastelOutput>& finalFilterInChain,
                                                               ImageOnGPUHandler block);
    void signalFrameRenderingSemaphore() { frameRenderingSemaphore.signal(); }

    void capturePhotoAsImageProcessedUpToFilter_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageBlock block);
    void capturePhotoAsImageProcessedUpToFilter_withOrientation_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOrientation orientation, ImageBlock block);
    void capturePhotoAsJPEGProcessedUpToFilter_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain, DataBlock block);
    void capturePhotoAsJPEGProcessedUpToFilter_withOrientation_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOrientation orientation, DataBlock block);
    void capturePhotoAsPNGProcessedUpToFilter_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain, DataBlock block);
    void capturePhotoAsPNGProcessedUpToFilter_withOrientation_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOrientation orientation, DataBlock block);
    // Not available while the still output delivers pixel buffers: logs, never calls block.
    void capturePhotoAsSampleBufferWithCompletionHandler(
        std::function<void(const std::shared_ptr<SampleBuffer>& imageSampleBuffer, const std::optional<Error>& error)>
            block);

    // The photo's propagating attachments while a capture's block runs; nullopt otherwise.
    std::optional<platform::foundation::Dictionary> currentCaptureMetadata() const;
    float jpegCompressionQuality() const { return jpegCompressionQuality_.load(); }
    void setJpegCompressionQuality(float quality) { jpegCompressionQuality_ = quality; }
    const std::shared_ptr<platform::capture::CaptureStillImageOutput>& stillImageOutput() const { return photoOutput; }

protected:
    std::shared_ptr<platform::capture::CaptureStillImageOutput> photoOutput;

private:
    // How a public form turns the captured producer into its result.
    enum class Encoding { JPEG, PNG };
    void captureImage(const std::shared_ptr<RastelOutput>& finalFilterInChain,
                      std::optional<ImageOrientation> orientation, ImageBlock block);
    void captureData(const std::shared_ptr<RastelOutput>& finalFilterInChain,
                     std::optional<ImageOrientation> orientation, Encoding encoding, DataBlock block);
    // Runs the photo through the chain; answers the error that stopped it, if any.
    std::optional<Error> deliverPhoto(const std::shared_ptr<SampleBuffer>& imageSampleBuffer,
                                      const std::shared_ptr<RastelOutput>& finalFilterInChain);
    void setCurrentCaptureMetadata(std::optional<platform::foundation::Dictionary> metadata);

    mutable std::mutex metadataMutex_;
    std::optional<platform::foundation::Dictionary> _currentCaptureMetadata;
    std::atomic<float> jpegCompressionQuality_{0.8f};
};
