/*
 * Takes a single photo while the live camera runs, sends it through the filter chain and hands
 * back an image or encoded data. The public forms go through captureImage or captureData, both of
 * which rely on the core capture and deliverPhoto. Shared by all of them is
 * frameRenderingSemaphore: the core takes it, live frames are dropped while it is held, and the
 * handler must signal it once, after success and failure alike. Metadata of the photo is published
 * only while that handler runs.
 */
#include "gpu/RastelStillCamera.h"

#include "gpu/RastelContext.h"
#include "platform/capture/CaptureConnection.h"
#include "platform/capture/CaptureError.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/CaptureStillImageOutput.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageSource.h"

using platform::capture::captureError;
using platform::capture::SampleBuffer;
using platform::dispatch::DispatchSemaphore;
using platform::gl::MediaTime;
using platform::gl::PixelBuffer;
using platform::gl::PixelFormat;
using platform::graphics::Bitmap;

// Produces a scaled BGRA copy of a frame. The result pointer is cleared first and filled only at
// the very end, so a null result is the one sign of failure for a wrong pixel format, an empty
// size or a failed step.
void RastelCreateResizedSampleBuffer(const std::shared_ptr<PixelBuffer>& cameraFrame, platform::graphics::Size finalSize,
                                     std::shared_ptr<SampleBuffer>* newSampleBuffer) {
    if (!newSampleBuffer) return;
    *newSampleBuffer = nullptr;
    if (!cameraFrame || cameraFrame->pixelFormatType() != PixelFormat::BGRA32) return;
    const int width = static_cast<int>(finalSize.width), height = static_cast<int>(finalSize.height);
    if (width <= 0 || height <= 0) return;

    // The frame's bytes as an image, drawn scaled into a packed BGRA buffer of the final size.
    cameraFrame->lockBaseAddress(0);
    // The frame's own row stride is passed on because its rows may be padded. The base address
    // stays locked until the scaling below is done.
    auto image = Bitmap::createWithPixels(cameraFrame->width(), cameraFrame->height(), Bitmap::Format::ARGB32,
                                          cameraFrame->baseAddress(), cameraFrame->bytesPerRow());
    auto scaled = image ? platform::graphics::resizeBitmap(*image, width, height) : nullptr;
    cameraFrame->unlockBaseAddress(0);
    if (!scaled) return;

    // The pixels are copied to the heap because the pixel buffer only points at them and has to
    // outlive this call. The release callback owns the vector and frees it with the buffer. Rows
    // are declared 4 x width bytes apart, for example 4000 for a width of 1000, so the scaled
    // bitmap must have no row padding.
    auto* imageData = new std::vector<std::uint8_t>(scaled->data(), scaled->data() + scaled->dataSize());
    auto pixel_buffer = PixelBuffer::createWithBytes(width, height, PixelFormat::BGRA32, imageData->data(),
                                                     4 * static_cast<std::size_t>(width), [imageData] { delete imageData; });
    if (!pixel_buffer) {
        // Without a buffer there is nobody to run the release callback, so the vector is freed
        // here.
        delete imageData;
        return;
    }
    // The copy gets a fixed time of 1/30 s; the photo's own timing is not carried over.
    const platform::capture::SampleTimingInfo timing{MediaTime::make(1, 30), MediaTime::make(1, 30),
                                                     MediaTime::invalid()};
    *newSampleBuffer = SampleBuffer::createForImageBuffer(pixel_buffer, timing);
}

// ---- Creation ----

RastelStillCamera::RastelStillCamera()
    : RastelStillCamera(platform::capture::kAVCaptureSessionPresetPhoto, CaptureDevicePosition::Back) {}

RastelStillCamera::RastelStillCamera(std::string sessionPreset, CaptureDevicePosition cameraPosition)
    : RastelVideoCamera(std::move(sessionPreset), cameraPosition) {}

// The class name is spelled out because a virtual call in a destructor cannot reach a subclass
// override. The photo output is gone before the base class is torn down.
RastelStillCamera::~RastelStillCamera() { RastelStillCamera::removeInputsAndOutputs(); }

std::shared_ptr<RastelStillCamera> RastelStillCamera::initWithSessionPreset_cameraPosition(
    std::string sessionPreset, CaptureDevicePosition cameraPosition) {
    auto camera = RastelMake<RastelStillCamera>(std::move(sessionPreset), cameraPosition);
    // A camera without a capture session is not handed out, so callers have to test for nullptr.
    return camera->captureSession() ? camera : nullptr;
}

void RastelStillCamera::init() {
    RastelVideoCamera::init();
    auto session = captureSession();
    if (!session) return;
    // The output is configured and added between begin and commit, so the session takes the
    // changes as one.
    session->beginConfiguration();
    photoOutput = std::make_shared<platform::capture::CaptureStillImageOutput>();
    if (captureAsYUV_ && RastelContext::supportsFastTextureUpload()) {
        bool supportsFullYUVRange = false;
        for (auto format : photoOutput->availableImageDataCVPixelFormatTypes()) {
            // Full range wins whenever the output lists it; otherwise the video range format is
            // requested.
            if (format == static_cast<std::uint32_t>(PixelFormat::YCbCr420BiPlanarFullRange)) supportsFullYUVRange = true;
        }
        const PixelFormat format =
            supportsFullYUVRange ? PixelFormat::YCbCr420BiPlanarFullRange : PixelFormat::YCbCr420BiPlanarVideoRange;
        photoOutput->setOutputSettings(
            {{platform::capture::kCVPixelBufferPixelFormatTypeKey, static_cast<std::int64_t>(format)}});
    } else {
        // The flag is cleared so that it agrees with the BGRA format now set on both outputs,
        // keeping photos and live frames in the same layout.
        captureAsYUV_ = false;
        const platform::foundation::Dictionary bgra{
            {platform::capture::kCVPixelBufferPixelFormatTypeKey, static_cast<std::int64_t>(PixelFormat::BGRA32)}};
        photoOutput->setOutputSettings(bgra);
        videoOutput->setVideoSettings(bgra);
    }
    session->addOutput(photoOutput);
    session->commitConfiguration();
    jpegCompressionQuality_ = 0.8f;
}

void RastelStillCamera::removeInputsAndOutputs() {
    // Both tests are needed: init returns early without a session, which leaves photoOutput null.
    if (auto session = captureSession(); session && photoOutput) session->removeOutput(photoOutput);
    RastelVideoCamera::removeInputsAndOutputs();
}

std::shared_ptr<platform::capture::CaptureConnection> RastelStillCamera::photoCaptureConnection() const {
    return photoOutput ? photoOutput->connectionWithMediaType(platform::capture::kAVMediaTypeVideo) : nullptr;
}

// ---- The core capture ----

void RastelStillCamera::capturePhotoProcessedUpToFilter_withImageOnGPUHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOnGPUHandler block) {
    // From here until the handler signals, live frames are dropped.
    (void)frameRenderingSemaphore.wait(DispatchSemaphore::kForever);
    // The semaphore is already held at this point, so even this early refusal goes through the
    // block, whose signal lets live frames resume.
    if (!photoOutput || photoOutput->isCapturingStillImage()) {
        block(Error(platform::capture::kAVFoundationErrorDomain,
                    platform::capture::kAVErrorMaximumStillImageCaptureRequestsExceeded));
        return;
    }
    // Held weakly so that a pending capture does not keep the camera alive.
    auto weakSelf = weak_from_this();
    photoOutput->captureStillImageAsynchronouslyFromConnection_completionHandler(
        photoCaptureConnection(),
        [weakSelf, finalFilterInChain, block](const std::shared_ptr<SampleBuffer>& imageSampleBuffer,
                                              const std::optional<Error>& error) {
            // The photo's scaling, its read-back and the caller's block are steps of its way.
            platform::dispatch::WorkMeter::Scope working;
            auto self = std::static_pointer_cast<RastelStillCamera>(weakSelf.lock());
            if (!self) {
                // The caller still gets an answer when the camera is gone; there is then no
                // semaphore left to signal.
                block(captureError(platform::capture::kAVErrorUnknown, "The camera went away during the capture"));
                return;
            }
            if (!imageSampleBuffer) {
                // Prefers the output's own error and makes up a general one only when none was
                // given.
                block(error ? error : captureError(platform::capture::kAVErrorUnknown, "No photo was taken"));
                return;
            }
            // On every failure in deliverPhoto the semaphore is still held, so the block can
            // signal it just as after success.
            if (auto failure = self->deliverPhoto(imageSampleBuffer, finalFilterInChain)) {
                block(failure);
                return;
            }
            // Set before the block and cleared after it, so currentCaptureMetadata has the photo's
            // attachments for code running inside the block. Anyone who needs them later must copy
            // them there.
            self->setCurrentCaptureMetadata(
                imageSampleBuffer->copyDictionaryOfAttachments(platform::gl::AttachmentMode::ShouldPropagate));
            block(std::nullopt);
            self->setCurrentCaptureMetadata(std::nullopt);
        });
}

// Feeds the photo into the chain like a camera frame and returns once it has been processed. An
// empty result means success; either way the caller comes back holding the semaphore.
std::optional<RastelStillCamera::Error> RastelStillCamera::deliverPhoto(
    const std::shared_ptr<SampleBuffer>& imageSampleBuffer, const std::shared_ptr<RastelOutput>& finalFilterInChain) {
    const auto& cameraFrame = imageSampleBuffer->imageBuffer();
    if (!cameraFrame || !finalFilterInChain) {
        return captureError(platform::capture::kAVErrorUnknown, "The photo holds no pixels for the chain");
    }
    const CGSize frameSize{static_cast<float>(cameraFrame->width()), static_cast<float>(cameraFrame->height())};
    const CGSize scaledImageSizeToFitOnGPU = RastelContext::sizeThatFitsWithinATextureForSize(frameSize);

    std::shared_ptr<SampleBuffer> sampleToDeliver = imageSampleBuffer;
    // A photo that already fits is delivered as it came, without a copy or a format change.
    if (!(scaledImageSizeToFitOnGPU == frameSize)) {
        // Too large for a texture: scaled down as BGRA (a two-plane photo is converted first).
        std::shared_ptr<PixelBuffer> bgraFrame = cameraFrame;
        // RastelCreateResizedSampleBuffer accepts only BGRA, hence the conversion. If that fails,
        // the null frame is turned down there too, so the single test below covers both failures.
        if (cameraFrame->planeCount() > 0) {
            auto bitmap = platform::capture::YCbCrConverter::bitmapFromPixelBuffer(*cameraFrame);
            bgraFrame = bitmap ? PixelBuffer::createWithBitmap(*bitmap) : nullptr;
        }
        std::shared_ptr<SampleBuffer> sampleBuffer;
        RastelCreateResizedSampleBuffer(bgraFrame, scaledImageSizeToFitOnGPU, &sampleBuffer);
        if (!sampleBuffer) {
            return captureError(platform::capture::kAVErrorUnknown, "The photo could not be scaled to fit a texture");
        }
        sampleToDeliver = sampleBuffer;
    }

    // The capture still holds the frame semaphore; the photo goes through the callback without
    // taking it, so no live frame can come in between, and gives it back once processed.
    finalFilterInChain->useNextFrameForImageCapture();
    // Marks the sample as waiting before the callback runs, so that it can be told apart from a
    // live frame and the check below can see whether it was taken.
    setPendingStillSampleBuffer(sampleToDeliver);
    captureOutput_didOutputSampleBuffer_fromConnection(photoOutput, sampleToDeliver, photoCaptureConnection());
    // Still finding the sample here means nobody processed it, so nobody signalled the semaphore.
    // Going on to the wait below would then block forever, which is why this path leaves first.
    if (takePendingStillSampleBuffer(sampleToDeliver)) {
        // Not taken up (the session stopped, or an override of the callback kept it).
        return captureError(platform::capture::kAVErrorSessionNotRunning, "The photo did not reach the filter chain");
    }
    (void)frameRenderingSemaphore.wait(DispatchSemaphore::kForever);
    // The wait above ended when the photo's processing signalled. The semaphore is now held again,
    // which keeps live frames from replacing the filtered photo until the handler has read it.
    return std::nullopt;
}

// ---- Public forms ----

void RastelStillCamera::captureImage(const std::shared_ptr<RastelOutput>& finalFilterInChain,
                                     std::optional<ImageOrientation> orientation, ImageBlock block) {
    auto weakSelf = weak_from_this();
    capturePhotoProcessedUpToFilter_withImageOnGPUHandler(
        finalFilterInChain, [weakSelf, finalFilterInChain, orientation, block](const std::optional<Error>& error) {
            // Stays null on an error. The image has to be read before the signal below, since the
            // next live frame may draw over the chain's result.
            std::shared_ptr<Image> filteredPhoto;
            if (!error) {
                filteredPhoto = orientation ? finalFilterInChain->imageFromCurrentFramebufferWithOrientation(*orientation)
                                            : finalFilterInChain->imageFromCurrentFramebuffer();
            }
            if (auto self = std::static_pointer_cast<RastelStillCamera>(weakSelf.lock())) {
                // Signalled ahead of the caller's block, so slow work in that block does not hold
                // up the live picture.
                self->signalFrameRenderingSemaphore();
            }
            if (block) block(filteredPhoto, error);
        });
}

void RastelStillCamera::captureData(const std::shared_ptr<RastelOutput>& finalFilterInChain,
                                    std::optional<ImageOrientation> orientation, Encoding encoding, DataBlock block) {
    auto weakSelf = weak_from_this();
    capturePhotoProcessedUpToFilter_withImageOnGPUHandler(
        finalFilterInChain,
        [weakSelf, finalFilterInChain, orientation, encoding, block](const std::optional<Error>& error) {
            auto self = std::static_pointer_cast<RastelStillCamera>(weakSelf.lock());
            if (error) {
                // The failure path owes the signal as well; without it live frames would stay
                // blocked.
                if (self) self->signalFrameRenderingSemaphore();
                if (block) block(std::nullopt, error);
                return;
            }
            auto filteredPhoto = orientation
                                     ? finalFilterInChain->imageFromCurrentFramebufferWithOrientation(*orientation)
                                     : finalFilterInChain->imageFromCurrentFramebuffer();
            // Opened before the encoding, so live frames need not wait for the compression.
            if (self) self->signalFrameRenderingSemaphore();
            std::optional<Data> dataForImage;
            if (filteredPhoto) {
                if (encoding == Encoding::JPEG) {
                    // The camera may have been destroyed by now; 0.8 is the same default that init
                    // sets.
                    const float quality = self ? self->jpegCompressionQuality() : 0.8f;
                    dataForImage = platform::graphics::imageJPEGRepresentation(*filteredPhoto, quality);
                } else {
                    dataForImage = platform::graphics::imagePNGRepresentation(*filteredPhoto);
                }
            }
            // When no image could be read, this passes empty data together with no error, so
            // callers must check the data itself.
            if (block) block(std::move(dataForImage), std::nullopt);
        });
}

void RastelStillCamera::capturePhotoAsImageProcessedUpToFilter_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageBlock block) {
    // An empty orientation selects the read-back that takes no orientation argument.
    captureImage(finalFilterInChain, std::nullopt, std::move(block));
}

void RastelStillCamera::capturePhotoAsImageProcessedUpToFilter_withOrientation_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOrientation orientation, ImageBlock block) {
    captureImage(finalFilterInChain, orientation, std::move(block));
}

void RastelStillCamera::capturePhotoAsJPEGProcessedUpToFilter_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, DataBlock block) {
    captureData(finalFilterInChain, std::nullopt, Encoding::JPEG, std::move(block));
}

void RastelStillCamera::capturePhotoAsJPEGProcessedUpToFilter_withOrientation_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOrientation orientation, DataBlock block) {
    captureData(finalFilterInChain, orientation, Encoding::JPEG, std::move(block));
}

void RastelStillCamera::capturePhotoAsPNGProcessedUpToFilter_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, DataBlock block) {
    captureData(finalFilterInChain, std::nullopt, Encoding::PNG, std::move(block));
}

void RastelStillCamera::capturePhotoAsPNGProcessedUpToFilter_withOrientation_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain, ImageOrientation orientation, DataBlock block) {
    captureData(finalFilterInChain, orientation, Encoding::PNG, std::move(block));
}

void RastelStillCamera::capturePhotoAsSampleBufferWithCompletionHandler(
    std::function<void(const std::shared_ptr<SampleBuffer>&, const std::optional<Error>&)> block) {
    platform::foundation::log(
        "RastelStillCamera: capturePhotoAsSampleBufferWithCompletionHandler: is not available while the still image "
        "output delivers pixel buffers");
}

// ---- Metadata ----

std::optional<platform::foundation::Dictionary> RastelStillCamera::currentCaptureMetadata() const {
    // The lock lets other threads read while the capture handler sets or clears the value. The
    // caller receives its own copy, which is empty outside a capture handler.
    std::lock_guard lock(metadataMutex_);
    return _currentCaptureMetadata;
}

void RastelStillCamera::setCurrentCaptureMetadata(std::optional<platform::foundation::Dictionary> metadata) {
    std::lock_guard lock(metadataMutex_);
    _currentCaptureMetadata = std::move(metadata);
}
