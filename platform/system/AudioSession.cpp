/*
 * Keeps the audio settings in one shared object behind a mutex, and checks a new category or rate
 * before taking the lock, so a refused value changes nothing.
 */
#include "platform/system/AudioSession.h"

namespace platform::system {

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category) {
    // Compares by text, case included. As only a match is stored, category_ is one of these names
    // at any time.
    for (const char* known : {kAudioSessionCategoryAmbient, kAudioSessionCategorySoloAmbient,
                              kAudioSessionCategoryPlayback, kAudioSessionCategoryRecord,
                              kAudioSessionCategoryPlayAndRecord}) {
        if (category == known) {
            std::lock_guard<std::mutex> lock(mutex_);
            category_ = category;
            return true;
        }
    }
    return false;
}

std::string AudioSession::category() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = active;
    // There is no hardware to refuse, so activation succeeds.
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

bool AudioSession::setPreferredSampleRate(double rate) {
    // Written as a negation so that NaN is refused too; zero stays free to mean no preference.
    if (!(rate > 0)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    preferredSampleRate_ = rate;
    return true;
}

double AudioSession::preferredSampleRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preferredSampleRate_;
}

void AudioSession::resetForTesting() {
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = kAudioSessionCategorySoloAmbient;
    active_ = false;
    preferredSampleRate_ = 0;
}

}  // namespace platform::system
