// platform::media::PlayerItemVideoOutput: the frames of a playing item (the phone's
// AVPlayerItemVideoOutput), as two-plane full-range YCbCr pixel buffers, pulled by item time; its
// pull delegate hears, on its queue, when media data is about to change (the item starts playing).
// Tests: tests/gpu/RastelMovieTest.cpp (the player-item pull).
#pragma once

#include <memory>
#include <mutex>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"

namespace platform::dispatch {
class DispatchQueue;
}
namespace platform::gl {
class PixelBuffer;
}

namespace platform::media {

class AssetReader;
class AssetReaderTrackOutput;
class PlayerItem;
class PlayerItemVideoOutput;

// AVPlayerItemOutputPullDelegate.
class PlayerItemOutputPullDelegate {
public:
    virtual ~PlayerItemOutputPullDelegate() = default;
    virtual void outputMediaDataWillChange(const std::shared_ptr<PlayerItemVideoOutput>& sender) {}
};

class PlayerItemVideoOutput : public foundation::Object {
public:
    // initWithPixelBufferAttributes: (the pixel format code; 875704422 is what is made).
    explicit PlayerItemVideoOutput(std::uint32_t pixelFormat);
    ~PlayerItemVideoOutput() override;

    void setDelegate_queue(std::weak_ptr<PlayerItemOutputPullDelegate> delegate, std::shared_ptr<dispatch::DispatchQueue> queue);
    // The delegate is told (on its queue) when the item plays, or at once when it already does.
    void requestNotificationOfMediaDataChangeWithAdvanceInterval(double interval);
    // The item time at a clock time: the time since the item began to play (invalid before).
    gl::MediaTime itemTimeForHostTime(double hostTimeInSeconds) const;
    // Whether a frame due at or before the item time has not been handed out yet.
    bool hasNewPixelBufferForItemTime(gl::MediaTime itemTime);
    // The newest frame due at or before the item time; nullptr when there is none new.
    std::shared_ptr<gl::PixelBuffer> copyPixelBufferForItemTime(gl::MediaTime itemTime);

private:
    friend class PlayerItem;
    void attach(const std::shared_ptr<PlayerItem>& item);
    void itemDidStartPlaying();
    void advanceTo(gl::MediaTime itemTime);

    std::uint32_t pixelFormat_;
    mutable std::mutex mutex_;
    std::weak_ptr<PlayerItem> item_;
    std::weak_ptr<PlayerItemOutputPullDelegate> delegate_;
    std::shared_ptr<dispatch::DispatchQueue> queue_;
    bool notificationRequested_ = false;
    std::shared_ptr<AssetReader> reader_;
    std::shared_ptr<AssetReaderTrackOutput> trackOutput_;
    std::shared_ptr<gl::PixelBuffer> due_;
    gl::MediaTime dueTime_;
    bool dueHandedOut_ = true;
    std::shared_ptr<gl::PixelBuffer> ahead_;
    gl::MediaTime aheadTime_;
};

}  // namespace platform::media
