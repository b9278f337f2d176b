// platform::media::URLAsset: a movie file and what it holds (the phone's AVURLAsset): its tracks
// by media type, their sizes and the duration. The file is probed once, when the asset is made
// or its tracks are loaded; a missing or unreadable file gives an asset without tracks whose
// "tracks" key fails to load.
// Tests: tests/platform/media/AssetReaderTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"

namespace platform::media {

// One track (AVAssetTrack): its id (the stream's index), media type ("vide", "soun"), natural
// size (video) and, for audio, its rate and channels.
struct AssetTrack {
    int trackID = 0;
    std::string mediaType;
    graphics::Size naturalSize;
    double sampleRate = 0;
    int channels = 0;
    // For video: the YCbCr matrix the stream is tagged with ("ITU_R_709_2" or "ITU_R_601_4").
    std::string yCbCrMatrix;
};

// AVKeyValueStatus.
enum class KeyValueStatus { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

class URLAsset : public foundation::Object {
public:
    // URLAssetWithURL:options: (precise timing is what FFmpeg's probing gives anyway).
    static std::shared_ptr<URLAsset> assetWithURL(const std::string& path);
    explicit URLAsset(std::string path);

    const std::string& URL() const { return path_; }
    // The tracks; probes the file on first use.
    std::vector<AssetTrack> tracks();
    std::vector<AssetTrack> tracksWithMediaType(const std::string& mediaType);
    gl::MediaTime duration();
    // Probes on a global queue, then runs handler there; the status then answers Loaded or
    // Failed for the key "tracks".
    void loadValuesAsynchronouslyForKeys_completionHandler(const std::vector<std::string>& keys,
                                                           std::function<void()> handler);
    KeyValueStatus statusOfValueForKey(const std::string& key);

private:
    void probe();

    std::string path_;
    std::mutex mutex_;
    bool probed_ = false;
    bool readable_ = false;
    std::vector<AssetTrack> tracks_;
    gl::MediaTime duration_ = gl::MediaTime::invalid();
};

}  // namespace platform::media
