// platform::media::AudioMix: the volumes a composition's audio is mixed at (the phone's
// AVMutableAudioMix with its input parameters), kept to one constant volume per track; a track
// without parameters plays at 1. Volumes are clamped to 0..1.
// Tests: tests/platform/media/CompositionTest.cpp
#pragma once

#include <map>
#include <mutex>

#include "platform/foundation/Object.h"

namespace platform::media {

class AudioMix : public foundation::Object {
public:
    // setVolume:atTime: of the track's input parameters, at time zero.
    void setVolume(int trackID, float volume);
    float volumeForTrack(int trackID) const;

private:
    mutable std::mutex mutex_;
    std::map<int, float> volumes_;
};

}  // namespace platform::media
