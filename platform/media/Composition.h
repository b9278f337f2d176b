// platform::media::Composition: an edit composition (the phone's AVMutableComposition) kept to
// what a movie source reads: time ranges of source assets laid end to end. The composition has
// one video track (id 1) and, when any segment's asset has sound, one audio track (id 2); a
// segment contributes the first video and the first audio track of its asset.
// Reproduced: insertTimeRange:ofAsset:atTime:error: at the composition's end (a gap or an
//   overlap is refused), duration, the tracks by media type.
// Thread safety: every call from any thread (one lock).
// Tests: tests/platform/media/CompositionTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/media/URLAsset.h"

namespace platform::media {

class Composition : public foundation::Object {
public:
    static constexpr int kVideoTrackID = 1;
    static constexpr int kAudioTrackID = 2;

    // One range of a source asset and where it starts in the composition.
    struct Segment {
        std::shared_ptr<URLAsset> asset;
        gl::MediaTime sourceStart;
        gl::MediaTime duration;
        gl::MediaTime compositionStart;
    };

    // Inserts [start, start + duration) of the asset at `at`, which must be the composition's
    // current end. False (nothing inserted) for an asset without a video track, a range that is
    // not numeric, empty or past the asset's end, or a time other than the end.
    bool insertTimeRange(gl::MediaTime start, gl::MediaTime duration, const std::shared_ptr<URLAsset>& asset,
                         gl::MediaTime at);
    gl::MediaTime duration() const;
    std::vector<Segment> segments() const;
    // The composition's own tracks: one video track with the first segment's size, and one
    // audio track with the first audible segment's rate and channels.
    std::vector<AssetTrack> tracksWithMediaType(const std::string& mediaType) const;

private:
    mutable std::mutex mutex_;
    std::vector<Segment> segments_;
};

}  // namespace platform::media
