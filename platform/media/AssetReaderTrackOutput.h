// platform::media::AssetReaderTrackOutput: the samples of one track of an asset reader (the
// phone's AVAssetReaderTrackOutput). Video comes as two-plane 4:2:0 full-range YCbCr frames
// (format 875704422) tagged with the stream's YCbCr matrix; audio as interleaved 16-bit PCM at
// the track's rate and channels, or as stored.
// Tests: tests/platform/media/AssetReaderTest.cpp
#pragma once

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/media/URLAsset.h"

namespace platform::capture {
class SampleBuffer;
}

namespace platform::media {

class AssetReader;

class AssetReaderTrackOutput : public foundation::Object {
public:
    // No output settings: audio samples as the file stores them (AAC packets with their magic
    // cookie); a stored codec other than AAC comes as PCM all the same.
    static constexpr std::uint32_t kSamplesAsStored = 0xFFFFFFFFu;

    // assetReaderTrackOutputWithTrack:outputSettings: (the settings here: the pixel format code
    // for video; for audio 0 for PCM or kSamplesAsStored).
    AssetReaderTrackOutput(AssetTrack track, std::uint32_t pixelFormat);

    const AssetTrack& track() const { return track_; }
    const std::string& mediaType() const { return track_.mediaType; }
    std::uint32_t pixelFormat() const { return pixelFormat_; }
    bool alwaysCopiesSampleData() const { return alwaysCopiesSampleData_; }
    void setAlwaysCopiesSampleData(bool value) { alwaysCopiesSampleData_ = value; }
    // The next sample, or nullptr at the end of the track or when the reader is not reading.
    std::shared_ptr<capture::SampleBuffer> copyNextSampleBuffer();

private:
    friend class AssetReader;
    AssetTrack track_;
    std::uint32_t pixelFormat_;
    bool alwaysCopiesSampleData_ = true;
    std::weak_ptr<AssetReader> reader_;
    int index_ = -1;
};

}  // namespace platform::media
