/*
 * Turns decoded two-plane video into RGB framebuffers and hands them to the targets, from a file,
 * an asset or a playing item. Files and assets run through an asset reader, drained by a loop here
 * or pulled through callbacks set on a movie writer; a playing item is polled from a display link.
 * These routes meet in one conversion step on the processing queue. Atomic flags and a run number
 * tell reading threads when to stop, while mutex_ guards the reader, asset, delegate and progress
 * time. The conversion program must be set up first, or frames come out black.
 */
#include "gpu/RastelMovie.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <thread>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelMovieWriter.h"
#include "gpu/RastelVideoCamera.h"
#include "platform/capture/FormatDescription.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/gl/TextureCache.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemVideoOutput.h"
#include "platform/media/URLAsset.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/DisplayLink.h"

using platform::foundation::log;
using platform::media::AssetReaderStatus;

namespace {

// Seconds on a clock that never steps back, so differences stay valid when the wall clock is
// changed. The value means nothing by itself.
double absoluteTime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// Corner order suits a triangle strip: bottom left, bottom right, top left, top right. The four
// points make two triangles that cover the whole viewport.
const GLfloat kSquareVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
// Listed in the same corner order as kSquareVertices: position (-1, -1) samples (0, 0) and (1, 1)
// samples (1, 1). Reordering one array without the other would twist or flip the picture.
const GLfloat kTextureCoordinates[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

// asset_ stays null until openURL has loaded the tracks, so sourceDuration is invalid before then.
RastelMovie::RastelMovie(std::string url) : url_(std::move(url)) {}

// Leaves url_ empty, and that is what makes startProcessing take the direct asset path, which does
// not loop.
RastelMovie::RastelMovie(std::shared_ptr<URLAsset> asset) : asset_(std::move(asset)) {}

// Members are initialised in the order of their declaration, asset_ before playerItem_, so the
// item is still readable when its asset is taken and is moved from only afterwards. Swapping the
// declarations in the header would break this.
RastelMovie::RastelMovie(std::shared_ptr<platform::media::PlayerItem> playerItem)
    : asset_(playerItem ? playerItem->asset() : nullptr), playerItem_(std::move(playerItem)) {}

RastelMovie::~RastelMovie() { RastelOutput::removeAllTargets(); }

void RastelMovie::init() { yuvConversionSetup(); }

std::string RastelMovie::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

// The returned copy shares ownership, so the caller's asset stays alive even if a new pass
// replaces asset_ right after the lock is released.
std::shared_ptr<RastelMovie::URLAsset> RastelMovie::asset() const {
    std::lock_guard lock(mutex_);
    return asset_;
}

void RastelMovie::setAsset(std::shared_ptr<URLAsset> asset) {
    std::lock_guard lock(mutex_);
    asset_ = std::move(asset);
}

std::shared_ptr<RastelMovieDelegate> RastelMovie::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

// Held weakly, so the caller must keep the delegate alive. endProcessing clears it, so it has to
// be set again before another run if that run's end is to be reported.
void RastelMovie::setDelegate(const std::shared_ptr<RastelMovieDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<RastelMovie::AssetReader> RastelMovie::assetReader() const {
    std::lock_guard lock(mutex_);
    return reader;
}

// Runs to its end on the processing queue before returning. Without a GL context, or if linking
// fails, yuvConversionProgram is null and convertYUVToRGBOutput then only clears its framebuffer.
void RastelMovie::yuvConversionSetup() {
    RastelRunOnProcessingQueueSync([this] {
        auto context = RastelContext::sharedImageProcessingContext();
        if (!context->context()) return;
        RastelContext::useImageProcessingContext();
        // Only a starting value: each converted frame chooses its own matrix from its tag.
        _preferredConversion = kColorConversion709;
        isFullYUVRange = true;
        yuvConversionProgram = context->programForVertexShaderString_fragmentShaderString(
            kRastelVertexShaderString, kRastelYUVFullRangeConversionForLAFragmentShaderString);
        // A program that is already initialised skips this block. A new one gets its attribute
        // names before the link, because GL applies attribute bindings at link time.
        if (!yuvConversionProgram->initialized()) {
            yuvConversionProgram->addAttribute("position");
            yuvConversionProgram->addAttribute("inputTextureCoordinate");
            if (!yuvConversionProgram->link()) {
                log("Program link log: " + orNull(yuvConversionProgram->programLog()));
                log("Fragment shader compile log: " + orNull(yuvConversionProgram->fragmentShaderLog()));
                log("Vertex shader compile log: " + orNull(yuvConversionProgram->vertexShaderLog()));
                yuvConversionProgram = nullptr;
                return;
            }
        }
        // Locations are looked up only once the program is known to be linked; GL has none to give
        // before that.
        yuvConversionPositionAttribute = static_cast<GLint>(yuvConversionProgram->attributeIndex("position"));
        yuvConversionTextureCoordinateAttribute =
            static_cast<GLint>(yuvConversionProgram->attributeIndex("inputTextureCoordinate"));
        yuvConversionLuminanceTextureUniform = static_cast<GLint>(yuvConversionProgram->uniformIndex("luminanceTexture"));
        yuvConversionChrominanceTextureUniform =
            static_cast<GLint>(yuvConversionProgram->uniformIndex("chrominanceTexture"));
        yuvConversionMatrixUniform = static_cast<GLint>(yuvConversionProgram->uniformIndex("colorConversionMatrix"));
        RastelContext::setActiveShaderProgram(yuvConversionProgram);
        glEnableVertexAttribArray(static_cast<GLuint>(yuvConversionPositionAttribute));
        glEnableVertexAttribArray(static_cast<GLuint>(yuvConversionTextureCoordinateAttribute));
    });
}

void RastelMovie::enableSynchronizedEncodingUsingMovieWriter(const std::shared_ptr<RastelMovieWriter>& movieWriter) {
    // The presence of a writer decides how processAsset reads: with one it installs pull callbacks
    // and returns, and with null it runs its own loop. Set it before startProcessing, since the
    // choice is made once per pass.
    synchronizedMovieWriter = movieWriter;
    if (movieWriter) movieWriter->setEncodingLiveVideo(false);
}

// ---- Reading ----

void RastelMovie::startProcessing() {
    // A new run: the gate closed by an earlier end opens again, and whatever that run still had
    // queued (a looping restart, a file whose tracks are loading) belongs to it and stays out.
    const unsigned long run = ++run_;
    // Opened only after run_ has been raised. In the other order, a restart left over from the
    // previous run could find the gate open while its own number was still current.
    readingStopped_ = false;
    // framesEnded_ belongs to the processing queue, so it is cleared there, and synchronously, so
    // that the first frame of this run is not dropped.
    RastelRunOnProcessingQueueSync([this] { framesEnded_ = false; });
    if (playerItem_) {
        processPlayerItem();
        return;
    }
    // With no writer set, this path reads the whole asset before startProcessing returns; with a
    // writer it returns once the callbacks are installed.
    if (url().empty()) {
        loopingRun_ = false;
        processAsset();
        return;
    }
    // Decided once for the run: whether its passes end it is not read from keepLooping, which an
    // end from another thread may clear while a pass is finishing.
    loopingRun_ = shouldRepeat_.load();
    if (loopingRun_) keepLooping = true;
    openURL(run);
}

// Both tests are needed: the flag catches an end of this run, the number catches a newer start
// that has already cleared the flag.
bool RastelMovie::runIsCurrent(unsigned long run) const { return !readingStopped_ && run_ == run; }

void RastelMovie::openURL(unsigned long run) {
    // Timestamps start over with each pass, so the pacing baseline does too. Measured against the
    // last frame of the previous pass, the first frame would give a negative difference.
    previousFrameTime = MediaTime::zero();
    previousActualFrameTime = absoluteTime();
    const std::string path = url();
    auto inputAsset = URLAsset::assetWithURL(path);
    // The handler holds the movie weakly, so a movie released while its tracks load is not kept
    // alive by it. Once locked, self keeps the movie alive for the whole pass, which runs inside
    // the handler.
    std::weak_ptr<RastelMovie> weakSelf = std::static_pointer_cast<RastelMovie>(shared_from_this());
    inputAsset->loadValuesAsynchronouslyForKeys_completionHandler({"tracks"}, [weakSelf, inputAsset, run] {
        auto self = weakSelf.lock();
        if (!self) return;
        // A file whose tracks cannot be loaded is a file that cannot be read.
        if (inputAsset->statusOfValueForKey("tracks") != platform::media::KeyValueStatus::Loaded) {
            log("Error reading from file at URL: " + self->url());
            return;
        }
        // Ended while the tracks were loading: nothing is read.
        if (!self->runIsCurrent(run)) return;
        // Must come before processAsset, because createAssetReader takes its source from asset().
        self->setAsset(inputAsset);
        self->processAsset();
    });
}

std::shared_ptr<RastelMovie::AssetReader> RastelMovie::createAssetReader() {
    auto source = asset();
    if (!source) return nullptr;
    auto assetReader = std::make_shared<AssetReader>(source);
    // Matches the full-range pixel format requested below and makes the frame conversion choose
    // the full-range matrices.
    isFullYUVRange = true;
    auto videoTracks = source->tracksWithMediaType(platform::capture::kAVMediaTypeVideo);
    if (!videoTracks.empty()) {
        auto output = std::make_shared<AssetReaderTrackOutput>(
            videoTracks[0], static_cast<std::uint32_t>(platform::gl::PixelFormat::YCbCr420BiPlanarFullRange));
        // The samples may share the reader's own memory instead of being copied, so they must be
        // treated as read-only.
        output->setAlwaysCopiesSampleData(false);
        assetReader->addOutput(output);
    }
    auto audioTracks = source->tracksWithMediaType(platform::capture::kAVMediaTypeAudio);
    auto audioTarget = audioEncodingTarget();
    // Sound is read only when there is somewhere to send it. Otherwise no audio output is added,
    // and the pass ends on the video track alone.
    if (!audioTracks.empty() && audioTarget) {
        audioTarget->setShouldInvalidateAudioSampleWhenDone(true);
        // Samples pass as stored to a writer that copies them; one that encodes takes PCM.
        auto output = std::make_shared<AssetReaderTrackOutput>(
            audioTracks[0], audioTarget->shouldPassthroughAudio() ? AssetReaderTrackOutput::kSamplesAsStored : 0u);
        output->setAlwaysCopiesSampleData(false);
        assetReader->addOutput(output);
    }
    return assetReader;
}

bool RastelMovie::readerIsReading() const {
    // Works on one copy of the pointer, so the null test and the status query concern the same
    // reader even if another thread swaps it in between.
    auto current = assetReader();
    return current && current->status() == AssetReaderStatus::Reading;
}

bool RastelMovie::readerHasCompleted() const {
    auto current = assetReader();
    return current && current->status() == AssetReaderStatus::Completed;
}

bool RastelMovie::keepReading() const {
    // An ended movie reads no more; a repeating pass from a file also stops once its looping has
    // been disarmed.
    return !readingStopped_ && !(shouldRepeat_ && !url().empty() && !keepLooping);
}

void RastelMovie::processAsset() {
    // Noted at the start so that a loop restart is tied to this run. If this is run 3 and
    // startProcessing raises run_ to 4 before the restart executes, runIsCurrent(3) is false and
    // no file is opened.
    const unsigned long run = run_;
    // Built before the lock is taken: createAssetReader calls asset(), which locks the same
    // non-recursive mutex and would deadlock inside the block below.
    auto newReader = createAssetReader();
    {
        std::lock_guard lock(mutex_);
        reader = newReader;
    }
    // Sound counts as finished until an audio output turns up in the loop below, so a silent pass
    // can end as soon as its video does.
    audioEncodingIsFinished_ = true;
    videoEncodingIsFinished_ = false;
    std::shared_ptr<AssetReaderTrackOutput> readerVideoTrackOutput, readerAudioTrackOutput;
    if (newReader) {
        for (const auto& output : newReader->outputs()) {
            if (output->mediaType() == platform::capture::kAVMediaTypeAudio) {
                audioEncodingIsFinished_ = false;
                readerAudioTrackOutput = output;
            } else if (output->mediaType() == platform::capture::kAVMediaTypeVideo) {
                readerVideoTrackOutput = output;
            }
        }
    }
    // Without a video track there is nothing to show: the file counts as unreadable.
    if (!newReader || !readerVideoTrackOutput || !newReader->startReading()) {
        if (newReader) newReader->cancelReading();
        log("Error reading from file at URL: " + url());
        return;
    }

    if (auto writer = synchronizedMovieWriter) {
        std::weak_ptr<RastelMovie> weakSelf = std::static_pointer_cast<RastelMovie>(shared_from_this());
        // The callback owns the track output but holds the movie only weakly. The movie owns the
        // writer, so a strong reference here would form a cycle and neither would be freed. Once
        // the movie is gone the answer is false.
        writer->setVideoInputReadyCallback([weakSelf, readerVideoTrackOutput] {
            auto self = weakSelf.lock();
            return self && self->readNextVideoFrameFromOutput(readerVideoTrackOutput);
        });
        if (readerAudioTrackOutput) {
            writer->setAudioInputReadyCallback([weakSelf, readerAudioTrackOutput] {
                auto self = weakSelf.lock();
                return self && self->readNextAudioSampleFromOutput(readerAudioTrackOutput);
            });
        }
        writer->enableSynchronizationCallbacks();
        // Reading has not happened yet at this point: the writer now drives it through the two
        // callbacks, and the end is reported from the read methods instead of from the code below.
        return;
    }

    // Set only on this path, so frames pulled by a writer are drawn before the read returns.
    overlapFrames_ = true;
    // Each turn reads at most one video frame and one audio sample, which keeps the two tracks
    // moving through the file together. The conditions are checked again every turn, so a
    // cancellation or an end takes effect after the current reads.
    while (readerIsReading() && keepReading()) {
        readNextVideoFrameFromOutput(readerVideoTrackOutput);
        if (readerAudioTrackOutput && !audioEncodingIsFinished_) readNextAudioSampleFromOutput(readerAudioTrackOutput);
    }
    // The last frame may still be drawing. It has to be out before the reader is closed, the file
    // reopened or the end reported.
    waitForFrameInFlight();
    overlapFrames_ = false;
    // A failed or cancelled reader skips this whole block, so it neither loops nor ends the run
    // from here.
    if (readerHasCompleted()) {
        newReader->cancelReading();
        if (keepLooping) {
            {
                // With no reader in place, progress reports 0 until the next pass installs one.
                std::lock_guard lock(mutex_);
                reader.reset();
            }
            // The next pass opens the file afresh, unless the movie ends (or starts anew) first.
            std::weak_ptr<RastelMovie> weakSelf = std::static_pointer_cast<RastelMovie>(shared_from_this());
            platform::dispatch::DispatchQueue::main()->async([weakSelf, run] {
                auto self = weakSelf.lock();
                if (self && self->runIsCurrent(run) && self->keepLooping) self->openURL(run);
            });
        } else if (!loopingRun_) {
            // A looping run is ended only from outside, which has told the targets already.
            endProcessing();
        }
    }
}

void RastelMovie::waitForFrameInFlight() {
    if (!frameInFlight_) return;
    // The empty block is a barrier: the queue works in order, so by the time it has run, the frame
    // queued earlier has been drawn. frameInFlight_ needs no lock because only the reading thread
    // touches it.
    RastelRunOnProcessingQueueSync([] {});
    frameInFlight_ = false;
}

// Returns true when a frame was handed on, false when there was none to give. The free-running
// loop ignores the answer and watches the reader's status; a writer gets it back through its
// callback.
bool RastelMovie::readNextVideoFrameFromOutput(const std::shared_ptr<AssetReaderTrackOutput>& readerVideoTrackOutput) {
    if (readingStopped_) return false;  // ended: a writer's pull under way reads nothing more
    if (readerIsReading() && !videoEncodingIsFinished_) {
        auto sampleBufferRef = readerVideoTrackOutput->copyNextSampleBuffer();
        if (sampleBufferRef) {
            // Sleeps for the part of the frame interval that has not yet passed. With the last
            // frame at 1.00 s, this one at 1.04 s and 0.01 s elapsed, the wait is about 30000
            // microseconds. If 0.05 s had elapsed there would be no wait.
            if (playAtActualSpeed_) {
                const MediaTime currentSampleTime = sampleBufferRef->outputPresentationTimeStamp();
                const MediaTime differenceFromLastFrame = MediaTime::subtract(currentSampleTime, previousFrameTime);
                const double currentActualTime = absoluteTime();
                const float frameTimeDifference = static_cast<float>(differenceFromLastFrame.seconds());
                const float actualTimeDifference = static_cast<float>(currentActualTime - previousActualFrameTime);
                if (frameTimeDifference > actualTimeDifference) {
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(static_cast<long>((frameTimeDifference - actualTimeDifference) * 1000000.0)));
                }
                previousFrameTime = currentSampleTime;
                // Taken after the sleep, so the next interval counts from when this frame was
                // released. Lost time is not made up: a late frame simply becomes the new
                // baseline.
                previousActualFrameTime = absoluteTime();
            }
            if (overlapFrames_) {
                // The previous frame is drawn by now; this one is drawn while the next decodes.
                waitForFrameInFlight();
                frameInFlight_ = true;
                std::weak_ptr<RastelMovie> weakSelf = std::static_pointer_cast<RastelMovie>(shared_from_this());
                // The block shares ownership of the sample, which has to outlive this call. It is
                // invalidated even when the movie has gone in the meantime.
                RastelRunOnProcessingQueueAsync([weakSelf, sampleBufferRef] {
                    if (auto self = weakSelf.lock()) self->processMovieFrame(sampleBufferRef);
                    sampleBufferRef->invalidate();
                });
                return true;
            }
            // Capturing by reference works here only because the call waits for the block to
            // finish.
            RastelRunOnProcessingQueueSync([&] { processMovieFrame(sampleBufferRef); });
            sampleBufferRef->invalidate();
            return true;
        }
        // No sample means the track has run out or reading has stopped. A looping run leaves the
        // flags alone, so that its pass finishes through the reader's status and can start again.
        if (!loopingRun_) {
            videoEncodingIsFinished_ = true;
            // Whichever track runs out last ends the run. If the sound is still going, the
            // matching test in readNextAudioSampleFromOutput does it later.
            if (audioEncodingIsFinished_) {
                waitForFrameInFlight();
                endProcessing();
            }
        }
    } else if (synchronizedMovieWriter && readerHasCompleted()) {
        endProcessing();
    }
    return false;
}

bool RastelMovie::readNextAudioSampleFromOutput(const std::shared_ptr<AssetReaderTrackOutput>& readerAudioTrackOutput) {
    if (readingStopped_) return false;
    if (readerIsReading() && !audioEncodingIsFinished_) {
        auto audioSampleBufferRef = readerAudioTrackOutput->copyNextSampleBuffer();
        if (audioSampleBufferRef) {
            // The target is looked up for every sample. If it has been removed meanwhile, the
            // sample is dropped but still consumed, so the audio track keeps advancing.
            if (auto target = audioEncodingTarget()) target->processAudioBuffer(audioSampleBufferRef);
            return true;
        }
        // Mirror of the video side: the flag is set first, then the run ends only if the video had
        // already finished.
        if (!loopingRun_) {
            audioEncodingIsFinished_ = true;
            if (videoEncodingIsFinished_) {
                waitForFrameInFlight();
                endProcessing();
            }
        }
    } else if (synchronizedMovieWriter) {
        auto current = assetReader();
        // For a writer pulling sound, a failed or cancelled reader ends the run just as a
        // completed one does.
        if (current && (current->status() == AssetReaderStatus::Completed ||
                        current->status() == AssetReaderStatus::Failed ||
                        current->status() == AssetReaderStatus::Cancelled)) {
            endProcessing();
        }
    }
    return false;
}

void RastelMovie::processMovieFrame(const std::shared_ptr<platform::capture::SampleBuffer>& movieSampleBuffer) {
    const MediaTime currentSampleTime = movieSampleBuffer->outputPresentationTimeStamp();
    {
        // progress() may read this from another thread while frames are drawn here, hence the lock
        // around a plain time value.
        std::lock_guard lock(mutex_);
        processingFrameTime = currentSampleTime;
    }
    processMovieFrame_withSampleTime(movieSampleBuffer->imageBuffer(), currentSampleTime);
}

void RastelMovie::processMovieFrame_withSampleTime(const std::shared_ptr<platform::gl::PixelBuffer>& movieFrame,
                                                   MediaTime currentSampleTime) {
    // Once the targets have heard the end, a frame still on its way is dropped.
    if (framesEnded_ || !movieFrame || movieFrame->planeCount() == 0) return;
    const int bufferWidth = movieFrame->width();
    const int bufferHeight = movieFrame->height();
    // The data are full range: the matrix follows the frame's tag.
    const auto matrix = movieFrame->attachment(platform::gl::kCVImageBufferYCbCrMatrixKey);
    // An untagged frame is treated as BT.601; a tag other than BT.601 selects the BT.709 matrix.
    const bool isBT601 = !matrix || matrix->first.stringValue() == platform::gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4;
    if (!isBT601) {
        _preferredConversion = isFullYUVRange ? kColorConversion709FullRange : kColorConversion709;
    } else {
        _preferredConversion = isFullYUVRange ? kColorConversion601FullRange : kColorConversion601;
    }
    const double startTime = runBenchmark_ ? absoluteTime() : 0;
    RastelContext::useImageProcessingContext();

    // The conversion draws at the frame's own size, whichever side changed.
    if (bufferWidth != imageBufferWidth || bufferHeight != imageBufferHeight) {
        imageBufferWidth = bufferWidth;
        imageBufferHeight = bufferHeight;
    }
    movieFrame->lockBaseAddress(0);
    std::shared_ptr<platform::gl::CacheTexture> luminanceTextureRef, chrominanceTextureRef;
    if (auto textureCache = RastelContext::sharedImageProcessingContext()->coreVideoTextureCache()) {
        glActiveTexture(GL_TEXTURE4);
        // Plane 0 holds one brightness byte per pixel, so it maps to a single-channel texture of
        // the frame's full size.
        auto err = textureCache->createTextureFromImage(movieFrame, GL_TEXTURE_2D, GL_LUMINANCE, bufferWidth,
                                                        bufferHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0,
                                                        &luminanceTextureRef);
        // A failure is only logged. If no texture came back, the name becomes 0 and the frame
        // still goes on to the targets.
        if (err != platform::gl::kCVReturnSuccess) {
            log("Error at CVOpenGLESTextureCacheCreateTextureFromImage " + std::to_string(err));
        }
        luminanceTexture = luminanceTextureRef ? luminanceTextureRef->name() : 0;
        glBindTexture(GL_TEXTURE_2D, luminanceTexture);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The conversion draws at the frame's own size: luminance is read at its texels'
        // centres, where nearest sampling gives the linear values for less work.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glActiveTexture(GL_TEXTURE5);
        // Plane 1 holds colour as byte pairs at half size each way, one pair in luminance and
        // alpha. A 1920 x 1080 frame has a 960 x 540 plane here.
        err = textureCache->createTextureFromImage(movieFrame, GL_TEXTURE_2D, GL_LUMINANCE_ALPHA, bufferWidth / 2,
                                                   bufferHeight / 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 1,
                                                   &chrominanceTextureRef);
        if (err != platform::gl::kCVReturnSuccess) {
            log("Error at CVOpenGLESTextureCacheCreateTextureFromImage " + std::to_string(err));
        }
        chrominanceTexture = chrominanceTextureRef ? chrominanceTextureRef->name() : 0;
        glBindTexture(GL_TEXTURE_2D, chrominanceTexture);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    convertYUVToRGBOutput();

    const CGSize frameSize{static_cast<float>(bufferWidth), static_cast<float>(bufferHeight)};
    // Two passes over the targets: each gets its size and framebuffer before the first is told to
    // draw, so no target starts while another still holds the previous frame's input.
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        targets_[i]->setInputSize_atIndex(frameSize, targetTextureIndices[i]);
        targets_[i]->setInputFramebuffer_atIndex(outputFramebuffer, targetTextureIndices[i]);
    }
    // The conversion's own hold is given up only after every target has been handed the
    // framebuffer, and outside the loop so that it happens once per fetch.
    outputFramebuffer->unlock();
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        targets_[i]->newFrameReadyAtTime_atIndex(currentSampleTime, targetTextureIndices[i]);
    }
    ++framesRead_;
    movieFrame->unlockBaseAddress(0);
    // The plane textures are kept until the conversion and the targets' calls are through, because
    // the draw samples them.
    luminanceTextureRef.reset();
    chrominanceTextureRef.reset();
    if (runBenchmark_) log("Current frame time : " + std::to_string(1000.0 * (absoluteTime() - startTime)) + " ms");
}

void RastelMovie::convertYUVToRGBOutput() {
    // Leaves its result in outputFramebuffer, which the caller passes on and unlocks. The size
    // comes from imageBufferWidth and imageBufferHeight, so those must be set first.
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture(
        {static_cast<float>(imageBufferWidth), static_cast<float>(imageBufferHeight)}, false);
    outputFramebuffer->activateFramebuffer();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a program the framebuffer is still valid, just opaque black, so the targets keep
    // receiving frames at the right times.
    if (!yuvConversionProgram) return;
    RastelContext::setActiveShaderProgram(yuvConversionProgram);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, luminanceTexture);
    // The sampler takes the unit's index, so 4 must agree with GL_TEXTURE4 above, as 5 must with
    // GL_TEXTURE5 below.
    glUniform1i(yuvConversionLuminanceTextureUniform, 4);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, chrominanceTexture);
    glUniform1i(yuvConversionChrominanceTextureUniform, 5);
    glUniformMatrix3fv(yuvConversionMatrixUniform, 1, GL_FALSE, _preferredConversion);
    // With no vertex buffer, GL reads straight from the array when it draws. That works because
    // the arrays are constants that live as long as the program.
    glVertexAttribPointer(static_cast<GLuint>(yuvConversionPositionAttribute), 2, GL_FLOAT, 0, 0, kSquareVertices);
    glVertexAttribPointer(static_cast<GLuint>(yuvConversionTextureCoordinateAttribute), 2, GL_FLOAT, 0, 0,
                          kTextureCoordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// ---- Player item ----

void RastelMovie::processPlayerItem() {
    // The link's callback holds the movie weakly; the movie owns the link, so a strong reference
    // would keep both alive.
    std::weak_ptr<RastelMovie> weakSelf = std::static_pointer_cast<RastelMovie>(shared_from_this());
    RastelRunOnProcessingQueueSync([&] {
        displayLink = platform::ui::DisplayLink::displayLinkWithCallback([weakSelf](platform::ui::DisplayLink& link) {
            if (auto self = weakSelf.lock()) self->displayLinkCallback(link);
        });
        // The main run loop: the processing queue's thread runs none, so a link added there
        // would never fire.
        displayLink->addToRunLoop(platform::dispatch::RunLoop::main());
        // Starts paused, so no ticks are spent before the item has pictures. The notification
        // requested below wakes it through outputMediaDataWillChange.
        displayLink->setPaused(true);
        playerItemOutput = std::make_shared<platform::media::PlayerItemVideoOutput>(
            static_cast<std::uint32_t>(platform::gl::PixelFormat::YCbCr420BiPlanarFullRange));
        playerItemOutput->setDelegate_queue(std::static_pointer_cast<RastelMovie>(shared_from_this()),
                                            RastelContext::sharedContextQueue());
        playerItem_->addOutput(playerItemOutput);
        playerItemOutput->requestNotificationOfMediaDataChangeWithAdvanceInterval(0.1);
    });
}

void RastelMovie::outputMediaDataWillChange(const std::shared_ptr<platform::media::PlayerItemVideoOutput>&) {
    // endProcessing releases the link for a player item, so a notification that arrives after the
    // end finds none and does nothing.
    if (displayLink) displayLink->setPaused(false);
}

void RastelMovie::displayLinkCallback(platform::ui::DisplayLink& sender) {
    // The local copy keeps the output alive for the whole callback.
    auto output = playerItemOutput;
    if (!output) return;
    // Aims at the refresh at which the picture can appear. On a 60 Hz screen, a timestamp of 5.000
    // s plus about 0.0167 s asks for the frame due at 5.0167 s.
    const double nextVSync = sender.timestamp() + sender.duration();
    const MediaTime outputItemTime = output->itemTimeForHostTime(nextVSync);
    // Most films run slower than the screen refreshes, so ticks without a new picture stop here
    // and the targets are not given the same frame twice.
    if (!output->hasNewPixelBufferForItemTime(outputItemTime)) return;
    auto pixelBuffer = output->copyPixelBufferForItemTime(outputItemTime);
    if (!pixelBuffer) return;
    // Waiting for the frame to be drawn keeps ticks from piling up work on the queue, and lets the
    // block use the locals by reference.
    RastelRunOnProcessingQueueSync([&] { processMovieFrame_withSampleTime(pixelBuffer, outputItemTime); });
}

// ---- Ending ----

void RastelMovie::endProcessing() {
    // The reader first: no pass reads on, no looping restart opens the file again, and a writer
    // pulling frames is answered false from now on.
    keepLooping = false;
    readingStopped_ = true;
    if (auto writer = synchronizedMovieWriter) {
        // Replacing the callbacks also lets go of the track outputs that the old ones owned.
        writer->setVideoInputReadyCallback([] { return false; });
        writer->setAudioInputReadyCallback([] { return false; });
    }
    // Then the targets, on the queue that hands them frames: a frame being handed over there is
    // finished first, and one queued behind the end is dropped, so none reaches a target after
    // its end.
    RastelRunOnProcessingQueueSync([this] {
        framesEnded_ = true;
        if (displayLink) {
            displayLink->setPaused(true);
            // For a player item the link is finished with; processPlayerItem creates a new one for
            // the next run.
            if (playerItem_) {
                displayLink->invalidate();
                displayLink.reset();
            }
        }
        for (std::size_t i = 0; i < targets_.size(); ++i) targets_[i]->endProcessing();
    });
    std::shared_ptr<RastelMovieDelegate> told;
    {
        std::lock_guard lock(mutex_);
        // Taking and clearing the delegate under one lock means that of two ends, even from
        // different threads, only the first finds it.
        told = delegate_.lock();
        delegate_.reset();
    }
    // Called after the lock is released, so the delegate may call back into the movie, for
    // instance to set a new delegate, without deadlocking on mutex_.
    if (told) told->didCompletePlayingMovie();
}

void RastelMovie::cancelProcessing() {
    // Cancelled first, so a pass on another thread sees its reader stop instead of complete and
    // does not go on to its own ending or restart.
    if (auto current = assetReader()) current->cancelReading();
    endProcessing();
}

RastelMovie::MediaTime RastelMovie::sourceDuration() const {
    auto source = asset();
    return source ? source->duration() : MediaTime::invalid();
}

float RastelMovie::progress() const {
    auto current = assetReader();
    if (!current) return 0.0f;
    const auto status = current->status();
    if (status == AssetReaderStatus::Reading) {
        MediaTime frameTime;
        {
            // The lock ends with this block because sourceDuration() takes the same mutex through
            // asset(); holding it across that call would deadlock.
            std::lock_guard lock(mutex_);
            frameTime = processingFrameTime;
        }
        const MediaTime total = sourceDuration();
        const double duration = total.isNumeric() ? total.seconds() : 0;
        // Written as a negated comparison so that a NaN duration also gives 0, along with zero,
        // negative and unknown lengths. Otherwise a frame at 30 s of a 120 s movie gives 0.25.
        if (!frameTime.isNumeric() || !(duration > 0)) return 0.0f;
        return static_cast<float>(frameTime.seconds()) / static_cast<float>(duration);
    }
    return status == AssetReaderStatus::Completed ? 1.0f : 0.0f;
}
