/*
 * Plays a movie file by reading its picture and its sound through two separate readers, both paced
 * by one clock. While playing, a repeating timer calls tick, which works out the playback time,
 * shows the frame due and tops up the queued sound. The playback time is position_ plus the clock
 * time since startedAt_ while playing, and position_ alone otherwise, so a change of place has to
 * keep the two in step. The readers only move forward; going back means opening a new one.
 * Preparation comes first, and play does it when nobody has.
 */
#include "platform/ui/MoviePlayerController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/capture/SampleBuffer.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/URLAsset.h"
#include "platform/ui/ImageView.h"

namespace platform::ui {

// A reader of the movie's video track from its start; frames come in presentation order.
struct MoviePlayerController::Decoder {
    std::shared_ptr<media::AssetReader> reader;
    std::shared_ptr<media::AssetReaderTrackOutput> output;
    std::shared_ptr<capture::SampleBuffer> pending;  // read ahead, not yet due
    // -1 means no frame has been taken yet, which showFrameAt relies on to let the first one
    // through.
    double shownTime = -1;                           // the frame on screen
    bool ended = false;

    static std::unique_ptr<Decoder> open(const std::string& path) {
        auto asset = media::URLAsset::assetWithURL(path);
        auto tracks = asset->tracksWithMediaType("vide");
        // A file without a video track gives no decoder, so prepareToPlay treats it as unplayable
        // even if it has sound.
        if (tracks.empty()) return nullptr;
        auto decoder = std::make_unique<Decoder>();
        decoder->reader = std::make_shared<media::AssetReader>(asset);
        // The reader gives NV12 frames; they become pictures when shown.
        decoder->output = std::make_shared<media::AssetReaderTrackOutput>(
            tracks.front(), static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange));
        if (!decoder->reader->canAddOutput(decoder->output)) return nullptr;
        decoder->reader->addOutput(decoder->output);
        if (!decoder->reader->startReading()) return nullptr;
        return decoder;
    }
};

// The movie's sound track read on from a movie time: 16-bit PCM samples in order.
struct MoviePlayerController::AudioFeed {
    std::shared_ptr<media::AssetReader> reader;
    std::shared_ptr<media::AssetReaderTrackOutput> output;
    double queuedUntil = 0;  // the movie time up to which sound is queued
    bool ended = false;

    // nullptr for a movie without a sound track that can be read.
    static std::unique_ptr<AudioFeed> open(const std::string& path, double from) {
        auto asset = media::URLAsset::assetWithURL(path);
        auto tracks = asset->tracksWithMediaType("soun");
        if (tracks.empty()) return nullptr;
        auto feed = std::make_unique<AudioFeed>();
        feed->reader = std::make_shared<media::AssetReader>(asset);
        feed->output = std::make_shared<media::AssetReaderTrackOutput>(tracks.front(), 0);  // 0: PCM
        if (!feed->reader->canAddOutput(feed->output)) return nullptr;
        feed->reader->addOutput(feed->output);
        if (!feed->reader->startReading()) return nullptr;
        // The reader itself still begins at the start of the track. Setting queuedUntil is what
        // makes feedAudio drop everything before the wanted time.
        feed->queuedUntil = from;
        return feed;
    }
};

MoviePlayerController::MoviePlayerController(std::string contentURL) : contentURL_(std::move(contentURL)) {}

MoviePlayerController::~MoviePlayerController() {
    // The timer's block holds the player only weakly, so a running timer does not keep it alive,
    // but it repeats until it is invalidated.
    if (timer_) timer_->invalidate();
}

void MoviePlayerController::setContentURL(std::string url) {
    if (timer_) timer_->invalidate();
    timer_.reset();
    contentURL_ = std::move(url);
    // Clearing both flags gives the new file its own attempt, even after a file that failed.
    prepared_ = failed_ = false;
    decoder_.reset();
    audio_.reset();
    audioOutput_.reset();
    duration_ = position_ = 0;
    // Comes last, so that an observer of the change already finds the new URL and a duration of 0.
    if (state_ != MoviePlaybackState::Stopped) setState(MoviePlaybackState::Stopped);
}

std::shared_ptr<View> MoviePlayerController::view() {
    if (!view_) {
        view_ = std::make_shared<View>(Rect(0, 0, 320, 240));
        view_->setBackgroundColor(graphics::Color::black());
        imageView_ = std::make_shared<ImageView>(view_->bounds());
        imageView_->setContentMode(ContentMode::ScaleAspectFit);
        imageView_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
        view_->addSubview(imageView_);
    }
    return view_;
}

void MoviePlayerController::prepareToPlay() {
    if (prepared_) return;
    // Set before the work, so a call made from a notification below returns at once. It also stays
    // set after a failure: the same file is not tried again until setContentURL.
    prepared_ = true;
    const double seconds = media::URLAsset::assetWithURL(contentURL_)->duration().seconds();
    decoder_ = Decoder::open(contentURL_);
    if (!decoder_ || !std::isfinite(seconds) || seconds <= 0) {
        fail();
        return;
    }
    duration_ = seconds;
    audio_ = AudioFeed::open(contentURL_, position_);
    foundation::NotificationCenter::defaultCenter().post(kMovieDurationAvailableNotification, this);
    showFrameAt(position_);
    if (shouldAutoplay_) play();
}

void MoviePlayerController::fail() {
    // From here on play and seeks do nothing with the readers, since both test failed_. The state
    // is not touched; observers learn of the failure from the finish notification with reason 1.
    failed_ = true;
    decoder_.reset();
    audio_.reset();
    audioOutput_.reset();
    duration_ = 0;
    foundation::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, this,
                                                         foundation::Dictionary{{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, 1}});
}

double MoviePlayerController::currentPlaybackTime() const {
    if (state_ != MoviePlaybackState::Playing) return position_;
    // With position_ 2, startedAt_ 100 and the clock at 101.5 the answer is 3.5, capped at the
    // duration because the clock runs on between ticks.
    return std::min(duration_, position_ + (dispatch::Clock::now() - startedAt_));
}

void MoviePlayerController::setState(MoviePlaybackState state) {
    // Setting the same state again posts nothing, so observers hear of real changes only.
    if (state_ == state) return;
    state_ = state;
    foundation::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackStateDidChangeNotification, this);
}

void MoviePlayerController::play() {
    if (!prepared_) {
        // prepareToPlay would itself call play when autoplay is on. Switching it off for the call
        // lets playing start once, below, and the caller's setting is then put back.
        const bool autoplay = shouldAutoplay_;
        shouldAutoplay_ = false;
        prepareToPlay();
        shouldAutoplay_ = autoplay;
    }
    if (failed_ || state_ == MoviePlaybackState::Playing) return;
    // After the movie has run to its end position_ equals the duration, so playing again starts
    // over. The sound feed is used up by then and has to be reopened.
    if (position_ >= duration_) {
        position_ = 0;
        restartAudioAt(0);
    }
    // Taken before the state becomes Playing, since from that moment currentPlaybackTime counts
    // from this value.
    startedAt_ = dispatch::Clock::now();
    // The sound starts with the picture: queued ahead, then the output runs.
    feedAudio();
    // An output that feedAudio has just made is still paused, because the state is not Playing
    // yet.
    if (audioOutput_) audioOutput_->setPaused(false);
    std::weak_ptr<MoviePlayerController> weakSelf = std::static_pointer_cast<MoviePlayerController>(shared_from_this());
    if (timer_) timer_->invalidate();
    timer_ = dispatch::Timer::scheduledTimer(kFrameInterval, true, [weakSelf] {
        if (auto self = weakSelf.lock()) self->tick();
    });
    setState(MoviePlaybackState::Playing);
}

void MoviePlayerController::pause() {
    if (state_ != MoviePlaybackState::Playing) return;
    // Must be read while the state is still Playing; afterwards currentPlaybackTime would only
    // return the old position_.
    position_ = currentPlaybackTime();
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (audioOutput_) audioOutput_->setPaused(true);
    setState(MoviePlaybackState::Paused);
}

void MoviePlayerController::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    position_ = 0;
    if (audioOutput_) audioOutput_->setPaused(true);
    // Drops the sound queued for the old place and reopens the track, so the next play is heard
    // from the start. The picture stays as it is until a later showFrameAt.
    if (prepared_ && !failed_) restartAudioAt(0);
    setState(MoviePlaybackState::Stopped);
}

void MoviePlayerController::setCurrentPlaybackTime(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    // Before preparation the duration is 0, so a seek made then lands at 0.
    seconds = std::clamp(seconds, 0.0, duration_);
    position_ = seconds;
    // Restarts the count, or the time already played would be added to the new place: three
    // seconds into playing, a seek to 10 would read as 13.
    startedAt_ = dispatch::Clock::now();
    if (!prepared_ || failed_) return;
    showFrameAt(seconds);
    // The sound queued for the old place goes; it is read again from the new one.
    restartAudioAt(seconds);
    if (state_ == MoviePlaybackState::Playing) feedAudio();
}

double MoviePlayerController::audioQueuedUntilForTesting() const { return audio_ ? audio_->queuedUntil : 0; }

void MoviePlayerController::restartAudioAt(double seconds) {
    if (audioOutput_) audioOutput_->clear();
    audio_ = AudioFeed::open(contentURL_, seconds);
}

void MoviePlayerController::feedAudio() {
    if (!audio_ || audio_->ended) return;
    // At playback time 4 this asks for sound up to 4.25, or up to the duration if that is sooner.
    const double until = std::min(duration_, currentPlaybackTime() + kAudioLead);
    while (audio_->queuedUntil < until) {
        auto sample = audio_->output->copyNextSampleBuffer();
        if (!sample) {
            audio_->ended = true;
            return;
        }
        const auto& format = sample->formatDescription();
        const int channels = format.channelsPerFrame;
        const double rate = format.sampleRate;
        const long frames = sample->numSamples();
        const auto buffers = sample->audioBufferList();
        // An unusable buffer is passed over without moving queuedUntil, so the time it covered is
        // later filled as a gap if usable sound follows.
        if (rate <= 0 || channels < 1 || frames <= 0 || buffers.empty() || !buffers.front().mData) continue;
        if (!audioOutput_) {
            audioOutput_ = std::make_shared<media::AudioOutput>(static_cast<int>(std::lround(rate)), channels);
            audioOutput_->setPaused(state_ != MoviePlaybackState::Playing);
        }
        // One output for the movie: a stretch at another rate or channel count is not played.
        if (audioOutput_->sampleRate() != static_cast<int>(std::lround(rate)) || audioOutput_->channels() != channels) continue;
        double start = sample->presentationTimeStamp().seconds();
        // A buffer without a usable time stamp is taken to follow directly on what is queued.
        if (!std::isfinite(start)) start = audio_->queuedUntil;
        const double end = start + static_cast<double>(frames) / rate;
        if (end <= audio_->queuedUntil) continue;  // before the place played from
        const auto* pcm = static_cast<const std::int16_t*>(buffers.front().mData);
        long skip = 0;
        if (start < audio_->queuedUntil) {
            // Cuts off the part already covered: with queuedUntil 10, a buffer starting at 9.9 and
            // a rate of 44100, 4410 frames are skipped.
            skip = std::clamp(std::lround((audio_->queuedUntil - start) * rate), 0L, frames);
        } else if (const long gap = std::lround((start - audio_->queuedUntil) * rate); gap > 0) {
            // A gap in the track is played as silence, so what follows stays in time.
            std::vector<std::int16_t> silence(static_cast<std::size_t>(gap) * channels, 0);
            audioOutput_->enqueue(silence.data(), gap);
        }
        // Counts are in frames while pcm points at single samples, hence the factor of channels on
        // the offset.
        audioOutput_->enqueue(pcm + skip * channels, frames - skip);
        audio_->queuedUntil = end;
    }
}

void MoviePlayerController::tick() {
    // Read once, so the picture shown and the test for the end use the same time.
    const double now = currentPlaybackTime();
    const bool more = showFrameAt(now);
    feedAudio();
    // The movie also ends when the video track runs out before the duration; the position then
    // jumps to the duration.
    if (now < duration_ && more) return;
    // The end: the last frame stays, the player stops there.
    position_ = duration_;
    if (timer_) timer_->invalidate();
    timer_.reset();
    setState(MoviePlaybackState::Stopped);
    // An observer of the state change can move the position, for example by calling stop, so it is
    // set to the end again before the finish is announced.
    position_ = duration_;
    foundation::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, this,
                                                         foundation::Dictionary{{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, 0}});
}

bool MoviePlayerController::showFrameAt(double seconds) {
    // Frames cannot be read backwards, so a time before the shown frame starts again from the
    // first one.
    if (!decoder_ || seconds < decoder_->shownTime) decoder_ = Decoder::open(contentURL_);
    if (!decoder_) return false;
    std::shared_ptr<capture::SampleBuffer> due;
    while (true) {
        auto sample = decoder_->pending ? std::move(decoder_->pending) : decoder_->output->copyNextSampleBuffer();
        decoder_->pending.reset();
        if (!sample) {
            decoder_->ended = true;
            break;
        }
        const double time = sample->presentationTimeStamp().seconds();
        // A frame from the future is held back only if another is due or has been shown. A movie
        // whose first frame starts at 0.04 therefore still shows it when asked for time 0.
        if (std::isfinite(time) && time > seconds && (due || decoder_->shownTime >= 0)) {
            decoder_->pending = sample;  // not yet: kept for a later tick
            break;
        }
        // Later frames replace earlier ones: with frames at 0, 0.033, 0.067 and 0.1 and a time of
        // 0.08, only the one at 0.067 is converted and the one at 0.1 waits in pending.
        due = sample;
        decoder_->shownTime = std::isfinite(time) ? time : seconds;
    }
    if (due && due->imageBuffer()) {
        // Called for its side effect: it makes imageView_ if nobody has asked for the view yet.
        view();
        if (auto bitmap = capture::YCbCrConverter::bitmapFromPixelBuffer(*due->imageBuffer()))
            imageView_->setImage(graphics::Image::imageWithCGImage(bitmap, 1));
    }
    // Turns false as soon as the track has no frame left, even in the call that shows the last
    // one.
    return !decoder_->ended || decoder_->pending != nullptr;
}

}  // namespace platform::ui
