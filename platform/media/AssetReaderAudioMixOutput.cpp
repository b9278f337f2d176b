#include "platform/media/AssetReaderAudioMixOutput.h"

#include "platform/capture/FormatDescription.h"

namespace platform::media {

namespace {
// The output reports the first track as its own; an empty list reports a bare audio track.
AssetTrack representative(const std::vector<AssetTrack>& tracks) {
    if (!tracks.empty()) return tracks.front();
    AssetTrack none;
    none.mediaType = capture::kAVMediaTypeAudio;
    return none;
}
}  // namespace

AssetReaderAudioMixOutput::AssetReaderAudioMixOutput(std::vector<AssetTrack> audioTracks)
    : AssetReaderTrackOutput(representative(audioTracks), 0), audioTracks_(std::move(audioTracks)) {}

}  // namespace platform::media
