/*
 * Queues PCM into an SDL device, or simulates one by the clock when no device opened. Both paths
 * share the counters of frames fed and dropped, and played frames are what remains after
 * subtracting the dropped and the still queued. The device path asks SDL for the queue's size; the
 * null sink works out its progress from the time since its last rebase.
 */
#include "platform/media/AudioOutput.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/Log.h"

#if SNAPORA_HAVE_SDL_AUDIO
#include <SDL2/SDL.h>
#endif

namespace platform::media {

AudioOutput::AudioOutput(int sampleRate, int channels)
    : sampleRate_(std::max(1, sampleRate)), channels_(std::clamp(channels, 1, 8)) {
    nullResumedAt_ = dispatch::Clock::now();
#if SNAPORA_HAVE_SDL_AUDIO
    // Each output holds the audio subsystem (SDL counts its users). SDL's own SIGINT and SIGTERM
    // handlers would turn a termination into a quit event nobody reads: the process keeps its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        foundation::log(std::string("AudioOutput: no sound device (") + SDL_GetError() + "), playing into the null sink");
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate_;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels_);
    wanted.samples = 1024;
    wanted.callback = nullptr;  // queued, not pulled
    SDL_AudioSpec obtained{};
    // Allowing no changes makes SDL convert to the hardware's format itself, so the byte and frame
    // arithmetic below can rely on the wanted format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        foundation::log(std::string("AudioOutput: no sound device (") + SDL_GetError() + "), playing into the null sink");
        // Balances the init above, since the destructor quits the subsystem only when a device is
        // open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    deviceName_ = std::string("sdl:") + (driver ? driver : "unknown");
#endif
}

AudioOutput::~AudioOutput() {
#if SNAPORA_HAVE_SDL_AUDIO
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
#endif
}

// Adds the time since the last rebase to the stored count, capped at what was fed and not dropped:
// at 44100 Hz, 0.5 s gives 22050 frames, but only 10000 if no more were fed.
long AudioOutput::nullSinkPlayedLocked() const {
    long played = nullPlayed_;
    if (!paused_) played += static_cast<long>(std::floor((dispatch::Clock::now() - nullResumedAt_) * sampleRate_));
    return std::min(played, fed_ - dropped_);
}

void AudioOutput::enqueue(const std::int16_t* samples, long frames) {
    if (!samples || frames <= 0) return;
#if SNAPORA_HAVE_SDL_AUDIO
    if (device_ != 0) {
        const auto bytes = static_cast<Uint32>(frames * channels_ * static_cast<long>(sizeof(std::int16_t)));
        if (SDL_QueueAudio(device_, samples, bytes) != 0) {
            foundation::log(std::string("AudioOutput: sound dropped (") + SDL_GetError() + ")");
            // Leaves fed_ alone, so sound that never reached the queue does not move the audio
            // clock.
            return;
        }
        fed_ += frames;
        return;
    }
#endif
    // The null sink sat idle while its queue was empty: it consumes from now on.
    nullPlayed_ = nullSinkPlayedLocked();
    // Without this restart, the idle time would count against the new frames and they would appear
    // played at once.
    nullResumedAt_ = dispatch::Clock::now();
    fed_ += frames;
}

void AudioOutput::setPaused(bool paused) {
    if (paused == paused_) return;
#if SNAPORA_HAVE_SDL_AUDIO
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
#endif
    // Must run before paused_ changes, because the count includes elapsed time only while not
    // paused.
    nullPlayed_ = nullSinkPlayedLocked();
    nullResumedAt_ = dispatch::Clock::now();
    paused_ = paused;
}

void AudioOutput::clear() {
#if SNAPORA_HAVE_SDL_AUDIO
    if (device_ != 0) {
        // Held still while the queue is measured and emptied, so the count dropped is exact.
        SDL_LockAudioDevice(device_);
        const long queued = queuedFrames();
        SDL_ClearQueuedAudio(device_);
        SDL_UnlockAudioDevice(device_);
        dropped_ += queued;
        return;
    }
#endif
    nullPlayed_ = nullSinkPlayedLocked();
    nullResumedAt_ = dispatch::Clock::now();
    // Leaves fed_ - dropped_ equal to the frames played: with 1000 fed and 300 played, 700 are
    // dropped, the queue reads 0 and the clock stays at 300.
    dropped_ += fed_ - dropped_ - nullPlayed_;
}

long AudioOutput::queuedFrames() const {
#if SNAPORA_HAVE_SDL_AUDIO
    if (device_ != 0)
        return static_cast<long>(SDL_GetQueuedAudioSize(device_)) / (channels_ * static_cast<long>(sizeof(std::int16_t)));
#endif
    return fed_ - dropped_ - nullSinkPlayedLocked();
}

long AudioOutput::playedFrames() const {
#if SNAPORA_HAVE_SDL_AUDIO
    if (device_ != 0) return fed_ - dropped_ - queuedFrames();
#endif
    return nullSinkPlayedLocked();
}

}  // namespace platform::media
