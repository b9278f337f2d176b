// RastelMovieWriter: the frame consumer that records what reaches it, and the audio handed to
// it, into a movie file (H.264 and AAC in QuickTime or MPEG-4).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gpu/RastelInput.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/gl/GLTypes.h"
#include "platform/graphics/Geometry.h"

class GLProgram;
class RastelContext;
namespace platform::capture {
class SampleBuffer;
}
namespace platform::dispatch {
class DispatchQueue;
}
namespace platform::gl {
class CacheTexture;
class PixelBuffer;
}  // namespace platform::gl
namespace platform::media {
class AssetWriter;
class AssetWriterInput;
class AssetWriterInputPixelBufferAdaptor;
}  // namespace platform::media

// Told when recording completes (the producer ended) or a sample could not be written (no error
// for a dropped sample).
class RastelMovieWriterDelegate {
public:
    virtual ~RastelMovieWriterDelegate() = default;
    virtual void movieRecordingCompleted() {}
    virtual void movieRecordingFailedWithError(const std::optional<platform::foundation::Error>& error) {}
};

// Each frame is drawn at the movie size, in the writer's own GL context (sharing objects with the
// pipeline's) on its own queue, into one BGRA pixel buffer read back and appended with the
// frame's time; a frame already at the movie size and upright is read into it as it is. Live
// recording (the default) never waits for the encoder: a frame arriving while five are in flight
// (one being written, four waiting: the encoder's queue) is dropped and reported. Offline
// recording waits on the writing thread, 0.1 s at a time for video and 0.5 s for audio, never on
// the caller's; a frame arriving while five are in flight holds its producer (the processing
// queue) until one is written.
//
// Pausing cuts the paused span out of the video's timeline: frames paused from a (first) to b
// (last) and a frame resumed at c make c and every later frame b - a earlier. Audio times are not
// shifted, and audio arriving while pausing is ignored.
//
// A movie that cannot be made (an existing file, a folder that cannot be written) is logged
// ("Error: ...") at creation and reported through failureBlock, else the delegate, when
// recording starts (the blocks exist by then); nothing is recorded.
//
// Failures never stop recording: each dropped or failed sample is logged and reported once.
class RastelMovieWriter : public platform::foundation::Object, public RastelInput {
public:
    using CGSize = platform::graphics::Size;
    using Error = platform::foundation::Error;
    using Dictionary = platform::foundation::Dictionary;
    using SampleBuffer = platform::capture::SampleBuffer;
    using AudioProcessingCallback = std::function<void(void* data, long numberOfSamples)>;

    // initWithMovieURL:size:fileType:outputSettings: (QuickTime and the default H.264 settings when
    // not given). Settings may hold "EncodingLiveVideo" (taken out), "Width", "Height" and
    // "AVVideoCompressionPropertiesKey" {"AverageBitRate", "MaxKeyFrameInterval", "ProfileLevel"}.
    RastelMovieWriter(std::string newMovieURL, CGSize newSize,
                      std::string newFileType = "com.apple.quicktime-movie",
                      std::optional<Dictionary> outputSettings = std::nullopt);
    ~RastelMovieWriter() override;

    void setHasAudioTrack(bool newValue);
    void setHasAudioTrack_audioSettings(bool newValue, std::optional<Dictionary> audioOutputSettings);
    bool hasAudioTrack() const { return hasAudioTrack_; }

    void startRecording();
    void startRecordingInOrientation(const platform::graphics::AffineTransform& orientationTransform);
    void pauseRecording() { isPausing_ = true; }
    void resumeRecording() { isPausing_ = false; }
    void cancelRecording();
    void finishRecording();
    void finishRecordingWithCompletionHandler(std::function<void()> handler);
    void processAudioBuffer(const std::shared_ptr<SampleBuffer>& audioBuffer);
    void enableSynchronizationCallbacks();

    // ---- RastelInput ----
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize_atIndex(CGSize, int) override {}
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int) override { inputRotation = newInputRotation; }
    CGSize maximumOutputSize() override { return videoSize; }
    void endProcessing() override;
    bool shouldIgnoreUpdatesToThisTarget() override { return false; }
    bool enabled() override { return enabled_; }
    bool wantsMonochromeInput() override { return false; }
    void setCurrentlyReceivingMonochromeInput(bool) override {}

    // ---- Properties ----
    bool encodingLiveVideo() const { return encodingLiveVideo_; }
    void setEncodingLiveVideo(bool value);
    bool shouldPassthroughAudio() const { return shouldPassthroughAudio_; }
    void setShouldPassthroughAudio(bool value) { shouldPassthroughAudio_ = value; }
    bool shouldInvalidateAudioSampleWhenDone() const { return shouldInvalidateAudioSampleWhenDone_; }
    void setShouldInvalidateAudioSampleWhenDone(bool value) { shouldInvalidateAudioSampleWhenDone_ = value; }
    void setEnabled(bool value) { enabled_ = value; }
    bool isPausing() const { return isPausing_; }
    bool isPaused() const { return paused_; }
    void setPaused(bool value) { paused_ = value; }
    void setCompletionBlock(std::function<void()> block);
    void setFailureBlock(std::function<void(const Error&)> block);
    void setVideoInputReadyCallback(std::function<bool()> callback);
    void setAudioInputReadyCallback(std::function<bool()> callback);
    void setAudioProcessingCallback(AudioProcessingCallback callback);
    std::shared_ptr<RastelMovieWriterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<RastelMovieWriterDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<RastelContext>& movieWriterContext() const { return movieWriterContext_; }
    const std::shared_ptr<platform::media::AssetWriter>& assetWriter() const { return assetWriter_; }
    MediaTime duration() const;
    // The span written so far, in seconds (the last frame's or audio buffer's time less the start).
    float recordedSeconds() const;
    platform::graphics::AffineTransform transform() const;
    void setTransform(const platform::graphics::AffineTransform& transform);
    platform::foundation::Array metaData() const;
    void setMetaData(platform::foundation::Array items);
    // Frames and audio buffers dropped or failed so far.
    long droppedFrames() const { return droppedFrames_.load(); }
    // Frames handed to the encoder's queue and not yet written: at most five. A live frame
    // finding five drops; an offline one waits for room, so a source faster than the encoder
    // is held back instead of piling its frames up in memory.
    int framesInFlight() const { return framesInFlight_.load(); }

private:
    // Offline: blocks the producing thread until the encoder's queue has room or the writer
    // takes no more frames.
    void waitForRoomInEncoderQueue();
    void initializeMovieWithOutputSettings(std::optional<Dictionary> outputSettings);
    void reportFailure(const std::optional<Error>& error);
    void writeFrame(std::shared_ptr<RastelFramebuffer> inputFramebuffer, MediaTime frameTime);
    void renderAtInternalSizeUsingFramebuffer(const std::shared_ptr<RastelFramebuffer>& inputFramebufferToUse);
    void createDataFBO();
    void destroyDataFBO();
    void setFilterFBO();
    void markInputsFinished();
    void finishVideoFromCallback();
    void finishAudioFromCallback();

    bool alreadyFinishedRecording = false;
    std::string movieURL;
    std::string fileType;
    std::shared_ptr<platform::media::AssetWriter> assetWriter_;
    std::shared_ptr<platform::media::AssetWriterInput> assetWriterAudioInput, assetWriterVideoInput;
    std::shared_ptr<platform::media::AssetWriterInputPixelBufferAdaptor> assetWriterPixelBufferInput;
    std::shared_ptr<RastelContext> movieWriterContext_;
    std::shared_ptr<platform::gl::PixelBuffer> renderTarget;
    std::shared_ptr<platform::gl::CacheTexture> renderTexture;
    CGSize videoSize;
    // Set by the source's thread, read by the writer's queue when it draws a frame.
    std::atomic<RastelRotationMode> inputRotation{kRastelNoRotation};
    GLuint movieFramebuffer = 0;
    // Frames already at the movie size and upright are read straight from their own texture
    // through this framebuffer, with no draw: the draw would copy them unchanged.
    GLuint inputReadFramebuffer = 0;
    std::shared_ptr<GLProgram> colorSwizzlingProgram;
    GLint colorSwizzlingPositionAttribute = 0, colorSwizzlingTextureCoordinateAttribute = 0,
          colorSwizzlingInputTextureUniform = 0;
    std::shared_ptr<RastelFramebuffer> firstInputFramebuffer;

    // Times, guarded by mutex_ (frames arrive on the processing queue, audio on capture threads).
    mutable std::mutex mutex_;
    MediaTime startTime, previousFrameTime, previousAudioTime;
    MediaTime pausingTimeDiff, previousFrameTimeWhilePausing;
    std::shared_ptr<platform::dispatch::DispatchQueue> audioQueue, videoQueue;
    std::atomic<bool> audioEncodingIsFinished{false}, videoEncodingIsFinished{false};
    std::atomic<bool> isRecording{false}, isPausing_{false};
    bool hasAudioTrack_ = false;
    std::atomic<bool> encodingLiveVideo_{true};
    bool shouldPassthroughAudio_ = false;
    std::atomic<bool> enabled_{true};
    bool shouldInvalidateAudioSampleWhenDone_ = false;
    std::atomic<bool> paused_{false};
    std::function<void()> completionBlock;
    std::function<void(const Error&)> failureBlock;
    std::function<bool()> videoInputReadyCallback, audioInputReadyCallback;
    std::weak_ptr<RastelMovieWriterDelegate> delegate_;
    AudioProcessingCallback audioProcessingCallback_;
    float recordedSeconds_ = 0;
    std::optional<Error> creationError_;
    // Frames handed to the writing queue and not yet written (see framesInFlight()); the write
    // step signals each one it finishes.
    std::atomic<int> framesInFlight_{0};
    std::mutex inFlightMutex_;
    std::condition_variable frameWritten_;
    std::atomic<long> droppedFrames_{0};
};
