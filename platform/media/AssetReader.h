// platform::media::AssetReader: decodes the tracks of a movie file on FFmpeg (the phone's
// AVAssetReader): one demuxer, a decoder per output, frames converted by libswscale and audio
// by libswresample. Packets of one output met while another output is read wait in that
// output's queue. Damaged packets are skipped.
// Reproduced: outputs added before reading, start (NO and status Failed with an error when the
//   file cannot be opened or decoded), status (Completed once every output has reached its end),
//   cancel.
// A reader made on a composition reads it through a video composition output and an audio mix
// output: each walks the composition's ranges in turn with a reader of its own on the range's
// asset, keeps what falls inside the range (audio cut to the sample) and retimes it to the
// composition's clock.
// Thread safety: every call from any thread (one lock).
// Tests: tests/platform/media/AssetReaderTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace platform::capture {
class SampleBuffer;
}

namespace platform::media {

class AssetReaderTrackOutput;
class Composition;
class URLAsset;

// AVAssetReaderStatus.
enum class AssetReaderStatus { Unknown = 0, Reading = 1, Completed = 2, Failed = 3, Cancelled = 4 };

class AssetReader : public foundation::Object {
public:
    // assetReaderWithAsset:error:
    explicit AssetReader(std::shared_ptr<URLAsset> asset);
    // assetReaderWithAsset:error: on a composition.
    explicit AssetReader(std::shared_ptr<Composition> composition);
    ~AssetReader() override;

    const std::shared_ptr<URLAsset>& asset() const { return asset_; }
    const std::shared_ptr<Composition>& composition() const { return composition_; }
    bool canAddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) const;
    void addOutput(const std::shared_ptr<AssetReaderTrackOutput>& output);
    const std::vector<std::shared_ptr<AssetReaderTrackOutput>>& outputs() const { return outputs_; }

    bool startReading();
    void cancelReading();
    AssetReaderStatus status() const;
    std::optional<foundation::Error> error() const;

    // Called by the outputs.
    std::shared_ptr<capture::SampleBuffer> copyNextSampleBufferForOutput(int index);

private:
    struct Decoder;
    struct Demuxer;
    struct CompositionCursor;
    std::shared_ptr<capture::SampleBuffer> convertLocked(Decoder& decoder);
    bool startCompositionLocked();
    std::shared_ptr<capture::SampleBuffer> nextCompositionSampleLocked(CompositionCursor& cursor);
    void closeLocked();

    std::shared_ptr<URLAsset> asset_;
    std::shared_ptr<Composition> composition_;
    std::vector<std::unique_ptr<CompositionCursor>> cursors_;
    std::vector<std::shared_ptr<AssetReaderTrackOutput>> outputs_;
    mutable std::mutex mutex_;
    AssetReaderStatus status_ = AssetReaderStatus::Unknown;
    std::optional<foundation::Error> error_;
    std::unique_ptr<Demuxer> demuxer_;
    std::vector<std::unique_ptr<Decoder>> decoders_;
};

}  // namespace platform::media
