#include "platform/media/AssetReaderVideoCompositionOutput.h"

#include "platform/capture/FormatDescription.h"

namespace platform::media {

namespace {
// The output reports the first track as its own; an empty list reports a bare video track.
AssetTrack representative(const std::vector<AssetTrack>& tracks) {
    if (!tracks.empty()) return tracks.front();
    AssetTrack none;
    none.mediaType = capture::kAVMediaTypeVideo;
    return none;
}
}  // namespace

AssetReaderVideoCompositionOutput::AssetReaderVideoCompositionOutput(std::vector<AssetTrack> videoTracks,
                                                                     std::uint32_t pixelFormat)
    : AssetReaderTrackOutput(representative(videoTracks), pixelFormat), videoTracks_(std::move(videoTracks)) {}

}  // namespace platform::media
