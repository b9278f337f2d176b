/*
 * Builds a list of source ranges, each starting where the one before it ends. An insert is checked
 * against its asset first and then, under the lock, against the current end, so a refused insert
 * changes nothing. Readers get copies of the list, and the composition's tracks are derived from
 * the segments on each request.
 */
#include "platform/media/Composition.h"

#include "platform/capture/FormatDescription.h"
#include "platform/foundation/Log.h"

namespace platform::media {

using gl::MediaTime;

bool Composition::insertTimeRange(MediaTime start, MediaTime duration, const std::shared_ptr<URLAsset>& asset,
                                  MediaTime at) {
    if (!asset || asset->tracksWithMediaType(capture::kAVMediaTypeVideo).empty()) {
        foundation::log("Composition: the asset has no video track to insert");
        return false;
    }
    if (!start.isNumeric() || !duration.isNumeric() || MediaTime::compare(start, MediaTime::zero()) < 0 ||
        MediaTime::compare(duration, MediaTime::zero()) <= 0) {
        foundation::log("Composition: the time range is not a range of the asset");
        return false;
    }
    const MediaTime assetDuration = asset->duration();
    // An asset whose duration is not numeric skips this check, so its range is accepted without an
    // upper bound.
    if (assetDuration.isNumeric() && MediaTime::compare(MediaTime::add(start, duration), assetDuration) > 0) {
        foundation::log("Composition: the time range runs past the asset's end");
        return false;
    }
    std::lock_guard lock(mutex_);
    MediaTime end = MediaTime::zero();
    // The last segment alone gives the end, as there are no gaps: one starting at 4 s and lasting
    // 2 s puts the next insert at 6 s.
    if (!segments_.empty()) end = MediaTime::add(segments_.back().compositionStart, segments_.back().duration);
    if (!at.isNumeric() || MediaTime::compare(at, end) != 0) {
        foundation::log("Composition: ranges are laid end to end; insert at the composition's end");
        return false;
    }
    segments_.push_back({asset, start, duration, end});
    return true;
}

MediaTime Composition::duration() const {
    std::lock_guard lock(mutex_);
    if (segments_.empty()) return MediaTime::zero();
    return MediaTime::add(segments_.back().compositionStart, segments_.back().duration);
}

std::vector<Composition::Segment> Composition::segments() const {
    std::lock_guard lock(mutex_);
    return segments_;
}

std::vector<AssetTrack> Composition::tracksWithMediaType(const std::string& mediaType) const {
    // Iterates over a copy, so the lock is not held while the assets are queried.
    for (const Segment& segment : segments()) {
        auto tracks = segment.asset->tracksWithMediaType(mediaType);
        if (tracks.empty()) continue;
        AssetTrack track = tracks.front();
        // The source's own id is replaced in the copy, since ids from different assets could
        // differ or clash.
        track.trackID = mediaType == capture::kAVMediaTypeVideo ? kVideoTrackID : kAudioTrackID;
        return {track};
    }
    return {};
}

}  // namespace platform::media
