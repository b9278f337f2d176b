// platform::media::AudioOutput: the sound card a movie plays into (what the phone's movie player
// does with a movie's sound track): interleaved signed 16-bit PCM queued in order and played at
// its rate.
// Reproduced: playing, pausing and resuming, dropping what is queued (a seek), and the audio
//   clock: the frames the device has consumed.
// Devices: SDL2's audio output with whatever driver SDL picks (SDL_AUDIODRIVER chooses one; the
//   tests run on its "dummy" driver, which consumes the queue in real time without a sound
//   card). When SDL is not built in or no device opens, a null sink stands in: it consumes the
//   queue at the rate on the injectable clock, so the audio clock advances all the same.
// Thread safety: one owner (the movie player, on the main thread); the device plays on its own
//   thread.
// Tests: tests/platform/media/AudioOutputTest.cpp, tests/platform/ui/MoviePlayerControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::media {

class AudioOutput {
public:
    // Opens a device for the rate and channels (starts paused); falls back to the null sink.
    AudioOutput(int sampleRate, int channels);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // "sdl:<driver name>" for an SDL device, "null" for the null sink.
    const std::string& deviceName() const { return deviceName_; }

    // Appends frames x channels samples to the queue.
    void enqueue(const std::int16_t* samples, long frames);
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    // Drops what is queued and not yet played.
    void clear();
    // Frames queued and not yet played.
    long queuedFrames() const;
    // Frames the device has consumed since it opened (the audio clock, in frames).
    long playedFrames() const;

private:
    long nullSinkPlayedLocked() const;

    int sampleRate_;
    int channels_;
    std::string deviceName_ = "null";
    std::uint32_t device_ = 0;  // SDL's device id; 0 for the null sink
    bool paused_ = true;
    long fed_ = 0;      // frames ever queued
    long dropped_ = 0;  // frames cleared before they played
    // The null sink: frames played up to the last pause or clear, and the clock's time since.
    long nullPlayed_ = 0;
    double nullResumedAt_ = 0;
};

}  // namespace platform::media
