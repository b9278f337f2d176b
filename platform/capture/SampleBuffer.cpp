/*
 * Builds sample buffers that carry an image, a block of bytes, audio samples or no content, each
 * with a format and timing. The create functions check their input where needed and answer nullptr
 * when it cannot be used. The valid flag and the attachments can change after creation, so they
 * are read and written under the mutex; the content is reached without it.
 */
#include "platform/capture/SampleBuffer.h"

#include <cstdlib>
#include <cstring>

namespace platform::capture {

SampleBuffer::SampleBuffer(Token, std::shared_ptr<gl::PixelBuffer> imageBuffer, std::optional<foundation::Data> data,
                           FormatDescription format, const SampleTimingInfo& timing)
    : imageBuffer_(std::move(imageBuffer)), data_(std::move(data)), format_(std::move(format)), timing_(timing) {}

std::shared_ptr<SampleBuffer> SampleBuffer::createForImageBuffer(std::shared_ptr<gl::PixelBuffer> imageBuffer,
                                                                 const SampleTimingInfo& timing) {
    if (!imageBuffer) return nullptr;
    // The format is read from the image buffer before the pointer is moved into the new object
    // below.
    auto format = FormatDescription::video(static_cast<std::uint32_t>(imageBuffer->pixelFormatType()),
                                           imageBuffer->width(), imageBuffer->height());
    return std::make_shared<SampleBuffer>(Token{}, std::move(imageBuffer), std::nullopt, std::move(format), timing);
}

std::shared_ptr<SampleBuffer> SampleBuffer::createWithData(foundation::Data data, FormatDescription format,
                                                           const SampleTimingInfo& timing) {
    return std::make_shared<SampleBuffer>(Token{}, nullptr, std::move(data), std::move(format), timing);
}

std::shared_ptr<SampleBuffer> SampleBuffer::createForAudio(const std::int16_t* samples, long frames, int channels,
                                                           double sampleRate, gl::MediaTime presentationTime) {
    // Written as a negation so that a NaN sample rate is refused as well.
    if (!samples || frames < 1 || channels < 1 || !(sampleRate > 0)) return nullptr;
    // Two bytes per 16-bit sample: 1024 stereo frames take 4096 bytes.
    const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * 2;
    // aligned_alloc wants a multiple of the alignment.
    auto* block = static_cast<std::int16_t*>(std::aligned_alloc(16, (bytes + 15) / 16 * 16));
    if (!block) return nullptr;
    std::memcpy(block, samples, bytes);
    SampleTimingInfo timing;
    timing.presentationTimeStamp = presentationTime;
    // The timescale is the sample rate cut to a whole number, so 1024 frames at 44100 last
    // 1024/44100 seconds.
    timing.duration = gl::MediaTime::make(frames, static_cast<std::int32_t>(sampleRate));
    auto buffer = std::make_shared<SampleBuffer>(Token{}, nullptr, std::nullopt,
                                                 FormatDescription::audio(sampleRate, channels), timing);
    // From here audio_ owns the copied samples, and the caller's array is no longer needed.
    buffer->audio_.reset(block);
    buffer->audioFrames_ = frames;
    return buffer;
}

// Memory from aligned_alloc has to go back through free; delete would be undefined.
void SampleBuffer::AlignedFree::operator()(std::int16_t* p) const { std::free(p); }

// Answers one entry holding all channels, or an empty list for a buffer without audio. The entry
// is given a raw pointer into audio_, so the samples last only as long as this object.
std::vector<AudioBuffer> SampleBuffer::audioBufferList() const {
    if (!audio_) return {};
    const int channels = format_.channelsPerFrame;
    return {AudioBuffer{channels, static_cast<std::size_t>(audioFrames_) * static_cast<std::size_t>(channels) * 2,
                        audio_.get()}};
}

std::shared_ptr<SampleBuffer> SampleBuffer::createWithoutData(FormatDescription format, const SampleTimingInfo& timing) {
    return std::make_shared<SampleBuffer>(Token{}, nullptr, std::nullopt, std::move(format), timing);
}

bool SampleBuffer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

// Only the flag changes; image, data and audio stay held until the object is destroyed.
void SampleBuffer::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
}

void SampleBuffer::setAttachment(std::string_view key, foundation::Value value, gl::AttachmentMode mode) {
    std::lock_guard lock(mutex_);
    // Setting an existing key replaces both its value and its mode, so a key has one mode at a
    // time.
    attachments_.insert_or_assign(std::string(key), Attachment{std::move(value), mode});
}

// Finds the key whatever its mode and returns the value by copy, so the result remains usable
// after the lock is released.
std::optional<foundation::Value> SampleBuffer::attachment(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = attachments_.find(key);
    if (it == attachments_.end()) return std::nullopt;
    return it->second.value;
}

// Gathers the entries of exactly the given mode into a separate dictionary; later attachment
// changes don't alter which keys it holds.
foundation::Dictionary SampleBuffer::copyDictionaryOfAttachments(gl::AttachmentMode mode) const {
    std::lock_guard lock(mutex_);
    foundation::Dictionary result;
    for (const auto& [key, entry] : attachments_) {
        if (entry.mode == mode) result.emplace(key, entry.value);
    }
    return result;
}

}  // namespace platform::capture
