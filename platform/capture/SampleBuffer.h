// platform::capture::SampleBuffer: stands in for the phone's media sample buffer (CMSampleBuffer)
// as the capture outputs hand it out.
// Reproduced: a buffer over a video frame (an image buffer, CMSampleBufferCreateForImageBuffer)
//   or over encoded bytes (a data buffer, such as a still photo's JPEG); its format description;
//   its timing (presentation and output presentation time, duration, decode time); the sample
//   count; validity and invalidation; attachments with a propagation mode
//   (CMSetAttachment, CMGetAttachment, CMCopyDictionaryOfAttachments), separate from the image
//   buffer's own attachments.
// Audio samples: interleaved signed 16-bit PCM in one block whose data is 16-byte aligned, read
//   through an audio buffer list of one buffer (CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer).
// Immutable after creation apart from attachments and invalidation, which are locked; share it
//   between threads freely.
// Tests: tests/platform/capture/CaptureSessionTest.cpp, CaptureStillImageOutputTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/FormatDescription.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/gl/MediaTime.h"
#include "platform/gl/PixelBuffer.h"

namespace platform::capture {

// Attachment keys of dropped frames (kCMSampleBufferAttachmentKey_DroppedFrameReason) and the
// reasons a capture output gives.
inline constexpr const char* kCMSampleBufferAttachmentKey_DroppedFrameReason = "DroppedFrameReason";
inline constexpr const char* kCMSampleBufferDroppedFrameReason_FrameWasLate = "FrameWasLate";
inline constexpr const char* kCMSampleBufferDroppedFrameReason_OutOfBuffers = "OutOfBuffers";

// One buffer of an audio buffer list (AudioBuffer): its channels, byte size and data.
struct AudioBuffer {
    int mNumberChannels = 0;
    std::size_t mDataByteSize = 0;
    void* mData = nullptr;
};

// CMSampleTimingInfo.
struct SampleTimingInfo {
    gl::MediaTime duration = gl::MediaTime::invalid();
    gl::MediaTime presentationTimeStamp = gl::MediaTime::invalid();
    gl::MediaTime decodeTimeStamp = gl::MediaTime::invalid();
};

class SampleBuffer : public foundation::Object {
    struct Token {};

public:
    // A sample over a video frame; the format description follows the buffer (its pixel format
    // and size). nullptr without a buffer.
    static std::shared_ptr<SampleBuffer> createForImageBuffer(std::shared_ptr<gl::PixelBuffer> imageBuffer,
                                                              const SampleTimingInfo& timing);
    // A sample over encoded bytes described by format (a JPEG photo: subtype kCMVideoCodecType_JPEG).
    static std::shared_ptr<SampleBuffer> createWithData(foundation::Data data, FormatDescription format,
                                                        const SampleTimingInfo& timing);
    // A sample of frames x channels interleaved 16-bit PCM samples at the rate, presented at the
    // time (duration frames / rate). nullptr for no frames, no channels or a rate not positive.
    static std::shared_ptr<SampleBuffer> createForAudio(const std::int16_t* samples, long frames, int channels,
                                                        double sampleRate, gl::MediaTime presentationTime);
    // A sample that carries no media, only timing and attachments (what a dropped frame reports).
    static std::shared_ptr<SampleBuffer> createWithoutData(FormatDescription format, const SampleTimingInfo& timing);

    // CMSampleBufferGetImageBuffer: nullptr for encoded or empty samples.
    const std::shared_ptr<gl::PixelBuffer>& imageBuffer() const { return imageBuffer_; }
    // CMSampleBufferGetDataBuffer: the encoded bytes, nullptr for frames and empty samples.
    const foundation::Data* dataBuffer() const { return data_ ? &*data_ : nullptr; }
    const FormatDescription& formatDescription() const { return format_; }

    gl::MediaTime presentationTimeStamp() const { return timing_.presentationTimeStamp; }
    // Equal to the presentation time: nothing here edits sample timing.
    gl::MediaTime outputPresentationTimeStamp() const { return timing_.presentationTimeStamp; }
    gl::MediaTime duration() const { return timing_.duration; }
    gl::MediaTime decodeTimeStamp() const { return timing_.decodeTimeStamp; }
    // The audio frames of an audio sample; 1 for another sample with media, 0 for an empty one.
    long numSamples() const { return audio_ ? audioFrames_ : ((imageBuffer_ || data_) ? 1 : 0); }
    // The audio buffer list of an audio sample (one interleaved buffer, data 16-byte aligned and
    // writable in place, alive as long as the sample); empty for other samples.
    std::vector<AudioBuffer> audioBufferList() const;
    bool dataIsReady() const { return true; }

    // A sample stays valid until invalidated (CMSampleBufferInvalidate); invalidating twice is harmless.
    bool isValid() const;
    void invalidate();

    void setAttachment(std::string_view key, foundation::Value value, gl::AttachmentMode mode);
    // The value, or nullopt when absent.
    std::optional<foundation::Value> attachment(std::string_view key) const;
    // The attachments of one mode (CMCopyDictionaryOfAttachments).
    foundation::Dictionary copyDictionaryOfAttachments(gl::AttachmentMode mode) const;

    SampleBuffer(Token, std::shared_ptr<gl::PixelBuffer> imageBuffer, std::optional<foundation::Data> data,
                 FormatDescription format, const SampleTimingInfo& timing);

private:
    std::shared_ptr<gl::PixelBuffer> imageBuffer_;
    std::optional<foundation::Data> data_;
    FormatDescription format_;
    SampleTimingInfo timing_;

    struct AlignedFree {
        void operator()(std::int16_t* p) const;
    };
    std::unique_ptr<std::int16_t, AlignedFree> audio_;
    long audioFrames_ = 0;

    mutable std::mutex mutex_;
    bool valid_ = true;
    struct Attachment {
        foundation::Value value;
        gl::AttachmentMode mode;
    };
    std::map<std::string, Attachment, std::less<>> attachments_;
};

}  // namespace platform::capture
