/*
 * Encodes BGRA frames to H.264 and PCM to AAC, or copies AAC packets as they come, and muxes them
 * through FFmpeg into a new MP4 or QuickTime file. An append converts its sample and feeds the
 * track's encoder; drainLocked collects the packets and writePacketLocked writes them, or parks
 * them in pending_ until the header is out. The order of calls is create, addInput, startWriting,
 * startSessionAtSourceTime if wanted, the appends, then finishing or cancelling. Encoders,
 * container and status share one lock, which methods ending in Locked expect to be held already.
 */
#include "platform/media/AssetWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/FFmpegLibraries.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetWriterInput.h"

namespace platform::media {

namespace {

// The codes the phone's writer gives (AVError...).
constexpr int kAVErrorUnknown = -11800;
constexpr int kAVErrorFileAlreadyExists = -11823;
constexpr int kAVErrorDiskFull = -11807;
// Video times are kept in 1/90000 s, the usual clock of H.264 streams.
constexpr int kVideoTimescale = 90000;

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    ff().av_strerror(code, text, sizeof(text));
    return text;
}

foundation::Error makeError(int code, const std::string& description) {
    foundation::Dictionary info;
    info["NSLocalizedDescription"] = foundation::Value(description);
    return foundation::Error(kAVFoundationErrorDomain, code, std::move(info));
}

}  // namespace

// Owns the muxer context and its open file. The file is closed first, because
// avformat_free_context frees the streams but leaves the I/O handle alone.
struct AssetWriter::Container {
    AVFormatContext* format = nullptr;
    ~Container() {
        if (!format) return;
        if (format->pb) ff().avio_closep(&format->pb);
        ff().avformat_free_context(format);
    }
};

// The state of one input, at the same index in encoders_ as the input has in inputs_. A
// pass-through track uses only the packet, the stream and the pass-through fields; its codec stays
// null.
struct AssetWriter::Encoder {
    bool video = false;
    VideoSettings videoSettings;
    AudioSettings audioSettings;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    int resamplerInputRate = 0, resamplerInputChannels = 0;
    AVAudioFifo* fifo = nullptr;
    // In samples at the encoder's rate; -1 until the first buffer sets the starting point.
    std::int64_t nextAudioPts = -1;
    std::int64_t lastVideoPts = -1;
    std::int64_t lastPacketPts = -1;
    std::int64_t lastPacketInterval = 0;
    bool finished = false;
    // Pass-through audio: encoded samples copied into a stream made at the first sample.
    bool passthrough = false;
    // INT64_MIN rather than -1 means "none yet", since a pass-through packet may have a negative
    // time.
    std::int64_t lastPassthroughPts = INT64_MIN;
    // The time base the packets are stamped in before the stream's own.
    AVRational packetTimeBase{1, 1};

    // The stream is not freed here: it belongs to the container's format context.
    ~Encoder() {
        ff().avcodec_free_context(&codec);
        ff().av_frame_free(&frame);
        ff().av_packet_free(&packet);
        ff().sws_freeContext(scaler);
        ff().swr_free(&resampler);
        if (fifo) ff().av_audio_fifo_free(fifo);
    }
};

// Checks the type, the path and the folder without touching the disk, so a refusal leaves nothing
// behind; the file itself is made in startWriting. The error pointer may be null.
std::shared_ptr<AssetWriter> AssetWriter::create(const std::string& outputPath, const std::string& fileType,
                                                 foundation::Error* error) {
    auto fail = [&](int code, const std::string& description) -> std::shared_ptr<AssetWriter> {
        if (error) *error = makeError(code, description);
        return nullptr;
    };
    if (fileType != kAVFileTypeQuickTimeMovie && fileType != kAVFileTypeMPEG4) {
        return fail(kAVErrorUnknown, "Cannot write files of type " + fileType);
    }
    std::error_code ec;
    if (outputPath.empty()) return fail(kAVErrorUnknown, "No output file");
    // Anything at the name, a dangling link too (which the muxer's open would create through),
    // is refused: the movie is always a new file.
    if (std::filesystem::exists(std::filesystem::symlink_status(outputPath, ec))) {
        return fail(kAVErrorFileAlreadyExists, "Cannot Save: the file " + outputPath + " already exists");
    }
    // A bare name such as "movie.mp4" has an empty parent path and means the current folder.
    std::filesystem::path folder = std::filesystem::path(outputPath).parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
        return fail(kAVErrorUnknown, "Cannot write to the folder " + folder.string());
    }
    return std::make_shared<AssetWriter>(Token{}, outputPath, fileType);
}

AssetWriter::AssetWriter(Token, std::string outputPath, std::string fileType)
    : outputPath_(std::move(outputPath)), fileType_(std::move(fileType)) {}

AssetWriter::~AssetWriter() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

AssetWriterStatus AssetWriter::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<foundation::Error> AssetWriter::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

long AssetWriter::videoFramesWritten() const {
    std::lock_guard lock(mutex_);
    return videoFramesWritten_;
}

// A track index of 0 or more marks an input that has already been added to a writer.
bool AssetWriter::canAddInput(const std::shared_ptr<AssetWriterInput>& input) const {
    std::lock_guard lock(mutex_);
    return input && status_ == AssetWriterStatus::Unknown && input->trackIndex_ < 0;
}

// canAddInput takes the lock itself, so it has to be called before the lock is taken here.
void AssetWriter::addInput(const std::shared_ptr<AssetWriterInput>& input) {
    if (!canAddInput(input)) {
        foundation::log("AssetWriter: an input can only be added once, before writing starts");
        return;
    }
    std::lock_guard lock(mutex_);
    // This index later selects the encoder in the append calls, so startWriting must push exactly
    // one encoder for each input, in the same order.
    input->trackIndex_ = static_cast<int>(inputs_.size());
    input->writer_ = std::static_pointer_cast<AssetWriter>(shared_from_this());
    inputs_.push_back(input);
}

// Returns false so that callers can return its result directly. It destroys the encoders and the
// container, so a caller must not touch an Encoder reference afterwards.
bool AssetWriter::failLocked(const std::string& message, int code) {
    foundation::log("AssetWriter: " + message);
    error_ = makeError(code, message);
    status_ = AssetWriterStatus::Failed;
    closeLocked();
    return false;
}

// The order matters: pending_ holds raw pointers to encoders, and encoders hold pointers to
// streams owned by the container, so each goes before what it points to. It can run twice, and on
// a writer that never started it makes no FFmpeg call, as everything is empty.
void AssetWriter::closeLocked() {
    for (auto& waiting : pending_) ff().av_packet_free(&waiting.second);
    pending_.clear();
    headerWritten_ = false;
    encoders_.clear();
    container_.reset();
}

// Runs once per writer: a status other than Unknown is refused, so a failed start cannot be
// repeated. The encoders are opened before the output file, so a missing codec or a bad setting
// fails without creating a file.
bool AssetWriter::startWriting() {
    std::lock_guard lock(mutex_);
    if (status_ != AssetWriterStatus::Unknown) return false;
    if (!FFmpegLibraries::load()) return failLocked("the movie libraries cannot be loaded", kAVErrorUnknown);
    // FFmpeg prints nothing of its own: failures reach the caller as errors.
    ff().av_log_set_level(AV_LOG_FATAL);
    container_ = std::make_unique<Container>();
    const char* muxer = fileType_ == kAVFileTypeMPEG4 ? "mp4" : "mov";
    // The muxer is named outright, so the file type decides the container and not the extension of
    // the path.
    if (ff().avformat_alloc_output_context2(&container_->format, nullptr, muxer, outputPath_.c_str()) < 0 ||
        !container_->format) {
        return failLocked("cannot make a " + std::string(muxer) + " container", kAVErrorUnknown);
    }
    AVFormatContext* format = container_->format;
    for (const auto& input : inputs_) {
        auto encoder = std::make_unique<Encoder>();
        encoder->packet = ff().av_packet_alloc();
        encoder->frame = ff().av_frame_alloc();
        const AVCodec* codec = nullptr;
        // No codec and no stream yet: appendEncodedAudioLocked makes the stream from the first
        // sample. The encoder is still pushed, to keep the indexes in step with the inputs.
        if (input->isAudioPassthrough()) {
            encoder->passthrough = true;
            encoders_.push_back(std::move(encoder));
            continue;
        }
        if (input->isVideo()) {
            encoder->video = true;
            encoder->videoSettings = *input->videoSettings();
            codec = ff().avcodec_find_encoder_by_name("libx264");
            if (!codec) return failLocked("no H.264 encoder (libx264) in this FFmpeg", kAVErrorUnknown);
            encoder->codec = ff().avcodec_alloc_context3(codec);
            AVCodecContext* c = encoder->codec;
            const VideoSettings& s = encoder->videoSettings;
            // 4:2:0 wants even sides.
            c->width = std::max(2, s.width & ~1);
            // Clearing the lowest bit rounds down: 721 becomes 720, while 1 becomes 0 and is
            // raised to 2.
            c->height = std::max(2, s.height & ~1);
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->time_base = AVRational{1, kVideoTimescale};
            c->framerate = AVRational{std::max(1, s.expectedSourceFrameRate), 1};
            c->bit_rate = s.averageBitRate;
            c->gop_size = s.maxKeyFrameInterval;
            c->max_b_frames = s.allowFrameReordering ? 2 : 0;
            // The matrix and range tags have to agree with the conversion set up in appendVideo
            // (BT.601 coefficients, limited range); changing one side alone would make players
            // show wrong colours.
            c->colorspace = AVCOL_SPC_SMPTE170M;
            c->color_primaries = AVCOL_PRI_BT709;
            c->color_trc = AVCOL_TRC_BT709;
            c->color_range = AVCOL_RANGE_MPEG;
            ff().av_opt_set(c->priv_data, "preset", "veryfast", 0);
            ff().av_opt_set(c->priv_data, "tune", "zerolatency", 0);
            if (s.profileLevel.find("Baseline") != std::string::npos) ff().av_opt_set(c->priv_data, "profile", "baseline", 0);
            else if (s.profileLevel.find("Main") != std::string::npos) ff().av_opt_set(c->priv_data, "profile", "main", 0);
            else if (s.profileLevel.find("High") != std::string::npos) ff().av_opt_set(c->priv_data, "profile", "high", 0);
            ff().av_opt_set(c->priv_data, "coder", s.entropyModeCAVLC ? "cavlc" : "cabac", 0);
        } else {
            encoder->audioSettings = *input->audioSettings();
            codec = ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (!codec) return failLocked("no AAC encoder in this FFmpeg", kAVErrorUnknown);
            encoder->codec = ff().avcodec_alloc_context3(codec);
            AVCodecContext* c = encoder->codec;
            const AudioSettings& s = encoder->audioSettings;
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->sample_rate = static_cast<int>(std::lround(s.sampleRate));
            ff().av_channel_layout_default(&c->ch_layout, std::max(1, s.numberOfChannels));
            c->bit_rate = s.encoderBitRate;
            // One tick is one sample, so audio times are plain sample counts.
            c->time_base = AVRational{1, c->sample_rate};
        }
        // MP4 and QuickTime keep the codec's parameter sets in the header rather than in the
        // packets. The flag only works if it is set before avcodec_open2.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = ff().avcodec_open2(encoder->codec, codec, nullptr);
        if (opened < 0) return failLocked("cannot open the encoder: " + ffmpegError(opened), kAVErrorUnknown);
        encoder->stream = ff().avformat_new_stream(format, nullptr);
        ff().avcodec_parameters_from_context(encoder->stream->codecpar, encoder->codec);
        // Only a hint: avformat_write_header may pick another time base for the stream. The
        // encoder's own is therefore kept in packetTimeBase, and writePacketLocked converts
        // between the two.
        encoder->stream->time_base = encoder->codec->time_base;
        encoder->packetTimeBase = encoder->codec->time_base;
        if (!encoder->video) {
            // 1024 is just the first size; av_audio_fifo_write grows the queue when more samples
            // arrive.
            encoder->fifo = ff().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, encoder->codec->ch_layout.nb_channels, 1024);
        }
        encoders_.push_back(std::move(encoder));
    }
    // Metadata items: a "key" (the container's tag name: "title", "artist", "comment", ...) and
    // a "value"; anything else is left out, logged.
    for (const foundation::Value& item : metadata_) {
        const std::string key = item["key"].stringValue();
        const foundation::Value& value = item["value"];
        if (key.empty() || !(value.isString() || value.isNumber())) {
            foundation::log("AssetWriter: a metadata item without a key and a text or number value is left out");
            continue;
        }
        // The dictionary has to be filled before the header is written, and av_dict_set copies
        // both strings.
        ff().av_dict_set(&format->metadata, key.c_str(), value.stringValue().c_str(), 0);
    }
    const int opened = ff().avio_open(&format->pb, outputPath_.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) return failLocked("cannot open " + outputPath_ + ": " + ffmpegError(opened), kAVErrorUnknown);
    // Set before the header is written, so that a failure there can still replace it with Failed.
    status_ = AssetWriterStatus::Writing;
    // A pass-through track learns its format from its first sample: the header waits for it.
    bool waitForFormats = false;
    for (const auto& each : encoders_) waitForFormats = waitForFormats || each->passthrough;
    // While the header waits, packets from the encoded tracks collect in pending_.
    if (!waitForFormats && !writeHeaderLocked()) return false;
    return true;
}

// A fragment interval writes the movie in fragments of that length, so a recording cut off
// midway stays readable up to its last fragment.
bool AssetWriter::writeHeaderLocked() {
    AVDictionary* options = nullptr;
    if (movieFragmentInterval_ > 0 && std::isfinite(movieFragmentInterval_)) {
        // The option is in microseconds: an interval of 10 seconds becomes 10000000. A zero,
        // negative or infinite interval leaves the movie unfragmented.
        ff().av_dict_set_int(&options, "frag_duration", static_cast<std::int64_t>(std::llround(movieFragmentInterval_ * 1e6)),
                        0);
        // The movie header waits for the first fragment, so tracks starting before zero (the
        // audio encoder's priming) keep their edit lists and stay in step.
        ff().av_dict_set(&options, "movflags", "delay_moov", 0);
    }
    const int header = ff().avformat_write_header(container_->format, &options);
    // avformat_write_header leaves the options it did not use in the dictionary, so it is freed
    // whether the call worked or not.
    ff().av_dict_free(&options);
    if (header < 0) return failLocked("cannot write the header: " + ffmpegError(header), kAVErrorUnknown);
    // Must come before the loop: otherwise writePacketLocked would add each packet to pending_
    // again while the loop is walking it.
    headerWritten_ = true;
    bool ok = true;
    for (auto& waiting : pending_) {
        // The write stands to the left of &&, so one failure does not stop the remaining packets
        // from being tried and freed.
        ok = writePacketLocked(*waiting.first, waiting.second) && ok;
        ff().av_packet_free(&waiting.second);
    }
    pending_.clear();
    return ok;
}

// Takes over the contents of the packet and, once the header is written, hands them to the muxer.
// In both cases the packet struct stays with the caller, blank and ready for its next use.
bool AssetWriter::writePacketLocked(Encoder& encoder, AVPacket* packet) {
    if (!headerWritten_) {
        // The clone holds its own reference to the data, so the encoder's single packet can be
        // emptied and filled again while this one waits.
        pending_.emplace_back(&encoder, ff().av_packet_clone(packet));
        ff().av_packet_unref(packet);
        return true;
    }
    ff().av_packet_rescale_ts(packet, encoder.packetTimeBase, encoder.stream->time_base);
    // The stream's index is used rather than the track's: pass-through streams are made late, so
    // the two can differ.
    packet->stream_index = encoder.stream->index;
    // The muxer interleaves the tracks by time, holding packets back as needed, so tracks may be
    // appended at different paces.
    const int written = ff().av_interleaved_write_frame(container_->format, packet);
    if (written < 0) {
        foundation::log("AssetWriter: cannot write a packet: " + ffmpegError(written));
        error_ = makeError(kAVErrorDiskFull, "Cannot write to " + outputPath_ + ": " + ffmpegError(written));
        return false;
    }
    return true;
}

// Sets the source time that becomes zero in the movie. The first setting wins: a second call
// changes nothing, nor does a call after an append has already taken its own sample's time as the
// start.
void AssetWriter::startSessionAtSourceTime(gl::MediaTime startTime) {
    std::lock_guard lock(mutex_);
    if (!sessionStart_) sessionStart_ = startTime;
}

// Collects the packets the encoder has ready. With flush a null frame tells the encoder that no
// more input is coming, so it gives up what it still holds; after that it accepts no frames.
bool AssetWriter::drainLocked(Encoder& encoder, bool flush) {
    if (flush) ff().avcodec_send_frame(encoder.codec, nullptr);
    bool ok = true;
    while (true) {
        const int received = ff().avcodec_receive_packet(encoder.codec, encoder.packet);
        // Neither is an error: EAGAIN means the encoder wants another frame first, EOF that a
        // flushed encoder is empty.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
        if (received < 0) {
            ok = false;
            break;
        }
        if (encoder.video && encoder.packet->duration <= 0) {
            // Each frame lasts as long as the gap before it (the first: the expected rate), so
            // the container's last frame keeps a duration and readers show it.
            if (encoder.lastPacketPts >= 0 && encoder.packet->pts > encoder.lastPacketPts) {
                encoder.lastPacketInterval = encoder.packet->pts - encoder.lastPacketPts;
            }
            // At 30 frames per second the first packet lasts 90000 / 30 = 3000. With times 0, 3000
            // and 7500 the three packets last 3000, 3000 and 4500. A packet whose time goes
            // backwards, as reordered frames can, keeps the previous interval.
            if (encoder.lastPacketInterval <= 0) {
                encoder.lastPacketInterval = kVideoTimescale / std::max(1, encoder.videoSettings.expectedSourceFrameRate);
            }
            encoder.packet->duration = encoder.lastPacketInterval;
            encoder.lastPacketPts = encoder.packet->pts;
        }
        if (!writePacketLocked(encoder, encoder.packet)) ok = false;
    }
    return ok;
}

// Converts one BGRA frame to the encoder's size and 4:2:0 format and encodes it at once. Returns
// false for a track that is finished or not video, and for a time that does not move forward.
bool AssetWriter::appendVideo(int track, const gl::PixelBuffer& pixelBuffer, gl::MediaTime time) {
    std::lock_guard lock(mutex_);
    if (status_ != AssetWriterStatus::Writing || track < 0 || track >= static_cast<int>(encoders_.size())) return false;
    Encoder& encoder = *encoders_[static_cast<std::size_t>(track)];
    if (!encoder.video || encoder.finished) return false;
    if (pixelBuffer.pixelFormatType() != gl::PixelFormat::BGRA32) {
        foundation::log("AssetWriter: video frames must be BGRA");
        return false;
    }
    if (!sessionStart_) sessionStart_ = time;
    const double seconds = gl::MediaTime::subtract(time, *sessionStart_).seconds();
    // With the session starting at 12 s, a frame at 12.5 s gets 0.5 * 90000 = 45000. Two frames
    // that round to the same tick count as a repeat, and the second is refused.
    const std::int64_t pts = std::llround(seconds * kVideoTimescale);
    if (!std::isfinite(seconds) || pts < 0 || pts <= encoder.lastVideoPts) {
        foundation::log("AssetWriter: a frame before the session or the last frame was not written");
        return false;
    }
    AVCodecContext* c = encoder.codec;
    // Returns the same scaler while the sizes stay the same and replaces it when a frame of
    // another size comes, so the frame size may change midway.
    encoder.scaler = ff().sws_getCachedContext(encoder.scaler, pixelBuffer.width(), pixelBuffer.height(), AV_PIX_FMT_BGRA,
                                          c->width, c->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                          nullptr);
    if (!encoder.scaler) return false;
    const int* coefficients = ff().sws_getCoefficients(SWS_CS_ITU601);
    // Full-range input (1) to limited-range output (0), with brightness 0 and contrast and
    // saturation at 1.0, which is 1 << 16 in 16.16 fixed point.
    ff().sws_setColorspaceDetails(encoder.scaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    AVFrame* frame = encoder.frame;
    // Each frame gets a new buffer, since the encoder may still hold a reference to the one
    // before.
    ff().av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = c->width;
    frame->height = c->height;
    if (ff().av_frame_get_buffer(frame, 0) < 0) return false;
    const std::uint8_t* source[1] = {pixelBuffer.baseAddress()};
    const int sourceStride[1] = {static_cast<int>(pixelBuffer.bytesPerRow())};
    ff().sws_scale(encoder.scaler, source, sourceStride, 0, pixelBuffer.height(), frame->data, frame->linesize);
    frame->pts = pts;
    encoder.lastVideoPts = pts;
    if (ff().avcodec_send_frame(c, frame) < 0) return false;
    // Counts frames the encoder accepted, which may be ahead of the packets in the file.
    ++videoFramesWritten_;
    return drainLocked(encoder, false);
}

// Resamples 16-bit PCM to the encoder's float format, queues it in the fifo and encodes it in
// whole frames; what is left over waits for the next append or for finishTrack. Pass-through
// tracks branch off before the PCM checks.
bool AssetWriter::appendAudio(int track, const capture::SampleBuffer& sampleBuffer) {
    std::lock_guard lock(mutex_);
    if (status_ != AssetWriterStatus::Writing || track < 0 || track >= static_cast<int>(encoders_.size())) return false;
    Encoder& encoder = *encoders_[static_cast<std::size_t>(track)];
    if (encoder.video || encoder.finished) return false;
    if (encoder.passthrough) return appendEncodedAudioLocked(encoder, sampleBuffer);
    const auto buffers = sampleBuffer.audioBufferList();
    const auto& description = sampleBuffer.formatDescription();
    if (buffers.empty() || description.channelsPerFrame < 1 || !(description.sampleRate > 0)) {
        foundation::log("AssetWriter: audio samples must be linear PCM");
        return false;
    }
    AVCodecContext* c = encoder.codec;
    const gl::MediaTime time = sampleBuffer.outputPresentationTimeStamp();
    if (!sessionStart_) sessionStart_ = time;
    // Only the first buffer's time is used; after that the clock advances by the samples encoded.
    // At 44100 Hz a first buffer 0.5 s into the session starts at 22050, and one before the
    // session starts at 0.
    if (encoder.nextAudioPts < 0) {
        const double seconds = gl::MediaTime::subtract(time, *sessionStart_).seconds();
        encoder.nextAudioPts = std::isfinite(seconds) ? std::max<std::int64_t>(0, std::llround(seconds * c->sample_rate)) : 0;
    }
    const int inputRate = static_cast<int>(std::lround(description.sampleRate));
    // The resampler is kept between buffers because it carries samples over from one to the next;
    // it is made anew only when the input's rate or channel count changes.
    if (!encoder.resampler || encoder.resamplerInputRate != inputRate ||
        encoder.resamplerInputChannels != description.channelsPerFrame) {
        ff().swr_free(&encoder.resampler);
        AVChannelLayout inputLayout;
        ff().av_channel_layout_default(&inputLayout, description.channelsPerFrame);
        if (ff().swr_alloc_set_opts2(&encoder.resampler, &c->ch_layout, AV_SAMPLE_FMT_FLTP, c->sample_rate, &inputLayout,
                                AV_SAMPLE_FMT_S16, inputRate, 0, nullptr) < 0 ||
            ff().swr_init(encoder.resampler) < 0) {
            ff().swr_free(&encoder.resampler);
            return false;
        }
        encoder.resamplerInputRate = inputRate;
        encoder.resamplerInputChannels = description.channelsPerFrame;
    }
    const int inputFrames = static_cast<int>(sampleBuffer.numSamples());
    // An upper bound that includes samples the resampler still holds; swr_convert returns the
    // number really made, and only that many go into the fifo.
    const int capacity = ff().swr_get_out_samples(encoder.resampler, inputFrames);
    AVFrame* converted = ff().av_frame_alloc();
    converted->format = AV_SAMPLE_FMT_FLTP;
    // At least 1, because av_frame_get_buffer refuses an audio frame without samples.
    converted->nb_samples = std::max(capacity, 1);
    ff().av_channel_layout_copy(&converted->ch_layout, &c->ch_layout);
    converted->sample_rate = c->sample_rate;
    bool ok = ff().av_frame_get_buffer(converted, 0) >= 0;
    if (ok) {
        const std::uint8_t* input[1] = {static_cast<const std::uint8_t*>(buffers[0].mData)};
        const int made = ff().swr_convert(encoder.resampler, converted->data, converted->nb_samples, input, inputFrames);
        ok = made >= 0 && ff().av_audio_fifo_write(encoder.fifo, reinterpret_cast<void**>(converted->data), made) >= 0;
    }
    ff().av_frame_free(&converted);
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    // The AAC encoder wants frames of one fixed size, and only the last may be shorter. With 1500
    // samples queued and a frame size of 1024, one frame goes out and 476 samples stay.
    while (ok && ff().av_audio_fifo_size(encoder.fifo) >= frameSize) {
        AVFrame* frame = encoder.frame;
        ff().av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = frameSize;
        ff().av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->sample_rate = c->sample_rate;
        if (ff().av_frame_get_buffer(frame, 0) < 0) return false;
        ff().av_audio_fifo_read(encoder.fifo, reinterpret_cast<void**>(frame->data), frameSize);
        frame->pts = encoder.nextAudioPts;
        encoder.nextAudioPts += frameSize;
        ok = ff().avcodec_send_frame(c, frame) >= 0 && drainLocked(encoder, false);
    }
    return ok;
}

// Writes an AAC packet without decoding it. The first sample fixes the track's rate, channels and
// cookie, and may release the header that startWriting held back.
bool AssetWriter::appendEncodedAudioLocked(Encoder& encoder, const capture::SampleBuffer& sampleBuffer) {
    const auto& description = sampleBuffer.formatDescription();
    const foundation::Data* bytes = sampleBuffer.dataBuffer();
    const int rate = static_cast<int>(std::lround(description.sampleRate));
    if (!bytes || bytes->empty() || description.mediaSubType != capture::kAudioFormatMPEG4AAC || rate < 1 ||
        description.channelsPerFrame < 1) {
        foundation::log("AssetWriter: a pass-through audio track takes encoded AAC samples");
        return false;
    }
    if (!encoder.stream) {
        AVStream* stream = ff().avformat_new_stream(container_->format, nullptr);
        if (!stream) return false;
        AVCodecParameters* parameters = stream->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = AV_CODEC_ID_AAC;
        parameters->sample_rate = rate;
        ff().av_channel_layout_default(&parameters->ch_layout, description.channelsPerFrame);
        parameters->frame_size = description.framesPerPacket > 0 ? description.framesPerPacket : 1024;
        if (!description.magicCookie.empty()) {
            const std::size_t size = description.magicCookie.size();
            // The stream's parameters take ownership and free this with FFmpeg's allocator, so it
            // must come from there. FFmpeg requires the zeroed padding, because its bit readers
            // may read past the end.
            parameters->extradata = static_cast<std::uint8_t*>(ff().av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!parameters->extradata) return false;
            std::memcpy(parameters->extradata, description.magicCookie.data(), size);
            parameters->extradata_size = static_cast<int>(size);
        }
        stream->time_base = AVRational{1, rate};
        encoder.stream = stream;
        encoder.packetTimeBase = AVRational{1, rate};
        // Streams must exist before the header is written, so it waits until each pass-through
        // track has had a sample. One that stays silent holds it back until
        // finishWritingWithCompletionHandler.
        bool allKnown = true;
        for (const auto& each : encoders_) allKnown = allKnown && (!each->passthrough || each->stream);
        // A failed header may already have destroyed this encoder through failLocked, so the
        // method has to leave here without using it again.
        if (allKnown && !writeHeaderLocked()) return false;
    } else if (encoder.packetTimeBase.den != rate) {
        // Times are stamped in ticks of 1/rate, fixed with the stream; another rate would shift
        // them.
        foundation::log("AssetWriter: a pass-through audio track keeps the rate of its first sample");
        return false;
    }
    const gl::MediaTime time = sampleBuffer.outputPresentationTimeStamp();
    if (!sessionStart_) sessionStart_ = time;
    const double seconds = gl::MediaTime::subtract(time, *sessionStart_).seconds();
    const gl::MediaTime duration = sampleBuffer.duration();
    const std::int64_t frames = duration.isNumeric() ? std::llround(duration.seconds() * rate)
                                                     : (description.framesPerPacket > 0 ? description.framesPerPacket : 1024);
    // With packets of 1024 samples, one at -1024 ends exactly at 0 and is kept, while one at -2048
    // ends at -1024 and is refused. INT64_MIN stands for a time that is not finite.
    const std::int64_t pts = std::isfinite(seconds) ? std::llround(seconds * rate) : INT64_MIN;
    // A packet reaching the session's start is kept whole: the encoder's priming packet ends
    // there, and the samples after it need it to decode; the container's edit list hides it.
    if (pts == INT64_MIN || pts + frames < 0 || (encoder.lastPassthroughPts != INT64_MIN && pts <= encoder.lastPassthroughPts)) {
        foundation::log("AssetWriter: an audio sample before the session or the last sample was not written");
        return false;
    }
    encoder.lastPassthroughPts = pts;
    AVPacket* packet = encoder.packet;
    if (ff().av_new_packet(packet, static_cast<int>(bytes->size())) < 0) return false;
    std::memcpy(packet->data, bytes->data(), bytes->size());
    // AAC packets are stored in the order they play, so decode and presentation times are equal.
    packet->pts = packet->dts = pts;
    packet->duration = frames;
    packet->flags |= AV_PKT_FLAG_KEY;
    return writePacketLocked(encoder, packet);
}

// Encodes what is left in the fifo and flushes the encoder. Later appends to the track are
// refused, and a second call does nothing.
void AssetWriter::finishTrack(int track) {
    std::lock_guard lock(mutex_);
    if (status_ != AssetWriterStatus::Writing || track < 0 || track >= static_cast<int>(encoders_.size())) return;
    Encoder& encoder = *encoders_[static_cast<std::size_t>(track)];
    if (encoder.finished) return;
    encoder.finished = true;
    // There is no codec to flush: each packet was written or parked when it was appended.
    if (encoder.passthrough) return;
    if (!encoder.video && encoder.fifo) {
        // The last, shorter frame of audio.
        const int left = ff().av_audio_fifo_size(encoder.fifo);
        if (left > 0) {
            AVFrame* frame = encoder.frame;
            ff().av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->nb_samples = left;
            ff().av_channel_layout_copy(&frame->ch_layout, &encoder.codec->ch_layout);
            frame->sample_rate = encoder.codec->sample_rate;
            if (ff().av_frame_get_buffer(frame, 0) >= 0) {
                ff().av_audio_fifo_read(encoder.fifo, reinterpret_cast<void**>(frame->data), left);
                frame->pts = std::max<std::int64_t>(0, encoder.nextAudioPts);
                ff().avcodec_send_frame(encoder.codec, frame);
            }
        }
    }
    drainLocked(encoder, true);
}

// Flushes what is still open, writes the trailer and closes the file. The handler runs whatever
// the outcome, even if writing never started, so it has to check status().
void AssetWriter::finishWritingWithCompletionHandler(std::function<void()> handler) {
    // Done before the lock is taken; the loop below then flushes encoders that are still not
    // finished.
    for (const auto& input : inputs_) input->markAsFinished();
    {
        std::lock_guard lock(mutex_);
        if (status_ == AssetWriterStatus::Writing) {
            for (std::size_t i = 0; i < encoders_.size(); ++i) {
                if (!encoders_[i]->finished) {
                    encoders_[i]->finished = true;
                    if (!encoders_[i]->passthrough) drainLocked(*encoders_[i], true);
                }
            }
            // A pass-through track that never had a sample is left out of the file.
            if (!headerWritten_) writeHeaderLocked();
            // The trailer needs the container and its streams, so it comes before closeLocked.
            const int trailer = headerWritten_ ? ff().av_write_trailer(container_->format) : -1;
            closeLocked();
            if (trailer < 0) {
                error_ = makeError(kAVErrorUnknown, "Cannot complete " + outputPath_ + ": " + ffmpegError(trailer));
                status_ = AssetWriterStatus::Failed;
            } else {
                status_ = AssetWriterStatus::Completed;
            }
        }
    }
    // Queued after the lock is released and run on another queue, so the handler may call back
    // into the writer.
    if (handler) dispatch::DispatchQueue::global()->async(std::move(handler));
}

void AssetWriter::cancelWriting() {
    std::lock_guard lock(mutex_);
    if (status_ == AssetWriterStatus::Completed || status_ == AssetWriterStatus::Cancelled) return;
    const bool started = status_ == AssetWriterStatus::Writing;
    // Closes the file before it is removed. Only a writer that was writing removes it, so
    // cancelling one that never started touches nothing at the path.
    closeLocked();
    status_ = AssetWriterStatus::Cancelled;
    std::error_code ec;
    if (started) std::filesystem::remove(outputPath_, ec);
}

}  // namespace platform::media
