/*
 * Decodes a playing item's video track as frames are asked for and hands each due frame out at
 * most once. Attaching to an item starts a reader; a caller then turns clock time into item time
 * and polls with it, which pulls samples forward. Separately, a requested notification is sent to
 * the delegate's queue once the item plays. One lock guards the reader, the frames and the
 * request.
 */
#include "platform/media/PlayerItemVideoOutput.h"

#include "platform/capture/FormatDescription.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/URLAsset.h"

namespace platform::media {

PlayerItemVideoOutput::PlayerItemVideoOutput(std::uint32_t pixelFormat) : pixelFormat_(pixelFormat) {}

PlayerItemVideoOutput::~PlayerItemVideoOutput() = default;

void PlayerItemVideoOutput::setDelegate_queue(std::weak_ptr<PlayerItemOutputPullDelegate> delegate,
                                              std::shared_ptr<dispatch::DispatchQueue> queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

void PlayerItemVideoOutput::attach(const std::shared_ptr<PlayerItem>& item) {
    std::lock_guard lock(mutex_);
    // Held weakly, since the item owns its outputs and a strong reference would form a cycle.
    item_ = item;
    auto asset = item->asset();
    auto tracks = asset ? asset->tracksWithMediaType(capture::kAVMediaTypeVideo) : std::vector<AssetTrack>{};
    if (tracks.empty()) return;
    reader_ = std::make_shared<AssetReader>(asset);
    trackOutput_ = std::make_shared<AssetReaderTrackOutput>(tracks[0], pixelFormat_);
    reader_->addOutput(trackOutput_);
    if (!reader_->startReading()) {
        // With no track output, advanceTo does nothing and no frame is ever reported.
        reader_.reset();
        trackOutput_.reset();
    }
}

void PlayerItemVideoOutput::requestNotificationOfMediaDataChangeWithAdvanceInterval(double) {
    bool playing = false;
    {
        std::lock_guard lock(mutex_);
        // Set before the item is asked, so a play() happening meanwhile finds the request.
        notificationRequested_ = true;
        if (auto item = item_.lock()) playing = item->playStartHostTime().has_value();
    }
    // Called after the lock is released, because itemDidStartPlaying takes the same lock.
    if (playing) itemDidStartPlaying();
}

void PlayerItemVideoOutput::itemDidStartPlaying() {
    std::shared_ptr<PlayerItemOutputPullDelegate> delegate;
    std::shared_ptr<dispatch::DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        if (!notificationRequested_) return;
        // Clearing the flag under the lock gives one notification per request, even if play() and
        // the request both arrive here.
        notificationRequested_ = false;
        delegate = delegate_.lock();
        queue = queue_;
    }
    if (!delegate || !queue) return;
    auto self = std::static_pointer_cast<PlayerItemVideoOutput>(shared_from_this());
    // The block holds strong references, so delegate and output live until it has run.
    queue->async([delegate, self] { delegate->outputMediaDataWillChange(self); });
}

gl::MediaTime PlayerItemVideoOutput::itemTimeForHostTime(double hostTimeInSeconds) const {
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard lock(mutex_);
        item = item_.lock();
    }
    const auto start = item ? item->playStartHostTime() : std::nullopt;
    if (!start) return gl::MediaTime::invalid();
    // A start at 10.0 s and a host time of 10.5 s give 0.5 s, or 300 units of 1/600 s.
    return gl::MediaTime::makeWithSeconds(hostTimeInSeconds - *start, 600);
}

void PlayerItemVideoOutput::advanceTo(gl::MediaTime itemTime) {
    // Frames read ahead wait until they are due; the newest due one replaces older ones.
    while (trackOutput_) {
        if (!ahead_) {
            auto sample = trackOutput_->copyNextSampleBuffer();
            if (!sample || !sample->imageBuffer()) return;
            ahead_ = sample->imageBuffer();
            aheadTime_ = sample->outputPresentationTimeStamp();
        }
        if (gl::MediaTime::compare(aheadTime_, itemTime) > 0) return;
        // The move empties ahead_, which makes the next pass read another sample.
        due_ = std::move(ahead_);
        dueTime_ = aheadTime_;
        dueHandedOut_ = false;
    }
}

// Not a passive query: it may decode several frames and drop older due ones before answering.
bool PlayerItemVideoOutput::hasNewPixelBufferForItemTime(gl::MediaTime itemTime) {
    std::lock_guard lock(mutex_);
    if (!itemTime.isNumeric()) return false;
    advanceTo(itemTime);
    return due_ && !dueHandedOut_;
}

std::shared_ptr<gl::PixelBuffer> PlayerItemVideoOutput::copyPixelBufferForItemTime(gl::MediaTime itemTime) {
    std::lock_guard lock(mutex_);
    if (!itemTime.isNumeric()) return nullptr;
    advanceTo(itemTime);
    if (!due_ || dueHandedOut_) return nullptr;
    // A repeated call returns nullptr until a newer frame falls due.
    dueHandedOut_ = true;
    return due_;
}

}  // namespace platform::media
