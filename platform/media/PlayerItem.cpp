/*
 * Holds the moment playback began and tells the attached outputs about it. Item time is the
 * clock's distance from that moment. Outputs are called with the item's lock released, because an
 * output may ask for the start time while holding its own lock, and the opposite order could
 * deadlock.
 */
#include "platform/media/PlayerItem.h"

#include "platform/dispatch/Clock.h"
#include "platform/media/PlayerItemVideoOutput.h"
#include "platform/media/URLAsset.h"

namespace platform::media {

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<URLAsset> asset) {
    return std::make_shared<PlayerItem>(std::move(asset));
}

PlayerItem::PlayerItem(std::shared_ptr<URLAsset> asset) : asset_(std::move(asset)) {}

void PlayerItem::addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output) {
    if (!output) return;
    bool playing;
    {
        std::lock_guard lock(mutex_);
        outputs_.push_back(output);
        // Read under the same lock as the insertion, so an output racing with play() is either in
        // its copied list or sees the start here.
        playing = startHostTime_.has_value();
    }
    output->attach(std::static_pointer_cast<PlayerItem>(shared_from_this()));
    if (playing) output->itemDidStartPlaying();
}

void PlayerItem::play() {
    std::vector<std::shared_ptr<PlayerItemVideoOutput>> outputs;
    {
        std::lock_guard lock(mutex_);
        // A second call keeps the first start time, so item time does not jump back to 0.
        if (startHostTime_) return;
        startHostTime_ = dispatch::Clock::now();
        outputs = outputs_;
    }
    for (const auto& output : outputs) output->itemDidStartPlaying();
}

std::optional<double> PlayerItem::currentTimeSeconds() const {
    std::lock_guard lock(mutex_);
    if (!startHostTime_) return std::nullopt;
    return dispatch::Clock::now() - *startHostTime_;
}

std::optional<double> PlayerItem::playStartHostTime() const {
    std::lock_guard lock(mutex_);
    return startHostTime_;
}

}  // namespace platform::media
