/*
 * Encodes rendered frames and sound into a movie file, using a GL context and a queue of its own.
 * A frame arrives as a locked framebuffer, has its time checked and shifted for pauses on the
 * caller's thread, and is then drawn and appended on the writer's queue. Live recording drops what
 * the encoder cannot take, while offline recording makes the producer wait. The first sample,
 * picture or sound, fixes startTime and opens the session. mutex_ guards the times and callbacks,
 * and inFlightMutex_ goes with the count of queued frames. An audio track has to be added before
 * recording starts.
 */
#include "gpu/RastelMovieWriter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <thread>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelFramebuffer.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/gl/PixelTransfer.h"
#include "platform/gl/TextureCache.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/system/AudioSession.h"

using platform::foundation::log;
using platform::media::AssetWriterStatus;

namespace {

// The encoder's queue, as the writer sees it: busy with five frames in flight, the one being
// written and four waiting, about 170 ms at 30 frames a second. A live frame then finds it busy
// and is dropped; a slow frame costs none: the encoder's first frame, its key frames, a moment
// without a core (x264's first frame took 45-130 ms on a busy machine, more than three frames'
// time). An offline frame waits for room, and offline reading stays as close to the encoder.
constexpr int kFramesInFlightWhenBusy = 5;

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// The result points into the dictionary, so it is valid only while that dictionary lives
// unchanged. A missing key gives null, which lets callers test presence and type in a single
// condition.
const platform::foundation::Value* valueFor(const platform::foundation::Dictionary& dictionary, const char* key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

RastelMovieWriter::RastelMovieWriter(std::string newMovieURL, CGSize newSize, std::string newFileType,
                                     std::optional<Dictionary> outputSettings)
    : movieURL(std::move(newMovieURL)), fileType(std::move(newFileType)), videoSize(newSize) {
    // An invalid startTime means that no session is open yet. Both the video and the audio path
    // test for it to decide whether their sample opens one.
    startTime = MediaTime::invalid();
    if (outputSettings) {
        // Read before initializeMovieWithOutputSettings runs, because the video input created
        // there takes its real-time flag from encodingLiveVideo_. A value that is not a number
        // leaves the default alone.
        if (const auto* live = valueFor(*outputSettings, "EncodingLiveVideo"); live && live->isNumber()) {
            encodingLiveVideo_ = live->boolValue();
        }
    }
    // Negative infinity stands for no sample so far. It lies before every real time, so the first
    // frame is never taken for a repeat, and duration() can tell that a track has delivered
    // nothing.
    previousFrameTime = MediaTime::negativeInfinity();
    previousAudioTime = MediaTime::negativeInfinity();
    pausingTimeDiff = MediaTime::invalid();
    previousFrameTimeWhilePausing = MediaTime::invalid();

    // A context of its own, sharing textures with the pipeline's.
    movieWriterContext_ = std::make_shared<RastelContext>();
    if (auto shared = RastelContext::sharedImageProcessingContext()->context()) {
        movieWriterContext_->useSharegroup(shared->sharegroup());
    }
    // GL objects belong to a context, so the program is set up on the writer's queue with its
    // context current. The call is synchronous, which means the attribute and uniform locations
    // are known before the constructor returns.
    RastelRunOnContextQueueSync(movieWriterContext_, [this] {
        // Without a GL context the program stays unset, and renderAtInternalSizeUsingFramebuffer
        // then returns before it draws anything.
        if (!movieWriterContext_->context()) return;
        movieWriterContext_->useAsCurrentContext();
        colorSwizzlingProgram = movieWriterContext_->programForVertexShaderString_fragmentShaderString(
            kRastelVertexShaderString, kRastelPassthroughFragmentShaderString);
        // Attribute names have to be registered before the link, and their locations can be read
        // only after it. A program that is already initialized skips this part and goes straight
        // to the lookup.
        if (!colorSwizzlingProgram->initialized()) {
            colorSwizzlingProgram->addAttribute("position");
            colorSwizzlingProgram->addAttribute("inputTextureCoordinate");
            if (!colorSwizzlingProgram->link()) {
                log("Program link log: " + orNull(colorSwizzlingProgram->programLog()));
                log("Fragment shader compile log: " + orNull(colorSwizzlingProgram->fragmentShaderLog()));
                log("Vertex shader compile log: " + orNull(colorSwizzlingProgram->vertexShaderLog()));
                // A null program is the mark that drawing is impossible; the render step checks
                // for it. The movie file is still set up after this.
                colorSwizzlingProgram = nullptr;
                return;
            }
        }
        colorSwizzlingPositionAttribute = static_cast<GLint>(colorSwizzlingProgram->attributeIndex("position"));
        colorSwizzlingTextureCoordinateAttribute =
            static_cast<GLint>(colorSwizzlingProgram->attributeIndex("inputTextureCoordinate"));
        colorSwizzlingInputTextureUniform = static_cast<GLint>(colorSwizzlingProgram->uniformIndex("inputImageTexture"));
        movieWriterContext_->setContextShaderProgram(colorSwizzlingProgram);
        // Enabled arrays are state of this context, so doing it once here serves the draws that
        // come later.
        glEnableVertexAttribArray(static_cast<GLuint>(colorSwizzlingPositionAttribute));
        glEnableVertexAttribArray(static_cast<GLuint>(colorSwizzlingTextureCoordinateAttribute));
    });
    initializeMovieWithOutputSettings(std::move(outputSettings));
}

RastelMovieWriter::~RastelMovieWriter() {
    // Runs synchronously on the writer's queue, so the GL names are deleted before the members
    // they belong to go away.
    destroyDataFBO();
    if (firstInputFramebuffer) {
        // A frame that was set but never announced still holds its lock. The framebuffer is moved
        // into the block, which therefore needs nothing from the writer while it is being
        // destroyed.
        auto framebuffer = std::move(firstInputFramebuffer);
        RastelRunOnProcessingQueueAsync([framebuffer] { framebuffer->unlock(); });
    }
}

// Creates the file writer, the video input and the pixel buffer adaptor, in that order, since the
// adaptor wraps the input. Audio is not set up here; setHasAudioTrack_audioSettings adds it later
// on request.
void RastelMovieWriter::initializeMovieWithOutputSettings(std::optional<Dictionary> outputSettings) {
    isRecording = false;
    isPausing_ = false;
    enabled_ = true;
    Error error;
    assetWriter_ = platform::media::AssetWriter::create(movieURL, fileType, &error);
    if (!assetWriter_) {
        log("Error: " + error.localizedDescription());
        // No failure block can have been set yet during construction, so the error is kept and
        // startRecording reports it.
        creationError_ = error;
        return;
    }
    // The movie is written in one-second fragments, so a file that never gets finished can still
    // hold whole, readable fragments.
    assetWriter_->setMovieFragmentInterval(1.0);

    platform::media::VideoSettings settings;
    settings.width = static_cast<int>(videoSize.width);
    settings.height = static_cast<int>(videoSize.height);
    if (outputSettings) {
        // The movie size is only the default for the encoded size, and each setting replaces its
        // own field. With videoSize 1280 x 720 and just a Width of 640, the encoder is asked for
        // 640 x 720. Entries of the wrong type are ignored.
        if (const auto* width = valueFor(*outputSettings, "Width"); width && width->isNumber()) {
            settings.width = static_cast<int>(width->doubleValue());
        }
        if (const auto* height = valueFor(*outputSettings, "Height"); height && height->isNumber()) {
            settings.height = static_cast<int>(height->doubleValue());
        }
        const auto* compression = valueFor(*outputSettings, "AVVideoCompressionPropertiesKey");
        // A missing entry, or one that is not a dictionary, gives null here, and the encoder
        // settings keep their defaults.
        if (const auto* properties = compression ? compression->asDictionary() : nullptr) {
            if (const auto* rate = valueFor(*properties, "AverageBitRate"); rate && rate->isNumber()) {
                settings.averageBitRate = static_cast<int>(rate->doubleValue());
            }
            if (const auto* interval = valueFor(*properties, "MaxKeyFrameInterval"); interval && interval->isNumber()) {
                settings.maxKeyFrameInterval = static_cast<int>(interval->doubleValue());
            }
            if (const auto* profile = valueFor(*properties, "ProfileLevel"); profile && profile->isString()) {
                settings.profileLevel = profile->stringValue();
            }
        }
    }
    assetWriterVideoInput = platform::media::AssetWriterInput::videoInput(settings);
    assetWriterVideoInput->setExpectsMediaDataInRealTime(encodingLiveVideo_);
    // The buffers have the size of videoSize, not the size in the settings, because frames are
    // drawn at videoSize. The two differ when Width or Height is overridden.
    assetWriterPixelBufferInput = std::make_shared<platform::media::AssetWriterInputPixelBufferAdaptor>(
        assetWriterVideoInput, static_cast<int>(videoSize.width), static_cast<int>(videoSize.height));
    assetWriter_->addInput(assetWriterVideoInput);
}

void RastelMovieWriter::setEncodingLiveVideo(bool value) {
    // Inputs that already exist are told at once. An audio input added later picks the value up
    // when it is created.
    encodingLiveVideo_ = value;
    if (assetWriterVideoInput) assetWriterVideoInput->setExpectsMediaDataInRealTime(value);
    if (assetWriterAudioInput) assetWriterAudioInput->setExpectsMediaDataInRealTime(value);
}

void RastelMovieWriter::setCompletionBlock(std::function<void()> block) {
    // The blocks are set and copied under mutex_, since they are called from other threads and
    // queues. A replaced block may still finish a call that had already begun.
    std::lock_guard lock(mutex_);
    completionBlock = std::move(block);
}

void RastelMovieWriter::setFailureBlock(std::function<void(const Error&)> block) {
    std::lock_guard lock(mutex_);
    failureBlock = std::move(block);
}

void RastelMovieWriter::setVideoInputReadyCallback(std::function<bool()> callback) {
    // Having a callback also changes who starts the writer: the first frame then leaves that to
    // enableSynchronizationCallbacks, which must be called after the callback is set. The callback
    // returns true while there is more to read and false at the end of its track.
    std::lock_guard lock(mutex_);
    videoInputReadyCallback = std::move(callback);
}

void RastelMovieWriter::setAudioInputReadyCallback(std::function<bool()> callback) {
    std::lock_guard lock(mutex_);
    audioInputReadyCallback = std::move(callback);
}

void RastelMovieWriter::setAudioProcessingCallback(AudioProcessingCallback callback) {
    std::lock_guard lock(mutex_);
    audioProcessingCallback_ = std::move(callback);
}

// The failure block is used only when there is an actual error. A dropped frame reports without
// one and so goes to the delegate, even when a failure block is set.
void RastelMovieWriter::reportFailure(const std::optional<Error>& error) {
    std::function<void(const Error&)> failure;
    {
        // Copied under the lock and called outside it, so the block can call the setters of this
        // writer without locking itself out.
        std::lock_guard lock(mutex_);
        failure = failureBlock;
    }
    if (error && failure) {
        failure(*error);
        return;
    }
    if (auto delegate = delegate_.lock()) delegate->movieRecordingFailedWithError(error);
}

// ---- Audio track ----

void RastelMovieWriter::setHasAudioTrack(bool newValue) { setHasAudioTrack_audioSettings(newValue, std::nullopt); }

void RastelMovieWriter::setHasAudioTrack_audioSettings(bool newValue, std::optional<Dictionary> audioOutputSettings) {
    hasAudioTrack_ = newValue;
    // The first audio input stays: later calls change only the flag and ignore their settings.
    // Passing false does not remove the input, but processAudioBuffer then discards the sound.
    if (!newValue || !assetWriter_ || assetWriterAudioInput) return;
    platform::media::AudioSettings settings;
    // The defaults are the audio session's own rate, one channel and 64000 bits a second. Each
    // setting given replaces only its own field, so a dictionary with nothing but a channel count
    // of 2 yields stereo at the session's rate.
    settings.sampleRate = platform::system::AudioSession::sharedInstance().sampleRate();
    settings.numberOfChannels = 1;
    settings.encoderBitRate = 64000;
    if (audioOutputSettings && !shouldPassthroughAudio_) {
        if (const auto* rate = valueFor(*audioOutputSettings, "AVSampleRateKey"); rate && rate->isNumber()) {
            settings.sampleRate = rate->doubleValue();
        }
        if (const auto* channels = valueFor(*audioOutputSettings, "AVNumberOfChannelsKey"); channels && channels->isNumber()) {
            settings.numberOfChannels = static_cast<int>(channels->doubleValue());
        }
        if (const auto* bitRate = valueFor(*audioOutputSettings, "AVEncoderBitRateKey"); bitRate && bitRate->isNumber()) {
            settings.encoderBitRate = static_cast<int>(bitRate->doubleValue());
        }
    }
    // Pass-through drops the settings: encoded samples go into the file as they come.
    auto input = shouldPassthroughAudio_ ? platform::media::AssetWriterInput::audioPassthroughInput()
                                         : platform::media::AssetWriterInput::audioInput(settings);
    if (!assetWriter_->canAddInput(input)) {
        log("RastelMovieWriter: the audio track must be set before recording starts");
        return;
    }
    input->setExpectsMediaDataInRealTime(encodingLiveVideo_);
    assetWriter_->addInput(input);
    // Kept only after the writer has accepted it. A refused input leaves the member null, and the
    // audio path then discards its samples.
    assetWriterAudioInput = input;
}

// ---- Recording ----

void RastelMovieWriter::startRecording() {
    if (!assetWriter_) {
        // The error from construction is delivered now, when the caller has had a chance to set a
        // block or delegate.
        reportFailure(creationError_);
        return;
    }
    // Arms the completion block again: endProcessing calls it once and then sets this flag.
    alreadyFinishedRecording = false;
    {
        std::lock_guard lock(mutex_);
        // An invalid startTime makes the next sample open the session, and an invalid
        // pausingTimeDiff means there is no pause to subtract.
        startTime = MediaTime::invalid();
        recordedSeconds_ = 0;
        pausingTimeDiff = MediaTime::invalid();
    }
    isPausing_ = false;
    bool started = true;
    RastelRunOnContextQueueSync(movieWriterContext_, [&] {
        std::lock_guard lock(mutex_);
        // With an audio callback the start is left to enableSynchronizationCallbacks or to the
        // first video frame. The status test keeps a writer that has already started from being
        // started twice.
        if (!audioInputReadyCallback && assetWriter_->status() == AssetWriterStatus::Unknown) {
            started = assetWriter_->startWriting();
        }
    });
    if (!started) {
        auto error = assetWriter_->error();
        log("Error: " + (error ? error->localizedDescription() : std::string("(null)")));
        reportFailure(error);
    }
    isRecording = true;
}

void RastelMovieWriter::startRecordingInOrientation(const platform::graphics::AffineTransform& orientationTransform) {
    // The transform belongs to the video input and must be in place before writing starts, so the
    // order of these two calls matters.
    setTransform(orientationTransform);
    startRecording();
}

void RastelMovieWriter::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int) {
    // A frame that was replaced before newFrameReadyAtTime_atIndex took it would otherwise stay
    // locked and never return to the cache.
    if (firstInputFramebuffer) firstInputFramebuffer->unlock();
    firstInputFramebuffer = std::move(newInputFramebuffer);
    if (firstInputFramebuffer) firstInputFramebuffer->lock();
}

void RastelMovieWriter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int) {
    // Takes over the lock from setInputFramebuffer_atIndex, so from here each path must give it
    // back exactly once: the early exits through release, the others through writeFrame.
    auto framebuffer = std::move(firstInputFramebuffer);
    auto release = [&framebuffer] {
        if (framebuffer) framebuffer->unlock();
    };
    if (!isRecording || !frameTime.isValid() || !assetWriter_) {
        release();
        return;
    }
    bool startSession = false;
    {
        std::lock_guard lock(mutex_);
        // A filter chain may announce the same frame more than once. A repeat carries the same
        // time and is given back without being written.
        if (frameTime == previousFrameTime || frameTime.isIndefinite()) {
            release();
            return;
        }
        // While paused, the time that passes is added up frame by frame. Paused frames at 10.0,
        // 10.1 and 10.2 s add 0, 0.1 and 0.1, so the total is 0.2 s. A frame at 10.3 s after the
        // pause is then written at 10.1 s, which closes the gap.
        if (isPausing_) {
            if (!previousFrameTimeWhilePausing.isValid()) {
                // Set to zero only for the first pause of a recording. Later pauses add to the
                // same total, because every frame after them has to be shifted by all the pauses
                // before it.
                if (!pausingTimeDiff.isValid()) pausingTimeDiff = MediaTime::zero();
                previousFrameTimeWhilePausing = frameTime;
            }
            pausingTimeDiff =
                MediaTime::add(pausingTimeDiff, MediaTime::subtract(frameTime, previousFrameTimeWhilePausing));
            previousFrameTimeWhilePausing = frameTime;
            release();
            return;
        }
        // Forgets the last paused frame, so that the next pause measures from its own first frame
        // and not across the recorded stretch between the two.
        if (previousFrameTimeWhilePausing.isValid()) previousFrameTimeWhilePausing = MediaTime::invalid();
        if (pausingTimeDiff.isValid()) frameTime = MediaTime::subtract(frameTime, pausingTimeDiff);
        // Testing and setting startTime under one lock ensures that, when picture and sound arrive
        // together on two threads, only one of them opens the session.
        startSession = !startTime.isValid();
        if (startSession) startTime = frameTime;
        // Taken now rather than when the write step ends, so a repeat of this frame that arrives
        // before then is recognised too.
        previousFrameTime = frameTime;
    }
    if (startSession) {
        // mutex_ has been released by now, because the block on the writer's queue takes it again.
        // The call is synchronous, so the session is open before this frame is queued for writing.
        RastelRunOnContextQueueSync(movieWriterContext_, [&] {
            bool ownCallback;
            {
                std::lock_guard lock(mutex_);
                ownCallback = static_cast<bool>(videoInputReadyCallback);
            }
            // With a video callback set, enableSynchronizationCallbacks starts the writer instead.
            // The session starts at the frame's own time, so a movie whose first frame is stamped
            // 5 s begins with that frame and not with a gap of 5 s.
            if (!ownCallback && assetWriter_->status() == AssetWriterStatus::Unknown) assetWriter_->startWriting();
            assetWriter_->startSessionAtSourceTime(frameTime);
        });
    }
    // Live recording never waits: a frame finding the encoder busy is dropped.
    if (encodingLiveVideo_ && framesInFlight_.load() >= kFramesInFlightWhenBusy) {
        release();
        log("1: Had to drop a video frame: " + frameTime.description());
        ++droppedFrames_;
        reportFailure(std::nullopt);
        return;
    }
    // Holds the producer back, which keeps the number of locked framebuffers small when frames are
    // read faster than they can be encoded.
    if (!encodingLiveVideo_) waitForRoomInEncoderQueue();
    // The writer's context reads the frame's texture: the pipeline's drawing must be complete.
    if (RastelContext::sharedImageProcessingContext()->context()) glFinish();
    // Counted before it is queued, so the next frame's test already includes this one.
    ++framesInFlight_;
    // The block owns the writer until the frame is written. shared_from_this requires the writer
    // to be held by a shared_ptr.
    auto self = std::static_pointer_cast<RastelMovieWriter>(shared_from_this());
    RastelRunOnContextQueueAsync(movieWriterContext_, [self, framebuffer, frameTime] {
        self->writeFrame(framebuffer, frameTime);
        {
            // The count goes down under the mutex that waitForRoomInEncoderQueue holds while
            // testing it. Otherwise the notice could fall between that test and the wait and be
            // missed.
            std::lock_guard lock(self->inFlightMutex_);
            --self->framesInFlight_;
        }
        self->frameWritten_.notify_all();
    });
}

void RastelMovieWriter::waitForRoomInEncoderQueue() {
    // On the writer's own queue the frames ahead could never be written while it waits.
    if (movieWriterContext_ && movieWriterContext_->contextQueue()->isCurrent()) return;
    // Waiting makes sense only while the writer may still take frames. Once recording stops, the
    // track ends or the writer leaves the Unknown and Writing states, the caller goes on even
    // though the queue is full.
    auto takesFrames = [this] {
        if (videoEncodingIsFinished || !isRecording) return false;
        const auto status = assetWriter_->status();
        return status == AssetWriterStatus::Unknown || status == AssetWriterStatus::Writing;
    };
    std::unique_lock lock(inFlightMutex_);
    // The status is looked at again now and then: a writer that fails or is cancelled signals nothing.
    while (framesInFlight_.load() >= kFramesInFlightWhenBusy && takesFrames()) {
        frameWritten_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// Draws one frame into the pixel buffer and appends it, on the writer's queue. Whatever the
// outcome, the framebuffer is given back once; failures are counted in droppedFrames_ and reported
// without an error.
void RastelMovieWriter::writeFrame(std::shared_ptr<RastelFramebuffer> inputFramebuffer, MediaTime frameTime) {
    auto release = [&] {
        // Back to the cache through the processing queue, which owns it.
        if (inputFramebuffer) RastelRunOnProcessingQueueAsync([inputFramebuffer] { inputFramebuffer->unlock(); });
    };
    auto& input = *assetWriterVideoInput;
    // Tested before drawing, so a live frame that cannot be taken costs no GL work.
    if (!input.isReadyForMoreMediaData() && encodingLiveVideo_) {
        release();
        log("1: Had to drop a video frame: " + frameTime.description());
        ++droppedFrames_;
        reportFailure(std::nullopt);
        return;
    }
    movieWriterContext_->useAsCurrentContext();
    renderAtInternalSizeUsingFramebuffer(inputFramebuffer);
    if (renderTarget) renderTarget->lockBaseAddress(0);
    if (!input.isReadyForMoreMediaData() && !encodingLiveVideo_) {
        // An offline movie waits for its input (a writer that failed or ended does not come back).
        auto writable = [&] {
            const auto status = assetWriter_->status();
            return status == AssetWriterStatus::Unknown || status == AssetWriterStatus::Writing;
        };
        while (!input.isReadyForMoreMediaData() && !videoEncodingIsFinished && writable()) sleepSeconds(0.1);
    }
    // Read once, so that the branches below judge the same state: writing and ready appends, not
    // writing is a failure, and writing but not ready is a drop. The last can happen when a live
    // input fills up during the draw or the track ends during an offline wait.
    const bool writing = assetWriter_->status() == AssetWriterStatus::Writing;
    if (writing && input.isReadyForMoreMediaData()) {
        if (!renderTarget || !assetWriterPixelBufferInput->appendPixelBuffer_withPresentationTime(renderTarget, frameTime)) {
            log("Problem appending pixel buffer at time: " + frameTime.description());
            ++droppedFrames_;
            reportFailure(std::nullopt);
        } else {
            std::lock_guard lock(mutex_);
            // Measured from the start of the session: with a start at 2.0 s, a frame at 5.5 s
            // gives 3.5. The frame time already has the pauses taken out.
            recordedSeconds_ = static_cast<float>(MediaTime::subtract(frameTime, startTime).seconds());
        }
    } else if (!writing) {
        {
            std::lock_guard lock(mutex_);
            recordedSeconds_ = static_cast<float>(MediaTime::subtract(frameTime, startTime).seconds());
        }
        log("Couldn't write a frame");
        ++droppedFrames_;
        reportFailure(std::nullopt);
    } else {
        log("2: Had to drop a video frame: " + frameTime.description());
        ++droppedFrames_;
        reportFailure(std::nullopt);
    }
    if (renderTarget) renderTarget->unlockBaseAddress(0);
    {
        // Never back: frames arriving while this one was written have moved it on already, and
        // taking it back would let a repeat of the latest frame through to the encoder.
        std::lock_guard lock(mutex_);
        if (previousFrameTime < frameTime) previousFrameTime = frameTime;
    }
    release();
}

// ---- Drawing ----

void RastelMovieWriter::createDataFBO() {
    glActiveTexture(GL_TEXTURE1);
    glGenFramebuffers(1, &movieFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, movieFramebuffer);
    // The buffer comes from the adaptor's pool and serves the frames that follow too, because
    // setFilterFBO calls this only while there is no framebuffer.
    renderTarget = assetWriterPixelBufferInput ? assetWriterPixelBufferInput->createPixelBufferFromPool() : nullptr;
    if (!renderTarget) return;
    using platform::gl::AttachmentMode;
    using platform::foundation::Value;
    // These entries describe the colours and leave the pixels alone. Primaries and transfer
    // function are tagged as 709 but the matrix as 601, and they are marked to propagate to
    // buffers derived from this one.
    renderTarget->setAttachment(platform::gl::kCVImageBufferColorPrimariesKey,
                                Value(std::string(platform::gl::kCVImageBufferColorPrimaries_ITU_R_709_2)),
                                AttachmentMode::ShouldPropagate);
    renderTarget->setAttachment(platform::gl::kCVImageBufferYCbCrMatrixKey,
                                Value(std::string(platform::gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4)),
                                AttachmentMode::ShouldPropagate);
    renderTarget->setAttachment(platform::gl::kCVImageBufferTransferFunctionKey,
                                Value(std::string(platform::gl::kCVImageBufferTransferFunction_ITU_R_709_2)),
                                AttachmentMode::ShouldPropagate);
    auto cache = movieWriterContext_->coreVideoTextureCache();
    if (!cache) return;
    // The texture is created from the pixel buffer, so what is drawn into it belongs to the image
    // the encoder gets. The pixels are BGRA in memory, which is why the external format differs
    // from the internal one.
    cache->createRenderTextureFromImage(renderTarget, GL_TEXTURE_2D, GL_RGBA, renderTarget->width(),
                                        renderTarget->height(), GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &renderTexture);
    if (!renderTexture) return;
    glBindTexture(GL_TEXTURE_2D, renderTexture->name());
    // Clamping to the edge is what OpenGL ES 2 requires for textures whose sides are not powers of
    // two, as movie sizes usually are.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, renderTexture->name(), 0);
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void RastelMovieWriter::destroyDataFBO() {
    if (!movieWriterContext_) return;
    // The names must be deleted with the context that made them, on its queue. Setting them to
    // zero makes a second call harmless and lets setFilterFBO create everything afresh.
    RastelRunOnContextQueueSync(movieWriterContext_, [this] {
        movieWriterContext_->useAsCurrentContext();
        if (movieFramebuffer) {
            glDeleteFramebuffers(1, &movieFramebuffer);
            movieFramebuffer = 0;
        }
        if (inputReadFramebuffer) {
            glDeleteFramebuffers(1, &inputReadFramebuffer);
            inputReadFramebuffer = 0;
        }
        renderTexture.reset();
        renderTarget.reset();
    });
}

void RastelMovieWriter::setFilterFBO() {
    // The framebuffer is created at the first draw, when the writer's context is certain to be
    // current. The viewport is set each time, since the context may have been used with another
    // one.
    if (!movieFramebuffer) createDataFBO();
    glBindFramebuffer(GL_FRAMEBUFFER, movieFramebuffer);
    glViewport(0, 0, static_cast<GLsizei>(videoSize.width), static_cast<GLsizei>(videoSize.height));
}

void RastelMovieWriter::renderAtInternalSizeUsingFramebuffer(
    const std::shared_ptr<RastelFramebuffer>& inputFramebufferToUse) {
    // Without a context or a linked program nothing is drawn, and no pixel buffer is created
    // either.
    if (!movieWriterContext_->context() || !colorSwizzlingProgram) return;
    movieWriterContext_->useAsCurrentContext();
    setFilterFBO();
    // The direct copy needs equal sizes and no rotation. A 720 x 1280 frame for a 720 x 1280 movie
    // is read straight into the buffer; a 1080 x 1920 frame goes through the draw below, which
    // scales it.
    if (inputFramebufferToUse && renderTarget && inputFramebufferToUse->size() == videoSize &&
        inputRotation.load() == kRastelNoRotation && renderTarget->width() == static_cast<int>(videoSize.width) &&
        renderTarget->height() == static_cast<int>(videoSize.height)) {
        // The pass-through draw would copy the frame texel for texel: its bytes go to the pixel
        // buffer as they are (BGRA), read from the frame's own texture.
        if (!inputReadFramebuffer) glGenFramebuffers(1, &inputReadFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, inputReadFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, inputFramebufferToUse->texture(), 0);
        // Reading can fail or the framebuffer can be incomplete. In that case the frame falls
        // through to the ordinary draw and is not lost.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
            platform::gl::readPixels(0, 0, renderTarget->width(), renderTarget->height(), GL_BGRA_EXT,
                                     renderTarget->baseAddress(), renderTarget->bytesPerRow())) {
            // The frame's texture goes back to the cache after this, so the reading framebuffer
            // must not keep it attached. The movie framebuffer is bound again as setFilterFBO left
            // it.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, movieFramebuffer);
            return;
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, movieFramebuffer);
    }
    movieWriterContext_->setContextShaderProgram(colorSwizzlingProgram);
    // The draw covers the whole target, so the opaque red shows only when there is no input
    // framebuffer to draw.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The corners run bottom left, bottom right, top left, top right, which is the order a
    // four-vertex strip needs to fill the target with two triangles. The texture coordinates must
    // follow the same order; rotation is done by choosing another set of them.
    static const GLfloat squareVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat* textureCoordinates = RastelFilter::textureCoordinatesForRotation(inputRotation.load());
    if (inputFramebufferToUse) {
        // The unit number has to match the uniform: unit 4 is activated here and 4 is what the
        // sampler receives. createDataFBO works on unit 1.
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, inputFramebufferToUse->texture());
        glUniform1i(colorSwizzlingInputTextureUniform, 4);
        glVertexAttribPointer(static_cast<GLuint>(colorSwizzlingPositionAttribute), 2, GL_FLOAT, 0, 0, squareVertices);
        glVertexAttribPointer(static_cast<GLuint>(colorSwizzlingTextureCoordinateAttribute), 2, GL_FLOAT, 0, 0,
                              textureCoordinates);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // The encoder reads the pixel buffer: one read-back per frame (which waits for the draw).
    if (renderTexture) renderTexture->readBack();
}

// ---- Audio ----

void RastelMovieWriter::processAudioBuffer(const std::shared_ptr<SampleBuffer>& audioBuffer) {
    // Sound that arrives while paused is discarded here and not stored for later.
    if (!audioBuffer || !isRecording || isPausing_ || !hasAudioTrack_ || !assetWriterAudioInput) return;
    const MediaTime currentSampleTime = audioBuffer->outputPresentationTimeStamp();
    bool startSession = false;
    {
        std::lock_guard lock(mutex_);
        // The same test as for video: whichever track delivers first sets startTime and opens the
        // session at its own time.
        startSession = !startTime.isValid();
        if (startSession) startTime = currentSampleTime;
    }
    if (startSession) {
        RastelRunOnContextQueueSync(movieWriterContext_, [&] {
            bool ownCallback;
            {
                std::lock_guard lock(mutex_);
                ownCallback = static_cast<bool>(audioInputReadyCallback);
            }
            if (!ownCallback && assetWriter_->status() == AssetWriterStatus::Unknown) assetWriter_->startWriting();
            assetWriter_->startSessionAtSourceTime(currentSampleTime);
        });
    }
    auto input = assetWriterAudioInput;
    if (!input->isReadyForMoreMediaData() && encodingLiveVideo_) {
        log("1: Had to drop an audio frame: " + currentSampleTime.description());
        // This exit never reaches the write step, which is where samples are otherwise
        // invalidated, so it has to be done here as well.
        if (shouldInvalidateAudioSampleWhenDone_) audioBuffer->invalidate();
        ++droppedFrames_;
        reportFailure(std::nullopt);
        return;
    }
    AudioProcessingCallback processing;
    {
        std::lock_guard lock(mutex_);
        previousAudioTime = currentSampleTime;
        // Copied under the lock and run outside it, so a slow callback holds up neither the
        // setters nor the video path.
        processing = audioProcessingCallback_;
    }
    if (processing) {
        // Called once for each buffer in the list, on the caller's thread and before the write
        // step. The count passed is that of the whole sample buffer.
        for (const auto& buffer : audioBuffer->audioBufferList()) processing(buffer.mData, audioBuffer->numSamples());
    }
    auto self = std::static_pointer_cast<RastelMovieWriter>(shared_from_this());
    // The block holds the writer, the input and the samples itself, because in live recording it
    // runs after this method has returned.
    auto write = [self, input, audioBuffer, currentSampleTime] {
        if (!input->isReadyForMoreMediaData() && !self->encodingLiveVideo_) {
            while (!input->isReadyForMoreMediaData() && !self->audioEncodingIsFinished &&
                   self->assetWriter_->status() == AssetWriterStatus::Unknown) {
                sleepSeconds(0.5);
            }
        }
        if (!input->isReadyForMoreMediaData()) {
            log("2: Had to drop an audio frame " + currentSampleTime.description());
            ++self->droppedFrames_;
            self->reportFailure(std::nullopt);
        } else if (self->assetWriter_->status() == AssetWriterStatus::Writing) {
            if (!input->appendSampleBuffer(audioBuffer)) {
                log("Problem appending audio buffer at time: " + currentSampleTime.description());
                ++self->droppedFrames_;
                self->reportFailure(std::nullopt);
            }
        }
        // Done last, whether or not the samples were appended, since the append still needs their
        // data.
        if (self->shouldInvalidateAudioSampleWhenDone_) audioBuffer->invalidate();
    };
    // Live sound is queued so that the capture thread is not held up. Offline sound is written on
    // the caller's thread, so the reader cannot run ahead of the encoder.
    if (encodingLiveVideo_) {
        RastelRunOnContextQueueAsync(movieWriterContext_, write);
    } else {
        write();
    }
}

// ---- Synchronised encoding ----

void RastelMovieWriter::finishVideoFromCallback() {
    auto self = std::static_pointer_cast<RastelMovieWriter>(shared_from_this());
    // Queued behind the frames already handed over, so they are written before the track is
    // closed. The flag is tested inside the block, so two calls in a row still mark the input only
    // once.
    RastelRunOnContextQueueAsync(movieWriterContext_, [self] {
        if (self->assetWriter_->status() == AssetWriterStatus::Writing && !self->videoEncodingIsFinished) {
            self->videoEncodingIsFinished = true;
            self->assetWriterVideoInput->markAsFinished();
        }
    });
}

void RastelMovieWriter::finishAudioFromCallback() {
    auto self = std::static_pointer_cast<RastelMovieWriter>(shared_from_this());
    RastelRunOnContextQueueAsync(movieWriterContext_, [self] {
        // The same steps as for video, but a movie may have no audio input, so that is tested as
        // well.
        if (self->assetWriter_->status() == AssetWriterStatus::Writing && !self->audioEncodingIsFinished &&
            self->assetWriterAudioInput) {
            self->audioEncodingIsFinished = true;
            self->assetWriterAudioInput->markAsFinished();
        }
    });
}

void RastelMovieWriter::enableSynchronizationCallbacks() {
    if (!assetWriter_) return;
    // The input keeps the block and the writer keeps the input. A shared pointer in the block
    // would close that circle and the writer would never be freed.
    std::weak_ptr<RastelMovieWriter> weakSelf = std::static_pointer_cast<RastelMovieWriter>(shared_from_this());
    bool hasVideoCallback, hasAudioCallback;
    {
        std::lock_guard lock(mutex_);
        hasVideoCallback = static_cast<bool>(videoInputReadyCallback);
        hasAudioCallback = static_cast<bool>(audioInputReadyCallback);
    }
    if (hasVideoCallback) {
        // The writer must be running before an input can ask for data. startRecording does not
        // start it when an audio callback is set, so it is done here if still needed.
        if (assetWriter_->status() == AssetWriterStatus::Unknown) assetWriter_->startWriting();
        videoQueue = platform::dispatch::DispatchQueue::createSerial("com.snapora.rastel.videoReadingQueue");
        assetWriterVideoInput->requestMediaDataWhenReadyOnQueue_usingBlock(videoQueue, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            // The block is called again as long as the input is ready, so returning is enough to
            // try later. The short sleep keeps a paused writer from using a whole core.
            if (self->paused_) {
                sleepSeconds(0.01);
                return;
            }
            // Frames waiting to be written count against readiness, so the reader stays close
            // to the encoder; while they wait the step rests a moment instead of spinning.
            if (self->framesInFlight_.load() >= kFramesInFlightWhenBusy) {
                sleepSeconds(0.001);
                return;
            }
            // Pulls frames until the input is full, the writer is paused or five frames are in
            // flight. The count is tested on each round because every callback may queue another
            // frame.
            while (self->assetWriterVideoInput->isReadyForMoreMediaData() && !self->paused_ &&
                   self->framesInFlight_.load() < kFramesInFlightWhenBusy) {
                std::function<bool()> callback;
                {
                    std::lock_guard lock(self->mutex_);
                    // Fetched anew each round, so a replaced or cleared callback takes effect with
                    // the next frame.
                    callback = self->videoInputReadyCallback;
                }
                // True means a frame was delivered and the next can be asked for. False, or no
                // callback any more, means the track has ended, so the input is marked as finished
                // and stops asking.
                if (callback && callback()) continue;
                if (!self->videoEncodingIsFinished) self->finishVideoFromCallback();
                break;
            }
        });
    }
    if (hasAudioCallback && assetWriterAudioInput) {
        // Sound has a queue of its own, so a video callback that blocks does not starve the audio
        // track, nor the other way round.
        audioQueue = platform::dispatch::DispatchQueue::createSerial("com.snapora.rastel.audioReadingQueue");
        assetWriterAudioInput->requestMediaDataWhenReadyOnQueue_usingBlock(audioQueue, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (self->paused_) {
                sleepSeconds(0.01);
                return;
            }
            // No limit on queued items here: framesInFlight_ counts video frames only.
            while (self->assetWriterAudioInput->isReadyForMoreMediaData() && !self->paused_) {
                std::function<bool()> callback;
                {
                    std::lock_guard lock(self->mutex_);
                    callback = self->audioInputReadyCallback;
                }
                if (callback && callback()) continue;
                if (!self->audioEncodingIsFinished) self->finishAudioFromCallback();
                break;
            }
        });
    }
}

// ---- Ending ----

void RastelMovieWriter::markInputsFinished() {
    // Inputs can be marked as finished only while the writer is writing. The flags are shared with
    // the callback path, so a track that has already ended there is not marked a second time.
    if (assetWriter_->status() != AssetWriterStatus::Writing) return;
    if (!videoEncodingIsFinished) {
        videoEncodingIsFinished = true;
        assetWriterVideoInput->markAsFinished();
    }
    if (!audioEncodingIsFinished && assetWriterAudioInput) {
        audioEncodingIsFinished = true;
        assetWriterAudioInput->markAsFinished();
    }
}

void RastelMovieWriter::finishRecording() { finishRecordingWithCompletionHandler(nullptr); }

void RastelMovieWriter::finishRecordingWithCompletionHandler(std::function<void()> handler) {
    // Runs synchronously behind the frames already queued, so those are written before the inputs
    // are closed.
    RastelRunOnContextQueueSync(movieWriterContext_, [&] {
        isRecording = false;
        isPausing_ = false;
        const auto status = assetWriter_ ? assetWriter_->status() : AssetWriterStatus::Unknown;
        if (!assetWriter_ || status == AssetWriterStatus::Completed || status == AssetWriterStatus::Cancelled ||
            status == AssetWriterStatus::Unknown) {
            // Nothing is left to finish, but the handler is still called so that its caller does
            // not wait forever. It is queued and not called inside this block, so it runs later,
            // as it would after a real finish.
            if (handler) RastelRunOnContextQueueAsync(movieWriterContext_, handler);
            return;
        }
        markInputsFinished();
        // An empty handler is replaced by one that does nothing, so there is always something to
        // call.
        assetWriter_->finishWritingWithCompletionHandler(handler ? handler : [] {});
    });
}

void RastelMovieWriter::cancelRecording() {
    if (!assetWriter_ || assetWriter_->status() == AssetWriterStatus::Completed) return;
    // Cleared before the queue step, so new frames are refused at once and an offline producer
    // waiting for room gives up at its next look, within about 10 ms.
    isRecording = false;
    isPausing_ = false;
    RastelRunOnContextQueueSync(movieWriterContext_, [&] {
        // Keeps endProcessing from calling the completion block for a recording that was
        // cancelled.
        alreadyFinishedRecording = true;
        markInputsFinished();
        assetWriter_->cancelWriting();
    });
}

// Called when the source has no more frames. A completion block takes precedence and runs once per
// recording; the delegate is told only when there is no block. The file is not closed here, which
// remains the task of finishRecording.
void RastelMovieWriter::endProcessing() {
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        completion = completionBlock;
    }
    if (completion) {
        if (!alreadyFinishedRecording) {
            alreadyFinishedRecording = true;
            completion();
        }
    } else if (auto delegate = delegate_.lock()) {
        delegate->movieRecordingCompleted();
    }
}

// ---- Properties ----

RastelMovieWriter::MediaTime RastelMovieWriter::duration() const {
    std::lock_guard lock(mutex_);
    // The last video frame decides the length, and sound counts only if no frame has come. With a
    // start at 2.0 s and a last frame at 7.5 s the result is 5.5 s. Pauses are left out, because
    // previousFrameTime is stored after the shift. It moves on when a frame is accepted, so it can
    // run ahead of recordedSeconds(), which follows the write step.
    if (!startTime.isValid()) return MediaTime::zero();
    if (!previousFrameTime.isNegativeInfinity()) return MediaTime::subtract(previousFrameTime, startTime);
    if (!previousAudioTime.isNegativeInfinity()) return MediaTime::subtract(previousAudioTime, startTime);
    return MediaTime::zero();
}

float RastelMovieWriter::recordedSeconds() const {
    std::lock_guard lock(mutex_);
    return recordedSeconds_;
}

platform::graphics::AffineTransform RastelMovieWriter::transform() const {
    // Without a video input the result is all zeros, not the identity, so it must not be applied
    // to a picture as it is.
    if (!assetWriterVideoInput) return platform::graphics::AffineTransform{0, 0, 0, 0, 0, 0};
    return assetWriterVideoInput->transform();
}

void RastelMovieWriter::setTransform(const platform::graphics::AffineTransform& transform) {
    // Without a video input, which happens when the file could not be created, the value is
    // dropped and not remembered.
    if (assetWriterVideoInput) assetWriterVideoInput->setTransform(transform);
}

platform::foundation::Array RastelMovieWriter::metaData() const {
    return assetWriter_ ? assetWriter_->metadata() : platform::foundation::Array{};
}

void RastelMovieWriter::setMetaData(platform::foundation::Array items) {
    // Goes straight to the file writer and is not kept here, so without one the items are lost and
    // metaData() returns an empty array.
    if (assetWriter_) assetWriter_->setMetadata(std::move(items));
}
