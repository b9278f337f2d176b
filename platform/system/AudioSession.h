// platform::system::AudioSession: the application's one shared audio session: its category, its
// active flag and its sample rate. Screens set the ambient category so that their sounds mix
// with what other programs play. Nothing is played through it here; it records what the app
// asked, which tests read.
// Thread safety: every call from any thread (a mutex guards the fields).
// Tests: tests/platform/system/AudioSessionTest.cpp
#pragma once

#include <mutex>
#include <string>

namespace platform::system {

// The categories the app names (AVAudioSessionCategory*).
inline constexpr const char* kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* kAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

class AudioSession {
public:
    static AudioSession& sharedInstance();

    // NO (and the category unchanged) for a name that is not one of the categories above.
    bool setCategory(const std::string& category);
    std::string category() const;
    bool setActive(bool active);
    bool isActive() const;
    // The preferred rate is kept; the hardware rate is 44100 Hz.
    bool setPreferredSampleRate(double rate);
    double preferredSampleRate() const;
    double sampleRate() const { return 44100.0; }

    // Back to the solo-ambient category, inactive, no preferred rate.
    void resetForTesting();

private:
    AudioSession() = default;
    mutable std::mutex mutex_;
    std::string category_ = kAudioSessionCategorySoloAmbient;
    bool active_ = false;
    double preferredSampleRate_ = 0;
};

}  // namespace platform::system
