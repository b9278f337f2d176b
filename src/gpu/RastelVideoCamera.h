// RastelVideoCamera: the live source of the pipeline. It runs a capture session on one camera,
// receives each video frame on the global high-priority queue, converts the two-plane YCbCr frame
// to RGB on the GPU in one pass that also turns and mirrors it for the interface orientation and
// the camera, and hands the result to its targets.
//
// The rule a caller must not miss: frames are never queued. A frame that arrives while the
// previous one is still on its way through the chain (the count-1 frame semaphore is taken) is
// dropped; the still camera holds the same semaphore during a photo.
//
// Orientation: with the conversion pass doing the turn, targets are told rotation 0 and the
// upright size (a 1280 x 720 frame in portrait comes out 720 x 1280).
//
// Made in two steps (RastelMake runs init(), which opens the session); a camera that cannot open
// (no camera at that position, the video output refused) has no session: use the factory
// initWithSessionPreset_cameraPosition, which answers nullptr then.
//
// Threads: video callbacks on the global high-priority queue, GL work on the processing queue,
// session configuration on the caller's thread. Subclasses may override the sample-buffer callback
// and pass frames on to it; the delegate is held weakly.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gpu/RastelOutput.h"
#include "platform/capture/CaptureAudioDataOutput.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureVideoDataOutput.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/Date.h"
#include "platform/gl/GLTypes.h"

namespace platform::capture {
class CaptureConnection;
class CaptureDeviceInput;
class CaptureSession;
class SampleBuffer;
}  // namespace platform::capture
namespace platform::dispatch {
class DispatchQueue;
}
namespace platform::gl {
class CacheTexture;
class PixelBuffer;
}  // namespace platform::gl

class GLProgram;

// Colour conversion matrices, nine floats stored column by column (the columns multiply Y, Cb
// and Cr), loaded into "colorConversionMatrix" without transposition.
extern const GLfloat kColorConversion601[9];         // BT.601, video range
extern const GLfloat kColorConversion601FullRange[9];  // BT.601, full range
extern const GLfloat kColorConversion709[9];         // BT.709, video range
extern const GLfloat kColorConversion709FullRange[9];  // BT.709, full range

// The conversion fragment shaders: Y from "luminanceTexture" (.r), Cb and Cr from
// "chrominanceTexture" (.r and .a) less 0.5; the video-range one takes 16/255 off Y first.
extern const char* const kRastelYUVFullRangeConversionForLAFragmentShaderString;
extern const char* const kRastelYUVVideoRangeConversionForLAFragmentShaderString;

// Told on the processing queue before a camera frame is processed.
class RastelVideoCameraDelegate {
public:
    virtual ~RastelVideoCameraDelegate() = default;
    virtual void willOutputSampleBuffer(const std::shared_ptr<platform::capture::SampleBuffer>& sampleBuffer) {}
};

class RastelVideoCamera : public RastelOutput,
                          public platform::capture::CaptureVideoDataOutputSampleBufferDelegate,
                          public platform::capture::CaptureAudioDataOutputSampleBufferDelegate {
public:
    using CaptureDevicePosition = platform::capture::CaptureDevicePosition;
    using SampleBuffer = platform::capture::SampleBuffer;
    using CaptureOutput = platform::capture::CaptureOutput;
    using CaptureConnection = platform::capture::CaptureConnection;

    // init: the 640 x 480 preset and the back camera.
    RastelVideoCamera();
    RastelVideoCamera(std::string sessionPreset, CaptureDevicePosition cameraPosition);
    ~RastelVideoCamera() override;
    // Opens the session (see the class comment).
    void init() override;

    // The camera, or nullptr when no camera has that position or the video output is refused.
    static std::shared_ptr<RastelVideoCamera> initWithSessionPreset_cameraPosition(std::string sessionPreset,
                                                                                  CaptureDevicePosition cameraPosition);

    // ---- Session ----
    void startCameraCapture();
    void stopCameraCapture();
    void pauseCameraCapture();
    void resumeCameraCapture();
    virtual void removeInputsAndOutputs();
    void setCaptureSessionPreset(std::string captureSessionPreset);
    std::string captureSessionPreset() const;
    // Frames per second; 0 or less restores the camera's default.
    void setFrameRate(int frameRate);
    int frameRate() const { return frameRate_.load(); }
    // Switches between the back and the front camera; nothing without a front camera.
    void rotateCamera();
    CaptureDevicePosition cameraPosition() const;
    static bool isBackFacingCameraPresent();
    static bool isFrontFacingCameraPresent();
    bool isBackFacingCameraPresentOnThisDevice() const { return isBackFacingCameraPresent(); }
    bool isFrontFacingCameraPresentOnThisDevice() const { return isFrontFacingCameraPresent(); }
    std::shared_ptr<CaptureConnection> videoCaptureConnection() const;
    // The video settings' "Width" and "Height", swapped in the portrait orientations (1, 2).
    CGSize videoOutputSize() const;

    std::shared_ptr<platform::capture::CaptureSession> captureSession() const { return _captureSession; }
    std::shared_ptr<platform::capture::CaptureDevice> inputCamera() const;

    // ---- Orientation and mirroring ----
    // The phone's interface orientation: 1 portrait, 2 upside down, 3 landscape left, 4 right.
    void setOutputImageOrientation(int newValue);
    int outputImageOrientation() const { return _outputImageOrientation.load(); }
    void setHorizontallyMirrorFrontFacingCamera(bool newValue);
    bool horizontallyMirrorFrontFacingCamera() const { return _horizontallyMirrorFrontFacingCamera.load(); }
    void setHorizontallyMirrorRearFacingCamera(bool newValue);
    bool horizontallyMirrorRearFacingCamera() const { return _horizontallyMirrorRearFacingCamera.load(); }
    // Recomputes both rotations and sends outputRotation to every target.
    void updateOrientationSendToTargets();
    void addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation) override;

    // ---- Frame path ----
    // The video and audio outputs' callback (overridable; subclasses pass frames on to it).
    void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>& captureOutput,
                                                            const std::shared_ptr<SampleBuffer>& sampleBuffer,
                                                            const std::shared_ptr<CaptureConnection>& connection) override;
    void processVideoSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer);
    // Hands the buffer to the audio encoding target (the movie writer), when one is set.
    void processAudioSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer);
    void convertYUVToRGBOutput();
    void updateTargetsForVideoCameraUsingCacheTextureAtWidth_height_time(int bufferWidth, int bufferHeight,
                                                                        MediaTime currentTime);

    // ---- Audio ----
    bool addAudioInputsAndOutputs();
    bool removeAudioInputsAndOutputs();
    // A target (the movie writer) adds the microphone; nil removes it again when it was added so.
    void setAudioEncodingTarget(const std::shared_ptr<RastelMovieWriter>& newValue) override;

    // ---- Benchmark ----
    bool runBenchmark() const { return _runBenchmark.load(); }
    void setRunBenchmark(bool value) { _runBenchmark = value; }
    // Milliseconds per frame, counting from the sixth frame of the window (see the .cpp).
    float averageFrameDurationDuringCapture();
    void resetBenchmarkAverage();

    // ---- Plain accessors ----
    std::shared_ptr<RastelVideoCameraDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<RastelVideoCameraDelegate> newDelegate) { _delegate = std::move(newDelegate); }
    CGSize inputImageBufferSize() const;
    void setInputImageBufferSize(CGSize size);
    CGSize outputImageBufferSize() const;
    void setOutputImageBufferSize(CGSize size);
    bool isFullYUVRange() const { return isFullYUVRange_; }
    bool captureAsYUV() const { return captureAsYUV_; }
    bool capturePaused() const { return capturePaused_.load(); }

protected:
    // The rotation applied by the conversion pass and the one sent to targets.
    RastelRotationMode internalRotation() const { return internalRotation_; }
    RastelRotationMode outputRotation() const { return outputRotation_; }
    // Builds the conversion program for one range on the processing queue; nullptr when it does
    // not link (logged).
    std::shared_ptr<GLProgram> conversionProgramForFullRange(bool fullRange);
    // The still camera hands its photo over through the callback while already holding the frame
    // semaphore: the photo goes through without taking it again. Answers whether the photo was
    // queued for processing.
    void setPendingStillSampleBuffer(std::shared_ptr<SampleBuffer> sampleBuffer);
    bool takePendingStillSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer);

    std::atomic<unsigned> numberOfFramesCaptured{0};
    float totalFrameTimeDuringCapture = 0;
    std::shared_ptr<platform::capture::CaptureSession> _captureSession;
    std::shared_ptr<platform::capture::CaptureDevice> _inputCamera;
    std::shared_ptr<platform::capture::CaptureDevice> _microphone;
    std::shared_ptr<platform::capture::CaptureDeviceInput> videoInput;
    std::shared_ptr<platform::capture::CaptureVideoDataOutput> videoOutput;
    std::atomic<bool> capturePaused_{false};
    RastelRotationMode outputRotation_ = kRastelNoRotation;
    RastelRotationMode internalRotation_ = kRastelNoRotation;
    platform::dispatch::DispatchSemaphore frameRenderingSemaphore{1};
    bool captureAsYUV_ = true;
    GLuint luminanceTexture = 0;
    GLuint chrominanceTexture = 0;
    double jucyStartTime = 0;
    std::weak_ptr<RastelVideoCameraDelegate> _delegate;
    std::shared_ptr<platform::capture::CaptureDeviceInput> audioInput;
    std::shared_ptr<platform::capture::CaptureAudioDataOutput> audioOutput;
    platform::foundation::Date startingCaptureTime;
    std::shared_ptr<platform::dispatch::DispatchQueue> cameraProcessingQueue;
    std::shared_ptr<platform::dispatch::DispatchQueue> audioProcessingQueue;
    std::shared_ptr<GLProgram> yuvConversionProgram;
    GLint yuvConversionPositionAttribute = 0;
    GLint yuvConversionTextureCoordinateAttribute = 0;
    GLint yuvConversionLuminanceTextureUniform = 0;
    GLint yuvConversionChrominanceTextureUniform = 0;
    GLint yuvConversionMatrixUniform = 0;
    const GLfloat* _preferredConversion = kColorConversion709;
    bool isFullYUVRange_ = false;
    int imageBufferWidth = 0;
    int imageBufferHeight = 0;
    bool addedAudioInputsDueToEncodingTarget = false;
    std::atomic<bool> _runBenchmark{false};
    std::atomic<bool> _horizontallyMirrorFrontFacingCamera{false};
    std::atomic<bool> _horizontallyMirrorRearFacingCamera{false};
    std::atomic<int> _outputImageOrientation{0};
    std::atomic<int> frameRate_{0};

private:
    // The program of the current frame's range, its locations looked up.
    void useConversionProgram(bool fullRange);
    // Opening steps 2-8; NO when the camera cannot open.
    bool openSession();

    std::string sessionPresetToOpen_;
    CaptureDevicePosition cameraPositionToOpen_;
    mutable std::mutex stateMutex_;  // the session's objects and preset, changed from any thread
    std::string _captureSessionPreset;
    CGSize _inputImageBufferSize;
    CGSize _outputImageBufferSize;
    std::shared_ptr<GLProgram> fullRangeProgram_;
    std::shared_ptr<GLProgram> videoRangeProgram_;
    bool fullRangeProgramTried_ = false;
    bool videoRangeProgramTried_ = false;
    std::mutex pendingStillMutex_;
    std::shared_ptr<SampleBuffer> pendingStill_;
    // The rotation the current frame is sent with (BGRA frames carry the turn to the targets).
    RastelRotationMode frameOutputRotation_ = kRastelNoRotation;
};
