// platform::media::AssetReaderVideoCompositionOutput: the frames of a composition's video tracks
// as its video composition renders them (the phone's AVAssetReaderVideoCompositionOutput):
// two-plane 4:2:0 full-range frames at the composition's times, scaled to the render size.
// Tests: tests/platform/media/CompositionTest.cpp
#pragma once

#include <vector>

#include "platform/media/AssetReaderTrackOutput.h"

namespace platform::media {

class VideoComposition;

class AssetReaderVideoCompositionOutput : public AssetReaderTrackOutput {
public:
    // assetReaderVideoCompositionOutputWithVideoTracks:videoSettings: (the pixel format code).
    AssetReaderVideoCompositionOutput(std::vector<AssetTrack> videoTracks, std::uint32_t pixelFormat);

    const std::vector<AssetTrack>& videoTracks() const { return videoTracks_; }
    const std::shared_ptr<VideoComposition>& videoComposition() const { return videoComposition_; }
    void setVideoComposition(std::shared_ptr<VideoComposition> composition) {
        videoComposition_ = std::move(composition);
    }

private:
    std::vector<AssetTrack> videoTracks_;
    std::shared_ptr<VideoComposition> videoComposition_;
};

}  // namespace platform::media
