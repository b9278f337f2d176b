/*
 * Reads a movie file's tracks and duration through FFmpeg when they are first asked for, and
 * answers from the stored result afterwards. tracks() and duration() take the mutex and then call
 * probe(), which fills the shared fields in one pass; tracksWithMediaType() and the asynchronous
 * load reach it through tracks(). The status query takes the same mutex but starts no probe, so it
 * answers Unknown until one of the others has run.
 */
#include "platform/media/URLAsset.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/media/FFmpegLibraries.h"

#include "platform/capture/FormatDescription.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppFileRead.h"

namespace platform::media {

std::shared_ptr<URLAsset> URLAsset::assetWithURL(const std::string& path) { return std::make_shared<URLAsset>(path); }

URLAsset::URLAsset(std::string path) : path_(std::move(path)) {}

// The caller must hold mutex_, which is not recursive, so it is not locked again here. probed_ is
// set before any work: a file that failed once is not tried again by this asset.
void URLAsset::probe() {
    if (probed_) return;
    probed_ = true;
    // A file the movie libraries cannot be loaded for reads as one without tracks.
    if (!FFmpegLibraries::load()) return;
    // FFmpeg prints nothing of its own: failures reach the caller as errors.
    ff().av_log_set_level(AV_LOG_FATAL);
    // Through the one door for reads: a link, FIFO or folder at a movie's name inside the app's
    // folders is never opened (nor waited on); the demuxer opens the very file checked.
    const foundation::CheckedFile file(path_);
    if (!file.isOpen()) return;
    AVFormatContext* format = nullptr;
    // When opening fails FFmpeg frees the context itself; once it has succeeded, every way out has
    // to close it.
    if (ff().avformat_open_input(&format, file.name().c_str(), nullptr, nullptr) < 0) return;
    if (ff().avformat_find_stream_info(format, nullptr) < 0) {
        ff().avformat_close_input(&format);
        return;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        AssetTrack track;
        track.trackID = static_cast<int>(i);
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Cover art appears as a video stream holding one picture. Skipping it can leave gaps
            // in the ids, since trackID is the stream's index.
            if (format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
            track.mediaType = capture::kAVMediaTypeVideo;
            track.naturalSize = {static_cast<float>(parameters->width), static_cast<float>(parameters->height)};
            track.yCbCrMatrix = parameters->color_space == AVCOL_SPC_BT709 ? "ITU_R_709_2" : "ITU_R_601_4";
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            track.mediaType = capture::kAVMediaTypeAudio;
            track.sampleRate = parameters->sample_rate;
            track.channels = parameters->ch_layout.nb_channels;
        } else {
            continue;
        }
        tracks_.push_back(track);
    }
    // FFmpeg counts this in units of AV_TIME_BASE, 1,000,000 to the second, so 2,500,000 is 2.5 s.
    // Without a known duration duration_ stays invalid, yet the file still counts as readable.
    if (format->duration > 0) duration_ = gl::MediaTime::make(format->duration, AV_TIME_BASE);
    readable_ = true;
    ff().avformat_close_input(&format);
}

std::vector<AssetTrack> URLAsset::tracks() {
    std::lock_guard lock(mutex_);
    probe();
    return tracks_;
}

std::vector<AssetTrack> URLAsset::tracksWithMediaType(const std::string& mediaType) {
    std::vector<AssetTrack> matching;
    for (const auto& track : tracks()) {
        if (track.mediaType == mediaType) matching.push_back(track);
    }
    return matching;
}

gl::MediaTime URLAsset::duration() {
    std::lock_guard lock(mutex_);
    probe();
    return duration_;
}

void URLAsset::loadValuesAsynchronouslyForKeys_completionHandler(const std::vector<std::string>&,
                                                                std::function<void()> handler) {
    // The block's own reference keeps the asset alive until it has run, so the asset must be owned
    // by a shared_ptr. tracks() has released the mutex before handler runs, so handler may query
    // the asset.
    auto self = std::static_pointer_cast<URLAsset>(shared_from_this());
    dispatch::DispatchQueue::global()->async([self, handler = std::move(handler)] {
        self->tracks();
        if (handler) handler();
    });
}

KeyValueStatus URLAsset::statusOfValueForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!probed_) return KeyValueStatus::Unknown;
    if (key != "tracks" && key != "duration") return KeyValueStatus::Failed;
    return readable_ ? KeyValueStatus::Loaded : KeyValueStatus::Failed;
}

}  // namespace platform::media
