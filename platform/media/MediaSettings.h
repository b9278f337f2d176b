// platform::media settings records: what the asset writer's inputs are asked to encode
// (the phone's AVVideoSettings and AVAudioSettings dictionaries, as typed records).
#pragma once

#include <string>

namespace platform::media {

// File types (AVFileType...).
inline constexpr const char* kAVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline constexpr const char* kAVFileTypeMPEG4 = "public.mpeg-4";

// H.264 video. The defaults are the pipeline's: Baseline, 2 Mbit/s, a key frame at least every
// 150 frames, no frame reordering, CAVLC, 20 frames/s expected.
struct VideoSettings {
    int width = 0;
    int height = 0;
    int averageBitRate = 2000000;
    int maxKeyFrameInterval = 150;
    std::string profileLevel = "H264_Baseline_AutoLevel";
    bool allowFrameReordering = false;
    bool entropyModeCAVLC = true;
    int expectedSourceFrameRate = 20;
    int averageNonDroppableFrameRate = 20;
};

// MPEG-4 AAC audio from linear PCM: mono at 64 kbit/s by default.
struct AudioSettings {
    double sampleRate = 44100;
    int numberOfChannels = 1;
    int encoderBitRate = 64000;
};

}  // namespace platform::media
