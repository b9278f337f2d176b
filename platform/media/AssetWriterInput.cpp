/*
 * Feeds one track's samples to the writer that owns the encoders and the file; no media is kept
 * here. An append checks that the input is of the right kind and still open, then passes the
 * sample on with its track index. The link to the writer is weak, so once the writer is gone
 * appends return false and requests stop. A client can push samples itself or register a block,
 * which is run on its queue again and again until the input is finished or the writer reaches an
 * end state.
 */
#include "platform/media/AssetWriterInput.h"

#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetWriter.h"

namespace platform::media {

AssetWriterInput::AssetWriterInput(std::optional<VideoSettings> video, std::optional<AudioSettings> audio)
    : video_(std::move(video)), audio_(std::move(audio)) {}

std::shared_ptr<AssetWriterInput> AssetWriterInput::videoInput(const VideoSettings& settings) {
    return std::shared_ptr<AssetWriterInput>(new AssetWriterInput(settings, std::nullopt));
}

std::shared_ptr<AssetWriterInput> AssetWriterInput::audioInput(const AudioSettings& settings) {
    return std::shared_ptr<AssetWriterInput>(new AssetWriterInput(std::nullopt, settings));
}

// With neither settings set, the input takes encoded samples through appendSampleBuffer.
std::shared_ptr<AssetWriterInput> AssetWriterInput::audioPassthroughInput() {
    return std::shared_ptr<AssetWriterInput>(new AssetWriterInput(std::nullopt, std::nullopt));
}

bool AssetWriterInput::isReadyForMoreMediaData() const {
    auto writer = writer_.lock();
    return writer && writer->status() == AssetWriterStatus::Writing && !isFinished();
}

bool AssetWriterInput::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool AssetWriterInput::appendSampleBuffer(const std::shared_ptr<capture::SampleBuffer>& sampleBuffer) {
    auto writer = writer_.lock();
    if (!writer || !sampleBuffer || isVideo() || isFinished()) return false;
    return writer->appendAudio(trackIndex_, *sampleBuffer);
}

bool AssetWriterInput::appendPixelBuffer(const std::shared_ptr<gl::PixelBuffer>& pixelBuffer,
                                         gl::MediaTime presentationTime) {
    auto writer = writer_.lock();
    if (!writer || !pixelBuffer || !isVideo() || isFinished()) return false;
    return writer->appendVideo(trackIndex_, *pixelBuffer, presentationTime);
}

void AssetWriterInput::markAsFinished() {
    {
        std::lock_guard lock(mutex_);
        // A second call returns here, so finishTrack runs at most once per input.
        if (finished_) return;
        finished_ = true;
        // Dropping the block frees what it captured and makes the next scheduleRequest return,
        // which ends the cycle.
        requestBlock_ = nullptr;
    }
    if (auto writer = writer_.lock()) writer->finishTrack(trackIndex_);
}

void AssetWriterInput::requestMediaDataWhenReadyOnQueue_usingBlock(
    const std::shared_ptr<dispatch::DispatchQueue>& queue, std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        requestQueue_ = queue;
        requestBlock_ = std::move(block);
    }
    // Called after the lock's scope has closed, because scheduleRequest takes the same mutex.
    scheduleRequest();
}

void AssetWriterInput::scheduleRequest() {
    std::shared_ptr<dispatch::DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        if (finished_ || !requestBlock_ || !requestQueue_) return;
        queue = requestQueue_;
    }
    std::weak_ptr<AssetWriterInput> weakSelf = std::static_pointer_cast<AssetWriterInput>(shared_from_this());
    queue->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto writer = self->writer_.lock();
        if (!writer) return;
        const auto status = writer->status();
        // Unknown is not an end state: a request made before startWriting keeps cycling without
        // running the block until the status is Writing.
        if (status == AssetWriterStatus::Completed || status == AssetWriterStatus::Failed ||
            status == AssetWriterStatus::Cancelled) {
            return;
        }
        std::function<void()> block;
        {
            std::lock_guard lock(self->mutex_);
            // Copied under the lock but run outside it, so the block may itself append or call
            // markAsFinished, which take this mutex.
            block = self->requestBlock_;
        }
        if (block && self->isReadyForMoreMediaData()) block();
        // Asked again while the input wants more, as the phone's writer does.
        self->scheduleRequest();
    });
}

}  // namespace platform::media
