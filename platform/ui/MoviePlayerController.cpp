#include "platform/ui/MoviePlayerController.h"

#include <algorithm>
#include <cmath>

#include "platform/capture/SampleBuffer.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/URLAsset.h"
#include "platform/ui/ImageView.h"

namespace platform::ui {

// A reader of the movie's video track from its start; frames come in presentation order.
struct MoviePlayerController::Decoder {
    std::shared_ptr<media::AssetReader> reader;
    std::shared_ptr<media::AssetReaderTrackOutput> output;
    std::shared_ptr<capture::SampleBuffer> pending;  // read ahead, not yet due
    double shownTime = -1;                           // the frame on screen
    bool ended = false;

    static std::unique_ptr<Decoder> open(const std::string& path) {
        auto asset = media::URLAsset::assetWithURL(path);
        auto tracks = asset->tracksWithMediaType("vide");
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

MoviePlayerController::MoviePlayerController(std::string contentURL) : contentURL_(std::move(contentURL)) {}

MoviePlayerController::~MoviePlayerController() {
    if (timer_) timer_->invalidate();
}

void MoviePlayerController::setContentURL(std::string url) {
    if (timer_) timer_->invalidate();
    timer_.reset();
    contentURL_ = std::move(url);
    prepared_ = failed_ = false;
    decoder_.reset();
    duration_ = position_ = 0;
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
    prepared_ = true;
    const double seconds = media::URLAsset::assetWithURL(contentURL_)->duration().seconds();
    decoder_ = Decoder::open(contentURL_);
    if (!decoder_ || !std::isfinite(seconds) || seconds <= 0) {
        fail();
        return;
    }
    duration_ = seconds;
    foundation::NotificationCenter::defaultCenter().post(kMovieDurationAvailableNotification, this);
    showFrameAt(position_);
    if (shouldAutoplay_) play();
}

void MoviePlayerController::fail() {
    failed_ = true;
    decoder_.reset();
    duration_ = 0;
    foundation::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, this,
                                                         foundation::Dictionary{{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, 1}});
}

double MoviePlayerController::currentPlaybackTime() const {
    if (state_ != MoviePlaybackState::Playing) return position_;
    return std::min(duration_, position_ + (dispatch::Clock::now() - startedAt_));
}

void MoviePlayerController::setState(MoviePlaybackState state) {
    if (state_ == state) return;
    state_ = state;
    foundation::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackStateDidChangeNotification, this);
}

void MoviePlayerController::play() {
    if (!prepared_) {
        const bool autoplay = shouldAutoplay_;
        shouldAutoplay_ = false;
        prepareToPlay();
        shouldAutoplay_ = autoplay;
    }
    if (failed_ || state_ == MoviePlaybackState::Playing) return;
    if (position_ >= duration_) position_ = 0;
    startedAt_ = dispatch::Clock::now();
    std::weak_ptr<MoviePlayerController> weakSelf = std::static_pointer_cast<MoviePlayerController>(shared_from_this());
    if (timer_) timer_->invalidate();
    timer_ = dispatch::Timer::scheduledTimer(kFrameInterval, true, [weakSelf] {
        if (auto self = weakSelf.lock()) self->tick();
    });
    setState(MoviePlaybackState::Playing);
}

void MoviePlayerController::pause() {
    if (state_ != MoviePlaybackState::Playing) return;
    position_ = currentPlaybackTime();
    if (timer_) timer_->invalidate();
    timer_.reset();
    setState(MoviePlaybackState::Paused);
}

void MoviePlayerController::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    position_ = 0;
    setState(MoviePlaybackState::Stopped);
}

void MoviePlayerController::setCurrentPlaybackTime(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, 0.0, duration_);
    position_ = seconds;
    startedAt_ = dispatch::Clock::now();
    if (prepared_ && !failed_) showFrameAt(seconds);
}

void MoviePlayerController::tick() {
    const double now = currentPlaybackTime();
    const bool more = showFrameAt(now);
    if (now < duration_ && more) return;
    // The end: the last frame stays, the player stops there.
    position_ = duration_;
    if (timer_) timer_->invalidate();
    timer_.reset();
    setState(MoviePlaybackState::Stopped);
    position_ = duration_;
    foundation::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, this,
                                                         foundation::Dictionary{{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, 0}});
}

bool MoviePlayerController::showFrameAt(double seconds) {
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
        if (std::isfinite(time) && time > seconds && (due || decoder_->shownTime >= 0)) {
            decoder_->pending = sample;  // not yet: kept for a later tick
            break;
        }
        due = sample;
        decoder_->shownTime = std::isfinite(time) ? time : seconds;
    }
    if (due && due->imageBuffer()) {
        view();
        if (auto bitmap = capture::YCbCrConverter::bitmapFromPixelBuffer(*due->imageBuffer()))
            imageView_->setImage(graphics::Image::imageWithCGImage(bitmap, 1));
    }
    return !decoder_->ended || decoder_->pending != nullptr;
}

}  // namespace platform::ui
