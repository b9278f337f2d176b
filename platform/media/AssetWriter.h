// platform::media::AssetWriter: writes a movie file (the phone's AVAssetWriter) on FFmpeg:
// QuickTime or MPEG-4, H.264 video by libx264 at a real-time preset, AAC audio by FFmpeg's own
// encoder.
// Reproduced: creation for a file URL and type (an existing file or an unwritable folder is an
//   error), inputs added before writing starts, start writing, a session starting at a source
//   time (every sample's time is taken relative to it), finish with a completion handler, cancel
//   (the partial file is removed), status and error, the movie fragment interval (a positive
//   interval writes the movie in fragments of that length) and metadata items (dictionaries
//   with a "key", the container's tag name, and a text or number "value"), both read when
//   writing starts.
// Audio pass-through: an input made without settings copies encoded AAC samples into the file;
//   its stream takes the format of its first sample, so the file's header waits for it (packets
//   of the other tracks wait in memory meanwhile); a pass-through track without any sample is
//   left out when the file is finished.
// Thread safety: every call from any thread (one lock around the encoder state).
// Tests: tests/platform/media/AssetWriterTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/gl/MediaTime.h"

namespace platform::capture {
class SampleBuffer;
}
namespace platform::gl {
class PixelBuffer;
}

struct AVPacket;

namespace platform::media {

class AssetWriterInput;

// AVAssetWriterStatus.
enum class AssetWriterStatus { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

// The error domain of the writer's and reader's errors (AVFoundationErrorDomain).
inline constexpr const char* kAVFoundationErrorDomain = "AVFoundationErrorDomain";

class AssetWriter : public foundation::Object {
    struct Token {};

public:
    // assetWriterWithURL:fileType:error: nullptr, with the error set, for an existing file, a
    // folder that cannot be written or an unknown type.
    static std::shared_ptr<AssetWriter> create(const std::string& outputPath, const std::string& fileType,
                                               foundation::Error* error);
    AssetWriter(Token, std::string outputPath, std::string fileType);
    ~AssetWriter() override;

    const std::string& outputURL() const { return outputPath_; }
    const std::string& outputFileType() const { return fileType_; }
    AssetWriterStatus status() const;
    std::optional<foundation::Error> error() const;
    double movieFragmentInterval() const { return movieFragmentInterval_; }
    void setMovieFragmentInterval(double seconds) { movieFragmentInterval_ = seconds; }
    const foundation::Array& metadata() const { return metadata_; }
    void setMetadata(foundation::Array items) { metadata_ = std::move(items); }

    bool canAddInput(const std::shared_ptr<AssetWriterInput>& input) const;
    void addInput(const std::shared_ptr<AssetWriterInput>& input);
    const std::vector<std::shared_ptr<AssetWriterInput>>& inputs() const { return inputs_; }

    // Opens the file and its encoders; NO (status Failed, error set) when that fails.
    bool startWriting();
    // Samples before this time are dropped; later ones are written at (time - start).
    void startSessionAtSourceTime(gl::MediaTime startTime);
    // Drains every encoder, completes the file and runs handler on a global queue.
    void finishWritingWithCompletionHandler(std::function<void()> handler);
    // Stops writing and removes the partial file.
    void cancelWriting();

    // The frames and audio samples written so far (for tests and the tour's figures).
    long videoFramesWritten() const;

    // Called by the inputs.
    bool appendVideo(int track, const gl::PixelBuffer& pixelBuffer, gl::MediaTime time);
    bool appendAudio(int track, const capture::SampleBuffer& sampleBuffer);
    void finishTrack(int track);

private:
    struct Encoder;
    bool failLocked(const std::string& message, int code);
    bool drainLocked(Encoder& encoder, bool flush);
    bool writeHeaderLocked();
    // Writes a packet stamped in the encoder's packet time base, or keeps it until the header.
    bool writePacketLocked(Encoder& encoder, AVPacket* packet);
    bool appendEncodedAudioLocked(Encoder& encoder, const capture::SampleBuffer& sampleBuffer);
    void closeLocked();

    std::string outputPath_;
    std::string fileType_;
    double movieFragmentInterval_ = 0;
    foundation::Array metadata_;
    std::vector<std::shared_ptr<AssetWriterInput>> inputs_;

    mutable std::mutex mutex_;
    AssetWriterStatus status_ = AssetWriterStatus::Unknown;
    std::optional<foundation::Error> error_;
    std::optional<gl::MediaTime> sessionStart_;
    struct Container;
    std::unique_ptr<Container> container_;
    std::vector<std::unique_ptr<Encoder>> encoders_;
    bool headerWritten_ = false;
    std::vector<std::pair<Encoder*, AVPacket*>> pending_;
    long videoFramesWritten_ = 0;
};

}  // namespace platform::media
