// RastelMovie: a frame source that decodes a movie file and pushes its frames, converted from
// two-plane YCbCr to RGB on the GPU, through its targets; optionally paced at the movie's own
// speed, looping, feeding its sound to a movie writer, or pulled by a writer at its own pace.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "gpu/RastelOutput.h"
#include "platform/media/PlayerItemVideoOutput.h"
#include "platform/gl/GLTypes.h"

class GLProgram;
namespace platform::capture {
class SampleBuffer;
}
namespace platform::gl {
class PixelBuffer;
}
namespace platform::media {
class AssetReader;
class AssetReaderTrackOutput;
class PlayerItem;
class PlayerItemVideoOutput;
class URLAsset;
}  // namespace platform::media
namespace platform::ui {
class DisplayLink;
}

// Told once, when the movie has ended.
class RastelMovieDelegate {
public:
    virtual ~RastelMovieDelegate() = default;
    virtual void didCompletePlayingMovie() {}
};

// Reading: from a file URL, startProcessing loads the file's tracks on a global queue and reads
// there; from an asset, it reads on the caller's thread. Each frame is converted and handed to the
// targets on the processing queue, one frame at a time: the free-running pass decodes the next
// frame while the last is drawn and ends only once it has been; frames pulled by a synchronised
// writer or read one by one are handed over before the read returns. Frames use the matrix they
// are tagged with (BT.709 or BT.601, full range).
//
// Looping (shouldRepeat, read when the run starts) applies to the URL path only: at the end of a
// pass the file is opened afresh from the main queue, and the run never ends itself: only an end
// from outside ends it, once, even when it comes as a pass finishes. An asset reader plays once.
//
// A file that cannot be read (missing, truncated, not a movie, no video track) logs "Error
// reading from file at URL: <url>" and nothing else: the targets are not ended.
//
// Ending (endProcessing, cancelProcessing, the end of reading) stops the reading first, then tells
// the targets on the processing queue, the queue that hands them frames: no frame reaches a target
// after its end, and a looping restart already queued opens nothing. The delegate is told after
// the targets, once. At the natural end of a free-running pass endProcessing runs twice (targets
// hear it twice); the delegate is told once. A later startProcessing starts a new run.
//
// From a player item, the frames are pulled as the item plays: a display link on the main run
// loop asks the item's video output, 60 times a second, for the frame due one refresh ahead.
class RastelMovie : public RastelOutput, public platform::media::PlayerItemOutputPullDelegate {
public:
    using URLAsset = platform::media::URLAsset;
    using AssetReader = platform::media::AssetReader;
    using AssetReaderTrackOutput = platform::media::AssetReaderTrackOutput;

    // initWithURL: / initWithAsset: (construct with RastelMake, which builds the conversion program).
    explicit RastelMovie(std::string url);
    explicit RastelMovie(std::shared_ptr<URLAsset> asset);
    // initWithPlayerItem:
    explicit RastelMovie(std::shared_ptr<platform::media::PlayerItem> playerItem);
    ~RastelMovie() override;
    void init() override;

    void yuvConversionSetup();
    // Keeps the writer and makes it pull frames (not live).
    void enableSynchronizedEncodingUsingMovieWriter(const std::shared_ptr<RastelMovieWriter>& movieWriter);
    void startProcessing();
    void endProcessing();
    void cancelProcessing();
    // The reader of one pass: nullptr without an asset.
    virtual std::shared_ptr<AssetReader> createAssetReader();
    void processAsset();
    void processPlayerItem();
    void outputMediaDataWillChange(const std::shared_ptr<platform::media::PlayerItemVideoOutput>& sender) override;
    void displayLinkCallback(platform::ui::DisplayLink& sender);
    bool readNextVideoFrameFromOutput(const std::shared_ptr<AssetReaderTrackOutput>& readerVideoTrackOutput);
    bool readNextAudioSampleFromOutput(const std::shared_ptr<AssetReaderTrackOutput>& readerAudioTrackOutput);
    void processMovieFrame(const std::shared_ptr<platform::capture::SampleBuffer>& movieSampleBuffer);
    void processMovieFrame_withSampleTime(const std::shared_ptr<platform::gl::PixelBuffer>& movieFrame,
                                          MediaTime currentSampleTime);
    void convertYUVToRGBOutput();
    // 0 before reading, after a failure or a cancellation; the share of the duration read while
    // reading; 1 once the reader has completed.
    float progress() const;

    bool runBenchmark() const { return runBenchmark_; }
    void setRunBenchmark(bool value) { runBenchmark_ = value; }
    bool playAtActualSpeed() const { return playAtActualSpeed_; }
    void setPlayAtActualSpeed(bool value) { playAtActualSpeed_ = value; }
    bool shouldRepeat() const { return shouldRepeat_; }
    void setShouldRepeat(bool value) { shouldRepeat_ = value; }
    std::string url() const;
    std::shared_ptr<URLAsset> asset() const;
    std::shared_ptr<RastelMovieDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<RastelMovieDelegate>& delegate);
    std::shared_ptr<AssetReader> assetReader() const;
    bool audioEncodingIsFinished() const { return audioEncodingIsFinished_; }
    bool videoEncodingIsFinished() const { return videoEncodingIsFinished_; }
    // Frames handed to the targets since creation (the tour's figure).
    long framesRead() const { return framesRead_.load(); }

protected:
    void setAsset(std::shared_ptr<URLAsset> asset);
    // The length progress is measured against: the asset's duration.
    virtual MediaTime sourceDuration() const;

private:
    bool readerIsReading() const;
    bool readerHasCompleted() const;
    // Whether the free-running loop may go on (an ended repeating pass stops).
    bool keepReading() const;
    // Waits until the frame handed to the processing queue without waiting has been drawn.
    void waitForFrameInFlight();
    // Opens the file and reads it on a global queue, for the run given (start and each loop).
    void openURL(unsigned long run);
    // Whether the run given is the movie's current one and has not been ended.
    bool runIsCurrent(unsigned long run) const;

    std::atomic<bool> audioEncodingIsFinished_{false}, videoEncodingIsFinished_{false};
    // The free-running loop hands each frame over without waiting and decodes the next one while
    // it is drawn, one frame at a time (reading thread only).
    bool overlapFrames_ = false;
    bool frameInFlight_ = false;
    std::shared_ptr<RastelMovieWriter> synchronizedMovieWriter;
    mutable std::mutex mutex_;
    std::shared_ptr<AssetReader> reader;
    MediaTime previousFrameTime;
    MediaTime processingFrameTime;
    double previousActualFrameTime = 0;
    std::atomic<bool> keepLooping{false};
    // Set by startProcessing for the whole run: a looping run's passes never end it themselves
    // (only endProcessing or cancelProcessing from outside does, once); a run that plays once
    // ends itself at the end of its pass.
    std::atomic<bool> loopingRun_{false};
    // Set by the end, cleared by a start: the reading stops.
    std::atomic<bool> readingStopped_{false};
    // Each startProcessing begins a run; what an earlier run queued is ignored.
    std::atomic<unsigned long> run_{0};
    // Processing queue only: the targets heard the end, frames are dropped.
    bool framesEnded_ = false;
    GLuint luminanceTexture = 0, chrominanceTexture = 0;
    std::shared_ptr<GLProgram> yuvConversionProgram;
    GLint yuvConversionPositionAttribute = 0, yuvConversionTextureCoordinateAttribute = 0;
    GLint yuvConversionLuminanceTextureUniform = 0, yuvConversionChrominanceTextureUniform = 0,
          yuvConversionMatrixUniform = 0;
    const GLfloat* _preferredConversion = nullptr;
    bool isFullYUVRange = true;
    int imageBufferWidth = 0, imageBufferHeight = 0;
    std::atomic<bool> runBenchmark_{false}, playAtActualSpeed_{false}, shouldRepeat_{false};
    std::string url_;
    std::shared_ptr<URLAsset> asset_;
    std::weak_ptr<RastelMovieDelegate> delegate_;
    std::shared_ptr<platform::media::PlayerItem> playerItem_;
    std::shared_ptr<platform::media::PlayerItemVideoOutput> playerItemOutput;
    std::shared_ptr<platform::ui::DisplayLink> displayLink;
    std::atomic<long> framesRead_{0};
};
