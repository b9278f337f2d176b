// platform::media::PlayerItem: a movie being played (the phone's AVPlayerItem with a player): from
// play() on, its item time runs with the process's clock; its video outputs hand out the frame due
// at an item time.
// Tests: tests/gpu/RastelMovieTest.cpp (the player-item pull).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"

namespace platform::media {

class PlayerItemVideoOutput;
class URLAsset;

class PlayerItem : public foundation::Object {
public:
    // playerItemWithURL: / playerItemWithAsset:
    static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<URLAsset> asset);
    explicit PlayerItem(std::shared_ptr<URLAsset> asset);

    const std::shared_ptr<URLAsset>& asset() const { return asset_; }
    void addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
    // Starts the item time at 0 now (the player's play).
    void play();
    // Seconds since play() on the process's clock; nullopt before.
    std::optional<double> currentTimeSeconds() const;
    // The clock time at which play() was called.
    std::optional<double> playStartHostTime() const;

private:
    std::shared_ptr<URLAsset> asset_;
    mutable std::mutex mutex_;
    std::optional<double> startHostTime_;
    std::vector<std::shared_ptr<PlayerItemVideoOutput>> outputs_;
};

}  // namespace platform::media
