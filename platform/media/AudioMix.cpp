/*
 * Keeps one volume per track id behind a lock, so setting and reading may happen on different
 * threads.
 */
#include "platform/media/AudioMix.h"

#include <algorithm>
#include <cmath>

namespace platform::media {

void AudioMix::setVolume(int trackID, float volume) {
    std::lock_guard lock(mutex_);
    // NaN and infinities become 1; 1.7 becomes 1, -0.2 becomes 0.
    volumes_[trackID] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioMix::volumeForTrack(int trackID) const {
    std::lock_guard lock(mutex_);
    auto found = volumes_.find(trackID);
    return found == volumes_.end() ? 1.0f : found->second;
}

}  // namespace platform::media
