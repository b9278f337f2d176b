// platform::capture::FormatDescription: stands in for the phone's media format description
// (CMFormatDescription, CMVideoFormatDescription): the media type, the codec or pixel format
// code, the frame dimensions and the clean aperture; for audio the rate, channels and, for
// encoded audio, the packet size and magic cookie.
// The clean aperture is the whole frame (the stand-in's sensors crop nothing), so
// cleanAperture() answers (0, 0, width, height) whichever origin the caller asks for.
// Value type. Tests: tests/platform/capture/CaptureSessionTest.cpp (clean aperture)
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform::capture {

// Media types (AVMediaType...), as the phone spells them.
inline constexpr const char* kAVMediaTypeVideo = "vide";
inline constexpr const char* kAVMediaTypeAudio = "soun";
inline constexpr const char* kAVMediaTypeMetadataObject = "mobj";

// Linear PCM ('lpcm', kAudioFormatLinearPCM).
inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6C70636D;
// MPEG-4 AAC ('aac ', kAudioFormatMPEG4AAC): encoded audio samples as a movie stores them.
inline constexpr std::uint32_t kAudioFormatMPEG4AAC = 0x61616320;
// The JPEG codec type ('jpeg', kCMVideoCodecType_JPEG).
inline constexpr std::uint32_t kCMVideoCodecType_JPEG = 0x6A706567;

struct FormatDescription {
    std::string mediaType;
    // The pixel format code of raw frames, or the codec type of encoded ones (kCMVideoCodecType_JPEG).
    std::uint32_t mediaSubType = 0;
    int width = 0;
    int height = 0;
    // Audio: linear PCM, interleaved signed 16-bit samples (kAudioFormatLinearPCM).
    double sampleRate = 0;
    int channelsPerFrame = 0;
    // Encoded audio (kAudioFormatMPEG4AAC): frames per packet and the codec's set-up bytes (the
    // magic cookie, for AAC its AudioSpecificConfig).
    int framesPerPacket = 0;
    std::string magicCookie{};

    static FormatDescription video(std::uint32_t subType, int width, int height) {
        return FormatDescription{kAVMediaTypeVideo, subType, width, height};
    }

    static FormatDescription audio(double sampleRate, int channels) {
        FormatDescription format{kAVMediaTypeAudio, kAudioFormatLinearPCM, 0, 0};
        format.sampleRate = sampleRate;
        format.channelsPerFrame = channels;
        return format;
    }
    // CMVideoFormatDescriptionGetDimensions.
    graphics::Size dimensions() const {
        return {static_cast<graphics::CGFloat>(width), static_cast<graphics::CGFloat>(height)};
    }
    // CMVideoFormatDescriptionGetCleanAperture.
    graphics::Rect cleanAperture(bool originIsAtTopLeft = true) const {
        (void)originIsAtTopLeft;
        return {0, 0, static_cast<graphics::CGFloat>(width), static_cast<graphics::CGFloat>(height)};
    }

    friend bool operator==(const FormatDescription&, const FormatDescription&) = default;
};

}  // namespace platform::capture
