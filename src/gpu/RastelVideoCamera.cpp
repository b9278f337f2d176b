/*
 * Runs a capture session and turns its video buffers into textures for the targets. openSession
 * wires the session to this object; captureOutput_didOutputSampleBuffer_fromConnection then passes
 * audio to the movie writer and admits video frames to the processing queue through a semaphore.
 * There, planar YUV frames go through a shader conversion and BGRA frames are uploaded directly,
 * and both end in the same delivery method. stateMutex_ guards the session objects and the
 * published sizes, while rotations and GL state are handled on the processing queue.
 */
#include "gpu/RastelVideoCamera.h"

#include "gpu/RastelMovieWriter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/capture/CaptureConnection.h"
#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/gl/PixelTransfer.h"
#include "platform/gl/TextureCache.h"

using platform::capture::CaptureDevice;
using platform::capture::CaptureDeviceInput;
using platform::capture::CaptureSession;
using platform::gl::PixelBuffer;
using platform::gl::PixelFormat;

// Columns multiply Y, Cb and Cr.
const GLfloat kColorConversion601[9] = {1.164f, 1.164f, 1.164f, 0.0f, -0.392f, 2.017f, 1.596f, -0.813f, 0.0f};
// With Y = 0.5, Cb = 0 and Cr = 0.1 after centring, red is 0.5 + 0.14 = 0.64, green 0.5 - 0.0711 =
// 0.4289 and blue stays 0.5.
const GLfloat kColorConversion601FullRange[9] = {1.0f, 1.0f, 1.0f, 0.0f, -0.343f, 1.765f, 1.4f, -0.711f, 0.0f};
const GLfloat kColorConversion709[9] = {1.164f, 1.164f, 1.164f, 0.0f, -0.213f, 2.112f, 1.793f, -0.533f, 0.0f};
// Full-range BT.709 frames need their own matrix: the video-range one would stretch their
// already full-range luma a second time.
const GLfloat kColorConversion709FullRange[9] = {1.0f, 1.0f, 1.0f, 0.0f, -0.1873f, 1.8556f, 1.5748f, -0.4681f, 0.0f};

// The luma plane is bound as GL_LUMINANCE, so its value is in r. The chroma plane is
// GL_LUMINANCE_ALPHA, which puts the first byte of each pair (Cb) in r and the second (Cr) in a.
// Subtracting 0.5 centres both on zero, so a grey pixel adds almost no colour.
const char* const kRastelYUVFullRangeConversionForLAFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D luminanceTexture;
uniform sampler2D chrominanceTexture;
uniform mediump mat3 colorConversionMatrix;

void main()
{
    mediump vec3 yuv;
    lowp vec3 rgb;

    yuv.x = texture2D(luminanceTexture, textureCoordinate).r;
    yuv.yz = texture2D(chrominanceTexture, textureCoordinate).ra - vec2(0.5, 0.5);
    rgb = colorConversionMatrix * yuv;

    gl_FragColor = vec4(rgb, 1);
}
)";

// Differs from the full-range shader in removing the black level of 16 from luma, and so has to be
// paired with a video-range matrix. Luma 16 becomes 0, and luma 235 becomes 219/255 * 1.164, about
// 1.0; with a full-range matrix white would stop near 0.86.
const char* const kRastelYUVVideoRangeConversionForLAFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D luminanceTexture;
uniform sampler2D chrominanceTexture;
uniform mediump mat3 colorConversionMatrix;

void main()
{
    mediump vec3 yuv;
    lowp vec3 rgb;

    yuv.x = texture2D(luminanceTexture, textureCoordinate).r - (16.0/255.0);
    yuv.yz = texture2D(chrominanceTexture, textureCoordinate).ra - vec2(0.5, 0.5);
    rgb = colorConversionMatrix * yuv;

    gl_FragColor = vec4(rgb, 1);
}
)";

namespace {

using CGSize = platform::graphics::Size;

// Corners in triangle-strip order: bottom left, bottom right, top left, top right. The texture
// coordinates given for the draw must list the corners in the same order.
const GLfloat kSquareVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

// Keeps the log lines valid when a log is absent, since dereferencing an empty optional is
// undefined.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// Seconds on a monotonic clock with an arbitrary start: only differences between two calls mean
// anything, and changes to the wall clock don't disturb them.
double absoluteTime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The rotation for an interface orientation, by camera and mirroring (columns: back, back
// mirrored, front, front mirrored).
RastelRotationMode rotationFor(int orientation, bool back, bool mirrored) {
    static const RastelRotationMode table[4][4] = {
        {kRastelRotateClockwise, kRastelRotateClockwiseFlipHorizontal, kRastelRotateClockwise,
         kRastelRotateClockwiseFlipHorizontal},                                                       // portrait
        {kRastelRotateCounterClockwise, kRastelRotate180, kRastelRotateCounterClockwise,
         kRastelRotateClockwiseFlipVertical},                                                         // upside down
        {kRastelNoRotation, kRastelFlipVertical, kRastelRotate180, kRastelFlipVertical},              // landscape left
        {kRastelRotate180, kRastelFlipHorizontal, kRastelNoRotation, kRastelFlipHorizontal},          // landscape right
    };
    // Values outside 1 to 4 would index past the table, so they mean no rotation.
    if (orientation < 1 || orientation > 4) return kRastelNoRotation;
    // A mirrored front camera gives column 2 + 1 = 3; with orientation 3 that reads row 2, column
    // 3, kRastelFlipVertical.
    const int column = (back ? 0 : 2) + (mirrored ? 1 : 0);
    return table[orientation - 1][column];
}

// The last video device at the position, or nullptr.
std::shared_ptr<CaptureDevice> lastCameraAt(platform::capture::CaptureDevicePosition position) {
    std::shared_ptr<CaptureDevice> found;
    for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo)) {
        if (device->position() == position) found = device;
    }
    return found;
}

}  // namespace

// ---- Creation ----

RastelVideoCamera::RastelVideoCamera()
    : RastelVideoCamera(platform::capture::kAVCaptureSessionPreset640x480, CaptureDevicePosition::Back) {}

// Only remembers what to open. The session is opened from init because openSession calls
// shared_from_this(), which does not work while the object is still being constructed.
RastelVideoCamera::RastelVideoCamera(std::string sessionPreset, CaptureDevicePosition cameraPosition)
    : sessionPresetToOpen_(std::move(sessionPreset)), cameraPositionToOpen_(cameraPosition) {}

std::shared_ptr<RastelVideoCamera> RastelVideoCamera::initWithSessionPreset_cameraPosition(
    std::string sessionPreset, CaptureDevicePosition cameraPosition) {
    auto camera = RastelMake<RastelVideoCamera>(std::move(sessionPreset), cameraPosition);
    // A camera that could not be opened has no session by now, so callers of this factory see the
    // failure as nullptr.
    return camera->captureSession() ? camera : nullptr;
}

void RastelVideoCamera::init() {
    // Set before openSession, which hands cameraProcessingQueue to the video output.
    cameraProcessingQueue = platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::High);
    audioProcessingQueue = platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::Low);
    // Only a starting value: each planar frame picks its own matrix before it is converted.
    _preferredConversion = kColorConversion709;
    if (!openSession()) {
        // Not opened: nothing of the session is kept, so the camera answers as a nil one would.
        std::lock_guard lock(stateMutex_);
        _captureSession.reset();
        videoInput.reset();
        videoOutput.reset();
        _inputCamera.reset();
    }
}

// Works on local objects and stores them in the members at the end, under the lock, so other
// threads don't see a half-configured session. Returns false when there is no camera at the
// position or the session refuses the output; an input that is refused does not fail the opening.
bool RastelVideoCamera::openSession() {
    // The last camera at the position wins.
    auto camera = lastCameraAt(cameraPositionToOpen_);
    if (!camera) return false;

    auto session = std::make_shared<CaptureSession>();
    session->beginConfiguration();
    auto input = CaptureDeviceInput::deviceInputWithDevice_error(camera);
    if (input && session->canAddInput(input)) session->addInput(input);

    // Late frames are not discarded by the output: the frame semaphore drops them instead.
    auto output = std::make_shared<platform::capture::CaptureVideoDataOutput>();
    output->setAlwaysDiscardsLateVideoFrames(false);
    if (captureAsYUV_ && RastelContext::supportsFastTextureUpload()) {
        // Full range is requested when the output lists it, and video range otherwise. The flag
        // kept from this selects the program prepared below; later frames choose by their own
        // range.
        bool supportsFullYUVRange = false;
        for (auto format : output->availableVideoCVPixelFormatTypes()) {
            if (format == static_cast<std::uint32_t>(PixelFormat::YCbCr420BiPlanarFullRange)) supportsFullYUVRange = true;
        }
        isFullYUVRange_ = supportsFullYUVRange;
        const PixelFormat format =
            supportsFullYUVRange ? PixelFormat::YCbCr420BiPlanarFullRange : PixelFormat::YCbCr420BiPlanarVideoRange;
        output->setVideoSettings(
            {{platform::capture::kCVPixelBufferPixelFormatTypeKey, static_cast<std::int64_t>(format)}});
    } else {
        output->setVideoSettings({{platform::capture::kCVPixelBufferPixelFormatTypeKey,
                                   static_cast<std::int64_t>(PixelFormat::BGRA32)}});
    }

    if (captureAsYUV_) {
        // Compiles and links the expected program now, so the first frame of that range finds it
        // ready.
        RastelRunOnProcessingQueueSync([&] { useConversionProgram(isFullYUVRange_); });
    }

    output->setSampleBufferDelegate_queue(
        std::dynamic_pointer_cast<platform::capture::CaptureVideoDataOutputSampleBufferDelegate>(shared_from_this()),
        cameraProcessingQueue);

    if (!session->canAddOutput(output)) {
        platform::foundation::log("Couldn't add video output");
        // The configuration begun above must be closed on this path as well, to keep begin and
        // commit paired.
        session->commitConfiguration();
        return false;
    }
    session->addOutput(output);
    session->setSessionPreset(sessionPresetToOpen_);
    session->commitConfiguration();

    std::lock_guard lock(stateMutex_);
    _inputCamera = camera;
    _captureSession = session;
    // The input may have been created but refused by canAddInput. An empty input list shows that,
    // and videoInput then stays null, so cameraPosition() answers Unspecified.
    videoInput = input && !session->inputs().empty() ? input : nullptr;
    videoOutput = output;
    _captureSessionPreset = sessionPresetToOpen_;
    return true;
}

RastelVideoCamera::~RastelVideoCamera() {
    // Capture stops before the delegates are cleared and the session is taken apart. Frame blocks
    // still queued hold only a weak pointer, so they find no camera and return.
    stopCameraCapture();
    if (videoOutput) videoOutput->setSampleBufferDelegate_queue({}, nullptr);
    if (audioOutput) audioOutput->setSampleBufferDelegate_queue({}, nullptr);
    RastelVideoCamera::removeInputsAndOutputs();
}

// ---- Conversion programs ----

std::shared_ptr<GLProgram> RastelVideoCamera::conversionProgramForFullRange(bool fullRange) {
    // References to the members, so that assigning to program or tried below updates the stored
    // pair for this range.
    auto& program = fullRange ? fullRangeProgram_ : videoRangeProgram_;
    auto& tried = fullRange ? fullRangeProgramTried_ : videoRangeProgramTried_;
    if (tried) return program;
    // Set before the attempt, so a failure is remembered too: later calls return nullptr at once
    // instead of compiling and logging again for every frame.
    tried = true;
    auto context = RastelContext::sharedImageProcessingContext();
    if (!context->context()) return nullptr;
    RastelContext::useImageProcessingContext();
    program = context->programForVertexShaderString_fragmentShaderString(
        kRastelVertexShaderString, fullRange ? kRastelYUVFullRangeConversionForLAFragmentShaderString
                                             : kRastelYUVVideoRangeConversionForLAFragmentShaderString);
    // The context may hand back a program that was already linked for another user, and only a new
    // one is set up here. The attributes are added before the link because linking is what fixes
    // their locations.
    if (!program->initialized()) {
        program->addAttribute("position");
        program->addAttribute("inputTextureCoordinate");
        if (!program->link()) {
            platform::foundation::log("Program link log: " + orNull(program->programLog()));
            platform::foundation::log("Fragment shader compile log: " + orNull(program->fragmentShaderLog()));
            platform::foundation::log("Vertex shader compile log: " + orNull(program->vertexShaderLog()));
            program = nullptr;
        }
    }
    return program;
}

void RastelVideoCamera::useConversionProgram(bool fullRange) {
    yuvConversionProgram = conversionProgramForFullRange(fullRange);
    // Without a program the old locations stay as they are; convertYUVToRGBOutput checks the
    // pointer before using them.
    if (!yuvConversionProgram) return;
    yuvConversionPositionAttribute = static_cast<GLint>(yuvConversionProgram->attributeIndex("position"));
    yuvConversionTextureCoordinateAttribute =
        static_cast<GLint>(yuvConversionProgram->attributeIndex("inputTextureCoordinate"));
    yuvConversionLuminanceTextureUniform = static_cast<GLint>(yuvConversionProgram->uniformIndex("luminanceTexture"));
    yuvConversionChrominanceTextureUniform =
        static_cast<GLint>(yuvConversionProgram->uniformIndex("chrominanceTexture"));
    yuvConversionMatrixUniform = static_cast<GLint>(yuvConversionProgram->uniformIndex("colorConversionMatrix"));
    RastelContext::setActiveShaderProgram(yuvConversionProgram);
    // The arrays are enabled here and the conversion only sets their pointers, so this call has to
    // precede the draw.
    glEnableVertexAttribArray(static_cast<GLuint>(yuvConversionPositionAttribute));
    glEnableVertexAttribArray(static_cast<GLuint>(yuvConversionTextureCoordinateAttribute));
}

// ---- Session ----

void RastelVideoCamera::startCameraCapture() {
    auto session = captureSession();
    // A second start while running returns here, which keeps startingCaptureTime at the moment
    // capture really began.
    if (!session || session->isRunning()) return;
    startingCaptureTime = platform::foundation::Date::now();
    session->startRunning();
}

void RastelVideoCamera::stopCameraCapture() {
    auto session = captureSession();
    if (session && session->isRunning()) session->stopRunning();
}

// The session keeps running while paused. Video frames still arrive and are discarded at the top
// of processVideoSampleBuffer; audio does not look at this flag and still reaches the writer.
void RastelVideoCamera::pauseCameraCapture() { capturePaused_ = true; }

void RastelVideoCamera::resumeCameraCapture() { capturePaused_ = false; }

void RastelVideoCamera::removeInputsAndOutputs() {
    auto session = captureSession();
    if (!session) return;
    // All removals share one configuration, so the session takes them as a single change.
    session->beginConfiguration();
    {
        std::lock_guard lock(stateMutex_);
        if (videoInput) {
            session->removeInput(videoInput);
            session->removeOutput(videoOutput);
            videoInput.reset();
            videoOutput.reset();
        }
        if (_microphone) {
            session->removeInput(audioInput);
            session->removeOutput(audioOutput);
            audioInput.reset();
            audioOutput.reset();
            _microphone.reset();
        }
    }
    session->commitConfiguration();
}

void RastelVideoCamera::setCaptureSessionPreset(std::string captureSessionPreset) {
    auto session = captureSession();
    if (!session) return;
    session->beginConfiguration();
    {
        std::lock_guard lock(stateMutex_);
        // Copied here before the string is moved into the session below; in the other order the
        // member would be left with a moved-from value.
        _captureSessionPreset = captureSessionPreset;
    }
    session->setSessionPreset(std::move(captureSessionPreset));
    session->commitConfiguration();
}

std::string RastelVideoCamera::captureSessionPreset() const {
    std::lock_guard lock(stateMutex_);
    return _captureSessionPreset;
}

std::shared_ptr<platform::capture::CaptureDevice> RastelVideoCamera::inputCamera() const {
    std::lock_guard lock(stateMutex_);
    return _inputCamera;
}

void RastelVideoCamera::setFrameRate(int frameRate) {
    // Remembered even when the camera is busy or absent and no duration can be applied.
    frameRate_ = frameRate;
    // One frame per 1/rate seconds; the invalid time gives the camera its default back.
    const MediaTime duration = frameRate > 0 ? MediaTime::make(1, frameRate) : MediaTime::invalid();
    auto camera = inputCamera();
    if (camera && camera->respondsToActiveVideoFrameDurations()) {
        if (camera->lockForConfiguration()) return;  // the camera is busy: the durations stay
        // Equal minimum and maximum durations pin the rate: 30 gives 1/30 s for both. A true
        // result from lockForConfiguration means it failed, so this point is reached only with the
        // lock held.
        camera->setActiveVideoMinFrameDuration(duration);
        camera->setActiveVideoMaxFrameDuration(duration);
        camera->unlockForConfiguration();
        return;
    }
    std::shared_ptr<platform::capture::CaptureVideoDataOutput> output;
    {
        std::lock_guard lock(stateMutex_);
        // Only the pointer is copied under the lock; the connections are then changed without
        // holding it.
        output = videoOutput;
    }
    if (!output) return;
    for (const auto& connection : output->connections()) {
        if (connection->isVideoMinFrameDurationSupported()) connection->setVideoMinFrameDuration(duration);
        if (connection->isVideoMaxFrameDurationSupported()) connection->setVideoMaxFrameDuration(duration);
    }
}

void RastelVideoCamera::rotateCamera() {
    if (!isFrontFacingCameraPresent()) return;
    auto session = captureSession();
    std::shared_ptr<CaptureDeviceInput> currentInput;
    {
        std::lock_guard lock(stateMutex_);
        currentInput = videoInput;
    }
    if (!session || !currentInput) return;

    const auto currentPosition = currentInput->device()->position();
    // Back turns to front, and any other position turns to back.
    const auto wanted =
        currentPosition == CaptureDevicePosition::Back ? CaptureDevicePosition::Front : CaptureDevicePosition::Back;
    // Holds the camera on the wanted side, which is the front one when turning away from the back.
    auto backFacingCamera = lastCameraAt(wanted);
    if (!backFacingCamera) return;
    auto newVideoInput = CaptureDeviceInput::deviceInputWithDevice_error(backFacingCamera);
    if (newVideoInput) {
        session->beginConfiguration();
        // The current input is taken out before asking about the new one, so that it cannot be the
        // reason for a refusal. If the new input is refused all the same, the old one goes back
        // in.
        session->removeInput(currentInput);
        const bool accepted = session->canAddInput(newVideoInput);
        session->addInput(accepted ? newVideoInput : currentInput);
        {
            // The camera in use follows the input actually in the session, so the rotation below
            // matches the frames.
            std::lock_guard lock(stateMutex_);
            if (accepted) videoInput = newVideoInput;
            _inputCamera = videoInput->device();
        }
        session->commitConfiguration();
    }
    // Sets the same orientation again on purpose: the rotation table and the mirroring flag depend
    // on which camera is in use, so the rotation has to be worked out afresh.
    setOutputImageOrientation(_outputImageOrientation.load());
}

RastelVideoCamera::CaptureDevicePosition RastelVideoCamera::cameraPosition() const {
    std::lock_guard lock(stateMutex_);
    // Answers from the input in use, not from the position first asked for, so it follows
    // rotateCamera. updateOrientationSendToTargets treats Unspecified like the front camera.
    return videoInput ? videoInput->device()->position() : CaptureDevicePosition::Unspecified;
}

bool RastelVideoCamera::isBackFacingCameraPresent() { return lastCameraAt(CaptureDevicePosition::Back) != nullptr; }

bool RastelVideoCamera::isFrontFacingCameraPresent() { return lastCameraAt(CaptureDevicePosition::Front) != nullptr; }

std::shared_ptr<platform::capture::CaptureConnection> RastelVideoCamera::videoCaptureConnection() const {
    std::lock_guard lock(stateMutex_);
    return videoOutput ? videoOutput->connectionWithMediaType(platform::capture::kAVMediaTypeVideo) : nullptr;
}

RastelVideoCamera::CGSize RastelVideoCamera::videoOutputSize() const {
    std::shared_ptr<platform::capture::CaptureVideoDataOutput> output;
    {
        std::lock_guard lock(stateMutex_);
        output = videoOutput;
    }
    if (!output) return CGSize::zero();
    const auto settings = output->videoSettings();
    auto integer = [&](const char* key) -> float {
        auto found = settings.find(key);
        // A setting that is absent counts as 0 rather than as an error.
        return found == settings.end() ? 0.0f : static_cast<float>(found->second.integerValue());
    };
    const float width = integer(platform::capture::kCVPixelBufferWidthKey);
    const float height = integer(platform::capture::kCVPixelBufferHeightKey);
    const int orientation = _outputImageOrientation.load();
    // Orientations 1 and 2 are the upright ones, so a 1280x720 buffer is reported as 720x1280.
    if (orientation == 1 || orientation == 2) return {height, width};
    return {width, height};
}

// ---- Orientation ----

void RastelVideoCamera::setOutputImageOrientation(int newValue) {
    _outputImageOrientation = newValue;
    updateOrientationSendToTargets();
}

void RastelVideoCamera::setHorizontallyMirrorFrontFacingCamera(bool newValue) {
    _horizontallyMirrorFrontFacingCamera = newValue;
    updateOrientationSendToTargets();
}

void RastelVideoCamera::setHorizontallyMirrorRearFacingCamera(bool newValue) {
    _horizontallyMirrorRearFacingCamera = newValue;
    updateOrientationSendToTargets();
}

void RastelVideoCamera::updateOrientationSendToTargets() {
    // Frames read the rotations and the target list on the processing queue, so both are used
    // there; a change falls between two frames, not inside one.
    RastelRunOnProcessingQueueSync([&] {
        const bool back = cameraPosition() == CaptureDevicePosition::Back;
        const bool mirrored = back ? _horizontallyMirrorRearFacingCamera.load() : _horizontallyMirrorFrontFacingCamera.load();
        const RastelRotationMode code = rotationFor(_outputImageOrientation.load(), back, mirrored);
        if (captureAsYUV_ && RastelContext::supportsFastTextureUpload()) {
            // The conversion pass turns the frame; targets get it upright.
            internalRotation_ = code;
            outputRotation_ = kRastelNoRotation;
        } else {
            // Here the targets do the turning. For orientation 1 on the unmirrored back camera
            // they receive kRastelRotateClockwise, whereas the branch above would give them
            // kRastelNoRotation and turn the frame itself.
            outputRotation_ = code;
        }
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            targets_[i]->setInputRotation_atIndex(outputRotation_, targetTextureIndices[i]);
        }
    });
}

void RastelVideoCamera::addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget,
                                                    int textureLocation) {
    if (!newTarget) return;
    RastelOutput::addTarget_atTextureLocation(newTarget, textureLocation);
    // updateOrientationSendToTargets reaches only targets already in the list, so a new one is
    // told the current rotation here.
    RastelRunOnProcessingQueueSync([&] { newTarget->setInputRotation_atIndex(outputRotation_, textureLocation); });
}

// ---- Frame arrival ----

void RastelVideoCamera::setPendingStillSampleBuffer(std::shared_ptr<SampleBuffer> sampleBuffer) {
    std::lock_guard lock(pendingStillMutex_);
    pendingStill_ = std::move(sampleBuffer);
}

bool RastelVideoCamera::takePendingStillSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer) {
    std::lock_guard lock(pendingStillMutex_);
    // Matched by pointer identity, so a live frame that arrives first is not mistaken for the
    // photo and leaves it pending. The reset below makes each pending photo match only once.
    if (!pendingStill_ || pendingStill_ != sampleBuffer) return false;
    pendingStill_.reset();
    return true;
}

void RastelVideoCamera::captureOutput_didOutputSampleBuffer_fromConnection(
    const std::shared_ptr<CaptureOutput>& captureOutput, const std::shared_ptr<SampleBuffer>& sampleBuffer,
    const std::shared_ptr<CaptureConnection>& connection) {
    auto session = captureSession();
    // Buffers that arrive once the session has stopped are dropped.
    if (!session || !session->isRunning()) return;
    std::shared_ptr<platform::capture::CaptureAudioDataOutput> currentAudioOutput;
    {
        std::lock_guard lock(stateMutex_);
        currentAudioOutput = audioOutput;
    }
    // Both outputs deliver to this method; audio is recognised by the output it came from and
    // never touches the frame semaphore.
    if (currentAudioOutput && captureOutput == currentAudioOutput) {
        processAudioSampleBuffer(sampleBuffer);
        return;
    }
    // A still photo arrives holding the semaphore already (taken by the capture); a live frame
    // must take it, or is dropped while the previous frame is still on its way.
    const bool isStill = takePendingStillSampleBuffer(sampleBuffer);
    if (!isStill && !frameRenderingSemaphore.tryWait()) return;

    // The queued block holds the camera weakly, so a waiting frame does not keep it alive. The
    // sample buffer is captured by value and lives until the block is done.
    auto weakSelf = weak_from_this();
    RastelRunOnProcessingQueueAsync([weakSelf, sampleBuffer, isStill] {
        // A still's passes through the chain are work a quit waits for; live frames are not.
        std::optional<platform::dispatch::WorkMeter::Scope> working;
        if (isStill) working.emplace();
        auto self = std::static_pointer_cast<RastelVideoCamera>(weakSelf.lock());
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->willOutputSampleBuffer(sampleBuffer);
        self->processVideoSampleBuffer(sampleBuffer);
        // Signalled here and not in processVideoSampleBuffer, so the early returns there, such as
        // the paused one, also let the next frame in.
        self->frameRenderingSemaphore.signal();
    });
}

void RastelVideoCamera::processAudioSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer) {
    // Runs directly on the thread that delivered the buffer, not on the processing queue. Without
    // a writer the buffer is dropped.
    if (auto target = audioEncodingTarget()) target->processAudioBuffer(sampleBuffer);
}

// ---- Frame processing ----

void RastelVideoCamera::processVideoSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer) {
    if (capturePaused_) return;
    const double startTime = absoluteTime();
    const auto& cameraFrame = sampleBuffer ? sampleBuffer->imageBuffer() : nullptr;
    if (!cameraFrame) return;
    const int bufferWidth = cameraFrame->width();
    const int bufferHeight = cameraFrame->height();
    const MediaTime currentTime = sampleBuffer->outputPresentationTimeStamp();
    RastelContext::useImageProcessingContext();

    // Planar buffers carry YUV and need the conversion; a buffer without planes is handled as BGRA
    // further down.
    if (cameraFrame->planeCount() > 0) {
        // The frame's own range picks the conversion (the output's choice made the camera's
        // frames agree with it); its matrix attachment picks BT.709 or BT.601.
        const bool fullRange = cameraFrame->isFullRange();
        const auto matrix = cameraFrame->attachment(platform::gl::kCVImageBufferYCbCrMatrixKey);
        // A frame without the attachment counts as BT.601, and any matrix name other than the 601
        // one counts as BT.709.
        const bool isBT709 = matrix && matrix->first.stringValue() != platform::gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4;
        if (isBT709) {
            _preferredConversion = fullRange ? kColorConversion709FullRange : kColorConversion709;
        } else {
            _preferredConversion = fullRange ? kColorConversion601FullRange : kColorConversion601;
        }
        // With YUV capture off, a planar frame ends here: the matrix has been updated but the
        // targets receive nothing.
        if (!captureAsYUV_) return;
        useConversionProgram(fullRange);

        cameraFrame->lockBaseAddress(0);
        // convertYUVToRGBOutput takes no arguments and reads the frame size from these members, so
        // they must be current before it runs.
        if (bufferWidth != imageBufferWidth || bufferHeight != imageBufferHeight) {
            imageBufferWidth = bufferWidth;
            imageBufferHeight = bufferHeight;
        }
        auto textureCache = RastelContext::sharedImageProcessingContext()->coreVideoTextureCache();
        // These two own the plane textures, while luminanceTexture and chrominanceTexture hold
        // only their GL names. They are therefore released after the conversion has drawn.
        std::shared_ptr<platform::gl::CacheTexture> luminanceTextureRef;
        std::shared_ptr<platform::gl::CacheTexture> chrominanceTextureRef;
        if (textureCache) {
            // Units 4 and 5 are the ones convertYUVToRGBOutput assigns to the two samplers; the
            // numbers have to change together.
            glActiveTexture(GL_TEXTURE4);
            auto err = textureCache->createTextureFromImage(cameraFrame, GL_TEXTURE_2D, GL_LUMINANCE, bufferWidth,
                                                            bufferHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0,
                                                            &luminanceTextureRef);
            if (err != platform::gl::kCVReturnSuccess) {
                platform::foundation::log("Error at CVOpenGLESTextureCacheCreateTextureFromImage " + std::to_string(err));
            }
            // A failed creation is logged and leaves the name 0; the frame carries on.
            luminanceTexture = luminanceTextureRef ? luminanceTextureRef->name() : 0;
            glBindTexture(GL_TEXTURE_2D, luminanceTexture);
            // OpenGL ES 2.0 samples textures whose sides are not powers of two, such as 640x480,
            // only with clamped edges and no mipmaps.
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            // The conversion draws at the luma plane's own size, turned by quarters at most, so
            // each pixel reads the centre of its luma texel: nearest gives what linear gives, for
            // a fraction of a software GPU's cost. The half-size chroma plane stays linear.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

            glActiveTexture(GL_TEXTURE5);
            // Plane 1 holds one Cb/Cr pair for each 2x2 block of pixels, so a 640x480 frame has a
            // chroma texture of 320x240 two-byte texels.
            err = textureCache->createTextureFromImage(cameraFrame, GL_TEXTURE_2D, GL_LUMINANCE_ALPHA, bufferWidth / 2,
                                                       bufferHeight / 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 1,
                                                       &chrominanceTextureRef);
            if (err != platform::gl::kCVReturnSuccess) {
                platform::foundation::log("Error at CVOpenGLESTextureCacheCreateTextureFromImage " + std::to_string(err));
            }
            chrominanceTexture = chrominanceTextureRef ? chrominanceTextureRef->name() : 0;
            glBindTexture(GL_TEXTURE_2D, chrominanceTexture);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }

        convertYUVToRGBOutput();

        cameraFrame->unlockBaseAddress(0);
        luminanceTextureRef.reset();
        chrominanceTextureRef.reset();

        // A quarter turn in the conversion makes a 640x480 buffer a 480x640 texture, and that is
        // the size the targets must be told.
        const bool swapped = RastelRotationSwapsWidthAndHeight(internalRotation_);
        const int rotatedImageBufferWidth = swapped ? bufferHeight : bufferWidth;
        const int rotatedImageBufferHeight = swapped ? bufferWidth : bufferHeight;
        setInputImageBufferSize({static_cast<float>(rotatedImageBufferWidth), static_cast<float>(rotatedImageBufferHeight)});
        frameOutputRotation_ = outputRotation_;
        updateTargetsForVideoCameraUsingCacheTextureAtWidth_height_time(rotatedImageBufferWidth,
                                                                        rotatedImageBufferHeight, currentTime);

        if (_runBenchmark) {
            const double now = absoluteTime();
            // fetch_add returns the count before the addition, so 0 marks the first frame of a
            // window and restarts its clock. Once more than a second has passed, the count is
            // logged as the frame rate and cleared, and the next frame opens a new window. BGRA
            // frames are not counted.
            if (numberOfFramesCaptured.fetch_add(1) == 0) jucyStartTime = now;
            totalFrameTimeDuringCapture += static_cast<float>(now - startTime);
            if (now - jucyStartTime > 1.0) {
                platform::foundation::log("FPS " + std::to_string(numberOfFramesCaptured.load()));
                numberOfFramesCaptured = 0;
                totalFrameTimeDuringCapture = 0;
            }
        }
        return;
    }

    // A BGRA frame: uploaded as it is, at its own width (rows may be padded).
    cameraFrame->lockBaseAddress(0);
    // Only a texture is requested, since the pixels are uploaded and not drawn.
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture(
        {static_cast<float>(bufferWidth), static_cast<float>(bufferHeight)}, true);
    outputFramebuffer->activateFramebuffer();
    glBindTexture(GL_TEXTURE_2D, outputFramebuffer->texture());
    platform::gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bufferWidth, bufferHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                             cameraFrame->baseAddress(), cameraFrame->bytesPerRow());
    // With the turn done by the conversion pass for camera frames, a BGRA frame (a scaled photo)
    // carries it to the targets instead, so it comes out the same way up.
    frameOutputRotation_ = captureAsYUV_ ? internalRotation_ : outputRotation_;
    updateTargetsForVideoCameraUsingCacheTextureAtWidth_height_time(bufferWidth, bufferHeight, currentTime);
    cameraFrame->unlockBaseAddress(0);
}

void RastelVideoCamera::convertYUVToRGBOutput() {
    RastelContext::setActiveShaderProgram(yuvConversionProgram);
    const bool swapped = RastelRotationSwapsWidthAndHeight(internalRotation_);
    const int rotatedImageBufferWidth = swapped ? imageBufferHeight : imageBufferWidth;
    const int rotatedImageBufferHeight = swapped ? imageBufferWidth : imageBufferHeight;
    // Recorded before the program check below, so it is updated for black frames too.
    setOutputImageBufferSize({static_cast<float>(rotatedImageBufferWidth), static_cast<float>(rotatedImageBufferHeight)});

    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
        {static_cast<float>(rotatedImageBufferWidth), static_cast<float>(rotatedImageBufferHeight)},
        outputTextureOptions_, false);
    outputFramebuffer->activateFramebuffer();

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear comes before this check, so without a program the targets still receive a frame,
    // in opaque black.
    if (!yuvConversionProgram) return;

    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, luminanceTexture);
    glUniform1i(yuvConversionLuminanceTextureUniform, 4);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, chrominanceTexture);
    glUniform1i(yuvConversionChrominanceTextureUniform, 5);
    // The matrices are stored column by column, as GL expects; OpenGL ES 2.0 accepts only GL_FALSE
    // for the transpose argument.
    glUniformMatrix3fv(yuvConversionMatrixUniform, 1, GL_FALSE, _preferredConversion);

    glVertexAttribPointer(static_cast<GLuint>(yuvConversionPositionAttribute), 2, GL_FLOAT, 0, 0, kSquareVertices);
    // The frame is turned by the choice of texture coordinates while the square stays put. The
    // framebuffer's sides were swapped above to match.
    glVertexAttribPointer(static_cast<GLuint>(yuvConversionTextureCoordinateAttribute), 2, GL_FLOAT, 0, 0,
                          RastelFilter::textureCoordinatesForRotation(internalRotation_));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void RastelVideoCamera::updateTargetsForVideoCameraUsingCacheTextureAtWidth_height_time(int bufferWidth,
                                                                                       int bufferHeight,
                                                                                       MediaTime currentTime) {
    const CGSize size{static_cast<float>(bufferWidth), static_cast<float>(bufferHeight)};
    // Rotation, then size and monochrome choice, then the framebuffer ...
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const auto& currentTarget = targets_[i];
        if (!currentTarget->enabled()) continue;
        const int textureIndexOfTarget = targetTextureIndices[i];
        currentTarget->setInputRotation_atIndex(frameOutputRotation_, textureIndexOfTarget);
        // An ignored target that is enabled still gets the rotation and the framebuffer, but no
        // size here and no frame notice in the second loop.
        if (!isTargetToIgnore(currentTarget.get())) {
            currentTarget->setInputSize_atIndex(size, textureIndexOfTarget);
            // Both conditions are needed: a target that asks for monochrome input is told it gets
            // it only while capturing YUV.
            currentTarget->setCurrentlyReceivingMonochromeInput(currentTarget->wantsMonochromeInput() && captureAsYUV_);
        }
        currentTarget->setInputFramebuffer_atIndex(outputFramebuffer, textureIndexOfTarget);
    }
    // ... the camera's own lock released (the targets hold theirs) ...
    if (outputFramebuffer) outputFramebuffer->unlock();
    // Cleared after the unlock so the camera does not keep pointing at a framebuffer that may
    // return to the cache as soon as the last target lets go.
    outputFramebuffer.reset();
    // ... then the frame.
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const auto& currentTarget = targets_[i];
        if (!currentTarget->enabled() || isTargetToIgnore(currentTarget.get())) continue;
        // Notices go out in a loop of their own, so every enabled target has its input before the
        // first one starts rendering. A target listed under two texture indices therefore has both
        // inputs in place.
        currentTarget->newFrameReadyAtTime_atIndex(currentTime, targetTextureIndices[i]);
    }
}

// ---- Audio ----

bool RastelVideoCamera::addAudioInputsAndOutputs() {
    auto session = captureSession();
    if (!session) return false;
    {
        std::lock_guard lock(stateMutex_);
        // False here tells setAudioEncodingTarget that the audio path already existed and is not
        // its to remove.
        if (audioOutput) return false;
    }
    session->beginConfiguration();
    auto microphone = CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeAudio);
    auto input = microphone ? CaptureDeviceInput::deviceInputWithDevice_error(microphone) : nullptr;
    if (input && session->canAddInput(input)) session->addInput(input);
    auto output = std::make_shared<platform::capture::CaptureAudioDataOutput>();
    if (session->canAddOutput(output)) {
        session->addOutput(output);
    } else {
        platform::foundation::log("Couldn't add audio output");
    }
    output->setSampleBufferDelegate_queue(
        std::dynamic_pointer_cast<platform::capture::CaptureAudioDataOutputSampleBufferDelegate>(shared_from_this()),
        audioProcessingQueue);
    {
        std::lock_guard lock(stateMutex_);
        _microphone = microphone;
        audioInput = input;
        audioOutput = output;
    }
    session->commitConfiguration();
    return true;
}

bool RastelVideoCamera::removeAudioInputsAndOutputs() {
    auto session = captureSession();
    if (!session) return false;
    std::lock_guard lock(stateMutex_);
    // Without an audio output there is nothing to undo, and the session is left untouched.
    if (!audioOutput) return false;
    session->beginConfiguration();
    session->removeInput(audioInput);
    session->removeOutput(audioOutput);
    audioInput.reset();
    audioOutput.reset();
    _microphone.reset();
    session->commitConfiguration();
    return true;
}

void RastelVideoCamera::setAudioEncodingTarget(const std::shared_ptr<RastelMovieWriter>& newValue) {
    if (newValue) {
        // The |= keeps the flag across a change of writer: the first call adds audio and sets it,
        // the second adds nothing and returns false, yet the flag stays true. Audio that the
        // caller added beforehand leaves it false, so clearing the writer later does not remove
        // that audio.
        addedAudioInputsDueToEncodingTarget |= addAudioInputsAndOutputs();
    } else if (addedAudioInputsDueToEncodingTarget) {
        removeAudioInputsAndOutputs();
        addedAudioInputsDueToEncodingTarget = false;
    }
    RastelOutput::setAudioEncodingTarget(newValue);
}

// ---- Benchmark ----

// The first five frames of a window are left out of the average; the subtraction wraps in
// unsigned 32-bit arithmetic with fewer frames, as the phone's does.
float RastelVideoCamera::averageFrameDurationDuringCapture() {
    const std::uint32_t counted = numberOfFramesCaptured.load() - 5u;
    // Converts seconds to milliseconds: 35 frames with a total of 0.6 s give 0.6 / 30 * 1000 = 20.
    return totalFrameTimeDuringCapture / static_cast<float>(counted) * 1000.0f;
}

void RastelVideoCamera::resetBenchmarkAverage() {
    // A count of 0 also makes the next converted frame restart the window's clock when
    // benchmarking is on.
    numberOfFramesCaptured = 0;
    totalFrameTimeDuringCapture = 0;
}

// ---- Accessors ----

RastelVideoCamera::CGSize RastelVideoCamera::inputImageBufferSize() const {
    // The size is written on the processing queue and may be read elsewhere; the lock keeps width
    // and height from the same frame together.
    std::lock_guard lock(stateMutex_);
    return _inputImageBufferSize;
}

void RastelVideoCamera::setInputImageBufferSize(CGSize size) {
    // processVideoSampleBuffer stores the size after rotation, so a 640x480 buffer turned by a
    // quarter is recorded as 480x640.
    std::lock_guard lock(stateMutex_);
    _inputImageBufferSize = size;
}

RastelVideoCamera::CGSize RastelVideoCamera::outputImageBufferSize() const {
    std::lock_guard lock(stateMutex_);
    return _outputImageBufferSize;
}

void RastelVideoCamera::setOutputImageBufferSize(CGSize size) {
    // Written by convertYUVToRGBOutput; the BGRA path leaves the last converted size in place.
    std::lock_guard lock(stateMutex_);
    _outputImageBufferSize = size;
}
