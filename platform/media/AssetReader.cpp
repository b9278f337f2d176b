/*
 * Reads the tracks of a media file, or the ranges of a composition, as sample buffers pulled one
 * at a time. Outputs are added first; startReading then prepares one decoder per output, or one
 * cursor per output for a composition, and copyNextSampleBufferForOutput finds it by the output's
 * index. The decoders share one demuxer, and packets met for another output wait in that output's
 * queue. A cursor opens a nested AssetReader for each range and trims, retimes and scales what it
 * yields. mutex_ guards all this state, and the methods ending in Locked rely on the caller
 * holding it.
 */
#include "platform/media/AssetReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/FFmpegLibraries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>

#include "platform/capture/SampleBuffer.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReaderAudioMixOutput.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetReaderVideoCompositionOutput.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoComposition.h"

namespace platform::media {

namespace {

constexpr int kAVErrorUnknown = -11800;
constexpr int kAVErrorFileFormatNotRecognized = -11828;

foundation::Error readerError(int code, const std::string& description) {
    foundation::Dictionary info;
    info["NSLocalizedDescription"] = foundation::Value(description);
    return foundation::Error(kAVFoundationErrorDomain, code, std::move(info));
}

// A stream time as a media time, kept exact where the time base allows.
gl::MediaTime mediaTime(std::int64_t value, AVRational base) {
    // With base 1/48000 the value 1024 stays exactly 1024/48000. With base 1001/30000 the value 3
    // is rescaled to 9009/90000, rounded where it does not divide evenly.
    if (value == AV_NOPTS_VALUE) return gl::MediaTime::invalid();
    if (base.num == 1 && base.den > 0) return gl::MediaTime::make(value, base.den);
    return gl::MediaTime::make(ff().av_rescale_q(value, base, AVRational{1, 90000}), 90000);
}

// These formats mean full range by themselves, even when the frame's colour range is not marked.
bool fullRangePixelFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
}

// Stretches an NV12 buffer's video-range values to full range in place.
void expandVideoRange(gl::PixelBuffer& buffer) {
    // Built once, on first use: table 0 for Y, table 1 for Cb and Cr. Y 126 becomes 128; the
    // chroma centre 128 stays 128, so greys stay grey. Values outside the video range are clamped,
    // so Y 10 gives 0.
    static const auto tables = [] {
        std::array<std::array<std::uint8_t, 256>, 2> made{};
        for (int v = 0; v < 256; ++v) {
            made[0][v] = static_cast<std::uint8_t>(std::clamp((v - 16) * 255.0 / 219.0 + 0.5, 0.0, 255.0));
            made[1][v] = static_cast<std::uint8_t>(std::clamp((v - 128) * 255.0 / 224.0 + 128.5, 0.0, 255.0));
        }
        return made;
    }();
    for (std::size_t plane = 0; plane < 2; ++plane) {
        const auto& table = tables[plane];
        // Cb and Cr lie interleaved, so a row of plane 1 has two bytes per chroma pixel. Rows are
        // reached through bytesPerRow because they may end in padding, which is left alone.
        const int rowBytes = plane == 0 ? buffer.widthOfPlane(0) : buffer.widthOfPlane(1) * 2;
        for (int y = 0; y < buffer.heightOfPlane(plane); ++y) {
            std::uint8_t* row = buffer.baseAddressOfPlane(plane) + y * buffer.bytesPerRowOfPlane(plane);
            for (int x = 0; x < rowBytes; ++x) row[x] = table[row[x]];
        }
    }
}

}  // namespace

// The one open file behind all decoders of a reader. endOfFile is shared: whichever output reaches
// the end sets it, and the others then have only their queues left.
struct AssetReader::Demuxer {
    AVFormatContext* format = nullptr;
    bool endOfFile = false;
    ~Demuxer() {
        if (format) ff().avformat_close_input(&format);
    }
};

// One output's way from packets to samples, owning its codec objects and queued packets. In
// as-stored mode the codec, frame, scaler and resampler stay null, which the FFmpeg free functions
// accept.
struct AssetReader::Decoder {
    std::shared_ptr<AssetReaderTrackOutput> output;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    // Packets of this stream that were read while another output was being served, in file order.
    std::deque<AVPacket*> queue;
    // Set once the codec has been told that no input follows; it may still hold frames, so the
    // track is not `finished` yet.
    bool flushed = false;
    bool finished = false;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // Audio handed on as stored: packets, not decoded.
    bool asStored = false;
    capture::FormatDescription storedFormat;
    ~Decoder() {
        for (AVPacket* packet : queue) ff().av_packet_free(&packet);
        ff().avcodec_free_context(&codec);
        ff().av_frame_free(&frame);
        ff().sws_freeContext(scaler);
        ff().swr_free(&resampler);
    }
};

// One composition output's walk over the composition's ranges.
struct AssetReader::CompositionCursor {
    std::shared_ptr<AssetReaderTrackOutput> output;
    bool video = true;
    std::vector<Composition::Segment> segments;
    // The range being read; equal to the number of segments once the walk is over.
    std::size_t segment = 0;
    // The nested reader and its single output for the current range, null until the first sample
    // of that range is wanted.
    std::shared_ptr<AssetReader> reader;
    std::shared_ptr<AssetReaderTrackOutput> source;
    bool finished = false;
    SwsContext* scaler = nullptr;
    ~CompositionCursor() { ff().sws_freeContext(scaler); }
    // Cancelling closes a nested reader that was left in mid-file. The scaler is kept, so ranges
    // with the same frame size can share it.
    void nextSegment() {
        if (reader) reader->cancelReading();
        reader.reset();
        source.reset();
        ++segment;
    }
};

// Each constructor sets one of asset_ and composition_; startReading chooses its path by which one
// it finds.
AssetReader::AssetReader(std::shared_ptr<URLAsset> asset) : asset_(std::move(asset)) {}

AssetReader::AssetReader(std::shared_ptr<Composition> composition) : composition_(std::move(composition)) {}

AssetReader::~AssetReader() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

// Leaves status_ to the caller and does no harm when nothing is open, so failure, cancelling and
// the destructor can all use it.
void AssetReader::closeLocked() {
    cursors_.clear();
    decoders_.clear();
    demuxer_.reset();
}

bool AssetReader::canAddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) const {
    std::lock_guard lock(mutex_);
    // A negative index_ means the output belongs to no reader yet; addOutput sets it, which bars a
    // second adding here or to another reader.
    return output && status_ == AssetReaderStatus::Unknown && output->index_ < 0;
}

void AssetReader::addOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) {
    if (!canAddOutput(output)) {
        foundation::log("AssetReader: an output can only be added once, before reading starts");
        return;
    }
    std::lock_guard lock(mutex_);
    // The index is the place in outputs_. startReading fills decoders_ or cursors_ in the same
    // order, so the number finds the output's state there too.
    output->index_ = static_cast<int>(outputs_.size());
    // shared_from_this requires that the reader itself is held by a shared_ptr.
    output->reader_ = std::static_pointer_cast<AssetReader>(shared_from_this());
    outputs_.push_back(output);
}

AssetReaderStatus AssetReader::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<foundation::Error> AssetReader::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Works once: in any state but Unknown it returns false and leaves the status and error as they
// are, so reading again takes a new reader.
bool AssetReader::startReading() {
    std::lock_guard lock(mutex_);
    if (status_ != AssetReaderStatus::Unknown) return false;
    // Every failure goes through here, so whatever was opened so far is closed and the status and
    // error are set together.
    auto fail = [&](int code, const std::string& message) {
        error_ = readerError(code, message);
        status_ = AssetReaderStatus::Failed;
        closeLocked();
        return false;
    };
    // Must come before the first call through ff().
    if (!FFmpegLibraries::load()) return fail(kAVErrorUnknown, "The movie libraries cannot be loaded");
    // FFmpeg prints nothing of its own: failures reach the caller as errors.
    ff().av_log_set_level(AV_LOG_FATAL);
    // No file is opened yet for a composition; each cursor opens its ranges as it reaches them.
    if (composition_) {
        if (startCompositionLocked()) return true;
        return fail(kAVErrorUnknown, "The composition cannot be read: it is empty or read through track outputs");
    }
    if (!asset_) return fail(kAVErrorUnknown, "No asset to read");
    demuxer_ = std::make_unique<Demuxer>();
    // Through the one door for reads, as the asset's probe: the demuxer opens the file checked.
    const foundation::CheckedFile file(asset_->URL());
    if (!file.isOpen()) return fail(kAVErrorFileFormatNotRecognized, "Cannot open " + asset_->URL());
    // A failed open leaves the format pointer null, while a failed stream search leaves the file
    // open; the Demuxer's destructor copes with both.
    if (ff().avformat_open_input(&demuxer_->format, file.name().c_str(), nullptr, nullptr) < 0 ||
        ff().avformat_find_stream_info(demuxer_->format, nullptr) < 0) {
        return fail(kAVErrorFileFormatNotRecognized, "Cannot open " + asset_->URL());
    }
    for (const auto& output : outputs_) {
        auto decoder = std::make_unique<Decoder>();
        decoder->output = output;
        // The track's ID serves as the index into the file's streams, so it is checked against the
        // file just opened.
        decoder->streamIndex = output->track().trackID;
        if (decoder->streamIndex < 0 || decoder->streamIndex >= static_cast<int>(demuxer_->format->nb_streams)) {
            return fail(kAVErrorUnknown, "No such track in " + asset_->URL());
        }
        AVStream* stream = demuxer_->format->streams[decoder->streamIndex];
        decoder->timeBase = stream->time_base;
        // Only AAC audio is passed on as stored; any other codec goes on to be decoded even if the
        // output asks for stored samples.
        if (output->pixelFormat() == AssetReaderTrackOutput::kSamplesAsStored &&
            stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->codecpar->codec_id == AV_CODEC_ID_AAC) {
            const AVCodecParameters* parameters = stream->codecpar;
            decoder->asStored = true;
            decoder->storedFormat = capture::FormatDescription::audio(parameters->sample_rate,
                                                                      parameters->ch_layout.nb_channels);
            decoder->storedFormat.mediaSubType = capture::kAudioFormatMPEG4AAC;
            // 1024 is the usual AAC frame, about 21 ms at 48 kHz.
            decoder->storedFormat.framesPerPacket = parameters->frame_size > 0 ? parameters->frame_size : 1024;
            // Copied because the parameters belong to the demuxer, while the format is handed on
            // with the samples.
            if (parameters->extradata && parameters->extradata_size > 0) {
                decoder->storedFormat.magicCookie.assign(reinterpret_cast<const char*>(parameters->extradata),
                                                         static_cast<std::size_t>(parameters->extradata_size));
            }
            decoders_.push_back(std::move(decoder));
            continue;
        }
        const AVCodec* codec = ff().avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return fail(kAVErrorFileFormatNotRecognized, "No decoder for a track of " + asset_->URL());
        decoder->codec = ff().avcodec_alloc_context3(codec);
        ff().avcodec_parameters_to_context(decoder->codec, stream->codecpar);
        // Tells the decoder which unit the packets' times are in.
        decoder->codec->pkt_timebase = stream->time_base;
        if (ff().avcodec_open2(decoder->codec, codec, nullptr) < 0) {
            return fail(kAVErrorFileFormatNotRecognized, "Cannot decode a track of " + asset_->URL());
        }
        decoder->frame = ff().av_frame_alloc();
        decoders_.push_back(std::move(decoder));
    }
    status_ = AssetReaderStatus::Reading;
    return true;
}

// A reader that has completed or failed keeps that status. After cancelling, requests for samples
// return null because the status is no longer Reading.
void AssetReader::cancelReading() {
    std::lock_guard lock(mutex_);
    if (status_ != AssetReaderStatus::Reading && status_ != AssetReaderStatus::Unknown) return;
    status_ = AssetReaderStatus::Cancelled;
    closeLocked();
}

// Returns one sample, or null at the end, after a failure or when not reading; status() tells
// these apart. The lock is held through the decoding, so requests for different outputs take
// turns.
std::shared_ptr<capture::SampleBuffer> AssetReader::copyNextSampleBufferForOutput(int index) {
    std::lock_guard lock(mutex_);
    if (status_ == AssetReaderStatus::Reading && composition_ && index >= 0 &&
        index < static_cast<int>(cursors_.size())) {
        auto sample = nextCompositionSampleLocked(*cursors_[static_cast<std::size_t>(index)]);
        bool allFinished = true;
        for (const auto& each : cursors_) allFinished = allFinished && each->finished;
        // The status is tested again because the call above may have set Failed, which must not
        // turn into Completed.
        if (allFinished && status_ == AssetReaderStatus::Reading) status_ = AssetReaderStatus::Completed;
        return sample;
    }
    if (status_ != AssetReaderStatus::Reading || index < 0 || index >= static_cast<int>(decoders_.size())) {
        return nullptr;
    }
    Decoder& decoder = *decoders_[static_cast<std::size_t>(index)];
    if (decoder.finished) return nullptr;
    // One packet, refilled by each read from the file and freed after the loops; the early returns
    // all come before it.
    AVPacket* packet = ff().av_packet_alloc();
    std::shared_ptr<capture::SampleBuffer> sample;
    // As stored, one packet makes one sample: this output's waiting packets go first, then the
    // file is read until one of its packets turns up.
    while (decoder.asStored && !sample) {
        AVPacket* next = nullptr;
        if (!decoder.queue.empty()) {
            next = decoder.queue.front();
            decoder.queue.pop_front();
        } else if (demuxer_->endOfFile) {
            decoder.finished = true;
            break;
        } else if (ff().av_read_frame(demuxer_->format, packet) < 0) {
            // A read error counts as the end of the file; the next round then finishes the track.
            demuxer_->endOfFile = true;
            continue;
        } else {
            // The clone shares the packet's data by reference, so `packet` can be emptied and
            // filled again. Packets of a stream that no unfinished output reads are dropped.
            for (auto& other : decoders_) {
                if (other->streamIndex != packet->stream_index || other->finished) continue;
                if (other.get() == &decoder) next = ff().av_packet_clone(packet);
                else other->queue.push_back(ff().av_packet_clone(packet));
                break;
            }
            ff().av_packet_unref(packet);
            if (!next) continue;
        }
        capture::SampleTimingInfo timing;
        timing.presentationTimeStamp = mediaTime(next->pts, decoder.timeBase);
        timing.duration = next->duration > 0 ? mediaTime(next->duration, decoder.timeBase) : gl::MediaTime::invalid();
        // The bytes are copied out before the packet that holds them is freed.
        foundation::Data bytes(next->data, next->data + next->size);
        ff().av_packet_free(&next);
        if (bytes.empty()) continue;
        sample = capture::SampleBuffer::createWithData(std::move(bytes), decoder.storedFormat, timing);
    }
    // Asks the codec for a frame first and feeds it one packet only when it wants input, since a
    // packet may yield no frame or several.
    while (!decoder.asStored && !sample) {
        const int received = ff().avcodec_receive_frame(decoder.codec, decoder.frame);
        if (received == 0) {
            // Null for a frame that cannot be converted; the loop then goes on to the next one.
            sample = convertLocked(decoder);
            continue;
        }
        if (received == AVERROR_EOF) {
            decoder.finished = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            // The decoder cannot go on: the track ends here.
            decoder.finished = true;
            break;
        }
        // The decoder wants input: this output's waiting packets first, then the file.
        if (!decoder.queue.empty()) {
            AVPacket* next = decoder.queue.front();
            decoder.queue.pop_front();
            ff().avcodec_send_packet(decoder.codec, next);  // errors: the packet is skipped
            ff().av_packet_free(&next);
            continue;
        }
        if (demuxer_->endOfFile) {
            // A codec that still wants input after the flush has nothing left to give; without
            // this test the loop would not end.
            if (decoder.flushed) {
                decoder.finished = true;
                break;
            }
            // The null packet makes the codec release the frames it held back for reordering; when
            // they are out it reports the end, which finishes the track above.
            decoder.flushed = true;
            ff().avcodec_send_packet(decoder.codec, nullptr);
            continue;
        }
        const int read = ff().av_read_frame(demuxer_->format, packet);
        if (read < 0) {
            demuxer_->endOfFile = true;
            continue;
        }
        bool taken = false;
        for (auto& other : decoders_) {
            if (other->streamIndex != packet->stream_index || other->finished) continue;
            if (other.get() == &decoder) {
                ff().avcodec_send_packet(decoder.codec, packet);
            } else {
                // The queue has no limit: an output that is not read while another one is gathers
                // all its packets up to that point in memory.
                other->queue.push_back(ff().av_packet_clone(packet));
            }
            taken = true;
            break;
        }
        (void)taken;
        ff().av_packet_unref(packet);
    }
    ff().av_packet_free(&packet);
    // `finished` is set by the call that finds nothing more, so the status becomes Completed with
    // the last null rather than with the last sample. An output nobody drains keeps the reader in
    // Reading.
    bool allFinished = true;
    for (const auto& each : decoders_) allFinished = allFinished && each->finished;
    if (allFinished) status_ = AssetReaderStatus::Completed;
    return sample;
}

// Each output gets a cursor with its own copy of the range list and its own nested readers, so
// picture and sound advance independently. On false, the cursors made so far are cleared by
// startReading's failure path.
bool AssetReader::startCompositionLocked() {
    const auto segments = composition_->segments();
    if (segments.empty()) return false;
    for (const auto& output : outputs_) {
        auto cursor = std::make_unique<CompositionCursor>();
        cursor->output = output;
        cursor->segments = segments;
        if (std::dynamic_pointer_cast<AssetReaderVideoCompositionOutput>(output)) {
            cursor->video = true;
        } else if (std::dynamic_pointer_cast<AssetReaderAudioMixOutput>(output)) {
            cursor->video = false;
        } else {
            return false;
        }
        cursors_.push_back(std::move(cursor));
    }
    status_ = AssetReaderStatus::Reading;
    return true;
}

// Loops until a sample falls inside the current range, moving on to the next range when one is
// used up. The nested reader is an AssetReader of its own, started and read through its outputs
// like any other.
std::shared_ptr<capture::SampleBuffer> AssetReader::nextCompositionSampleLocked(CompositionCursor& cursor) {
    using gl::MediaTime;
    const char* mediaType = cursor.video ? capture::kAVMediaTypeVideo : capture::kAVMediaTypeAudio;
    while (!cursor.finished) {
        if (cursor.segment >= cursor.segments.size()) {
            cursor.finished = true;
            break;
        }
        const Composition::Segment& segment = cursor.segments[cursor.segment];
        if (!cursor.reader) {
            auto tracks = segment.asset->tracksWithMediaType(mediaType);
            if (tracks.empty()) {  // a range without sound stays silent
                // Skipping shifts nothing: later ranges are placed by their own compositionStart,
                // so a gap remains in the times.
                cursor.nextSegment();
                continue;
            }
            cursor.reader = std::make_shared<AssetReader>(segment.asset);
            cursor.source = std::make_shared<AssetReaderTrackOutput>(
                tracks.front(),
                cursor.video ? static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange) : 0u);
            // The output has to be added before startReading, which builds its decoders from the
            // list of outputs.
            cursor.reader->addOutput(cursor.source);
            // A range that cannot be opened fails the whole composition, with the nested reader's
            // error passed on.
            if (!cursor.reader->startReading()) {
                error_ = cursor.reader->error();
                status_ = AssetReaderStatus::Failed;
                cursor.finished = true;
                return nullptr;
            }
        }
        auto sample = cursor.source->copyNextSampleBuffer();
        // Null from the nested reader means that this file gives no more, so a range reaching past
        // the end of its file simply ends early.
        if (!sample) {
            cursor.nextSegment();
            continue;
        }
        const MediaTime start = segment.sourceStart;
        const MediaTime end = MediaTime::add(segment.sourceStart, segment.duration);
        const MediaTime time = sample->presentationTimeStamp();
        // Without a time the sample cannot be placed in the range.
        if (!time.isNumeric()) continue;
        if (cursor.video) {
            // The range is half open: a frame exactly at its end is left out.
            if (MediaTime::compare(time, end) >= 0) {
                cursor.nextSegment();
                continue;
            }
            // There is no seeking: each file is read from its beginning, and frames before the
            // range are decoded and dropped.
            if (MediaTime::compare(time, start) < 0) continue;
            // With a range starting at 2 s in the source and at 5 s in the composition, a frame at
            // 2.5 s gets the time 5.5 s.
            const MediaTime at = MediaTime::add(segment.compositionStart, MediaTime::subtract(time, start));
            std::shared_ptr<gl::PixelBuffer> frame = sample->imageBuffer();
            auto videoComposition =
                std::static_pointer_cast<AssetReaderVideoCompositionOutput>(cursor.output)->videoComposition();
            if (videoComposition && frame) {
                // Halving, rounding and doubling gives the nearest even size: 853 at scale 1 is
                // 426.5, rounds to 427 and becomes 854. A scale of zero or less counts as 1.
                const float scale = videoComposition->renderScale > 0 ? videoComposition->renderScale : 1.0f;
                // Two-plane 4:2:0 frames need even sizes.
                const int width = static_cast<int>(std::lround(videoComposition->renderSize.width * scale / 2)) * 2;
                const int height = static_cast<int>(std::lround(videoComposition->renderSize.height * scale / 2)) * 2;
                // A frame already of the right size is passed on untouched. Otherwise it is
                // stretched to the render size, whatever its own proportions.
                if (width > 0 && height > 0 && (width != frame->width() || height != frame->height())) {
                    auto scaled = gl::PixelBuffer::create(width, height, gl::PixelFormat::YCbCr420BiPlanarFullRange);
                    // Reuses the scaler while the sizes stay the same and replaces it when they
                    // change, so its result must be stored back.
                    cursor.scaler = ff().sws_getCachedContext(cursor.scaler, frame->width(), frame->height(),
                                                         AV_PIX_FMT_NV12, width, height, AV_PIX_FMT_NV12,
                                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
                    if (!scaled || !cursor.scaler) continue;
                    const std::uint8_t* in[2] = {frame->baseAddressOfPlane(0), frame->baseAddressOfPlane(1)};
                    const int inStrides[2] = {static_cast<int>(frame->bytesPerRowOfPlane(0)),
                                              static_cast<int>(frame->bytesPerRowOfPlane(1))};
                    std::uint8_t* out[2] = {scaled->baseAddressOfPlane(0), scaled->baseAddressOfPlane(1)};
                    const int outStrides[2] = {static_cast<int>(scaled->bytesPerRowOfPlane(0)),
                                               static_cast<int>(scaled->bytesPerRowOfPlane(1))};
                    // Full range in and out: the values are only resampled.
                    const int* coefficients = ff().sws_getCoefficients(SWS_CS_DEFAULT);
                    ff().sws_setColorspaceDetails(cursor.scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
                    ff().sws_scale(cursor.scaler, in, inStrides, 0, frame->height(), out, outStrides);
                    // The new buffer starts without the attachment, and the values still follow
                    // the source's matrix, so the tag has to be carried over.
                    if (auto matrix = frame->attachment(gl::kCVImageBufferYCbCrMatrixKey)) {
                        scaled->setAttachment(gl::kCVImageBufferYCbCrMatrixKey, matrix->first, matrix->second);
                    }
                    frame = scaled;
                }
            }
            capture::SampleTimingInfo timing;
            timing.presentationTimeStamp = at;
            return capture::SampleBuffer::createForImageBuffer(frame, timing);
        }
        // Audio: keep the frames inside the range, retimed and at the mix's volume.
        const auto& format = sample->formatDescription();
        const double rate = format.sampleRate;
        const int channels = format.channelsPerFrame;
        const auto buffers = sample->audioBufferList();
        if (rate <= 0 || channels < 1 || buffers.empty()) continue;
        const long frames = sample->numSamples();
        // Where the buffer starts relative to the range, in seconds; negative when it begins
        // before it.
        const double offset = MediaTime::subtract(time, start).seconds();
        // At 48000 Hz, 1024 frames that begin 0.01 s before the range give an offset of -0.01 and
        // `first` 480. With the range's end far off, `last` is 1024 and 544 frames are kept.
        const long first = std::clamp(static_cast<long>(std::lround(-offset * rate)), 0L, frames);
        const long last =
            std::clamp(static_cast<long>(std::lround(MediaTime::subtract(end, time).seconds() * rate)), 0L, frames);
        // Nothing of the buffer lies inside: before the range the next buffer is tried, at or past
        // its end the next range.
        if (last <= first) {
            if (MediaTime::compare(time, end) >= 0) cursor.nextSegment();
            continue;
        }
        auto mix = std::static_pointer_cast<AssetReaderAudioMixOutput>(cursor.output)->audioMix();
        const float volume = mix ? mix->volumeForTrack(Composition::kAudioTrackID) : 1.0f;
        const auto* pcm = static_cast<const std::int16_t*>(buffers.front().mData);
        // A frame holds one value per channel, so frame 480 of stereo sound starts at value 960.
        std::vector<std::int16_t> kept(pcm + first * channels, pcm + last * channels);
        if (volume != 1.0f) {
            for (auto& value : kept) value = static_cast<std::int16_t>(std::lround(value * volume));
        }
        // The time is that of the first kept frame: in the example above -0.01 + 480/48000 is 0,
        // so the sound starts exactly at compositionStart.
        const MediaTime at = MediaTime::add(
            segment.compositionStart,
            MediaTime::makeWithSeconds(offset + static_cast<double>(first) / rate, static_cast<std::int32_t>(rate)));
        auto retimed = capture::SampleBuffer::createForAudio(kept.data(), last - first, channels, rate, at);
        if (retimed) return retimed;
    }
    return nullptr;
}

// Turns the frame last received by the codec into a sample: NV12 in full range for video, 16-bit
// PCM for audio. Null means that the frame is skipped, not that the track has ended.
std::shared_ptr<capture::SampleBuffer> AssetReader::convertLocked(Decoder& decoder) {
    AVFrame* frame = decoder.frame;
    // FFmpeg's best estimate, which can stand in when the frame has no time of its own.
    const gl::MediaTime time = mediaTime(frame->best_effort_timestamp, decoder.timeBase);
    if (decoder.codec->codec_type == AVMEDIA_TYPE_VIDEO) {
        const int width = frame->width, height = frame->height;
        auto buffer = gl::PixelBuffer::create(width, height, gl::PixelFormat::YCbCr420BiPlanarFullRange);
        if (!buffer) return nullptr;
        // The size stays the same and only the pixel format changes. The cached scaler is replaced
        // if the stream changes its size or format midway.
        decoder.scaler = ff().sws_getCachedContext(decoder.scaler, width, height, static_cast<AVPixelFormat>(frame->format),
                                              width, height, AV_PIX_FMT_NV12, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!decoder.scaler) return nullptr;
        // Any colour space other than BT.709, an unmarked one included, is handled and tagged as
        // BT.601.
        const bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
        const int* coefficients = ff().sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        const int sourceFullRange = (frame->color_range == AVCOL_RANGE_JPEG || fullRangePixelFormat(frame->format)) ? 1 : 0;
        // The YCbCr values keep their matrix; only the range is made full.
        ff().sws_setColorspaceDetails(decoder.scaler, coefficients, sourceFullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* planes[2] = {buffer->baseAddressOfPlane(0), buffer->baseAddressOfPlane(1)};
        const int strides[2] = {static_cast<int>(buffer->bytesPerRowOfPlane(0)),
                                static_cast<int>(buffer->bytesPerRowOfPlane(1))};
        ff().sws_scale(decoder.scaler, frame->data, frame->linesize, 0, height, planes, strides);
        // libswscale's direct 4:2:0 to NV12 copy leaves the range as it was: video-range values
        // are stretched here (Y 16-235 and Cb, Cr 16-240 to 0-255).
        if (!sourceFullRange) expandVideoRange(*buffer);
        // The tag names the matrix the values follow, so that a later conversion to RGB can pick
        // the same one.
        buffer->setAttachment(gl::kCVImageBufferYCbCrMatrixKey,
                              foundation::Value(std::string(bt709 ? gl::kCVImageBufferYCbCrMatrix_ITU_R_709_2
                                                                  : gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4)),
                              gl::AttachmentMode::ShouldPropagate);
        capture::SampleTimingInfo timing;
        timing.presentationTimeStamp = time;
        return capture::SampleBuffer::createForImageBuffer(buffer, timing);
    }
    // Audio: interleaved 16-bit at the frame's own rate and channels.
    const int channels = frame->ch_layout.nb_channels;
    if (channels < 1 || frame->sample_rate < 1 || frame->nb_samples < 1) return nullptr;
    // Made from the track's first usable frame and kept. Rate and channels are equal on both
    // sides, so it only changes the sample format, for example from planar float to interleaved
    // 16-bit.
    if (!decoder.resampler) {
        if (ff().swr_alloc_set_opts2(&decoder.resampler, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                &frame->ch_layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) < 0 ||
            ff().swr_init(decoder.resampler) < 0) {
            // Freeing also sets the pointer to null, so the next frame tries to set it up again.
            ff().swr_free(&decoder.resampler);
            return nullptr;
        }
    }
    // Leaves room for 64 frames more than came in: 1024 stereo frames get 2176 values, and the
    // capacity passed below is 1088 frames.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frame->nb_samples) * channels + 64 * channels);
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
    const int made = ff().swr_convert(decoder.resampler, out, static_cast<int>(samples.size() / channels),
                                 const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    // `made` counts frames per channel; only that many are handed on, not the spare room.
    if (made < 1) return nullptr;
    return capture::SampleBuffer::createForAudio(samples.data(), made, channels, frame->sample_rate, time);
}

}  // namespace platform::media
