// platform::media::AssetWriterInput: one track of an asset writer (the phone's
// AVAssetWriterInput): H.264 video from BGRA pixel buffers, or AAC audio from PCM samples.
// Samples are encoded as they are appended (on the appending thread), so the input is ready for
// more data whenever its writer is writing and the input is not finished.
// Tests: tests/platform/media/AssetWriterTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"
#include "platform/media/MediaSettings.h"

namespace platform::capture {
class SampleBuffer;
}
namespace platform::dispatch {
class DispatchQueue;
}
namespace platform::gl {
class PixelBuffer;
}

namespace platform::media {

class AssetWriter;

class AssetWriterInput : public foundation::Object {
public:
    static std::shared_ptr<AssetWriterInput> videoInput(const VideoSettings& settings);
    static std::shared_ptr<AssetWriterInput> audioInput(const AudioSettings& settings);
    // An audio input without output settings: encoded (AAC) samples pass into the file as they are.
    static std::shared_ptr<AssetWriterInput> audioPassthroughInput();

    bool isVideo() const { return video_.has_value(); }
    bool isAudioPassthrough() const { return !video_ && !audio_; }
    const std::optional<VideoSettings>& videoSettings() const { return video_; }
    const std::optional<AudioSettings>& audioSettings() const { return audio_; }

    bool expectsMediaDataInRealTime() const { return realTime_; }
    void setExpectsMediaDataInRealTime(bool value) { realTime_ = value; }
    graphics::AffineTransform transform() const { return transform_; }
    void setTransform(const graphics::AffineTransform& transform) { transform_ = transform; }

    // The writer is writing and this input is not finished.
    bool isReadyForMoreMediaData() const;
    // Appends an audio sample (PCM, or encoded for a pass-through input); NO when not ready, not
    // audio, or the write failed.
    bool appendSampleBuffer(const std::shared_ptr<capture::SampleBuffer>& sampleBuffer);
    // Appends a video frame (BGRA) at a time; NO like appendSampleBuffer.
    bool appendPixelBuffer(const std::shared_ptr<gl::PixelBuffer>& pixelBuffer, gl::MediaTime presentationTime);
    // No more samples: the encoder is drained into the file.
    void markAsFinished();
    bool isFinished() const;
    // Runs block on queue repeatedly while the input is ready and not finished (the block
    // appends until it is satisfied); stops once the input is finished or its writer stopped.
    void requestMediaDataWhenReadyOnQueue_usingBlock(const std::shared_ptr<dispatch::DispatchQueue>& queue,
                                                     std::function<void()> block);

private:
    friend class AssetWriter;
    explicit AssetWriterInput(std::optional<VideoSettings> video, std::optional<AudioSettings> audio);
    void scheduleRequest();

    std::optional<VideoSettings> video_;
    std::optional<AudioSettings> audio_;
    bool realTime_ = false;
    graphics::AffineTransform transform_;
    std::weak_ptr<AssetWriter> writer_;
    int trackIndex_ = -1;
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::shared_ptr<dispatch::DispatchQueue> requestQueue_;
    std::function<void()> requestBlock_;
};

}  // namespace platform::media
