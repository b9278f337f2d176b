// platform::media::AssetReaderAudioMixOutput: a composition's audio tracks mixed with its audio
// mix (the phone's AVAssetReaderAudioMixOutput): interleaved 16-bit PCM at the composition's
// times, each sample scaled by its track's volume and cut to the inserted ranges.
// Tests: tests/platform/media/CompositionTest.cpp
#pragma once

#include <vector>

#include "platform/media/AssetReaderTrackOutput.h"

namespace platform::media {

class AudioMix;

class AssetReaderAudioMixOutput : public AssetReaderTrackOutput {
public:
    // assetReaderAudioMixOutputWithAudioTracks:audioSettings: (no settings: PCM).
    explicit AssetReaderAudioMixOutput(std::vector<AssetTrack> audioTracks);

    const std::vector<AssetTrack>& audioTracks() const { return audioTracks_; }
    const std::shared_ptr<AudioMix>& audioMix() const { return audioMix_; }
    void setAudioMix(std::shared_ptr<AudioMix> mix) { audioMix_ = std::move(mix); }

private:
    std::vector<AssetTrack> audioTracks_;
    std::shared_ptr<AudioMix> audioMix_;
};

}  // namespace platform::media
